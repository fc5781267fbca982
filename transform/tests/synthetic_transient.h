#pragma once
// A synthetic transient for the batch re-phasing steps: decaying lines on the spectrum's point
// grid whose starting phases follow the automatic phasing's model with a chosen constant, plus a
// little Gaussian noise, in a ProcessData record as the reader would leave it.
#include "spectrum/process_data.h"

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

namespace synthetic {

struct Lines {
    std::vector<std::int32_t> bins; // points of the phased spectrum (after one zero fill)
    std::vector<double> amplitudes;
};

// Twelve lines spread over the zoom window 200 .. 800 kHz of a 1 MHz bandwidth, none near the
// border of a re-phasing section (four sections).
inline Lines twelveLines(std::int32_t points) {
    Lines lines;
    for (int j = 0; j < 12; ++j) {
        lines.bins.push_back(static_cast<std::int32_t>(points * (0.232 + 0.045 * j)));
        lines.amplitudes.push_back(1.0 + 0.3 * (j % 4));
    }
    return lines;
}

// points transient values (a power of two); reversed swaps the zoom limits (a downward sweep).
inline ProcessData transientRecord(std::int32_t points, double constantDegrees, bool reversed = false,
                                   unsigned seed = 1) {
    ProcessData r;
    r.path = "synthetic.dat";
    r.bandwidth = 1000000.0;
    r.lowFreq = reversed ? 800000.0 : 200000.0;
    r.highFreq = reversed ? 200000.0 : 800000.0;
    // A fast sweep and a short delay: across one line (a few points) the phase curve turns by a few
    // degrees only, as over the long transients of real data.
    r.sweepRate = 1500.0;
    r.pretriggerDelay = 0.0002;
    r.pointCount = points;
    r.zerofills = 1;
    r.truncations = 0;
    r.rephaseSections = 4;
    r.rephaseSnThreshold = 3.0;
    r.baselineScaler = 3.0;
    r.calA = 47536770.867829;
    r.calB = -3379711463.376564;
    r.trapVoltage = 1.0;

    // The spectrum after one zero fill has `points` points of h = bandwidth / points Hz.
    const double h = r.bandwidth / points;
    const double t = r.pretriggerDelay - 1.0 / r.bandwidth;
    const double sr = r.highFreq > r.lowFreq ? r.sweepRate : -r.sweepRate;
    const double c = constantDegrees * std::numbers::pi / 180.0;
    const Lines lines = twelveLines(points);
    std::vector<double> x(static_cast<std::size_t>(points), 0.0);
    const double dt = 1.0 / (2.0 * r.bandwidth);
    const double tau = points * dt / 3.0;
    for (std::size_t j = 0; j < lines.bins.size(); ++j) {
        const double f = lines.bins[j] * h;
        const double phi = std::numbers::pi * (f - r.highFreq) * (f - r.highFreq) / (sr * 1.0e6) -
                           2.0 * std::numbers::pi * f * t;
        const double theta = -(phi + c);
        // The line's phase advances by w per sample and its amplitude by d; both by recurrence.
        const double w = 2.0 * std::numbers::pi * f * dt;
        const double d = std::exp(-dt / tau);
        double re = lines.amplitudes[j] * std::cos(theta);
        double im = lines.amplitudes[j] * std::sin(theta);
        const double cw = std::cos(w) * d;
        const double sw = std::sin(w) * d;
        for (std::size_t i = 0; i < x.size(); ++i) {
            x[i] += re;
            const double next = re * cw - im * sw;
            im = re * sw + im * cw;
            re = next;
        }
    }
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, 0.02);
    r.rawTransient = sig::FloatArray::uninitialized(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        r.rawTransient[i] = static_cast<float>(x[i] + noise(rng) + 0.5); // with a DC offset
    }
    return r;
}

} // namespace synthetic
