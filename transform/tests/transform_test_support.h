#pragma once
// Shared pieces of the transform tests: a popup fixture with the scripted responder, records
// made from sample vectors, and a reference DFT in double precision.
#include <gtest/gtest.h>

#include "platform/ui/popups.h"
#include "platform/ui/scripted_responder.h"
#include "spectrum/spectrum_record.h"
#include "transform/processing_options.h"

#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

namespace transform_test {

// Every popup of a test must be expected; unexpected ones and expectations left over fail it.
class PopupTest : public ::testing::Test {
protected:
    void SetUp() override {
        responder.setFailureSink([](const std::string& text) { ADD_FAILURE() << text; });
        previous = ui::setPopupBackend(&responder);
        setDefaultProcessingOptions();
    }
    void TearDown() override {
        for (const std::string& left : responder.leftovers()) {
            ADD_FAILURE() << "popup expected but not shown: " << left;
        }
        ui::setPopupBackend(previous);
        setDefaultProcessingOptions();
    }
    ui::ScriptedResponder responder;
    ui::PopupBackend* previous = nullptr;
};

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
            const double angle = -2.0 * std::numbers::pi * static_cast<double>((j * k) % n) / static_cast<double>(n);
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
        x[i] = static_cast<float>(offset + std::sin(0.31 * t) * std::exp(-t / (0.7 * static_cast<double>(n))) +
                                  0.5 * std::cos(1.7 * t + 0.3) + 0.125 * std::sin(2.9 * t));
    }
    return x;
}

} // namespace transform_test
