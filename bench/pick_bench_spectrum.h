#pragma once

// The magnitude spectrum the peak-pick benchmarks share: 4,194,304 points of magnitude noise
// (Rayleigh, sigma 1) under 20,000 Gaussian lines of 4 to 8 points full width and heights
// from 30 to 3000, spaced evenly in points between m/z 50 and 2000 (default two-term law,
// 1 MHz bandwidth). Built once, on first use.

#include <cmath>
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

inline const SpectrumRecord& spectrum() {
    static const SpectrumRecord record = [] {
        SpectrumRecord r;
        Set_Default_Parameters(r);
        r.domain = kDomainFrequency;
        r.pointCount = kPoints;
        r.bandwidth = 1000000.0;
        r.hzppt = r.bandwidth / kPoints;
        r.calType = kCalTwoTerm;
        r.calA = kDefaultCalA;
        r.calB = kDefaultCalB;
        r.trapVoltage = 1.0;
        std::vector<double> y(kPoints);
        Random random(12345);
        for (double& v : y)
            v = std::sqrt(-2.0 * std::log(random.uniform())); // Rayleigh, sigma 1
        const double first = twoTermFrequency(r, kHighMz) / r.hzppt;
        const double last = twoTermFrequency(r, kLowMz) / r.hzppt;
        const double spacing = (last - first) / (kLines + 1);
        for (int k = 1; k <= kLines; ++k) {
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
        r.samples = sig::FloatArray::uninitialized(kPoints);
        for (int i = 0; i < kPoints; ++i)
            r.samples[static_cast<std::size_t>(i)] = static_cast<float>(y[static_cast<std::size_t>(i)]);
        return r;
    }();
    return record;
}

} // namespace pick_bench
