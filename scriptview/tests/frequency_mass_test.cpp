// Frequencies of an experiment script as m/z.
#include "scriptview/frequency_mass.h"

#include "spectrum/calibration_law.h"
#include "spectrum/spectrum_record.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

SpectrumRecord calibrated(int calType, double a, double b, double c = 0.0) {
    SpectrumRecord r;
    r.calType = calType;
    r.calA = a;
    r.calB = b;
    r.calC = c;
    r.trapVoltage = -1.0; // only |V| counts
    return r;
}

double massOf(double f, const SpectrumRecord& r, double before = -3.0) {
    double mz = before;
    Freq_tomass(&f, &mz, 1, r);
    return mz;
}

TEST(FreqToMass, ConvertsByTheCalibrationType) {
    const double a = 47536770.867829;
    const double b = -3379711463.376564;
    const double f = 100000.0;
    // Two-term law: 475.36770867829 - 0.33797114633766; the walking type takes the same law.
    for (int type : {kCalTwoTerm, kCalWalking})
        EXPECT_DOUBLE_EQ(massOf(f, calibrated(type, a, b)), 475.0297375319523) << type;
    // A negative m/z of the two- and three-term laws becomes 100000.
    EXPECT_EQ(massOf(10.0, calibrated(kCalTwoTerm, a, b)), 100000.0);
    EXPECT_EQ(massOf(100.0, calibrated(kCalThreeTerm, -5.0, 100.0, 1.0)), 100000.0);
    EXPECT_DOUBLE_EQ(massOf(100.0, calibrated(kCalThreeTerm, 2.0, 100.0, 20000.0)), 2.0 + 1.0 + 2.0);
    // Quadratic law: the minus-sign root of (B - f) m^2 + A m + C = 0.
    const SpectrumRecord quad = calibrated(kCalQuadratic, 1.0e8, 50.0, -2.0e6);
    const double m = massOf(f, quad);
    EXPECT_NEAR((quad.calB - f) * m * m + quad.calA * m + quad.calC, 0.0, 1e-6 * quad.calA * m);
    EXPECT_DOUBLE_EQ(m, (-1.0e8 - std::sqrt(1.0e16 + 8.0e6 * (50.0 - f))) / (2.0 * (50.0 - f)));
    // No calibration: the output keeps what it held.
    for (int type : {kCalNone, kCalWalkingQuick})
        EXPECT_EQ(massOf(f, calibrated(type, a, b), -3.0), -3.0) << type;
}

TEST(FreqToMass, QuadraticTypeEqualsTheCalibrationLaw) {
    // The whole numerator over 2(B - f), as the spectrum windows convert the same record.
    SpectrumRecord r = calibrated(kCalQuadratic, 1.0e8, 50.0, -2.0e6);
    r.pointCount = 1000;
    r.bandwidth = 1.0e6;
    r.domain = kDomainFrequency;
    for (int point : {100, 400, 900}) {
        const double f = SPt_tofreq(point, r);
        ASSERT_GT(f, 0.0);
        EXPECT_DOUBLE_EQ(massOf(f, r), SPt_tomass(point, r)) << point;
    }
}

TEST(FreqToMass, BrukerRecordsTakeTheBrukerForms) {
    SpectrumRecord r = calibrated(kCalTwoTerm, 1.0e8, 10.0, 0.0009);
    r.fileType = kFileTypeBruker;
    EXPECT_DOUBLE_EQ(massOf(1.0e5, r), 1.0e8 / (1.0e5 + 10.0)); // |C| below 0.001
    r.calC = 0.001; // the threshold itself takes the quadratic form
    EXPECT_DOUBLE_EQ(massOf(1.0e5, r),
                     (-1.0e8 - std::sqrt(1.0e16 - 0.004 * (10.0 - 1.0e5))) / (2.0 * (10.0 - 1.0e5)));
    r.calC = 5.0;
    const double root = std::sqrt(1.0e16 - 20.0 * (10.0 - 1.0e5));
    EXPECT_DOUBLE_EQ(massOf(1.0e5, r), (-1.0e8 - root) / (2.0 * (10.0 - 1.0e5)));
    r.quadRoot = 1;
    EXPECT_DOUBLE_EQ(massOf(1.0e5, r), (root - 1.0e8) / (2.0 * (10.0 - 1.0e5)));
}

TEST(FreqToMass, ConvertsArraysInPlaceAndIgnoresEmptyCounts) {
    const SpectrumRecord r = calibrated(kCalTwoTerm, 1.0e8, 0.0);
    double values[3] = {1.0e5, 2.0e5, 4.0e5};
    Freq_tomass(values, values, 3, r);
    EXPECT_DOUBLE_EQ(values[0], 1000.0);
    EXPECT_DOUBLE_EQ(values[1], 500.0);
    EXPECT_DOUBLE_EQ(values[2], 250.0);
    Freq_tomass(values, values, 0, r);
    EXPECT_DOUBLE_EQ(values[0], 1000.0);
}

} // namespace
