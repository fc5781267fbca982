// The phase-parameter calculator, the delay correction of a record, the excitation band, the
// constant iteration of a phased record and the instrument's phase-parameter file.
#include "transform/phase_parameters.h"

#include "transform_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

using transform_test::EngineTest;

TEST(PhaseCalculator, SweepTimeRateAndTerms) {
    // A downward sweep from 700 to 100 kHz at -150 Hz/us lasts 4 ms, and back.
    EXPECT_NEAR(sweepTimeFromRate(700.0e3, 100.0e3, -150.0e6), 4.0e-3, 1e-15);
    EXPECT_NEAR(sweepRateFromTime(700.0e3, 100.0e3, 4.0e-3), -150.0e6, 1e-6);
    // A rate or a time of zero gives 0 instead of an infinite result, so callers have to treat 0
    // as "not known".
    EXPECT_EQ(sweepTimeFromRate(700.0e3, 100.0e3, 0.0), 0.0);
    EXPECT_EQ(sweepRateFromTime(700.0e3, 100.0e3, 0.0), 0.0);

    // The calculator takes the rate in Hz per second, while the record and the iteration inputs
    // hold it in Hz/us. Mixing them up is an error of a factor of a million.
    const PhaseTerms plain = calculatorPhaseTerms(-150.0e6, 0.5e-3, 0, 1.0e6);
    EXPECT_DOUBLE_EQ(plain.a, std::numbers::pi / -1.5e8);
    EXPECT_DOUBLE_EQ(plain.b, 2.0 * std::numbers::pi * 0.5e-3);
    EXPECT_NEAR(plain.c, -1.343904, 1e-6);
    // With the flag set, the delay is shortened by one period of the bandwidth, 1 us at 1 MHz,
    // before it is multiplied by 2 pi.
    const PhaseTerms withDelayF = calculatorPhaseTerms(-150.0e6, 0.5e-3, 1, 1.0e6);
    EXPECT_DOUBLE_EQ(withDelayF.b, 2.0 * std::numbers::pi * (0.5e-3 - 1.0e-6));
    // A rate and a bandwidth of 0 must not lead to a division by zero. Both terms come back as 0
    // even with the flag set.
    EXPECT_EQ(calculatorPhaseTerms(0.0, 0.0, 1, 0.0).a, 0.0);
    EXPECT_EQ(calculatorPhaseTerms(0.0, 0.0, 1, 0.0).b, 0.0);
}

TEST(PhaseCalculator, TimeCorrectionOfARecord) {
    struct Case {
        double relativeX;
        int useDelayF;
        double expected;
    };
    // A stored value near 1, or -1 for none, is no time in itself: the correction is then one
    // bandwidth period if the flag is set and 0 if not. Other values, such as 0.5 or 2.0e-6, are
    // taken as seconds and the flag has no effect.
    const Case cases[] = {
        {1.05, 1, 1.0e-6}, {1.05, 0, 0.0},      {0.95, 1, 1.0e-6}, {0.5, 1, 0.5},
        {0.5, 0, 0.5},     {2.0e-6, 0, 2.0e-6}, {-1.0, 1, 1.0e-6}, {-1.0, 0, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(phaseTimeCorrection(c.relativeX, c.useDelayF, 1.0e6), c.expected)
            << c.relativeX << " " << c.useDelayF;
}

TEST(PhaseCalculator, ExcitationBandInPoints) {
    struct Case {
        double initial, final, bandwidth;
        int points;
        int start, end;
    };
    // 1 MHz over 1024 points: 976.5625 Hz per point.
    const Case cases[] = {
        {100.0e3, 300.0e3, 1.0e6, 1024, 102, 308}, {300.0e3, 100.0e3, 1.0e6, 1024, 102, 308},
        {-5.0e3, 2.0e6, 1.0e6, 1024, 0, 1024},     {100.0e3, 300.0e3, 0.0, 1024, 0, 0},
        {100.0e3, 300.0e3, 1.0e6, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const PhaseBandIndexes band = excitationBandIndexes(c.initial, c.final, c.bandwidth, c.points);
        EXPECT_EQ(band.start, c.start) << c.initial << " " << c.final;
        EXPECT_EQ(band.end, c.end) << c.initial << " " << c.final;
    }
}

// A phased record whose halves make the absorption peak at constant c over the band, for the
// phase curve that iteration builds with time correction tf.
SpectrumRecord phasedRecord(const PhaseParameterInputs& in, double rate, double tf, double c) {
    constexpr int kN = 1024;
    SpectrumRecord r;
    r.pointCount = kN;
    r.bandwidth = 1.0e6;
    r.samples = sig::FloatArray::zeros(kN);
    // The ramp is only a recognisable pattern. It lets a test see whether the iteration has
    // changed the samples.
    for (int i = 0; i < kN; ++i)
        r.samples[static_cast<std::size_t>(i)] = static_cast<float>(i % 7);
    r.phasedRe = sig::FloatArray::zeros(kN);
    r.phasedIm = sig::FloatArray::zeros(kN);
    const double h = in.bandwidthHz / kN;
    for (int i = 0; i < kN; ++i) {
        const double f = i * h;
        // The quadratic term is measured from the final frequency and the time correction shortens
        // the delay. Both have to match what the iteration builds, or the peak would no longer lie
        // at c.
        const double phase = std::numbers::pi / (rate * 1.0e6) * (f - in.finalHz) * (f - in.finalHz) -
                             2.0 * std::numbers::pi * (in.delayS - tf) * f;
        r.phasedRe[static_cast<std::size_t>(i)] = static_cast<float>(std::cos(phase + c));
        // With these halves the absorption at a trial constant q is cos(q - c) at each point, so
        // the score over the band is highest at q = c.
        r.phasedIm[static_cast<std::size_t>(i)] = static_cast<float>(-std::sin(phase + c));
    }
    return r;
}

class PhaseIteration : public EngineTest {
protected:
    static constexpr int kWorkers = 2;
    PhaseSearchWorkspace workspace;
};

TEST_F(PhaseIteration, FindsTheConstantWithTheRecordsTimeCorrection) {
    PhaseParameterInputs in;
    in.mode = kPhaseParamUseSweepRate;
    in.initialHz = 100.0e3;
    in.finalHz = 300.0e3;
    in.delayS = 0.2e-3;
    in.bandwidthHz = 1.0e6;
    in.sweepRateHzPerUs = 150.0;
    struct Case {
        double relativeX;
        int useDelayF;
        double tf;
    };
    // No stored value (-1), a value near 1 and a value of its own.
    const Case cases[] = {
        {-1.0, 1, 1.0e-6}, {-1.0, 0, 0.0}, {1.05, 1, 1.0e-6}, {0.5, 1, 0.5}, {3.0e-5, 0, 3.0e-5}};
    const double c = 60.0 * std::numbers::pi / 180.0;
    // The same workspace serves all the cases in turn, so a result left over from one case would
    // show up in the next.
    for (const Case& k : cases) {
        in.useDelayF = k.useDelayF;
        SpectrumRecord r = phasedRecord(in, 150.0, k.tf, c);
        r.relativeX = k.relativeX;
        // The record starts with stored parameters and a constant of 0.4 so that the checks below
        // can see both being cleared by the iteration.
        r.hasPhaseParameters = 1;
        r.initialConstant = 0.4;
        const std::vector<float> before(r.samples.begin(), r.samples.end());

        const PhaseSearchResult found = iteratePhaseParameters(r, in, kWorkers, workspace);

        EXPECT_EQ(found.degrees, 60) << k.relativeX << " " << k.useDelayF;
        EXPECT_DOUBLE_EQ(found.constant, c);
        EXPECT_EQ(std::vector<float>(r.samples.begin(), r.samples.end()), before);
        EXPECT_EQ(r.hasPhaseParameters, 0);
        EXPECT_EQ(r.initialConstant, 0.0);
        EXPECT_EQ(r.initialFrequency, 100.0e3);
        EXPECT_EQ(r.finalFrequency, 300.0e3);
        EXPECT_EQ(r.sweepRate, 150.0);
        EXPECT_EQ(r.phaseDelay, 0.2e-3);
        EXPECT_EQ(r.usePhaseDelayF, k.useDelayF);
        EXPECT_EQ(r.bandStartIndex, 102);
        EXPECT_EQ(r.bandEndIndex, 308);
        // The curve is not kept in the record after the search. Code that needs it later has to
        // build it again from the stored parameters.
        EXPECT_EQ(r.phaseCurve.size(), 0U);
        EXPECT_EQ(r.phased, 1);
        EXPECT_EQ(r.phasedDatacount, 1024);
    }
}

TEST_F(PhaseIteration, UseTimeDerivesTheSweepRate) {
    PhaseParameterInputs in;
    in.mode = kPhaseParamUseTime;
    in.initialHz = 300.0e3;
    in.finalHz = 100.0e3;
    in.exciteTimeS = 2.0e-3;
    in.sweepRateHzPerUs = 999.0; // not read in this mode
    in.bandwidthHz = 1.0e6;
    SpectrumRecord r = phasedRecord(in, 100.0, 0.0, -1.0);
    const PhaseSearchResult found = iteratePhaseParameters(r, in, kWorkers, workspace);
    // 200 kHz in 2 ms is 100 Hz/us. The rate is stored as a positive number although this sweep
    // runs downward, and the 999 in the inputs is ignored.
    EXPECT_DOUBLE_EQ(r.sweepRate, 100.0);
    EXPECT_EQ(found.degrees, -57); // -1 rad to the whole degree
}

// ---------------------------------------------------------------- the Thermo file

struct ThermoCase {
    const char* name;
    std::string text;
    // An empty value means that the key was not found, while 0.0 means that the key was there
    // without a readable number.
    std::optional<double> delay, initial, final, exciteTime;
};

TEST(ThermoPhaseFile, KeysValuesAndLines) {
    const std::string pad100(100, 'x');
    // A line gives one value at most, and keys must match exactly, including case and the single
    // blanks around the equals sign. Only the first 400 characters of a line count: after 386
    // filler characters and the 11 of the key, 3 digits remain, so 12345 is read as 123. A number
    // on the following line is accepted with 3 characters but not with 4.
    const ThermoCase cases[] = {
        {"excite time", "ftexwflength[ftcmodemsr] = 2.5\n", {}, {}, {}, 2.5},
        {"each key", "a FTWFHIF = 700.25 kHz\nFTWFLOF =    100\nFTDDelay = 0.75", 0.75, 700.25, 100.0, {}},
        {"wrapped 3 characters", "FTDDelay = \n0.5\n", 0.5, {}, {}, {}},
        {"not wrapped 4", "FTDDelay = \n0.55\n", 0.0, {}, {}, {}},
        {"crlf", "FTDDelay = \r\n0.5\r\n", 0.5, {}, {}, {}},
        {"empty line skipped", "FTDDelay = \n\n0.5\n", 0.5, {}, {}, {}},
        {"first of the list wins", "FTWFLOF = 3 FTDDelay = 4\n", 4.0, {}, {}, {}},
        {"last occurrence wins", "FTWFHIF = 700\nFTWFHIF = 800\n", {}, 800.0, {}, {}},
        {"case and blanks kept", "ftddelay = 5\nFTWFHIF=700\nFTWFLOF  = 9\n", {}, {}, {}, {}},
        {"no number", "FTWFLOF = abc\n", {}, {}, 0.0, {}},
        {"no keys", "Some header\nvalue = 3\n", {}, {}, {}, {}},
        {"key inside a long line", pad100 + "FTDDelay = 3" + std::string(400, 'x'), 3.0, {}, {}, {}},
        {"cut at 400", std::string(386, 'x') + "FTDDelay = 12345", 123.0, {}, {}, {}},
        {"key after 400", std::string(450, 'x') + "FTDDelay = 3\n", {}, {}, {}, {}},
    };
    for (const ThermoCase& c : cases) {
        const ThermoPhaseParameters p = parseThermoPhaseParameters(c.text);
        // Comparing the optionals themselves keeps a missing key distinct from a value of 0, which
        // a comparison of plain numbers could not do.
        EXPECT_EQ(p.delayMs, c.delay) << c.name;
        EXPECT_EQ(p.initialKHz, c.initial) << c.name;
        EXPECT_EQ(p.finalKHz, c.final) << c.name;
        EXPECT_EQ(p.exciteTimeMs, c.exciteTime) << c.name;
    }
}

} // namespace
