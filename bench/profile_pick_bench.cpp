// The picker of spectra with their own x axis on an 8,388,608-point mass list: 20,000
// Gaussian lines (6 to 10 points full width, heights 30 to 3000) over noise of about 1, x
// from m/z 100 to 2000 in even steps, the S/N array height / noise. One pass over the whole
// window per iteration; peaks per second in the counters. Beside it, the bare pass over the
// heights that every picker makes (the three-point smoothing of the whole array).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "peaks/profile_picker.h"

namespace {

constexpr std::size_t kPoints = 8388608;
constexpr int kLines = 20000;
constexpr double kLowMz = 100.0;
constexpr double kHighMz = 2000.0;

struct MassList {
    std::vector<double> x;
    std::vector<float> y;
    std::vector<float> sn;
};

const MassList& massList() {
    static const MassList list = [] {
        MassList m;
        m.x.resize(kPoints);
        m.y.resize(kPoints);
        m.sn.resize(kPoints);
        std::uint64_t state = 0x243f6a8885a308d3ULL;
        const auto uniform = [&state] {
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            return static_cast<double>(state >> 11) / static_cast<double>(1ULL << 53);
        };
        const double step = (kHighMz - kLowMz) / static_cast<double>(kPoints - 1);
        for (std::size_t i = 0; i < kPoints; ++i) {
            m.x[i] = kLowMz + step * static_cast<double>(i);
            m.y[i] = static_cast<float>(uniform() + uniform() - 1.0);
        }
        const std::size_t spacing = kPoints / kLines;
        for (int k = 0; k < kLines; ++k) {
            const double centre = static_cast<double>(spacing) * (k + 0.5) + uniform();
            const double sigma = (6.0 + 4.0 * uniform()) / 2.3548;
            const double height = 30.0 + 2970.0 * uniform();
            const auto from = static_cast<std::size_t>(std::max(0.0, centre - 6 * sigma));
            const auto to = std::min(kPoints - 1, static_cast<std::size_t>(centre + 6 * sigma));
            for (std::size_t i = from; i <= to; ++i) {
                const double d = (static_cast<double>(i) - centre) / sigma;
                m.y[i] += static_cast<float>(height * std::exp(-0.5 * d * d));
            }
        }
        for (std::size_t i = 0; i < kPoints; ++i)
            m.sn[i] = m.y[i];
        return m;
    }();
    return list;
}

void BM_ProfilePick(benchmark::State& state) {
    const MassList& m = massList();
    ProfilePickOptions options;
    options.searchStart = kLowMz;
    options.searchEnd = kHighMz;
    options.apexThreshold = 15.0f;
    options.riseThreshold = 5.0f;
    options.minWidth = 3.0;
    std::size_t peaks = 0;
    for (auto _ : state) {
        const std::vector<ProfilePeak> found = pickProfilePeaks(m.y, m.x, m.sn, options);
        peaks = found.size();
        benchmark::DoNotOptimize(found.data());
    }
    state.counters["peaks"] = static_cast<double>(peaks);
    state.counters["peaks_per_s"] =
        benchmark::Counter(static_cast<double>(peaks), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ProfilePick)->Unit(benchmark::kMillisecond);

void BM_BareSmoothingPass(benchmark::State& state) {
    const MassList& m = massList();
    for (auto _ : state) {
        double sum = 0.0;
        for (std::size_t j = 0; j + 2 < kPoints; ++j)
            sum += 0.25 * m.y[j] + 0.5 * m.y[j + 1] + 0.25 * m.y[j + 2];
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_BareSmoothingPass)->Unit(benchmark::kMillisecond);

} // namespace
