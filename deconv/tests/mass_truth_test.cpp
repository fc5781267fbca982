// Mass Determination, Charge & Mass and the deconvolution held against windows whose content is
// known: single clusters of averagine molecules whose isotope peaks come from exact isotope
// masses and abundances (not from the program's model), charges 1 to 40, and stretches of noise
// alone. The quick tests take a few windows each; the figures of larger sets come from the
// disabled tests, run with --gtest_also_run_disabled_tests.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "deconv/charge_decision.h"
#include "deconv/deconvolution.h"
#include "deconv/mass_determination.h"
#include "deconv/tests/cluster_windows.h"
#include "deconv/tests/model_pattern.h"
#include "peaks/peak_picker.h"
#include "spectrum/report_sink.h"

using namespace cluster_windows;
using exact_clusters::NoiseForm;

namespace {

MassDeterminationResult determine(const ClusterWindow& w, int maxCharge) {
    IsotopeModelOptions options;
    options.maxCharge = maxCharge;
    return determineMass(w.lowMz, w.highMz, w.record, cluster_test::shippedTable(), options,
                         w.record.trapVoltage);
}

double ppm(double mass, double truth) {
    return 1e6 * (mass - truth) / truth;
}

// The label count of Charge & Mass and of each deconvolution on a displayed trace.
struct Labels {
    bool chargeAndMass = false;
    ChargeMassStatus status = ChargeMassStatus::NoCluster;
    std::array<std::vector<ClusterLabel>, 3> deconvolute; // Well Resolved, Poorly Resolved, Mixed
};

Labels labelsOf(const DisplayedTrace& t) {
    Labels l;
    const ChargeMassResult r = chargeAndMass(t.n(), t.x.data(), t.y.data(), kDefaultSignificanceMultiple);
    l.status = r.status;
    l.chargeAndMass = r.status == ChargeMassStatus::Answered;
    const ChargeMethod methods[] = {ChargeMethod::WellResolved, ChargeMethod::PoorlyResolved,
                                    ChargeMethod::Mixed};
    for (std::size_t m = 0; m < 3; ++m) {
        DeconvOptions options;
        options.method = methods[m];
        SilentSink sink;
        l.deconvolute[m] = deconvoluteTrace(t.n(), t.x.data(), t.y.data(), options, sink).labels;
    }
    return l;
}

int labelCharge(const std::string& label) {
    return std::atoi(label.c_str() + label.find('(') + 1);
}

// A displayed window of noise alone, width 2 to 2 x 10^spread m/z between m/z lowest and 1800.
struct NoiseWindow {
    SpectrumRecord record;
    DisplayedTrace trace;
};

NoiseWindow noiseWindow(std::uint64_t seed, NoiseForm form, double lowest = 450.0, double spread = 1.0) {
    exact_clusters::Random rnd(seed);
    const double width = 2.0 * std::pow(10.0, spread * rnd.uniform());
    const double low = lowest + (1800.0 - lowest - width) * rnd.uniform();
    NoiseWindow w;
    w.record = noiseRecord(seed, low - 5.0, low + width + 5.0, form);
    w.trace = displayedTrace(w.record, low, low + width);
    return w;
}

} // namespace

// Clusters above Maximum Charge 10: the charge estimate cannot reach their charge and lands on a
// lower one; the answer is given with the caution that the charge may exceed Maximum Charge.
TEST(MassTruth, ClustersAboveMaximumChargeAreAnsweredWithTheChargeCaution) {
    const ClusterCase cases[] = {{8387.9, 12, 100.0, 31}, {15000.0, 20, 100.0, 32}, {20000.0, 26, 100.0, 33}};
    for (const ClusterCase& c : cases) {
        SCOPED_TRACE(c.charge);
        const MassDeterminationResult r = determine(clusterWindow(c), 10);
        ASSERT_EQ(r.status, MassStatus::Done);
        EXPECT_GE(r.charge, 1);
        EXPECT_LE(r.charge, 10);
        EXPECT_TRUE(r.chargeMayExceedMaximum());
        EXPECT_EQ(r.maxCharge, 10);
    }
}

// A 1+ cluster of 1.5 kDa: the charge estimate leaves charge 1 out of both its scores and lands on
// a multiple; the fitted isotope peaks between the cluster's fall on the noise, and the answer
// carries the caution that the charge may be too high.
TEST(MassTruth, AChargeAMultipleOfTheClustersIsAnsweredWithTheCaution) {
    const MassDeterminationResult r = determine(clusterWindow({1500.0, 1, 100.0, 57}), 40);
    ASSERT_EQ(r.status, MassStatus::Done);
    EXPECT_GT(r.charge, 1);
    EXPECT_TRUE(r.chargeMayBeTooHigh());
}

// The same 12+ cluster with Maximum Charge 40: its charge, its monoisotopic mass within 2 ppm,
// no caution.
TEST(MassTruth, ATwelvePlusClusterWithinMaximumChargeHasItsChargeAndMass) {
    const ClusterWindow w = clusterWindow({8387.9, 12, 100.0, 31});
    const MassDeterminationResult r = determine(w, 40);
    ASSERT_EQ(r.status, MassStatus::Done);
    EXPECT_EQ(r.charge, 12);
    EXPECT_NEAR(ppm(r.monoMass, w.truth.monoMass), 0.0, 2.0);
    EXPECT_FALSE(r.chargeMayExceedMaximum());
    EXPECT_FALSE(r.chargeMayBeTooHigh());
    EXPECT_FALSE(r.unreliable);
}

// The most abundant m/z is the apex of that peak as the peak picker finds it, not its tallest
// data point: a 5+ cluster at S/N 100, where a data point is about 0.8 ppm wide.
TEST(MassTruth, TheMostAbundantMzIsThePeakPickersApex) {
    ClusterWindow w = clusterWindow({4000.0, 5, 100.0, 34});
    const MassDeterminationResult r = determine(w, 10);
    ASSERT_EQ(r.status, MassStatus::Done);
    ASSERT_EQ(r.charge, 5);
    ASSERT_EQ(r.mostAbundant, w.truth.mostAbundant);
    const double truthMz = w.truth.peaks[static_cast<std::size_t>(w.truth.mostAbundant)].first;
    EXPECT_NEAR(ppm(r.mostAbundantMz, truthMz), 0.0, 0.1);
    // The peak picker over the same peak gives the same m/z.
    PeakPickOptions pick;
    pick.startMz = truthMz - 0.05;
    pick.endMz = truthMz + 0.05;
    pick.peakThreshold = 50.0;
    pick.noiseThreshold = 20.0;
    ASSERT_EQ(pickPeaks(w.record, pick), 1);
    EXPECT_NEAR(r.mostAbundantMz, w.record.peaks[0].mz, 1e-9 * truthMz);
    EXPECT_NEAR(r.mostAbundantPoint, w.record.peaks[0].position, 1e-9);
    EXPECT_NEAR(ppm(r.monoMass, w.truth.monoMass), 0.0, 2.0);
}

// A cluster whose isotope after the most abundant stands 1.82 times the cluster's top higher
// than the model has it fits at RL 0.85: the answer stands, with its RL and the caution.
TEST(MassTruth, AFitBelowNinetyPercentIsAnsweredWithItsReliabilityAndTheFitCaution) {
    ClusterWindow w = clusterWindow({4000.0, 5, 100.0, 7});
    const auto& next = w.truth.peaks[static_cast<std::size_t>(w.truth.mostAbundant + 1)];
    addPeak(w.record, next.first, 182.0);
    const MassDeterminationResult r = determine(w, 40);
    ASSERT_EQ(r.status, MassStatus::Done);
    EXPECT_EQ(r.charge, 5);
    EXPECT_NEAR(r.reliability, 85.0, 2.0);
    EXPECT_TRUE(r.unreliable);
    EXPECT_FALSE(r.chargeMayExceedMaximum());
    EXPECT_NEAR(ppm(r.monoMass, w.truth.monoMass), 0.0, 2.0);
}

// Noise alone, between the cursors or on display: no answer, no label, and from Charge & Mass
// the message for no cluster (a rare magnitude-noise spike above the noise, with no isotope
// beside it, has no charge instead).
TEST(MassTruth, NoiseAloneGetsNoAnswerAndNoLabel) {
    for (const NoiseForm form : {NoiseForm::Gaussian, NoiseForm::Magnitude}) {
        SCOPED_TRACE(static_cast<int>(form));
        int labelled = 0;
        int noCluster = 0;
        for (std::uint64_t seed = 1; seed <= 100; ++seed) {
            const NoiseWindow w = noiseWindow(9100 + seed, form, 900.0, 0.4);
            const Labels l = labelsOf(w.trace);
            int deconvoluted = 0;
            for (const auto& labels : l.deconvolute)
                deconvoluted += labels.empty() ? 0 : 1;
            labelled += l.chargeAndMass || deconvoluted > 0 ? 1 : 0;
            noCluster += l.status == ChargeMassStatus::NoCluster ? 1 : 0;
            if (seed <= 10) {
                ClusterWindow cursors;
                cursors.record = w.record;
                cursors.lowMz = w.trace.x.back();
                cursors.highMz = w.trace.x.front();
                EXPECT_EQ(determine(cursors, 10).status, MassStatus::NoCluster) << seed;
            }
        }
        EXPECT_LE(labelled, 1);
        EXPECT_GE(noCluster, 99);
    }
}

// The same tools on the displayed range around clusters that stand well above the noise: each
// labelled at its charge (Poorly Resolved looks for other charge states, which these lack).
TEST(MassTruth, ChargeToolsLabelClustersAboveTheNoise) {
    const ClusterCase cases[] = {
        {1500.0, 1, 30.0, 41}, {3000.0, 3, 20.0, 42}, {9000.0, 9, 50.0, 43}, {14000.0, 20, 40.0, 44}};
    for (const ClusterCase& c : cases) {
        SCOPED_TRACE(c.charge);
        const ClusterWindow w = clusterWindow(c);
        const Labels l = labelsOf(displayedTrace(w.record, w.lowMz - 1.0, w.highMz + 1.0));
        EXPECT_EQ(l.status, ChargeMassStatus::Answered);
        for (std::size_t m : {0u, 2u}) {
            ASSERT_FALSE(l.deconvolute[m].empty()) << m;
            EXPECT_EQ(labelCharge(l.deconvolute[m].front().text), c.charge) << m;
        }
    }
}

// ---------------------------------------------------------------- figures

namespace {

// Counts of one bin of Mass Determination's answers.
struct Tally {
    int clusters = 0;
    int answered = 0;
    int rightCharge = 0;      // answered at the true charge
    int within2ppm = 0;       // answered at the true charge with the mass within 2 ppm
    int isotopeOff = 0;       // answered at the true charge a whole isotope off
    int chargeCautioned = 0;  // answered with the caution that the charge may exceed Maximum Charge
    int fitCautioned = 0;     // answered with the caution that the fit is not reliable
    int highCautioned = 0;    // answered with the caution that the charge may be too high
    int wrongUncautioned = 0; // answered at a wrong charge without a caution on the charge
    int refused = 0;          // no answer
    int aboveUncautioned = 0; // answered above Maximum Charge without the charge caution
};

struct MassFigures {
    std::array<Tally, 4> byCharge{}; // 1-4, 5-10, 11-20, 21-40
    std::array<Tally, 4> bySnr{};    // 3-10, 10-30, 30-100, 100-300
    Tally all;
    // Answered at the true charge and isotope at S/N 30 and above, and those off by more than 2 ppm.
    int rightAbove30 = 0;
    int offAbove30 = 0;
};

int chargeBin(int z) {
    return z <= 4 ? 0 : z <= 10 ? 1 : z <= 20 ? 2 : 3;
}
int snrBin(double s) {
    return s < 10.0 ? 0 : s < 30.0 ? 1 : s < 100.0 ? 2 : 3;
}

void add(MassFigures& f, const TrueCluster& t, const MassDeterminationResult& r, int maxCharge) {
    const bool answered = r.status == MassStatus::Done;
    const bool right = answered && r.charge == t.charge;
    const double error = ppm(r.monoMass, t.monoMass);
    const bool exact = right && std::fabs(error) <= 2.0;
    const bool isotope = right && std::fabs(r.monoMass - t.monoMass) > 0.5;
    for (Tally* b : {&f.all, &f.byCharge[static_cast<std::size_t>(chargeBin(t.charge))],
                     &f.bySnr[static_cast<std::size_t>(snrBin(t.snr))]}) {
        ++b->clusters;
        b->answered += answered ? 1 : 0;
        b->rightCharge += right ? 1 : 0;
        b->within2ppm += exact ? 1 : 0;
        b->isotopeOff += isotope ? 1 : 0;
        b->chargeCautioned += answered && r.chargeMayExceedMaximum() ? 1 : 0;
        b->fitCautioned += answered && r.unreliable ? 1 : 0;
        b->highCautioned += answered && r.chargeMayBeTooHigh() ? 1 : 0;
        b->wrongUncautioned +=
            answered && !right && !r.chargeMayExceedMaximum() && !r.chargeMayBeTooHigh() ? 1 : 0;
        b->refused += answered ? 0 : 1;
        b->aboveUncautioned += answered && t.charge > maxCharge && !r.chargeMayExceedMaximum() ? 1 : 0;
    }
    if (right && !isotope && t.snr >= 30.0) {
        ++f.rightAbove30;
        f.offAbove30 += exact ? 0 : 1;
    }
}

std::string tallyText(const char* name, const Tally& t) {
    char line[320];
    std::snprintf(
        line, sizeof line,
        "  %-12s clusters %4d answered %4d right z %4d (within 2 ppm %4d, isotope off %3d) "
        "cautioned: above max %4d too high %3d fit %3d | refused %4d | above max uncautioned %3d, wrong "
        "charge uncautioned %3d\n",
        name, t.clusters, t.answered, t.rightCharge, t.within2ppm, t.isotopeOff, t.chargeCautioned,
        t.highCautioned, t.fitCautioned, t.refused, t.aboveUncautioned, t.wrongUncautioned);
    return line;
}

std::string figuresText(const MassFigures& f) {
    std::string s = tallyText("all", f.all);
    const char* cn[] = {"z 1-4", "z 5-10", "z 11-20", "z 21-40"};
    const char* sn[] = {"S/N 3-10", "S/N 10-30", "S/N 30-100", "S/N 100-300"};
    for (std::size_t b = 0; b < 4; ++b)
        s += tallyText(cn[b], f.byCharge[b]);
    for (std::size_t b = 0; b < 4; ++b)
        s += tallyText(sn[b], f.bySnr[b]);
    char line[160];
    std::snprintf(line, sizeof line,
                  "  right charge and isotope at S/N >= 30: %d, mass off by more than 2 ppm: %d\n",
                  f.rightAbove30, f.offAbove30);
    return s + line;
}

// A set of clusters: charges 1 to 40 in turn, masses log-uniform where the charge puts the
// cluster between m/z 450 and 1800 (1 to 30 kDa), S/N log-uniform from 3 to 300.
std::vector<ClusterCase> clusterCases(std::uint64_t firstSeed, int count) {
    exact_clusters::Random rnd(firstSeed);
    std::vector<ClusterCase> cases;
    for (int i = 0; i < count; ++i) {
        ClusterCase c;
        c.charge = 1 + i % 40;
        const double lo = std::max(1000.0, 450.0 * c.charge);
        const double hi = std::min(30000.0, 1800.0 * c.charge);
        c.mass = lo * std::pow(hi / lo, rnd.uniform());
        c.snr = 3.0 * std::pow(100.0, rnd.uniform());
        c.seed = firstSeed * 100000 + static_cast<std::uint64_t>(i);
        cases.push_back(c);
    }
    return cases;
}

// What Charge & Mass and each deconvolution label on the displayed range around one cluster.
struct LabelTally {
    int clusters = 0;
    int chargeAndMassRight = 0;       // labelled at the cluster's charge
    int chargeAndMassWrong = 0;       // labelled at another charge
    std::array<int, 3> deconvRight{}; // a label at the cluster's charge
    std::array<int, 3> deconvWrong{}; // labels only at other charges
};

void addLabels(LabelTally& t, const ClusterWindow& w, const Labels& l, int chargeOfLabel) {
    ++t.clusters;
    if (l.chargeAndMass)
        ++(chargeOfLabel == w.truth.charge ? t.chargeAndMassRight : t.chargeAndMassWrong);
    for (std::size_t m = 0; m < 3; ++m) {
        bool right = false;
        for (const ClusterLabel& label : l.deconvolute[m])
            right = right || labelCharge(label.text) == w.truth.charge;
        if (right)
            ++t.deconvRight[m];
        else if (!l.deconvolute[m].empty())
            ++t.deconvWrong[m];
    }
}

std::string labelText(const char* name, const LabelTally& t) {
    char line[300];
    std::snprintf(
        line, sizeof line,
        "  %-12s clusters %4d | Charge & Mass right %4d wrong %4d | Well Resolved right %4d wrong %4d | "
        "Poorly Resolved right %4d wrong %4d | Mixed right %4d wrong %4d\n",
        name, t.clusters, t.chargeAndMassRight, t.chargeAndMassWrong, t.deconvRight[0], t.deconvWrong[0],
        t.deconvRight[1], t.deconvWrong[1], t.deconvRight[2], t.deconvWrong[2]);
    return line;
}

} // namespace

// Figures of Mass Determination over a tuning set and a held-out set of clusters, at Maximum
// Charge 10 and 40.
TEST(MassTruth, DISABLED_FiguresOfMassDetermination) {
    const char* names[] = {"tuning (seed 11)", "held-out (seed 12)"};
    const std::uint64_t seeds[] = {11, 12};
    for (std::size_t set = 0; set < 2; ++set) {
        const std::vector<ClusterCase> cases = clusterCases(seeds[set], 400);
        std::array<MassFigures, 2> f;
        const int maxCharges[] = {10, 40};
        for (const ClusterCase& c : cases) {
            const ClusterWindow w = clusterWindow(c);
            for (std::size_t m = 0; m < 2; ++m)
                add(f[m], w.truth, determine(w, maxCharges[m]), maxCharges[m]);
        }
        for (std::size_t m = 0; m < 2; ++m)
            std::printf("%s, Maximum Charge %d\n%s", names[set], maxCharges[m], figuresText(f[m]).c_str());
    }
}

// Figures of Charge & Mass and the deconvolution on windows of noise alone, of each form.
TEST(MassTruth, DISABLED_FiguresOnNoise) {
    const char* forms[] = {"Gaussian", "magnitude", "smoothed magnitude"};
    for (const NoiseForm form : {NoiseForm::Gaussian, NoiseForm::Magnitude, NoiseForm::SmoothedMagnitude})
        for (std::uint64_t seed : {21, 22}) {
            int windows = 0, chargeAndMass = 0;
            std::array<int, 3> deconvolute{};
            for (int i = 0; i < 250; ++i) {
                const NoiseWindow w = noiseWindow(seed * 100000 + static_cast<std::uint64_t>(i), form);
                const Labels l = labelsOf(w.trace);
                ++windows;
                chargeAndMass += l.chargeAndMass ? 1 : 0;
                for (std::size_t m = 0; m < 3; ++m)
                    deconvolute[m] += l.deconvolute[m].empty() ? 0 : 1;
            }
            std::printf("%s noise (seed %llu): %d windows; labelled by Charge & Mass %d, Deconvolute > Well "
                        "Resolved %d, Poorly Resolved %d, Mixed %d\n",
                        forms[static_cast<int>(form)], static_cast<unsigned long long>(seed), windows,
                        chargeAndMass, deconvolute[0], deconvolute[1], deconvolute[2]);
        }
}

// Figures of Charge & Mass and the deconvolution on the displayed range around single clusters.
TEST(MassTruth, DISABLED_FiguresOfTheChargeToolsOnClusters) {
    const std::vector<ClusterCase> cases = clusterCases(13, 400);
    std::array<LabelTally, 4> byCharge{};
    std::array<LabelTally, 4> bySnr{};
    LabelTally all;
    for (const ClusterCase& c : cases) {
        const ClusterWindow w = clusterWindow(c);
        const DisplayedTrace d = displayedTrace(w.record, w.lowMz - 1.0, w.highMz + 1.0);
        const Labels l = labelsOf(d);
        const int charge = chargeAndMass(d.n(), d.x.data(), d.y.data(), kDefaultSignificanceMultiple).charge;
        for (LabelTally* t : {&all, &byCharge[static_cast<std::size_t>(chargeBin(c.charge))],
                              &bySnr[static_cast<std::size_t>(snrBin(c.snr))]})
            addLabels(*t, w, l, charge);
    }
    std::string s = labelText("all", all);
    const char* cn[] = {"z 1-4", "z 5-10", "z 11-20", "z 21-40"};
    const char* sn[] = {"S/N 3-10", "S/N 10-30", "S/N 30-100", "S/N 100-300"};
    for (std::size_t b = 0; b < 4; ++b)
        s += labelText(cn[b], byCharge[b]);
    for (std::size_t b = 0; b < 4; ++b)
        s += labelText(sn[b], bySnr[b]);
    std::printf("clusters (seed 13)\n%s", s.c_str());
}
