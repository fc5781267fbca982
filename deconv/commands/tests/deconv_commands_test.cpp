// The Spectrum menu's charge, deconvolution and statistics tools on real spectrum windows,
// the option panels and the mass-domain window, with the popups answered by script.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "deconv/charge_decision.h"
#include "deconv/commands/charge_commands.h"
#include "deconv/commands/commands.h"
#include "deconv/commands/mass_domain_window.h"
#include "deconv/commands/statistics_commands.h"
#include "deconv/tests/cluster_windows.h"
#include "platform/os/c_locale.h"
#include "platform/qtui/print_dialog.h"
#include "platform/qtui/tests/print_file_checks.h"
#include "platform/qtui/tests/test_application.h"
#include "platform/qtui/view.h"
#include "platform/threads/ui_queue.h"
#include "platform/ui/callbacks.h"
#include "platform/ui/status_codes.h"
#include "platform/ui/user_input.h"
#include "program/deconv_state.h"
#include "program/peaks_state.h"
#include "windows/pan_zoom.h"
#include "windows/tests/window_test_env.h"
#include "windows/text_annotations.h"

#include "panels/deconv.h"
#include "panels/roroziri.h"

namespace {

using window_test::makeRecord;

// Frequency axis of 100 Hz per point, m/z = 2e7 / point (no second term): m/z 1000 at point
// 20000, 0.05 m/z per point there.
constexpr int kPoints = 25000;
double mzOf(double point) {
    return 2.0e7 / point;
}
double pointAt(double mz) {
    return 2.0e7 / mz;
}

// A spectrum with an isotope cluster of charge z around m/z 1000 and noise.
SpectrumRecord clusterSpectrum(int z, double mono = 1000.0) {
    const double heights[] = {600.0, 1000.0, 700.0, 350.0, 150.0, 60.0};
    SpectrumRecord r = makeRecord(kPoints, kDomainFrequency, [&](int i) {
        const double mz = i > 0 ? mzOf(i) : 1.0e9;
        double y = 2.0 + ((i * 37) % 11) * 0.2;
        for (int k = 0; k < 6; ++k) {
            const double d = (mz - (mono + k * kIsotopeSpacing / z)) / 0.08;
            y += heights[k] * std::exp(-0.5 * d * d);
        }
        return static_cast<float>(y);
    });
    r.bandwidth = 100.0 * kPoints;
    r.calA = 2.0e9;
    r.calB = 0.0;
    return r;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class DeconvCommandsTest : public window_test::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        registerDeconvCommands();
        ui::registerMenuCallback("MenuCallback",
                                 [](int, int item, void*, int) { mainMenuItems().push_back(item); });
        for (const auto& name : panels::panelResourceNames())
            ui::testing::registerStubCallbacks(name);
        mainMenuItems().clear();
        gMainMenuBar = ui::loadMenuBar(0, "roroziri.uir", PARENTMENU);
        gPeakSearchPanel = ui::loadPanel(0, "roroziri.uir", ANALYZE);
        ASSERT_GT(gMainMenuBar, 0);
        ASSERT_GT(gPeakSearchPanel, 0);
        folder_ = std::filesystem::temp_directory_path() /
                  ("qv_deconv_commands_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                   "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override {
        std::filesystem::remove_all(folder_);
        WindowTest::TearDown();
        ui::clearCallbackRegistry();
    }

    static std::vector<int>& mainMenuItems() {
        static std::vector<int> items;
        return items;
    }

    // A window in the m/z axis showing points first..last.
    SpectrumSlot& openMz(int index, SpectrumRecord record, double first, double last) {
        SpectrumSlot& slot = open(index, std::move(record));
        slot.xAxisMode = kAxisMz;
        Update_Display(slot, index);
        slot.viewStart = first;
        slot.viewEnd = last;
        return slot;
    }

    static std::vector<std::string> graphTexts(int panel, int control) {
        std::vector<std::string> texts;
        const ui::Panel* p = ui::findPanel(panel);
        if (!p)
            return texts;
        for (const ui::Plot& plot : p->controls.at(control).graph.plots)
            if (plot.kind == ui::PlotKind::Text)
                texts.push_back(plot.text);
        return texts;
    }
    static bool panelVisible(int panel) {
        bool visible = false;
        ui::getPanelVisible(panel, visible);
        return visible;
    }
    static int plotCount(int panel, int control) {
        int n = 0;
        ui::getNumPlots(panel, control, n);
        return n;
    }

    static int menuBarOf(int panel) {
        int bar = 0;
        ui::getPanelMenuBar(panel, bar);
        return bar;
    }

    std::filesystem::path folder_;
};

TEST_F(DeconvCommandsTest, ChargeAndMassLabelsTheTallestPeakAndServesMz) {
    SpectrumSlot& slot = openMz(0, clusterSpectrum(2), pointAt(1004.0), pointAt(996.0));
    const int before = plotCount(slot.panel, PLOTPANEL_GRAPH);
    ASSERT_EQ(ui::userSelectMenuItem(slot.menuBar, PLOTMENU_SPECTRUM_ZDETERMINE), ui::UIE_OK);
    // The screen arrays hold the displayed range in m/z, largest first.
    const int n = static_cast<int>(std::trunc(slot.viewEnd - slot.viewStart + 1.0));
    ASSERT_EQ(gScreenCount, n);
    EXPECT_NEAR(gScreenX[0], mzOf(slot.viewStart), 1e-9);
    EXPECT_GT(gScreenX[0], gScreenX[static_cast<std::size_t>(n - 1)]);
    EXPECT_FLOAT_EQ(gScreenY[5], slot.spectrum.samples[static_cast<std::size_t>(slot.viewStart) + 5]);
    // Mean and threshold lines and the label.
    EXPECT_EQ(plotCount(slot.panel, PLOTPANEL_GRAPH), before + 3);
    const auto texts = graphTexts(slot.panel, PLOTPANEL_GRAPH);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("(2+)"), std::string::npos) << texts[0];
    // The neutral mass of the tallest isotope (m/z ~1000.5).
    EXPECT_NEAR(std::stod(texts[0]), (1000.0 + kIsotopeSpacing / 2 - 1.0) * 2, 0.2);
    // A second run replaces the first one's lines and label instead of drawing over them.
    ASSERT_EQ(ui::userSelectMenuItem(slot.menuBar, PLOTMENU_SPECTRUM_ZDETERMINE), ui::UIE_OK);
    EXPECT_EQ(plotCount(slot.panel, PLOTPANEL_GRAPH), before + 3);
}

TEST_F(DeconvCommandsTest, ChargeAndMassOverTheFullRangeSkipsPointZero) {
    // The full range starts at point 0, whose m/z is infinite.
    SpectrumSlot& slot = openMz(0, clusterSpectrum(3), 0.0, kPoints - 1);
    ASSERT_EQ(ui::userSelectMenuItem(slot.menuBar, PLOTMENU_SPECTRUM_ZDETERMINE), ui::UIE_OK);
    const auto texts = graphTexts(slot.panel, PLOTPANEL_GRAPH);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("(3+)"), std::string::npos) << texts[0];
}

// A window of noise alone (the cluster generator's, Gaussian and magnitude noise): Charge & Mass
// says that no cluster stands above the noise and writes no label; the deconvolutions label
// nothing and hand the mass-domain window nothing.
TEST_F(DeconvCommandsTest, NoiseAloneGetsNoLabel) {
    for (const exact_clusters::NoiseForm form :
         {exact_clusters::NoiseForm::Gaussian, exact_clusters::NoiseForm::Magnitude}) {
        SCOPED_TRACE(static_cast<int>(form));
        SpectrumRecord r = cluster_windows::noiseRecord(77, 990.0, 1010.0, form);
        const double first = std::ceil(One_mass_topt(1006.0, r));
        const double last = std::floor(One_mass_topt(994.0, r));
        SpectrumSlot& slot = openMz(0, std::move(r), first, last);
        popups().expectMessage("Charge & Mass",
                               "No isotope cluster stands above the noise of the displayed range.");
        ASSERT_EQ(ui::userSelectMenuItem(slot.menuBar, PLOTMENU_SPECTRUM_ZDETERMINE), ui::UIE_OK);
        EXPECT_TRUE(popups().done());
        EXPECT_TRUE(graphTexts(slot.panel, PLOTPANEL_GRAPH).empty());
        for (int item : {PLOTMENU_SPECTRUM_DECONV_LOWZ, PLOTMENU_SPECTRUM_DECONV_MIXED}) {
            ASSERT_EQ(ui::userSelectMenuItem(slot.menuBar, item), ui::UIE_OK);
            EXPECT_TRUE(graphTexts(slot.panel, PLOTPANEL_GRAPH).empty()) << item;
            EXPECT_EQ(gMassDomainCount, 0) << item;
        }
    }
}

TEST_F(DeconvCommandsTest, MixedRunHandsItsSpectrumToTheMassDomainWindow) {
    SpectrumSlot& slot = openMz(0, clusterSpectrum(2), pointAt(1010.0), pointAt(990.0));
    ASSERT_EQ(ui::userSelectMenuItem(slot.menuBar, PLOTMENU_SPECTRUM_DECONV_MIXED), ui::UIE_OK);
    ASSERT_GT(gMassDomainPanel, 0);
    ASSERT_GT(gMassDomainCount, 1);
    EXPECT_TRUE(std::is_sorted(gMassDomainMass.begin(), gMassDomainMass.end()));
    EXPECT_NEAR(gMassDomainLow, gMassDomainMass.front() - 1.0, 1e-12);
    EXPECT_NEAR(gMassDomainHigh, gMassDomainMass.back() + 1.0, 1e-12);
    // Neutral masses of the cluster: (m/z - proton) x 2, about 1998 to 2004.
    EXPECT_GT(gMassDomainMass.front(), 1995.0);
    EXPECT_LT(gMassDomainMass.back(), 2010.0);
    const auto labels = graphTexts(slot.panel, PLOTPANEL_GRAPH);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_NE(labels[0].find("(2+)"), std::string::npos);
    std::string axis;
    ui::getAxisName(gMassDomainPanel, MAIN_SPECTRUM, ui::AxisId::X, axis);
    EXPECT_EQ(axis, "Mass");
    EXPECT_EQ(plotCount(gMassDomainPanel, MAIN_SPECTRUM), 1);

    // A second run replaces the contents of the same window; closing and running again
    // opens a new one.
    const int window = gMassDomainPanel;
    ASSERT_EQ(ui::userSelectMenuItem(slot.menuBar, PLOTMENU_SPECTRUM_DECONV_LOWZ), ui::UIE_OK);
    EXPECT_EQ(gMassDomainPanel, window);
    EXPECT_EQ(plotCount(gMassDomainPanel, MAIN_SPECTRUM), 1);
    ASSERT_EQ(ui::userClosePanel(gMassDomainPanel), ui::UIE_OK);
    EXPECT_EQ(gMassDomainPanel, 0);
    EXPECT_TRUE(gMassDomainMass.empty());
    EXPECT_EQ(ui::findPanel(window), nullptr);
    ASSERT_EQ(ui::userSelectMenuItem(slot.menuBar, PLOTMENU_SPECTRUM_DECONV_MIXED), ui::UIE_OK);
    EXPECT_GT(gMassDomainPanel, 0);
    EXPECT_GT(gMassDomainCount, 1);
}

TEST_F(DeconvCommandsTest, PoorlyResolvedWaitsForTransformOptions) {
    SpectrumSlot& slot = openMz(0, clusterSpectrum(2), pointAt(1010.0), pointAt(990.0));
    EXPECT_DOUBLE_EQ(currentDeconvOptions(ChargeMethod::Mixed).massAccuracyPpm, 100.0);
    // The user sets the accuracy and presses OK while the popup waits.
    bool pressed = false;
    thr::postToUiThread([&] {
        ASSERT_GT(gTransformOptionsPanel, 0);
        ui::userSetCtrlVal(gTransformOptionsPanel, TRANSFORM_ACCURACY, 20.0);
        ui::userPressButton(gTransformOptionsPanel, TRANSFORM_OKAY);
        pressed = true;
    });
    ASSERT_EQ(ui::userSelectMenuItem(slot.menuBar, PLOTMENU_SPECTRUM_DECONV_HIGHZ), ui::UIE_OK);
    EXPECT_TRUE(pressed);
    bool visible = true;
    ui::getPanelVisible(gTransformOptionsPanel, visible);
    EXPECT_FALSE(visible);
    EXPECT_GT(gMassDomainPanel, 0);
    EXPECT_DOUBLE_EQ(currentDeconvOptions(ChargeMethod::Mixed).massAccuracyPpm, 20.0);
    EXPECT_DOUBLE_EQ(currentDeconvOptions(ChargeMethod::Mixed).upperMassLimitKDa, 50.0);
}

TEST_F(DeconvCommandsTest, DeconvoluteOptionsSetTheMultiple) {
    SpectrumSlot& slot = openMz(0, clusterSpectrum(2), pointAt(1010.0), pointAt(990.0));
    EXPECT_DOUBLE_EQ(currentDeconvOptions(ChargeMethod::Mixed).significanceMultiple, 4.0);
    ASSERT_EQ(ui::userSelectMenuItem(slot.menuBar, PLOTMENU_SPECTRUM_OPTION), ui::UIE_OK);
    ASSERT_GT(gDeconvThresholdPanel, 0);
    // The ring starts at "1.6" (4.0).
    EXPECT_DOUBLE_EQ(currentDeconvOptions(ChargeMethod::Mixed).significanceMultiple, 4.0);
    ui::userSetCtrlVal(gDeconvThresholdPanel, OPTIONS_THRESHOLD, 25.0);
    ui::userPressButton(gDeconvThresholdPanel, OPTIONS_OKAY);
    bool visible = true;
    ui::getPanelVisible(gDeconvThresholdPanel, visible);
    EXPECT_FALSE(visible);
    EXPECT_DOUBLE_EQ(currentDeconvOptions(ChargeMethod::Mixed).significanceMultiple, 25.0);
    // Shown again: the same panel.
    const int panel = gDeconvThresholdPanel;
    PlotSpectrumDeconOptionCallback(slot.menuBar, PLOTMENU_SPECTRUM_OPTION, nullptr, slot.panel);
    EXPECT_EQ(gDeconvThresholdPanel, panel);
}

TEST_F(DeconvCommandsTest, MassDomainZoomAndSave) {
    std::vector<double> m;
    std::vector<float> a;
    for (int i = 0; i <= 300; ++i) {
        m.push_back(1000.0 + i);
        a.push_back(static_cast<float>(1 + i % 7));
    }
    display_mass_domain(m, a);
    const int panel = gMassDomainPanel;
    ASSERT_GT(panel, 0);
    auto range = [&](double& lo, double& hi) {
        ui::ScaleMode mode = ui::ScaleMode::Auto;
        ui::getAxisScalingMode(panel, MAIN_SPECTRUM, ui::AxisId::X, mode, lo, hi);
    };
    double lo = 0.0;
    double hi = 0.0;
    // A margin of a twentieth of the 300 mass units on either side keeps the first and last
    // masses clear of the frame.
    range(lo, hi);
    EXPECT_DOUBLE_EQ(lo, 985.0);
    EXPECT_DOUBLE_EQ(hi, 1315.0);
    // The window's range is the masses +/- 1.0, as a saved file's first line gives it.
    EXPECT_DOUBLE_EQ(gMassDomainLow, 999.0);
    EXPECT_DOUBLE_EQ(gMassDomainHigh, 1301.0);
    const std::string first = (folder_ / "first.txt").string();
    popups().expectFileSelect("Save File", 2, first);
    ASSERT_EQ(ui::userSelectMenuItem(menuBarOf(panel), MAINMENU_FILE_SAVESPEC), ui::UIE_OK);
    EXPECT_EQ(readFile(first).substr(0, 27), "From   999.00 to  1301.00.\n");
    ui::userMoveGraphCursor(panel, MAIN_SPECTRUM, 1, 1200.0, 50.0, true);
    ui::userMoveGraphCursor(panel, MAIN_SPECTRUM, 1, 1100.0, 50.0, true);
    EXPECT_EQ(text(panel, MAIN_COORDINATE), "m/z  1100.000,  50%");
    ui::userControlEvent(panel, MAIN_SPECTRUM, ui::EVENT_RIGHT_CLICK, 0, 0);
    range(lo, hi);
    EXPECT_DOUBLE_EQ(lo, 1100.0);
    EXPECT_DOUBLE_EQ(hi, 1200.0);
    EXPECT_FLOAT_EQ(gMassDomainMaxAbundance, 7.0f);

    // Saved: the zoomed range, masses strictly inside.
    const std::string path = (folder_ / "mass.txt").string();
    popups().expectFileSelect("Save File", 2, path);
    ASSERT_EQ(ui::userSelectMenuItem(menuBarOf(panel), MAINMENU_FILE_SAVESPEC), ui::UIE_OK);
    std::string expected =
        "From  1100.00 to  1200.00.\n" + path + "\nSave File\n Peak Location    Peak Height\n\n";
    for (int i = 101; i < 200; ++i)
        expected += os::formatC(" %10.5f       %9.4f\n", 1000.0 + i, static_cast<double>(1 + i % 7));
    EXPECT_EQ(readFile(path), expected);

    // A right-click without a pending zoom shows everything again, with the same margin on the
    // axis; the saved range is the masses +/- 0.5, the whole spectrum's with its first and last
    // masses. A zoom narrower than 0.1 is ignored.
    ui::userControlEvent(panel, MAIN_SPECTRUM, ui::EVENT_RIGHT_CLICK, 0, 0);
    range(lo, hi);
    EXPECT_DOUBLE_EQ(lo, 985.0);
    EXPECT_DOUBLE_EQ(hi, 1315.0);
    EXPECT_DOUBLE_EQ(gMassDomainLow, 999.5);
    EXPECT_DOUBLE_EQ(gMassDomainHigh, 1300.5);
    popups().expectFileSelect("Save File", 2, path);
    ASSERT_EQ(ui::userSelectMenuItem(menuBarOf(panel), MAINMENU_FILE_SAVESPEC), ui::UIE_OK);
    std::string whole =
        "From   999.50 to  1300.50.\n" + path + "\nSave File\n Peak Location    Peak Height\n\n";
    for (int i = 0; i <= 300; ++i)
        whole += os::formatC(" %10.5f       %9.4f\n", 1000.0 + i, static_cast<double>(1 + i % 7));
    EXPECT_EQ(readFile(path), whole);
    ui::userMoveGraphCursor(panel, MAIN_SPECTRUM, 1, 1150.0, 50.0, true);
    ui::userMoveGraphCursor(panel, MAIN_SPECTRUM, 1, 1150.05, 50.0, true);
    ui::userControlEvent(panel, MAIN_SPECTRUM, ui::EVENT_RIGHT_CLICK, 0, 0);
    range(lo, hi);
    EXPECT_DOUBLE_EQ(lo, 985.0);
    EXPECT_EQ(gMassDomainZoomArmed, 0);

    // Resizing fits the graph.
    ui::userResizePanel(panel, 500, 700);
    int height = 0;
    int width = 0;
    ui::getCtrlHeight(panel, MAIN_SPECTRUM, height);
    ui::getCtrlWidth(panel, MAIN_SPECTRUM, width);
    EXPECT_EQ(height, 400);
    EXPECT_EQ(width, 692);

    // File > Exit closes like the close box.
    ASSERT_EQ(ui::userSelectMenuItem(menuBarOf(panel), MAINMENU_FILE_EXIT), ui::UIE_OK);
    EXPECT_EQ(gMassDomainPanel, 0);
    EXPECT_EQ(gMassDomainCount, 0);
}

TEST_F(DeconvCommandsTest, MassDomainWithFewEntries) {
    // No entry or one: the window opens and draws nothing; a right-click does nothing.
    for (int count : {0, 1}) {
        SCOPED_TRACE(count);
        display_mass_domain(std::vector<double>(static_cast<std::size_t>(count), 1500.0),
                            std::vector<float>(static_cast<std::size_t>(count), 3.0f));
        ASSERT_GT(gMassDomainPanel, 0);
        EXPECT_EQ(plotCount(gMassDomainPanel, MAIN_SPECTRUM), 0);
        EXPECT_EQ(ui::userControlEvent(gMassDomainPanel, MAIN_SPECTRUM, ui::EVENT_RIGHT_CLICK, 0, 0),
                  ui::UIE_OK);
        EXPECT_EQ(plotCount(gMassDomainPanel, MAIN_SPECTRUM), 0);
    }
    // Nothing above 0 in range: the trace lies at 0.
    display_mass_domain({1000.0, 1001.0}, {0.0f, 0.0f});
    EXPECT_FLOAT_EQ(gMassDomainMaxAbundance, 0.0f);
    EXPECT_EQ(plotCount(gMassDomainPanel, MAIN_SPECTRUM), 1);
}

TEST_F(DeconvCommandsTest, MassDomainSaveToAnUnwritableFolderSaysSo) {
    display_mass_domain({1000.0, 1001.0, 1002.0}, {1.0f, 2.0f, 3.0f});
    const std::string path = (folder_ / "missing" / "mass.txt").string();
    popups().expectFileSelect("Save File", 2, path);
    popups().expectMessage("File Error", ui::containing(path));
    SaveSpectrum();
    EXPECT_FALSE(std::filesystem::exists(path));
    // Cancelled: nothing.
    popups().expectFileSelect("Save File", 0);
    SaveSpectrum();
}

// File > Print Spectrum of the mass-domain window, shown in the Qt view on a machine without a
// printer: the PDF file is asked for by name and written whole; what is no regular file there
// is refused at once and told with the file and the cause.
TEST_F(DeconvCommandsTest, MassDomainPrintWritesAPdfFileAndTellsARefusedOne) {
    struct ShownWithoutPrinters {
        ShownWithoutPrinters() {
            qtui::ViewOptions options;
            options.dialogs = false;
            qtui::attachView(qtuitest::application(), options);
            qtui::setPrintersPresentForTesting(false);
        }
        ~ShownWithoutPrinters() {
            qtui::setPrintersPresentForTesting(std::nullopt);
            qtui::detachView();
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    } shown;
    display_mass_domain({1000.0, 1001.0, 1002.0}, {1.0f, 3.0f, 2.0f});
    const int panel = gMassDomainPanel;
    ASSERT_GT(panel, 0);
    qtuitest::expectPrintsIntoFiles(popups(), folder_.string(), [panel] {
        EXPECT_EQ(ui::userSelectMenuItem(menuBarOf(panel), MAINMENU_FILE_PRINT), ui::UIE_OK);
    });
    EXPECT_EQ(gMassDomainPanel, panel);
}

// A window in the m/z axis of five points 1004 ... 1000 with y 0, 1, 2, 1, 0.

TEST_F(DeconvCommandsTest, BackgroundAndCentroidReport) {
    SpectrumRecord r = makeRecord(kPoints, kDomainFrequency, [](int i) {
        // Points 19920..19960 (m/z ~1004 ... 1002) carry a triangle over background 1.
        const int d = std::abs(i - 19940);
        return static_cast<float>(1.0 + (d < 10 ? 10 - d : 0));
    });
    r.bandwidth = 100.0 * kPoints;
    r.calA = 2.0e9;
    r.calB = 0.0;
    SpectrumSlot& slot = openMz(0, std::move(r), 19900.0, 19980.0);
    // Background from the flat part only.
    setCursors(slot, mzOf(19979.5), mzOf(19955.5));
    popups().expectConfirm("", "Background Setting OK?", true);
    ASSERT_EQ(ui::userSelectMenuItem(slot.menuBar, PLOTMENU_SPECTRUM_BACKGROUND), ui::UIE_OK);
    EXPECT_DOUBLE_EQ(gBackgroundLevel, 1.0);
    const int withLine = plotCount(slot.panel, PLOTPANEL_GRAPH);

    // Centroid and area of the triangle above 1: centroid at point 19940, area = sum over
    // segments of the trapezoids in m/z.
    setCursors(slot, mzOf(19925.0), mzOf(19955.0));
    ASSERT_EQ(ui::userSelectMenuItem(slot.menuBar, PLOTMENU_SPECTRUM_REPORT), ui::UIE_OK);
    const auto texts = graphTexts(slot.panel, PLOTPANEL_GRAPH);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].substr(0, 11), " centroid =");
    EXPECT_NEAR(std::stod(texts[0].substr(11)), mzOf(19940.0), 2e-3);
    EXPECT_EQ(texts[1].substr(0, 7), " area =");
    EXPECT_EQ(plotCount(slot.panel, PLOTPANEL_GRAPH), withLine + 4);

    // No confirms the level away, even after an earlier one.
    popups().expectConfirm("", "Background Setting OK?", false);
    ASSERT_EQ(ui::userSelectMenuItem(slot.menuBar, PLOTMENU_SPECTRUM_BACKGROUND), ui::UIE_OK);
    EXPECT_DOUBLE_EQ(gBackgroundLevel, 0.0);
    // No point strictly between the cursors: the level stands and nothing is asked.
    gBackgroundLevel = 0.5;
    setCursors(slot, mzOf(19930.2), mzOf(19930.1));
    ASSERT_EQ(ui::userSelectMenuItem(slot.menuBar, PLOTMENU_SPECTRUM_BACKGROUND), ui::UIE_OK);
    EXPECT_DOUBLE_EQ(gBackgroundLevel, 0.5);
}

TEST_F(DeconvCommandsTest, StDevAndAverageSetTheBaselineAndPushThresholds) {
    SpectrumSlot& slot = openMz(0, clusterSpectrum(2), pointAt(1004.0), pointAt(996.0));
    slot.xAxisMode = kAxisPoint;
    // A frequency file: Find Peak Options, which follows the pushed thresholds, fills its
    // search range from the window's stored range and shows the options.
    slot.spectrum.domain = kDomainFrequencyFile;
    ui::hidePanel(gPeakSearchPanel);
    setCursors(slot, 20300.0, 20100.0);
    // Reference: mean and sample standard deviation of points 20100 ... 20300.
    double sum = 0.0;
    for (int i = 20100; i <= 20300; ++i)
        sum += slot.spectrum.samples[static_cast<std::size_t>(i)];
    const double mean = sum / 201.0;
    double sq = 0.0;
    for (int i = 20100; i <= 20300; ++i)
        sq += std::pow(slot.spectrum.samples[static_cast<std::size_t>(i)] - mean, 2);
    const double sd = std::sqrt(sq / 200.0);

    const int before = plotCount(slot.panel, PLOTPANEL_GRAPH);
    popups().expectPrompt("Analysis Report", ui::containing("Input 3 (for 3 sigma)"), "3");
    ASSERT_EQ(ui::userSelectMenuItem(slot.menuBar, PLOTMENU_SPECTRUM_STDAVE), ui::UIE_OK);
    EXPECT_EQ(slot.spectrum.snOverride, 1);
    EXPECT_NEAR(slot.spectrum.snBaseline, mean, 1e-6);
    EXPECT_NEAR(slot.spectrum.snSigma, sd, 1e-6);
    EXPECT_NEAR(ui::ctrlDouble(gPeakSearchPanel, ANALYZE_FPRELTHRESD), mean + 3.0 * sd, 1e-6);
    EXPECT_NEAR(ui::ctrlDouble(gPeakSearchPanel, ANALYZE_FPNOISETHRESD), mean + 2.1 * sd, 1e-6);
    EXPECT_EQ(gPeakSearchRangeChosen, 1);
    EXPECT_TRUE(panelVisible(gPeakSearchPanel));
    ui::hidePanel(gPeakSearchPanel);
    gPeakSearchRangeChosen = 0;
    // The three lines are gone again.
    EXPECT_EQ(plotCount(slot.panel, PLOTPANEL_GRAPH), before);

    // 1.5: the lower limit; the options stay.
    ui::setCtrlVal(gPeakSearchPanel, ANALYZE_FPRELTHRESD, 7.0);
    popups().expectPrompt("Analysis Report", ui::containing("Average: "), "1.5");
    popups().expectMessage("Current Lower Limit for S/N thrshold is 2",
                           "Please choose a limit of 2 or greater");
    ASSERT_EQ(ui::userSelectMenuItem(slot.menuBar, PLOTMENU_SPECTRUM_STDAVE), ui::UIE_OK);
    EXPECT_DOUBLE_EQ(ui::ctrlDouble(gPeakSearchPanel, ANALYZE_FPRELTHRESD), 7.0);
    // Cancelled: the same.
    popups().expectPromptCancelled("Analysis Report", ui::containing("Average: "));
    ASSERT_EQ(ui::userSelectMenuItem(slot.menuBar, PLOTMENU_SPECTRUM_STDAVE), ui::UIE_OK);
    EXPECT_DOUBLE_EQ(ui::ctrlDouble(gPeakSearchPanel, ANALYZE_FPRELTHRESD), 7.0);
    EXPECT_EQ(gPeakSearchRangeChosen, 0);
    EXPECT_FALSE(panelVisible(gPeakSearchPanel));

    // Calc Std Dev of the main menu: the same for the current window.
    popups().expectPrompt("Analysis Report", ui::containing("Average: "), "");
    ASSERT_EQ(ui::userSelectMenuItem(gMainMenuBar, PARENTMENU_CALSTDDEV), ui::UIE_OK);
}

TEST_F(DeconvCommandsTest, SaveDisplayedSpectrumAfterChargeAndMassWritesMz) {
    SpectrumSlot& slot = openMz(0, clusterSpectrum(2), pointAt(1000.2), pointAt(1000.0));
    // A fifth of an m/z holds one isotope peak: no charge, and the screen arrays are filled.
    popups().expectMessage("Charge & Mass",
                           "No charge was found for the tallest peak of the displayed range.");
    ASSERT_EQ(ui::userSelectMenuItem(slot.menuBar, PLOTMENU_SPECTRUM_ZDETERMINE), ui::UIE_OK);
    const std::string path = (folder_ / "displayed.txt").string();
    popups().expectFileSelect("Save File", 2, path);
    ASSERT_EQ(ui::userSelectMenuItem(slot.menuBar, PLOTMENU_SPECTRUM_SAVE), ui::UIE_OK);
    std::string expected;
    for (int i = 0; i < gScreenCount; ++i)
        expected += os::formatC("  %f        %f\n", gScreenX[static_cast<std::size_t>(i)],
                                static_cast<double>(gScreenY[static_cast<std::size_t>(i)]));
    EXPECT_EQ(readFile(path), expected);
    EXPECT_EQ(expected.substr(0, 12), "  1000.20000");
    // An unwritable folder: said with its path.
    const std::string bad = (folder_ / "missing" / "displayed.txt").string();
    popups().expectFileSelect("Save File", 2, bad);
    popups().expectMessage("File Error", ui::containing(bad));
    ASSERT_EQ(ui::userSelectMenuItem(slot.menuBar, PLOTMENU_SPECTRUM_SAVE), ui::UIE_OK);
}

// Bad input: each case leaves the other windows as they were and never crashes.
TEST_F(DeconvCommandsTest, BadInputGivesAMessageOrNothing) {
    SpectrumSlot& other = openMz(1, clusterSpectrum(3), pointAt(1004.0), pointAt(996.0));
    const int otherPlots = plotCount(other.panel, PLOTPANEL_GRAPH);
    struct Case {
        const char* name;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"one-point range, every tool",
         [&] {
             SpectrumSlot& s = openMz(0, clusterSpectrum(2), 20000.0, 20000.0);
             popups().expectMessage("Charge & Mass", ui::containing("No "));
             ui::userSelectMenuItem(s.menuBar, PLOTMENU_SPECTRUM_ZDETERMINE);
             EXPECT_EQ(gScreenCount, 1);
             ui::userSelectMenuItem(s.menuBar, PLOTMENU_SPECTRUM_DECONV_MIXED);
             EXPECT_EQ(gMassDomainCount, 0);
             setCursors(s, 990.0, 1010.0);
             popups().expectConfirm("", "Background Setting OK?", true);
             ui::userSelectMenuItem(s.menuBar, PLOTMENU_SPECTRUM_BACKGROUND);
             ui::userSelectMenuItem(s.menuBar, PLOTMENU_SPECTRUM_REPORT);
         }},
        {"cursors outside the data and in reverse order",
         [&] {
             SpectrumSlot& s = openMz(0, clusterSpectrum(2), pointAt(1004.0), pointAt(996.0));
             setCursors(s, 5000.0, 4000.0);
             ui::userSelectMenuItem(s.menuBar, PLOTMENU_SPECTRUM_BACKGROUND);
             ui::userSelectMenuItem(s.menuBar, PLOTMENU_SPECTRUM_REPORT);
             s.xAxisMode = kAxisPoint;
             setCursors(s, 1.0e9, 5.0e8);
             popups().expectMessage("Operator Error",
                                    "Place the two cursors at least two data points apart.");
             ui::userSelectMenuItem(s.menuBar, PLOTMENU_SPECTRUM_STDAVE);
             EXPECT_EQ(s.spectrum.snOverride, 0);
         }},
        {"a transient in the time axis",
         [&] {
             SpectrumSlot& s = open(0, window_test::transient());
             s.xAxisMode = kAxisTime;
             const int plots = plotCount(s.panel, PLOTPANEL_GRAPH);
             const int screen = gScreenCount;
             const int window = gMassDomainPanel;
             ui::userSelectMenuItem(s.menuBar, PLOTMENU_SPECTRUM_ZDETERMINE);
             ui::userSelectMenuItem(s.menuBar, PLOTMENU_SPECTRUM_DECONV_LOWZ);
             EXPECT_EQ(plotCount(s.panel, PLOTPANEL_GRAPH), plots);
             EXPECT_EQ(gScreenCount, screen);
             EXPECT_EQ(gMassDomainPanel, window);
             ui::userSelectMenuItem(s.menuBar, PLOTMENU_SPECTRUM_BACKGROUND); // m/z axis only
             ui::userSelectMenuItem(s.menuBar, PLOTMENU_SPECTRUM_REPORT);
         }},
        {"an axis without sample positions",
         [&] {
             SpectrumSlot& s = openMz(0, clusterSpectrum(2), pointAt(1004.0), pointAt(996.0));
             s.xAxisMode = kAxisXArray;
             popups().expectMessage("Operator Error",
                                    "StDev & Ave needs a data point, time, m/z or frequency axis.");
             ui::userSelectMenuItem(s.menuBar, PLOTMENU_SPECTRUM_STDAVE);
         }},
        {"no window",
         [&] {
             const int bar = gSpectrumSlots[1].menuBar;
             gCurrentSlot = -1;
             gCurrentRecord = nullptr;
             popups().expectMessage("Operator Error", "No Spectrum Chosen");
             PlotSpectrumZdetCallback(bar, PLOTMENU_SPECTRUM_ZDETERMINE, nullptr, 0);
             popups().expectMessage("Operator Error", "No Spectrum Chosen");
             PlotSpectrumDeconvCallback(bar, PLOTMENU_SPECTRUM_DECONV_MIXED, nullptr, 0);
             ui::userSelectMenuItem(gMainMenuBar, PARENTMENU_CALSTDDEV); // nothing
         }},
        {"the window closed during the run",
         [&] {
             SpectrumSlot& s = openMz(0, clusterSpectrum(2), pointAt(1010.0), pointAt(990.0));
             const int panel = s.panel;
             int refused = 0;
             thr::postToUiThread([&] { refused = ui::userClosePanel(panel); });
             ui::userSelectMenuItem(s.menuBar, PLOTMENU_SPECTRUM_DECONV_MIXED);
             EXPECT_NE(refused, ui::UIE_OK);
             EXPECT_NE(ui::findPanel(panel), nullptr);
             EXPECT_GT(gMassDomainCount, 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.run();
        EXPECT_TRUE(popups().done());
        EXPECT_EQ(plotCount(other.panel, PLOTPANEL_GRAPH), otherPlots);
        EXPECT_EQ(other.inUse, 1);
    }
}

} // namespace

// ---------------------------------------------------------------- the labels on the graph

namespace {

std::vector<const ui::Plot*> clusterLabels(int panel) {
    std::vector<const ui::Plot*> labels;
    if (const ui::Panel* p = ui::findPanel(panel))
        for (const ui::Plot& plot : p->controls.at(PLOTPANEL_GRAPH).graph.plots)
            if (plot.kind == ui::PlotKind::Text && plot.text.find("+)") != std::string::npos)
                labels.push_back(&plot);
    return labels;
}

void axisRange(int panel, ui::AxisId axis, double& lo, double& hi) {
    ui::ScaleMode mode = ui::ScaleMode::Auto;
    ui::getAxisScalingMode(panel, PLOTPANEL_GRAPH, axis, mode, lo, hi);
}

} // namespace

TEST_F(DeconvCommandsTest, EachRunReplacesTheClusterLabelsAndRemoveAllTextRemovesThem) {
    SpectrumSlot& other = openMz(1, clusterSpectrum(3), pointAt(1004.0), pointAt(996.0));
    ASSERT_EQ(ui::userSelectMenuItem(other.menuBar, PLOTMENU_SPECTRUM_DECONV_LOWZ), ui::UIE_OK);
    SpectrumSlot& slot = openMz(0, clusterSpectrum(2), pointAt(1010.0), pointAt(990.0));
    ASSERT_EQ(ui::userSelectMenuItem(slot.menuBar, PLOTMENU_SPECTRUM_DECONV_MIXED), ui::UIE_OK);
    const std::size_t once = clusterLabels(slot.panel).size();
    ASSERT_GE(once, 1u);
    ASSERT_EQ(ui::userSelectMenuItem(slot.menuBar, PLOTMENU_SPECTRUM_DECONV_MIXED), ui::UIE_OK);
    EXPECT_EQ(clusterLabels(slot.panel).size(), once);
    ASSERT_EQ(ui::userSelectMenuItem(slot.menuBar, PLOTMENU_SPECTRUM_ZDETERMINE), ui::UIE_OK);
    ASSERT_EQ(clusterLabels(slot.panel).size(), 1u);
    EXPECT_NE(clusterLabels(slot.panel)[0]->text.find("(2+)"), std::string::npos);
    ASSERT_EQ(clusterLabels(other.panel).size(), 1u);

    // Remove All Text takes the labels of every window; the traces stay.
    const int plotsBefore = plotCount(slot.panel, PLOTPANEL_GRAPH);
    removeAllTextCommand();
    EXPECT_TRUE(clusterLabels(slot.panel).empty());
    EXPECT_TRUE(clusterLabels(other.panel).empty());
    EXPECT_EQ(plotCount(slot.panel, PLOTPANEL_GRAPH), plotsBefore - 1);
}

TEST_F(DeconvCommandsTest, ClusterLabelsStayInsideThePlotArea) {
    // The tallest isotope (m/z 1000.5) at the top of the y axis and a range that ends just
    // after it: its label would run out at the top and at the right.
    struct Case {
        const char* name;
        double first, last; // displayed m/z
        int item;
    };
    const Case cases[] = {
        {"deconvolution, peak at the right edge", 996.0, 1001.05, PLOTMENU_SPECTRUM_DECONV_MIXED},
        {"Charge & Mass, peak at the right edge", 996.0, 1001.05, PLOTMENU_SPECTRUM_ZDETERMINE},
        {"deconvolution, peak in the middle", 990.0, 1010.0, PLOTMENU_SPECTRUM_DECONV_LOWZ},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpectrumSlot& slot = openMz(0, clusterSpectrum(2), pointAt(c.last), pointAt(c.first));
        ASSERT_EQ(ui::userSelectMenuItem(slot.menuBar, c.item), ui::UIE_OK);
        const auto labels = clusterLabels(slot.panel);
        ASSERT_FALSE(labels.empty());
        ui::PlotArea area;
        ui::getGraphPlotArea(slot.panel, PLOTPANEL_GRAPH, area);
        ASSERT_GT(area.width, 0);
        double xLo = 0, xHi = 0, yLo = 0, yHi = 0;
        axisRange(slot.panel, ui::AxisId::X, xLo, xHi);
        axisRange(slot.panel, ui::AxisId::Y, yLo, yHi);
        // The text box in pixels from the plot area's lower left corner: 12-point digits
        // are about 0.55 em wide, a line 1.2 em high (16 pixels to the em at 96 dpi).
        for (const ui::Plot* label : labels) {
            const double left = (label->textX - xLo) / (xHi - xLo) * area.width;
            const double bottom = (label->textY - yLo) / (yHi - yLo) * area.height;
            EXPECT_GE(left, 0.0) << label->text;
            EXPECT_GE(bottom, 0.0) << label->text;
            EXPECT_LE(left + 0.55 * 16.0 * static_cast<double>(label->text.size()), area.width)
                << label->text;
            EXPECT_LE(bottom + 1.2 * 16.0, area.height) << label->text;
        }
    }
}

TEST_F(DeconvCommandsTest, ExactZoomAfterTheLevelLinesShowsTheAskedRange) {
    for (const int item : {PLOTMENU_SPECTRUM_ZDETERMINE, PLOTMENU_SPECTRUM_BACKGROUND}) {
        SCOPED_TRACE(item);
        SpectrumSlot& slot = openMz(0, clusterSpectrum(2), pointAt(1010.0), pointAt(990.0));
        if (item == PLOTMENU_SPECTRUM_BACKGROUND) {
            setCursors(slot, 992.0, 996.0);
            popups().expectConfirm("", "Background Setting OK?", true);
        }
        ASSERT_EQ(ui::userSelectMenuItem(slot.menuBar, item), ui::UIE_OK);
        ASSERT_EQ(Zoomexact(1002.0, 998.0, 0, 0), 0);
        double lo = 0.0, hi = 0.0;
        axisRange(slot.panel, ui::AxisId::X, lo, hi);
        // One point is 0.05 m/z here.
        EXPECT_NEAR(lo, 998.0, 0.06);
        EXPECT_NEAR(hi, 1002.0, 0.06);
    }
}
