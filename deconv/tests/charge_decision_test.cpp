// Charge states of the displayed trace: peak boundaries, the local threshold, the charge
// decisions and Charge & Mass, on synthetic isotope clusters.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "deconv/charge_decision.h"
#include "deconv/deconv_options.h"
#include "synthetic_trace.h"

using namespace deconv_test;

namespace {

// A resolved cluster of charge z, monoisotopic at m/z 1000, on a 0.002 m/z grid.
Trace resolvedCluster(int z, double noise = 2.0) {
    return makeTrace(1004.0, 996.0, 0.002, cluster(1000.0, z, {600.0, 1000.0, 700.0, 350.0, 120.0}), 0.004,
                     noise);
}

TEST(ChargeState, ResolvedClustersGiveTheirChargeInTheLabel) {
    for (int z = 1; z <= 5; ++z) {
        SCOPED_TRACE(z);
        const Trace t = resolvedCluster(z);
        const ChargeMassResult r = chargeAndMass(t.n(), t.x.data(), t.y.data(), kDefaultSignificanceMultiple);
        EXPECT_EQ(r.charge, z);
        // The tallest point is the second isotope's apex.
        EXPECT_NEAR(t.x[static_cast<std::size_t>(r.peak)], 1000.0 + kIsotopeSpacing / z, 0.003);
        EXPECT_EQ(r.label, clusterLabel(t.x[static_cast<std::size_t>(r.peak)], z));
        EXPECT_NEAR(r.mass, (t.x[static_cast<std::size_t>(r.peak)] - 1.0) * z, 1e-9);
        EXPECT_DOUBLE_EQ(r.top, 0.95 * t.y[static_cast<std::size_t>(r.peak)]);
        // The background line lies in the noise, the threshold above it.
        EXPECT_GT(r.mean, 0.0);
        EXPECT_LT(r.mean, 2.0);
        EXPECT_GT(r.threshold, r.mean);
    }
}

TEST(ChargeState, ChargeAndMassAnswersOnlyForAChargedClusterAboveTheNoise) {
    struct Case {
        const char* name;
        Trace trace;
        ChargeMassStatus status;
    };
    const Trace flat = makeTrace(1004.0, 996.0, 0.002, {}, 0.004, 0.0);
    const Case cases[] = {
        {"a resolved 3+ cluster", resolvedCluster(3), ChargeMassStatus::Answered},
        {"noise alone", makeTrace(1004.0, 996.0, 0.002, {}, 0.004, 2.0), ChargeMassStatus::NoCluster},
        {"a flat trace", flat, ChargeMassStatus::NoCluster},
        {"an isolated peak", makeTrace(1004.0, 996.0, 0.002, {{1000.0, 1000.0}}, 0.004, 2.0),
         ChargeMassStatus::NoCharge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ChargeMassResult r =
            chargeAndMass(c.trace.n(), c.trace.x.data(), c.trace.y.data(), kDefaultSignificanceMultiple);
        EXPECT_EQ(r.status, c.status);
    }
    // A cluster standing 10 local standard deviations above the mean needs a multiple of 10
    // or less.
    const Trace weak = makeTrace(1004.0, 996.0, 0.002, cluster(1000.0, 2, {3.0, 5.0, 3.5, 1.75}), 0.004, 2.0);
    const ChargeMassResult r =
        chargeAndMass(weak.n(), weak.x.data(), weak.y.data(), kDefaultSignificanceMultiple);
    const double multiple = (weak.y[static_cast<std::size_t>(r.peak)] - r.mean) / r.sd;
    EXPECT_EQ(chargeAndMass(weak.n(), weak.x.data(), weak.y.data(), multiple * 1.01).status,
              ChargeMassStatus::NoCluster);
    EXPECT_NE(chargeAndMass(weak.n(), weak.x.data(), weak.y.data(), multiple * 0.99).status,
              ChargeMassStatus::NoCluster);
}

TEST(ChargeState, LabelFormat) {
    EXPECT_EQ(clusterLabel(1000.5, 2), " 1999.0000 (2+)");
    EXPECT_EQ(clusterLabel(950.0, -1), " -949.0000 (-1+)");
    EXPECT_EQ(clusterLabel(950.0, 0), "    0.0000 (0+)");
}

// The realistic spectrum of the reference computation: a peptide of monoisotopic neutral
// mass 2845.76 at charges 2 to 5, eight isotopes each, on a 0.01 m/z grid with noise.
Trace peptideEnvelope() {
    std::vector<Peak> peaks;
    const double lambda = 1.58;
    const std::pair<int, double> charges[] = {{2, 0.3}, {3, 1.0}, {4, 0.8}, {5, 0.35}};
    for (const auto& [z, weight] : charges) {
        std::vector<double> heights;
        double term = std::exp(-lambda);
        for (int k = 0; k < 8; ++k) {
            heights.push_back(10000.0 * weight * term);
            term *= lambda / (k + 1);
        }
        append(peaks, cluster((2845.76 + z * kProtonMass) / z, z, heights));
    }
    return makeTrace(1430.0, 565.0, 0.01, peaks, 0.008, 20.0);
}

TEST(ChargeState, ChargeAndMassOfAPeptideEnvelopeMatchesTheReference) {
    const Trace t = peptideEnvelope();
    ASSERT_EQ(t.n(), 86501);
    const ChargeMassResult r = chargeAndMass(t.n(), t.x.data(), t.y.data(), kDefaultSignificanceMultiple);
    // Reference (numpy): the tallest point is index 48007 at m/z 949.93, charge 3.
    EXPECT_EQ(r.peak, 48007);
    EXPECT_EQ(r.charge, 3);
    EXPECT_EQ(r.label, " 2846.7900 (3+)");
}

TEST(ChargeState, FlatTraceHasNoValleyNoNeighbourAndItsValueAsThreshold) {
    const Trace t = makeTrace(1010.0, 1000.0, 0.01, {}, 1.0, 0.0);
    std::vector<float> flat(t.y.size(), 5.0f);
    int L = 0;
    int R = 0;
    find_peak(t.n(), flat.data(), 500, 16, 2, L, R, 5.0f);
    EXPECT_EQ(L, 484);
    EXPECT_EQ(R, 516);
    find_peak(t.n(), flat.data(), 3, 16, 2, L, R, 5.0f);
    EXPECT_EQ(L, 0);
    EXPECT_EQ(R, 19);
    find_peak(t.n(), flat.data(), t.n() - 4, 16, 2, L, R, 5.0f);
    EXPECT_EQ(L, t.n() - 20);
    EXPECT_EQ(R, t.n() - 1);

    const ChargeMassResult r = chargeAndMass(t.n(), t.x.data(), flat.data(), kDefaultSignificanceMultiple);
    EXPECT_EQ(r.peak, 0);
    EXPECT_DOUBLE_EQ(r.threshold, 5.0);
    EXPECT_EQ(r.charge, -1);
}

TEST(ChargeState, PeakBoundariesAreTheFirstDeepValleys) {
    // Two peaks with a valley of 1 between them at index 5; a level above the valley ends
    // the side there.
    const std::vector<float> y = {0, 2, 5, 9, 4, 1, 3, 8, 3, 0.5f, 0.2f, 0.1f};
    int L = 0;
    int R = 0;
    find_peak(static_cast<int>(y.size()), y.data(), 7, 16, 2, L, R, 2.0f);
    EXPECT_EQ(L, 5);
    EXPECT_EQ(R, 11);
    find_peak(static_cast<int>(y.size()), y.data(), 3, 16, 2, L, R, 2.0f);
    EXPECT_EQ(L, 0);
    EXPECT_EQ(R, 5);
    // No range: the defaults.
    find_peak(static_cast<int>(y.size()), y.data(), 3, 0, 2, L, R, 2.0f);
    EXPECT_EQ(L, 3);
    EXPECT_EQ(R, 3);
}

TEST(ChargeState, IsolatedPeakHasNoCharge) {
    const Trace t = makeTrace(1004.0, 996.0, 0.002, {{1000.0, 1000.0}}, 0.004, 2.0);
    const ChargeMassResult r = chargeAndMass(t.n(), t.x.data(), t.y.data(), kDefaultSignificanceMultiple);
    EXPECT_EQ(r.charge, -1);
    EXPECT_NEAR(r.mass, -(t.x[static_cast<std::size_t>(r.peak)] - 1.0), 1e-9);
}

TEST(ChargeState, NeighbourOnOneSideBoundsTheCharge) {
    // Only higher-m/z isotopes: the lower side has no neighbour, the higher side bounds.
    const Trace t = makeTrace(1004.0, 996.0, 0.002, cluster(1000.0, 3, {1000.0, 700.0, 350.0}), 0.004, 2.0);
    EXPECT_EQ(chargeAndMass(t.n(), t.x.data(), t.y.data(), kDefaultSignificanceMultiple).charge, 3);
}

TEST(ChargeState, ABoundAbove32ScoresThirtyTwoCharges) {
    // Charge 32: neighbours 0.0314 apart bound the charges at trunc(1/0.0314 + 2) = 33, cut
    // to 32, and 32 is scored and found. Charge 40 (bound 41): the best of 1..32 is not 40.
    const Trace t32 =
        makeTrace(1001.0, 999.0, 0.0005, cluster(1000.0, 32, {500, 900, 1000, 800, 500, 250}), 0.0008, 1.0);
    EXPECT_EQ(chargeAndMass(t32.n(), t32.x.data(), t32.y.data(), kDefaultSignificanceMultiple).charge, 32);
    const Trace t40 =
        makeTrace(1001.0, 999.0, 0.0005, cluster(1000.0, 40, {500, 900, 1000, 800, 500, 250}), 0.0008, 1.0);
    const int z = chargeAndMass(t40.n(), t40.x.data(), t40.y.data(), kDefaultSignificanceMultiple).charge;
    EXPECT_LE(z, 32);
}

TEST(ChargeState, ATieReportsTheLowerCharge) {
    // Plateaus at -1.0 and +0.5 m/z from a narrow peak: charge 1 reaches only the lower one,
    // charge 2 only the higher one, each with the same height, so both score ln(h / T).
    Trace t = makeTrace(1003.0, 997.0, 0.001, {{1000.0, 1000.0}}, 0.002, 0.0);
    for (std::size_t i = 0; i < t.x.size(); ++i) {
        const double d = t.x[i] - 1000.0;
        if ((d > -1.05 && d < -0.95) || (d > 0.45 && d < 0.55))
            t.y[i] = 300.0f;
        else if (std::fabs(d) > 0.02)
            t.y[i] = 1.0f + static_cast<float>(i % 3);
    }
    const ClusterTrace view = t.view();
    int p = 0;
    for (int i = 1; i < t.n(); ++i)
        if (t.y[static_cast<std::size_t>(i)] > t.y[static_cast<std::size_t>(p)])
            p = i;
    const double T = 10.0;
    EXPECT_DOUBLE_EQ(score_low_charge(view, p, 1, T, 2), score_low_charge(view, p, 2, T, 2));
    EXPECT_GT(score_low_charge(view, p, 1, T, 2), 0.0);
    EXPECT_EQ(determine_low_charge(view, p, T, 2), 1);
}

TEST(ChargeState, TallestPointAtEitherEndStopsTheSearchAtTheEnd) {
    for (const bool first : {true, false}) {
        SCOPED_TRACE(first);
        const Trace t = makeTrace(1001.0, 999.0, 0.002, {{first ? 1001.0 : 999.0, 1000.0}}, 0.004, 1.0);
        const ChargeMassResult r = chargeAndMass(t.n(), t.x.data(), t.y.data(), kDefaultSignificanceMultiple);
        EXPECT_EQ(r.peak, first ? 0 : t.n() - 1);
        EXPECT_EQ(r.charge, -1);
    }
}

TEST(ChargeState, ClaimedIsotopesCountHalfTheThresholdInModeZero) {
    const Trace t = resolvedCluster(2, 0.0);
    std::vector<std::uint16_t> used(t.x.size(), 0);
    const ClusterTrace free = t.view(used.data());
    int p = 0;
    for (int i = 1; i < t.n(); ++i)
        if (t.y[static_cast<std::size_t>(i)] > t.y[static_cast<std::size_t>(p)])
            p = i;
    const double before = score_low_charge(free, p, 2, 50.0, 0);
    EXPECT_GT(before, 0.0);
    std::fill(used.begin(), used.end(), std::uint16_t{2});
    EXPECT_DOUBLE_EQ(score_low_charge(free, p, 2, 50.0, 0), 0.0);
    EXPECT_DOUBLE_EQ(score_low_charge(free, p, 2, 50.0, 1), before);
}

TEST(ChargeState, UnresolvedEnvelopeScoresItsChargeStates) {
    // One neutral mass 10000 at charges 8 to 12 as single broad peaks: charge 10 at its m/z
    // finds its neighbours 9 and 11, and the Poorly Resolved decision picks it.
    std::vector<Peak> peaks;
    for (int z = 8; z <= 12; ++z)
        peaks.push_back({(10000.0 + z * kProtonMass) / z, 1000.0 - 100.0 * std::abs(z - 10)});
    const Trace t = makeTrace(1300.0, 800.0, 0.01, peaks, 0.05, 2.0);
    int p = 0;
    for (int i = 1; i < t.n(); ++i)
        if (t.y[static_cast<std::size_t>(i)] > t.y[static_cast<std::size_t>(p)])
            p = i;
    const ClusterTrace view = t.view();
    EXPECT_NEAR(t.x[static_cast<std::size_t>(p)], (10000.0 + 10 * kProtonMass) / 10, 0.01);
    EXPECT_GT(score_high_charge(view, p, 10, 50.0, 100.0), score_high_charge(view, p, 7, 50.0, 100.0));
    EXPECT_EQ(determine_high_charge(view, p, 50.0, 50.0, 100.0), 10);
    // Above the peak: -1; no charge below the limit: 0.
    EXPECT_EQ(determine_high_charge(view, p, 5000.0, 50.0, 100.0), -1);
    EXPECT_EQ(determine_high_charge(view, p, 50.0, -100.0, 100.0), 0);
}

TEST(ChargeState, HeightLookUpTakesTheLargestFreePointWithinTheAccuracy) {
    const Trace t = makeTrace(1000.5, 999.5, 0.01, {{1000.0, 100.0}}, 0.02, 0.0);
    std::vector<std::uint16_t> used(t.x.size(), 0);
    const int centre = 50; // m/z 1000.0
    const int off = 52;    // 0.02 lower
    // 100 ppm of 999.98 is 0.1 m/z: the apex is within reach.
    EXPECT_NEAR(get_max_height(t.view(used.data()), off, 1.0f, 100.0), 100.0, 1e-4);
    // 5 ppm (0.005): only the point itself.
    EXPECT_NEAR(get_max_height(t.view(used.data()), off, 1.0f, 5.0), t.y[off], 1e-6);
    used[centre] = 3;
    used[off] = 3;
    EXPECT_LT(get_max_height(t.view(used.data()), off, 1.0f, 100.0), 100.0);
    EXPECT_NEAR(get_max_height(t.view(used.data()), off, 1.0f, 0.0), 1.0, 0.0);
}

TEST(ChargeState, ThresholdOfNegativeValuesEnds) {
    // A window of values at or below 0 besides one peak: the estimate ends (no endless
    // removal of the same peak).
    std::vector<float> y(200, -1.0f);
    y[100] = 50.0f;
    double mean = 0.0;
    double sd = 0.0;
    const double T = auto_find_threshold(200, y.data(), 0, 199, mean, sd);
    EXPECT_DOUBLE_EQ(mean, -1.0);
    EXPECT_DOUBLE_EQ(sd, 0.0);
    EXPECT_GE(T, -1.0);
}

TEST(ChargeState, MzTraceMustBeFiniteAndFalling) {
    const double good[] = {3.0, 2.0, 1.0};
    const double rising[] = {1.0, 2.0, 3.0};
    const double equal[] = {3.0, 3.0, 1.0};
    const double infinite[] = {INFINITY, 2.0, 1.0};
    EXPECT_TRUE(isMzTrace(3, good));
    EXPECT_FALSE(isMzTrace(3, rising));
    EXPECT_FALSE(isMzTrace(3, equal));
    EXPECT_FALSE(isMzTrace(3, infinite));
    EXPECT_FALSE(isMzTrace(0, good));
    // The tools work on the tail behind points that are not.
    EXPECT_EQ(mzTraceStart(3, good), 0);
    EXPECT_EQ(mzTraceStart(3, infinite), 1);
    EXPECT_EQ(mzTraceStart(3, rising), 2);
    const double lastInfinite[] = {3.0, 2.0, INFINITY};
    EXPECT_EQ(mzTraceStart(3, lastInfinite), 3);
    EXPECT_EQ(mzTraceStart(0, good), 0);
}

} // namespace
