// The series formula assignment (ranking, one formula search per CH2 series, assignment to
// the whole series, isotope confirmation, statistics) on spectra of 4,000 and 20,000 peaks:
// 200 (1,000) series of ten [M-H]- members (CcHhOoNn, DBE 0-10) within 0.3 ppm, each member
// with its 13C peak at natural height, about 400 (2,000) Kendrick series in all. 1 ppm, the
// series calculator's default limits (MOLECAL), top-down on. The Kendrick analysis is done
// once beforehand.
//
// Each pass runs two ways: the members searched one by one in their turn (way 0), and
// searched ahead on the pool in waves (way 1: the member limits set, every processor).
//
// The timed loop runs the pass again and again on fresh copies of the blocks. A first pass
// in a fresh process (4,000 peaks) is measured apart, the two ways alternating:
//   build/bench/series_assignment_bench --cold [runs]
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cold_run.h"
#include "formula/element_table.h"
#include "formula/kendrick.h"
#include "formula/series_assignment.h"
#include "platform/threads/parallel_ranges.h"

namespace {

constexpr int kSeries = 200;
constexpr int kMembers = 10;

SpectrumRecord makeRecord(int seriesCount = kSeries) {
    LoadElementValues();
    const double mH = gElementTable[kElementHydrogen].isotopes[0].exactMass;
    const double mN = gElementTable[kElementNitrogen].isotopes[0].exactMass;
    const double mO = gElementTable[kElementOxygen].isotopes[0].exactMass;
    const double c13 = gElementTable[kElementCarbon].isotopes[1].exactMass - 12.0;
    std::uint64_t state = 0x9e3779b97f4a7c15ULL;
    const auto next = [&state]() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state >> 11) / static_cast<double>(1ULL << 53);
    };
    const auto pick = [&next](int lo, int hi) {
        return lo + static_cast<int>(next() * (hi - lo + 1) * 0.999999);
    };
    std::vector<PeakRecord> peaks;
    for (int s = 0; s < seriesCount; ++s) {
        const int c0 = pick(8, 30), o = pick(1, 8), n = pick(0, 1), dbe = pick(0, 10);
        const double height = 1.0e5 + 1.0e6 * next();
        for (int k = 0; k < kMembers; ++k) {
            const int c = c0 + k;
            const int h = 2 * c + 2 + n - 2 * dbe - 1; // deprotonated
            const double mz = 12.0 * c + h * mH + n * mN + o * mO + kFormulaElectronMass;
            const double d = (k - 4.5) / 4.5;
            PeakRecord mono;
            mono.mz = mz * (1.0 + (next() - 0.5) * 0.6e-6);
            mono.abundance = height * (1.0 - 0.5 * d * d);
            mono.sn = mono.abundance / 1000.0;
            peaks.push_back(mono);
            PeakRecord partner;
            partner.mz = (mz + c13) * (1.0 + (next() - 0.5) * 0.6e-6);
            partner.abundance = mono.abundance * c * 0.0107 / 0.9893;
            partner.sn = partner.abundance / 1000.0;
            peaks.push_back(partner);
        }
    }
    SpectrumRecord record;
    record.peaks = sig::Array<PeakRecord>::copyOf(peaks.data(), peaks.size());
    record.peakCount = static_cast<std::int32_t>(peaks.size());
    KendrickSeries series;
    runKendrickAnalysis(record, KendrickSettings{}, series);
    return record;
}

// The commands' member search with the calculator's defaults.
int searchMember(const SeriesMemberSearch& q, SpectrumRecord& record) {
    static const FormulaSearchSettings formula = seriesCalculatorDefaults();
    HitAssignmentOptions options;
    for (std::size_t k = 0; k < options.userMasses.size(); ++k)
        options.userMasses[k] = formula.user[k].mass;
    SilentSink silent;
    return searchAndAssignMember(formula, options, q, record, silent);
}

// A record whose blocks are fresh copies of the source's.
SpectrumRecord freshCopy(const SpectrumRecord& source) {
    SpectrumRecord record;
    record.kendrickOdd = source.kendrickOdd.clone();
    record.kendrickEven = source.kendrickEven.clone();
    record.kendrickOddCount = source.kendrickOddCount;
    record.kendrickEvenCount = source.kendrickEvenCount;
    return record;
}

SeriesAssignmentStatistics runPass(SpectrumRecord& record, std::vector<KendrickGroupRank>& ranking,
                                   int& searches, bool ahead) {
    SilentSink sink;
    searches = 0;
    SeriesAssignmentSettings settings = seriesAssignmentDefaults();
    if (ahead)
        settings.memberLimits = seriesCalculatorDefaults();
    return runSeriesAssignment(
        record, settings, ranking,
        [&searches](const SeriesMemberSearch& q, SpectrumRecord& r) {
            ++searches;
            return searchMember(q, r);
        },
        sink);
}

void BM_SeriesAssignment(benchmark::State& state) {
    const SpectrumRecord source = makeRecord(static_cast<int>(state.range(0)));
    int searches = 0;
    SeriesAssignmentStatistics stats;
    std::vector<KendrickGroupRank> ranking;
    for (auto _ : state) {
        state.PauseTiming();
        SpectrumRecord record = freshCopy(source);
        state.ResumeTiming();
        stats = runPass(record, ranking, searches, state.range(1) != 0);
        benchmark::DoNotOptimize(stats);
    }
    state.counters["threads"] = state.range(1) != 0 ? thr::loopThreads() : 1;
    state.counters["peaks"] = source.kendrickOddCount + source.kendrickEvenCount;
    state.counters["series"] = static_cast<double>(ranking.size());
    state.counters["searches"] = searches;
    state.counters["assigned"] = stats.numberAssigned;
    state.counters["rms_ppm"] = stats.rmsError;
}
BENCHMARK(BM_SeriesAssignment)
    ->ArgNames({"series", "way"})
    ->ArgsProduct({{kSeries, 5 * kSeries}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// One cold pass in this fresh process, way 0 or 1; prints "<pass ms> <series> <searches>
// <assigned>".
int coldOnce(int way) {
    const SpectrumRecord source = makeRecord();
    SpectrumRecord record = freshCopy(source);
    int searches = 0;
    std::vector<KendrickGroupRank> ranking;
    const auto t0 = std::chrono::steady_clock::now();
    const SeriesAssignmentStatistics stats = runPass(record, ranking, searches, way != 0);
    const auto t1 = std::chrono::steady_clock::now();
    std::printf("%.3f %zu %d %d\n", std::chrono::duration<double, std::milli>(t1 - t0).count(),
                ranking.size(), searches, stats.numberAssigned);
    return 0;
}

int coldMain(int runs) {
    std::vector<double> times[2];
    for (int r = 0; r < runs; ++r) {
        for (int way = 0; way < 2; ++way) {
            std::string line;
            if (!bench::runSelfOnce({"series_assignment_bench", "--cold-once", std::to_string(way)}, line)) {
                std::fprintf(stderr, "cold run %d failed\n", r + 1);
                return 1;
            }
            double ms = 0.0;
            std::size_t series = 0;
            int searches = 0, assigned = 0;
            if (std::sscanf(line.c_str(), "%lf %zu %d %d", &ms, &series, &searches, &assigned) != 4)
                return 1;
            std::printf("run %d, %s: %.3f ms, %zu series, %d searches, %d assigned\n", r + 1,
                        way == 0 ? "one by one" : "ahead on the pool", ms, series, searches, assigned);
            times[way].push_back(ms);
        }
    }
    const double one = bench::median(times[0]), ahead = bench::median(times[1]);
    std::printf("%d peaks, cold, median of %d fresh processes each: one by one %.3f ms, ahead on %d "
                "processors %.3f ms, speed-up %.2f\n",
                2 * kSeries * kMembers, runs, one, thr::loopThreads(), ahead, one / ahead);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    return bench::benchmarkMain(
        argc, argv, 1, [](char** args) { return coldOnce(std::atoi(args[0])); },
        [](int runs) { return coldMain(runs); }, 7);
}
