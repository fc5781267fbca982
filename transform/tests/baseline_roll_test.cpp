#include "transform/baseline_roll.h"

#include "platform/threads/parallel_ranges.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

std::vector<float> corrected(std::vector<float> x, const BaselineRollOptions& options) {
    correctBaselineRoll(x.data(), static_cast<int>(x.size()), options);
    return x;
}

void expectNear(const std::vector<float>& got, const std::vector<float>& expected) {
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], expected[i], 1e-4) << i;
}

BaselineRollOptions plain(double threshold, RollPrecision precision = RollPrecision::Double) {
    BaselineRollOptions o;
    o.threshold = threshold;
    o.fillGaps = true;
    o.smoothHalfWidth = 0;
    o.baselinePrecision = precision;
    return o;
}

TEST(BaselineRoll, AnchorsAndGapFilling) {
    const std::vector<float> example = {5, 1, 4, 9, 2, 3, 8};
    BaselineRollOptions noRatioTest = plain(10);
    noRatioTest.neighbourRatioLimit = 0.0;
    BaselineRollOptions bareAnchors = plain(10);
    bareAnchors.fillGaps = false;
    const struct {
        const char* what;
        std::vector<float> x;
        BaselineRollOptions options;
        std::vector<float> expected;
    } cases[] = {
        // minima at 1 and 4 (4/5 and 3/9 below 2): baseline 0, 1, 1.3333, 1.6667, 2, 0, 0
        {"double baseline", example, plain(10), {5, 0, 2.6667f, 7.3333f, 0, 3, 8}},
        {"float baseline", example, plain(10, RollPrecision::Float), {5, 0, 2.6667f, 7.3333f, 0, 3, 8}},
        {"gaps left open", example, bareAnchors, {5, 0, 4, 9, 0, 3, 8}},
        {"minima at or above the threshold", example, plain(1), example},
        {"neighbour ratio of exactly 2", {4, 1, 8, 9}, plain(10), {4, 1, 8, 9}},
        {"no ratio test", {4, 1, 8, 9}, noRatioTest, {4, 0, 8, 9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        expectNear(corrected(c.x, c.options), c.expected);
    }
}

TEST(BaselineRoll, RunningMeanCarriesSmoothedValuesOn) {
    // One minimum of -21 at point 25 of a flat trace, gaps not filled, 21-point mean: the first
    // mean that reaches it (point 15) is -1; the next one already holds that -1.
    std::vector<float> x(60, 10.0f);
    x[25] = -21.0f;
    const std::vector<float> y = corrected(x, phasingRollOptions(false, RollPrecision::Double));
    EXPECT_FLOAT_EQ(y[14], 10.0f);
    EXPECT_FLOAT_EQ(y[15], 11.0f);
    EXPECT_FLOAT_EQ(y[16], 10.0f + 22.0f / 21.0f);
    EXPECT_FLOAT_EQ(y[0], 10.0f);
    EXPECT_FLOAT_EQ(y[59], 10.0f);

    // Fewer than 21 points are not smoothed: the bare minimum is subtracted.
    std::vector<float> shortTrace(20, 10.0f);
    shortTrace[8] = -21.0f;
    EXPECT_FLOAT_EQ(corrected(shortTrace, phasingRollOptions(false, RollPrecision::Float))[8], 0.0f);
}

// The phasing routes' correction on a long trace against the definition carried out
// literally: every mean summed afresh over the 21 points, in place and in index order.
TEST(BaselineRoll, LongTraceMatchesFreshlySummedMeans) {
    const std::size_t n = 300000; // long enough for the baseline to be filled in several parts
    std::vector<float> x(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i);
        x[i] = static_cast<float>(0.6 * std::sin(0.37 * t) + 0.3 * std::sin(0.011 * t) +
                                  0.2 * std::cos(1.3 * t));
    }
    for (const RollPrecision precision : {RollPrecision::Double, RollPrecision::Float}) {
        SCOPED_TRACE(precision == RollPrecision::Double ? "double baseline" : "float baseline");
        const BaselineRollOptions options = phasingRollOptions(true, precision);

        std::vector<double> b(n, 0.0);
        for (std::size_t i = 1; i + 1 < n; ++i) {
            const float ratio = x[i + 1] / x[i - 1];
            if (x[i] < x[i - 1] && x[i] < x[i + 1] && x[i] < 1.0f && std::fabs(ratio) < 2.0f)
                b[i] = x[i];
        }
        ASSERT_GT(std::count_if(b.begin(), b.end(), [](double v) { return v != 0.0; }), 1000);
        std::size_t p = 0;
        bool started = false;
        for (std::size_t q = 0; q < n; ++q) {
            if (b[q] == 0.0)
                continue;
            if (started)
                for (std::size_t c = 1; c < q - p; ++c)
                    b[p + c] = b[p] + static_cast<double>(c) * (b[q] - b[p]) / static_cast<double>(q - p);
            started = true;
            p = q;
        }
        if (precision == RollPrecision::Float)
            for (double& v : b)
                v = static_cast<float>(v);
        for (std::size_t i = 10; i + 10 < n; ++i) {
            double sum = 0.0;
            for (std::size_t j = i - 10; j <= i + 10; ++j)
                sum += b[j];
            b[i] = precision == RollPrecision::Float ? static_cast<float>(sum / 21.0) : sum / 21.0;
        }
        std::vector<float> expected(x);
        for (std::size_t i = 1; i + 1 < n; ++i)
            expected[i] = std::max(static_cast<float>(static_cast<double>(x[i]) - b[i]), -150000.0f);

        const std::vector<float> got = corrected(x, options);
        for (std::size_t i = 0; i < n; ++i)
            ASSERT_NEAR(got[i], expected[i], 1e-6) << i;
    }
}

// The correction of the whole window at once, step after step over whole arrays (the running
// sums of the double means carried from point to point and summed afresh every 64 points).
template <class Base>
std::vector<float> wholeWindowCorrection(std::vector<float> x, const BaselineRollOptions& o) {
    const std::size_t n = x.size();
    std::vector<Base> b(n, Base(0));
    for (std::size_t i = 1; i + 1 < n; ++i) {
        const bool minimum = x[i - 1] > x[i] && x[i + 1] > x[i] && static_cast<double>(x[i]) < o.threshold;
        if (minimum && (o.neighbourRatioLimit <= 0.0 ||
                        std::fabs(static_cast<double>(x[i + 1] / x[i - 1])) < o.neighbourRatioLimit))
            b[i] = static_cast<Base>(x[i]);
    }
    if (o.fillGaps) {
        std::size_t p = 0;
        bool started = false;
        for (std::size_t q = 0; q < n; ++q) {
            if (b[q] == Base(0))
                continue;
            if (started) {
                const double v = static_cast<double>(b[p]), w = static_cast<double>(b[q]);
                for (std::size_t k = p + 1; k < q; ++k)
                    b[k] = static_cast<Base>(v + static_cast<double>(k - p) * (w - v) /
                                                     static_cast<double>(q - p));
            }
            started = true;
            p = q;
        }
    }
    const std::size_t h = static_cast<std::size_t>(o.smoothHalfWidth);
    if (h > 0 && n > 2 * h) {
        const bool floatSums = o.sumPrecision == RollPrecision::Float && sizeof(Base) == sizeof(float);
        double sum = 0.0;
        for (std::size_t i = h; i + h < n; ++i) {
            if (floatSums) {
                float f = 0.0f;
                for (std::size_t j = i - h; j <= i + h; ++j)
                    f += static_cast<float>(b[j]);
                b[i] = static_cast<Base>(f / static_cast<float>(2 * h + 1));
                continue;
            }
            if ((i - h) % 64 == 0) {
                sum = 0.0;
                for (std::size_t j = i - h; j <= i + h; ++j)
                    sum += static_cast<double>(b[j]);
            }
            const double raw = static_cast<double>(b[i]);
            const double width = static_cast<double>(2 * h + 1);
            b[i] = static_cast<Base>(sum / width);
            if (i + h + 1 < n)
                sum = sum * (1.0 + 1.0 / width) +
                      (static_cast<double>(b[i + h + 1]) - static_cast<double>(b[i - h]) - raw);
        }
    }
    for (std::size_t i = 1; i + 1 < n; ++i) {
        float r = static_cast<float>(static_cast<double>(x[i]) - static_cast<double>(b[i]));
        if (o.lowerClamp && static_cast<double>(r) < *o.lowerClamp)
            r = static_cast<float>(*o.lowerClamp);
        x[i] = r;
    }
    return x;
}

// A trace of 2.5M points is corrected in sections over threads (the means of one section beside
// the subtraction and anchors of its neighbours): bit for bit the whole window corrected at once,
// on one thread, on two and on all, with anchors dense, absent over stretches that span a
// section's end (a raised plateau around point 1,048,576) and absent at the end, for every
// option set the program uses and float sums.
TEST(BaselineRoll, SectionsOfALongTraceAreTheWholeWindowBitForBit) {
    const std::size_t n = 2500000;
    std::vector<float> x(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i);
        x[i] = static_cast<float>(0.6 * std::sin(0.37 * t) + 0.3 * std::sin(0.011 * t) +
                                  0.2 * std::cos(1.3 * t));
        if ((i >= 1040000 && i < 1060000) || i >= 2490000)
            x[i] += 5.0f;
    }
    BaselineRollOptions floatSums = phasingRollOptions(true, RollPrecision::Float);
    floatSums.sumPrecision = RollPrecision::Float;
    const BaselineRollOptions cases[] = {
        phasingRollOptions(true, RollPrecision::Double), phasingRollOptions(false, RollPrecision::Double),
        phasingRollOptions(true, RollPrecision::Float), absorptionRollOptions(), floatSums};
    for (const BaselineRollOptions& o : cases) {
        SCOPED_TRACE(testing::Message()
                     << "fill " << o.fillGaps << ", smooth " << o.smoothHalfWidth << ", "
                     << (o.baselinePrecision == RollPrecision::Double ? "double" : "float") << " baseline");
        const std::vector<float> expected = o.baselinePrecision == RollPrecision::Double
                                                ? wholeWindowCorrection<double>(x, o)
                                                : wholeWindowCorrection<float>(x, o);
        // Worker counts that split the sections differently, few and many (the whole list costs
        // minutes under the thread checker on this 2.5M-point trace).
        for (const int workers : {1, 3, 64}) {
            SCOPED_TRACE(testing::Message() << workers << " workers");
            const thr::ScopedProcessorCount processors(workers);
            EXPECT_EQ(corrected(x, o), expected);
        }
    }
}

TEST(BaselineRoll, LowerClampAndEnds) {
    // No anchors: only the clamp acts, at the ends only when they are included.
    const std::vector<float> x = {-300000, -200000, -100000, -250000};
    BaselineRollOptions options = phasingRollOptions(true, RollPrecision::Float);
    expectNear(corrected(x, options), {-300000, -150000, -100000, -250000});
    options.includeEnds = true;
    expectNear(corrected(x, options), {-150000, -150000, -100000, -150000});
    options.lowerClamp.reset();
    expectNear(corrected(x, options), x);
}

} // namespace
