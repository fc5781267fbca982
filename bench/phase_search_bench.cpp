// Speed of the constant-phase search (three stages, 34 candidates) over a band of 4,194,304
// points, with 1 and 4 worker slots:
//  - Spectrum: a phased spectrum as the excitation band of a real data set holds it, a few
//    thousand peaks of widely spread heights over noise, so that most points lie below the
//    threshold (5 % of the largest peak);
//  - Dense: every point's magnitude above the threshold (the most work a band can give).
// The time includes the set-up of the search (the band's absorption and dispersion at C = 0).
#include "transform/phase_search.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace {

constexpr int kPoints = 1 << 22; // 4,194,304

struct Band {
    std::vector<float> re, im;
    std::vector<double> phase;
    PhaseSearchBand band() const {
        PhaseSearchBand b;
        b.re = re.data();
        b.im = im.data();
        b.phase = phase.data();
        b.count = kPoints;
        b.threshold = phaseSearchThreshold(re.data(), im.data(), kPoints);
        return b;
    }
};

// The phase of a start-referenced chirp model over the band, rad.
std::vector<double> phaseCurve() {
    std::vector<double> phase(kPoints);
    const double hzPerPoint = 0.25;
    for (int i = 0; i < kPoints; ++i) {
        const double f = 150000.0 + hzPerPoint * i;
        phase[static_cast<std::size_t>(i)] = 3.14159e-8 * (f - 150000.0) * (f - 150000.0) - 6.2832e-3 * f;
    }
    return phase;
}

// Rotates absorption a and dispersion d by -(phase + C0), so that the search finds C0.
void rotate(Band& band, const std::vector<double>& a, const std::vector<double>& d) {
    const double c0 = 0.7;
    band.re.resize(kPoints);
    band.im.resize(kPoints);
    for (std::size_t i = 0; i < kPoints; ++i) {
        const std::complex<double> z =
            std::complex<double>(a[i], d[i]) * std::exp(std::complex<double>(0.0, -(band.phase[i] + c0)));
        band.re[i] = static_cast<float>(z.real());
        band.im[i] = static_cast<float>(z.imag());
    }
}

const Band& spectrumBand() {
    static const Band band = [] {
        Band b;
        b.phase = phaseCurve();
        std::mt19937 random(7);
        std::normal_distribution<double> noise(0.0, 1.0);
        std::vector<double> a(kPoints), d(kPoints);
        for (std::size_t i = 0; i < kPoints; ++i) {
            a[i] = noise(random);
            d[i] = noise(random);
        }
        std::uniform_int_distribution<int> where(100, kPoints - 101);
        std::uniform_real_distribution<double> decades(1.0, 5.0);
        for (int p = 0; p < 3000; ++p) {
            const int at = where(random);
            const double height = std::pow(10.0, decades(random));
            const double width = 2.0;
            for (int i = at - 100; i <= at + 100; ++i) {
                const double x = (i - at) / width;
                a[static_cast<std::size_t>(i)] += height / (1.0 + x * x);
                d[static_cast<std::size_t>(i)] += height * x / (1.0 + x * x);
            }
        }
        rotate(b, a, d);
        return b;
    }();
    return band;
}

const Band& denseBand() {
    static const Band band = [] {
        Band b;
        b.phase = phaseCurve();
        std::vector<double> a(kPoints), d(kPoints);
        for (std::size_t i = 0; i < kPoints; ++i) {
            a[i] = 1.0 + 0.5 * std::sin(0.001 * static_cast<double>(i));
            d[i] = 0.5 * std::cos(0.0037 * static_cast<double>(i));
        }
        rotate(b, a, d);
        return b;
    }();
    return band;
}

void runSearch(benchmark::State& state, const Band& data) {
    const PhaseSearchBand band = data.band();
    const int workers = static_cast<int>(state.range(0));
    PhaseSearchResult result;
    PhaseSearchWorkspace workspace;
    for (auto _ : state) {
        result = searchConstantPhase(band, workers, workspace);
        benchmark::DoNotOptimize(result);
    }
    state.counters["degrees"] = result.degrees;
    state.SetItemsProcessed(state.iterations() * std::int64_t(kPoints));
}

void BM_PhaseSearchSpectrum(benchmark::State& state) {
    runSearch(state, spectrumBand());
}
BENCHMARK(BM_PhaseSearchSpectrum)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PhaseSearchDense(benchmark::State& state) {
    runSearch(state, denseBand());
}
BENCHMARK(BM_PhaseSearchDense)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// The threshold the callers compute before a search, for comparison.
void BM_PhaseSearchThreshold(benchmark::State& state) {
    const Band& data = spectrumBand();
    for (auto _ : state) {
        benchmark::DoNotOptimize(phaseSearchThreshold(data.re.data(), data.im.data(), kPoints));
    }
}
BENCHMARK(BM_PhaseSearchThreshold)->Unit(benchmark::kMillisecond);

} // namespace
