/*
 * Checks the phased Fourier transforms and the phase arithmetic that turns their output into
 * absorption and dispersion. A forward transform leaves a real and an imaginary half in the
 * record, with half as many points as the padded transient, and the inverse rebuilds the transient
 * from them. The absorption tests combine such halves with a phase curve and a separate constant.
 * The remaining tests check the terms that make up the curve, and a complex division done in
 * place. Expected values come from short signals that can be worked out by hand, from a plain DFT
 * or from the formulas written out.
 */
#include "transform/phase_model.h"

#include "platform/os/trace.h"
#include "transform_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

using transform_test::EngineTest;
using transform_test::testSignal;
using transform_test::transientRecord;

// Copying the whole array lets one vector comparison check the length as well as the values.
std::vector<float> reOf(const SpectrumRecord& r) {
    return std::vector<float>(r.phasedRe.begin(), r.phasedRe.end());
}
std::vector<float> imOf(const SpectrumRecord& r) {
    return std::vector<float>(r.phasedIm.begin(), r.phasedIm.end());
}

class PhasedTransform : public EngineTest {};

TEST_F(PhasedTransform, ConstantTransientGivesTheZeroFrequencyTermOnly) {
    const struct {
        int unscaled;
        // The scale is 500000 divided by the number of spectrum points, so 8 samples with 4 points
        // give 125000. The zero-frequency term is the sum of the eight ones times this scale.
        float s;
    } cases[] = {{1, 1.0f}, {0, 125000.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unscaled);
        SpectrumRecord r = transientRecord(std::vector<float>(8, 1.0f));
        Fourier_Transform_Phased(&r, c.unscaled, false);
        EXPECT_EQ(r.pointCount, 4);
        EXPECT_EQ(reOf(r), (std::vector<float>{8 * c.s, 0, 0, 0}));
        EXPECT_EQ(imOf(r), (std::vector<float>{0, 0, 0, 0}));
        EXPECT_EQ(r.samples.size(), 8u); // the transient is left for the caller
    }
}

// For real input the zero-frequency and Nyquist terms are both purely real. The Nyquist term can
// therefore use the imaginary slot of point 0, and n/2 points hold the whole transform. Code that
// reads imaginary point 0 as an ordinary value would be wrong.
TEST_F(PhasedTransform, AlternatingTransientPutsTheNyquistTermInImZero) {
    std::vector<float> x(8);
    for (int n = 0; n < 8; ++n)
        x[n] = n % 2 ? -1.0f : 1.0f;
    SpectrumRecord scaled = transientRecord(x);
    Fourier_Transform_Phased2(&scaled);
    EXPECT_EQ(reOf(scaled), (std::vector<float>{0, 0, 0, 0}));
    EXPECT_EQ(imOf(scaled), (std::vector<float>{8 * 125000.0f, 0, 0, 0}));

    // This variant writes to the caller's arrays, which need half the transient's length, and here
    // it returns the bare sum of 8 without the scale.
    std::vector<float> re(4), im(4);
    Fourier_Transform_Phased_Alternate(x.data(), re.data(), im.data(), 8, 1, false);
    EXPECT_EQ(re, (std::vector<float>{0, 0, 0, 0}));
    EXPECT_EQ(im, (std::vector<float>{8, 0, 0, 0}));
}

TEST_F(PhasedTransform, ForwardThenInverseGivesTheInputTimesTwiceNTimesScale) {
    const std::vector<float> x = testSignal(64);
    for (int unscaled : {1, 0}) {
        SCOPED_TRACE(unscaled);
        SpectrumRecord r = transientRecord(x);
        Fourier_Transform_Phased(&r, unscaled, false);
        // For 64 samples there are 32 spectrum points, so the scaled factor is 15625. The inverse
        // does not divide by the length, so a round trip multiplies the input by 64, or by 1000000
        // when scaled.
        const double s = unscaled ? 1.0 : 500000.0 / 32;
        // The capture starts after the forward transform, so the exact text below belongs to the
        // inverse alone.
        os::TraceCapture trace;
        InvFourier_Transform_Phased(&r, false);
        EXPECT_EQ(trace.text(), "Performing Intel Real InvFFT with data count = 64\nFinished ReFFT\n");
        ASSERT_EQ(r.pointCount, 64);
        for (int i = 0; i < 64; ++i)
            EXPECT_NEAR(r.samples[i], x[i] * s * 64, 1e-5 * s * 64) << i;
    }
}

TEST_F(PhasedTransform, TimingLineOnlyWhenAskedFor) {
    SpectrumRecord r = transientRecord(std::vector<float>(8, 1.0f));
    std::string timed;
    {
        // The inner block ends this capture before the second one is created further down, which
        // keeps the two texts apart.
        os::TraceCapture trace;
        Fourier_Transform_Phased(&r, 0, true);
        timed = trace.text();
    }
    // A reverse search from position 0 can match only at the start, so this tests the prefix. The
    // measured time between prefix and ending differs from run to run and is not compared.
    EXPECT_EQ(timed.rfind("The FFT took ", 0), 0u) << timed;
    EXPECT_TRUE(timed.ends_with("  seconds\n")) << timed;

    // Each call needs a fresh record, because a transform replaces the point count with that of
    // the spectrum.
    SpectrumRecord quiet = transientRecord(std::vector<float>(8, 1.0f));
    SpectrumRecord untimed = transientRecord(std::vector<float>(8, 1.0f));
    os::TraceCapture trace;
    Fourier_Transform_Phased2(&quiet);
    Fourier_Transform_Phased(&untimed, 0, false);
    EXPECT_EQ(trace.text(), "");
}

// 12 samples are padded with zeros to 16, the next power of two, which gives 8 spectrum points.
// The reference is the plain DFT of the same padded signal.
TEST_F(PhasedTransform, LengthThatIsNoPowerOfTwoIsZeroPadded) {
    const std::vector<float> x = testSignal(12);
    SpectrumRecord r = transientRecord(x);
    Fourier_Transform_Phased(&r, 1, false);
    ASSERT_EQ(r.pointCount, 8);
    std::vector<float> padded = x;
    padded.resize(16, 0.0f);
    const auto ref = transform_test::naiveRealDft(padded);
    EXPECT_NEAR(r.phasedIm[0], ref[8].real(), 1e-4);
    for (int k = 0; k < 8; ++k) {
        EXPECT_NEAR(r.phasedRe[k], ref[k].real(), 1e-4) << k;
        // Imaginary point 0 is left out because it holds the Nyquist term, already compared with
        // reference term 8 above.
        if (k > 0) {
            EXPECT_NEAR(r.phasedIm[k], ref[k].imag(), 1e-4) << k;
        }
    }
}

TEST(PhaseModel, AbsorptionAndDispersionAtZeroAndQuarterTurn) {
    const std::vector<float> re = {1.5f, -2.0f, 0.25f};
    const std::vector<float> im = {0.5f, 3.0f, -4.0f};
    const std::vector<double> zero(3, 0.0);
    for (double constant : {0.0, std::numbers::pi / 2}) {
        SCOPED_TRACE(constant);
        std::vector<float> a(3), d(3);
        // With p the sum of curve and constant, the absorption is re cos p - im sin p and the
        // dispersion re sin p + im cos p. At a quarter turn the first point (1.5, 0.5) becomes
        // -0.5 and 1.5.
        absorptionAndDispersion(re.data(), im.data(), zero.data(), constant, 3, a.data(), d.data());
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(a[i], constant == 0.0 ? re[i] : -im[i], 1e-6);
            EXPECT_NEAR(d[i], constant == 0.0 ? im[i] : re[i], 1e-6);
        }
    }
}

TEST(PhaseModel, FormAbsorptionReplacesSamplesAndFillsTheCompanion) {
    SpectrumRecord r;
    r.pointCount = 2;
    r.phasedRe = sig::FloatArray::copyOf(std::vector<float>{1.0f, 2.0f});
    r.phasedIm = sig::FloatArray::copyOf(std::vector<float>{3.0f, 4.0f});
    r.phaseCurve = sig::DoubleArray::copyOf(std::vector<double>{0.0, std::numbers::pi / 2});
    SpectrumRecord companion;
    ASSERT_EQ(formAbsorption(r, 0.0, &companion), 0);
    EXPECT_EQ(r.domain, kDomainFrequency);
    EXPECT_NEAR(r.samples[0], 1.0f, 1e-6);
    // Point 1 has a phase of a quarter turn, so its absorption is -im = -4 and its dispersion, in
    // the companion, is re = 2.
    EXPECT_NEAR(r.samples[1], -4.0f, 1e-6);
    EXPECT_NEAR(companion.samples[0], 3.0f, 1e-6);
    EXPECT_NEAR(companion.samples[1], 2.0f, 1e-6);

    // A curve with fewer entries than the record has points is refused with -1.
    r.phaseCurve = sig::DoubleArray::zeros(1);
    EXPECT_EQ(formAbsorption(r, 0.0, nullptr), -1);
}

// Only a strictly rising sweep keeps the positive rate, so equal start and end frequencies count
// as downward. The rate is in Hz/us, hence the factor of a million in the second-order term, which
// the harmonic number multiplies.
TEST(PhaseModel, DownwardOrFlatSweepNegatesTheRate) {
    const struct {
        double fs, fe, expected;
    } cases[] = {{100e3, 900e3, 150.0}, {900e3, 100e3, -150.0}, {500e3, 500e3, -150.0}};
    for (const auto& c : cases) {
        EXPECT_EQ(signedSweepRate(150.0, c.fs, c.fe), c.expected) << c.fs << " " << c.fe;
    }
    EXPECT_DOUBLE_EQ(secondOrderTerm(-150.0, 1), -std::numbers::pi / 150e6);
    EXPECT_DOUBLE_EQ(secondOrderTerm(150.0, 3), 3 * std::numbers::pi / 150e6);
    EXPECT_DOUBLE_EQ(firstOrderTerm(0.002), 2 * std::numbers::pi * 0.002);
}

TEST(PhaseModel, PhaseFollowsTheReferenceConvention) {
    PhaseModel m;
    m.initialFrequency = 100e3;
    m.finalFrequency = 400e3;
    m.sweepRate = 150.0;
    m.delay = 1e-3;
    m.constant = 0.5;
    const double f = 250e3;
    const double a = std::numbers::pi / (150.0 * 1e6);
    const double b = 2 * std::numbers::pi * 1e-3;
    m.reference = PhaseReference::Start;
    EXPECT_NEAR(phaseAt(m, f), a * (f - 100e3) * (f - 100e3) - b * f + 0.5, 1e-9);
    m.reference = PhaseReference::End;
    EXPECT_NEAR(phaseAt(m, f), a * (f - 400e3) * (f - 400e3) - b * f + 0.5, 1e-9);
    m.harmonic = 3;
    // The harmonic divides the frequency inside the square and multiplies the quadratic term: 250
    // / 3 = 83.33 kHz lies 316.67 kHz below the end frequency. The delay term and the constant are
    // not scaled.
    EXPECT_NEAR(phaseAt(m, f), 3 * a * (f / 3 - 400e3) * (f / 3 - 400e3) - b * f + 0.5, 1e-9);

    std::vector<double> curve(3);
    fillPhaseCurve(m, 1000.0, curve.data(), curve.size());
    // The curve was filled while the constant was 0.5 but has to match the phase with constant 0.
    // fillPhaseCurve leaves the constant out, so that it can be added separately when the
    // absorption is formed. Entry 2 at 1000 Hz per point is 2000 Hz.
    m.constant = 0.0;
    EXPECT_DOUBLE_EQ(curve[2], phaseAt(m, 2000.0));
}

TEST(PhaseModel, DivisionReplacesTheNumerator) {
    std::vector<double> xr = {1, 0}, xi = {1, 2};
    const std::vector<double> yr = {1, 0}, yi = {1, 1};
    // The quotient overwrites the first pair of arrays: (1 + i) / (1 + i) = 1 and 2i / i = 2.
    EXPECT_EQ(DoDivision(xr.data(), xi.data(), yr.data(), yi.data(), 2), 1);
    EXPECT_NEAR(xr[0], 1.0, 1e-12);
    EXPECT_NEAR(xi[0], 0.0, 1e-12);
    EXPECT_NEAR(xr[1], 2.0, 1e-12);
    EXPECT_NEAR(xi[1], 0.0, 1e-12);
}

} // namespace
