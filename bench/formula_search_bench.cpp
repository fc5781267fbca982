// The formula search (series calculator's core) on 4,000 singly charged [M-H]- peaks between
// m/z 200 and 1000, each with its 13C peak present (8,000 searches), at 1 ppm, with two sets
// of limits:
//   small: C 1-50, H 4-100, O 1-20
//   large: C 1-90, H 4-200, O 0-20, N 0-3, S 0-2
// Negative mode, no iteration limit, user elements out of the search (top-down).
//
// The timed loops search the list again and again in one process. The first searches in a
// fresh process are measured apart:
//   build/bench/formula_search_bench --cold [runs]
// starts this program afresh for each run (fork and exec); the child builds the list, times
// the small set and then the large set once each and prints both; the parent prints every
// run and the medians.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cold_run.h"
#include "formula/element_table.h"
#include "formula/formula_search.h"

namespace {

constexpr int kParents = 4000;
constexpr double kTolerancePpm = 1.0;

// Deprotonated compounds: C 5-60, O 1-15, a third of them with N 0-2 and S 0-1, DBE 0-20,
// m/z between 200 and 1000, measured within 0.3 ppm; each followed by its 13C peak.
std::vector<double> makePeaks() {
    LoadElementValues();
    const double mC = 12.0;
    const double mH = gElementTable[kElementHydrogen].isotopes[0].exactMass;
    const double mN = gElementTable[kElementNitrogen].isotopes[0].exactMass;
    const double mO = gElementTable[kElementOxygen].isotopes[0].exactMass;
    const double mS = gElementTable[kElementSulfur].isotopes[0].exactMass;
    const double c13 = gElementTable[kElementCarbon].isotopes[1].exactMass - mC;
    std::uint64_t state = 0x2545f4914f6cdd1dULL;
    const auto next = [&state]() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state >> 11) / static_cast<double>(1ULL << 53);
    };
    const auto pick = [&next](int lo, int hi) {
        return lo + static_cast<int>(next() * (hi - lo + 1) * 0.999999);
    };
    std::vector<double> peaks;
    peaks.reserve(2 * kParents);
    while (static_cast<int>(peaks.size()) < 2 * kParents) {
        const int c = pick(5, 60);
        const int o = pick(1, 15);
        const bool hetero = next() < 1.0 / 3.0;
        const int n = hetero ? pick(0, 2) : 0;
        const int s = hetero ? pick(0, 1) : 0;
        const int dbe = pick(0, 20);
        const int h = 2 * c + 2 + n - 2 * dbe - 1; // the ion lost one hydrogen
        if (h < 4)
            continue;
        const double mz = c * mC + h * mH + n * mN + o * mO + s * mS + kFormulaElectronMass;
        if (mz < 200.0 || mz > 1000.0)
            continue;
        const double measured = mz * (1.0 + (next() - 0.5) * 0.6e-6);
        peaks.push_back(measured);
        peaks.push_back(measured + c13);
    }
    return peaks;
}

FormulaSearchSettings smallLimits() {
    FormulaSearchSettings s = seriesCalculatorDefaults();
    s.carbon = {1, 50};
    s.hydrogen = {4, 100};
    s.oxygen = {1, 20};
    s.nitrogen = {0, 0};
    s.sulfur = {0, 0};
    s.phosphorus = {0, 0};
    s.maxIterations = 0;
    return s;
}

FormulaSearchSettings largeLimits() {
    FormulaSearchSettings s = seriesCalculatorDefaults();
    s.carbon = {1, 90};
    s.hydrogen = {4, 200};
    s.oxygen = {0, 20};
    s.nitrogen = {0, 3};
    s.sulfur = {0, 2};
    s.phosphorus = {0, 0};
    s.maxIterations = 0;
    return s;
}

struct Tally {
    std::int64_t found = 0;
    std::int64_t hits = 0;
};

Tally searchAll(const std::vector<double>& peaks, const FormulaSearchSettings& settings) {
    Tally t;
    FormulaSearchRequest request;
    request.ppm = kTolerancePpm;
    for (const double mz : peaks) {
        request.mz = mz;
        const FormulaSearchResult r = searchBestFormula(settings, request);
        t.found += r.found ? 1 : 0;
        t.hits += r.hitCount;
    }
    return t;
}

void runBench(benchmark::State& state, const FormulaSearchSettings& settings) {
    const std::vector<double> peaks = makePeaks();
    Tally t;
    for (auto _ : state) {
        t = searchAll(peaks, settings);
        benchmark::DoNotOptimize(t);
    }
    state.counters["peaks"] = static_cast<double>(peaks.size());
    state.counters["found"] = static_cast<double>(t.found);
    state.counters["hits"] = static_cast<double>(t.hits);
}

void BM_FormulaSearchSmall(benchmark::State& state) {
    runBench(state, smallLimits());
}
void BM_FormulaSearchLarge(benchmark::State& state) {
    runBench(state, largeLimits());
}
BENCHMARK(BM_FormulaSearchSmall)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormulaSearchLarge)->Unit(benchmark::kMillisecond);

// One cold run in this fresh process: both sets once, in this order; prints
// "<small ms> <large ms> <small found> <large found>".
int coldOnce() {
    const std::vector<double> peaks = makePeaks();
    const auto t0 = std::chrono::steady_clock::now();
    const Tally small = searchAll(peaks, smallLimits());
    const auto t1 = std::chrono::steady_clock::now();
    const Tally large = searchAll(peaks, largeLimits());
    const auto t2 = std::chrono::steady_clock::now();
    std::printf("%.3f %.3f %lld %lld\n", std::chrono::duration<double, std::milli>(t1 - t0).count(),
                std::chrono::duration<double, std::milli>(t2 - t1).count(),
                static_cast<long long>(small.found), static_cast<long long>(large.found));
    return 0;
}

int coldMain(int runs) {
    std::vector<double> smallTimes, largeTimes;
    for (int r = 0; r < runs; ++r) {
        std::string line;
        if (!bench::runSelfOnce({"formula_search_bench", "--cold-once"}, line)) {
            std::fprintf(stderr, "cold run %d failed\n", r + 1);
            return 1;
        }
        double smallMs = 0.0, largeMs = 0.0;
        long long smallFound = 0, largeFound = 0;
        if (std::sscanf(line.c_str(), "%lf %lf %lld %lld", &smallMs, &largeMs, &smallFound, &largeFound) != 4)
            return 1;
        std::printf("run %d: small %.3f ms (%lld found), large %.3f ms (%lld found)\n", r + 1, smallMs,
                    smallFound, largeMs, largeFound);
        smallTimes.push_back(smallMs);
        largeTimes.push_back(largeMs);
    }
    std::printf("%d peaks, cold, median of %d fresh processes: small %.3f ms, large %.3f ms\n", 2 * kParents,
                runs, bench::median(smallTimes), bench::median(largeTimes));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    return bench::benchmarkMain(
        argc, argv, 0, [](char**) { return coldOnce(); }, [](int runs) { return coldMain(runs); }, 5);
}
