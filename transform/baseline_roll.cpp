#include "transform/baseline_roll.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <vector>

#include "platform/signal/array.h"
#include "platform/threads/parallel_ranges.h"

namespace {

bool isAnchor(const float* x, std::size_t g, const BaselineRollOptions& options) {
    const float left = x[g - 1];
    const float here = x[g];
    const float right = x[g + 1];
    if (!(left > here && right > here && static_cast<double>(here) < options.threshold)) {
        return false;
    }
    if (options.neighbourRatioLimit <= 0.0) {
        return true;
    }
    const float ratio = right / left;
    return std::fabs(static_cast<double>(ratio)) < options.neighbourRatioLimit;
}

// The sum of b[i - half .. i + half] in index order, as each mean is defined.
template <class Base, class Sum> Sum windowSum(const Base* b, std::size_t i, std::size_t half) {
    Sum sum = 0;
    for (std::size_t j = i - half; j <= i + half; ++j) {
        sum += static_cast<Sum>(b[j]);
    }
    return sum;
}

// Means summed in single precision: each one summed afresh, as defined.
template <class Base> void smoothFloatSums(Base* b, std::size_t m, std::size_t half) {
    const float width = static_cast<float>(2 * half + 1);
    for (std::size_t i = half; i + half < m; ++i) {
        b[i] = static_cast<Base>(windowSum<Base, float>(b, i, half) / width);
    }
}

// Means summed in double precision. Each mean's sum follows from the previous one (the value
// leaving the window taken off, the one entering added, and the point just smoothed changed
// to its mean; with a float baseline the stored mean is the float one, whose difference from
// the double mean is below float rounding), and is summed afresh every kResum points, so that a mean differs
// from its own fresh sum by a few units of double rounding at most: far below what a float trace or baseline
// can hold. A fresh sum per point costs 2h + 1 dependent additions per point.
template <class Base> void smoothDoubleSums(Base* b, std::size_t m, std::size_t half) {
    constexpr std::size_t kResum = 64;
    const double width = static_cast<double>(2 * half + 1);
    // The next sum is sum + (sum / width - raw) + entering - leaving; the carried sum is
    // advanced as sum * (1 + 1 / width) + (entering - leaving - raw), so that the division of
    // each mean stays off the chain from one point to the next.
    const double carry = 1.0 + 1.0 / width;
    double sum = 0.0;
    for (std::size_t i = half; i + half < m; ++i) {
        if ((i - half) % kResum == 0) {
            sum = windowSum<Base, double>(b, i, half);
        }
        const double raw = static_cast<double>(b[i]);
        b[i] = static_cast<Base>(sum / width);
        if (i + half + 1 < m) {
            sum =
                sum * carry + (static_cast<double>(b[i + half + 1]) - static_cast<double>(b[i - half]) - raw);
        }
    }
}

template <class Base, class Sum> void smooth(Base* b, std::size_t m, std::size_t half) {
    if (half == 0 || m <= 2 * half) {
        return;
    }
    if constexpr (std::is_same_v<Sum, float>) {
        smoothFloatSums(b, m, half);
    } else {
        smoothDoubleSums(b, m, half);
    }
}

// Joins consecutive anchors (the nonzero entries of b) by straight lines, in place:
// b[p + c] = b[p] + c (b[q] - b[p]) / (q - p) between anchors p < q; before the first and after
// the last anchor b stays 0. Long baselines are cut into parts filled at once: each part fills
// its own points, taking the anchors on either side from wherever they lie (anchors are never
// written, so no part reads what another writes), with the same arithmetic point by point.
template <class Base> void fillGaps(Base* b, std::size_t m) {
    constexpr std::size_t kPart = std::size_t{1} << 16;
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    const std::size_t parts =
        std::clamp<std::size_t>(m / kPart, 1, static_cast<std::size_t>(std::max(thr::processorCount(), 1)));
    const auto startOf = [&](std::size_t j) { return m * j / parts; };
    std::vector<std::size_t> firstAnchor(parts, kNone), lastAnchor(parts, kNone);
    thr::forEachRange(parts, 1, [&](std::size_t from, std::size_t to) {
        for (std::size_t j = from; j < to; ++j) {
            for (std::size_t i = startOf(j); i < startOf(j + 1); ++i) {
                if (b[i] != Base(0)) {
                    if (firstAnchor[j] == kNone)
                        firstAnchor[j] = i;
                    lastAnchor[j] = i;
                }
            }
        }
    });
    // The last anchor before each part and the first one from its end on.
    std::vector<std::size_t> before(parts, kNone), after(parts, kNone);
    for (std::size_t j = 1; j < parts; ++j)
        before[j] = lastAnchor[j - 1] != kNone ? lastAnchor[j - 1] : before[j - 1];
    for (std::size_t j = parts - 1; j-- > 0;)
        after[j] = firstAnchor[j + 1] != kNone ? firstAnchor[j + 1] : after[j + 1];

    thr::forEachRange(parts, 1, [&](std::size_t from, std::size_t to) {
        for (std::size_t j = from; j < to; ++j) {
            const std::size_t start = startOf(j), end = startOf(j + 1);
            std::size_t p = before[j];
            std::size_t i = start;
            for (;;) {
                std::size_t q = i;
                while (q < end && b[q] == Base(0))
                    ++q;
                const bool inPart = q < end;
                if (!inPart)
                    q = after[j];
                if (p != kNone && q != kNone) {
                    const double v = static_cast<double>(b[p]);
                    const double w = static_cast<double>(b[q]);
                    const double span = static_cast<double>(q - p);
                    for (std::size_t k = std::max(p + 1, start); k < std::min(q, end); ++k)
                        b[k] = static_cast<Base>(v + static_cast<double>(k - p) * (w - v) / span);
                }
                if (!inPart)
                    break;
                p = q;
                i = q + 1;
            }
        }
    });
}

template <class Base>
void correct(float* x, std::size_t count, std::size_t lo, std::size_t m, const BaselineRollOptions& options) {
    // The anchors, the gap filling and the subtraction split long traces over threads; the
    // smoothing, where each mean takes in the one before, runs in order.
    constexpr std::size_t kPart = std::size_t{1} << 16;
    sig::Array<Base> baseline = sig::Array<Base>::uninitialized(m);
    Base* b = baseline.data();

    thr::forEachRange(m, kPart, [&](std::size_t first, std::size_t last) {
        for (std::size_t i = first; i < last; ++i) {
            const std::size_t g = lo + i;
            b[i] = g >= 1 && g + 1 < count && isAnchor(x, g, options) ? static_cast<Base>(x[g]) : Base(0);
        }
    });

    if (options.fillGaps) {
        fillGaps(b, m);
    }

    const std::size_t half =
        options.smoothHalfWidth > 0 ? static_cast<std::size_t>(options.smoothHalfWidth) : 0;
    if (options.sumPrecision == RollPrecision::Float && sizeof(Base) == sizeof(float)) {
        smooth<Base, float>(b, m, half);
    } else {
        smooth<Base, double>(b, m, half);
    }

    thr::forEachRange(m, kPart, [&](std::size_t first, std::size_t last) {
        for (std::size_t i = first; i < last; ++i) {
            const std::size_t g = lo + i;
            if (!options.includeEnds && (g == 0 || g + 1 == count)) {
                continue;
            }
            float r = static_cast<float>(static_cast<double>(x[g]) - static_cast<double>(b[i]));
            if (options.lowerClamp && static_cast<double>(r) < *options.lowerClamp) {
                r = static_cast<float>(*options.lowerClamp);
            }
            x[g] = r;
        }
    });
}

} // namespace

int correctBaselineRoll(float* trace, int count, const BaselineRollOptions& options) {
    if (!trace || count <= 0) {
        return 0;
    }
    const std::size_t n = static_cast<std::size_t>(count);
    const std::size_t lo = static_cast<std::size_t>(std::clamp(options.windowStart, 0, count));
    const std::size_t available = n - lo;
    const std::size_t m = options.windowCount < 0
                              ? available
                              : std::min(available, static_cast<std::size_t>(options.windowCount));
    if (m == 0) {
        return 0;
    }
    if (options.baselinePrecision == RollPrecision::Float) {
        correct<float>(trace, n, lo, m, options);
    } else {
        correct<double>(trace, n, lo, m, options);
    }
    return 0;
}

BaselineRollOptions phasingRollOptions(bool fillGaps, RollPrecision baselinePrecision) {
    BaselineRollOptions options;
    options.threshold = 1.0;
    options.neighbourRatioLimit = 2.0;
    options.fillGaps = fillGaps;
    options.smoothHalfWidth = 10;
    options.baselinePrecision = baselinePrecision;
    options.sumPrecision = RollPrecision::Double;
    options.lowerClamp = -150000.0;
    return options;
}

BaselineRollOptions absorptionRollOptions() {
    BaselineRollOptions roll;
    roll.threshold = 1.0;
    roll.neighbourRatioLimit = 2.0;
    roll.fillGaps = true;
    roll.smoothHalfWidth = 0;
    roll.baselinePrecision = RollPrecision::Float;
    roll.lowerClamp.reset();
    roll.includeEnds = false;
    return roll;
}
