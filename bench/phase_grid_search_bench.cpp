// Speed of the optimiser's row search (engine 1, positive-sum mode) on a 50 x 50 grid of sweep
// rate x delay over a 20,000-point window, with 1 and 4 row jobs at once on the default pool.
// Each row walks 51 grid points and scores 32 constants per point over the whole window.
// Reported: grid points per second.
#include "batch/phase_grid_search.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

#include "platform/os/trace.h"

namespace {

constexpr int kPoints = 65536;
constexpr int kWindow = 20000;

SpectrumRecord phasedSpectrum() {
    SpectrumRecord r;
    r.pointCount = kPoints;
    r.bandwidth = 1.0e6;
    r.phasedRe = sig::FloatArray::zeros(kPoints);
    r.phasedIm = sig::FloatArray::zeros(kPoints);
    const double h = r.bandwidth / kPoints;
    for (int q = 0; q < kPoints; ++q) {
        double a = 0.01 * std::sin(q * 12.9898);
        for (int p = 10000; p < 30000; p += 731) {
            const double x = (q - p) / 2.0;
            a += 50.0 / (1.0 + x * x);
        }
        const double f = q * h;
        const double phi = std::numbers::pi * (f - 400000.0) * (f - 400000.0) / (300.0 * 1e6) -
                           2.0 * std::numbers::pi * f * 1.0e-4;
        r.phasedRe.data()[q] = static_cast<float>(a * std::cos(phi));
        r.phasedIm.data()[q] = static_cast<float>(-a * std::sin(phi));
    }
    return r;
}

void BM_RowSearch(benchmark::State& state) {
    static const SpectrumRecord record = phasedSpectrum();
    PhaseGridSearchOptions o;
    o.lowerSweep = 250.0;
    o.upperSweep = 350.0;
    o.sweepSteps = 50;
    o.lowerDelay = 0.5e-4;
    o.upperDelay = 1.5e-4;
    o.delaySteps = 50;
    o.windowStart = 10000;
    o.windowCount = kWindow;
    o.finalFrequency = 400000.0;
    o.initialFrequency = 100000.0;
    o.fit = 0.5;
    o.stepSweep = 1;
    o.workerCount = static_cast<int>(state.range(0));
    PhaseGridSearchWorkspace ws;
    DefaultPhaseRowPool pool;
    RowGridSearchObserver observer;
    os::TraceCapture quiet;
    for (auto _ : state) {
        const RowSearchResult r = runRowGridSearch(o, record, {}, RegionSource::None, {}, ws, pool, observer);
        benchmark::DoNotOptimize(r.optimum.maxScore);
    }
    const double gridPoints = 50.0 * 51.0;
    state.counters["grid_points_per_s"] =
        benchmark::Counter(gridPoints * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RowSearch)->Arg(1)->Arg(4)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
