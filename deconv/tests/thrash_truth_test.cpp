// The deisotoping walk held against spectra whose clusters are known: averagine molecules whose
// isotope peaks come from exact isotope masses and abundances (not from the program's model),
// masses 1 to 30 kDa, charges 1 to 40, S/N 3 to 300, some clusters overlapping. The quick test
// walks one small spectrum; the figures of several larger ones (a tuning set and held-out
// seeds) come from the disabled test, run with --gtest_also_run_disabled_tests.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "deconv/averagine.h"
#include "deconv/tests/exact_clusters.h"
#include "deconv/tests/model_pattern.h"
#include "deconv/thrash.h"

using namespace exact_clusters;

namespace {

// The walk over the record's m/z range.
ThrashRunResult walkOver(const Spectrum& s, const SpectrumPlan& plan) {
    ThrashOptions options;
    options.firstWindow = plan.lowMz;
    options.lastWindow = plan.highMz;
    RecordingSink sink;
    return runThrash(s.record, cluster_test::shippedTable(), IsotopeModelOptions{}, options, nullptr,
                     AssignmentOptions{}, sink);
}

Figures figuresOf(const std::vector<SpectrumPlan>& plans) {
    Figures f;
    for (const SpectrumPlan& plan : plans) {
        const Spectrum s = makeSpectrum(plan);
        score(s.truth, reportsOf(walkOver(s, plan)), f);
    }
    return f;
}

} // namespace

// The generator itself against known values: the isotope peaks of a small molecule and the
// spacing of an averagine pattern's peaks.
TEST(ExactClusters, IsotopePeaksComeFromTheExactIsotopes) {
    // C2H6O (ethanol): monoisotopic 46.0418648, first isotope peak 2.34 % (13C 2 x 1.07 %,
    // 2H 6 x 0.0115 %, 17O 0.038 %) of the monoisotopic one.
    const Distribution d = isotopePeaks({2, 6, 0, 1, 0});
    ASSERT_GE(d.size(), 2u);
    EXPECT_NEAR(d[0].mass, 2 * 12.0 + 6 * 1.00782503207 + 15.99491461956, 1e-9);
    const double ratio = d[1].abundance / d[0].abundance;
    EXPECT_NEAR(ratio, 2 * 0.0107 / 0.9893 + 6 * 0.000115 / 0.999885 + 0.00038 / 0.99757, 1e-6);
    // An averagine molecule of 10 kDa: its first peak lies 1.00286 Da above the monoisotopic one
    // (13C with some 15N, 2H, 17O), and the later peaks come closer (18O and 34S, two mass
    // units at under 1.0022 each, weigh more in them): 1.00257 per step to the most abundant.
    const Distribution a = isotopePeaks(averagineFormula(10000.0));
    ASSERT_GE(a.size(), 12u);
    EXPECT_NEAR(a[1].mass - a[0].mass, 1.00286, 0.00002);
    EXPECT_NEAR((a[6].mass - a[0].mass) / 6.0, 1.00257, 0.00002);
    for (std::size_t k = 1; k + 1 < a.size(); ++k)
        EXPECT_LT(a[k + 1].mass - a[k].mass, a[k].mass - a[k - 1].mass + 1e-9) << k;
}

TEST(ThrashTruth, ClustersOfASmallSpectrumAreReportedOnceAtTheirMass) {
    SpectrumPlan plan;
    plan.seed = 101;
    plan.clusters = 14;
    plan.lowMz = 600.0;
    plan.highMz = 1400.0;
    plan.minSnr = 20.0;
    const Spectrum s = makeSpectrum(plan);
    ASSERT_EQ(static_cast<int>(s.truth.size()), plan.clusters);
    Figures f;
    score(s.truth, reportsOf(walkOver(s, plan)), f);
    SCOPED_TRACE(figuresText(f));
    EXPECT_GE(f.recall(), 0.85);
    EXPECT_GE(f.precision(), 0.9);
    EXPECT_EQ(f.duplicates, 0);
    EXPECT_LT(std::fabs(f.slope), 0.001);
    EXPECT_EQ(f.lowMassLowChargeFound, f.lowMassLowCharge);
}

// A 12+ cluster at S/N 12: the noise on its top peaks is about as large as the difference of
// neighbouring isotopes, and the best figure of merit lay one isotope low. The pattern's flanks
// tell the right placing: it is reported once, at its mass.
TEST(ThrashTruth, AClusterAtLowSignalToNoiseIsReportedAtItsIsotope) {
    SpectrumPlan plan;
    plan.seed = 7;
    plan.lowMz = 760.0;
    plan.highMz = 860.0;
    plan.given = {{9600.8, 12, 12.0}};
    const Spectrum s = makeSpectrum(plan);
    ASSERT_EQ(s.truth.size(), 1u);
    const std::vector<Report> reports = reportsOf(walkOver(s, plan));
    SCOPED_TRACE(falseReportsText(s.truth, reports));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].charge, 12);
    EXPECT_NEAR(reports[0].monoMass, s.truth[0].monoMass, 1e-5 * s.truth[0].monoMass);
}

// Full figures for the report: a tuning set and two held-out sets of other seeds.
TEST(ThrashTruth, DISABLED_FiguresOfTheTuningAndHeldOutSets) {
    auto plans = [](std::uint64_t firstSeed) {
        std::vector<SpectrumPlan> p;
        for (std::uint64_t i = 0; i < 4; ++i) {
            SpectrumPlan plan;
            plan.seed = firstSeed + i;
            plan.clusters = 60;
            p.push_back(plan);
        }
        return p;
    };
    const char* sets[] = {"tuning (seeds 1-4)", "held-out (seeds 1001-1004)", "held-out (seeds 2001-2004)"};
    const std::uint64_t seeds[] = {1, 1001, 2001};
    for (int i = 0; i < 3; ++i) {
        const Figures f = figuresOf(plans(seeds[i]));
        std::printf("%s\n%s", sets[i], figuresText(f).c_str());
    }
}

// The reports of the tuning set that are not exact, each with what it is.
TEST(ThrashTruth, DISABLED_FalseReportsOfTheTuningSet) {
    const char* env = std::getenv("QV_TRUTH_FIRST_SEED");
    const std::uint64_t first = env != nullptr ? std::strtoull(env, nullptr, 10) : 1;
    for (std::uint64_t seed = first; seed < first + 4; ++seed) {
        SpectrumPlan plan;
        plan.seed = seed;
        plan.clusters = 60;
        const Spectrum s = makeSpectrum(plan);
        std::printf("seed %llu\n%s", static_cast<unsigned long long>(seed),
                    falseReportsText(s.truth, reportsOf(walkOver(s, plan))).c_str());
    }
}
