#pragma once
// The deisotoping walk's fit of a cluster (walkMatch): the figure-of-merit array of match in mode
// 0 with an averagine pattern, on the residual, worked out so that candidates scoring 0 cost
// little; with the range maxima of the residual it reads and the work arrays it keeps across the
// windows of a walk.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "deconv/averagine.h"
#include "spectrum/spectrum_record.h"

namespace thrash_fit {

// Range maxima of the residual around the cluster a window examines (a sparse table over the
// points of that neighbourhood), so that the wide amplitude and valley windows of the low
// charges cost as little as the narrow ones. Reads outside the neighbourhood, and every read of
// a neighbourhood holding a value that is not a number, go through the plain loop.
class RangeMaxima {
public:
    void build(const float* v, long long count, long long lo, long long hi) {
        v_ = v;
        count_ = count;
        lo_ = std::max(lo, 0LL);
        hi_ = std::min(hi, count - 1);
        levels_ = 0;
        if (hi_ - lo_ + 1 < 2 * kShortRange)
            return;
        const std::size_t len = static_cast<std::size_t>(hi_ - lo_ + 1);
        for (std::size_t i = 0; i < len; ++i)
            if (!std::isfinite(v[static_cast<std::size_t>(lo_) + i]))
                return;
        int levels = 1;
        while ((std::size_t{1} << levels) <= len)
            ++levels;
        table_.resize(static_cast<std::size_t>(levels) * len);
        std::copy(v + lo_, v + hi_ + 1, table_.begin());
        for (int j = 1; j < levels; ++j) {
            const std::size_t half = std::size_t{1} << (j - 1);
            const float* below = table_.data() + static_cast<std::size_t>(j - 1) * len;
            float* row = table_.data() + static_cast<std::size_t>(j) * len;
            for (std::size_t i = 0; i + 2 * half <= len; ++i)
                row[i] = std::max(below[i], below[i + half]);
        }
        levels_ = levels;
    }

    // The largest value of points lo..hi (clamped to the data) as a double, 0.0 when none
    // remains: what the cluster fit reads. Ranges of at most loopBelow points (by default one or
    // two) are read point by point, longer ones from the table, which gives the same.
    __attribute__((always_inline)) double largest(long long lo, long long hi,
                                                  long long loopBelow = kShortRange) const {
        lo = std::max(lo, 0LL);
        hi = std::min(hi, count_ - 1);
        if (lo > hi)
            return 0.0;
        if (levels_ == 0 || hi - lo < loopBelow || lo < lo_ || hi > hi_) {
            double top = v_[lo];
            for (long long p = lo + 1; p <= hi; ++p)
                top = std::max(top, static_cast<double>(v_[p]));
            return top;
        }
        const std::size_t len = static_cast<std::size_t>(hi_ - lo_ + 1);
        const std::size_t n = static_cast<std::size_t>(hi - lo + 1);
        const int j = static_cast<int>(std::bit_width(n)) - 1;
        const float* row = table_.data() + static_cast<std::size_t>(j) * len;
        const std::size_t a = static_cast<std::size_t>(lo - lo_);
        const std::size_t b = static_cast<std::size_t>(hi - lo_) + 1 - (std::size_t{1} << j);
        return static_cast<double>(std::max(row[a], row[b]));
    }
    double at(long long p) const { return p < 0 || p >= count_ ? 0.0 : static_cast<double>(v_[p]); }

private:
    static constexpr long long kShortRange = 2;
    const float* v_ = nullptr;
    long long count_ = 0;
    long long lo_ = 0;
    long long hi_ = -1;
    int levels_ = 0;
    std::vector<float> table_;
};

// The residual at an isotope of a candidate (interpolated) and the highest point of the valley
// above it, both less the baseline.
struct Isotope {
    double o;
    double valley;
};

struct CandidateWork {
    // The isotopes of the candidate being fitted, by index, and the indexes of the pattern from
    // its most abundant term down.
    std::vector<Isotope> isotopes;
    std::vector<int> byAbundance;
    // The pattern byAbundance and orderedTop (its first largest term) were made for, and the
    // making of the distribution it came from (0: not known).
    std::vector<double> orderedPattern;
    int orderedTop = 0;
    std::uint64_t patternMade = 0;
    // The scale of the grid whose sum of squares last fell short of the bound in the fit's
    // quick test.
    std::size_t shortScale = 0;
    // The threshold gate's least passing scale and what it was found for.
    double gateThreshold = std::numeric_limits<double>::quiet_NaN();
    double gateNoise = std::numeric_limits<double>::quiet_NaN();
    double gateTop = std::numeric_limits<double>::quiet_NaN();
    double gateLeastScale = std::numeric_limits<double>::quiet_NaN();
    // The least sum of three amplitude windows that does not lie surely below, and what it was
    // found for.
    double sumBaseline = std::numeric_limits<double>::quiet_NaN();
    double sumSurelyBelow = std::numeric_limits<double>::quiet_NaN();
    double leastPassingSum = std::numeric_limits<double>::quiet_NaN();
    // The candidates of a chunk: their m/z, and the fractional points of it and of the end of
    // their span (their m/z + the span).
    std::vector<double> mz;
    std::vector<double> points;
    std::vector<double> lastPoints;
    // Candidates whose points are wanted next (their indexes in the chunk), and their m/z and
    // points packed for one conversion of all of them; the blocks left to fit.
    std::vector<std::size_t> wanted;
    std::vector<double> packedMz;
    std::vector<double> packedPoints;
    std::vector<std::size_t> liveBlocks;
    std::vector<std::size_t> liveGroups;
    // What the last candidate given up before its S/N gate was fitted on (see walkMatch).
    struct Setting {
        long long point = 0;
        long long lastPoint = 0;
        double cutMass = 0.0;
        bool light = false;
        std::uint64_t grid = 0; // the exponent and the last bit of its m/z
        bool operator==(const Setting&) const = default;
    };
    Setting failed;
    bool anyFailed = false;
};

// What the walk's fits read: the record (its residual through the range maxima), the noise and
// the threshold of the window, the polarity, and a work array for the pattern.
struct FitContext {
    const SpectrumRecord& record;
    double baseline;
    double noise;
    double threshold;
    double trap;
    const RangeMaxima& maxima;
    std::vector<double>& theory;
    CandidateWork& candidates;
    // The walk's fits store the most abundant position where they read it (see walkMatch);
    // match's array stores it through the calibration.
    bool storeReadPosition = false;
};

// The figure-of-merit array of the walk's fits: match in mode 0 with an averagine pattern, on
// the residual, giving the same array entries. Two things make it cheaper. The windows' maxima
// come from the range maxima of the examined neighbourhood. And the work is ordered so that a
// candidate whose figure of merit is 0 costs little: a candidate is stored only when its
// figure of merit is above 0, which leaves the same entries, because candidates follow the
// calibration's monotone order point by point (each array entry takes the largest figure of
// merit of the candidates on its point, and a 0 never raises one); and the S/N gate, which
// needs a conversion per isotope, is tested only for those candidates. A candidate is given up
// (figure of merit 0) as soon as no scale of the grid can lift the pattern's top above the
// threshold, or every scale's sum of squares has reached T2, so that the figure of merit
// cannot exceed 0.
//
// Entry i of the array stands for the most abundant peak at data point nearest(point(baseMz)) + i
// (match counts from the candidates' end: baseMz = endMz).
//
// With a target above 0 it only screens: it stores nothing and tells whether some candidate
// stored by the fit reaches that figure of merit. A candidate is then given up as soon as every
// scale's sum of squares is too large for it (with a margin far above rounding).
bool walkMatch(const FitContext& ctx, int charge, double startMz, double endMz, double baseMz, int n,
               const IsotopeDistribution& d, double* out, double target, std::uint64_t pattern = 0);

} // namespace thrash_fit
