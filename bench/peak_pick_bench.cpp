// Noise estimate and full peak pick of a 4,194,304-point magnitude spectrum with 20,000 peaks.
//
// The spectrum: magnitude noise (Rayleigh, sigma 1) under 20,000 Gaussian lines of 4 to 8
// points full width and heights from 30 to 3000, spaced evenly in points between m/z 50 and
// 2000 (default two-term law, 1 MHz bandwidth). The pick runs the whole computing chain:
// search range, smoothed-rise candidates, parabola apexes, relative abundance, S/N in 3-m/z
// windows and the full width at half height with the resolving power.
//
// The noise estimate of a million samples or more and the S/N windows run on the program's
// pool, so the times are wall-clock times; the ...OneThread runs cap the pool to one thread.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "peaks/noise.h"
#include "peaks/peak_picker.h"
#include "pick_bench_spectrum.h"
#include "platform/threads/parallel_ranges.h"
#include "spectrum/calibration_law.h"
#include "spectrum/spectrum_record.h"
#include "table_lengths.h"

namespace {

using pick_bench::kHighMz;
using pick_bench::kLines;
using pick_bench::kLowMz;
using pick_bench::kPoints;
using pick_bench::spectrum;

PeakPickOptions pickOptions() {
    PeakPickOptions o;
    o.startMz = kLowMz;
    o.endMz = kHighMz;
    o.peakThreshold = 20.0;
    o.noiseThreshold = 10.0;
    o.minWidth = 3.0;
    return o;
}

void BM_NoiseEstimate(benchmark::State& state) {
    const SpectrumRecord& r = spectrum();
    for (auto _ : state) {
        double width = 0.0;
        benchmark::DoNotOptimize(CalculateThrashNoise_RP(r.samples.data(), kPoints, &width));
        benchmark::DoNotOptimize(width);
    }
    state.counters["points/s"] =
        benchmark::Counter(static_cast<double>(kPoints), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_NoiseEstimate)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PeakPick(benchmark::State& state) {
    SpectrumRecord r = spectrum();
    int found = 0;
    for (auto _ : state) {
        found = pickPeaks(r, pickOptions());
        benchmark::DoNotOptimize(r.peaks.data());
    }
    state.counters["peaks"] = found;
    state.counters["peaks/s"] =
        benchmark::Counter(static_cast<double>(found), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PeakPick)->Unit(benchmark::kMillisecond)->UseRealTime();

// Times the noise of the whole spectrum and the full pick of r, one after the other; the
// number of peaks found.
int timeNoiseAndPick(benchmark::State& state, SpectrumRecord& r) {
    int found = 0;
    for (auto _ : state) {
        double width = 0.0;
        benchmark::DoNotOptimize(CalculateThrashNoise_RP(r.samples.data(), r.pointCount, &width));
        found = pickPeaks(r, pickOptions());
        benchmark::DoNotOptimize(r.peaks.data());
    }
    state.counters["peaks"] = found;
    return found;
}

void BM_NoiseAndPeakPick(benchmark::State& state) {
    SpectrumRecord r = spectrum();
    const int found = timeNoiseAndPick(state, r);
    state.counters["peaks/s"] =
        benchmark::Counter(static_cast<double>(found), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_NoiseAndPeakPick)->Unit(benchmark::kMillisecond)->UseRealTime();

// The noise and the full pick by length, at the same density of lines (20,000 on 4,194,304
// points), for the table by processors (bench/process_scaling_table.sh --mode pick).
void BM_NoiseAndPeakPickPoints(benchmark::State& state) {
    const int points = static_cast<int>(state.range(0));
    SpectrumRecord r =
        pick_bench::makeSpectrum(points, static_cast<int>(std::int64_t{kLines} * points / kPoints));
    timeNoiseAndPick(state, r);
}
BENCHMARK(BM_NoiseAndPeakPickPoints)
    ->Apply(bench::tableLengths)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same on one thread.
void BM_NoiseAndPeakPickOneThread(benchmark::State& state) {
    const thr::ScopedThreadCap oneThread(1);
    BM_NoiseAndPeakPick(state);
}
BENCHMARK(BM_NoiseAndPeakPickOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
