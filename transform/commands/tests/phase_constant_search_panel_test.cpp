// The phase-optimisation panel on a phasing set whose phased halves have a known constant phase:
// its commands, the Optimise driver in both modes, Apply, the CSV export, the manual-excitation
// panel, the searches reached only from code, and a picture of the panel after a window search
// with the Qt view on the offscreen platform.
#include "transform/commands/phase_constant_search_panel.h"
#include "transform/commands/phase_constant_search_runs.h"

#include "phasing_test_env.h"

#include "program/popup_sink.h"
#include "program/program_handles.h"
#include "program/spectrum_state.h"
#include "program/transform_state.h"
#include "spectrum/calibration_law.h"
#include "transform/commands/excitation_commands.h"
#include "transform/commands/phase_commands.h"
#include "transform/commands/phase_seeker_panel.h"
#include "transform/phase_constant_search.h"

#include "platform/qtui/tests/test_application.h"
#include "platform/qtui/view.h"
#include "platform/ui/backends.h"
#include "platform/ui/controls.h"
#include "platform/ui/event_loop.h"
#include "platform/ui/events.h"
#include "platform/ui/graph.h"
#include "platform/ui/panels.h"

#include "panels/phase.h"
#include "panels/phase_optimize.h"
#include "panels/phaseseek.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using phasing_test::kCompanion;
using phasing_test::kPhased;

constexpr double kPi = std::numbers::pi;
constexpr double kTheta = 0.7; // the constant phase of the test halves, rad

class PhaseConstantSearchPanel : public phasing_test::PhasingWindowTest {
protected:
    void SetUp() override {
        PhasingWindowTest::SetUp();
        folder_ = fs::temp_directory_path() / ("qv-phaseopt-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        gPhaseOptimizePanel = ui::loadPanel(0, "phase_optimize.uir", PHASEOPT);
        gManualExcitePanel = ui::loadPanel(0, "phase_optimize.uir", MANEXC);
        gPhaseOptionsPanel = ui::loadPanel(0, "phase.uir", PHASE);
        ASSERT_GT(gPhaseOptimizePanel, 0);
        ASSERT_GT(gManualExcitePanel, 0);
        ASSERT_GT(gPhaseOptionsPanel, 0);
        panel_ = gPhaseOptimizePanel;
        ui::setCtrlVal(gPhaseOptionsPanel, PHASE_APODFIRST, 1);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(folder_, ec);
        PhasingWindowTest::TearDown();
    }

    // The phasing set: the phase window holds Lorentzian lines at points 1050, 1100 and 1160
    // with the constant phase kTheta (absorption L cos(c - kTheta) at the constant c), a phase
    // curve of 0 and a header without an excitation; the companion holds zeros.
    void openSet(int points = window_test::kPoints, int fileType = kFileTypeNative,
                 double bandwidth = 1.0e6) {
        const std::string path = (folder_ / "run.dat").string();
        std::ofstream(path) << "ORVEX Data File v3\ndetect:\nData:\n";
        SpectrumRecord r = window_test::makeRecord(points, kDomainFrequency, [](int) { return 0.0f; });
        r.path = path;
        r.fileType = fileType;
        r.bandwidth = bandwidth;
        const auto n = static_cast<std::size_t>(points);
        r.phasedRe = sig::FloatArray::zeros(n);
        r.phasedIm = sig::FloatArray::zeros(n);
        r.phaseCurve = sig::DoubleArray::zeros(n);
        for (int q = 0; q < points; ++q) {
            double l = 0.0;
            for (const auto& [centre, height] : {std::pair{1050, 1000.0}, {1100, 600.0}, {1160, 800.0}}) {
                const double x = (q - centre) / 2.5;
                l += height / (1.0 + x * x);
            }
            r.phasedRe[static_cast<std::size_t>(q)] = static_cast<float>(l * std::cos(kTheta));
            r.phasedIm[static_cast<std::size_t>(q)] = static_cast<float>(-l * std::sin(kTheta));
        }
        open(kPhased, std::move(r));
        open(kCompanion, window_test::makeRecord(points, kDomainFrequency, [](int) { return 0.0f; }));
        gPhaseSlot = kPhased;
        gPhaseCompanionSlot = kCompanion;
        // The phase window is the active one, as the user leaves it when phasing.
        ui::setActivePanel(slotAt(kPhased).panel);
        ui::processSystemEvents();
        gCurrentSlot = kPhased;
        gCurrentRecord = &slotAt(kPhased).spectrum;
    }
    // A grid of count constants over [startDeg, endDeg), entered as a user enters it.
    void grid(double startDeg, double endDeg, int count) const {
        ui::setCtrlVal(panel_, PHASEOPT_COUNT, count);
        ui::setCtrlVal(panel_, PHASEOPT_STARTDEG, startDeg);
        ui::setCtrlVal(panel_, PHASEOPT_ENDDEG, endDeg);
        ui::callCtrlCallback(panel_, PHASEOPT_STARTDEG, ui::EVENT_COMMIT);
    }
    // The m/z window over points 1000 .. 1200 of the phase window.
    void mzWindow() const {
        const SpectrumRecord& r = slotAt(kPhased).spectrum;
        ui::setCtrlVal(panel_, PHASEOPT_LOWMZ, static_cast<int>(std::lround(One_pt_tomass(1200.0, r))));
        ui::setCtrlVal(panel_, PHASEOPT_HIGHMZ, static_cast<int>(std::lround(One_pt_tomass(1000.0, r))));
    }
    void press(int control) const { ui::callCtrlCallback(panel_, control, ui::EVENT_COMMIT); }
    bool dimmed(int control) const {
        bool value = false;
        ui::getCtrlDimmed(panel_, control, value);
        return value;
    }
    int plots(int control) const {
        int n = 0;
        ui::getNumPlots(panel_, control, n);
        return n;
    }
    // The active peak list with the given frequencies.
    void peakList(const std::vector<double>& frequencies) {
        gPeakListPanel = ui::loadPanel(0, "roroziri.uir", PEAKLIST);
        ASSERT_GT(gPeakListPanel, 0);
        for (double f : frequencies)
            ui::insertListItem(gPeakListPanel, PEAKLIST_FREQUENCY, -1, std::to_string(f), f);
    }
    static std::string read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    fs::path folder_;
    int panel_ = 0;
};

TEST_F(PhaseConstantSearchPanel, RefineNarrowsTheRangeTenfoldAroundTheBestConstant) {
    openSet();
    grid(0.0, 360.0, 10);
    ui::setCtrlVal(panel_, PHASEOPT_TESTFREQ, 1100 * 100.0);
    ui::setCtrlVal(panel_, PHASEOPT_BESTCONST, kPi);
    press(PHASEOPT_REFINE);
    EXPECT_NEAR(ui::ctrlDouble(panel_, PHASEOPT_STARTDEG), 162.0, 1e-9);
    EXPECT_NEAR(ui::ctrlDouble(panel_, PHASEOPT_ENDDEG), 198.0, 1e-9);
    EXPECT_NEAR(ui::ctrlDouble(panel_, PHASEOPT_STARTRAD), 162.0 * kPi / 180.0, 1e-12);
    EXPECT_NEAR(ui::ctrlDouble(panel_, PHASEOPT_STEP), 36.0 * kPi / 180.0 / 10.0, 1e-12);
    // The search at the test frequency enables the results again.
    EXPECT_FALSE(dimmed(PHASEOPT_BESTCONST));
    EXPECT_FALSE(dimmed(PHASEOPT_REFINE));
}

TEST_F(PhaseConstantSearchPanel, WithoutAPhasingSetEveryCommandChangesNothing) {
    for (const bool halves : {false, true}) {
        if (halves) {
            openSet();
            slotAt(kPhased).spectrum.phasedRe = {};
        }
        grid(0.0, 360.0, 10);
        ui::setCtrlVal(panel_, PHASEOPT_BESTCONST, 1.0);
        ui::setCtrlVal(panel_, PHASEOPT_BYMZ, 1);
        ui::setCtrlDimmed(panel_, PHASEOPT_APPLY, true);
        for (int control : {PHASEOPT_APPLY, PHASEOPT_OPTIMIZE, PHASEOPT_REFINE, PHASEOPT_OPTFREQ})
            press(control);
        EXPECT_EQ(ui::ctrlDouble(panel_, PHASEOPT_STARTDEG), 0.0);
        EXPECT_EQ(ui::ctrlDouble(panel_, PHASEOPT_BESTCONST), 1.0);
        EXPECT_TRUE(dimmed(PHASEOPT_APPLY));
        EXPECT_EQ(plots(PHASEOPT_DISPGRAPH), 0);
    }
    // The window searches stop before their steps.
    std::vector<double> out(4, 5.0);
    EXPECT_EQ(CalculatePhaseOptimizationMZalt(panel_, 1, 100.0, 200.0, out.data()), 0.0);
    EXPECT_EQ(out[0], 5.0);
    EXPECT_EQ(CalculatePhaseOptimizationPoint(panel_, 1100, 1, 0.0, 0.1, 10), -1.0);
    // Close works whatever is open.
    press(PHASEOPT_CLOSE);
    EXPECT_EQ(ui::ctrlInt(panel_, PHASEOPT_CLOSED), 1);
    EXPECT_TRUE(dimmed(PHASEOPT_REFINE));
}

TEST_F(PhaseConstantSearchPanel, PerPeakModeFindsTheConstantOfEachPeakAndLeavesTheCurveAtZero) {
    openSet();
    const double h = 1.0e6 / window_test::kPoints;
    peakList({1100 * h});
    grid(0.0, 360.0, 36);
    ui::setCtrlDimmed(panel_, PHASEOPT_APPLY, true);
    press(PHASEOPT_OPTIMIZE);
    const SpectrumRecord& p = slotAt(kPhased).spectrum;
    for (std::size_t i = 0; i < p.phaseCurve.size(); ++i)
        ASSERT_EQ(p.phaseCurve[i], 0.0) << i;
    // One peak, one constant: 40 degrees is the grid's nearest to 0.7 rad.
    EXPECT_NEAR(ui::ctrlDouble(panel_, PHASEOPT_BESTCONST), 40.0 * kPi / 180.0, 1e-12);
    const int handle = ui::ctrlInt(panel_, PHASEOPT_PLOTHANDLE);
    EXPECT_GT(handle, 0);
    const ui::Control* graph = ui::findControl(panel_, PHASEOPT_DISPGRAPH);
    ASSERT_EQ(graph->graph.plots.size(), 1u);
    EXPECT_EQ(graph->graph.plots[0].count, 1u);
    EXPECT_FALSE(dimmed(PHASEOPT_APPLY));
    EXPECT_FALSE(dimmed(PHASEOPT_SPARE));

    // Apply with "Apodize Before Phasing" set: no popup, the real half as absorption and the
    // imaginary half as dispersion (h = 100 Hz per point, the roll window outside the spectrum).
    press(PHASEOPT_APPLY);
    const SpectrumRecord& q = slotAt(kCompanion).spectrum;
    for (int i : {0, 1050, 1100, 5000}) {
        EXPECT_EQ(p.samples[static_cast<std::size_t>(i)], p.phasedRe[static_cast<std::size_t>(i)]) << i;
        EXPECT_EQ(q.samples[static_cast<std::size_t>(i)], p.phasedIm[static_cast<std::size_t>(i)]) << i;
    }
}

TEST_F(PhaseConstantSearchPanel, ApplyTransformsAgainWithThePhasingOptions) {
    // "Apodize Before Phasing" clear, no window, "FFT (absorption)": the absorption is shown,
    // taken back to the time domain (shown), and transformed again; the phase window receives the
    // real half of the new transform and the companion its imaginary half.
    openSet(1024);
    ui::setCtrlVal(gPhaseOptionsPanel, PHASE_APODFIRST, 0);
    ui::setCtrlVal(gPhaseOptionsPanel, PHASE_APOD, 0);
    ui::setCtrlVal(gPhaseOptionsPanel, PHASE_PROCESS, 2);
    ui::setCtrlVal(gPhaseOptionsPanel, PHASE_FILLS, 0);
    popups().expectGraph("Check Phasing");
    popups().expectGraph("Time 2?");
    EXPECT_EQ(applyPhaseConstantSearch(panel_), 0);
    const SpectrumRecord& p = slotAt(kPhased).spectrum;
    const SpectrumRecord& q = slotAt(kCompanion).spectrum;
    ASSERT_EQ(p.pointCount, 1024);
    EXPECT_EQ(p.domain, kDomainFrequency);
    for (int i : {0, 50, 100, 1023}) {
        EXPECT_EQ(p.samples[static_cast<std::size_t>(i)], p.phasedRe[static_cast<std::size_t>(i)]) << i;
        EXPECT_EQ(q.samples[static_cast<std::size_t>(i)], p.phasedIm[static_cast<std::size_t>(i)]) << i;
    }
}

TEST_F(PhaseConstantSearchPanel, ApplyCorrectsTheRollInsideTheFixedWindowWithManualExcitation) {
    // With the manual-excitation box set the roll is corrected in gPhaseOptFreqLow ..
    // gPhaseOptFreqHigh, here points 1000 .. 1200 (h = 0.25 Hz per point: anchors below 0.035).
    openSet(10000, kFileTypeNative, 2500.0);
    SpectrumRecord& p = slotAt(kPhased).spectrum;
    for (int i = 0; i < 10000; ++i) {
        p.phasedRe[static_cast<std::size_t>(i)] =
            static_cast<float>(0.02 * std::sin(i * 0.9) + 0.001 * (i % 40) - (i % 7 == 3 ? 0.05 : 0.0));
        p.phasedIm[static_cast<std::size_t>(i)] = 0.0f;
    }
    std::vector<float> expected(p.phasedRe.data(), p.phasedRe.data() + 10000);
    correctBaselineRoll(expected.data(), 10000, *phaseConstantSearchRollOptions(0.25, 1000, 1200, 10000));
    gPhaseOptFreqLow = 1000;
    gPhaseOptFreqHigh = 1200;
    ui::setCtrlVal(panel_, PHASEOPT_MANUALEXC, 1);
    EXPECT_EQ(applyPhaseConstantSearch(panel_), 0);
    int changed = 0;
    for (std::size_t i = 0; i < 10000; ++i) {
        ASSERT_EQ(p.samples[i], expected[i]) << i;
        changed += p.samples[i] != p.phasedRe[i] ? 1 : 0;
    }
    EXPECT_GT(changed, 100);
    EXPECT_EQ(p.samples[999], p.phasedRe[999]);
    EXPECT_EQ(p.samples[1201], p.phasedRe[1201]);
}

TEST_F(PhaseConstantSearchPanel, AnEmptyPeakListIsReported) {
    openSet();
    grid(0.0, 360.0, 10);
    popups().expectMessage("Peaklist Error",
                           "There must be an active peaklist inorder to do batch processing. Exiting.");
    EXPECT_EQ(BatchCalculatePhaseOptimization(panel_, window_test::kPoints, &slotAt(kPhased).spectrum), -1);
    EXPECT_TRUE(dimmed(PHASEOPT_SPARE));
}

TEST_F(PhaseConstantSearchPanel, UnwrappedConstantsArePlottedAgainstTheirOwnPeaks) {
    std::vector<double> c = {1.0, 2.0, 0.5, 1.0};
    std::vector<double> f = {10.0, 20.0, 30.0, 40.0};
    UnWrapPhase(panel_, c.data(), f.data(), 4);
    const ui::Control* graph = ui::findControl(panel_, PHASEOPT_DISPGRAPH);
    ASSERT_EQ(graph->graph.plots.size(), 1u);
    const ui::Plot& plot = graph->graph.plots[0];
    EXPECT_EQ(plot.handle, ui::ctrlInt(panel_, PHASEOPT_PLOTHANDLE));
    const double x[] = {40.0, 30.0, 20.0, 10.0};
    const double y[] = {1.0, 0.5 + 2 * kPi, 2.0 + 2 * kPi, 1.0 + 4 * kPi};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(plot.xAt(i), x[i]);
        EXPECT_DOUBLE_EQ(plot.yAt(i), y[i]);
    }
}

TEST_F(PhaseConstantSearchPanel, WindowModeGivesTheCurveTheBestConstant) {
    openSet();
    mzWindow();
    grid(0.0, 360.0, 36);
    ui::setCtrlVal(panel_, PHASEOPT_BYMZ, 1);
    ui::setCtrlVal(panel_, PHASEOPT_THRESHOLD, 0.05);
    press(PHASEOPT_OPTIMIZE);
    const SpectrumRecord& p = slotAt(kPhased).spectrum;
    const double best = 40.0 * kPi / 180.0;
    EXPECT_NEAR(ui::ctrlDouble(panel_, PHASEOPT_BESTCONST), best, 1e-12);
    const int s0 = static_cast<int>(std::lround(SMass_toPt(ui::ctrlInt(panel_, PHASEOPT_HIGHMZ), p)));
    const int e0 = static_cast<int>(std::lround(SMass_toPt(ui::ctrlInt(panel_, PHASEOPT_LOWMZ), p)));
    EXPECT_NEAR(s0, 1000, 2);
    EXPECT_NEAR(e0, 1200, 2);
    EXPECT_EQ(p.phaseCurve[static_cast<std::size_t>(s0 - 1)], 0.0);
    EXPECT_NEAR(p.phaseCurve[static_cast<std::size_t>(s0)], best, 1e-12);
    EXPECT_NEAR(p.phaseCurve[static_cast<std::size_t>(e0 - 1)], best, 1e-12);
    EXPECT_EQ(p.phaseCurve[static_cast<std::size_t>(e0)], 0.0);
    // The results plot: the new curve over the window against frequency in kHz.
    const ui::Control* graph = ui::findControl(panel_, PHASEOPT_DISPGRAPH);
    ASSERT_EQ(graph->graph.plots.size(), 1u);
    EXPECT_EQ(graph->graph.plots[0].count, static_cast<std::size_t>(e0 - s0));
    EXPECT_DOUBLE_EQ(graph->graph.plots[0].xAt(0), s0 * 100.0 / 1000.0);
    EXPECT_FALSE(dimmed(PHASEOPT_APPLY));
    EXPECT_FALSE(dimmed(PHASEOPT_REFINE));

    // Nothing above t M (t = 1): every score 0, the constant 0.0 over the window.
    std::vector<double> out(window_test::kPoints, 5.0);
    ui::setCtrlVal(panel_, PHASEOPT_THRESHOLD, 1.0);
    EXPECT_EQ(CalculatePhaseOptimizationMZalt(panel_, 1, ui::ctrlInt(panel_, PHASEOPT_LOWMZ),
                                              ui::ctrlInt(panel_, PHASEOPT_HIGHMZ), out.data()),
              0.0);
    EXPECT_EQ(ui::ctrlDouble(panel_, PHASEOPT_BESTSCORE), 0.0);
    EXPECT_EQ(out[static_cast<std::size_t>(s0)], 0.0);
    EXPECT_EQ(out[static_cast<std::size_t>(s0 - 1)], 5.0);
    // Batch flag 0: an empty window, the output untouched.
    std::vector<double> untouched(window_test::kPoints, 5.0);
    EXPECT_EQ(CalculatePhaseOptimizationMZalt(panel_, 0, 0.0, 0.0, untouched.data()), 0.0);
    EXPECT_EQ(untouched[static_cast<std::size_t>(s0)], 5.0);
}

TEST_F(PhaseConstantSearchPanel, ABrukerRecordOfAMillionPointsUsesTheClampedFixedWindow) {
    openSet(1048576, kFileTypeBruker, 1048576.0 * 2.0);
    // 90, 180, 270 and 360 degrees: the tails of the lines inside the window are most absorptive
    // at 360 (40 degrees away from their phase).
    grid(90.0, 450.0, 4);
    ui::setCtrlVal(panel_, PHASEOPT_BYMZ, 1);
    ui::setCtrlVal(panel_, PHASEOPT_COARSEFINE, 1);
    const SpectrumRecord& p = slotAt(kPhased).spectrum;
    EXPECT_EQ(BatchCalculatePhaseOptimization(panel_, p.pointCount, &slotAt(kPhased).spectrum), 0);
    // The window 300000 .. 1048575, held to the spectrum: the constant is written over it alone.
    EXPECT_NEAR(ui::ctrlDouble(panel_, PHASEOPT_BESTCONST), 2.0 * kPi, 1e-12);
    ASSERT_EQ(p.phaseCurve.size(), 1048576u);
    EXPECT_EQ(p.phaseCurve[299999], 0.0);
    EXPECT_NEAR(p.phaseCurve[300000], 2.0 * kPi, 1e-12);
    EXPECT_NEAR(p.phaseCurve[1048575], 2.0 * kPi, 1e-12);
    const ui::Control* graph = ui::findControl(panel_, PHASEOPT_DISPGRAPH);
    ASSERT_EQ(graph->graph.plots.size(), 1u);
    EXPECT_EQ(graph->graph.plots[0].count, 1048576u - 300000u);
    EXPECT_DOUBLE_EQ(graph->graph.plots[0].xAt(0), 300000 * 2.0 / 1000.0);
}

TEST_F(PhaseConstantSearchPanel, CoarseToFineMustBeatTheCoarseBestStrictly) {
    openSet();
    mzWindow();
    // 120 constants over a full turn: coarse steps of 36 degrees find 36, the fine pass of 24
    // constants of 3 degrees from 0 .. 69 finds 39 (0.681 rad, nearest to 0.7 on that grid).
    grid(0.0, 360.0, 120);
    ui::setCtrlVal(panel_, PHASEOPT_COARSEFINE, 1);
    std::vector<double> out(window_test::kPoints, 0.0);
    const double best = CalculatePhaseOptimizationMZalt(panel_, 1, ui::ctrlInt(panel_, PHASEOPT_LOWMZ),
                                                        ui::ctrlInt(panel_, PHASEOPT_HIGHMZ), out.data());
    EXPECT_NEAR(best, 39.0 * kPi / 180.0, 1e-12);
    EXPECT_EQ(ui::ctrlInt(panel_, PHASEOPT_PROGRESS), 24);
    // A fine grid that cannot beat the coarse best leaves it: the same range with the fine step
    // far from the peak (a step of 0 puts every fine constant on the coarse best itself).
    ui::setCtrlVal(panel_, PHASEOPT_STEP, 0.0);
    EXPECT_NEAR(CalculatePhaseOptimizationMZalt(panel_, 1, ui::ctrlInt(panel_, PHASEOPT_LOWMZ),
                                                ui::ctrlInt(panel_, PHASEOPT_HIGHMZ), out.data()),
                36.0 * kPi / 180.0, 1e-12);
}

TEST_F(PhaseConstantSearchPanel, TheStepLoopAloneAndTheAnchoredSearch) {
    // MaximizebySteps: the best starts at -1.0 and comes back with its index and score.
    const std::vector<double> re = {1.0, 3.0, 1.0};
    const std::vector<double> im = {0.0, 0.0, 0.0};
    const std::vector<double> constants = {kPi, 0.0, 0.0};
    std::vector<double> work(3), a(3), d(3), scores(3);
    int index = 7;
    double score = 7.0;
    EXPECT_EQ(MaximizebySteps(0, 3, panel_, 3, work.data(), constants.data(), nullptr, a.data(), d.data(),
                              re.data(), im.data(), &index, nullptr, 0, 0.0, 3.0, scores.data(), "", &score),
              0.0);
    EXPECT_EQ(index, 1);
    EXPECT_DOUBLE_EQ(score, 11.0);
    EXPECT_EQ(scores[0], 0.0);
    EXPECT_EQ(MaximizebySteps(0, 1, panel_, 3, work.data(), constants.data(), nullptr, a.data(), d.data(),
                              re.data(), im.data(), &index, nullptr, 0, 0.0, 3.0, scores.data(), "", &score),
              -1.0);

    // The anchored search around the strongest line: 36 constants, the best near 0.7 rad (no
    // sweep in the header, so the ramp has only its quadratic term); batch 0 scores nothing.
    openSet();
    grid(0.0, 360.0, 36);
    int o3 = 0, o5 = 0, o7 = 0;
    const SpectrumRecord& p = slotAt(kPhased).spectrum;
    const double low = One_pt_tomass(1060.0, p);
    const double width = One_pt_tomass(1040.0, p) - low;
    const double best = CalculatePhaseOptimizationMZ(panel_, 1, low, width, &o3, &o5, &o7);
    EXPECT_NEAR(best, 40.0 * kPi / 180.0, 1e-9);
    EXPECT_EQ(o3, 0);
    EXPECT_EQ(CalculatePhaseOptimizationMZ(panel_, 0, low, width, &o3, &o5, &o7), 0.0);
    EXPECT_EQ(ui::ctrlDouble(panel_, PHASEOPT_BESTSCORE), 0.0);
}

TEST_F(PhaseConstantSearchPanel, ThePointSearchNeedsBothNeighbours) {
    openSet();
    const double c = CalculatePhaseOptimizationPoint(panel_, 1100, 0, 0.0, 2.0 * kPi / 36.0, 36);
    EXPECT_NEAR(c, 40.0 * kPi / 180.0, 1e-12);
    EXPECT_EQ(plots(PHASEOPT_ABSGRAPH), 1);
    EXPECT_EQ(CalculatePhaseOptimizationPoint(panel_, 0, 1, 0.0, 0.1, 10), -1.0);
    EXPECT_EQ(CalculatePhaseOptimizationPoint(panel_, window_test::kPoints - 1, 1, 0.0, 0.1, 10), -1.0);
}

TEST_F(PhaseConstantSearchPanel, SaveWritesTheResultsPlotByteForByte) {
    const std::vector<double> x = {1.0, 2.5, -3.25};
    const std::vector<double> y = {0.1234567, 100.0, -0.5};
    const int plot = ui::plotXYCopy(panel_, PHASEOPT_DISPGRAPH, x, y);
    ui::setCtrlVal(panel_, PHASEOPT_PLOTHANDLE, plot);
    const fs::path csv = folder_ / "plot.csv";
    popups().expectFileSelect("Save data as Comma Separated Values (.csv)", 2, csv.string());
    press(PHASEOPT_SAVE);
    EXPECT_EQ(read(csv), "1.000000, 0.123457 \n2.500000, 100.000000 \n-3.250000, -0.500000 \n");

    // A cancelled dialog writes nothing.
    const fs::path other = folder_ / "other.csv";
    popups().expectFileSelect("Save data as Comma Separated Values (.csv)", 0);
    press(PHASEOPT_SAVE);
    EXPECT_FALSE(fs::exists(other));

    // A folder that cannot be written (a file stands where the folder should be): the program's
    // write-failure message, and no file.
    const fs::path notAFolder = folder_ / "plain";
    std::ofstream(notAFolder) << "x";
    const fs::path denied = notAFolder / "plot.csv";
    popups().expectFileSelect("Save data as Comma Separated Values (.csv)", 2, denied.string());
    popups().expectMessage("File Error", ui::containing("Could not write the file " + denied.string()));
    press(PHASEOPT_SAVE);
    EXPECT_FALSE(fs::exists(denied));
}

TEST_F(PhaseConstantSearchPanel, ManualExcitationIsSetOnlyThroughDone) {
    openSet();
    ui::displayPanel(panel_);
    ui::setCtrlVal(panel_, PHASEOPT_MANUALEXC, 1);
    press(PHASEOPT_MANUALEXC);
    bool visible = true;
    ui::getPanelVisible(panel_, visible);
    EXPECT_FALSE(visible);
    ui::getPanelVisible(gManualExcitePanel, visible);
    EXPECT_TRUE(visible);
    EXPECT_EQ(ui::ctrlInt(panel_, PHASEOPT_MANUALEXC), 0);

    ui::callCtrlCallback(gManualExcitePanel, MANEXC_CANCEL, ui::EVENT_COMMIT);
    EXPECT_EQ(ui::ctrlInt(panel_, PHASEOPT_MANUALEXC), 0);
    EXPECT_EQ(gManualExcitation, 0);
    ui::getPanelVisible(panel_, visible);
    EXPECT_TRUE(visible);

    ui::setCtrlVal(panel_, PHASEOPT_MANUALEXC, 1);
    press(PHASEOPT_MANUALEXC);
    ui::setCtrlVal(gManualExcitePanel, MANEXC_SPLITPOINT, 1100);
    ui::setCtrlVal(gManualExcitePanel, MANEXC_DELAY, 2.0);
    ui::setCtrlVal(gManualExcitePanel, MANEXC_SWEEPRATE, 100.0);
    ui::setCtrlVal(gManualExcitePanel, MANEXC_HIGHFREQ, 500000.0);
    ui::setCtrlVal(gManualExcitePanel, MANEXC_LOWFREQ, 200000.0);
    ui::setCtrlVal(gManualExcitePanel, MANEXC_DETBW, 1.0e6);
    ui::callCtrlCallback(gManualExcitePanel, MANEXC_DONE, ui::EVENT_COMMIT);
    EXPECT_EQ(ui::ctrlInt(panel_, PHASEOPT_MANUALEXC), 1);
    EXPECT_EQ(gManualExcitationValues.splitPoint, 1100);
    ui::getPanelVisible(gManualExcitePanel, visible);
    EXPECT_FALSE(visible);

    // The excitation reader now takes the typed values: 300 kHz at 100 Hz/us is 3 ms.
    PopupSink sink;
    double high = 0.0, low = 0.0, rate = 0.0, delay = 0.0;
    EXPECT_DOUBLE_EQ(GetExciteTime(kPhased, &high, &low, &rate, &delay, nullptr, 1, 1, sink), 0.003);
    EXPECT_EQ(high, 500000.0);
    EXPECT_EQ(low, 200000.0);
    EXPECT_EQ(rate, 100.0);

    // Clearing the box ends it.
    ui::setCtrlVal(panel_, PHASEOPT_MANUALEXC, 0);
    press(PHASEOPT_MANUALEXC);
    EXPECT_EQ(gManualExcitation, 0);
}

TEST_F(PhaseConstantSearchPanel, ThePhaseSeekerHidesThePanel) {
    gPhaseSeekPanel = ui::loadPanel(0, "phaseseek.uir", PHASESEEK);
    ui::displayPanel(panel_);
    // Any int control stands for the opening toggle.
    ui::setCtrlVal(gManualExcitePanel, MANEXC_SPLITPOINT, 1);
    PhaseSeekGo_callback(gManualExcitePanel, MANEXC_SPLITPOINT, ui::EVENT_COMMIT, nullptr, 0, 0);
    bool visible = true;
    ui::getPanelVisible(panel_, visible);
    EXPECT_FALSE(visible);
    ui::getPanelVisible(gPhaseSeekPanel, visible);
    EXPECT_TRUE(visible);
}

TEST_F(PhaseConstantSearchPanel, ExciteConditionsFromTheHeader) {
    openSet();
    SpectrumSlot& slot = slotAt(kPhased);
    const std::string path = (folder_ / "band.dat").string();
    std::ofstream(path) << "ORVEX Data File v3\n\nhifreq: 900000\nData:\n";
    slot.spectrum.path = path;
    int first = -7, last = -7;
    double h = 0.0;
    ASSERT_EQ(GetExciteConditions(&first, &last, &h, &slot), 0);
    double f[2] = {1.0, 900000.0};
    double pt[2] = {0.0, 0.0};
    Freq_topt(f, pt, 2, slot.spectrum);
    EXPECT_EQ(first, static_cast<int>(std::floor(std::min(pt[0], pt[1]))));
    EXPECT_EQ(last, static_cast<int>(std::ceil(std::max(pt[0], pt[1]))));
    EXPECT_EQ(last, 9000);
    EXPECT_EQ(h, 100.0);

    std::ofstream(path) << "ORVEX Data File v3\nlowfreq: 5\n";
    popups().expectMessage("File Input Error", "No Data Marker Found\n" + path);
    first = last = -7;
    EXPECT_EQ(GetExciteConditions(&first, &last, &h, &slot), -1);
    EXPECT_EQ(first, -7);
    EXPECT_EQ(last, -7);
}

// The panel as a user sees it after an m/z-window search with Show Steps and Show Final on and
// bitmaps stored for each of its 6 steps; the panel saved as phase_constant_search.bmp in the
// test's working folder.
TEST_F(PhaseConstantSearchPanel, PictureAfterAWindowSearch) {
    QApplication& app = qtuitest::application();
    qtui::ViewOptions options;
    options.dialogs = false;
    qtui::attachView(app, options);
    openSet();
    mzWindow();
    grid(0.0, 360.0, 6);
    ui::setCtrlVal(panel_, PHASEOPT_BYMZ, 1);
    ui::setCtrlVal(panel_, PHASEOPT_SHOWSTEPS, 1);
    ui::setCtrlVal(panel_, PHASEOPT_SHOWFINAL, 1);
    ui::setCtrlVal(panel_, PHASEOPT_STOREBMP, 1);
    ui::displayPanel(panel_);
    const fs::path base = folder_ / "steps";
    popups().expectFileSelect("Store each phase iteration to file", 2, base.string());
    press(PHASEOPT_OPTIMIZE);
    for (int k = 0; k < 6; ++k)
        EXPECT_TRUE(fs::exists(phaseStepBitmapName(base.string(), k))) << k;
    EXPECT_FALSE(fs::exists(phaseStepBitmapName(base.string(), 6)));
    EXPECT_EQ(plots(PHASEOPT_ABSGRAPH), 1); // the final absorption in green
    ui::processDrawEvents();
    const std::string picture = (fs::current_path() / "phase_constant_search.bmp").string();
    EXPECT_EQ(ui::savePanelDisplayToFile(panel_, picture), 0);
    EXPECT_GT(fs::file_size(picture), 10000u);

    // A cancelled path dialog stores nothing; the iteration display stays shown.
    fs::remove_all(folder_ / "again");
    popups().expectFileSelect("Store each phase iteration to file", 0);
    press(PHASEOPT_OPTIMIZE);
    EXPECT_FALSE(fs::exists(folder_ / "again_0000.bmp"));
    qtui::detachView();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
