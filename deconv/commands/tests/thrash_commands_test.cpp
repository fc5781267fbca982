// The automatic deisotoping run from its panels on a real spectrum window: the result list,
// the deisotoping table, the result viewer, the ".tpk" report and row deletion.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "deconv/averagine.h"
#include "deconv/commands/commands.h"
#include "deconv/commands/mass_commands.h"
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
#include "program/settings_state.h"
#include "windows/tests/window_test_env.h"

#include "panels/deconv.h"

namespace {

// Each test gets a fresh fixture and so its own scratch folder, but the table panel, the result
// list and the flags are globals of the program. The tests act through control callbacks or the
// command functions and then read back both the cells and the globals, because the two must agree.
class ThrashCommandsTest : public deconv_test::DeconvWindowTest {
protected:
    // A window with model clusters at the given (mono, z), tops 1000 over noise 4.
    SpectrumSlot& clustersWindow(const std::vector<std::pair<double, int>>& clusters) {
        const AveragineTable table = programTable();
        std::vector<cluster_test::Peak> peaks;
        for (const auto& [mono, z] : clusters) {
            const std::vector<double> pattern = patternOf(table, mono, z);
            const auto p = cluster_test::clusterPeaks(mono, z, pattern, 1000.0);
            peaks.insert(peaks.end(), p.begin(), p.end());
        }
        SpectrumRecord r = cluster_test::clusterRecord(peaks);
        r.pointCount = cluster_test::kPoints;
        // Nothing farther than 5 m/z from a cluster's first peak: the walk there meets an empty
        // trace, so a run spends its time on the clusters and the noise around them.
        for (int p = 0; p < cluster_test::kPoints; ++p) {
            // The kept band is centred 2 m/z above the first peak and reaches 5 to each side. For
            // a cluster at 620.31 that is 617.31 to 627.31, which leaves room above the first peak
            // for its isotopes. Point 0 never counts as near, so its sample is zeroed whatever m/z
            // it maps to.
            const double mz = cluster_test::mzOfPoint(p);
            bool near = false;
            for (const auto& cluster : clusters)
                near = near || (p > 0 && std::fabs(mz - cluster.first - 2.0) < 5.0);
            if (!near)
                r.samples[static_cast<std::size_t>(p)] = 0.0f;
        }
        // The path is only a name: this helper writes no such file. It matters because the peak
        // list prints it in its header.
        r.path = (scratch_ / "clusters.dat");
        return open(0, std::move(r));
    }

    // Rows and columns count from 1. Columns 1 and 10 are set as numbers, so the tests read column
    // 1 into an int variable instead of using this helper.
    static std::string cell(int row, int column) {
        std::string s;
        ui::getTableCellVal(gThrashTablePanel, VIEWTHRASH_TABLE, row, column, s);
        return s;
    }
    static int rows() {
        int n = 0;
        ui::getNumTableRows(gThrashTablePanel, VIEWTHRASH_TABLE, n);
        return n;
    }
    static std::string text(int control) {
        std::string value;
        ui::getCtrlVal(gClusterResultPanel, control, value);
        return value;
    }
    // The commit event takes the same way as a click on Start. The run finishes inside the
    // callback, so the table and the list can be checked on the next line.
    void start() { ui::callCtrlCallback(gClusterResultPanel, VIEWCLUSTER_START, ui::EVENT_COMMIT); }

    os::testing::ScratchFolder scratch_{"qv_thrash_data"};
};

} // namespace

TEST_F(ThrashCommandsTest, ARunFillsTheListTheTableAndTheViewer) {
    clustersWindow({{620.31, 1}, {745.40, 2}});
    // With 1 the run loads no progress panel and draws its last cluster in the result viewer. With
    // 0, as in the next test, it counts on the progress panel and leaves the viewer alone.
    gThrashWindow = 1;
    thrashMenuCommand();
    bool visible = false;
    ui::getCtrlVisible(gClusterResultPanel, VIEWCLUSTER_START, visible);
    EXPECT_TRUE(visible);
    start();
    ASSERT_GT(gThrashTablePanel, 0);
    // No sequence is set up here, so a cluster has one row with the assignment "N/A", and two
    // clusters give two rows.
    ASSERT_EQ(rows(), 2);
    EXPECT_EQ(gThrashResultCount, 2);
    ASSERT_EQ(gThrashResults.size(), 2u);
    EXPECT_EQ(gThrashResults[0].charge, 1);
    EXPECT_EQ(gThrashResults[1].charge, 2);
    EXPECT_EQ(cell(1, 2), "1");
    EXPECT_EQ(cell(2, 2), "2");
    EXPECT_EQ(cell(1, 7), "N/A");
    // Both flags are cleared by WrapUpThrash at the end of the run. A running flag left at 1 would
    // make ThrashCallback ignore the next click on Start.
    EXPECT_EQ(gThrashStop, 0);
    EXPECT_EQ(gThrashRunning, 0);
    ui::getCtrlVisible(gClusterResultPanel, VIEWCLUSTER_FINISHED, visible);
    EXPECT_TRUE(visible);
    bool dimmed = true;
    // ThrashCallback dims Close for the length of the run and has to enable it again afterwards.
    ui::getCtrlDimmed(gClusterResultPanel, VIEWCLUSTER_CLOSE, dimmed);
    EXPECT_FALSE(dimmed);

    // The viewer: texts from the row, the observed trace and the stored fitted peaks.
    plot_peak(1, 1);
    EXPECT_EQ(text(VIEWCLUSTER_CHARGE), "Charge: 1");
    EXPECT_EQ(text(VIEWCLUSTER_RL).rfind("RL: ", 0), 0u);
    EXPECT_EQ(text(VIEWCLUSTER_ASSIGNMENT), "Assignment: N/A");
    // Without an assignment the text is the bare "N/A", with no "Theoretical mass:" label before
    // it.
    EXPECT_EQ(text(VIEWCLUSTER_THEORMASS), "N/A");
    int plots = 0;
    ui::getNumPlots(gClusterResultPanel, VIEWCLUSTER_GRAPH, plots);
    // The trace is one plot and each fitted peak is a plot of a single point. The run has already
    // drawn its last cluster, so this count also shows that plot_peak removes the old plots first.
    EXPECT_EQ(plots, 1 + gThrashResults[0].patternSize);

    // A second run keeps the rows of the first.
    start();
    EXPECT_EQ(rows(), 4);
    EXPECT_EQ(gThrashResultCount, 4);
    int number = 0;
    // Cluster numbers start again at 1 in each run, so row 3, the first row of the second run,
    // carries number 1 and not 3.
    ui::getTableCellVal(gThrashTablePanel, VIEWTHRASH_TABLE, 3, 1, number);
    EXPECT_EQ(number, 1);
}

TEST_F(ThrashCommandsTest, TheReportAndRowDeletion) {
    clustersWindow({{620.31, 1}, {745.40, 2}});
    gThrashWindow = 0;
    // The run is called directly, without the menu command or the Start button, so this test
    // covers the path that uses the progress panel.
    thrash();
    ASSERT_EQ(rows(), 2);
    const std::string path = scratch_ / "clusters.dat.tpk";
    ASSERT_EQ(writeThrashReport(path), 0);
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    // Six is the least a report with one fitted peak can have: two heading lines, the parameter
    // line, the cluster line, the assignment line and one pattern line.
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[0], "Isotope clusters found = 2 ");
    EXPECT_EQ(lines[1], "Processing parameters ");
    // The four processing values of a new record are all zero. A tab follows each of them, the
    // last one too.
    EXPECT_EQ(lines[2], "0\t0\t0\t0\t");
    EXPECT_EQ(lines[3].rfind("1\t", 0), 0u) << lines[3];
    EXPECT_EQ(lines[4], "N/A\tN/A");
    // The pattern lines of the first cluster, then an empty line and the second cluster.
    std::size_t i = 5;
    while (i < lines.size() && !lines[i].empty())
        ++i;
    // The writer ends a pattern at the first pair whose m/z is 0 and not at patternSize, so this
    // checks that the two ends agree.
    EXPECT_EQ(i - 5, static_cast<std::size_t>(gThrashResults[0].patternSize));
    ASSERT_LT(i + 1, lines.size());
    EXPECT_EQ(lines[i + 1].rfind("2\t", 0), 0u);

    // Deleting row 1 (answered Yes) renumbers the row below and drops its stored result.
    ui::setActiveTableCell(gThrashTablePanel, VIEWTHRASH_TABLE, 1, 1);
    // The question comes up inside the callback, so its answer must be queued before the click.
    // The text holds the row number and a space after the line break.
    popups().expectConfirm("Delete Row", "Are you sure you want to delete\n row 1?", true);
    ui::callCtrlCallback(gThrashTablePanel, VIEWTHRASH_DELETE, ui::EVENT_COMMIT);
    ASSERT_EQ(rows(), 1);
    int number = 0;
    ui::getTableCellVal(gThrashTablePanel, VIEWTHRASH_TABLE, 1, 1, number);
    EXPECT_EQ(number, 1);
    EXPECT_EQ(gThrashResultCount, 1);
    // The charge 2 cluster was second and is now first in the list, which shows that the stored
    // result was erased together with the table row.
    EXPECT_EQ(gThrashResults[0].charge, 2);
}

TEST_F(ThrashCommandsTest, AMissingTableEndsWithNoClustersAndStopIsCleared) {
    clustersWindow({{620.31, 1}});
    os::testing::ScratchFolder root("qv_thrash_install");
    const std::string program = root / "libexec/quorvane";
    ASSERT_EQ(os::makeFolders(program), 0);
    // The new program folder is empty, so reading the averagine table fails. That sets
    // gThrashStop, and the walk then examines no window.
    os::overrideProgramFolder(program);
    popups().expectMessage("Can't find file",
                           "The file averagine_lookup2.txt could not be found. This file is "
                           "required to do THRASH calculations.");
    thrash();
    // The table panel is loaded and shown even though the run found nothing, because WrapUpThrash
    // is called on this path too.
    ASSERT_GT(gThrashTablePanel, 0);
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(gThrashResultCount, 0);
    // The failed table read had set the flag. Left at 1 it would still be standing after the run
    // that it ended.
    EXPECT_EQ(gThrashStop, 0);
}

TEST_F(ThrashCommandsTest, TheClusterLimitIsTold) {
    popups().expectMessage(
        "THRASH Unable to finish the assigned window due to a memory limitations",
        "This version of THRASH was designed to find a maximum of 1000 peaks which have been "
        "found.\nPlease describe new THRASH parameters and rerun or contact support to discuss "
        "programmable options.");
    // A count equal to the maximum is enough for the message. Calling WrapUpThrash directly avoids
    // building a spectrum with 1000 clusters.
    WrapUpThrash(1000, 1000);
    EXPECT_EQ(gThrashStop, 0);
}

TEST_F(ThrashCommandsTest, StopSetsTheFlagAndThrashWantsAWindow) {
    ui::callCtrlCallback(gClusterResultPanel, VIEWCLUSTER_STOP, ui::EVENT_COMMIT);
    EXPECT_EQ(gThrashStop, 1);
    // The flag is a global and no run follows here to clear it, so the test puts it back by hand.
    gThrashStop = 0;
    // This test opens no window, so the menu command refuses before it loads or shows a panel.
    popups().expectMessage("Operator Error", "No Spectrum Chosen");
    thrashMenuCommand();
}

namespace {

// A table row written by hand, with its stored result (a pattern of two peaks).
struct HandRow {
    // Rows that belong to one cluster repeat its number.
    int number;
    const char* charge; // "" on a row that continues a cluster
    // The four values reach the table only on a row with a charge. On a continuation row the cells
    // stay empty, while monoMz still goes into the stored result as 0.
    double monoMass, maMass, monoMz, maMz;
    const char* assignment;
    const char* massError;
    const char* theoretical;
    // A fraction from 0 to 1, which the viewer turns into percent.
    double reliability;
};

// Adds rows to the table and elements to the list in step, so table row n belongs to list element
// n - 1. It does not clear what is there: a test that fills twice must first delete the rows and
// clear the list.
void fillTable(const std::vector<HandRow>& hand) {
    if (gThrashTablePanel <= 0)
        gThrashTablePanel = ui::loadPanel(0, "deconv.uir", VIEWTHRASH);
    for (const HandRow& h : hand) {
        // The index -1 puts the row at the end, so the row count read next is also the number of
        // the new row.
        ui::insertTableRows(gThrashTablePanel, VIEWTHRASH_TABLE, -1, 1);
        int r = 0;
        ui::getNumTableRows(gThrashTablePanel, VIEWTHRASH_TABLE, r);
        auto set = [&](int c, const std::string& s) {
            ui::setTableCellVal(gThrashTablePanel, VIEWTHRASH_TABLE, r, c, s);
        };
        char text[64];
        ui::setTableCellVal(gThrashTablePanel, VIEWTHRASH_TABLE, r, 1, h.number);
        set(2, h.charge);
        const double values[] = {h.monoMass, h.maMass, h.monoMz, h.maMz};
        for (int c = 3; c <= 6; ++c) {
            // An empty charge cell is how the program recognises a continuation row, so these
            // cells must be empty and not "0.000000".
            std::snprintf(text, sizeof text, "%f", values[c - 3]);
            set(c, *h.charge != '\0' ? std::string(text) : std::string());
        }
        set(7, h.assignment);
        set(8, h.massError);
        set(9, h.theoretical);
        ui::setTableCellVal(gThrashTablePanel, VIEWTHRASH_TABLE, r, 10, h.reliability);
        ThrashResult result;
        result.charge = *h.charge != '\0' ? std::atoi(h.charge) : 0;
        result.monoMz = h.monoMz;
        result.reliability = h.reliability;
        result.assignment = h.assignment;
        // Two peaks half an m/z apart with heights 100 and 50. The pairs after them are expected
        // to be zero, which is where the report ends a pattern.
        result.pattern[0] = {h.monoMz, 100.0};
        result.pattern[1] = {h.monoMz + 0.5, 50.0};
        result.patternSize = 2;
        gThrashResults.push_back(result);
    }
    gThrashResultCount = static_cast<int>(gThrashResults.size());
}

} // namespace

TEST_F(ThrashCommandsTest, TheViewerShowsAStoredRowAndStepsThroughTheTable) {
    fillTable({
        {1, "2", 2398.3854, 2400.3902, 1200.2000, 1201.2024, "N/A", "N/A", "N/A", 0.995},
        {2, "1", 799.35958, 800.36212, 800.36686, 801.36939, "Molecular Ion *", "1.2000 ppm", "799.359580",
         0.99},
        {2, "", 0, 0, 0, 0, "y6 *", "-3.5000 ppm", "702.306820", 0.99},
    });
    // Above 99 %: "RL: 99%+"; the m/z and masses in four decimals.
    plot_peak(1, 1);
    // 0.995 is 99.5 percent, which is above the limit of 99, so no decimals are shown.
    EXPECT_EQ(text(VIEWCLUSTER_RL), "RL: 99%+");
    EXPECT_EQ(text(VIEWCLUSTER_MONOMASS), "Monoisotopic mass: 2398.3854");
    EXPECT_EQ(text(VIEWCLUSTER_MAMASS), "Most abundant mass: 2400.3902");
    EXPECT_EQ(text(VIEWCLUSTER_MONOMZ), "Monoisotopic M/Z: 1200.2000");
    EXPECT_EQ(text(VIEWCLUSTER_MAMZ), "Most abundant M/Z:  1201.2024");
    EXPECT_EQ(text(VIEWCLUSTER_CHARGE), "Charge: 2");
    EXPECT_EQ(text(VIEWCLUSTER_THEORMASS), "N/A");
    bool dimmed = false;
    ui::getCtrlDimmed(gClusterResultPanel, VIEWCLUSTER_ASSIGNMENT, dimmed);
    EXPECT_TRUE(dimmed);
    // A continuation row: the numbers of its cluster's first row, its own assignment.
    plot_peak(3, 3);
    // 0.99 is exactly at the limit and not above it, so the figure is written out.
    EXPECT_EQ(text(VIEWCLUSTER_RL), "RL: 99.00%");
    EXPECT_EQ(text(VIEWCLUSTER_CHARGE), "Charge: 1");
    EXPECT_EQ(text(VIEWCLUSTER_MONOMZ), "Monoisotopic M/Z: 800.3669");
    // Row 3 has no charge, so the viewer goes up to row 2 and shows that row's cluster number,
    // which is 2 and not the row number.
    EXPECT_EQ(ui::ctrlInt(gClusterResultPanel, VIEWCLUSTER_NUMBER), 2);
    EXPECT_EQ(text(VIEWCLUSTER_ASSIGNMENT), "Assignment: y6 *");
    EXPECT_EQ(text(VIEWCLUSTER_MASSERROR), "Mass error: -3.5000 ppm");
    EXPECT_EQ(text(VIEWCLUSTER_THEORMASS), "Theoretical mass: 702.306820");
    ui::getCtrlDimmed(gClusterResultPanel, VIEWCLUSTER_ASSIGNMENT, dimmed);
    EXPECT_FALSE(dimmed);

    // Selecting a row shows the step buttons, dimmed at the ends; Next and Previous step.
    ui::callCtrlCallback(gThrashTablePanel, VIEWTHRASH_TABLE, ui::EVENT_ACTIVE_CELL_CHANGE, 1, 1);
    // Gives visible first and dimmed second, so (true, true) is a button that is shown but cannot
    // be used.
    auto state = [](int control) {
        bool v = false;
        bool d = false;
        ui::getCtrlVisible(gClusterResultPanel, control, v);
        ui::getCtrlDimmed(gClusterResultPanel, control, d);
        return std::pair{v, d};
    };
    EXPECT_EQ(state(VIEWCLUSTER_PREVIOUS), std::pair(true, true));
    EXPECT_EQ(state(VIEWCLUSTER_NEXT), std::pair(true, false));
    // Two steps lead from row 1 over row 2 to row 3, the last one.
    ui::callCtrlCallback(gClusterResultPanel, VIEWCLUSTER_NEXT, ui::EVENT_COMMIT);
    ui::callCtrlCallback(gClusterResultPanel, VIEWCLUSTER_NEXT, ui::EVENT_COMMIT);
    EXPECT_EQ(gThrashViewRow, 3);
    EXPECT_EQ(state(VIEWCLUSTER_NEXT), std::pair(true, true));
    EXPECT_EQ(text(VIEWCLUSTER_ASSIGNMENT), "Assignment: y6 *");
    // The callback is called although the button is dimmed, and the clamp in stepThrashRow has to
    // hold the row at 3.
    ui::callCtrlCallback(gClusterResultPanel, VIEWCLUSTER_NEXT, ui::EVENT_COMMIT);
    EXPECT_EQ(gThrashViewRow, 3);
    ui::callCtrlCallback(gClusterResultPanel, VIEWCLUSTER_PREVIOUS, ui::EVENT_COMMIT);
    EXPECT_EQ(gThrashViewRow, 2);
    EXPECT_EQ(state(VIEWCLUSTER_PREVIOUS), std::pair(true, false));
    EXPECT_EQ(text(VIEWCLUSTER_ASSIGNMENT), "Assignment: Molecular Ion *");
    // Close hides the step buttons and the panel.
    ui::callCtrlCallback(gClusterResultPanel, VIEWCLUSTER_CLOSE, ui::EVENT_COMMIT);
    EXPECT_EQ(state(VIEWCLUSTER_NEXT).first, false);
    bool shown = true;
    ui::getPanelVisible(gClusterResultPanel, shown);
    EXPECT_FALSE(shown);
}

TEST_F(ThrashCommandsTest, TheReportOfATwoRowTableLineByLine) {
    fillTable({
        {1, "2", 2398.3854, 2400.3902, 1200.2000, 1201.2024, "N/A", "N/A", "N/A", 0.5},
        {2, "1", 799.35958, 800.36212, 800.36685, 801.36939, "Molecular Ion", "1.2000 ppm", "799.359580",
         0.25},
    });
    const std::string path = scratch_ / "two.dat.tpk";
    ASSERT_EQ(writeThrashReport(path), 0);
    std::ifstream in(path);
    std::stringstream whole;
    whole << in.rdbuf();
    // No window is open, so the parameter line is empty but still takes up its line. The last
    // number of a cluster line is its pattern size, and the second peak lies 0.5 above the first,
    // as fillTable set it.
    EXPECT_EQ(whole.str(), "Isotope clusters found = 2 \n"
                           "Processing parameters \n"
                           "\n"
                           "2\t2398.385400\t2400.390200\t1200.200000\t1201.202400\t0.500000\t2\n"
                           "N/A\tN/A\n"
                           "1200.200000\t100.000000\n"
                           "1200.700000\t50.000000\n"
                           "\n"
                           "1\t799.359580\t800.362120\t800.366850\t801.369390\t0.250000\t2\n"
                           "Molecular Ion\t1.2000 ppm\n"
                           "800.366850\t100.000000\n"
                           "800.866850\t50.000000\n"
                           "\n");
}

TEST_F(ThrashCommandsTest, DeletingRowsKeepsClustersAndTheirNumbersWhole) {
    const std::vector<HandRow> table = {
        {1, "2", 2398.3854, 2400.3902, 1200.2000, 1201.2024, "N/A", "N/A", "N/A", 0.5},
        {2, "1", 799.35958, 800.36212, 800.36685, 801.36939, "Molecular Ion *", "1.2000 ppm", "799.359580",
         0.9},
        {2, "", 0, 0, 0, 0, "y6 *", "-3.5000 ppm", "702.306820", 0.9},
        {3, "3", 1500.0, 1501.0, 501.0, 501.3, "N/A", "N/A", "N/A", 0.7},
    };
    // Reads the cluster numbers from the top of the table to the bottom, so a single comparison
    // checks both the number of rows and the numbering.
    auto numbers = [] {
        std::vector<int> n;
        for (int r = 1; r <= rows(); ++r) {
            int v = 0;
            ui::getTableCellVal(gThrashTablePanel, VIEWTHRASH_TABLE, r, 1, v);
            n.push_back(v);
        }
        return n;
    };
    // A cluster's only row: the clusters below move up one number.
    fillTable(table);
    deleteThrashRow(1);
    // The numbers were 1, 2, 2, 3. Without the first row they are 2, 2, 3, and each moves down by
    // one.
    EXPECT_EQ(numbers(), (std::vector<int>{1, 1, 2}));
    EXPECT_EQ(gThrashResultCount, 3);
    EXPECT_EQ(gThrashResults[0].charge, 1);

    // The first row of a cluster of two assignments keeps the numbers and takes the second
    // assignment, which no longer carries the mark of several.
    ui::deleteTableRows(gThrashTablePanel, VIEWTHRASH_TABLE, 1, rows());
    gThrashResults.clear();
    fillTable(table);
    deleteThrashRow(2);
    EXPECT_EQ(numbers(), (std::vector<int>{1, 2, 3}));
    // The charge comes from the deleted row and the assignment from the row that was below it, so
    // the two rows have been merged.
    EXPECT_EQ(cell(2, 2), "1");
    EXPECT_EQ(cell(2, 7), "y6");
    EXPECT_EQ(cell(2, 8), "-3.5000 ppm");
    EXPECT_EQ(cell(2, 9), "702.306820");
    EXPECT_EQ(gThrashResults[1].assignment, "y6");
    EXPECT_EQ(gThrashResultCount, 3);

    // A continuation row goes alone; its cluster's first row loses the mark.
    ui::deleteTableRows(gThrashTablePanel, VIEWTHRASH_TABLE, 1, rows());
    gThrashResults.clear();
    fillTable(table);
    deleteThrashRow(3);
    EXPECT_EQ(numbers(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(cell(2, 7), "Molecular Ion");
    EXPECT_EQ(gThrashResults[1].assignment, "Molecular Ion");
    // The third element is now the charge 3 cluster, so the element of the continuation row is the
    // one that left the list.
    EXPECT_EQ(gThrashResults[2].charge, 3);
}

TEST_F(ThrashCommandsTest, SavePeaklistAddsTheListToTheFileAndPrintsIt) {
    // The open window supplies the data path in the header. The rows themselves come from
    // fillTable and have nothing to do with this spectrum.
    clustersWindow({{620.31, 1}});
    fillTable({
        {1, "2", 2398.3854, 2400.3902, 1200.2000, 1201.2024, "N/A", "N/A", "N/A", 0.5},
    });
    const std::string path = scratch_ / "peaks.pkl";
    {
        std::ofstream earlier(path);
        earlier << "earlier list\n";
    }
    popups().expectFileSelect("Save Peaklist", 1, path);
    // Without a display nothing prints: the user is told.
    popups().expectMessage("Print Error", "Could not print the file " + path + ".");
    ui::callCtrlCallback(gThrashTablePanel, VIEWTHRASH_SAVEPKL, ui::EVENT_COMMIT);
    std::ifstream in(path);
    std::stringstream whole;
    whole << in.rdbuf();
    // The earlier text stays in front of the new list. Unlike the report, the list has no pattern
    // lines, so it ends after the assignment line.
    EXPECT_EQ(whole.str(), "earlier list\n"
                           "ORVEX data file: " +
                               (scratch_ / "clusters.dat") +
                               "\n"
                               "Thrash Peaks :\n"
                               "1\n"
                               "2\t2398.385400\t2400.390200\t1200.200000\t1201.202400\t0.500000\t2\n"
                               "N/A\tN/A\n");
    // A cancelled dialog writes nothing.
    popups().expectFileSelect("Save Peaklist", 0);
    // The dialog's answer 0 keeps the handler from calling savePeakList, so no print is tried
    // either and no print message is queued.
    ui::callCtrlCallback(gThrashTablePanel, VIEWTHRASH_SAVEPKL, ui::EVENT_COMMIT);
}
