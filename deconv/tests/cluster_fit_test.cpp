// Charge by transform and autocorrelation, the cluster fit, its reliability and the whole
// mass determination on synthetic clusters drawn from the shipped averagine table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "deconv/averagine.h"
#include "deconv/charge_transform.h"
#include "deconv/cluster_fit.h"
#include "deconv/mass_determination.h"
#include "deconv/tests/cluster_record.h"
#include "deconv/tests/model_pattern.h"
#include "deconv/thrash.h"
#include "spectrum/calibration_law.h"

using cluster_test::clusterPeaks;
using cluster_test::clusterRecord;
using cluster_test::modelPattern;
using cluster_test::shippedTable;

namespace {

SpectrumRecord modelCluster(double mono, int z, double top = 1000.0, double sigma = 0.006) {
    return clusterRecord(clusterPeaks(mono, z, modelPattern(mono, z), top), sigma);
}

} // namespace

// The fit's cut-off is 0.1 x the harmonic sum 1 + 1/2 + ... + 1/m, m = trunc(mass / 1000),
// added in that order, bit for bit, below, at and above the masses it keeps summed.
TEST(ClusterFit, TheCutOffIsATenthOfTheHarmonicSumOfTheMassInThousands) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (double mass : {nan, -5000.0, 0.0, 999.999, 1000.0, 1999.0, 2500.0, 17000.0, 999999.0, 1.0e6,
                        4095999.0, 4096000.0, 4097000.0, 6.5e6}) {
        SCOPED_TRACE(mass);
        const double m = std::trunc(mass / 1000.0);
        double h = 0.0;
        for (int i = 1; i <= m; ++i)
            h += 1.0 / i;
        EXPECT_EQ(cluster_fit::cutOff(mass), 0.1 * h);
    }
    EXPECT_DOUBLE_EQ(cluster_fit::cutOff(3000.0), 0.1 * (1.0 + 0.5 + 1.0 / 3.0));
    // Beyond 65 MDa the expansion continues the summed values, and an absurd mass ends at once.
    double h = 0.0;
    for (int i = 1; i <= 65537; ++i)
        h += 1.0 / i;
    EXPECT_NEAR(cluster_fit::cutOff(65537000.0), 0.1 * h, 1e-14);
    EXPECT_NEAR(cluster_fit::cutOff(1.0e300), 0.1 * (std::log(1.0e297) + 0.5772156649015329), 1e-12);
    EXPECT_EQ(cluster_fit::cutOff(std::numeric_limits<double>::infinity()),
              std::numeric_limits<double>::infinity());
}

TEST(ClusterFit, PointsRoundToTheNearestWholePointAsTheLibraryRounds) {
    const double below = std::nextafter(0.5, 0.0);
    const double far = deconv_points::kFarPoint;
    for (double p :
         {0.0, -0.0, below, 0.5, -below, -0.5, 1.5, 2.5, -2.5, 3.4999999999999996, 524287.5,
          524287.49999999994, -524287.5, 123456.789, far - 0.5, far, -far + 0.5, std::nextafter(far, 0.0)}) {
        SCOPED_TRACE(p);
        EXPECT_EQ(deconv_points::nearestWithin(p), std::llround(p));
        EXPECT_EQ(deconv_points::nearest(p), std::llround(p));
    }
    // Beyond 2^40, and a point that is no number, are taken as 2^40 points out.
    EXPECT_EQ(deconv_points::nearest(1e300), std::llround(far));
    EXPECT_EQ(deconv_points::nearest(-std::numeric_limits<double>::infinity()), -std::llround(far));
    EXPECT_EQ(deconv_points::nearest(std::numeric_limits<double>::quiet_NaN()), -std::llround(far));
}

TEST(ClusterRecord, TheAxisPutsMz1000AtPoint200000) {
    const SpectrumRecord r = clusterRecord({});
    EXPECT_NEAR(One_pt_tomass(200000.0, r), 1000.0, 1e-9);
    EXPECT_NEAR(One_mass_topt(500.0, r), 400000.0 - 1.0 + 1.0, 1e-6);
}

// ---------------------------------------------------------------- charge

TEST(ChargeTransform, AResolvedChargeThreeClusterGivesThreeByBothScores) {
    // 2846 Da peptide, 3+: monoisotopic m/z 949.67. numpy: the magnitude of the FFT of the
    // trace resampled on a uniform m/z grid peaks at 2.99 periods per m/z unit, and its
    // autocorrelation at lag 0.3341 m/z (charge 2.99).
    const SpectrumRecord r = modelCluster(949.67, 3);
    constexpr int zmax = 10;
    std::vector<double> ft(60, -1.0);
    std::vector<double> ac(60, -1.0);
    std::vector<double> combined(60, -1.0);
    EXPECT_EQ(combo_cd(949.0, 953.0, ft.data(), ac.data(), combined.data(), r, zmax), 3);
    EXPECT_EQ(fcharge(949.0, 953.0, ft.data(), r, zmax), 3);
    EXPECT_EQ(acharge(949.0, 953.0, ac.data(), r, zmax), 3);
    // Scores beyond the charge grid's kept range are 0; the grid has 6 x zmax entries.
    EXPECT_EQ(ft[0], 0.0);
    EXPECT_EQ(ac[0], 0.0);
}

TEST(ChargeTransform, TheChargeIsTheBestGridIndexPlusOneOverSixTruncated) {
    // A charge-2.83 periodicity (index 16) is reported as 2: 1.00335 / 2.83 m/z apart.
    std::vector<cluster_test::Peak> peaks;
    for (int k = 0; k < 8; ++k)
        peaks.push_back({1000.0 + k * (1.0 / (17.0 / 6.0)), 1000.0});
    const SpectrumRecord r = clusterRecord(peaks);
    std::vector<double> ft(60), ac(60), combined(60);
    const int z = combo_cd(999.0, 1004.0, ft.data(), ac.data(), combined.data(), r, 10);
    int best = 0;
    for (int j = 0; j < 60; ++j)
        if (combined[static_cast<std::size_t>(j)] > combined[static_cast<std::size_t>(best)])
            best = j;
    EXPECT_EQ(best, 16);
    EXPECT_EQ(z, 2);
}

TEST(ChargeTransform, TooShortARangeReturnsZeroWithZeroScores) {
    const SpectrumRecord r = modelCluster(949.67, 3);
    std::vector<double> ft(60, 5.0), ac(60, 5.0), combined(60, 5.0);
    EXPECT_EQ(combo_cd(950.0, 950.0, ft.data(), ac.data(), combined.data(), r, 10), 0);
    for (int j = 0; j < 60; ++j) {
        EXPECT_EQ(ft[static_cast<std::size_t>(j)], 0.0);
        EXPECT_EQ(ac[static_cast<std::size_t>(j)], 0.0);
        EXPECT_EQ(combined[static_cast<std::size_t>(j)], 0.0);
    }
    // A range beyond the data reads zeros: nothing periodic, no crash.
    SpectrumRecord empty = clusterRecord({}, 0.006, 0.0);
    EXPECT_EQ(combo_cd(490.0, 492.0, ft.data(), ac.data(), combined.data(), empty, 10), 0);
}

TEST(ChargeTransform, ARangeOfMillionsOfPointsScoresNothing) {
    // A calibration that puts 0.0016 Hz between points: m/z 499 to 501 spans about 5 million
    // points (the cap is 2^22), almost all beyond the data.
    SpectrumRecord r = modelCluster(500.0, 2);
    r.calA = 1.0e9;
    r.bandwidth = 0.0016 * r.pointCount;
    const double points = One_mass_topt(499.0, r) - One_mass_topt(501.0, r);
    ASSERT_GT(points, static_cast<double>(kMostChargeRangePoints));
    std::vector<double> ft(60, 5.0), ac(60, 5.0), combined(60, 5.0);
    EXPECT_EQ(combo_cd(499.0, 501.0, ft.data(), ac.data(), combined.data(), r, 10), 0);
    EXPECT_EQ(*std::max_element(combined.begin(), combined.end()), 0.0);
    EXPECT_EQ(*std::max_element(ft.begin(), ft.end()), 0.0);
}

TEST(ChargeTransform, OnlyTheTransformClampsNegativeResidualValues) {
    // The residual is the cluster shifted down: with the clamp the transform sees the tops of
    // the peaks only, without it the autocorrelation sees the whole trace.
    SpectrumRecord r = modelCluster(949.67, 3);
    SpectrumRecord shifted = r;
    shifted.thrashResidual = sig::FloatArray::uninitialized(r.samples.size());
    for (std::size_t i = 0; i < r.samples.size(); ++i)
        shifted.thrashResidual[i] = r.samples[i] - 500.0f;
    shifted.thrashRunning = 1;
    SpectrumRecord clamped = r;
    clamped.thrashResidual = sig::FloatArray::uninitialized(r.samples.size());
    for (std::size_t i = 0; i < r.samples.size(); ++i)
        clamped.thrashResidual[i] = std::max(r.samples[i] - 500.0f, 0.0f);
    clamped.thrashRunning = 1;
    std::vector<double> a(60), b(60);
    fcharge(949.0, 953.0, a.data(), shifted, 10);
    fcharge(949.0, 953.0, b.data(), clamped, 10);
    for (int j = 0; j < 60; ++j)
        EXPECT_DOUBLE_EQ(a[static_cast<std::size_t>(j)], b[static_cast<std::size_t>(j)]) << j;
    acharge(949.0, 953.0, a.data(), shifted, 10);
    acharge(949.0, 953.0, b.data(), clamped, 10);
    bool differs = false;
    for (int j = 0; j < 60; ++j)
        differs = differs || a[static_cast<std::size_t>(j)] != b[static_cast<std::size_t>(j)];
    EXPECT_TRUE(differs);
}

// ---------------------------------------------------------------- reliability

TEST(Reliability, EachChargeHasItsCurve) {
    const double fom = 2.5;
    struct Case {
        int z;
        double g;
    };
    const Case cases[] = {
        {1, -17.26 * std::pow(fom, -1.6591)},   {2, -19.504 * std::exp(-0.44115 * fom)},
        {3, -73.032 * std::pow(fom, -2.4782)},  {4, -500.0 * std::pow(fom, -3.4658)},
        {5, -27.37 * std::exp(-0.62158 * fom)}, {6, -1000.0 * std::pow(fom, -4.2)},
        {7, -30.0 * std::exp(-0.65 * fom)},     {8, -17.028 * std::exp(-0.60405 * fom)},
        {9, -18.901 * std::exp(-0.58 * fom)},   {15, -18.901 * std::exp(-0.58 * fom)},
        {16, -6.0 * std::exp(-0.4 * fom)},      {20, -6.0 * std::exp(-0.4 * fom)},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(convert_FOM_to_RL(fom, c.z), std::exp(c.g), 1e-13 * std::exp(c.g)) << c.z;
    EXPECT_NEAR(convert_FOM_to_RL(0.0, 2), 3.38e-9, 0.01e-9);
    EXPECT_EQ(convert_FOM_to_RL(0.0, 2), std::exp(-19.504));
    EXPECT_EQ(convert_FOM_to_RL(0.0, 1), 0.0);
}

// ---------------------------------------------------------------- fit

TEST(ClusterFit, TheBestPositionIsTheClustersMostAbundantPeak) {
    const double mono = 949.67;
    const SpectrumRecord r = modelCluster(mono, 3);
    IsotopeDistribution d{};
    distrib_calculation(mono, 3, d, 1, shippedTable(), IsotopeModelOptions{}, 1.0);
    const double endMz = 950.5;
    const double startMz = 949.3;
    const int n = static_cast<int>(One_mass_topt(startMz, r) - One_mass_topt(endMz, r)) + 1;
    std::vector<double> out(2 * static_cast<std::size_t>(n), 0.0);
    match(0.0, 2.0, 0.0, 3, startMz, endMz, n, 1, d, r, out.data(), IsotopeModelOptions{}, 1.0);
    int best = 0;
    for (int i = 1; i < n; ++i)
        if (out[static_cast<std::size_t>(i)] > out[static_cast<std::size_t>(best)])
            best = i;
    const double mzMA = One_pt_tomass(best + One_mass_topt(endMz, r), r);
    EXPECT_NEAR(mzMA, mono + 1.00235 / 3, 0.01);
    EXPECT_GT(out[static_cast<std::size_t>(best)], 0.0);
    EXPECT_GT(out[static_cast<std::size_t>(n + best)], 0.0);
}

TEST(ClusterFit, ARangeWhoseStartIsNotBelowItsEndScoresNothing) {
    const SpectrumRecord r = modelCluster(949.67, 3);
    IsotopeDistribution d{};
    distrib_calculation(949.67, 3, d, 1, shippedTable(), IsotopeModelOptions{}, 1.0);
    std::vector<double> out(40, 9.0);
    match(0.0, 2.0, 0.0, 3, 950.0, 950.0, 20, 1, d, r, out.data(), IsotopeModelOptions{}, 1.0);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(out[static_cast<std::size_t>(i)], 0.0);
    // A pattern without peaks scores every candidate 0.
    IsotopeDistribution none{};
    none[0] = -1.0;
    match(0.0, 2.0, 0.0, 3, 949.3, 950.5, 20, 1, none, r, out.data(), IsotopeModelOptions{}, 1.0);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(out[static_cast<std::size_t>(i)], 0.0);
}

TEST(ClusterFit, CandidatesEndWhereTheStepNoLongerMovesTheMz) {
    // Beyond 2^45 a step of 0.002 rounds back to the same m/z: the candidates end there instead
    // of repeating one m/z for ever, in the fit and in the walk's fit.
    const SpectrumRecord r = modelCluster(949.67, 3);
    IsotopeDistribution d{};
    distrib_calculation(949.67, 3, d, 1, shippedTable(), IsotopeModelOptions{}, 1.0);
    std::vector<double> out(40, 9.0);
    const double far = std::ldexp(1.0, 46);
    match(0.0, 2.0, 0.0, 3, far, far + 1.0, 20, 0, d, r, out.data(), IsotopeModelOptions{}, 1.0);
    thrashMatch(0.0, 2.0, 0.0, 3, far, far + 1.0, 20, d, r, out.data(), 1.0);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(out[static_cast<std::size_t>(i)], 0.0);
    EXPECT_EQ(cluster_fit::nextCandidate(far, 0.002, far + 1.0), far + 1.0);
    EXPECT_EQ(cluster_fit::nextCandidate(950.0, 0.002, 951.0), 950.0 + 0.002);
}

TEST(ClusterFit, SmallMoleculesWithAWeakFirstOrSecondPeakAreRejected) {
    // M below 1500 (z = 1 at m/z 1000): a monoisotopic peak under 3 noise units rejects every
    // candidate, though the later peaks fit.
    const std::vector<double> pattern = modelPattern(1000.0, 1);
    std::vector<double> weak = pattern;
    weak[0] = 0.002;
    const SpectrumRecord r = clusterRecord(clusterPeaks(1000.0, 1, weak, 1000.0), 0.006, 0.0);
    IsotopeDistribution d{};
    distrib_calculation(1000.0, 1, d, 1, shippedTable(), IsotopeModelOptions{}, 1.0);
    const int n = 200;
    std::vector<double> out(2 * n, 0.0);
    match(0.0, 1.0, 0.0, 1, 999.9, 1000.1, n, 1, d, r, out.data(), IsotopeModelOptions{}, 1.0);
    double best = 0.0;
    for (int i = 0; i < n; ++i)
        best = std::max(best, out[static_cast<std::size_t>(i)]);
    EXPECT_EQ(best, 0.0);
    // The same cluster with its proper first peak scores.
    const SpectrumRecord good = clusterRecord(clusterPeaks(1000.0, 1, pattern, 1000.0), 0.006, 0.0);
    match(0.0, 1.0, 0.0, 1, 999.9, 1000.1, n, 1, d, good, out.data(), IsotopeModelOptions{}, 1.0);
    best = 0.0;
    for (int i = 0; i < n; ++i)
        best = std::max(best, out[static_cast<std::size_t>(i)]);
    EXPECT_GT(best, 0.0);
}

TEST(ClusterFit, ClustersAtTheEndsOfTheDataAreReadWithinIt) {
    // m/z 500 is the last point of the data: the pattern reaches beyond it.
    const SpectrumRecord r = modelCluster(499.6, 2);
    IsotopeDistribution d{};
    distrib_calculation(499.6, 2, d, 1, shippedTable(), IsotopeModelOptions{}, 1.0);
    std::vector<double> out(2 * 400, 0.0);
    match(0.0, 2.0, 0.0, 2, 499.5, 501.0, 400, 0, d, r, out.data(), IsotopeModelOptions{}, 1.0);
    const FittedPattern fit =
        fitClusterPattern(499.6, 2, 0.0, 0, shippedTable(), IsotopeModelOptions{}, 1.0, r, kFitIsotopeStep);
    EXPECT_GT(fit.size, 0);
    EXPECT_LE(fit.observedMz.size(), r.samples.size());
}

// ---------------------------------------------------------------- mass determination

TEST(MassDetermination, ClustersOfTheModelGiveTheirChargeAndMonoisotopicMz) {
    struct Case {
        double mono;
        int z;
        double sigma; // peak width (m/z)
    };
    const Case cases[] = {{1000.3, 1, 0.08}, {1200.2, 2, 0.03}, {949.67, 3, 0.02}, {1300.4, 5, 0.015}};
    for (const Case& c : cases) {
        // The fundamental of a charge-1 cluster lies on the excluded lower limit of both
        // scores: it is found through the neighbouring grid charges (1.17 to 1.83), which
        // broad peaks fill; narrow ones leave their harmonics ahead.
        const SpectrumRecord r = modelCluster(c.mono, c.z, 1000.0, c.sigma);
        const std::size_t peaks = modelPattern(c.mono, c.z).size();
        const double low = c.mono - 0.5;
        const double high = c.mono + static_cast<double>(peaks) * 1.00235 / c.z + 0.5;
        const MassDeterminationResult m =
            determineMass(low, high, r, shippedTable(), IsotopeModelOptions{}, 1.0);
        ASSERT_EQ(m.status, MassStatus::Done) << c.z;
        EXPECT_EQ(m.charge, c.z) << c.mono;
        EXPECT_NEAR(m.monoMz, c.mono, 0.02) << c.z;
        EXPECT_NEAR(m.monoMass, c.z * m.monoMz - c.z * 1.00727, 1e-9);
        EXPECT_NEAR(m.mostAbundantMass, m.monoMass + m.mostAbundant * 1.00254, 1e-9);
        EXPECT_NEAR(m.mostAbundantMz - m.monoMz, m.mostAbundant * 1.00254 / c.z, 1e-9);
        EXPECT_GT(m.bestFom, 0.0);
        EXPECT_EQ(m.fit.size, static_cast<int>(m.fit.peaks.size()));
    }
}

TEST(MassDetermination, NoiseWidthFollowsTheSmoothedHistogram) {
    // Samples 0..9 once each: H(j) sums the rounded samples below 0.05 (j + 1).
    std::vector<float> samples;
    for (int i = 0; i < 10; ++i)
        samples.push_back(static_cast<float>(i));
    const double w = clusterNoiseWidth(samples.data(), static_cast<int>(samples.size()));
    // numpy: the same histogram, five passes of the five-entry mean over entries 2..494,
    // the three-point derivative and 0.025 x the sum of the entries above half its largest.
    EXPECT_NEAR(w, 0.59852, 1e-9);
    EXPECT_EQ(clusterNoiseWidth(nullptr, 0), 0.0);
}

TEST(ClusterFit, CandidatesOnTheSamePointKeepTheStrictlyHigherFigureOfMerit) {
    std::vector<double> out(2 * 10, 0.0);
    long long previous = 0;
    storeFigureOfMerit(out.data(), 10, 103.2, 100, 5.0, 1.5, previous);
    EXPECT_EQ(out[3], 5.0);
    EXPECT_EQ(out[13], 1.5);
    storeFigureOfMerit(out.data(), 10, 103.3, 100, 5.0, 2.5, previous); // equal: kept
    EXPECT_EQ(out[13], 1.5);
    storeFigureOfMerit(out.data(), 10, 103.4, 100, 4.0, 2.5, previous); // lower: kept
    EXPECT_EQ(out[3], 5.0);
    storeFigureOfMerit(out.data(), 10, 102.9, 100, 6.0, 3.5, previous); // higher: replaces
    EXPECT_EQ(out[3], 6.0);
    EXPECT_EQ(out[13], 3.5);
    // A point below pEnd is stored at pEnd; one beyond the array is not stored.
    storeFigureOfMerit(out.data(), 10, 98.0, 100, 1.0, 1.0, previous);
    EXPECT_EQ(out[0], 1.0);
    storeFigureOfMerit(out.data(), 10, 109.6, 100, 9.0, 9.0, previous);
    for (int i = 0; i < 10; ++i)
        EXPECT_NE(out[static_cast<std::size_t>(i)], 9.0);
    // The first candidate compares with point 0.
    std::vector<double> fresh(2 * 4, 7.0);
    long long start = 0;
    storeFigureOfMerit(fresh.data(), 4, 0.2, 0, 3.0, 3.0, start);
    EXPECT_EQ(fresh[0], 7.0);
}

TEST(MassDetermination, TheBinomialModelsRunThroughTheWholeDetermination) {
    // An RNA-like cluster (charge 2) fitted with each binomial model: a charge, a position
    // inside the range and a pattern, read within the data.
    const SpectrumRecord r = modelCluster(1200.2, 2, 1000.0, 0.03);
    for (int type : {1, 2}) {
        IsotopeModelOptions options;
        options.moleculeType = type;
        const MassDeterminationResult m = determineMass(1199.7, 1204.0, r, shippedTable(), options, 1.0);
        ASSERT_EQ(m.status, MassStatus::Done) << type;
        EXPECT_EQ(m.charge, 2);
        EXPECT_GT(m.fit.size, 0);
        EXPECT_GT(m.monoMz, 1198.0);
        EXPECT_LT(m.monoMz, 1204.0);
    }
}
