// The sequence panel and the molecular-match panels driven through their callbacks on real
// spectrum windows: fragment tables, assignment texts of Mass Determination, the match
// range dialog, the match curve, the pattern at the curve's cursor and the mass there, and
// a determined cluster added to the deisotoping table.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "deconv/averagine.h"
#include "deconv/cluster_fit.h"
#include "deconv/commands/commands.h"
#include "deconv/commands/mass_commands.h"
#include "deconv/commands/match_commands.h"
#include "deconv/commands/sequence_panel.h"
#include "deconv/commands/tests/deconv_window_test.h"
#include "deconv/commands/thrash_commands.h"
#include "deconv/tests/cluster_record.h"
#include "platform/os/folders.h"
#include "platform/os/testing.h"
#include "platform/ui/callbacks.h"
#include "platform/ui/controls.h"
#include "platform/ui/events.h"
#include "platform/ui/graph.h"
#include "platform/ui/panels.h"
#include "program/deconv_state.h"
#include "spectrum/calibration_law.h"
#include "windows/tests/window_test_env.h"

#include "panels/deconv.h"

namespace {

class MatchCommandsTest : public deconv_test::DeconvWindowTest {
protected:
    void SetUp() override {
        DeconvWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        loadMatchPanels();
        ASSERT_GT(gSequencePanel, 0);
        ASSERT_GT(gMatchPanel, 0);
        ASSERT_GT(gMatchRangePanel, 0);
        ASSERT_EQ(readAveragineTableFile(averagineTablePath(), table_).status, AveragineReadStatus::Read);
    }

    std::vector<double> pattern(double mono, int z) const { return patternOf(table_, mono, z); }
    int mostAbundant(double mz, int z) const {
        IsotopeDistribution d{};
        return static_cast<int>(distrib_calculation(mz, z, d, 2, table_, IsotopeModelOptions{}, 1.0));
    }

    // A window with the model cluster of charge z at mono.
    SpectrumSlot& clusterWindow(double mono, int z, double sigma = 0.03) {
        const std::vector<double> p = pattern(mono, z);
        peaks_ = static_cast<int>(p.size());
        SpectrumRecord r = cluster_test::clusterRecord(cluster_test::clusterPeaks(mono, z, p, 1000.0), sigma);
        r.path = "/data/cluster.dat";
        return open(0, std::move(r));
    }

    // Mass Determination of the cluster at (mono, z) through the window's cursors.
    void determine(SpectrumSlot& slot, double mono, int z) {
        setCursors(slot, mono - 0.5, mono + peaks_ * 1.00235 / z + 0.5);
        massDeterminationCommand();
    }

    static std::string resultText(int control) {
        std::string value;
        ui::getCtrlVal(gClusterResultPanel, control, value);
        return value;
    }
    static double resultNumber(int control, const std::string& prefix) {
        const std::string value = resultText(control);
        EXPECT_EQ(value.rfind(prefix, 0), 0u) << value;
        return std::stod(value.substr(prefix.size()));
    }
    static bool dimmed(int panel, int control) {
        bool d = false;
        ui::getCtrlDimmed(panel, control, d);
        return d;
    }
    static bool visible(int panel) {
        bool v = false;
        ui::getPanelVisible(panel, v);
        return v;
    }
    static int plots(int panel, int graph) {
        int n = 0;
        ui::getNumPlots(panel, graph, n);
        return n;
    }
    static void commit(int panel, int control) { ui::callCtrlCallback(panel, control, ui::EVENT_COMMIT); }

    // The sequence as the sequence loader leaves it, and the panel's OK.
    void loadSequence(const std::string& sequence, int type) {
        gFragmentTables = FragmentTables{};
        gFragmentTables.sequence = sequence;
        gSequenceLoaded = 1;
        ui::setCtrlVal(gSequencePanel, VIEWTHRASHSEQ_TYPE, type);
        commit(gSequencePanel, VIEWTHRASHSEQ_OKAY);
    }

    // The match range of the cluster (mono, z): m/z 1 at mono and m/z 2 such that the curve's
    // index 0 is the point of the most abundant peak.
    void matchRange(double mono, int z) {
        const double step = kSpanIsotopeStep / z;
        const double mzMA = mono + mostAbundant(mono, z) * kFitIsotopeStep / z;
        ui::setCtrlVal(gMatchRangePanel, WMATCHRANGE_MZ1, mono);
        ui::setCtrlVal(gMatchRangePanel, WMATCHRANGE_MZ2, mzMA + mostAbundant(mono, z) * step);
        ui::setCtrlVal(gMatchRangePanel, WMATCHRANGE_LOWCHARGE, z);
        ui::setCtrlVal(gMatchRangePanel, WMATCHRANGE_HIGHCHARGE, z);
        commit(gMatchRangePanel, WMATCHRANGE_OKAY);
        ui::setGraphCursor(gMatchPanel, WMATCH_GRAPHA, 1, 0.0, 0.0);
    }

    AveragineTable table_{};
    int peaks_ = 0;
};

} // namespace

TEST_F(MatchCommandsTest, SequencePanelBuildsTheTablesOfTheChosenType) {
    // Free N-terminus and acid C-terminus: the PEPTIDE sums of the hand calculation.
    commit(gSequencePanel, VIEWTHRASHSEQ_NFREE);
    commit(gSequencePanel, VIEWTHRASHSEQ_CACID);
    popups().expectMessage("Fragment List Created", "Sequence PEPTIDE Successfully Loaded.");
    loadSequence("PEPTIDE", 6);
    EXPECT_FALSE(visible(gSequencePanel));
    EXPECT_EQ(gSequenceLoaded, 1);
    EXPECT_NEAR(gFragmentTables.parentMass, 799.35958, 1e-5);
    EXPECT_NEAR(gFragmentTables.b[1], 226.09535, 1e-5);
    EXPECT_TRUE(gFragmentTables.digest.empty()); // no K or R

    popups().expectMessage("Fragment List Created", "Sequence AKGRLL Successfully Loaded.");
    loadSequence("AKGRLL", 6);
    EXPECT_EQ(gFragmentTables.digest.size(), 3u);

    // Type 9 builds the series of type 1 and no digest; the assignment keeps type 9.
    popups().expectMessage("Fragment List Created", "Sequence AKGRLL Successfully Loaded.");
    loadSequence("AKGRLL", 9);
    EXPECT_TRUE(gFragmentTables.digest.empty());
    EXPECT_EQ(gFragmentTables.b.size(), 5u);
    EXPECT_EQ(currentAssignmentOptions().fragmentationType, 9);

    // Without the loaded mark the tables are built and nothing is said.
    gFragmentTables = FragmentTables{};
    gFragmentTables.sequence = "GG";
    gSequenceLoaded = 0;
    commit(gSequencePanel, VIEWTHRASHSEQ_OKAY);
    EXPECT_TRUE(gFragmentTables.loaded);

    // A letter outside the table, and a sequence of control characters: told, not loaded.
    for (const std::string& bad : {std::string("PEPZIDE"), std::string("\x01\x02\x03", 3)}) {
        popups().expectMessage(
            "Error creating fragment table from Sequence",
            "Please check sequence and reload.\nMake sure there are no extra characters not "
            "even carriage return.");
        loadSequence(bad, 1);
        EXPECT_EQ(gSequenceLoaded, 0);
        EXPECT_FALSE(gFragmentTables.loaded);
    }

    // Cancel only hides the panel.
    ui::displayPanel(gSequencePanel);
    gFragmentTables.sequence = "GGG";
    commit(gSequencePanel, VIEWTHRASHSEQ_CANCEL);
    EXPECT_FALSE(visible(gSequencePanel));
    EXPECT_EQ(gFragmentTables.sequence, "GGG");
}

TEST_F(MatchCommandsTest, TerminalSwitchesAreExclusiveInTheirGroup) {
    const struct {
        int clicked;
        std::vector<int> on, off;
    } cases[] = {
        {VIEWTHRASHSEQ_CAMIDE, {VIEWTHRASHSEQ_CAMIDE}, {VIEWTHRASHSEQ_CACID}},
        {VIEWTHRASHSEQ_CACID, {VIEWTHRASHSEQ_CACID}, {VIEWTHRASHSEQ_CAMIDE}},
        {VIEWTHRASHSEQ_NACETYL, {VIEWTHRASHSEQ_NACETYL}, {VIEWTHRASHSEQ_NDEFAULT, VIEWTHRASHSEQ_NFREE}},
        {VIEWTHRASHSEQ_NFREE, {VIEWTHRASHSEQ_NFREE}, {VIEWTHRASHSEQ_NDEFAULT, VIEWTHRASHSEQ_NACETYL}},
        {VIEWTHRASHSEQ_NDEFAULT, {VIEWTHRASHSEQ_NDEFAULT}, {VIEWTHRASHSEQ_NACETYL, VIEWTHRASHSEQ_NFREE}},
    };
    for (const auto& c : cases) {
        // Every switch of the panel on before the click.
        for (int s : {10, 11, 12, 13, 14})
            ui::setCtrlVal(gSequencePanel, s, 1);
        commit(gSequencePanel, c.clicked);
        for (int s : c.on)
            EXPECT_EQ(ui::ctrlInt(gSequencePanel, s), 1) << c.clicked;
        for (int s : c.off)
            EXPECT_EQ(ui::ctrlInt(gSequencePanel, s), 0) << c.clicked;
    }
    // The unit ring's second item makes the tolerance relative.
    ui::setCtrlIndex(gSequencePanel, VIEWTHRASHSEQ_UNIT, 1);
    ui::setCtrlVal(gSequencePanel, VIEWTHRASHSEQ_TOLERANCE, 5.0);
    const AssignmentOptions o = currentAssignmentOptions();
    EXPECT_TRUE(o.relative);
    EXPECT_EQ(o.unitFactor, 1e-6);
    EXPECT_EQ(o.tolerance, 5.0);
}

TEST_F(MatchCommandsTest, MassDeterminationShowsTheAssignmentOfALoadedSequence) {
    commit(gSequencePanel, VIEWTHRASHSEQ_NFREE);
    commit(gSequencePanel, VIEWTHRASHSEQ_CACID);
    ui::setCtrlIndex(gSequencePanel, VIEWTHRASHSEQ_UNIT, 0); // Da
    ui::setCtrlVal(gSequencePanel, VIEWTHRASHSEQ_TOLERANCE, 0.1);
    const std::string peptide = "PEPTIDEPEPTIDEPEPTIDE";
    popups().expectMessage("Fragment List Created", "Sequence " + peptide + " Successfully Loaded.");
    loadSequence(peptide, 1);
    // Three PEPTIDE residue sums and one water.
    const double parent = 3 * 781.34938 + 18.0102;
    ASSERT_NEAR(gFragmentTables.parentMass, parent, 1e-4);

    // The doubly protonated molecular ion.
    const double mono = (parent + 2 * 1.00727) / 2;
    SpectrumSlot& slot = clusterWindow(mono, 2);
    determine(slot, mono, 2);
    EXPECT_EQ(resultText(VIEWCLUSTER_ASSIGNMENT), "Assignment: Molecular Ion");
    EXPECT_NEAR(resultNumber(VIEWCLUSTER_THEORMASS, "Theoretical mass: "), parent, 1e-4);
    const double monoMz = resultNumber(VIEWCLUSTER_MONOMZ, "Monoisotopic M/Z: ");
    EXPECT_NEAR(resultNumber(VIEWCLUSTER_MASSERROR, "Mass error: "), 2 * monoMz - 2 * 1.00727 - parent, 1e-4);
    EXPECT_FALSE(dimmed(gClusterResultPanel, VIEWCLUSTER_ASSIGNMENT));

    // A cluster the sequence does not explain.
    const double other = 1300.2;
    SpectrumSlot& second = clusterWindow(other, 2);
    determine(second, other, 2);
    EXPECT_EQ(resultText(VIEWCLUSTER_ASSIGNMENT), "Assignment: None");
    EXPECT_EQ(resultText(VIEWCLUSTER_MASSERROR), "Mass error: N/A");
    EXPECT_TRUE(dimmed(gClusterResultPanel, VIEWCLUSTER_ASSIGNMENT));
    EXPECT_TRUE(dimmed(gClusterResultPanel, VIEWCLUSTER_THEORMASS));
}

TEST_F(MatchCommandsTest, RangeDialogFillsTheChargeListAndShowsTheMatchPanel) {
    ui::setCtrlVal(gMatchRangePanel, WMATCHRANGE_LOWCHARGE, 2);
    ui::setCtrlVal(gMatchRangePanel, WMATCHRANGE_HIGHCHARGE, 4);
    ui::displayPanel(gMatchRangePanel);
    commit(gMatchRangePanel, WMATCHRANGE_OKAY);
    EXPECT_FALSE(visible(gMatchRangePanel));
    EXPECT_TRUE(visible(gMatchPanel));
    int count = 0;
    ui::getNumListItems(gMatchPanel, WMATCH_CHARGE, count);
    ASSERT_EQ(count, 3);
    for (int i = 0; i < 3; ++i) {
        std::string label;
        int value = 0;
        ui::getLabelFromIndex(gMatchPanel, WMATCH_CHARGE, i, label);
        ui::getValueFromIndex(gMatchPanel, WMATCH_CHARGE, i, value);
        EXPECT_EQ(label, std::to_string(i + 2));
        EXPECT_EQ(value, i + 2);
    }
    ui::displayPanel(gMatchRangePanel);
    commit(gMatchRangePanel, WMATCHRANGE_CANCEL);
    EXPECT_FALSE(visible(gMatchRangePanel));
    commit(gMatchPanel, WMATCH_CLOSE);
    EXPECT_FALSE(visible(gMatchPanel));
}

TEST_F(MatchCommandsTest, TheCurveCursorGivesThePatternAndTheMass) {
    const double mono = 1200.2;
    const int z = 2;
    clusterWindow(mono, z);
    matchRange(mono, z);

    // The curve and the samples of the range.
    const SpectrumRecord& record = *gCurrentRecord;
    const double mz1 = ui::ctrlDouble(gMatchRangePanel, WMATCHRANGE_MZ1);
    const double mz2 = ui::ctrlDouble(gMatchRangePanel, WMATCHRANGE_MZ2);
    const long long n =
        std::llround(One_mass_topt(mz1, record)) - std::llround(One_mass_topt(mz2, record)) + 1;
    ASSERT_GT(n, 10);
    display_match(std::vector<double>(static_cast<std::size_t>(n), 1.0));
    EXPECT_EQ(plots(gMatchPanel, WMATCH_GRAPHA), 1);
    EXPECT_EQ(plots(gMatchPanel, WMATCH_GRAPHB), 1);

    // Test: the pattern whose most abundant peak is at the cursor, drawn on graph B with the
    // span spacing.
    commit(gMatchPanel, WMATCH_TEST);
    ASSERT_GT(gFittedPattern.size(), 2u);
    EXPECT_NEAR(gFittedPattern[0].first, mono, 0.01);
    EXPECT_NEAR(gFittedPattern[1].first - gFittedPattern[0].first, kSpanIsotopeStep / z, 1e-9);
    EXPECT_EQ(plots(gMatchPanel, WMATCH_GRAPHB), 1 + static_cast<int>(gFittedPattern.size()));
    EXPECT_EQ(gCurrentRecord->thrashPlotMode, 0);

    // Mass: the cluster at the cursor on the result panel, with the figure of merit 15.
    commit(gMatchPanel, WMATCH_MASS);
    EXPECT_EQ(gCurrentRecord->thrashPlotMode, 0);
    EXPECT_EQ(resultText(VIEWCLUSTER_CHARGE), "Charge: 2");
    EXPECT_NEAR(resultNumber(VIEWCLUSTER_MONOMZ, "Monoisotopic M/Z: "), mono, 0.01);
    // exp(-19.504 exp(-0.44115 x 15)) = 0.974258 (python).
    EXPECT_EQ(resultText(VIEWCLUSTER_RL), reliabilityText(100.0 * convert_FOM_to_RL(15.0, 2)));
    EXPECT_NEAR(convert_FOM_to_RL(15.0, 2), 0.974258, 1e-6);
    EXPECT_EQ(resultText(VIEWCLUSTER_ASSIGNMENT), "Assignment: N/A");
    EXPECT_TRUE(visible(gClusterResultPanel));

    // Match prepares its work array and stops; absurd points are passed by.
    ui::setCtrlVal(gMatchRangePanel, WMATCHRANGE_FIRSTINDEX, 100);
    ui::setCtrlVal(gMatchRangePanel, WMATCHRANGE_LASTINDEX, 5);
    commit(gMatchPanel, WMATCH_MATCH);
}

TEST_F(MatchCommandsTest, ARangeReachingFarBeyondTheDataDrawsOnlyTheDataPoints) {
    clusterWindow(1200.2, 2);
    const SpectrumRecord& record = *gCurrentRecord;
    const long long count = static_cast<long long>(record.samples.size());
    struct Range {
        double mz1;
        double mz2;
        int samplesDrawn; // plots on graph B
    };
    // m/z 1 at about 2 x 10^14 points, then at about 2 x 10^305, beyond every integer, and a
    // range of some 10^14 points that all lie beyond the data: each is walked over the data's
    // points only, and ends at once.
    for (const Range& r : {Range{1e-6, 1e7, 1}, Range{1e-300, 1e7, 1}, Range{1e-6, 1e-3, 0}}) {
        SCOPED_TRACE(r.mz1);
        ASSERT_GT(std::fabs(One_mass_topt(r.mz1, record)), 1e13);
        ui::setCtrlVal(gMatchRangePanel, WMATCHRANGE_MZ1, r.mz1);
        ui::setCtrlVal(gMatchRangePanel, WMATCHRANGE_MZ2, r.mz2);
        display_match(std::vector<double>(static_cast<std::size_t>(count), 1.0));
        EXPECT_EQ(plots(gMatchPanel, WMATCH_GRAPHB), r.samplesDrawn);
    }
}

TEST_F(MatchCommandsTest, AddPutsTheShownClusterInTheTableWithItsModelPattern) {
    const double mono = 1200.2;
    const int z = 2;
    SpectrumSlot& slot = clusterWindow(mono, z);
    determine(slot, mono, z);
    const double monoMz = resultNumber(VIEWCLUSTER_MONOMZ, "Monoisotopic M/Z: ");
    popups().expectMessage("Testing in ROROZIRI", "N/A");
    commit(gClusterResultPanel, VIEWCLUSTER_ADD);
    ASSERT_GT(gThrashTablePanel, 0);
    EXPECT_TRUE(visible(gThrashTablePanel));
    int rows = 0;
    ui::getNumTableRows(gThrashTablePanel, VIEWTHRASH_TABLE, rows);
    ASSERT_EQ(rows, 1);
    std::string cell;
    ui::getTableCellVal(gThrashTablePanel, VIEWTHRASH_TABLE, 1, 2, cell);
    EXPECT_EQ(cell, "2");
    ui::getTableCellVal(gThrashTablePanel, VIEWTHRASH_TABLE, 1, 7, cell);
    EXPECT_EQ(cell, "N/A");
    ASSERT_EQ(gThrashResults.size(), 1u);
    EXPECT_EQ(gThrashResultCount, 1);
    const ThrashResult& r = gThrashResults[0];
    EXPECT_EQ(r.charge, 2);
    EXPECT_EQ(r.patternSize, static_cast<int>(pattern(monoMz, z).size()));
    EXPECT_NEAR(r.pattern[0].first, monoMz, 1e-9);
    EXPECT_NEAR(r.pattern[1].first - r.pattern[0].first, kSpanIsotopeStep / z, 1e-9);
    EXPECT_EQ(gCurrentRecord->thrashPlotMode, 0);
    // The stored row shows again through the viewer.
    plot_peak(1, 1);
    EXPECT_EQ(resultText(VIEWCLUSTER_CHARGE), "Charge: 2");
}
