// Analyze > Mass Determination over a 2 m/z cluster (charge 3 near m/z 950) of a spectrum of
// 4,194,304 points (m/z = 2e9 / point, 0.0005 m/z per point at m/z 1000): the table file read
// and the whole determination (noise width, charge, fit, reliability), as one run of the
// command does them.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "deconv/averagine.h"
#include "deconv/mass_determination.h"

namespace {

constexpr int kPoints = 4194304;

SpectrumRecord makeSpectrum(const AveragineTable& table) {
    SpectrumRecord r;
    Set_Default_Parameters(r);
    r.pointCount = kPoints;
    r.domain = kDomainFrequency;
    r.bandwidth = 100.0 * kPoints;
    r.calType = kCalTwoTerm;
    r.calA = 2.0e11;
    r.calB = 0.0;
    r.trapVoltage = 1.0;
    r.samples = sig::FloatArray::uninitialized(kPoints);
    const double mono = 949.67;
    const int z = 3;
    IsotopeDistribution d{};
    distrib_calculation(mono, z, d, 1, table, IsotopeModelOptions{}, 1.0);
    std::uint32_t state = 12345u;
    for (int i = 0; i < kPoints; ++i) {
        state = state * 1664525u + 1013904223u;
        r.samples[static_cast<std::size_t>(i)] = static_cast<float>(4.0 * (state / 4294967296.0));
    }
    for (int k = 0; k < 100 && d[static_cast<std::size_t>(k)] >= 0.0; ++k) {
        const double centre = mono + k * 1.00235 / z;
        const int p = static_cast<int>(2.0e9 / centre);
        for (int q = p - 200; q <= p + 200; ++q) {
            const double dz = (2.0e9 / q - centre) / 0.01;
            r.samples[static_cast<std::size_t>(q)] +=
                static_cast<float>(1000.0 * d[static_cast<std::size_t>(k)] * std::exp(-0.5 * dz * dz));
        }
    }
    return r;
}

void BM_MassDetermination(benchmark::State& state) {
    AveragineTable table;
    if (readAveragineTableFile(QV_AVERAGINE_TABLE_FILE, table).status != AveragineReadStatus::Read) {
        state.SkipWithError("no averagine table");
        return;
    }
    const SpectrumRecord record = makeSpectrum(table);
    for (auto _ : state) {
        AveragineTable fresh;
        readAveragineTableFile(QV_AVERAGINE_TABLE_FILE, fresh);
        const MassDeterminationResult r =
            determineMass(949.5, 951.5, record, fresh, IsotopeModelOptions{}, 1.0);
        if (r.charge != 3)
            state.SkipWithError("wrong charge");
        benchmark::DoNotOptimize(r.monoMz);
    }
}
BENCHMARK(BM_MassDetermination)->Unit(benchmark::kMillisecond);

} // namespace
