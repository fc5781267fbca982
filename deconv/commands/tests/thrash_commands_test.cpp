// The automatic deisotoping run from its panels on a real spectrum window: the result list,
// the deisotoping table, the result viewer, the ".tpk" report and row deletion.
#include <gtest/gtest.h>

#include <cmath>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "deconv/averagine.h"
#include "deconv/commands/commands.h"
#include "deconv/commands/mass_commands.h"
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
#include "program/program_settings.h"
#include "windows/tests/window_test_env.h"

#include "panels/deconv.h"

namespace {

class ThrashCommandsTest : public window_test::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        registerDeconvCommands();
        for (const auto& name : panels::panelResourceNames())
            ui::testing::registerStubCallbacks(name);
        ASSERT_TRUE(os::testing::markBuildTree(programFolder_.path()));
        os::overrideProgramFolder(programFolder_.path());
        loadMassDeterminationPanels();
        ASSERT_GT(gClusterResultPanel, 0);
    }
    void TearDown() override {
        os::overrideProgramFolder("");
        WindowTest::TearDown();
        ui::clearCallbackRegistry();
    }

    // A window with model clusters at the given (mono, z), tops 1000 over noise 4.
    SpectrumSlot& clustersWindow(const std::vector<std::pair<double, int>>& clusters) {
        AveragineTable table;
        EXPECT_EQ(readAveragineTableFile(averagineTablePath(), table).status, AveragineReadStatus::Read);
        std::vector<cluster_test::Peak> peaks;
        for (const auto& [mono, z] : clusters) {
            IsotopeDistribution d{};
            distrib_calculation(mono, z, d, 1, table, IsotopeModelOptions{}, 1.0);
            std::vector<double> pattern;
            for (double v : d) {
                if (v < 0.0)
                    break;
                pattern.push_back(v);
            }
            const auto p = cluster_test::clusterPeaks(mono, z, pattern, 1000.0);
            peaks.insert(peaks.end(), p.begin(), p.end());
        }
        SpectrumRecord r = cluster_test::clusterRecord(peaks);
        r.pointCount = cluster_test::kPoints;
        // Nothing farther than 5 m/z from a cluster's first peak: the walk there meets an empty
        // trace, so a run spends its time on the clusters and the noise around them.
        for (int p = 0; p < cluster_test::kPoints; ++p) {
            const double mz = cluster_test::mzOfPoint(p);
            bool near = false;
            for (const auto& cluster : clusters)
                near = near || (p > 0 && std::fabs(mz - cluster.first - 2.0) < 5.0);
            if (!near)
                r.samples[static_cast<std::size_t>(p)] = 0.0f;
        }
        r.path = (scratch_ / "clusters.dat");
        return open(0, std::move(r));
    }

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
    void start() { ui::callCtrlCallback(gClusterResultPanel, VIEWCLUSTER_START, ui::EVENT_COMMIT); }

    os::testing::ScratchFolder programFolder_{"qv_thrash_commands"};
    os::testing::ScratchFolder scratch_{"qv_thrash_data"};
};

} // namespace

TEST_F(ThrashCommandsTest, ARunFillsTheListTheTableAndTheViewer) {
    clustersWindow({{620.31, 1}, {745.40, 2}});
    gThrashWindow = 1;
    thrashMenuCommand();
    bool visible = false;
    ui::getCtrlVisible(gClusterResultPanel, VIEWCLUSTER_START, visible);
    EXPECT_TRUE(visible);
    start();
    ASSERT_GT(gThrashTablePanel, 0);
    ASSERT_EQ(rows(), 2);
    EXPECT_EQ(gThrashResultCount, 2);
    ASSERT_EQ(gThrashResults.size(), 2u);
    EXPECT_EQ(gThrashResults[0].charge, 1);
    EXPECT_EQ(gThrashResults[1].charge, 2);
    EXPECT_EQ(cell(1, 2), "1");
    EXPECT_EQ(cell(2, 2), "2");
    EXPECT_EQ(cell(1, 7), "N/A");
    EXPECT_EQ(gThrashStop, 0);
    EXPECT_EQ(gThrashRunning, 0);
    ui::getCtrlVisible(gClusterResultPanel, VIEWCLUSTER_FINISHED, visible);
    EXPECT_TRUE(visible);
    bool dimmed = true;
    ui::getCtrlDimmed(gClusterResultPanel, VIEWCLUSTER_CLOSE, dimmed);
    EXPECT_FALSE(dimmed);

    // The viewer: texts from the row, the observed trace and the stored fitted peaks.
    plot_peak(1, 1);
    EXPECT_EQ(text(VIEWCLUSTER_CHARGE), "Charge: 1");
    EXPECT_EQ(text(VIEWCLUSTER_RL).rfind("RL: ", 0), 0u);
    EXPECT_EQ(text(VIEWCLUSTER_ASSIGNMENT), "Assignment: N/A");
    EXPECT_EQ(text(VIEWCLUSTER_THEORMASS), "N/A");
    int plots = 0;
    ui::getNumPlots(gClusterResultPanel, VIEWCLUSTER_GRAPH, plots);
    EXPECT_EQ(plots, 1 + gThrashResults[0].patternSize);

    // A second run keeps the rows of the first.
    start();
    EXPECT_EQ(rows(), 4);
    EXPECT_EQ(gThrashResultCount, 4);
    int number = 0;
    ui::getTableCellVal(gThrashTablePanel, VIEWTHRASH_TABLE, 3, 1, number);
    EXPECT_EQ(number, 1);
}

TEST_F(ThrashCommandsTest, TheReportAndRowDeletion) {
    clustersWindow({{620.31, 1}, {745.40, 2}});
    gThrashWindow = 0;
    thrash();
    ASSERT_EQ(rows(), 2);
    const std::string path = scratch_ / "clusters.dat.tpk";
    ASSERT_EQ(writeThrashReport(path), 0);
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[0], "Isotope clusters found = 2 ");
    EXPECT_EQ(lines[1], "Processing parameters ");
    EXPECT_EQ(lines[2], "0\t0\t0\t0\t");
    EXPECT_EQ(lines[3].rfind("1\t", 0), 0u) << lines[3];
    EXPECT_EQ(lines[4], "N/A\tN/A");
    // The pattern lines of the first cluster, then an empty line and the second cluster.
    std::size_t i = 5;
    while (i < lines.size() && !lines[i].empty())
        ++i;
    EXPECT_EQ(i - 5, static_cast<std::size_t>(gThrashResults[0].patternSize));
    ASSERT_LT(i + 1, lines.size());
    EXPECT_EQ(lines[i + 1].rfind("2\t", 0), 0u);

    // Deleting row 1 (answered Yes) renumbers the row below and drops its stored result.
    ui::setActiveTableCell(gThrashTablePanel, VIEWTHRASH_TABLE, 1, 1);
    popups().expectConfirm("Delete Row", "Are you sure you want to delete\n row 1?", true);
    ui::callCtrlCallback(gThrashTablePanel, VIEWTHRASH_DELETE, ui::EVENT_COMMIT);
    ASSERT_EQ(rows(), 1);
    int number = 0;
    ui::getTableCellVal(gThrashTablePanel, VIEWTHRASH_TABLE, 1, 1, number);
    EXPECT_EQ(number, 1);
    EXPECT_EQ(gThrashResultCount, 1);
    EXPECT_EQ(gThrashResults[0].charge, 2);
}

TEST_F(ThrashCommandsTest, AMissingTableEndsWithNoClustersAndStopIsCleared) {
    clustersWindow({{620.31, 1}});
    os::testing::ScratchFolder root("qv_thrash_install");
    const std::string program = root / "libexec/quorvane";
    ASSERT_EQ(os::makeFolders(program), 0);
    os::overrideProgramFolder(program);
    popups().expectMessage("Can't find file",
                           "The file averagine_lookup2.txt could not be found. This file is "
                           "required to do THRASH calculations.");
    thrash();
    ASSERT_GT(gThrashTablePanel, 0);
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(gThrashResultCount, 0);
    EXPECT_EQ(gThrashStop, 0);
}

TEST_F(ThrashCommandsTest, TheClusterLimitIsTold) {
    popups().expectMessage(
        "THRASH Unable to finish the assigned window due to a memory limitations",
        "This version of THRASH was designed to find a maximum of 1000 peaks which have been "
        "found.\nPlease describe new THRASH parameters and rerun or contact support to discuss "
        "programmable options.");
    WrapUpThrash(1000, 1000);
    EXPECT_EQ(gThrashStop, 0);
}

TEST_F(ThrashCommandsTest, StopSetsTheFlagAndThrashWantsAWindow) {
    ui::callCtrlCallback(gClusterResultPanel, VIEWCLUSTER_STOP, ui::EVENT_COMMIT);
    EXPECT_EQ(gThrashStop, 1);
    gThrashStop = 0;
    popups().expectMessage("Operator Error", "No Spectrum Chosen");
    thrashMenuCommand();
}
