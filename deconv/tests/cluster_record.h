#pragma once
// Spectrum records for the cluster-fit tests: a frequency axis of 100 Hz per point with
// m/z = 2e8 / point (m/z 1000 at point 200000, 0.005 m/z per point there), isotope clusters
// drawn as Gaussian peaks, and a small noise from a fixed linear congruential generator.
#include <cmath>
#include <cstdint>
#include <vector>

#include "spectrum/spectrum_record.h"

namespace cluster_test {

inline constexpr int kPoints = 400000;

inline double mzOfPoint(double point) {
    return 2.0e8 / point;
}

struct Peak {
    double mz;
    double height;
};

// The record with the given peaks (Gaussians of width sigma m/z) over a noise uniform in
// [0, noise).
inline SpectrumRecord clusterRecord(const std::vector<Peak>& peaks, double sigma = 0.006, double noise = 4.0,
                                    double trapVoltage = 1.0) {
    SpectrumRecord r;
    Set_Default_Parameters(r);
    r.pointCount = kPoints;
    r.domain = kDomainFrequency;
    r.bandwidth = 100.0 * kPoints;
    r.calType = kCalTwoTerm;
    r.calA = 2.0e10;
    r.calB = 0.0;
    r.trapVoltage = trapVoltage;
    r.magnitudeData = 1;
    r.samples = sig::FloatArray::uninitialized(kPoints);
    std::uint32_t state = 12345u;
    for (int i = 0; i < kPoints; ++i) {
        state = state * 1664525u + 1013904223u;
        double y = noise * (state / 4294967296.0);
        if (i > 0) {
            const double mz = mzOfPoint(i);
            for (const Peak& p : peaks) {
                const double d = (mz - p.mz) / sigma;
                if (std::fabs(d) < 10.0)
                    y += p.height * std::exp(-0.5 * d * d);
            }
        }
        r.samples[static_cast<std::size_t>(i)] = static_cast<float>(y);
    }
    return r;
}

// Peaks of one cluster: abundances[k] x top at mono + k x step / z.
inline std::vector<Peak> clusterPeaks(double mono, int z, const std::vector<double>& abundances, double top,
                                      double step = 1.00235) {
    std::vector<Peak> peaks;
    for (std::size_t k = 0; k < abundances.size(); ++k)
        peaks.push_back({mono + static_cast<double>(k) * step / z, abundances[k] * top});
    return peaks;
}

} // namespace cluster_test
