// Converting a whole spectrum of 8,388,608 points to m/z, as every redraw of an m/z axis
// does: once by the two-term law and once by the walking law.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

#include "spectrum/calibration_law.h"

namespace {

constexpr int kPoints = 8388608;

SpectrumRecord benchRecord() {
    SpectrumRecord r;
    Set_Default_Parameters(r);
    r.pointCount = kPoints;
    r.bandwidth = 2000000.0;
    r.domain = kDomainFrequency;
    return r;
}

std::vector<double> allPoints() {
    std::vector<double> p(kPoints);
    for (int i = 0; i < kPoints; ++i)
        p[static_cast<std::size_t>(i)] = i;
    return p;
}

// Regions between calibrants spread over the band, built so that each law passes
// through its two calibrants (slightly off the global law).
void addWalkingRegions(SpectrumRecord& r, int calibrantCount) {
    const int regionCount = calibrantCount - 1;
    r.calType = kCalWalking;
    r.walkTerms = 2;
    r.walkRegionCount = regionCount;
    r.walkRegionCountCopy = regionCount;
    r.walkRegions = sig::Array<WalkingCalRegion>::zeros(static_cast<std::size_t>(regionCount));
    const double v = 1.0;
    auto calibrant = [&](int i, double& f, double& m) {
        f = 1800000.0 - i * (1700000.0 / regionCount);
        m = (r.calA / f + r.calB * v / (f * f)) * (1.0 + 1e-6 * ((i % 3) - 1));
    };
    for (int k = 0; k < regionCount; ++k) {
        double f1, m1, f2, m2;
        calibrant(k, f1, m1);
        calibrant(k + 1, f2, m2);
        WalkingCalRegion& g = r.walkRegions[static_cast<std::size_t>(k)];
        g.freq1 = f1;
        g.freq2 = f2;
        g.mz1 = m1;
        g.mz2 = m2;
        g.upperFreq = k == 0 ? 1e99 : f1;
        g.lowerFreq = k == regionCount - 1 ? 0.1 : f2;
        g.termB = (m2 * f2 * f2 - m1 * f1 * f2) / ((1 - f2 / f1) * v);
        g.termA = m1 * f1 - v * g.termB / f1;
        g.terms = 2;
        g.trapVoltage = v;
    }
}

// Every point of the record to m/z, once an iteration.
void convertAllPoints(benchmark::State& state, const SpectrumRecord& record) {
    const std::vector<double> points = allPoints();
    std::vector<double> mz(kPoints);
    for (auto _ : state) {
        Pt_tomass(points.data(), mz.data(), kPoints, record);
        benchmark::DoNotOptimize(mz.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

void BM_TwoTermLaw(benchmark::State& state) {
    convertAllPoints(state, benchRecord());
}
BENCHMARK(BM_TwoTermLaw)->Unit(benchmark::kMillisecond);

void BM_WalkingLaw(benchmark::State& state) {
    SpectrumRecord record = benchRecord();
    addWalkingRegions(record, static_cast<int>(state.range(0)));
    convertAllPoints(state, record);
}
BENCHMARK(BM_WalkingLaw)->Arg(10)->Arg(40)->Unit(benchmark::kMillisecond);

} // namespace
