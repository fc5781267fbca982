// Analyze > Mass Determination and Spectrum Properties on real spectrum windows: the cluster
// result panel's texts and graph, the table file's refusals, and the options panel.
#include <gtest/gtest.h>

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
#include "platform/os/folders.h"
#include "platform/os/testing.h"
#include "platform/ui/callbacks.h"
#include "program/deconv_state.h"
#include "windows/tests/window_test_env.h"

#include "panels/deconv.h"

namespace {

class MassCommandsTest : public deconv_test::DeconvWindowTest {
protected:
    void SetUp() override {
        DeconvWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_GT(gSpecPropsPanel, 0);
    }

    static AveragineTable shippedTable() { return programTable(); }

    // A window showing a model cluster of charge z at mono (peaks of width sigma).
    SpectrumSlot& clusterWindow(double mono, int z, double sigma) {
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

    int peaks_ = 0;
};

} // namespace

TEST_F(MassCommandsTest, ACursorBracketedClusterIsReportedOnTheResultPanel) {
    const double mono = 1200.2;
    const int z = 2;
    SpectrumSlot& slot = clusterWindow(mono, z, 0.03);
    const double low = mono - 0.5;
    const double high = mono + peaks_ * 1.00235 / z + 0.5;
    for (bool swapped : {false, true}) {
        setCursors(slot, swapped ? high : low, swapped ? low : high);
        massDeterminationCommand();
        EXPECT_EQ(text(VIEWCLUSTER_CHARGE), "Charge: 2");
        const double monoMz = number(VIEWCLUSTER_MONOMZ, "Monoisotopic M/Z: ");
        EXPECT_NEAR(monoMz, mono, 0.02);
        const double mzMA = number(VIEWCLUSTER_MAMZ, "Most abundant M/Z: ");
        const double monoMass = number(VIEWCLUSTER_MONOMASS, "Monoisotopic mass: ");
        EXPECT_NEAR(monoMass, z * monoMz - z * 1.00727, 1e-5);
        const std::string most = text(VIEWCLUSTER_MAMASS);
        const std::size_t dash = most.find(" - ");
        ASSERT_NE(dash, std::string::npos) << most;
        const int k = std::stoi(most.substr(dash + 3));
        EXPECT_NEAR(mzMA - monoMz, k * 1.00254 / z, 1e-5);
        EXPECT_EQ(text(VIEWCLUSTER_ASSIGNMENT), "Assignment: N/A");
        EXPECT_EQ(text(VIEWCLUSTER_MASSERROR), "Mass error: N/A");
        EXPECT_EQ(text(VIEWCLUSTER_RL).rfind("RL value: ", 0), 0u);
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
    ui::getCtrlVal(gSpecPropsPanel, VIEWPROPS_SHIFT, shift);
    EXPECT_EQ(shift, 0);
}

TEST_F(MassCommandsTest, AMonoisotopicMostAbundantPeakGivesKZero) {
    const double mono = 700.3;
    SpectrumSlot& slot = clusterWindow(mono, 1, 0.08);
    setCursors(slot, mono - 0.5, mono + peaks_ * 1.00235 + 0.5);
    massDeterminationCommand();
    EXPECT_EQ(text(VIEWCLUSTER_CHARGE), "Charge: 1");
    const std::string most = text(VIEWCLUSTER_MAMASS);
    EXPECT_EQ(most.substr(most.size() - 4), " - 0") << most;
    EXPECT_EQ(number(VIEWCLUSTER_MONOMZ, "Monoisotopic M/Z: "),
              number(VIEWCLUSTER_MAMZ, "Most abundant M/Z: "));
    EXPECT_EQ(most.substr(0, most.size() - 4).substr(std::string("Most abundant mass: ").size()),
              text(VIEWCLUSTER_MONOMASS).substr(std::string("Monoisotopic mass: ").size()));
}

TEST_F(MassCommandsTest, ReliabilityTextAboveNinetyNineIsNinetyNinePlus) {
    EXPECT_EQ(reliabilityText(99.5), "RL value: 99%+");
    EXPECT_EQ(reliabilityText(99.0), "RL value: 99.000000%");
    EXPECT_EQ(reliabilityText(3.25), "RL value: 3.250000%");
}

TEST_F(MassCommandsTest, WithoutAWindowTheOperatorIsTold) {
    popups().expectMessage("Operator Error", "No Spectrum Chosen");
    massDeterminationCommand();
    EXPECT_EQ(plotCount(), 0);
}

TEST_F(MassCommandsTest, AMissingOrMalformedTableIsToldAndStopsTheRun) {
    SpectrumSlot& slot = clusterWindow(1200.2, 2, 0.03);
    setCursors(slot, 1199.7, 1204.0);
    // An installed layout without the table.
    os::testing::ScratchFolder root("qv_mass_install");
    const std::string program = root / "libexec/quorvane";
    ASSERT_EQ(os::makeFolders(program), 0);
    os::overrideProgramFolder(program);
    popups().expectMessage("Can't find file",
                           "The file averagine_lookup2.txt could not be found. This file is "
                           "required to do THRASH calculations.");
    massDeterminationCommand();
    EXPECT_EQ(gThrashStop, 1);
    EXPECT_EQ(plotCount(), 0);
    EXPECT_EQ(text(VIEWCLUSTER_CHARGE), "");

    // A table cut short, then one with a record of more than 100 values.
    ASSERT_EQ(os::makeFolders(root / "share/quorvane"), 0);
    const std::string file = root / "share/quorvane/averagine_lookup2.txt";
    std::ofstream(file) << "3 100 50 10\n";
    gThrashStop = 0;
    popups().expectMessage("Can't read file", ui::containing("record 2: missing"));
    massDeterminationCommand();
    EXPECT_EQ(gThrashStop, 1);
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
    EXPECT_EQ(gThrashStop, 0);
}
