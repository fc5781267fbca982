// Deconvolution of the displayed trace: the common mass grid, the acceptance of clusters,
// and a run over a realistic peptide spectrum against the reference computation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "deconv/deconvolution.h"
#include "spectrum/report_sink.h"
#include "synthetic_trace.h"

using namespace deconv_test;

namespace {

// Poisson isotope heights of mean lambda, scaled to `top` for the first.
std::vector<double> isotopes(int count, double lambda, double scale) {
    std::vector<double> h;
    // The Poisson terms come from the recurrence term(k+1) = term(k) x lambda / (k+1), so no
    // factorial is formed. The first height is scale x exp(-lambda): scale 1000 and lambda 1.1
    // give about 333, 366, 201.
    double term = std::exp(-lambda);
    for (int k = 0; k < count; ++k) {
        h.push_back(scale * term);
        term *= lambda / (k + 1);
    }
    return h;
}

DeconvResult run(const Trace& t, ChargeMethod method, double multiple = kDefaultSignificanceMultiple) {
    DeconvOptions options;
    options.method = method;
    options.significanceMultiple = multiple;
    SilentSink sink;
    return deconvoluteTrace(t.n(), t.x.data(), t.y.data(), options, sink);
}

std::set<int> labelledCharges(const DeconvResult& r) {
    std::set<int> z;
    for (const ClusterLabel& l : r.labels)
        z.insert(std::stoi(l.text.substr(l.text.find('(') + 1)));
    // The number after the first '(' of each label is read; stoi stops at the '+', so "(3+)" gives
    // 3. A set drops the repeats of a charge.
    return z;
}

std::size_t largestEntry(const DeconvResult& r) {
    // For an empty result this is 0, which is no valid index, so callers assert that there are
    // masses first.
    return static_cast<std::size_t>(std::max_element(r.abundances.begin(), r.abundances.end()) -
                                    r.abundances.begin());
}

// The peptide spectrum of the reference computation: neutral monoisotopic mass 2845.76 at
// charges 2 to 5.
Trace peptide() {
    std::vector<Peak> peaks;
    const std::pair<int, double> charges[] = {{2, 0.3}, {3, 1.0}, {4, 0.8}, {5, 0.35}};
    // The weights give each charge state its own height. The lightest peaks fall between about m/z
    // 1423.9 (charge 2) and 570.2 (charge 5), inside the trace's 1430 to 565.
    for (const auto& [z, w] : charges)
        append(peaks, cluster((2845.76 + z * kProtonMass) / z, z, isotopes(8, 1.58, 10000.0 * w)));
    return makeTrace(1430.0, 565.0, 0.01, peaks, 0.008, 20.0);
}

TEST(Deconvolution, PeptideSpectrumBecomesItsNeutralMass) {
    const Trace t = peptide();
    for (const ChargeMethod method : {ChargeMethod::WellResolved, ChargeMethod::Mixed}) {
        SCOPED_TRACE(static_cast<int>(method));
        const DeconvResult r = run(t, method);
        ASSERT_GE(r.masses.size(), 2u);
        EXPECT_TRUE(std::is_sorted(r.masses.begin(), r.masses.end()));
        // Reference (numpy): the most abundant neutral isotope is 2845.76 + 1.00335 =
        // 2846.76335; the grid step there is 2846.8 / ratio (ratio = 565.0 / 0.01).
        const double step = 2846.8 * 0.01 / 565.0;
        // With mean 1.58 the second isotope is the tallest (1.58 times the first, the third only
        // 1.25 times). The tolerance is one and a half grid steps, about 0.076.
        EXPECT_NEAR(r.masses[largestEntry(r)], 2846.76335, 1.5 * step);
        // Eight isotopes reach about 2845.76 + 7 x 1.00335 = 2852.8, so these bounds reject any
        // entry computed with a wrong charge, which would land far away.
        EXPECT_GE(r.masses.front(), 2845.0);
        EXPECT_LE(r.masses.back(), 2855.0);
        EXPECT_EQ(labelledCharges(r), (std::set<int>{2, 3, 4, 5}));
    }
}

TEST(Deconvolution, OneNeutralMassAtTwoChargesEndsInOneEntry) {
    // Mass 1998 at charge 2 (m/z ~1000) and charge 3 (m/z ~667), eight isotopes each.
    const double mass = 1998.0;
    auto clusterAt = [&](int z) {
        return cluster((mass + z * kProtonMass) / z, z, isotopes(9, 1.1, 1000.0));
    };
    std::vector<Peak> both = clusterAt(2);
    append(both, clusterAt(3));
    // The three traces share range and spacing, so their mass grids coincide and entries of
    // separate runs can be compared directly.
    const Trace t2 = makeTrace(1010.0, 660.0, 0.005, clusterAt(2), 0.006, 1.0);
    const Trace t3 = makeTrace(1010.0, 660.0, 0.005, clusterAt(3), 0.006, 1.0);
    const Trace t23 = makeTrace(1010.0, 660.0, 0.005, both, 0.006, 1.0);
    const DeconvResult r2 = run(t2, ChargeMethod::WellResolved);
    const DeconvResult r3 = run(t3, ChargeMethod::WellResolved);
    const DeconvResult r23 = run(t23, ChargeMethod::WellResolved);
    ASSERT_FALSE(r2.masses.empty());
    ASSERT_FALSE(r3.masses.empty());
    // The monoisotopic apex of each alone, and in the joint run the entry at that mass holds
    // both abundances.
    const std::size_t e2 = largestEntry(r2);
    const double m = r2.masses[e2];
    // Nearest entry by a plain search. It returns 0 for an empty result too, hence the assertions
    // on r2 and r3 above.
    auto entryAt = [](const DeconvResult& r, double mass) {
        std::size_t best = 0;
        for (std::size_t i = 1; i < r.masses.size(); ++i)
            if (std::fabs(r.masses[i] - mass) < std::fabs(r.masses[best] - mass))
                best = i;
        return best;
    };
    const std::size_t e3 = entryAt(r3, m);
    const std::size_t e23 = entryAt(r23, m);
    // The relative grid step is 0.005 / 660 = 7.6e-6, so a tolerance of 1e-6 accepts the same grid
    // point and rejects its neighbours.
    EXPECT_NEAR(r3.masses[e3], m, 1e-6 * m);
    EXPECT_NEAR(r23.masses[e23], m, 1e-6 * m);
    EXPECT_NEAR(r23.abundances[e23], r2.abundances[e2] + r3.abundances[e3], 0.01 * r2.abundances[e2]);
    // No second entry within a tenth of a grid step.
    const double ratio = 660.0 / 0.005;
    // Near mass 2000 a grid step is about 0.015 and the window 0.0015, so neighbouring grid points
    // stay out. The entry itself counts once; an unmerged duplicate would make it 2.
    int near = 0;
    for (double x : r23.masses)
        near += std::fabs(x - m) < 0.1 * m / ratio;
    EXPECT_EQ(near, 1);
}

// A cluster of a main peak and `extra` isotopes on its higher-m/z side at charge z, m/z 1000.
Trace smallCluster(int z, int extra, double mz = 1000.0) {
    std::vector<double> h = {1000.0};
    // The heights fall steadily from 1000 to 840, 780, 720 and so on, which keeps the first peak
    // the tallest; even the eighth extra isotope still has 420.
    for (int k = 1; k <= extra; ++k)
        h.push_back(900.0 - 60.0 * k);
    return makeTrace(mz + 4.0, mz - 4.0, 0.0005, cluster(mz, z, h), 0.0008, 1.0);
}

TEST(Deconvolution, FewIsotopesAtAHighMassAreDropped) {
    // Three isotopes taken in: 1000 x 10 > 1000 x 2^3 drops the cluster, 1000 x 2 keeps it.
    const DeconvResult r10 = run(smallCluster(10, 3), ChargeMethod::WellResolved);
    EXPECT_TRUE(r10.masses.empty());
    EXPECT_TRUE(r10.labels.empty());
    const DeconvResult r2 = run(smallCluster(2, 3), ChargeMethod::WellResolved);
    EXPECT_FALSE(r2.masses.empty());
    ASSERT_EQ(r2.labels.size(), 1u);
    // The opening parenthesis is part of the search, so a label with "(12+)" would not pass for
    // charge 2.
    EXPECT_NE(r2.labels[0].text.find("(2+)"), std::string::npos);
}

TEST(Deconvolution, EightIsotopesAreKeptAtAnyMass) {
    // Charge 30 at m/z 9000 (mass 270000 > 1000 x 2^7): 8 isotopes kept, 7 dropped.
    const DeconvResult r8 = run(smallCluster(30, 8, 9000.0), ChargeMethod::WellResolved);
    // The limit of the previous test would be 1000 x 2^8 = 256000 here, still below 270000, so the
    // cluster survives only if eight isotopes are exempt from it.
    ASSERT_EQ(r8.labels.size(), 1u);
    EXPECT_NE(r8.labels[0].text.find("(30+)"), std::string::npos);
    const DeconvResult r7 = run(smallCluster(30, 7, 9000.0), ChargeMethod::WellResolved);
    EXPECT_TRUE(r7.labels.empty());
}

TEST(Deconvolution, IsolatedPeaksGiveNothing) {
    // The peaks stand 5 m/z apart, while even at charge 1 the next isotope would be only about 1
    // m/z away, so none has a neighbour to form a cluster with.
    const Trace t =
        makeTrace(1010.0, 990.0, 0.002, {{1005.0, 1000.0}, {1000.0, 800.0}, {995.0, 600.0}}, 0.004, 2.0);
    const DeconvResult r = run(t, ChargeMethod::WellResolved);
    EXPECT_TRUE(r.masses.empty());
    EXPECT_TRUE(r.labels.empty());
}

TEST(Deconvolution, TooShortOrGridlessTracesRunNothing) {
    const double x1[] = {1000.0};
    const float y1[] = {5.0f};
    SilentSink sink;
    EXPECT_TRUE(deconvoluteTrace(1, x1, y1, DeconvOptions{}, sink).masses.empty());
    EXPECT_TRUE(deconvoluteTrace(0, x1, y1, DeconvOptions{}, sink).masses.empty());
    // The first two points share one m/z although the last spacing is a normal 1.0, so a check of
    // the last spacing alone would not notice it.
    const double flatX[] = {1000.0, 1000.0, 999.0};
    const float y3[] = {1.0f, 2.0f, 3.0f};
    EXPECT_TRUE(deconvoluteTrace(3, flatX, y3, DeconvOptions{}, sink).masses.empty());
}

TEST(Deconvolution, SinkHearsOfEachCandidateAndCanStopTheRun) {
    const Trace t = peptide();
    DeconvOptions options;
    RecordingSink sink;
    sink.stopRequested = true;
    const DeconvResult stopped = deconvoluteTrace(t.n(), t.x.data(), t.y.data(), options, sink);
    EXPECT_TRUE(stopped.masses.empty());
    // The stop is requested before the run starts, so exactly one report means it was obeyed at
    // the first candidate.
    EXPECT_EQ(sink.progressReports, 1);
}

TEST(Deconvolution, TheFirstInsignificantCandidateEndsTheRun) {
    const Trace t = peptide();
    // A multiple no candidate reaches: nothing is taken in.
    EXPECT_TRUE(run(t, ChargeMethod::Mixed, 1.0e9).masses.empty());
}

// Reference form of incorporate's merge: the first entry within 0.02 x g / ratio of each
// grid point, found by a search over all entries.
struct LinearResult {
    std::vector<double> masses;
    std::vector<float> abundances;
};

void linearIncorporate(int L, int R, const Trace& t, std::vector<std::uint16_t>& used, int z,
                       LinearResult& acc, double xLast, double ratio, float mean) {
    const int m = R - L;
    std::vector<double> M(m + 1);
    std::vector<double> A(m + 1);
    // The m/z falls with the index, so M[0] is the largest mass and M[m] the smallest. A[r] must
    // be read before the point is claimed, or every point would count as used; a point claimed
    // earlier contributes 0 and keeps its first charge.
    for (int r = 0; r <= m; ++r) {
        M[r] = (t.x[L + r] - kProtonMass) * z;
        A[r] = used[L + r] == 0 ? t.y[L + r] - mean : 0.0;
        if (used[L + r] == 0)
            used[L + r] = static_cast<std::uint16_t>(z);
    }
    // A single point spans no interval to interpolate over, but it has already been claimed above.
    if (m == 0)
        return;
    // The width in grid steps, measured with the step at the low end, plus 5 to cover the early
    // start and the far edge. Masses from 2000 to 2000.1 at ratio 132800 give 6.64 + 5, cut to 11
    // points.
    const int nGrid = static_cast<int>((M[0] - M[m]) * ratio / M[m] + 5.0);
    const double step = 1.0 / ratio + 1.0;
    // Grid points are xLast x step^k, the same for every region. The start lies 1.5 to 2.5 steps
    // below M[m] for masses well above xLast: a quotient of 10.2 gives k0 = 8.
    const int k0 = static_cast<int>(std::log(M[m] / xLast) / std::log(step) - 1.5);
    double g = xLast * std::pow(step, k0);
    for (int r = 0; r < nGrid; ++r, g *= step) {
        // G stays 0 for grid points outside the region; inside, it is interpolated linearly
        // between the two neighbouring samples.
        double G = 0.0;
        for (int s = 0; s < m; ++s)
            if (g >= M[s + 1] && g <= M[s])
                G = A[s + 1] + (A[s] - A[s + 1]) * (g - M[s + 1]) / (M[s] - M[s + 1]);
        // Equal k gives equal g up to rounding and different k lie a whole step apart, so 0.02 of
        // a step tells them apart. A grid point without a match becomes an entry even when G is 0.
        bool merged = false;
        for (std::size_t e = 0; e < acc.masses.size() && !merged; ++e)
            if (std::fabs(g - acc.masses[e]) <= 0.02 * g / ratio) {
                acc.abundances[e] += static_cast<float>(G);
                merged = true;
            }
        if (!merged) {
            acc.masses.push_back(g);
            acc.abundances.push_back(static_cast<float>(G));
        }
    }
}

TEST(Deconvolution, GridIndexMergeAgreesWithTheSearchOverAllEntries) {
    const double mass = 1998.0;
    std::vector<Peak> peaks = cluster((mass + 2 * kProtonMass) / 2, 2, isotopes(5, 1.1, 1000.0));
    append(peaks, cluster((mass + 3 * kProtonMass) / 3, 3, isotopes(5, 1.1, 700.0)));
    const Trace t = makeTrace(1004.0, 664.0, 0.005, peaks, 0.006, 1.0);
    const double xLast = t.x.back();
    const double ratio = t.x[t.x.size() - 1] / (t.x[t.x.size() - 2] - t.x[t.x.size() - 1]);
    std::vector<std::uint16_t> usedA(t.x.size(), 0);
    // Each form keeps its own claims, since sharing them would leave the second one only zeros to
    // add.
    std::vector<std::uint16_t> usedB(t.x.size(), 0);
    MassAccumulator acc(t.x.size() + 4096);
    LinearResult reference;
    // Every isotope region of both clusters, the charge-3 regions overlapping in mass with
    // the charge-2 ones, plus one region taken twice (its points then claimed).
    std::vector<std::pair<int, int>> regions;
    for (const Peak& p : peaks) {
        // The axis descends from 1004 in steps of 0.005, so a peak at m/z 1000 has index 800.
        const int c = static_cast<int>(std::llround((1004.0 - p.mz) / 0.005));
        int L = 0;
        int R = 0;
        find_peak(t.n(), t.y.data(), c, 16, 2, L, R, 5.0f);
        regions.push_back({L, R});
    }
    regions.push_back(regions.front());
    for (const auto& [L, R] : regions) {
        // The charge-2 peaks lie at m/z 1000 and above, the charge-3 ones near 667, so 900
        // separates them.
        const int z = t.x[static_cast<std::size_t>(L)] > 900.0 ? 2 : 3;
        incorporate(L, R, t.view(usedA.data()), z, acc, xLast, ratio, 0.5f);
        linearIncorporate(L, R, t, usedB, z, reference, xLast, ratio, 0.5f);
    }
    // Entries are compared index by index, so both forms must also create them in the same order.
    ASSERT_EQ(acc.masses.size(), reference.masses.size());
    for (std::size_t e = 0; e < acc.masses.size(); ++e) {
        EXPECT_DOUBLE_EQ(acc.masses[e], reference.masses[e]) << e;
        EXPECT_FLOAT_EQ(acc.abundances[e], reference.abundances[e]) << e;
    }
    EXPECT_EQ(usedA, usedB);
}

TEST(Deconvolution, OnePointRegionAddsNothingAndDroppedEntriesGo) {
    const Trace t = makeTrace(1001.0, 999.0, 0.01, {{1000.0, 100.0}}, 0.02, 0.0);
    std::vector<std::uint16_t> used(t.x.size(), 0);
    MassAccumulator acc(1000);
    EXPECT_EQ(incorporate(100, 100, t.view(used.data()), 2, acc, t.x.back(), 999.0 / 0.01, 0.0f), 0);
    const int grown = incorporate(95, 105, t.view(used.data()), 2, acc, t.x.back(), 999.0 / 0.01, 0.0f);
    EXPECT_GT(grown, 5);
    acc.truncate(2);
    EXPECT_EQ(acc.count(), 2);
    // The dropped grid points come back as new entries.
    std::fill(used.begin(), used.end(), std::uint16_t{0});
    // The claims are cleared first so that the samples count again. Two entries survived the
    // truncation, yet the same value is expected, so the return value is not a count of new
    // entries alone.
    EXPECT_EQ(incorporate(95, 105, t.view(used.data()), 2, acc, t.x.back(), 999.0 / 0.01, 0.0f), grown);
}

TEST(Deconvolution, Sort2OrdersMassesAndCarriesAbundances) {
    // Each abundance is ten times its mass, so a pair separated by the sort shows up in the second
    // comparison.
    double m[] = {3.0, 1.0, 2.0, 1.5};
    float a[] = {30.0f, 10.0f, 20.0f, 15.0f};
    sort2(4, m, a);
    EXPECT_EQ(std::vector<double>(m, m + 4), (std::vector<double>{1.0, 1.5, 2.0, 3.0}));
    EXPECT_EQ(std::vector<float>(a, a + 4), (std::vector<float>{10.0f, 15.0f, 20.0f, 30.0f}));
}

} // namespace
