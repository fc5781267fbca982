/*
 * Checks the Lomb periodogram at two levels: the numeric routine against a direct evaluation of
 * its formula, and the command that applies it to a transient record. computePeriodogram works on
 * the record in place, replacing its samples with amplitudes in falling frequency order, while the
 * result it returns keeps the measured points and the rising order. The record test therefore runs
 * lombPeriodogram again on the same measured points and compares both orders with it. Progress
 * counts and error messages are read back through the sink of the fixture, and refused records
 * must come out unchanged.
 */
#include "transform/periodogram.h"

#include "spectrum/calibration_law.h"
#include "transform_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace {

using transform_test::EngineTest;
using transform_test::gappedTransient;
using transform_test::transientRecord;
using transform_test::valuesOf;

class PeriodogramTest : public EngineTest {};

// The Lomb normalised periodogram at frequency f (cycles per unit of x), straight from its
// definition.
double directLomb(const std::vector<double>& x, const std::vector<double>& y, double f) {
    // Needs at least two points that differ and a nonzero f, since n - 1, the variance and w all
    // end up as divisors.
    const std::size_t n = x.size();
    double mean = 0.0;
    for (double v : y)
        mean += v;
    mean /= static_cast<double>(n);
    double var = 0.0;
    for (double v : y)
        var += (v - mean) * (v - mean);
    var /= static_cast<double>(n - 1);
    const double w = 2.0 * std::numbers::pi * f;
    double s2 = 0.0, c2 = 0.0;
    for (double t : x) {
        s2 += std::sin(2 * w * t);
        c2 += std::cos(2 * w * t);
    }
    // This time offset makes the cross sum of sine and cosine over the sample times vanish, so the
    // two squared projections below can simply be added.
    const double tau = std::atan2(s2, c2) / (2 * w);
    double yc = 0, cc = 0, ys = 0, ss = 0;
    for (std::size_t j = 0; j < n; ++j) {
        const double c = std::cos(w * (x[j] - tau)), s = std::sin(w * (x[j] - tau));
        yc += (y[j] - mean) * c;
        cc += c * c;
        ys += (y[j] - mean) * s;
        ss += s * s;
    }
    return (yc * yc / cc + ys * ys / ss) / (2 * var);
}

// 40 unevenly spaced sample indexes between 0 and 120 with a tone and a little structure.
void unevenSet(std::vector<double>& x, std::vector<double>& y) {
    x.clear();
    y.clear();
    for (int i = 0, t = 0; i < 40; ++i) {
        // The steps repeat as 1, 3, 5, 2, 4, which sum to 15, so x runs from 1 to 120 over the 40
        // points and spans 119.
        t += 1 + (i * 7) % 5;
        x.push_back(t);
        y.push_back(std::sin(2 * std::numbers::pi * 0.11 * t) + 0.3 * std::cos(0.9 * t) + 0.05 * (i % 3));
    }
}

TEST_F(PeriodogramTest, PeriodMatchesTheDirectLombFormula) {
    std::vector<double> x, y;
    unevenSet(x, y);
    const int n = static_cast<int>(x.size());
    const double hifac = 1.0;
    // Oversampling 8 times hifac 1 times n / 2 gives 4 n = 160 frequencies, so the arrays fit
    // exactly.
    const int np = 4 * n;
    std::vector<double> px(np), py(np);
    int nout = -1, jmax = -1;
    double prob = -1.0;
    lombPeriodogram(x.data(), y.data(), n, 8.0, hifac, px.data(), py.data(), np, &nout, &jmax, &prob, sink);
    ASSERT_EQ(nout, np);
    EXPECT_EQ(sink.progressReports, np + 1); // once set up, then once per frequency
    // The grid step is 1 / (119 * 8), about 0.00105. The grid starts at one step, not at zero,
    // where the formula would divide by zero.
    const double df = 1.0 / ((x.back() - x.front()) * 8.0);
    double best = 0.0;
    int bestAt = 0;
    for (int i = 0; i < nout; ++i) {
        EXPECT_NEAR(px[i], (i + 1) * df, 1e-12);
        const double want = directLomb(x, y, px[i]);
        EXPECT_NEAR(py[i], want, 1e-5 * (1.0 + want)) << "i = " << i;
        // With >= the last of several equal maxima wins, and jmax is compared with that index.
        if (py[i] >= best) {
            best = py[i];
            bestAt = i;
        }
    }
    EXPECT_EQ(jmax, bestAt);
    EXPECT_NEAR(px[jmax], 0.11, df); // the tone
    // Chance that noise alone gives a peak this high, with effm = 2 * 160 / 8 = 40 independent
    // frequencies. For small values the product replaces 1 - (1 - expy)^effm, which would lose its
    // digits to cancellation.
    const double expy = std::exp(-best), effm = 2.0 * nout / 8.0;
    const double p = effm * expy > 0.01 ? 1.0 - std::pow(1.0 - expy, effm) : effm * expy;
    EXPECT_DOUBLE_EQ(prob, p);
}

TEST_F(PeriodogramTest, PeriodReportsArraysThatAreTooSmall) {
    std::vector<double> x, y;
    unevenSet(x, y);
    // Ten elements where 160 are needed. The -1 filling shows whether anything was written before
    // the refusal.
    std::vector<double> px(10, -1.0), py(10, -1.0);
    int nout = -1, jmax = -1;
    double prob = 0.0;
    lombPeriodogram(x.data(), y.data(), 40, 8.0, 1.0, px.data(), py.data(), 10, &nout, &jmax, &prob, sink);
    EXPECT_EQ(takeMessages(), std::vector<std::string>{"USD Error|Period array too small"});
    EXPECT_EQ(nout, 0);
    EXPECT_EQ(px[0], -1.0);
}

TEST_F(PeriodogramTest, AvevarGivesMeanAndCorrectedVariance) {
    const double data[] = {1, 2, 3, 4};
    double ave = 0, var = 0;
    avevar(data, 4, &ave, &var);
    EXPECT_DOUBLE_EQ(ave, 2.5);
    // The squared deviations sum to 5 and are divided by n - 1 = 3. For the single value below
    // that divisor would be 0, and the variance is 0 instead.
    EXPECT_DOUBLE_EQ(var, 5.0 / 3.0);
    avevar(data, 1, &ave, &var);
    EXPECT_DOUBLE_EQ(ave, 1.0);
    EXPECT_DOUBLE_EQ(var, 0.0);
}

TEST_F(PeriodogramTest, StoresTheAmplitudesInReverseWithTheirMasses) {
    // Measured samples at 0..99 and 200..299; the gap holds values of 1e-9 or less.
    std::vector<double> x, y;
    SpectrumRecord r = transientRecord(gappedTransient(x, y));
    r.calA = 1.0e8;
    r.calB = 0.0;
    r.trapVoltage = 1.0;
    const std::optional<Periodogram> shown = computePeriodogram(r, sink);
    ASSERT_TRUE(shown.has_value());
    EXPECT_GT(sink.progressReports, 0);

    // The 200 measured points give 8 * 200 / 2 = 800 frequencies.
    ASSERT_EQ(r.pointCount, 800);
    ASSERT_EQ(r.samples.size(), 800u);
    ASSERT_EQ(r.xData.size(), 800u);
    EXPECT_EQ(r.domain, kDomainFrequencyFile);

    std::vector<double> px(800), py(800);
    int nout = 0, jmax = 0;
    double prob = 0;
    SilentSink quiet;
    lombPeriodogram(x.data(), y.data(), 200, 8.0, 1.0, px.data(), py.data(), 800, &nout, &jmax, &prob, quiet);
    for (int i = 0; i < 800; ++i) {
        // Sample 0 holds the highest frequency and sample 799 the lowest. The square root turns
        // power into amplitude, taken in double and then narrowed to float.
        ASSERT_EQ(r.samples[i], static_cast<float>(std::sqrt(py[799 - i]))) << i;
    }
    std::vector<double> positions(800), masses(800);
    for (int i = 0; i < 800; ++i)
        positions[i] = i;
    // Uses the record as the command left it, so the stored masses must agree with the record's
    // own calibration and frequency scale.
    Pt_tomass(positions.data(), masses.data(), 800, r);
    // Point 0 is at zero frequency, whose m/z the law leaves undefined.
    for (int i = 0; i < 800; ++i) {
        // NaN never compares equal to itself, so an undefined mass has to be matched with isnan.
        if (std::isnan(masses[i])) {
            ASSERT_TRUE(std::isnan(r.xData[i])) << i;
        } else {
            ASSERT_EQ(r.xData[i], masses[i]) << i;
        }
    }
    EXPECT_TRUE(std::isfinite(r.xData[1]));

    // What the command shows: the measured points, and the amplitudes in increasing frequency.
    EXPECT_EQ(shown->measuredX, x);
    EXPECT_EQ(shown->measuredY, y);
    EXPECT_EQ(shown->frequencies, px);
    ASSERT_EQ(shown->amplitudes.size(), 800u);
    EXPECT_EQ(shown->amplitudes[0], std::sqrt(py[0]));
    EXPECT_GE(shown->seconds, 0.0);
}

TEST_F(PeriodogramTest, GapFreeTransientBecomesAnEmptySpectrum) {
    std::vector<float> s(32, 0.0f);
    // The values repeat 1, 2, 3, so none of the 16 measured points is zero and they do vary. The
    // other 16 stay zero.
    for (int i = 0; i < 16; ++i)
        s[i] = static_cast<float>(1 + i % 3);
    SpectrumRecord r = transientRecord(s);
    const std::optional<Periodogram> shown = computePeriodogram(r, sink);
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(shown->measuredX.size(), 16u);
    // This counts as success: a result is returned and the record changes domain, but with no
    // points, unlike the refusals tested below.
    EXPECT_TRUE(shown->amplitudes.empty());
    EXPECT_EQ(r.pointCount, 0);
    EXPECT_TRUE(r.samples.empty());
    EXPECT_EQ(r.domain, kDomainFrequencyFile);
}

TEST_F(PeriodogramTest, RefusesDataWithoutAPeriodogram) {
    struct Case {
        std::vector<float> samples;
        const char* text;
    };
    // No measured point, a single one, and several equal ones. Equal values have zero variance, by
    // which the periodogram is normalised.
    const Case cases[] = {
        {std::vector<float>(64, 0.0f), "Too few measured points for the periodogram."},
        {{0, 0, 0, 4.0f, 0, 0}, "Too few measured points for the periodogram."},
        {{2, 0, 2, 0, 0, 2, 2}, "The measured points do not vary: no periodogram."},
    };
    for (const Case& c : cases) {
        SpectrumRecord r = transientRecord(c.samples);
        const SpectrumRecord before = r;
        EXPECT_FALSE(computePeriodogram(r, sink).has_value());
        EXPECT_EQ(takeMessages(), std::vector<std::string>{std::string("USD Error|") + c.text});
        // Stricter than comparing values: the record must still hold the same buffer as the copy
        // taken before the call.
        EXPECT_TRUE(r.samples.sharesWith(before.samples));
        EXPECT_EQ(r.pointCount, before.pointCount);
        EXPECT_EQ(r.domain, kDomainTransient);
    }
}

} // namespace
