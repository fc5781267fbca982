// The formula search (series calculator's core) on 4,000 singly charged [M-H]- peaks between
// m/z 200 and 1000, each with its 13C peak present (8,000 searches), at 1 ppm, with two sets
// of limits:
//   small: C 1-50, H 4-100, O 1-20
//   large: C 1-90, H 4-200, O 0-20, N 0-3, S 0-2
// Negative mode, no iteration limit, user elements out of the search (top-down).
//
// Each set is searched three ways: one by one with searchBestFormula (the loop every caller
// ran before the searches went to the pool: the reference), and with searchBestFormulas on
// one thread and on every processor the process may use. The FewSearches benchmarks time
// short lists (2 to 64 searches of either set) on one thread and on all, which is where
// kFormulaSearchesPerThread comes from.
//
// The timed loops search the list again and again in one process. The first searches in a
// fresh process are measured apart:
//   build/bench/formula_search_bench --cold [runs]
// starts this program afresh for each run (fork and exec), alternating one thread and all
// processors; the child builds the list, times the small set and then the large set once
// each and prints both; the parent prints every run, the medians and the ratios.
//   build/bench/formula_search_bench --table [runs]
// gives the thread scaling: fresh processes whose CPU affinity is 1, 2, 4 and 8 processors
// (as taskset -c 0, 0-1, 0-3, 0-7 would give; the pool and the loops follow the affinity),
// the processor counts interleaved run by run, each searching on all processors it has.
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
#include "platform/threads/parallel_ranges.h"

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

std::vector<FormulaSearchRequest> requestsOf(const std::vector<double>& peaks) {
    std::vector<FormulaSearchRequest> requests(peaks.size());
    for (std::size_t i = 0; i < peaks.size(); ++i) {
        requests[i].mz = peaks[i];
        requests[i].ppm = kTolerancePpm;
    }
    return requests;
}

// The reference: one search after the other on this thread.
Tally searchOneByOne(const std::vector<FormulaSearchRequest>& requests,
                     const FormulaSearchSettings& settings) {
    Tally t;
    for (const FormulaSearchRequest& request : requests) {
        const FormulaSearchResult r = searchBestFormula(settings, request);
        t.found += r.found ? 1 : 0;
        t.hits += r.hitCount;
    }
    return t;
}

// searchBestFormulas on `threads` threads (0: every processor).
Tally searchList(const std::vector<FormulaSearchRequest>& requests, const FormulaSearchSettings& settings,
                 int threads) {
    const std::vector<FormulaSearchResult> results =
        searchBestFormulas(settings, requests, threads > 0 ? threads : 64);
    Tally t;
    for (const FormulaSearchResult& r : results) {
        t.found += r.found ? 1 : 0;
        t.hits += r.hitCount;
    }
    return t;
}

// Arguments: 0 one by one, 1 the list on one thread, 2 the list on every processor.
void runBench(benchmark::State& state, const FormulaSearchSettings& settings) {
    const std::vector<FormulaSearchRequest> requests = requestsOf(makePeaks());
    const int mode = static_cast<int>(state.range(0));
    Tally t;
    for (auto _ : state) {
        t = mode == 0 ? searchOneByOne(requests, settings)
                      : searchList(requests, settings, mode == 1 ? 1 : 0);
        benchmark::DoNotOptimize(t);
    }
    state.counters["peaks"] = static_cast<double>(requests.size());
    state.counters["threads"] = mode == 2 ? thr::loopThreads() : 1;
    state.counters["found"] = static_cast<double>(t.found);
    state.counters["hits"] = static_cast<double>(t.hits);
}

void BM_FormulaSearchSmall(benchmark::State& state) {
    runBench(state, smallLimits());
}
void BM_FormulaSearchLarge(benchmark::State& state) {
    runBench(state, largeLimits());
}
BENCHMARK(BM_FormulaSearchSmall)->ArgName("way")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormulaSearchLarge)->ArgName("way")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Short lists: range(0) searches (taken from the middle of the list, where the masses are
// typical) on range(1) threads (0: every processor), of the small (range(2) 0) or the large
// set (1).
void BM_FewSearches(benchmark::State& state) {
    const std::vector<FormulaSearchRequest> all = requestsOf(makePeaks());
    const auto n = static_cast<std::size_t>(state.range(0));
    const std::vector<FormulaSearchRequest> requests(all.begin() + 1000, all.begin() + 1000 + n);
    const FormulaSearchSettings settings = state.range(2) == 0 ? smallLimits() : largeLimits();
    const int threads = static_cast<int>(state.range(1));
    for (auto _ : state) {
        const std::vector<FormulaSearchResult> r =
            searchBestFormulas(settings, requests, threads > 0 ? threads : 64);
        benchmark::DoNotOptimize(r.data());
    }
}
BENCHMARK(BM_FewSearches)
    ->ArgNames({"searches", "threads", "large"})
    ->ArgsProduct({{2, 4, 8, 16, 32, 64}, {1, 0}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// One cold run in this fresh process on `threads` threads (0: every processor): both sets
// once, in this order; prints "<small ms> <large ms> <small found> <large found> <threads>".
int coldOnce(int threads) {
    const std::vector<FormulaSearchRequest> requests = requestsOf(makePeaks());
    const auto t0 = std::chrono::steady_clock::now();
    const Tally small = searchList(requests, smallLimits(), threads);
    const auto t1 = std::chrono::steady_clock::now();
    const Tally large = searchList(requests, largeLimits(), threads);
    const auto t2 = std::chrono::steady_clock::now();
    std::printf("%.3f %.3f %lld %lld %d\n", std::chrono::duration<double, std::milli>(t1 - t0).count(),
                std::chrono::duration<double, std::milli>(t2 - t1).count(),
                static_cast<long long>(small.found), static_cast<long long>(large.found),
                threads > 0 ? std::min(threads, thr::loopThreads()) : thr::loopThreads());
    return 0;
}

struct ColdLine {
    double smallMs = 0.0, largeMs = 0.0;
    long long smallFound = 0, largeFound = 0;
    int threads = 0;
};

// Runs "--cold-once <threads>" in a fresh process whose CPU affinity is the first cpus of the
// processors this process was given (cpus 0: all of them).
bool coldRun(int threads, int cpus, ColdLine& out) {
    std::string text;
    return bench::runSelfOnce({"formula_search_bench", "--cold-once", std::to_string(threads)}, text, cpus) &&
           std::sscanf(text.c_str(), "%lf %lf %lld %lld %d", &out.smallMs, &out.largeMs, &out.smallFound,
                       &out.largeFound, &out.threads) == 5;
}

// Fresh processes, one thread and every processor alternating.
int coldMain(int runs) {
    std::vector<double> small[2], large[2];
    for (int r = 0; r < runs; ++r) {
        for (int way = 0; way < 2; ++way) {
            ColdLine line;
            if (!coldRun(way == 0 ? 1 : 0, 0, line)) {
                std::fprintf(stderr, "cold run %d failed\n", r + 1);
                return 1;
            }
            std::printf("run %d, %d thread(s): small %.3f ms (%lld found), large %.3f ms (%lld found)\n",
                        r + 1, line.threads, line.smallMs, line.smallFound, line.largeMs, line.largeFound);
            small[way].push_back(line.smallMs);
            large[way].push_back(line.largeMs);
        }
    }
    const double s1 = bench::median(small[0]), sAll = bench::median(small[1]);
    const double l1 = bench::median(large[0]), lAll = bench::median(large[1]);
    std::printf("%d peaks, cold, median of %d fresh processes each:\n", 2 * kParents, runs);
    std::printf("  small: 1 thread %.3f ms, all %d processors %.3f ms, speed-up %.2f\n", s1,
                thr::loopThreads(), sAll, s1 / sAll);
    std::printf("  large: 1 thread %.3f ms, all %d processors %.3f ms, speed-up %.2f\n", l1,
                thr::loopThreads(), lAll, l1 / lAll);
    return 0;
}

// The scaling table: fresh processes on 1, 2, 4, 8 and all of the processors given, interleaved.
int tableMain(int runs) {
    const std::vector<int> counts = bench::scalingCounts();
    const std::size_t n = counts.size();
    std::vector<std::vector<double>> small(n), large(n);
    std::printf("processors: %s\n", bench::givenProcessorsText().c_str());
    for (int r = 0; r < runs; ++r) {
        for (std::size_t c = 0; c < n; ++c) {
            ColdLine line;
            if (!coldRun(0, counts[c], line)) {
                std::fprintf(stderr, "run %d on %d processors failed\n", r + 1, counts[c]);
                return 1;
            }
            small[c].push_back(line.smallMs);
            large[c].push_back(line.largeMs);
        }
    }
    std::printf("%d peaks, cold, median of %d fresh processes per row\n", 2 * kParents, runs);
    std::printf("| processors | small ms | speed-up | large ms | speed-up |\n|---|---|---|---|---|\n");
    const double s1 = bench::median(small[0]), l1 = bench::median(large[0]);
    for (std::size_t c = 0; c < n; ++c) {
        const double s = bench::median(small[c]), l = bench::median(large[c]);
        std::printf("| %d | %.1f | %.2f | %.1f | %.2f |\n", counts[c], s, s1 / s, l, l1 / l);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--table") == 0)
        return tableMain(argc >= 3 ? std::max(1, std::atoi(argv[2])) : 7);
    return bench::benchmarkMain(
        argc, argv, 1, [](char** args) { return coldOnce(std::atoi(args[0])); },
        [](int runs) { return coldMain(runs); }, 7);
}
