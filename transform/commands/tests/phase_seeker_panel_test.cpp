// The Phase Seeker panel: a 3 x 3 search on a spectrum whose phase is known, the optimum's
// display, the PHD copy it saves, the refusal of a window outside the spectrum, Halt and Cancel,
// and a picture of the panel after the search with the Qt view on the offscreen platform.
#include "transform/commands/phase_seeker_panel.h"

#include "phasing_test_env.h"

#include "program/program_handles.h"
#include "program/spectrum_state.h"
#include "program/transform_state.h"
#include "spectrum/dat_reader.h"
#include "spectrum/zip_container.h"
#include "transform/phase_seeker.h"

#include "platform/qtui/tests/test_application.h"
#include "platform/qtui/view.h"
#include "platform/ui/backends.h"
#include "platform/ui/controls.h"
#include "platform/ui/event_loop.h"
#include "platform/ui/events.h"
#include "platform/ui/graph.h"
#include "platform/ui/panels.h"

#include "panels/phaseseek.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using phasing_test::kPhased;

constexpr int kPoints = 4096;
constexpr double kBandwidth = 1.0e6;

// Three peaks whose phase the model at 150 Hz/us and 0.2 ms (final frequency 100 kHz, initial
// 600 kHz) plus 0.7 rad undoes.
void knownPhaseHalves(SpectrumRecord& r) {
    PhaseSeekOptions o;
    o.centrePoint = 1100;
    o.lowerSpread = 100;
    o.upperSpread = 100;
    o.initialFrequency = 6.0e5;
    o.finalFrequency = 1.0e5;
    std::vector<double> phase;
    buildSeekerPhase(o, kBandwidth / kPoints, 150.0, 2.0e-4, phase);
    r.phasedRe = sig::FloatArray::zeros(kPoints);
    r.phasedIm = sig::FloatArray::zeros(kPoints);
    for (int q = 1000; q < 1200; ++q) {
        double l = 0.0;
        for (const auto& [centre, height] : {std::pair{1050, 1000.0}, {1100, 600.0}, {1160, 800.0}}) {
            const double x = (q - centre) / 2.5;
            l += height / (1.0 + x * x);
        }
        const double theta = phase[static_cast<std::size_t>(q - 1000)] + 0.7;
        r.phasedRe[static_cast<std::size_t>(q)] = static_cast<float>(l * std::cos(theta));
        r.phasedIm[static_cast<std::size_t>(q)] = static_cast<float>(-l * std::sin(theta));
    }
}

class PhaseSeekerPanel : public phasing_test::PhasingWindowTest {
protected:
    void SetUp() override {
        PhasingWindowTest::SetUp();
        folder_ = fs::temp_directory_path() / ("qv-phaseseek-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        gPhaseSeekPanel = ui::loadPanel(0, "phaseseek.uir", PHASESEEK);
        ASSERT_GT(gPhaseSeekPanel, 0);
        panel_ = gPhaseSeekPanel;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(folder_, ec);
        PhasingWindowTest::TearDown();
    }

    // The phased window: a data file of the program's own kind, with the known halves.
    void openPhased(const std::string& name = "run.dat") {
        const std::string path = (folder_ / name).string();
        std::ofstream out(path, std::ios::binary);
        out << "ORVEX Data File v3\nData Parameters:\nData Points: 8\nBandwidth: 1000000\nData:\n";
        const std::vector<float> samples(8, 1.5f);
        out.write(reinterpret_cast<const char*>(samples.data()), 32);
        out.close();
        SpectrumRecord r = window_test::makeRecord(kPoints, kDomainFrequency, [](int) { return 0.0f; });
        r.path = path;
        r.fileType = kFileTypeNative;
        knownPhaseHalves(r);
        open(kPhased, std::move(r));
        gPhaseSlot = kPhased;
    }

    void fill(bool iterate, bool visualize) const {
        ui::setCtrlVal(panel_, PHASESEEK_LOWERDELAY, 0.1);
        ui::setCtrlVal(panel_, PHASESEEK_UPPERDELAY, 0.3);
        ui::setCtrlVal(panel_, PHASESEEK_DELAYPTS, 2);
        ui::setCtrlVal(panel_, PHASESEEK_LOWERSWEEP, 100.0);
        ui::setCtrlVal(panel_, PHASESEEK_UPPERSWEEP, 200.0);
        ui::setCtrlVal(panel_, PHASESEEK_SWEEPPTS, 2);
        ui::setCtrlVal(panel_, PHASESEEK_CENTERPOINT, 1100);
        ui::setCtrlVal(panel_, PHASESEEK_LOWER, 100);
        ui::setCtrlVal(panel_, PHASESEEK_UPPER, 100);
        ui::setCtrlVal(panel_, PHASESEEK_FIT, 0.05);
        ui::setCtrlVal(panel_, PHASESEEK_INITFREQ, 6.0e5);
        ui::setCtrlVal(panel_, PHASESEEK_FINALFREQ, 1.0e5);
        ui::setCtrlVal(panel_, PHASESEEK_ITERATE_C, iterate ? 1 : 0);
        ui::setCtrlVal(panel_, PHASESEEK_VISUALIZE, visualize ? 1 : 0);
    }
    void press(int control) const { ui::callCtrlCallback(panel_, control, ui::EVENT_COMMIT); }
    bool dimmed(int control) const {
        bool value = false;
        ui::getCtrlDimmed(panel_, control, value);
        return value;
    }
    int plots() const {
        int n = 0;
        ui::getNumPlots(panel_, PHASESEEK_GRAPH, n);
        return n;
    }

    fs::path folder_;
    int panel_ = 0;
};

TEST_F(PhaseSeekerPanel, GoFindsTheOptimumAndSaveWritesItIntoThePhdCopy) {
    openPhased();
    fill(true, true);
    press(PHASESEEK_GO);
    EXPECT_EQ(number(panel_, PHASESEEK_OPTSWEEP), 150.0);
    EXPECT_NEAR(number(panel_, PHASESEEK_OPTDELAY), 0.2, 1e-12);
    EXPECT_EQ(number(panel_, PHASESEEK_OPTCTERM_2), 40.0);
    EXPECT_DOUBLE_EQ(number(panel_, PHASESEEK_OPTCTERM), 40.0 * 2.0 * std::numbers::pi / 360.0);
    EXPECT_NEAR(number(panel_, PHASESEEK_MAXSCORE), 7879719.080687313, 7879719.0 * 1e-9); // numpy
    EXPECT_EQ(number(panel_, PHASESEEK_PROGRESS), 9.0);
    EXPECT_TRUE(dimmed(PHASESEEK_STOP));
    EXPECT_FALSE(dimmed(PHASESEEK_DISPLAY));
    EXPECT_TRUE(dimmed(PHASESEEK_SAVE));
    EXPECT_EQ(plots(), 1) << "the red curve goes after each point's passes; the best stays in blue";

    press(PHASESEEK_DISPLAY);
    EXPECT_EQ(plots(), 1);
    EXPECT_FALSE(dimmed(PHASESEEK_SAVE));

    press(PHASESEEK_SAVE);
    EXPECT_TRUE(dimmed(PHASESEEK_SAVE));
    const std::string phd = slotAt(kPhased).spectrum.path + ".phd";
    ASSERT_TRUE(fs::exists(phd));
    SpectrumRecord back;
    Set_Default_Parameters(back);
    DataFileExtras extras;
    RecordingSink sink;
    ASSERT_EQ(readOrvexData(phd, back, ReaderSettings{}, extras, sink), 0);
    EXPECT_EQ(back.sweepRate, 150.0);
    EXPECT_NEAR(back.phaseDelay, 2.0e-4, 1e-18);
    EXPECT_EQ(back.initialConstant, 0.0) << "the constant applied is the optimised one alone";
    EXPECT_DOUBLE_EQ(back.zeroOrderPhase, number(panel_, PHASESEEK_OPTCTERM));
    EXPECT_EQ(back.detectionBw, kBandwidth);
    EXPECT_EQ(back.usePhaseDelayF, 0);
}

TEST_F(PhaseSeekerPanel, WithoutIterationNinetyDegreesIsAppliedOnce) {
    openPhased();
    fill(false, false);
    ui::setCtrlVal(panel_, PHASESEEK_INIT_C, 90.0);
    press(PHASESEEK_GO);
    EXPECT_DOUBLE_EQ(number(panel_, PHASESEEK_OPTCTERM), std::numbers::pi / 2.0);
    EXPECT_NEAR(number(panel_, PHASESEEK_MAXSCORE), 3472675.2377072875, 3472675.0 * 1e-9); // numpy
    EXPECT_EQ(plots(), 0);
}

TEST_F(PhaseSeekerPanel, AWindowOutsideTheSpectrumIsRefused) {
    openPhased();
    fill(false, false);
    ui::setCtrlVal(panel_, PHASESEEK_UPPER, kPoints); // past the last point
    ui::setCtrlVal(panel_, PHASESEEK_MAXSCORE, 5.0);
    popups().expectMessage(kPhaseSeekTitle, kPhaseSeekWindowText);
    press(PHASESEEK_GO);
    EXPECT_EQ(number(panel_, PHASESEEK_MAXSCORE), 5.0) << "nothing started";
    EXPECT_TRUE(dimmed(PHASESEEK_STOP));
}

TEST_F(PhaseSeekerPanel, SaveOnAZippedFileGivesThePackedNewCopy) {
    openPhased("run.dat");
    const std::string plain = slotAt(kPhased).spectrum.path;
    ASSERT_EQ(zip1(plain, folder_.string()), 0);
    fs::remove(plain);
    slotAt(kPhased).spectrum.path = plain + ".Z";
    gZipEnabled = 1;
    gTempFolder = folder_.string();
    press(PHASESEEK_SAVE);
    EXPECT_TRUE(fs::exists(folder_ / "run.dat.new.Z"));
    EXPECT_FALSE(fs::exists(folder_ / "run.dat.Z.phd"));
    EXPECT_FALSE(fs::exists(folder_ / "run.dat.new"));
}

TEST_F(PhaseSeekerPanel, HaltAndCancelSetBothFlags) {
    openPhased();
    press(PHASESEEK_STOP);
    EXPECT_EQ(gPhaseSeekHalt, 1);
    EXPECT_EQ(gPhaseSeekHalt2, 1);
    EXPECT_FALSE(dimmed(PHASESEEK_DISPLAY));
    EXPECT_FALSE(dimmed(PHASESEEK_SAVE)) << "own file kind";

    gPhaseSeekHalt = gPhaseSeekHalt2 = 0;
    ui::displayPanel(panel_);
    press(PHASESEEK_CANCEL);
    bool visible = true;
    ui::getPanelVisible(panel_, visible);
    EXPECT_FALSE(visible);
    EXPECT_TRUE(dimmed(PHASESEEK_SAVE));
    EXPECT_EQ(gPhaseSeekHalt, 1);
    EXPECT_EQ(gPhaseSeekHalt2, 1);
}

TEST_F(PhaseSeekerPanel, ComparePhaseOnlyDrawsBothModelsAndSearchesNothing) {
    openPhased();
    fill(false, false);
    ui::setCtrlVal(panel_, PHASESEEK_PLOTPHASE, 1);
    ui::setCtrlVal(panel_, PHASESEEK_MAXSCORE, 5.0);
    press(PHASESEEK_GO);
    ASSERT_EQ(plots(), 2);
    EXPECT_EQ(number(panel_, PHASESEEK_MAXSCORE), -1.0) << "cleared, not searched";
    EXPECT_FALSE(dimmed(PHASESEEK_STOP)) << "left as Go set it";
    EXPECT_TRUE(dimmed(PHASESEEK_DISPLAY));
}

TEST_F(PhaseSeekerPanel, TheOpeningToggleShowsThePanelWithClearedResults) {
    ui::setCtrlVal(panel_, PHASESEEK_MAXSCORE, 5.0);
    ui::setCtrlVal(panel_, PHASESEEK_OPTCTERM_2, 12);
    // Any toggle opens it; the seeker's own Visualize box stands in for it here.
    ui::setCtrlVal(panel_, PHASESEEK_VISUALIZE, 1);
    PhaseSeekGo_callback(panel_, PHASESEEK_VISUALIZE, ui::EVENT_COMMIT, nullptr, 0, 0);
    EXPECT_EQ(ui::ctrlInt(panel_, PHASESEEK_VISUALIZE), 0);
    EXPECT_EQ(number(panel_, PHASESEEK_MAXSCORE), 0.0);
    EXPECT_EQ(number(panel_, PHASESEEK_OPTCTERM_2), 0.0);
    bool visible = false;
    ui::getPanelVisible(panel_, visible);
    EXPECT_TRUE(visible);
}

// The panel as a user sees it after a 3 x 3 search with Visualize data on, saved as a picture
// (phase_seeker_search.bmp in the test's working folder).
TEST_F(PhaseSeekerPanel, PictureAfterASearch) {
    QApplication& app = qtuitest::application();
    qtui::ViewOptions options;
    options.dialogs = false;
    qtui::attachView(app, options);
    openPhased();
    fill(true, true);
    ui::displayPanel(panel_);
    press(PHASESEEK_GO);
    ui::processDrawEvents();
    const std::string picture = (fs::current_path() / "phase_seeker_search.bmp").string();
    EXPECT_EQ(ui::savePanelDisplayToFile(panel_, picture), 0);
    EXPECT_GT(fs::file_size(picture), 10000u);
    qtui::detachView();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
