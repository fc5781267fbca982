// The Kendrick analysis (blocks, growth of the CH2 series, sort, series tables) of a peak
// list of 100,000 peaks in 10,000 series of ten members between m/z 200 and 1150.
//
// The timed loop analyses the list again and again in one process. A first analysis in a
// fresh process is measured apart:
//   build/bench/kendrick_bench --cold [runs]
// starts this program afresh for each run (fork and exec); the child builds the list,
// times one analysis and prints it; the parent prints every run and the median.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cold_run.h"
#include "formula/kendrick.h"

namespace {

constexpr int kSeries = 10000;
constexpr int kMembers = 10;

// Series start at random m/z between 200 and 1000; members k = 0..9 lie within 0.2 ppm of
// start + k x CH2 with abundances rising to a maximum in the middle of the series.
std::vector<PeakRecord> makePeaks() {
    std::uint64_t state = 0x9e3779b97f4a7c15ULL;
    const auto next = [&state]() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state >> 11) / static_cast<double>(1ULL << 53);
    };
    std::vector<PeakRecord> peaks;
    peaks.reserve(static_cast<std::size_t>(kSeries) * kMembers);
    for (int s = 0; s < kSeries; ++s) {
        const double start = 200.0 + 800.0 * next();
        const double height = 10.0 + 1000.0 * next();
        for (int k = 0; k < kMembers; ++k) {
            PeakRecord p;
            const double exact = start + k * kKendrickCh2Step;
            p.mz = exact * (1.0 + (next() - 0.5) * 0.4e-6);
            const double d = (k - 4.5) / 4.5;
            p.abundance = height * (1.0 - 0.6 * d * d) * (0.9 + 0.2 * next());
            p.relAbundance = p.abundance / 10.1;
            p.resolvingPower = 400000.0;
            p.sn = p.abundance;
            peaks.push_back(p);
        }
    }
    return peaks;
}

void BM_KendrickAnalysis(benchmark::State& state) {
    const std::vector<PeakRecord> peaks = makePeaks();
    KendrickSettings settings;
    settings.tolerancePpm = 0.5;
    std::int64_t series = 0;
    for (auto _ : state) {
        KendrickResult result;
        if (analyseKendrick(peaks, settings, result) != 0) {
            state.SkipWithError("allocation failed");
            return;
        }
        series = result.evenSeriesCount + result.oddSeriesCount;
        benchmark::DoNotOptimize(result);
    }
    state.counters["series"] = static_cast<double>(series);
    state.counters["peaks"] = static_cast<double>(peaks.size());
}
BENCHMARK(BM_KendrickAnalysis)->Unit(benchmark::kMillisecond);

// One cold run in this fresh process; prints "<analysis ms> <series>".
int coldOnce() {
    const std::vector<PeakRecord> peaks = makePeaks();
    KendrickSettings settings;
    settings.tolerancePpm = 0.5;
    KendrickResult result;
    const auto t0 = std::chrono::steady_clock::now();
    if (analyseKendrick(peaks, settings, result) != 0) {
        return 1;
    }
    const auto t1 = std::chrono::steady_clock::now();
    std::printf("%.3f %d series\n", std::chrono::duration<double, std::milli>(t1 - t0).count(),
                result.evenSeriesCount + result.oddSeriesCount);
    return 0;
}

int coldMain(int runs) {
    return bench::reportColdRuns("kendrick_bench", runs, std::to_string(kSeries * kMembers) + " peaks");
}

} // namespace

int main(int argc, char** argv) {
    return bench::benchmarkMain(
        argc, argv, 0, [](char**) { return coldOnce(); }, [](int runs) { return coldMain(runs); }, 5);
}
