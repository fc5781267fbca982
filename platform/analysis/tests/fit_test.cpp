/*
 * Checks the straight-line and polynomial least-squares fits against hand-worked results, data
 * generated from known coefficients, and each other. Tolerances follow the conditioning of each
 * problem, so a change of algorithm may show up here first. The failure tests preset the outputs
 * with marker values to detect any write on an error path.
 */
#include "platform/analysis/fit.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(LinFit, LeastSquaresLine) {
    const std::vector<double> x = {0, 1, 2, 3}, y = {1, 3, 2, 5};
    std::vector<double> z(4);
    double slope = 0, intercept = 0, mse = 0;
    ASSERT_EQ(ana::LinFit(x.data(), y.data(), 4, z.data(), &slope, &intercept, &mse), ana::kNoError);
    // The means are 1.5 and 2.75, sxx = 5 and sxy = 5.5, so the slope is 1.1 and the intercept
    // 2.75 - 1.1 * 1.5 = 1.1.
    EXPECT_DOUBLE_EQ(slope, 1.1);
    EXPECT_DOUBLE_EQ(intercept, 1.1);
    EXPECT_NEAR(mse, 2.7 / 4.0, 1e-14); // residuals -0.1, 0.8, -1.3, 0.6
    EXPECT_NEAR(z[3], 4.4, 1e-14);
}

TEST(LinFit, CalibrationScaleIsRecovered) {
    // m*f = A + B|V|/f against 1/f: abscissas near 1e-5, ordinates near 1e8.
    const double a = 1.07e8, b = -2.9e6;
    std::vector<double> x, y;
    for (double f : {1.2e5, 2.5e5, 4.0e5, 7.7e5}) {
        x.push_back(1.0 / f);
        y.push_back(a + b / f);
    }
    double slope = 0, intercept = 0;
    ASSERT_EQ(ana::LinFit(x.data(), y.data(), 4, nullptr, &slope, &intercept, nullptr), ana::kNoError);
    // The ordinates differ by only about 20 in 1e8, so cancellation costs the slope roughly seven
    // digits; its relative bound is therefore looser than that of the intercept.
    EXPECT_NEAR(intercept / a, 1.0, 1e-12);
    EXPECT_NEAR(slope / b, 1.0, 1e-9);
}

TEST(LinFit, FailuresLeaveOutputsAlone) {
    const std::vector<double> same = {2, 2, 2}, y = {1, 2, 3};
    double slope = -7, intercept = -7, mse = -7;
    // With one point the size check answers before the equal-x check, although a single x would
    // also be singular.
    EXPECT_EQ(ana::LinFit(same.data(), y.data(), 1, nullptr, &slope, &intercept, &mse), ana::kSizeError);
    EXPECT_EQ(ana::LinFit(same.data(), y.data(), 0, nullptr, &slope, &intercept, &mse), ana::kSizeError);
    EXPECT_EQ(ana::LinFit(same.data(), y.data(), 3, nullptr, &slope, &intercept, &mse), ana::kSingularError);
    EXPECT_EQ(slope, -7);
    EXPECT_EQ(intercept, -7);
    EXPECT_EQ(mse, -7);
}

TEST(PolyFit, ParabolaThroughThreePoints) {
    // Through (-1, y0), (0, y1), (1, y2): c0 = y1, c1 = (y2 - y0)/2, c2 = (y0 + y2)/2 - y1.
    const std::vector<double> x = {-1, 0, 1}, y = {1, 4, 3};
    double c[3] = {};
    std::vector<double> z(3);
    double mse = -1;
    // Three coefficients for three points leave no residual but rounding, hence an mse bound of
    // 1e-28, the square of the 1e-14 used for the values.
    ASSERT_EQ(ana::PolyFit(x.data(), y.data(), 3, 2, z.data(), c, &mse), ana::kNoError);
    EXPECT_NEAR(c[0], 4.0, 1e-14);
    EXPECT_NEAR(c[1], 1.0, 1e-14);
    EXPECT_NEAR(c[2], -2.0, 1e-14);
    EXPECT_NEAR(mse, 0.0, 1e-28);
    EXPECT_NEAR(z[0], 1.0, 1e-14);
}

TEST(PolyFit, RecoversAPolynomialAwayFromTheOrigin) {
    std::vector<double> x, y;
    for (int i = 0; i <= 20; ++i) {
        // Abscissas run from 100 to 110, so the fit works in t = (x - 105)/5. Expanding back to
        // powers of x multiplies the quadratic term by (105/5)^2 = 441 in c[0], which is why the
        // constant gets the widest tolerance.
        const double v = 100.0 + 0.5 * i;
        x.push_back(v);
        y.push_back(3.0 - 0.25 * v + 0.002 * v * v);
    }
    double c[3] = {};
    ASSERT_EQ(ana::PolyFit(x.data(), y.data(), int(x.size()), 2, nullptr, c, nullptr), ana::kNoError);
    EXPECT_NEAR(c[0], 3.0, 1e-8);
    EXPECT_NEAR(c[1], -0.25, 1e-10);
    EXPECT_NEAR(c[2], 0.002, 1e-12);
}

TEST(PolyFit, OrderOneAgreesWithLinFit) {
    const std::vector<double> x = {0.5, 1, 2, 3, 7}, y = {1, 3, 2, 5, 4};
    double slope = 0, intercept = 0, mseLine = 0, c[2] = {}, msePoly = 0;
    ASSERT_EQ(ana::LinFit(x.data(), y.data(), 5, nullptr, &slope, &intercept, &mseLine), ana::kNoError);
    // The closed-form line and the QR solution reach the same minimum by different routes, so
    // agreement checks both.
    ASSERT_EQ(ana::PolyFit(x.data(), y.data(), 5, 1, nullptr, c, &msePoly), ana::kNoError);
    EXPECT_NEAR(c[0], intercept, 1e-13);
    EXPECT_NEAR(c[1], slope, 1e-13);
    EXPECT_NEAR(msePoly, mseLine, 1e-13);
}

TEST(PolyFit, Failures) {
    const std::vector<double> x = {1, 1, 2, 2}, y = {1, 2, 3, 4};
    double c[4] = {9, 9, 9, 9};
    // Degree 2 needs three points: two fail on size, while four points on two distinct x pass that
    // check and fail as singular.
    EXPECT_EQ(ana::PolyFit(x.data(), y.data(), 2, 2, nullptr, c, nullptr), ana::kSizeError);
    EXPECT_EQ(ana::PolyFit(x.data(), y.data(), 4, 2, nullptr, c, nullptr),
              ana::kSingularError); // 2 distinct x
    EXPECT_EQ(ana::PolyFit(x.data(), y.data(), 4, -1, nullptr, c, nullptr), ana::kArgumentError);
    EXPECT_EQ(c[0], 9);
    // Two distinct abscissas are enough for a line.
    EXPECT_EQ(ana::PolyFit(x.data(), y.data(), 4, 1, nullptr, c, nullptr), ana::kNoError);
    // The line passes through the mean y at each x, 1.5 at x = 1 and 3.5 at x = 2, giving slope 2.
    EXPECT_NEAR(c[1], 2.0, 1e-14);
}

} // namespace
