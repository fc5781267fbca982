#include "spectrum/calibration_law.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "platform/os/trace.h"

namespace {

constexpr double kA = 47536770.867829;
constexpr double kB = -3379711463.376564;

// A record whose point index equals its frequency in Hz in direct mode (1 Hz per point).
SpectrumRecord unitRecord() {
    SpectrumRecord r;
    Set_Default_Parameters(r);
    r.pointCount = 1000000;
    r.bandwidth = 1000000.0;
    return r;
}

double relErr(double got, double want) {
    return std::fabs(got - want) / std::fabs(want);
}

double regionLaw(const WalkingCalRegion& r, double f, double v) {
    return (r.termB * v / f + r.termA) / f;
}

// Region terms through two calibrants (f1 > f2): the law passes through both.
WalkingCalRegion regionThrough(double f1, double m1, double f2, double m2, double v) {
    WalkingCalRegion r{};
    r.freq1 = f1;
    r.freq2 = f2;
    r.mz1 = m1;
    r.mz2 = m2;
    r.termB = (m2 * f2 * f2 - m1 * f1 * f2) / ((1 - f2 / f1) * v);
    r.termA = m1 * f1 - v * r.termB / f1;
    r.terms = 2;
    return r;
}

double ptToMass(double p, const SpectrumRecord& r) {
    double m = 0.0;
    Pt_tomass(&p, &m, 1, r);
    return m;
}

double massToPt(double m, const SpectrumRecord& r) {
    double p = 0.0;
    Mass_topt(&m, &p, 1, r);
    return p;
}

TEST(CalibrationLawTest, DetectModesConvertPointsAndFrequenciesBothWays) {
    struct Case {
        int mode;
        double fref;
        double point;
        double frequency;
    };
    const Case cases[] = {
        {0, 0.0, 250000.0, 250000.0},        {1, 500000.0, 250000.0, 750000.0},
        {2, 1000000.0, 0.0, 500000.0}, // reference at the band centre
        {2, 1000000.0, 500000.0, 1000000.0}, {3, 2000000.0, 250000.0, 1750000.0},
        {9, 2000000.0, 250000.0, 250000.0}, // modes outside 0-3 act as direct mode
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " point " + std::to_string(c.point));
        SpectrumRecord r = unitRecord();
        r.detectMode = c.mode;
        r.referenceFrequency = c.fref;
        std::vector<double> values{c.point, c.point};
        Pt_tofreq(values.data(), values.data(), 2, r); // in place
        EXPECT_EQ(values[0], c.frequency);
        Freq_topt(values.data(), values.data(), 2, r);
        EXPECT_EQ(values[1], c.point);
    }
}

TEST(CalibrationLawTest, SinglePointFrequencyExistsInDirectModeOnly) {
    SpectrumRecord r;
    Set_Default_Parameters(r);
    EXPECT_EQ(SPt_tofreq(4096, r), 4096 * (1000000.0 / 16384));
    for (int mode : {1, 2, 3}) {
        r.detectMode = mode;
        EXPECT_EQ(SPt_tofreq(4096, r), -1.0);
        EXPECT_EQ(SPt_tofreq(0, r), -1.0);
    }
}

// Frequency <-> m/z for every calibration type, through every operation both ways.
TEST(CalibrationLawTest, EveryTypeConvertsBothWaysThroughEveryOperation) {
    struct Case {
        const char* name;
        int calType;
        int fileType;
        double a, b, c, v;
        double frequency;
        double mz;
    };
    const double twoTermMz = 475.36770867829 - 0.3379711463376564; // A/f + B|V|/f^2 at 100 kHz
    const Case cases[] = {
        {"two-term", kCalTwoTerm, 0, kA, kB, 0.0, 1.0, 100000.0, twoTermMz},
        {"two-term negative ions", kCalTwoTerm, 0, kA, kB, 0.0, -1.0, 100000.0, twoTermMz},
        {"two-term 3 V", kCalTwoTerm, 0, kA, kB, 0.0, 3.0, 100000.0,
         475.36770867829 - 3 * 0.3379711463376564},
        {"quadratic", kCalQuadratic, 0, 1.0e8, 10.0, 1.0e5, 1.0, 200010.4, 500.0},
        {"none", kCalNone, 0, kA, kB, 0.0, 1.0, 123456.75, 123456.75},
        {"three-term", kCalThreeTerm, 0, 0.01, kA, kB, 1.0, 100000.0, 0.01 + twoTermMz},
        {"Bruker", kCalTwoTerm, kFileTypeBruker, 1.0e8, 50.0, 0.0, 1.0, 199950.0, 500.0},
        {"walking without regions", kCalWalking, 0, kA, kB, 0.0, 1.0, 100000.0, twoTermMz},
        {"quick walking type", kCalWalkingQuick, 0, kA, kB, 0.0, 1.0, 100000.0, twoTermMz},
        {"unknown type", 42, 0, kA, kB, 0.0, 1.0, 100000.0, twoTermMz},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpectrumRecord r = unitRecord();
        r.calType = c.calType;
        r.fileType = c.fileType;
        r.calA = c.a;
        r.calB = c.b;
        r.calC = c.c;
        r.trapVoltage = c.v;
        const double point = c.frequency; // 1 Hz per point, direct mode

        EXPECT_LT(relErr(ptToMass(point, r), c.mz), 1e-12);
        EXPECT_LT(relErr(SPt_tomass(point, r), c.mz), 1e-12);
        EXPECT_LT(relErr(One_pt_tomass(point, r), c.mz), 1e-12);
        EXPECT_LT(relErr(massToPt(c.mz, r), point), 1e-9);
        EXPECT_LT(relErr(SMass_toPt(c.mz, r), point), 1e-9);
        EXPECT_LT(relErr(One_mass_topt(c.mz, r), point), 1e-9);
    }
}

TEST(CalibrationLawTest, RoundTripsHoldInEveryDetectMode) {
    const struct {
        int mode;
        double fref;
    } modes[] = {{0, 0.0}, {1, 100000.0}, {2, 600000.0}, {3, 1200000.0}};
    for (const auto& m : modes) {
        for (int type : {kCalTwoTerm, kCalThreeTerm, kCalQuadratic, kCalNone}) {
            SCOPED_TRACE("mode " + std::to_string(m.mode) + " type " + std::to_string(type));
            SpectrumRecord r;
            Set_Default_Parameters(r);
            r.detectMode = m.mode;
            r.referenceFrequency = m.fref;
            r.calType = type;
            if (type == kCalThreeTerm) {
                r.calA = 0.02;
                r.calB = kA;
                r.calC = kB;
            } else if (type == kCalQuadratic) {
                r.calA = 1.0e8;
                r.calB = 10.0;
                r.calC = 1.0e5;
            }
            for (double p : {1000.5, 8000.0, 16000.25}) {
                EXPECT_LT(relErr(massToPt(ptToMass(p, r), r), p), 1e-9);
                EXPECT_LT(relErr(SMass_toPt(SPt_tomass(p, r), r), p), 1e-9);
                EXPECT_LT(relErr(One_mass_topt(One_pt_tomass(p, r), r), p), 1e-9);
            }
        }
    }
}

// The array forms give One_mass_topt's and One_pt_tomass's values for every element, bit for bit,
// whatever the law, the detect mode and the Bruker form, also converting in place.
TEST(CalibrationLawTest, ArrayFormsOfTheSecondSingleValueEntriesMatchTheSingleValues) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<double> mz = {50.0, 399.99, 400.0, 1234.5678, 2000.0, 1.0e5, -3.0, 0.0, nan};
    const std::vector<double> pts = {0.0, 1.0, 17.25, 1000.5, 65535.0, 1.0e6, -3.0, nan};
    auto same = [](double got, double want, double from) {
        if (std::isnan(want))
            EXPECT_TRUE(std::isnan(got)) << from;
        else
            EXPECT_EQ(got, want) << from;
    };
    for (int mode : {0, 1, 2, 3}) {
        for (int type : {kCalTwoTerm, kCalThreeTerm, kCalQuadratic, kCalNone, kCalWalking}) {
            for (bool bruker : {false, true}) {
                SCOPED_TRACE("mode " + std::to_string(mode) + " type " + std::to_string(type) +
                             (bruker ? " Bruker" : ""));
                SpectrumRecord r;
                Set_Default_Parameters(r);
                r.detectMode = mode;
                r.referenceFrequency = 100000.0;
                r.calType = type;
                r.calC = type == kCalQuadratic ? 1.0e5 : 2.0e-6;
                if (bruker)
                    r.fileType = kFileTypeBruker;
                std::vector<double> points(mz.size());
                One_mass_topt_array(mz.data(), points.data(), static_cast<int>(mz.size()), r);
                for (std::size_t i = 0; i < mz.size(); ++i)
                    same(points[i], One_mass_topt(mz[i], r), mz[i]);
                std::vector<double> masses = pts;
                One_pt_tomass_array(masses.data(), masses.data(), static_cast<int>(masses.size()), r);
                for (std::size_t i = 0; i < pts.size(); ++i)
                    same(masses[i], One_pt_tomass(pts[i], r), pts[i]);
            }
        }
    }
}

TEST(CalibrationLawTest, NegativeMassesTakeTheSentinelWhereTheLawClampsOnly) {
    SpectrumRecord r = unitRecord(); // default two-term law
    // A very low frequency with the large negative B gives a negative m/z.
    EXPECT_EQ(ptToMass(10.0, r), 100000.0);
    EXPECT_EQ(SPt_tomass(10.0, r), 100000.0);
    EXPECT_EQ(One_pt_tomass(10.0, r), 100000.0);
    // A point below the data gives a negative frequency and a negative two-term m/z.
    EXPECT_EQ(ptToMass(-100.0, r), 100000.0);

    r.calType = kCalThreeTerm;
    r.calA = 0.0;
    r.calB = kA;
    r.calC = kB;
    EXPECT_EQ(ptToMass(10.0, r), 100000.0);
    EXPECT_EQ(One_pt_tomass(10.0, r), 100000.0);

    // Type 2 in negative heterodyne mode past the reference: the frequency is negative.
    r.calType = kCalNone;
    r.detectMode = 3;
    r.referenceFrequency = 1000.0;
    EXPECT_EQ(ptToMass(1500.0, r), -500.0);      // no clamping for type 2
    EXPECT_EQ(One_pt_tomass(1500.0, r), -500.0); // no clamping for type 2
    EXPECT_EQ(SPt_tomass(1500.0, r), 100000.0);  // clamps every type
}

TEST(CalibrationLawTest, ZeroFrequencyGivesANonFiniteMassThatPassesThrough) {
    SpectrumRecord r;
    Set_Default_Parameters(r);
    EXPECT_FALSE(std::isfinite(ptToMass(0.0, r)));
    EXPECT_FALSE(std::isfinite(SPt_tomass(0.0, r)));
    EXPECT_FALSE(std::isfinite(One_pt_tomass(0.0, r)));
}

TEST(CalibrationLawTest, SingleValueInversionsHandleNanZeroVoltageAndNegativePoints) {
    SpectrumRecord r = unitRecord();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(SMass_toPt(nan, r), 1.0);
    EXPECT_TRUE(std::isnan(One_mass_topt(nan, r)));

    // Zero voltage: SMass_toPt computes as if |V| were 1, One_mass_topt gives f = A/m.
    SpectrumRecord zero = r;
    zero.trapVoltage = 0.0;
    EXPECT_EQ(SMass_toPt(500.0, zero), SMass_toPt(500.0, r));
    EXPECT_EQ(One_mass_topt(500.0, zero), kA / 500.0);
    EXPECT_EQ(massToPt(500.0, zero), kA / 500.0);
    zero.calType = kCalThreeTerm;
    zero.calA = 0.01;
    zero.calB = kA;
    zero.calC = kB;
    SpectrumRecord three = zero;
    three.trapVoltage = 1.0;
    EXPECT_EQ(SMass_toPt(500.0, zero), SMass_toPt(500.0, three));

    // A law of A alone (B = 0) has the point of A/m in every single-value inversion, not
    // the 0/0 of the two-term form.
    SpectrumRecord aOnly = r;
    aOnly.calB = 0.0;
    EXPECT_DOUBLE_EQ(SMass_toPt(500.0, aOnly), One_mass_topt(500.0, aOnly));
    EXPECT_GT(SMass_toPt(500.0, aOnly), 0.0);

    // A position below point 0: SMass_toPt gives 0, the others return it as it is.
    r.detectMode = 1;
    r.referenceFrequency = 200000.0; // above the frequency of m/z 500
    EXPECT_EQ(SMass_toPt(500.0, r), 0.0);
    EXPECT_LT(One_mass_topt(500.0, r), 0.0);
    EXPECT_LT(massToPt(500.0, r), 0.0);
}

TEST(CalibrationLawTest, BrukerFormsTestTheThirdTermPerOperation) {
    SpectrumRecord r = unitRecord();
    r.fileType = kFileTypeBruker;
    r.calA = 1.0e8;
    r.calB = 50.0;
    const double f = 199950.0;
    const double simple = 1.0e8 / (f + 50.0); // A / (f + B) = 500
    auto quadratic = [&](double c) {
        return (-1.0e8 - std::sqrt(1.0e16 - 4 * c * (50.0 - f))) / (2 * (50.0 - f));
    };

    // |C| = 5e-7: above the array conversion's limit (1e-7), below the single ones' (1e-6).
    r.calC = 5e-7;
    EXPECT_EQ(ptToMass(f, r), quadratic(5e-7));
    EXPECT_EQ(One_pt_tomass(f, r), simple);
    EXPECT_EQ(SPt_tomass(f, r), simple);
    // |C| = 5e-6: the m/z -> point limits are 1e-6 (array, SMass_toPt) and 1e-5 (One_mass_topt).
    r.calC = 5e-6;
    EXPECT_EQ(One_pt_tomass(f, r), quadratic(5e-6));
    EXPECT_EQ(One_mass_topt(500.0, r), 1.0e8 / 500.0 - 50.0);
    EXPECT_EQ(massToPt(500.0, r), 1.0e8 / 500.0 + 50.0 + 5e-6 / (500.0 * 500.0));
    EXPECT_EQ(SMass_toPt(500.0, r), 1.0e8 / 500.0 + 50.0 + 5e-6 / (500.0 * 500.0));
    // SPt_tomass takes the simple form for any C >= 0 and the quadratic for C < 0.
    r.calC = 1.0;
    EXPECT_EQ(SPt_tomass(f, r), simple);
    r.calC = -1.0;
    EXPECT_EQ(SPt_tomass(f, r), quadratic(-1.0));

    // A negative Bruker m/z is clamped by SPt_tomass only.
    SpectrumRecord low = r;
    low.calC = 0.0;
    low.calB = -300000.0; // f + B < 0
    EXPECT_EQ(ptToMass(f, low), 1.0e8 / (f - 300000.0));
    EXPECT_EQ(One_pt_tomass(f, low), 1.0e8 / (f - 300000.0));
    EXPECT_EQ(SPt_tomass(f, low), 100000.0);

    // A Bruker record of the walking type never takes the walking law.
    r.calC = 0.0;
    r.calType = kCalWalking;
    r.walkTerms = 2;
    r.walkRegionCount = 1;
    r.walkRegions = sig::Array<WalkingCalRegion>::zeros(1);
    r.walkRegions[0] = regionThrough(300000.0, 400.0, 100000.0, 1200.0, 1.0);
    EXPECT_EQ(ptToMass(f, r), simple);
}

// The single-value two-term calls take the record's A, B and |V| as they are, whatever the
// type and file: no sentinel for a negative m/z, and no frequency where none gives the m/z.
TEST(CalibrationLawTest, TwoTermSingleValuesIgnoreTypeAndClamping) {
    struct Case {
        const char* name;
        int calType;
        int fileType;
        double v;
    };
    const Case cases[] = {
        {"two-term", kCalTwoTerm, 0, 1.0},     {"negative ions", kCalTwoTerm, 0, -1.0},
        {"three-term", kCalThreeTerm, 0, 1.0}, {"Bruker", kCalTwoTerm, kFileTypeBruker, 1.0},
        {"walking", kCalWalking, 0, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpectrumRecord r = unitRecord();
        r.calType = c.calType;
        r.fileType = c.fileType;
        r.calC = 1.0;
        r.trapVoltage = c.v;
        for (double f : {100000.0, 10.0}) { // m/z about 475, and a negative m/z
            const double mz = kA / f + kB / (f * f);
            EXPECT_EQ(twoTermMass(r, f), mz);
            EXPECT_EQ(twoTermMass(kA, kB, c.v, f), mz);
            if (mz > 0) {
                EXPECT_LT(relErr(twoTermFrequency(r, mz), f), 1e-12);
            }
        }
        // Beyond A^2 / (4|B||V|) no frequency gives the m/z: twoTermFrequency says so, where
        // Mass_topt clamps the discriminant at 0.
        EXPECT_TRUE(std::isnan(twoTermFrequency(r, 1.0e6)));
    }
    SpectrumRecord r = unitRecord();
    EXPECT_EQ(massToPt(1.0e6, r), kA / 2.0e6);
}

class WalkingLawTest : public ::testing::Test {
protected:
    void SetUp() override {
        record = unitRecord();
        record.calType = kCalWalking;
        record.walkTerms = 2;
        record.walkRegionCount = 2;
        record.walkRegionCountCopy = 2;
        // Calibrants off the global law by a few ppm, so that the regions differ from it.
        const double f[3] = {300000.0, 200000.0, 100000.0};
        double m[3];
        const double drift[3] = {2e-6, -3e-6, 1e-6};
        for (int i = 0; i < 3; ++i)
            m[i] = (kA / f[i] + kB / (f[i] * f[i])) * (1 + drift[i]);
        record.walkRegions = sig::Array<WalkingCalRegion>::zeros(2);
        record.walkRegions[0] = regionThrough(f[0], m[0], f[1], m[1], 1.0);
        record.walkRegions[1] = regionThrough(f[1], m[1], f[2], m[2], 1.0);
        record.walkRegions[0].upperFreq = 1e99;
        record.walkRegions[1].lowerFreq = 0.1;
    }
    const WalkingCalRegion& region(int k) const { return record.walkRegions[static_cast<std::size_t>(k)]; }

    SpectrumRecord record;
};

TEST_F(WalkingLawTest, EachFrequencyTakesItsRegionAndCalibrantsReturnTheirMass) {
    struct Case {
        double frequency;
        int regionIndex;
    };
    for (const Case& c : {Case{250000.0, 0}, Case{150000.0, 1}, Case{400000.0, 0}, Case{50000.0, 1}}) {
        EXPECT_EQ(ptToMass(c.frequency, record), regionLaw(region(c.regionIndex), c.frequency, 1.0))
            << c.frequency;
    }
    EXPECT_EQ(ptToMass(300000.0, record), region(0).mz1);
    EXPECT_EQ(ptToMass(200000.00000005, record), region(0).mz2);
    EXPECT_EQ(ptToMass(100000.0, record), region(1).mz2);
    // The law of each region passes through its calibrants.
    EXPECT_LT(relErr(regionLaw(region(0), 300000.0, 1.0), region(0).mz1), 1e-12);
    EXPECT_LT(relErr(regionLaw(region(1), 100000.0, 1.0), region(1).mz2), 1e-12);
    // 0.1 Hz and below is held by no region and keeps its frequency.
    EXPECT_EQ(ptToMass(0.05, record), 0.05);
    EXPECT_EQ(ptToMass(0.0, record), 0.0);
}

TEST_F(WalkingLawTest, OnlyTheArrayConversionWalksAndItIgnoresTheDetectMode) {
    const double f = 250000.0;
    const double walking = regionLaw(region(0), f, 1.0);
    const double global = kA / f + kB / (f * f);
    ASSERT_NE(walking, global);
    EXPECT_EQ(ptToMass(f, record), walking);
    EXPECT_EQ(SPt_tomass(f, record), global);
    EXPECT_EQ(One_pt_tomass(f, record), global);
    EXPECT_LT(relErr(massToPt(global, record), f), 1e-12); // the inverse is the global law

    SpectrumRecord heterodyne = record;
    heterodyne.detectMode = 1;
    heterodyne.referenceFrequency = 500000.0;
    EXPECT_EQ(ptToMass(f, heterodyne), walking);
    double out = 0.0;
    const double p = f;
    Pt_tomass_walking(&p, &out, 1, heterodyne);
    EXPECT_EQ(out, walking);
}

TEST_F(WalkingLawTest, TablesReadFromFilesUseTheRegionLawAtCalibrantFrequencies) {
    for (int k = 0; k < 2; ++k) {
        record.walkRegions[static_cast<std::size_t>(k)].mz1 = 1.0;
        record.walkRegions[static_cast<std::size_t>(k)].mz2 = 1.0;
    }
    EXPECT_EQ(ptToMass(300000.0, record), regionLaw(region(0), 300000.0, 1.0));
    EXPECT_EQ(ptToMass(200000.0, record), regionLaw(region(0), 200000.0, 1.0));
    EXPECT_EQ(ptToMass(100000.0, record), regionLaw(region(1), 100000.0, 1.0));
}

TEST_F(WalkingLawTest, RegionCountBeyondTheTableUsesTheRegionsThatExist) {
    record.walkRegionCount = 5;
    EXPECT_EQ(ptToMass(50000.0, record), regionLaw(region(1), 50000.0, 1.0));
    record.walkRegionCount = 0;
    EXPECT_EQ(ptToMass(250000.0, record), kA / 250000.0 + kB / (250000.0 * 250000.0));
}

TEST_F(WalkingLawTest, OtherTermCountsUseInclusiveSpansAndListTheRegions) {
    record.walkTerms = 3;
    const double points[2] = {200000.0, 150000.0};
    double masses[2] = {0.0, 0.0};
    std::string out;
    {
        const os::TraceCapture trace;
        Pt_tomass(points, masses, 2, record);
        out = trace.text();
    }
    EXPECT_EQ(masses[0], regionLaw(region(0), 200000.0, 1.0)); // no exact-calibrant test
    EXPECT_EQ(masses[1], regionLaw(region(1), 150000.0, 1.0));

    char expected[256];
    std::snprintf(expected, sizeof expected, "A%i = %f, B%i = %f, startfreq[%i] = %f, endfreq[%i] = %f\n", 0,
                  region(0).termA, 0, region(0).termB, 0, 300000.0, 0, 200000.0);
    EXPECT_EQ(out, expected); // once per array: regionCount + 2 - terms = 1 line
}

// Called directly, the walking conversion reads neither type nor file: it walks a Bruker
// record too, and without regions converts as type 0 does (here the Bruker form A/(f + B)).
TEST_F(WalkingLawTest, DirectCallWalksWhateverTheTypeAndFile) {
    record.fileType = kFileTypeBruker;
    record.calType = kCalThreeTerm;
    const double f = 250000.0;
    double out = 0.0;
    Pt_tomass_walking(&f, &out, 1, record);
    EXPECT_EQ(out, regionLaw(region(0), f, 1.0));
    EXPECT_EQ(out, walkingRegionMass(record, region(0), f));
    record.walkRegionCount = 0;
    Pt_tomass_walking(&f, &out, 1, record);
    EXPECT_EQ(out, kA / (f + kB));
}

TEST(CalibrationLawTest, IndexSearchInExplicitXArray) {
    SpectrumRecord r;
    r.pointCount = 3;
    r.xData = sig::DoubleArray::zeros(3);
    r.xData[0] = 100.0;
    r.xData[1] = 200.0;
    r.xData[2] = 300.0;
    const struct {
        double mz;
        int index;
    } cases[] = {{50.0, -1}, {100.0, 0}, {200.0, 1}, {250.0, 1}, {1000.0, 2}};
    for (const auto& c : cases) {
        int index = 99;
        EXPECT_EQ(GetIndexFromMassXcal(c.mz, &index, r), c.index) << c.mz;
        EXPECT_EQ(index, c.index) << c.mz;
    }
    SpectrumRecord empty;
    empty.pointCount = 3; // count without an array
    EXPECT_EQ(GetIndexFromMassXcal(150.0, nullptr, empty), -1);
}

TEST(CalibrationLawTest, RangeHelpers) {
    SpectrumRecord r;
    Set_Default_Parameters(r);
    EXPECT_EQ(High_Mass(r), 25000.0); // point 1 is far below any real m/z: sentinel, then the cap
    EXPECT_LT(relErr(Low_Mass(r), 47.536770867829 - 0.003379711463376564), 1e-12);

    const float values[10] = {3, 1, 4, 1, 5, 9, 2, 6, 5, 3};
    r.pointCount = 10;
    r.samples = sig::FloatArray::copyOf(values, 10);
    float hi = 0, lo = 0;
    ASSERT_EQ(Min_max(&hi, &lo, 7.9, 2.2, r), 0); // points 2..7
    EXPECT_EQ(hi, 9.0f);
    EXPECT_EQ(lo, 1.0f);
    ASSERT_EQ(Min_max(&hi, &lo, 8.0, 50.0, r), 0); // clipped to the data
    EXPECT_EQ(hi, 5.0f);
    EXPECT_EQ(lo, 3.0f);
    EXPECT_EQ(Min_max(&hi, &lo, 20.0, 50.0, r), -1);

    double roots[3] = {4.0, 2.25, 0.0};
    Array_root(roots, 3);
    EXPECT_EQ(roots[0], 2.0);
    EXPECT_EQ(roots[1], 1.5);
    EXPECT_EQ(roots[2], 0.0);

    const double one = 1.0, two = 2.0, nan = std::nan("");
    EXPECT_EQ(mycompar2(&one, &two), -1);
    EXPECT_EQ(mycompar2(&two, &one), 1);
    EXPECT_EQ(mycompar2(&one, &one), 0);
    EXPECT_EQ(mycompar2(&nan, &one), 1);
    EXPECT_EQ(mycompar2(&one, &nan), 1);
    EXPECT_EQ(mycompar(&one, &two), -1);
    EXPECT_EQ(mycompar(&two, &one), 1);
}

} // namespace
