/*
 * Checks element-wise complex division and multiplication on separate real and imaginary arrays,
 * then the transfer function between a stimulus and its response. The expected values come from
 * closed forms, and the arithmetic runs in place, with the outputs aliasing the first operand.
 */
#include "platform/analysis/complex_vector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

TEST(ComplexVector, DivisionAndMultiplicationInPlace) {
    std::vector<double> ar = {1, 2, 1e200}, ai = {2, 0, 1e200};
    const std::vector<double> br = {3, 0, 1e200}, bi = {4, 0, -1e200};
    ASSERT_EQ(ana::CxDiv1D(ar.data(), ai.data(), br.data(), bi.data(), 3, ar.data(), ai.data()),
              ana::kNoError);
    // (1+2i)/(3+4i) = (1+2i)(3-4i)/25 = (11+2i)/25.
    EXPECT_DOUBLE_EQ(ar[0], 11.0 / 25.0);
    EXPECT_DOUBLE_EQ(ai[0], 2.0 / 25.0);
    EXPECT_FALSE(std::isfinite(ar[1])); // division by zero
    EXPECT_DOUBLE_EQ(ar[2], 0.0);       // (1+i)/(1-i) = i, without overflow in the squares
    EXPECT_DOUBLE_EQ(ai[2], 1.0);

    // Times the conjugate: the power.
    std::vector<double> re = {3, 1}, im = {4, -1};
    const std::vector<double> cr = re, ci = {-4, 1};
    ASSERT_EQ(ana::CxMul1D(re.data(), im.data(), cr.data(), ci.data(), 2, re.data(), im.data()),
              ana::kNoError);
    // (3+4i)(3-4i) = 9+16 = 25 and (1-i)(1+i) = 2, both with zero imaginary part.
    EXPECT_EQ(re, (std::vector<double>{25, 2}));
    EXPECT_EQ(im, (std::vector<double>{0, 0}));
    EXPECT_EQ(ana::CxMul1D(re.data(), im.data(), cr.data(), ci.data(), -1, re.data(), im.data()),
              ana::kSizeError);
}

TEST(ComplexVector, TransferFunctionOfADelayAndGain) {
    // Response = 2 x stimulus delayed by one sample (circularly): H_k = 2 exp(-2 pi i k / n).
    const int n = 8;
    std::vector<double> s(n), r(n);
    for (int i = 0; i < n; ++i) {
        // The decay plus a spike at sample 3 leaves no tested bin of the spectrum at zero, so
        // response over stimulus is defined for each k.
        s[i] = std::pow(0.5, i) + (i == 3 ? 1.0 : 0.0);
    }
    for (int i = 0; i < n; ++i) {
        r[i] = 2.0 * s[(i + n - 1) % n];
    }
    std::vector<double> mag(n / 2), ph(n / 2);
    double df = 0;
    ASSERT_EQ(ana::TransferFunction(s.data(), r.data(), n, 1e-3, mag.data(), ph.data(), &df), ana::kNoError);
    // The frequency step is 1/(n dt) = 1/(8 * 0.001) = 125.
    EXPECT_DOUBLE_EQ(df, 125.0);
    for (int k = 0; k < n / 2; ++k) {
        EXPECT_NEAR(mag[k], 2.0, 1e-12) << k;
        // For k = 0..3 the phase runs 0, -pi/4, -pi/2, -3pi/4, so it stays above -pi and no
        // wrapping enters the comparison.
        EXPECT_NEAR(ph[k], -2.0 * std::numbers::pi * k / n, 1e-12) << k;
    }
    EXPECT_EQ(ana::TransferFunction(s.data(), r.data(), 1, 1e-3, mag.data(), ph.data(), &df),
              ana::kSizeError);
    EXPECT_EQ(ana::TransferFunction(s.data(), r.data(), n, 0.0, mag.data(), ph.data(), &df),
              ana::kArgumentError);
}

} // namespace
