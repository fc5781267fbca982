#pragma once

// The magnitude spectrum the peak-pick benchmarks share: 4,194,304 points of magnitude noise
// (Rayleigh, sigma 1) under 20,000 Gaussian lines of 4 to 8 points full width and heights
// from 30 to 3000, spaced evenly in points between m/z 50 and 2000 (default two-term law,
// 1 MHz bandwidth). Built once, on first use.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "spectrum/calibration_law.h"
#include "spectrum/spectrum_record.h"

namespace pick_bench {

constexpr int kPoints = 4194304;
constexpr int kLines = 20000;
constexpr double kLowMz = 50.0;
constexpr double kHighMz = 2000.0;

// A fixed-seed generator, so every run measures the same spectrum.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    double uniform() {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return (static_cast<double>(state_ >> 11) + 0.5) / 9007199254740992.0;
    }

private:
    std::uint64_t state_;
};

// The same kind of spectrum at another length: points points and lines lines over the same
// m/z range (the bandwidth stays 1 MHz, so the lines keep their widths in points).
inline SpectrumRecord makeSpectrum(int points, int lines) {
    SpectrumRecord r;
    Set_Default_Parameters(r);
    r.domain = kDomainFrequency;
    r.pointCount = points;
    r.bandwidth = 1000000.0;
    r.hzppt = r.bandwidth / points;
    r.calType = kCalTwoTerm;
    r.calA = kDefaultCalA;
    r.calB = kDefaultCalB;
    r.trapVoltage = 1.0;
    std::vector<double> y(static_cast<std::size_t>(points));
    Random random(12345);
    for (double& v : y)
        v = std::sqrt(-2.0 * std::log(random.uniform())); // Rayleigh, sigma 1
    const double first = twoTermFrequency(r, kHighMz) / r.hzppt;
    const double last = twoTermFrequency(r, kLowMz) / r.hzppt;
    const double spacing = (last - first) / (lines + 1);
    for (int k = 1; k <= lines; ++k) {
        const double centre = first + spacing * k + (random.uniform() - 0.5);
        const double half = 2.0 + 2.0 * random.uniform(); // half width at half height
        const double height = 30.0 * std::pow(100.0, random.uniform());
        const auto from = static_cast<std::int64_t>(centre - 8 * half);
        const auto to = static_cast<std::int64_t>(centre + 8 * half);
        for (std::int64_t i = from; i <= to; ++i) {
            const double x = (static_cast<double>(i) - centre) / half;
            y[static_cast<std::size_t>(i)] += height * std::exp(-std::log(2.0) * x * x);
        }
    }
    r.samples = sig::FloatArray::uninitialized(static_cast<std::size_t>(points));
    for (std::size_t i = 0; i < y.size(); ++i)
        r.samples[i] = static_cast<float>(y[i]);
    return r;
}

inline const SpectrumRecord& spectrum() {
    static const SpectrumRecord record = makeSpectrum(kPoints, kLines);
    return record;
}

} // namespace pick_bench
