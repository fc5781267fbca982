#pragma once
// Synthetic spectra with known lines and noise.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "spectrum/calibration_law.h"
#include "spectrum/spectrum_record.h"

namespace peaks_test {

// One line of a synthetic spectrum, placed by its m/z.
struct Line {
    double mz = 0.0;
    double fwhmPoints = 4.0; // full width at half height in points
    double height = 100.0;   // above the noise mean
    bool lorentzian = false;
};

// Deterministic normal deviates (Box-Muller over a 64-bit linear congruential generator).
class NormalSource {
public:
    explicit NormalSource(std::uint64_t seed) : state_(seed * 2862933555777941757ULL + 3037000493ULL) {}
    double next() {
        if (hasSpare_) {
            hasSpare_ = false;
            return spare_;
        }
        const double u1 = uniform();
        const double u2 = uniform();
        const double r = std::sqrt(-2.0 * std::log(u1));
        spare_ = r * std::sin(2.0 * M_PI * u2);
        hasSpare_ = true;
        return r * std::cos(2.0 * M_PI * u2);
    }

private:
    double uniform() {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return (static_cast<double>(state_ >> 11) + 0.5) / 9007199254740992.0;
    }
    std::uint64_t state_;
    bool hasSpare_ = false;
    double spare_ = 0.0;
};

// A magnitude spectrum in the frequency domain (direct mode, two-term law with the default
// terms and 1 V), noise of the given mean and deviation, and the lines.
inline SpectrumRecord syntheticSpectrum(int points, double noiseMean, double noiseSigma,
                                        const std::vector<Line>& lines, std::uint64_t seed = 7) {
    SpectrumRecord r;
    Set_Default_Parameters(r);
    r.domain = kDomainFrequency;
    r.pointCount = points;
    r.bandwidth = 1000000.0;
    r.hzppt = r.bandwidth / points;
    r.detectMode = 0;
    r.calType = kCalTwoTerm;
    r.calA = kDefaultCalA;
    r.calB = kDefaultCalB;
    r.trapVoltage = 1.0;
    r.samples = sig::FloatArray::zeros(static_cast<std::size_t>(points));
    NormalSource noise(seed);
    std::vector<double> y(static_cast<std::size_t>(points));
    for (auto& v : y)
        v = noiseMean + noiseSigma * noise.next();
    for (const Line& line : lines) {
        const double centre = twoTermFrequency(r, line.mz) / r.hzppt;
        const double half = line.fwhmPoints / 2.0;
        const auto from = static_cast<std::int64_t>(std::max(0.0, centre - 60 * half));
        const auto to = static_cast<std::int64_t>(std::min(points - 1.0, centre + 60 * half));
        for (std::int64_t i = from; i <= to; ++i) {
            const double x = (static_cast<double>(i) - centre) / half;
            y[static_cast<std::size_t>(i)] += line.lorentzian
                                                  ? line.height / (1.0 + x * x)
                                                  : line.height * std::exp(-std::log(2.0) * x * x);
        }
    }
    for (int i = 0; i < points; ++i)
        r.samples[static_cast<std::size_t>(i)] = static_cast<float>(y[static_cast<std::size_t>(i)]);
    return r;
}

// A record over a small hand-made sample array (direct mode, default law).
inline SpectrumRecord smallSpectrum(const std::vector<float>& samples, double bandwidth = 1000000.0) {
    SpectrumRecord r;
    Set_Default_Parameters(r);
    r.domain = kDomainFrequency;
    r.pointCount = static_cast<std::int32_t>(samples.size());
    r.bandwidth = bandwidth;
    r.hzppt = bandwidth / static_cast<double>(samples.size());
    r.calType = kCalTwoTerm;
    r.calA = kDefaultCalA;
    r.calB = kDefaultCalB;
    r.trapVoltage = 1.0;
    r.samples = sig::FloatArray::copyOf(samples.data(), samples.size());
    return r;
}

// One Gaussian line of a mass list: its m/z, its 1/e half width in m/z and its height above the
// baseline of 1.
struct MassListLine {
    double mz, width, height;
};

// A vendor mass list of n points from 500 m/z in steps of 0.01 (x ascending), a baseline of 1
// with the given lines on it.
inline SpectrumRecord massListSpectrum(const std::vector<MassListLine>& lines, int n = 4000) {
    SpectrumRecord r = smallSpectrum(std::vector<float>(static_cast<std::size_t>(n), 1.0f));
    r.domain = kDomainMassList;
    r.xData = sig::DoubleArray::zeros(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double x = 500.0 + 0.01 * i;
        double y = 1.0;
        for (const MassListLine& line : lines)
            y += line.height * std::exp(-std::pow((x - line.mz) / line.width, 2));
        r.xData[static_cast<std::size_t>(i)] = x;
        r.samples[static_cast<std::size_t>(i)] = static_cast<float>(y);
    }
    return r;
}

// The same spectrum on an axis whose frequency falls as the point rises (detect mode 3):
// point i holds what point n-1-i held, and has its frequency.
inline SpectrumRecord reversedAxis(const SpectrumRecord& forward) {
    SpectrumRecord r = forward;
    const auto n = static_cast<std::size_t>(forward.pointCount);
    r.samples = sig::FloatArray::zeros(n);
    for (std::size_t i = 0; i < n; ++i)
        r.samples[i] = forward.samples[n - 1 - i];
    r.detectMode = 3;
    r.referenceFrequency = static_cast<double>(n - 1) * forward.bandwidth / static_cast<double>(n);
    return r;
}

// Fractional point of an m/z by the two-term law.
inline double pointOfMz(const SpectrumRecord& r, double mz) {
    return twoTermFrequency(r, mz) / r.hzppt;
}

// Two-term terms (|V| = 1) on which m/z 200, 400 and 800 lie exactly at these frequencies:
// the calibration fixtures of the engine and panel tests.
inline constexpr double kFitLawA = 47536770.867829;
inline constexpr double kFitLawB = -3379711463.376564;
inline constexpr double kFitLawF200 = 237612.73627711833;
inline constexpr double kFitLawF400 = 118770.78780260557;
inline constexpr double kFitLawF800 = 59349.78153120111;

// Every byte of a file ("" when it cannot be read).
inline std::string readFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace peaks_test
