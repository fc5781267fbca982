#pragma once
// Small synthetic transients for the batch re-phasing tests: decaying lines at whole bins of
// the phased spectrum, all with one known phase constant, and a little fixed noise.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

namespace rephase_test {

struct Transient {
    int points = 8192;                                // "Data Points:"
    double bandwidth = 500000;                        // Hz; sampling at twice this
    double phaseDegrees = -40;                        // phase of every line at t = 0
    std::vector<int> bins = {1500, 2100, 2700, 3300}; // of the phased spectrum with one zero fill
    double lowFreq = 80000.0;
    double highFreq = 220000.0;
    double sweepRate = 1.0e9; // Hz/us: the quadratic term is negligible
    std::uint32_t seed = 12345;
};

// The samples: sum of 1000 cos(2 pi f t + theta) exp(-t / tau) over the lines, f = bin x h with
// h = bandwidth / points (the bins of the phased spectrum after one zero fill), plus noise.
inline std::vector<float> samples(const Transient& t) {
    std::vector<float> x(static_cast<std::size_t>(t.points));
    const double dt = 1.0 / (2.0 * t.bandwidth);
    const double h = t.bandwidth / t.points;
    const double theta = t.phaseDegrees * std::numbers::pi / 180.0;
    const double tau = t.points * dt / 3.0;
    std::uint32_t state = t.seed;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double time = static_cast<double>(i) * dt;
        double v = 0.0;
        for (int bin : t.bins)
            v += 1000.0 * std::cos(2.0 * std::numbers::pi * bin * h * time + theta) * std::exp(-time / tau);
        state = state * 1664525U + 1013904223U;
        v += (static_cast<double>(state >> 8) / 16777216.0 - 0.5) * 2.0;
        x[i] = static_cast<float>(v);
    }
    return x;
}

// The header the tests write; the pretrigger delay equals 1 / bandwidth, so the linear phase
// term of the automatic phasing is 0 and its constant is minus the lines' phase.
inline std::string header(const Transient& t, int declaredPoints) {
    char buf[1024];
    std::snprintf(buf, sizeof buf,
                  "Data Collected on Tuesday\nProject Code = TEST\nData Points: %d\nStorage Type: float\n"
                  "Bandwidth: %.3f\nPretriggerDelay: %.12f\nlowfreq: %.3f\nhighfreq: %.3f\nsweeprate: %.3f\n"
                  "Source Coeff0: 107000000.0\nSource Coeff1: -300000000.0\nTrap Voltage: 1.000000\nData:\n",
                  declaredPoints, t.bandwidth, 1.0 / t.bandwidth, t.lowFreq, t.highFreq, t.sweepRate);
    return buf;
}

// Writes a transient file; declaredPoints < 0 declares the true count.
inline void writeFile(const std::string& path, const Transient& t, int declaredPoints = -1) {
    const std::vector<float> x = samples(t);
    const std::string h = header(t, declaredPoints < 0 ? t.points : declaredPoints);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(h.data(), 1, h.size(), f);
    std::fwrite(x.data(), sizeof(float), x.size(), f);
    std::fclose(f);
}

// prefix, the number and suffix ("f3.dat").
inline std::string numbered(const char* prefix, int i, const char* suffix = "") {
    std::string s(prefix);
    s += std::to_string(i);
    s += suffix;
    return s;
}

inline void writeBytes(const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

inline std::string readAll(const std::string& path) {
    std::string s;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[65536];
        std::size_t n = 0;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            s.append(buf, n);
        std::fclose(f);
    }
    return s;
}

} // namespace rephase_test
