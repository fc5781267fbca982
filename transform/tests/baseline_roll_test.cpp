#include "transform/baseline_roll.h"

#include <gtest/gtest.h>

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
