#pragma once
// Synthetic displayed traces for the deconvolution tests: Gaussian peaks on a grid of m/z
// falling from the first point, with a small uniform noise from a fixed linear congruential
// generator (the same one the reference computations in Python use).
#include <cmath>
#include <cstdint>
#include <vector>

#include "deconv/charge_decision.h"

namespace deconv_test {

struct Peak {
    double mz = 0.0;
    double height = 0.0;
};

struct Trace {
    std::vector<double> x;
    std::vector<float> y;
    int n() const { return static_cast<int>(x.size()); }
    ClusterTrace view(std::uint16_t* used = nullptr) const { return {n(), x.data(), y.data(), used}; }
};

// Points from hi down to lo (inclusive) every step m/z; y = the peaks (Gaussians of width
// sigma) plus noise x u, u uniform in [0, 1) from state = state x 1664525 + 1013904223 (mod 2^32).
inline Trace makeTrace(double hi, double lo, double step, const std::vector<Peak>& peaks, double sigma,
                       double noise = 0.0, std::uint32_t seed = 12345u) {
    Trace t;
    const int n = static_cast<int>(std::llround((hi - lo) / step)) + 1;
    std::uint32_t state = seed;
    for (int i = 0; i < n; ++i) {
        const double x = hi - i * step;
        double y = 0.0;
        for (const Peak& p : peaks) {
            const double d = (x - p.mz) / sigma;
            if (std::fabs(d) < 12.0)
                y += p.height * std::exp(-0.5 * d * d);
        }
        state = state * 1664525u + 1013904223u;
        y += noise * (state / 4294967296.0);
        t.x.push_back(x);
        t.y.push_back(static_cast<float>(y));
    }
    return t;
}

// Isotope peaks of one cluster: heights[k] at mono + k x 1.00335 / z.
inline std::vector<Peak> cluster(double mono, int z, const std::vector<double>& heights) {
    std::vector<Peak> peaks;
    for (std::size_t k = 0; k < heights.size(); ++k)
        peaks.push_back({mono + static_cast<double>(k) * kIsotopeSpacing / z, heights[k]});
    return peaks;
}

inline void append(std::vector<Peak>& to, const std::vector<Peak>& more) {
    to.insert(to.end(), more.begin(), more.end());
}

} // namespace deconv_test
