// The profile picker on data points, threaded by regions against the single pass, on an
// 8,388,608-point magnitude spectrum (direct mode, default two-term law, 1 MHz): 20,000
// Gaussian lines (3.5 to 8 points full width, heights 3 to 1000 times the noise deviation,
// log-uniform) on noise 10 +- 1, the window from m/z 2000 to the last point but two.
//
// - BM_ReachedPicker: the profile picker over the whole window against the point axis,
//   with fixed thresholds (the pass every form makes).
// - BM_FindProfilePeaks: the same through FindProfilePeaks (apex and widths to m/z).
// - BM_FindPeaksThread/w: the window cut into regions of 2.5 m/z (S/N width 5), each with
//   its own noise estimate, on w workers; the last run takes every processor.
// - BM_Ratios: the reached picker, FindPeaksThread on one worker and on every processor,
//   one after the other in each iteration; the counters give the medians' ratios
//   (one_worker_vs_reached: goal <= 1.5; speedup_all_vs_one: goal >= 4 on 8 processors).
// The workspaces are kept between iterations, as a caller that picks again would keep them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <vector>

#include "peaks/profile_picker_forms.h"
#include "platform/threads/thread_pool.h"
#include "spectrum/calibration_law.h"

namespace {

constexpr int kPoints = 8388608;
constexpr int kLines = 20000;

struct Spectrum {
    SpectrumRecord record;
    std::int64_t start = 0;
    std::int64_t end = 0;
};

const Spectrum& spectrum() {
    static const Spectrum s = [] {
        Spectrum m;
        SpectrumRecord& r = m.record;
        Set_Default_Parameters(r);
        r.domain = kDomainFrequency;
        r.pointCount = kPoints;
        r.bandwidth = 1000000.0;
        r.hzppt = r.bandwidth / kPoints;
        r.detectMode = 0;
        r.calType = kCalTwoTerm;
        r.calA = kDefaultCalA;
        r.calB = kDefaultCalB;
        r.trapVoltage = 1.0;
        m.start = static_cast<std::int64_t>(std::ceil(twoTermFrequency(r, 2000.0) / r.hzppt));
        m.end = kPoints - 3;

        std::uint64_t state = 0x243f6a8885a308d3ULL;
        const auto uniform = [&state] {
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            return (static_cast<double>(state >> 11) + 0.5) / 9007199254740992.0;
        };
        std::vector<double> y(kPoints);
        for (double& v : y) {
            // Normal deviates by Box-Muller, one per pair of uniforms.
            const double u1 = uniform();
            const double u2 = uniform();
            v = 10.0 + std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * M_PI * u2);
        }
        const double spacing = static_cast<double>(m.end - m.start) / kLines;
        for (int k = 0; k < kLines; ++k) {
            const double centre = static_cast<double>(m.start) + spacing * (k + 0.5) + uniform();
            const double half = (3.5 + 4.5 * uniform()) / 2.0;
            const double height = 3.0 * std::pow(1000.0 / 3.0, uniform());
            const auto from = static_cast<std::int64_t>(std::max(0.0, centre - 8.0 * half));
            const auto to =
                std::min<std::int64_t>(kPoints - 1, static_cast<std::int64_t>(centre + 8.0 * half));
            for (std::int64_t i = from; i <= to; ++i) {
                const double x = (static_cast<double>(i) - centre) / half;
                y[static_cast<std::size_t>(i)] += height * std::exp(-std::log(2.0) * x * x);
            }
        }
        r.samples = sig::FloatArray::zeros(kPoints);
        for (int i = 0; i < kPoints; ++i)
            r.samples[static_cast<std::size_t>(i)] = static_cast<float>(y[static_cast<std::size_t>(i)]);
        return m;
    }();
    return s;
}

void countPeaks(benchmark::State& state, std::size_t peaks) {
    state.counters["peaks"] = static_cast<double>(peaks);
    state.counters["points_per_s"] =
        benchmark::Counter(static_cast<double>(spectrum().end - spectrum().start + 1),
                           benchmark::Counter::kIsIterationInvariantRate);
}

// The reached picker's axis (0, 1, 2, ...) and options over the spectrum's search region.
std::vector<double> pointAxis() {
    std::vector<double> axis(kPoints);
    std::iota(axis.begin(), axis.end(), 0.0);
    return axis;
}

ProfilePickOptions reachedOptions(const Spectrum& s) {
    ProfilePickOptions o;
    o.searchStart = static_cast<double>(s.start);
    o.searchEnd = static_cast<double>(s.end + 1);
    o.apexThreshold = 13.0f;
    o.riseThreshold = 12.0f;
    o.minWidth = 3.0;
    return o;
}

void BM_ReachedPicker(benchmark::State& state) {
    const Spectrum& s = spectrum();
    const std::vector<double> axis = pointAxis();
    const std::span<const float> y(s.record.samples.data(), kPoints);
    const ProfilePickOptions o = reachedOptions(s);
    std::size_t peaks = 0;
    for (auto _ : state) {
        const std::vector<ProfilePeak> found = pickProfilePeaks(y, axis, {}, o);
        peaks = found.size();
        benchmark::DoNotOptimize(found.data());
    }
    countPeaks(state, peaks);
}
BENCHMARK(BM_ReachedPicker)->Unit(benchmark::kMillisecond);

void BM_FindProfilePeaks(benchmark::State& state) {
    const Spectrum& s = spectrum();
    IndexPickOptions o;
    o.startPoint = s.start;
    o.endPoint = s.end;
    o.apexThreshold = 13.0f;
    o.riseThreshold = 12.0f;
    o.minWidth = 3.0;
    PointAxisWorkspace ws;
    SilentSink sink;
    std::size_t peaks = 0;
    for (auto _ : state) {
        const IndexPickResult found = FindProfilePeaks(s.record, o, ws, sink);
        peaks = found.peaks.size();
        benchmark::DoNotOptimize(found.peaks.data());
    }
    countPeaks(state, peaks);
}
BENCHMARK(BM_FindProfilePeaks)->Unit(benchmark::kMillisecond);

void BM_FindPeaksThread(benchmark::State& state) {
    const Spectrum& s = spectrum();
    ThreadedPickOptions o;
    o.startPoint = s.start;
    o.endPoint = s.end;
    o.snWidth = 5.0;
    o.snRatio = 3.0;
    o.shoulderThreshold = 2.0;
    o.minWidth = 3.0;
    o.workers = static_cast<int>(state.range(0));
    ThreadedPickWorkspace ws;
    SilentSink sink;
    std::size_t peaks = 0;
    for (auto _ : state) {
        const std::vector<ProfilePeak> found = FindPeaksThread(s.record, o, ws, sink);
        peaks = found.size();
        benchmark::DoNotOptimize(found.data());
    }
    countPeaks(state, peaks);
    state.counters["regions"] = static_cast<double>(ws.regions.size());
}
BENCHMARK(BM_FindPeaksThread)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(thr::processorCount())
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

void BM_Ratios(benchmark::State& state) {
    const Spectrum& s = spectrum();
    const std::vector<double> axis = pointAxis();
    const std::span<const float> y(s.record.samples.data(), kPoints);
    const ProfilePickOptions reached = reachedOptions(s);
    ThreadedPickOptions threaded;
    threaded.startPoint = s.start;
    threaded.endPoint = s.end;
    threaded.snWidth = 5.0;
    threaded.snRatio = 3.0;
    threaded.shoulderThreshold = 2.0;
    threaded.minWidth = 3.0;
    ThreadedPickWorkspace ws;
    SilentSink sink;
    std::vector<double> tReached;
    std::vector<double> tOne;
    std::vector<double> tAll;
    const auto seconds = [](auto from) {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
    };
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(pickProfilePeaks(y, axis, {}, reached).data());
        tReached.push_back(seconds(t0));
        threaded.workers = 1;
        t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(FindPeaksThread(s.record, threaded, ws, sink).data());
        tOne.push_back(seconds(t0));
        threaded.workers = thr::processorCount();
        t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(FindPeaksThread(s.record, threaded, ws, sink).data());
        tAll.push_back(seconds(t0));
    }
    state.counters["reached_ms"] = 1e3 * median(tReached);
    state.counters["one_worker_ms"] = 1e3 * median(tOne);
    state.counters["all_ms"] = 1e3 * median(tAll);
    state.counters["one_worker_vs_reached"] = median(tOne) / median(tReached);
    state.counters["speedup_all_vs_one"] = median(tOne) / median(tAll);
}
BENCHMARK(BM_Ratios)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(9);

} // namespace
