#include "transform/baseline_roll.h"

#include <algorithm>
#include <bit>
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

// The correction runs over the window in sections of this many points, in order, and each
// section passes through three steps: its anchors and gap filling (with the few points after it
// that its means reach), its running mean, and its subtraction. The mean of a section depends on
// the means before it and runs on one thread; while it runs, the subtraction of the section
// before and the anchors of the section after run beside it on the other threads, since none of
// the three reads what another writes. The baseline of those three sections is all that is held
// at once, in a ring, so a trace of millions of points needs no baseline of its own length.
// Every point's value is that of the whole baseline, as the steps above define it.
constexpr std::size_t kSection = std::size_t{1} << 18;

// Points a thread of the per-point passes takes at least.
constexpr std::size_t kPart = std::size_t{1} << 15;

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// The baseline values held while sections are worked: point i of the window at v[i & mask], in
// a ring of mask + 1 values (a power of two) longer than every span of points held at once.
template <class Base> struct Stretch {
    Base* v = nullptr;
    std::size_t mask = 0;
    Base& operator[](std::size_t i) const { return v[i & mask]; }
    // Calls f(values, i, n) over [from, to) in pieces that do not wrap: values[k] is point i + k.
    template <class F> void pieces(std::size_t from, std::size_t to, F f) const {
        while (from < to) {
            const std::size_t at = from & mask;
            const std::size_t n = std::min(to - from, mask + 1 - at);
            f(v + at, from, n);
            from += n;
        }
    }
};

// The sum of b[i - half .. i + half] in index order, as each mean is defined.
template <class Base, class Sum> Sum windowSum(const Stretch<Base>& b, std::size_t i, std::size_t half) {
    Sum sum = 0;
    for (std::size_t j = i - half; j <= i + half; ++j) {
        sum += static_cast<Sum>(b[j]);
    }
    return sum;
}

// Means summed in single precision: each one summed afresh, as defined.
template <class Base>
void smoothFloatSums(const Stretch<Base>& b, std::size_t from, std::size_t to, std::size_t half) {
    const float width = static_cast<float>(2 * half + 1);
    for (std::size_t i = from; i < to; ++i) {
        b[i] = static_cast<Base>(windowSum<Base, float>(b, i, half) / width);
    }
}

// Means summed in double precision. Each mean's sum follows from the previous one (the value
// leaving the window taken off, the one entering added, and the point just smoothed changed
// to its mean; with a float baseline the stored mean is the float one, whose difference from
// the double mean is below float rounding), and is summed afresh every kResum points, so that a mean differs
// from its own fresh sum by a few units of double rounding at most: far below what a float trace or baseline
// can hold. A fresh sum per point costs 2h + 1 dependent additions per point. sum carries the
// running sum from one section to the next.
template <class Base>
void smoothDoubleSums(const Stretch<Base>& b, std::size_t from, std::size_t to, std::size_t m,
                      std::size_t half, double& sum) {
    constexpr std::size_t kResum = 64;
    const double width = static_cast<double>(2 * half + 1);
    // The next sum is sum + (sum / width - raw) + entering - leaving; the carried sum is
    // advanced as sum * (1 + 1 / width) + (entering - leaving - raw), so that the division of
    // each mean stays off the chain from one point to the next.
    // The sum lives in a local for the loop: the caller's reference could alias the stretch's
    // values, which would put a store and a reload on every step of the chain.
    const double carry = 1.0 + 1.0 / width;
    double running = sum;
    for (std::size_t i = from; i < to; ++i) {
        if ((i - half) % kResum == 0) {
            running = windowSum<Base, double>(b, i, half);
        }
        const double raw = static_cast<double>(b[i]);
        b[i] = static_cast<Base>(running / width);
        if (i + half + 1 < m) {
            running = running * carry +
                      (static_cast<double>(b[i + half + 1]) - static_cast<double>(b[i - half]) - raw);
        }
    }
    sum = running;
}

// An anchor outside the stretch being filled: its point (kNone: none) and value.
template <class Base> struct Anchor {
    std::size_t at = kNone;
    Base value = Base(0);
};

// Joins consecutive anchors (the nonzero entries of b) by straight lines over points
// [from, to), in place: b[p + c] = b[p] + c (b[q] - b[p]) / (q - p) between anchors p < q, with
// `before` the last anchor before from and `after` the first one from `to` on; before the first
// and after the last anchor b stays 0. The stretch is cut into parts filled at once: each part
// fills its own points, taking the anchors on either side from wherever they lie (anchors are
// never written, so no part reads what another writes), with the same arithmetic point by point.
template <class Base>
void fillGaps(const Stretch<Base>& b, std::size_t from, std::size_t to, Anchor<Base> before,
              Anchor<Base> after) {
    const std::size_t m = to - from;
    const std::size_t parts =
        std::clamp<std::size_t>(m / kPart, 1, static_cast<std::size_t>(std::max(thr::loopThreads(), 1)));
    const auto startOf = [&](std::size_t j) { return from + m * j / parts; };
    std::vector<std::size_t> firstAnchor(parts, kNone), lastAnchor(parts, kNone);
    thr::forEachRange(parts, 1, [&](std::size_t first, std::size_t last) {
        for (std::size_t j = first; j < last; ++j) {
            b.pieces(startOf(j), startOf(j + 1), [&](const Base* values, std::size_t i, std::size_t n) {
                for (std::size_t c = 0; c < n; ++c) {
                    if (values[c] != Base(0)) {
                        if (firstAnchor[j] == kNone)
                            firstAnchor[j] = i + c;
                        lastAnchor[j] = i + c;
                    }
                }
            });
        }
    });
    // The last anchor before each part and the first one from its end on.
    std::vector<Anchor<Base>> previous(parts, before), next(parts, after);
    for (std::size_t j = 1; j < parts; ++j)
        previous[j] = lastAnchor[j - 1] != kNone ? Anchor<Base>{lastAnchor[j - 1], b[lastAnchor[j - 1]]}
                                                 : previous[j - 1];
    for (std::size_t j = parts - 1; j-- > 0;)
        next[j] = firstAnchor[j + 1] != kNone ? Anchor<Base>{firstAnchor[j + 1], b[firstAnchor[j + 1]]}
                                              : next[j + 1];
    thr::forEachRange(parts, 1, [&](std::size_t first, std::size_t last) {
        for (std::size_t j = first; j < last; ++j) {
            const std::size_t start = startOf(j), end = startOf(j + 1);
            Anchor<Base> p = previous[j];
            std::size_t i = start;
            for (;;) {
                std::size_t q = i;
                while (q < end && b[q] == Base(0))
                    ++q;
                const bool inPart = q < end;
                const Anchor<Base> a = inPart ? Anchor<Base>{q, b[q]} : next[j];
                if (p.at != kNone && a.at != kNone) {
                    const double v = static_cast<double>(p.value);
                    const double w = static_cast<double>(a.value);
                    const double span = static_cast<double>(a.at - p.at);
                    const std::size_t from = std::max(p.at + 1, start), to = std::min(a.at, end);
                    b.pieces(from, std::max(from, to), [&](Base* values, std::size_t k, std::size_t n) {
                        for (std::size_t c = 0; c < n; ++c)
                            values[c] =
                                static_cast<Base>(v + static_cast<double>(k + c - p.at) * (w - v) / span);
                    });
                }
                if (!inPart)
                    break;
                p = a;
                i = q + 1;
            }
        }
    });
}

template <class Base>
void correct(float* x, std::size_t count, std::size_t lo, std::size_t m, const BaselineRollOptions& options) {
    const std::size_t half =
        options.smoothHalfWidth > 0 ? static_cast<std::size_t>(options.smoothHalfWidth) : 0;
    const bool smoothing = half > 0 && m > 2 * half;
    const bool floatSums = options.sumPrecision == RollPrecision::Float && sizeof(Base) == sizeof(float);
    const auto anchorValue = [&](std::size_t i) {
        const std::size_t g = lo + i;
        return g >= 1 && g + 1 < count && isAnchor(x, g, options) ? static_cast<Base>(x[g]) : Base(0);
    };

    // A section [c0, c1) needs the baseline of [c0 - half, c1 + half]: the means before it are
    // those of the section before (smoothed), the points after it are raw, and the trace's
    // values there are not yet corrected when their anchors are found. Held at once: from the
    // section before the one being smoothed (or the half-width before it) to the raw points after
    // the section after it.
    const std::size_t span = std::min(m, 3 * kSection + 2 * half + 2);
    std::vector<Base> held(std::bit_ceil(span));
    const Stretch<Base> b{held.data(), held.size() - 1};
    std::size_t heldEnd = 0; // the baseline is made (anchors, gaps filled) up to here
    Anchor<Base> lastAnchor; // the last anchor before heldEnd
    Anchor<Base> nextAnchor; // the first anchor from heldEnd on (at kNone: none)
    bool nextSearched = false;
    double sum = 0.0; // the running sum of the double means

    const std::size_t sections = (m + kSection - 1) / kSection;
    const auto sectionStart = [&](std::size_t s) { return std::min(m, s * kSection); };

    // The anchors and filled gaps of the points from heldEnd up to the end of section s and the
    // half-width after it.
    const auto makeBaseline = [&](std::size_t s) {
        const std::size_t r0 = heldEnd;
        const std::size_t e = std::min(m, sectionStart(s + 1) + half + 1);
        if (e <= r0) {
            return;
        }
        thr::forEachRange(e - r0, kPart, [&](std::size_t first, std::size_t last) {
            b.pieces(r0 + first, r0 + last, [&](Base* values, std::size_t i, std::size_t n) {
                for (std::size_t k = 0; k < n; ++k) {
                    values[k] = anchorValue(i + k);
                }
            });
        });
        if (options.fillGaps) {
            // The first anchor from e on, searched again only once the stretches reach it.
            if (!nextSearched || (nextAnchor.at != kNone && nextAnchor.at < e)) {
                nextAnchor = Anchor<Base>{};
                for (std::size_t i = e; i < m; ++i) {
                    const Base v = anchorValue(i);
                    if (v != Base(0)) {
                        nextAnchor = Anchor<Base>{i, v};
                        break;
                    }
                }
                nextSearched = true;
            }
            // The stretch's last anchor, which the next stretch fills from.
            const Anchor<Base> before = lastAnchor;
            for (std::size_t i = e; i-- > r0;) {
                if (b[i] != Base(0)) {
                    lastAnchor = Anchor<Base>{i, b[i]};
                    break;
                }
            }
            fillGaps(b, r0, e, before, nextAnchor);
        }
        heldEnd = e;
    };
    const auto smooth = [&](std::size_t s) {
        const std::size_t from = std::max(sectionStart(s), half);
        const std::size_t to = std::min(sectionStart(s + 1), m - half);
        if (from < to) {
            if (floatSums) {
                smoothFloatSums(b, from, to, half);
            } else {
                smoothDoubleSums(b, from, to, m, half, sum);
            }
        }
    };
    const auto subtract = [&](std::size_t s) {
        const std::size_t c0 = sectionStart(s);
        thr::forEachRange(sectionStart(s + 1) - c0, kPart, [&](std::size_t first, std::size_t last) {
            b.pieces(c0 + first, c0 + last, [&](const Base* values, std::size_t i, std::size_t n) {
                float* y = x + lo + i;
                for (std::size_t k = 0; k < n; ++k) {
                    const std::size_t g = lo + i + k;
                    if (!options.includeEnds && (g == 0 || g + 1 == count)) {
                        continue;
                    }
                    float r = static_cast<float>(static_cast<double>(y[k]) - static_cast<double>(values[k]));
                    if (options.lowerClamp && static_cast<double>(r) < *options.lowerClamp) {
                        r = static_cast<float>(*options.lowerClamp);
                    }
                    y[k] = r;
                }
            });
        });
    };

    makeBaseline(0);
    // Step s smooths section s on this thread while the other threads subtract section s - 1
    // and make the baseline of section s + 1; the loops of the latter keep one thread fewer.
    const int threads = thr::loopThreads();
    for (std::size_t s = 0; s <= sections; ++s) {
        const auto beside = [&] {
            const thr::ScopedThreadCap cap(std::max(1, threads - 1));
            if (s > 0) {
                subtract(s - 1);
            }
            if (s + 1 < sections) {
                makeBaseline(s + 1);
            }
        };
        if (!smoothing || s == sections) {
            beside();
            continue;
        }
        thr::forEachRange(
            2, 1,
            [&](std::size_t first, std::size_t last) {
                for (std::size_t part = first; part < last; ++part) {
                    if (part == 0) {
                        smooth(s);
                    } else {
                        beside();
                    }
                }
            },
            2);
    }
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
