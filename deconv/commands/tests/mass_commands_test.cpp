// Analyze > Mass Determination and Spectrum Properties on real spectrum windows: the cluster
// result panel's texts and graph, the table file's refusals, and the options panel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "deconv/averagine.h"
#include "deconv/commands/commands.h"
#include "deconv/commands/mass_commands.h"
#include "deconv/commands/tests/deconv_window_test.h"
#include "deconv/tests/cluster_record.h"
#include "deconv/tests/cluster_windows.h"
#include "platform/os/folders.h"
#include "platform/os/testing.h"
#include "platform/ui/callbacks.h"
#include "program/deconv_state.h"
#include "windows/tests/window_test_env.h"

#include "panels/deconv.h"

namespace {

// Each test builds a spectrum window, brackets a cluster with the cursors, runs
// massDeterminationCommand() and reads the answer back as the texts and plots of the result panel.
// Nothing is taken from the fit directly except the globals it leaves, such as gFittedPattern and
// gThrashStop. The panels' texts are therefore part of what is checked, down to their prefixes and
// decimals.
class MassCommandsTest : public deconv_test::DeconvWindowTest {
protected:
    // An ASSERT that fails in the base SetUp() returns from that function alone, so the fatal
    // failure has to be asked for here before the panels are used.
    void SetUp() override {
        DeconvWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_GT(gSpecPropsPanel, 0);
    }

    static AveragineTable shippedTable() { return programTable(); }

    // A window showing a model cluster of charge z at mono (peaks of width sigma).
    SpectrumSlot& clusterWindow(double mono, int z, double sigma) {
        // The pattern comes from the same averagine table the command reads, so the fit meets a
        // cluster its own model can reproduce. Its length is kept in peaks_ for placing the
        // right-hand cursor.
        const std::vector<double> pattern = patternOf(shippedTable(), mono, z);
        peaks_ = static_cast<int>(pattern.size());
        SpectrumRecord r =
            cluster_test::clusterRecord(cluster_test::clusterPeaks(mono, z, pattern, 1000.0), sigma);
        r.pointCount = cluster_test::kPoints;
        return open(0, std::move(r));
    }

    static std::string text(int control) {
        std::string value;
        ui::getCtrlVal(gClusterResultPanel, control, value);
        return value;
    }
    // The value behind a label such as "Charge: 2". A wrong prefix is recorded without ending the
    // test, and a text shorter than the prefix makes substr() throw. std::stod stops at the first
    // character that is not part of the number, so "RL value: 85.1%" gives 85.1.
    static double number(int control, const std::string& prefix) {
        const std::string value = text(control);
        EXPECT_EQ(value.rfind(prefix, 0), 0u) << value;
        return std::stod(value.substr(prefix.size()));
    }
    static int plotCount() {
        int n = 0;
        ui::getNumPlots(gClusterResultPanel, VIEWCLUSTER_GRAPH, n);
        return n;
    }

    // Number of peaks in the last cluster made by clusterWindow(); 0 before that, so cursors must
    // be computed after the window is opened.
    int peaks_ = 0;
};

} // namespace

TEST_F(MassCommandsTest, ACursorBracketedClusterIsReportedOnTheResultPanel) {
    const double mono = 1200.2;
    const int z = 2;
    SpectrumSlot& slot = clusterWindow(mono, z, 0.03);
    const double low = mono - 0.5;
    // The last peak lies peaks_ - 1 spacings above mono, so this end is one spacing and a further
    // 0.5 beyond it. At charge 2 a spacing is 1.00235 / 2 = 0.501175.
    const double high = mono + peaks_ * 1.00235 / z + 0.5;
    // The cursors may stand in either order; both runs must give the same answer.
    for (bool swapped : {false, true}) {
        setCursors(slot, swapped ? high : low, swapped ? low : high);
        massDeterminationCommand();
        EXPECT_EQ(text(VIEWCLUSTER_CHARGE), "Charge: 2");
        const double monoMz = number(VIEWCLUSTER_MONOMZ, "Monoisotopic M/Z: ");
        EXPECT_NEAR(monoMz, mono, 0.02);
        const double mzMA = number(VIEWCLUSTER_MAMZ, "Most abundant M/Z: ");
        const double monoMass = number(VIEWCLUSTER_MONOMASS, "Monoisotopic mass: ");
        // Neutral mass from m/z: at 1200.2 and charge 2 it is 2400.4 - 2.01454 = 2398.38546. The
        // tolerance covers the rounding of the two printed numbers.
        EXPECT_NEAR(monoMass, z * monoMz - z * 1.00727, 1e-5);
        const std::string most = text(VIEWCLUSTER_MAMASS);
        // The text ends in " - k", where k counts the isotope steps from the monoisotopic to the
        // most abundant peak; the three characters of the separator are skipped before k is
        // parsed.
        const std::size_t dash = most.find(" - ");
        ASSERT_NE(dash, std::string::npos) << most;
        const int k = std::stoi(most.substr(dash + 3));
        // The fit places its most abundant peak with a step of 1.00254, not the 1.00235 used for
        // the cursors above. For k = 1 at charge 2 the distance is 0.50127.
        EXPECT_NEAR(mzMA - monoMz, k * 1.00254 / z, 1e-5);
        EXPECT_EQ(text(VIEWCLUSTER_ASSIGNMENT), "Assignment: N/A");
        EXPECT_EQ(text(VIEWCLUSTER_MASSERROR), "Mass error: N/A");
        EXPECT_EQ(text(VIEWCLUSTER_RL).rfind("RL value: ", 0), 0u);
        // Still 1 on the second pass: repeating the determination does not count the cluster up.
        EXPECT_EQ(ui::ctrlInt(gClusterResultPanel, VIEWCLUSTER_NUMBER), 1);
        // The observed trace and one point per fitted peak; the fitted pattern is kept.
        EXPECT_EQ(plotCount(), 1 + static_cast<int>(gFittedPattern.size()));
        EXPECT_GT(gFittedPattern.size(), 2u);
        bool shown = false;
        ui::getPanelVisible(gClusterResultPanel, shown);
        EXPECT_TRUE(shown);
    }
    EXPECT_EQ(gThrashStop, 0);
    // The mixture shift is put back to 0 by every run.
    int shift = -1;
    // Starting from -1 keeps a read that stored nothing from passing as the expected 0.
    ui::getCtrlVal(gSpecPropsPanel, VIEWPROPS_SHIFT, shift);
    EXPECT_EQ(shift, 0);
}

// At this low mass the first isotope peak is also the highest, so k is 0 and the two m/z values
// and the two masses must coincide.
TEST_F(MassCommandsTest, AMonoisotopicMostAbundantPeakGivesKZero) {
    const double mono = 700.3;
    SpectrumSlot& slot = clusterWindow(mono, 1, 0.08);
    setCursors(slot, mono - 0.5, mono + peaks_ * 1.00235 + 0.5);
    massDeterminationCommand();
    EXPECT_EQ(text(VIEWCLUSTER_CHARGE), "Charge: 1");
    const std::string most = text(VIEWCLUSTER_MAMASS);
    EXPECT_EQ(most.substr(most.size() - 4), " - 0") << most;
    // Exact equality is intended: both numbers are parsed from printed text, so equal digits give
    // equal doubles.
    EXPECT_EQ(number(VIEWCLUSTER_MONOMZ, "Monoisotopic M/Z: "),
              number(VIEWCLUSTER_MAMZ, "Most abundant M/Z: "));
    // With the labels and the " - 0" cut off, the two masses must match character for character.
    EXPECT_EQ(most.substr(0, most.size() - 4).substr(std::string("Most abundant mass: ").size()),
              text(VIEWCLUSTER_MONOMASS).substr(std::string("Monoisotopic mass: ").size()));
}

// The limit itself belongs to the plain form: 99.0 is printed with six decimals, and a value has
// to be above 99 to become "99%+".
TEST_F(MassCommandsTest, ReliabilityTextAboveNinetyNineIsNinetyNinePlus) {
    EXPECT_EQ(reliabilityText(99.5), "RL value: 99%+");
    EXPECT_EQ(reliabilityText(99.0), "RL value: 99.000000%");
    EXPECT_EQ(reliabilityText(3.25), "RL value: 3.250000%");
}

TEST_F(MassCommandsTest, CautionTextsNameWhatToDoOneLineEach) {
    MassDeterminationResult r;
    r.maxCharge = 10;
    EXPECT_EQ(massCautionText(r), "");
    r.chargeAtMaximum = true;
    const std::string exceed = "Caution: the charge may exceed Maximum Charge (10).\nRaise Maximum Charge in "
                               "Analyze > Spectrum Properties... and determine the mass again.";
    EXPECT_EQ(massCautionText(r), exceed);
    r.chargeAtMaximum = false;
    // Peaks between the fitted ones lead to the same advice as a charge at the maximum, so either
    // flag alone gives this one text.
    r.peaksBetween = true;
    EXPECT_EQ(massCautionText(r), exceed);
    r.fittedWithoutPeaks = true;
    // With several flags set the cautions follow in a fixed order, charge too low, charge too
    // high, then reliability, joined by line breaks with none at the end.
    r.unreliable = true;
    EXPECT_EQ(massCautionText(r),
              exceed +
                  "\nCaution: the charge may be too high: fitted isotope peaks fall where the spectrum has "
                  "none.\nCaution: the fit is not reliable (RL below 90%).");
    r.peaksBetween = false;
    r.fittedWithoutPeaks = false;
    EXPECT_EQ(massCautionText(r), "Caution: the fit is not reliable (RL below 90%).");
}

TEST_F(MassCommandsTest, WithoutAWindowTheOperatorIsTold) {
    // The message has to be expected before the command runs, since the command raises it while
    // running.
    popups().expectMessage("Operator Error", "No Spectrum Chosen");
    massDeterminationCommand();
    EXPECT_EQ(plotCount(), 0);
}

TEST_F(MassCommandsTest, AMissingOrMalformedTableIsToldAndStopsTheRun) {
    SpectrumSlot& slot = clusterWindow(1200.2, 2, 0.03);
    setCursors(slot, 1199.7, 1204.0);
    // An installed layout without the table.
    os::testing::ScratchFolder root("qv_mass_install");
    // In an installed layout the program folder is libexec/quorvane and the table is looked for in
    // share/quorvane under the same root. Overriding the folder leaves the build tree set up by
    // the fixture, where the source tree's table would be found.
    const std::string program = root / "libexec/quorvane";
    ASSERT_EQ(os::makeFolders(program), 0);
    os::overrideProgramFolder(program);
    popups().expectMessage("Can't find file",
                           "The file averagine_lookup2.txt could not be found. This file is "
                           "required to do THRASH calculations.");
    massDeterminationCommand();
    // A table that cannot be read sets the stop flag, and the run ends before it writes a charge
    // or draws a plot.
    EXPECT_EQ(gThrashStop, 1);
    EXPECT_EQ(plotCount(), 0);
    EXPECT_EQ(text(VIEWCLUSTER_CHARGE), "");

    // A table cut short, then one with a record of more than 100 values.
    ASSERT_EQ(os::makeFolders(root / "share/quorvane"), 0);
    const std::string file = root / "share/quorvane/averagine_lookup2.txt";
    // One complete record, a count of 3 and its three values, after which the reader finds no
    // record 2. The temporary stream closes at the end of the statement, so the text is on disk
    // before the command reads it.
    std::ofstream(file) << "3 100 50 10\n";
    // Cleared so that the 1 expected below must come from this run and not from the missing table.
    gThrashStop = 0;
    popups().expectMessage("Can't read file", ui::containing("record 2: missing"));
    massDeterminationCommand();
    EXPECT_EQ(gThrashStop, 1);
    // A count of 101 is one above the largest accepted, and the refusal names that range.
    std::ofstream(file) << "101 " << std::string(2000, '1') << "\n";
    popups().expectMessage("Can't read file", ui::containing("outside 0 to 100"));
    massDeterminationCommand();
    EXPECT_EQ(plotCount(), 0);
}

TEST_F(MassCommandsTest, SpectrumPropertiesShowsTheOptionsAndItsOkHidesThem) {
    spectrumPropertiesCommand();
    bool shown = false;
    ui::getPanelVisible(gSpecPropsPanel, shown);
    EXPECT_TRUE(shown);
    // Defaults: mixture off, averagine, charges up to 10, shift 0, ratio 1, offset 1.
    const IsotopeModelOptions o = currentIsotopeModelOptions();
    EXPECT_EQ(o.mixtureOn, 0);
    EXPECT_EQ(o.moleculeType, 0);
    EXPECT_EQ(o.maxCharge, 10);
    EXPECT_EQ(o.mixtureShift, 0);
    EXPECT_EQ(o.mixtureRatio, 1.0);
    EXPECT_EQ(o.mixtureOffset, 1.0);
    // OK is driven through its registered callback with a commit event, as a click would do it.
    ui::callCtrlCallback(gSpecPropsPanel, VIEWPROPS_OKAY, ui::EVENT_COMMIT);
    ui::getPanelVisible(gSpecPropsPanel, shown);
    EXPECT_FALSE(shown);
}

TEST_F(MassCommandsTest, AFlatRangeHasNoChargeAndIsTold) {
    SpectrumRecord flat = cluster_test::clusterRecord({}, 0.006, 0.0);
    flat.pointCount = cluster_test::kPoints;
    SpectrumSlot& slot = open(0, std::move(flat));
    setCursors(slot, 1000.0, 1004.0);
    popups().expectMessage("Mass Determination", "No charge was found for the cluster between the cursors.");
    massDeterminationCommand();
    EXPECT_EQ(plotCount(), 0);
    // Finding no charge is an answer about the data, so unlike an unreadable table it leaves the
    // stop flag at 0.
    EXPECT_EQ(gThrashStop, 0);
}

namespace {

// An isotope cluster made from exact isotope masses and natural abundances, independent of
// the program's isotope model: the composition of n averagine units (C 4.9384, H 7.7583,
// N 1.3577, O 1.4773, S 0.0417 per unit), its isotopologues binned by their nominal shift,
// each bin at its abundance-weighted mass.
struct ExactCluster {
    double monoMass = 0.0;          // neutral monoisotopic mass
    std::vector<double> masses;     // neutral mass of each shift
    std::vector<double> abundances; // relative to the largest
};

// Adds the atoms one at a time, folding each atom's isotopes into the distribution so far. For two
// carbons, shift 1 gets 2 x 0.9893 x 0.0107 = 0.02117 at mass 25.00335. The first isotope of each
// element must be the one of shift 0, because monoMass is summed from it.
ExactCluster exactCluster(double units) {
    struct Isotope {
        int shift;
        double mass, abundance;
    };
    struct Element {
        double perUnit;
        std::vector<Isotope> isotopes;
    };
    const Element elements[] = {
        {4.9384, {{0, 12.0, 0.9893}, {1, 13.00335483507, 0.0107}}},
        {7.7583, {{0, 1.00782503207, 0.999885}, {1, 2.01410177812, 0.000115}}},
        {1.3577, {{0, 14.0030740048, 0.99636}, {1, 15.0001088982, 0.00364}}},
        {1.4773, {{0, 15.99491461956, 0.99757}, {1, 16.9991317, 0.00038}, {2, 17.999161, 0.00205}}},
        {0.0417,
         {{0, 31.972071, 0.9499},
          {1, 32.97145876, 0.0075},
          {2, 33.9678669, 0.0425},
          {4, 35.96708076, 0.0001}}},
    };
    // Shifts from 40 up are dropped. The largest cluster used here, 153 units, has a mean shift of
    // about 10.6, so what is lost is negligible.
    constexpr std::size_t kShifts = 40;
    std::vector<double> p(kShifts, 0.0), pm(kShifts, 0.0); // probability, probability x mass
    p[0] = 1.0;
    ExactCluster c;
    for (const Element& e : elements) {
        // Atoms are whole, so the counts are rounded: 18 units give 88.89, hence 89 carbons, and
        // 0.75, hence 1 sulfur.
        const int count = static_cast<int>(std::lround(e.perUnit * units));
        c.monoMass += count * e.isotopes[0].mass;
        for (int atom = 0; atom < count; ++atom) {
            // Each atom needs fresh arrays; adding into p itself would let the same atom be
            // counted again at higher shifts.
            std::vector<double> q(kShifts, 0.0), qm(kShifts, 0.0);
            for (std::size_t k = 0; k < kShifts; ++k)
                for (const Isotope& i : e.isotopes)
                    if (k + static_cast<std::size_t>(i.shift) < kShifts) {
                        q[k + i.shift] += p[k] * i.abundance;
                        // pm holds mass times probability, so the atom's mass is weighted by p[k]
                        // before the isotope's abundance is applied. Dividing by the probability
                        // at the end gives the mean mass of the bin.
                        qm[k + i.shift] += (pm[k] + p[k] * i.mass) * i.abundance;
                    }
            p = q;
            pm = qm;
        }
    }
    const double top = *std::max_element(p.begin(), p.end());
    // Shift 0 is kept whatever its height, so masses[0] is the monoisotopic peak. At 153 units it
    // has only about 4 in 10000 of the largest abundance, below the cutoff, and the loop would
    // otherwise end at once.
    for (std::size_t k = 0; k < kShifts && (p[k] > 1e-3 * top || k == 0); ++k) {
        c.masses.push_back(pm[k] / p[k]);
        c.abundances.push_back(p[k] / top);
    }
    return c;
}

constexpr double kProton = 1.00727646688;

} // namespace

TEST_F(MassCommandsTest, EveryFitIsAnsweredWithItsCautionsAndOnlyNoiseIsRefused) {
    const std::string chargeCaution = "Caution: the charge may exceed Maximum Charge (";
    const std::string raise =
        ").\nRaise Maximum Charge in Analyze > Spectrum Properties... and determine the mass again.";
    struct Case {
        const char* name;
        double units; // averagine units of the cluster; 0: noise alone
        int z;
        int maxCharge;       // Maximum Charge of Spectrum Properties
        bool chargeCaution;  // the answer carries the charge caution
        const char* refusal; // the message, or null when the run answers
    };
    // The 3+ cluster with Maximum Charge 3 is fitted at its true charge and still carries the
    // caution, because a charge at the limit cannot rule out a higher one.
    const Case cases[] = {
        {"2+ of 2 kDa", 18.0, 2, 10, false, nullptr},
        {"3+ of 3 kDa", 27.0, 3, 10, false, nullptr},
        {"17+ of 17 kDa, Maximum Charge 10", 153.0, 17, 10, true, nullptr},
        {"17+ of 17 kDa, Maximum Charge 30", 153.0, 17, 30, false, nullptr},
        {"3+ of 3 kDa, Maximum Charge 3", 27.0, 3, 3, true, nullptr},
        {"noise alone", 0.0, 1, 10, false, "No isotope cluster stands above the noise between the cursors."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::setCtrlVal(gSpecPropsPanel, VIEWPROPS_MAXCHARGE, c.maxCharge);
        std::vector<cluster_test::Peak> peaks;
        // The cursors for noise alone; a case with a cluster replaces them with a range around its
        // peaks.
        double low = 999.0, high = 1003.0, mono = 0.0;
        if (c.units > 0.0) {
            const ExactCluster cluster = exactCluster(c.units);
            mono = (cluster.monoMass + c.z * kProton) / c.z;
            for (std::size_t k = 0; k < cluster.masses.size(); ++k)
                peaks.push_back({(cluster.masses[k] + c.z * kProton) / c.z, 1000.0 * cluster.abundances[k]});
            low = mono - 0.5;
            high = peaks.back().mz + 0.5;
        }
        SpectrumRecord r = cluster_test::clusterRecord(peaks, 0.006);
        SpectrumSlot& slot = open(0, std::move(r));
        setCursors(slot, low, high);
        // An earlier answer and caution on the panel: a run that cannot answer must not leave it.
        ui::setCtrlVal(gClusterResultPanel, VIEWCLUSTER_CHARGE, std::string("Charge: 99"));
        ui::setCtrlVal(gClusterResultPanel, VIEWCLUSTER_CAUTION, std::string("Caution: earlier"));
        if (c.refusal != nullptr)
            popups().expectMessage("Mass Determination", c.refusal);
        massDeterminationCommand();
        // Checked in every case, so that a message that did not appear is reported under its own
        // case name.
        EXPECT_TRUE(popups().done());
        if (c.refusal != nullptr) {
            EXPECT_EQ(text(VIEWCLUSTER_CHARGE), "");
            EXPECT_EQ(text(VIEWCLUSTER_MONOMASS), "");
            EXPECT_EQ(text(VIEWCLUSTER_CAUTION), "");
            EXPECT_EQ(plotCount(), 0);
            continue;
        }
        EXPECT_EQ(text(VIEWCLUSTER_RL).rfind("RL value: ", 0), 0u);
        EXPECT_GT(plotCount(), 1);
        const std::string caution = text(VIEWCLUSTER_CAUTION);
        // Further cautions may follow the charge caution, so the beginning of the text is
        // compared. The charge is merely held to the limit and the mass left unchecked, since the
        // true charge may lie above it.
        if (c.chargeCaution) {
            EXPECT_EQ(caution.substr(0, (chargeCaution + std::to_string(c.maxCharge) + raise).size()),
                      chargeCaution + std::to_string(c.maxCharge) + raise);
            EXPECT_LE(number(VIEWCLUSTER_CHARGE, "Charge: "), c.maxCharge);
            continue;
        }
        EXPECT_EQ(caution, "");
        EXPECT_EQ(text(VIEWCLUSTER_CHARGE), "Charge: " + std::to_string(c.z));
        const double monoMass = number(VIEWCLUSTER_MONOMASS, "Monoisotopic mass: ");
        // An error of 0.05 in m/z, scaled to mass. At 17+ this is 0.85 Da, still less than one
        // isotope step, so a fit shifted by one peak fails.
        EXPECT_NEAR(monoMass, (mono - kProton) * c.z, 0.05 * c.z);
    }
}

// A fit below 90 % RL (a cluster whose isotope after the most abundant stands higher than the
// model has it) is answered with its RL and the caution that it is not reliable.
TEST_F(MassCommandsTest, AnUnreliableFitIsAnsweredWithItsReliabilityAndTheCaution) {
    cluster_windows::ClusterWindow w = cluster_windows::clusterWindow({4000.0, 5, 100.0, 7});
    const auto& next = w.truth.peaks[static_cast<std::size_t>(w.truth.mostAbundant + 1)];
    // Extra height on the isotope after the most abundant one distorts the pattern enough to lower
    // the RL, while the peak positions stay those of the cluster.
    cluster_windows::addPeak(w.record, next.first, 182.0);
    // The record is moved out here; the cursor limits and the truth values in w are separate
    // members and are still used below.
    SpectrumSlot& slot = open(0, std::move(w.record));
    setCursors(slot, w.lowMz, w.highMz);
    massDeterminationCommand();
    EXPECT_EQ(text(VIEWCLUSTER_CHARGE), "Charge: 5");
    const double rl = number(VIEWCLUSTER_RL, "RL value: ");
    EXPECT_NEAR(rl, 85.0, 2.0);
    // A closing percent sign shows the plain number form, as the capped form ends in a plus.
    EXPECT_EQ(text(VIEWCLUSTER_RL).back(), '%');
    EXPECT_EQ(text(VIEWCLUSTER_CAUTION), "Caution: the fit is not reliable (RL below 90%).");
    // Low reliability does not spoil the mass: 2 ppm of about 4000 Da is 0.008 Da, far below one
    // isotope step.
    EXPECT_NEAR(number(VIEWCLUSTER_MONOMASS, "Monoisotopic mass: "), w.truth.monoMass,
                2e-6 * w.truth.monoMass);
}
