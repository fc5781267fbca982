#pragma once
// Shared pieces of the transform tests: an engine fixture with a recording sink, records made
// from sample vectors, and a reference DFT in double precision.
#include <gtest/gtest.h>

#include "spectrum/report_sink.h"
#include "spectrum/spectrum_record.h"

#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

namespace transform_test {

// Engine tests: a sink that keeps what the engine reports. Every message must be taken by the
// test (takeMessages); any left at the end fails it, as an unexpected popup would. The engines
// keep no state, so there is nothing to reset.
class EngineTest : public ::testing::Test {
protected:
    void TearDown() override {
        for (const RecordingSink::Message& left : sink.messages) {
            ADD_FAILURE() << "message not expected: " << left.title << " / " << left.text;
        }
    }
    // The messages reported since the last call, as "title|text", in order.
    std::vector<std::string> takeMessages() {
        std::vector<std::string> out;
        for (const RecordingSink::Message& m : sink.messages) {
            out.push_back(m.title + "|" + m.text);
        }
        sink.messages.clear();
        return out;
    }
    RecordingSink sink;
};

// 256 points whose absorption peaks at constant c over points 20 .. 119 of the phase curve,
// with stored phase parameters (a constant-phase search clears them).
inline SpectrumRecord constantPhaseRecord(double c) {
    constexpr int kN = 256;
    SpectrumRecord r;
    r.pointCount = kN;
    r.bandwidth = 1.0e6;
    r.phasedRe = sig::FloatArray::zeros(kN);
    r.phasedIm = sig::FloatArray::zeros(kN);
    r.phaseCurve = sig::DoubleArray::zeros(kN);
    for (int i = 0; i < kN; ++i) {
        const auto k = static_cast<std::size_t>(i);
        r.phaseCurve[k] = 0.37 * i * i / kN;
        r.phasedRe[k] = static_cast<float>(std::cos(r.phaseCurve[k] + c));
        r.phasedIm[k] = static_cast<float>(-std::sin(r.phaseCurve[k] + c));
    }
    r.bandStartIndex = 20;
    r.bandEndIndex = 120;
    r.hasPhaseParameters = 1;
    r.initialConstant = 0.3;
    return r;
}

inline SpectrumRecord transientRecord(const std::vector<float>& samples, double bandwidth = 1.0e6) {
    SpectrumRecord r;
    r.samples = sig::FloatArray::copyOf(samples.data(), samples.size());
    r.pointCount = static_cast<std::int32_t>(samples.size());
    r.domain = kDomainTransient;
    r.bandwidth = bandwidth;
    return r;
}

inline std::vector<float> valuesOf(const SpectrumRecord& r) {
    return std::vector<float>(r.samples.begin(), r.samples.end());
}

// X_k = sum_j x_j exp(-2 pi i j k / n) over complex input, in double.
inline std::vector<std::complex<double>> naiveDft(const std::vector<std::complex<double>>& x) {
    const std::size_t n = x.size();
    std::vector<std::complex<double>> out(n);
    for (std::size_t k = 0; k < n; ++k) {
        std::complex<double> sum = 0.0;
        for (std::size_t j = 0; j < n; ++j) {
            const double angle =
                -2.0 * std::numbers::pi * static_cast<double>((j * k) % n) / static_cast<double>(n);
            sum += x[j] * std::complex<double>(std::cos(angle), std::sin(angle));
        }
        out[k] = sum;
    }
    return out;
}

inline std::vector<std::complex<double>> naiveRealDft(const std::vector<float>& x) {
    std::vector<std::complex<double>> c(x.begin(), x.end());
    return naiveDft(c);
}

// A deterministic test signal: a few damped tones plus a DC offset.
inline std::vector<float> testSignal(std::size_t n, double offset = 0.25) {
    std::vector<float> x(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i);
        x[i] =
            static_cast<float>(offset + std::sin(0.31 * t) * std::exp(-t / (0.7 * static_cast<double>(n))) +
                               0.5 * std::cos(1.7 * t + 0.3) + 0.125 * std::sin(2.9 * t));
    }
    return x;
}

// Two-channel data, 8 interleaved pairs: channel 0 is 1 + a, channel 1 is 5 + a / 2 with
// a = +1, -1, +2, -2, ...: channel means 1 and 5, gain ratio 2.
inline std::vector<float> twoChannelSamples() {
    std::vector<float> x;
    for (int i = 0; i < 8; ++i) {
        const float a = (i % 2 ? -1.0f : 1.0f) * (1.0f + i / 2);
        x.push_back(1.0f + a);
        x.push_back(5.0f + a / 2);
    }
    return x;
}

// A transient of 512 samples for the periodogram: measured samples at 0..99 and 200..299
// (a few tones), a gap of values of 1e-9 or less between them and zeros after. x and y
// receive the indexes and values of the measured samples.
inline std::vector<float> gappedTransient(std::vector<double>& x, std::vector<double>& y) {
    std::vector<float> s(512, 0.0f);
    x.clear();
    y.clear();
    for (int i = 0; i < 300; ++i) {
        if (i >= 100 && i < 200) {
            s[i] = (i % 2) ? 1e-9f : -5e-10f;
            continue;
        }
        s[i] = static_cast<float>(std::sin(0.37 * i) + 0.2 * std::cos(1.3 * i) + 0.01);
        x.push_back(i);
        y.push_back(s[i]);
    }
    return s;
}

} // namespace transform_test
