/*
 * Checks the spline in its two steps: Spline computes second derivatives at the knots, and
 * SpInterp evaluates the curve from the same points and those derivatives. Cases with exact
 * answers (a three-point spline, a cubic, a straight line) use tight bounds, while a sampled sine
 * allows for approximation error. Invalid input must return a status and leave the derivative
 * array as it was.
 */
#include "platform/analysis/spline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

TEST(Spline, NaturalSplineOfThreePoints) {
    // Interior equation: 1*0 + 2*(1+1)*m1 + 1*0 = 6*((0-1)/1 - (1-0)/1) gives m1 = -3.
    const std::vector<double> x = {0, 1, 2}, y = {0, 1, 0};
    // The filler 9 shows that all three entries are written, the two end values included.
    std::vector<double> y2(3, 9);
    ASSERT_EQ(ana::Spline(x.data(), y.data(), 3, 0.0, 0.0, y2.data()), ana::kNoError);
    EXPECT_EQ(y2, (std::vector<double>{0, -3, 0}));
    double v = 0;
    ASSERT_EQ(ana::SpInterp(x.data(), y.data(), y2.data(), 3, 0.5, &v), ana::kNoError);
    EXPECT_DOUBLE_EQ(v, 0.6875); // 0.5 + (0.125 - 0.5)(-3)/6
    // At the last knot the search finds index 2, which is clamped to the last interval, 1; there a
    // = 0 and b = 1, so the result is y[2].
    ASSERT_EQ(ana::SpInterp(x.data(), y.data(), y2.data(), 3, 2.0, &v), ana::kNoError);
    EXPECT_DOUBLE_EQ(v, 0.0);
}

TEST(Spline, GivenEndDerivativesAndLongData) {
    // Two points: the second derivatives are the boundary values themselves.
    const std::vector<double> x2 = {0, 1}, y2v = {0, 0};
    std::vector<double> d2(2);
    // With n = 2 there is no interior equation, so neither solver loop runs and b1 and b2 are
    // copied out.
    ASSERT_EQ(ana::Spline(x2.data(), y2v.data(), 2, 1.5, -2.0, d2.data()), ana::kNoError);
    EXPECT_EQ(d2, (std::vector<double>{1.5, -2.0}));

    // A cubic through uneven abscissas, given its true end second derivatives, is reproduced
    // exactly: y'' = 6x at every knot and the cubic between them.
    const std::vector<double> xc = {-1.0, -0.2, 0.5, 0.6, 2.0, 3.5};
    std::vector<double> yc, mc(xc.size());
    for (double v : xc) {
        yc.push_back(v * v * v - 2.0 * v);
    }
    // The end values are 6 * -1 = -6 and 6 * 3.5 = 21.
    ASSERT_EQ(ana::Spline(xc.data(), yc.data(), 6, -6.0, 21.0, mc.data()), ana::kNoError);
    for (std::size_t i = 0; i < xc.size(); ++i) {
        EXPECT_NEAR(mc[i], 6.0 * xc[i], 1e-12) << i;
    }
    double vc = 0;
    ASSERT_EQ(ana::SpInterp(xc.data(), yc.data(), mc.data(), 6, 1.3, &vc), ana::kNoError);
    EXPECT_NEAR(vc, 1.3 * 1.3 * 1.3 - 2.6, 1e-12);

    // sin on [0, pi] has zero second derivative at both ends, so the natural spline fits it well.
    const int n = 41;
    std::vector<double> x(n), y(n), m(n);
    for (int i = 0; i < n; ++i) {
        x[i] = std::numbers::pi * i / (n - 1);
        y[i] = std::sin(x[i]);
    }
    ASSERT_EQ(ana::Spline(x.data(), y.data(), n, 0.0, 0.0, m.data()), ana::kNoError);
    for (int i = 1; i < n - 1; ++i) {
        // With knot spacing h = pi/40 the second derivatives err by order h^2 but the interpolated
        // values by order h^4, hence 2e-3 here and 1e-5 below.
        EXPECT_NEAR(m[i], -y[i], 2e-3) << i;
    }
    for (double t = 0.01; t < 3.1; t += 0.137) {
        double v = 0;
        ASSERT_EQ(ana::SpInterp(x.data(), y.data(), m.data(), n, t, &v), ana::kNoError);
        EXPECT_NEAR(v, std::sin(t), 1e-5) << t;
    }
}

TEST(Spline, ExtrapolationContinuesTheEndCubic) {
    const std::vector<double> x = {0, 1, 3}, y = {1, 3, 7}; // a straight line
    std::vector<double> m(3);
    ASSERT_EQ(ana::Spline(x.data(), y.data(), 3, 0.0, 0.0, m.data()), ana::kNoError);
    double v = 0;
    ASSERT_EQ(ana::SpInterp(x.data(), y.data(), m.data(), 3, 5.0, &v), ana::kNoError);
    // On y = 1 + 2x all second derivatives are 0. For 5.0 the last interval gives a = -1 and b =
    // 2, so -1 * 3 + 2 * 7 = 11; for -2.0 the first gives 3 * 1 - 2 * 3 = -3.
    EXPECT_NEAR(v, 11.0, 1e-12);
    ASSERT_EQ(ana::SpInterp(x.data(), y.data(), m.data(), 3, -2.0, &v), ana::kNoError);
    EXPECT_NEAR(v, -3.0, 1e-12);
}

TEST(Spline, Failures) {
    const std::vector<double> x = {0, 2, 1}, y = {0, 1, 2};
    std::vector<double> m(3, 5);
    EXPECT_EQ(ana::Spline(x.data(), y.data(), 3, 0, 0, m.data()), ana::kArgumentError);
    const std::vector<double> dup = {0, 1, 1};
    // A repeated x is rejected like a descending one, since its interval length of 0 would be a
    // divisor.
    EXPECT_EQ(ana::Spline(dup.data(), y.data(), 3, 0, 0, m.data()), ana::kArgumentError);
    EXPECT_EQ(ana::Spline(x.data(), y.data(), 1, 0, 0, m.data()), ana::kSizeError);
    // The fives survive because the checks come before any write to the output.
    EXPECT_EQ(m, (std::vector<double>{5, 5, 5}));
    double v = 0;
    EXPECT_EQ(ana::SpInterp(x.data(), y.data(), m.data(), 1, 0.5, &v), ana::kSizeError);
}

} // namespace
