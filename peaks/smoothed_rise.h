#pragma once
// The smoothed-rise candidate scan shared by the peak pickers.
//
// y[i] is sample i and S(q) = 0.25 y[q-1] + 0.5 y[q] + 0.25 y[q+1] the three-point smoothed
// value. A candidate starts at the scan position i: it rises while the smoothed value one
// point ahead exceeds the raw sample reached so far, then falls while the smoothed values
// keep falling; the point where the fall stops is its valley. The scan reads up to two
// samples past the end of its region; samples past the end of the array read as 0, so the
// scan never leaves the array.
#include <cstdint>

namespace peaks_detail {

// A read-only view of a spectrum's samples.
class SampleView {
public:
    SampleView(const float* samples, std::int64_t count) : y_(samples), n_(count < 0 ? 0 : count) {}

    std::int64_t size() const { return n_; }
    const float* data() const { return y_; }
    // Sample k; 0 outside the samples.
    double operator()(std::int64_t k) const { return k >= 0 && k < n_ ? static_cast<double>(y_[k]) : 0.0; }
    // The smoothed value at q (q >= 1).
    double smoothed(std::int64_t q) const {
        return 0.25 * (*this)(q - 1) + 0.5 * (*this)(q) + 0.25 * (*this)(q + 1);
    }

private:
    const float* y_;
    std::int64_t n_;
};

// The same view without the range test, for scans whose every read lies inside the samples.
class UncheckedSampleView {
public:
    UncheckedSampleView(const float* samples, std::int64_t count) : y_(samples), n_(count) {}
    std::int64_t size() const { return n_; }
    double operator()(std::int64_t k) const { return static_cast<double>(y_[k]); }
    double smoothed(std::int64_t q) const {
        return 0.25 * (*this)(q - 1) + 0.5 * (*this)(q) + 0.25 * (*this)(q + 1);
    }

private:
    const float* y_;
    std::int64_t n_;
};

// One candidate of the scan.
struct RiseCandidate {
    std::int64_t start = 0;  // scan position it started from (i)
    std::int64_t top = 0;    // where the rise stopped (ps)
    double topValue = 0.0;   // the raw sample there, 0 when the rise stopped at once
    std::int64_t valley = 0; // where the fall stopped (v)
};

// Rise and fall of the candidate starting at i in a region ending at r1. Returns false
// when the rise reaches r1: the candidate gives no peak and the region is done.
template <typename View>
inline bool riseAndFall(const View& y, std::int64_t i, std::int64_t r1, RiseCandidate& c) {
    double prev = 0.0;
    std::int64_t p = i;
    for (;;) {
        if (p >= r1)
            return false;
        if (y.smoothed(p + 1) > prev) {
            prev = y(p + 1);
            ++p;
        } else {
            break;
        }
    }
    c.start = i;
    c.top = p;
    c.topValue = prev;
    std::int64_t q = p + 1;
    double here = y.smoothed(q);
    for (;;) {
        const double next = y.smoothed(q + 1);
        if (!(here > next && q < r1))
            break;
        ++q;
        here = next;
    }
    c.valley = q;
    return true;
}

// Whether a candidate passes the width and rise tests; a candidate whose valley lies within
// three points of the region end passes without them.
inline bool qualifies(const RiseCandidate& c, std::int64_t r1, double minWidth, double noiseThreshold) {
    if (c.valley >= r1 - 3)
        return true;
    return static_cast<double>(c.valley - c.start + 1) >= minWidth && c.topValue >= noiseThreshold;
}

// The apex of a candidate: the first largest sample from its start to its valley, the top
// of its rise first of all. Gives the index; `maximum` receives the value.
template <typename View> inline std::int64_t apexOf(const View& y, const RiseCandidate& c, double& maximum) {
    std::int64_t a = c.top;
    double m = c.topValue;
    for (std::int64_t q = c.start; q <= c.valley; ++q) {
        const double v = y(q);
        if (v > m) {
            a = q;
            m = v;
        }
    }
    maximum = m;
    return a;
}

// Coefficients of the parabola through (-1, y[a-1]), (0, y[a]), (1, y[a+1]) (a >= 1).
struct ApexParabola {
    double c0 = 0.0;
    double c1 = 0.0;
    double c2 = 0.0;
    // Offset of the vertex from a.
    double vertexOffset() const { return -c1 / (2.0 * c2); }
    // Height at offset d.
    double heightAt(double d) const { return (c2 * d + c1) * d + c0; }
};

inline ApexParabola apexParabola(const SampleView& y, std::int64_t a) {
    ApexParabola p;
    const double left = y(a - 1);
    const double centre = y(a);
    const double right = y(a + 1);
    p.c0 = centre;
    p.c1 = (right - left) / 2.0;
    p.c2 = (left + right) / 2.0 - centre;
    return p;
}

} // namespace peaks_detail
