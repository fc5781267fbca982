// The builders that read the phase-optimisation panel and the current window's script, and the
// constant search at one frequency on a transient whose phase is known.
#include "transform/commands/phase_builder_commands.h"

#include "phasing_test_env.h"

#include "program/spectrum_state.h"
#include "program/transform_state.h"
#include "transform/phase_builders.h"
#include "transform/phase_model.h"
#include "transform/tests/script_file.h"

#include "platform/os/c_locale.h"
#include "platform/ui/controls.h"
#include "platform/ui/panels.h"

#include "panels/phase_optimize.h"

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
using transform_test::chirpScript;
using transform_test::ScriptFile;

// Checks the builders that turn a chirp script into a phase array, and the search for the constant
// that undoes a known phase. The fixture loads the optimisation panel, and openWith opens a window
// whose path leads to the script the builders read. Most expected values come from tau, the delay
// at a frequency, multiplied by the phase step per point. The array starts at the first point of
// the requested range, so point p of the range 10 to 16 is element p - 10.
constexpr int kWindow = 4;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

class PhaseBuilders : public phasing_test::PhasingWindowTest {
protected:
    void SetUp() override {
        PhasingWindowTest::SetUp();
        panel_ = ui::loadPanel(0, "phase_optimize.uir", PHASEOPT);
        ASSERT_GT(panel_, 0);
    }
    // The current window: 1024 points over 1 MHz, its path the script's file.
    void openWith(const ScriptFile& script) {
        SpectrumRecord r = window_test::magnitudeSpectrum(1024);
        r.path = script.path();
        open(kWindow, std::move(r));
    }
    // tau of the script (F_hi 1 MHz, F_lo 100 kHz, 150 Hz/us, delay 0.1 ms) with the 1/BW shift.
    static double tau(double f) { return (1.0e6 - f) * 1.0e-6 / 150.0 + 1.0e-4 - 1.0e-6; }

    int panel_ = 0;
    // The spacing between points in Hz, 976.5625.
    const double h_ = 1.0e6 / 1024.0;
};

TEST_F(PhaseBuilders, SplitSideLinesAndTheSplitValueOfTheTestFrequency) {
    const ScriptFile script(chirpScript());
    openWith(script);
    std::vector<double> phase(6, 0.0);
    const double ft = 12.4 * h_; // split point 12
    const double split =
        CalculateFirstOrderDelayAlt(slotAt(kWindow).spectrum, ft, 10, 16, phase.data(), panel_);
    // The value at the split uses the exact test frequency, 12.4 points, and takes the delay off,
    // whereas the side lines use point 12 and add it through tau.
    const double expectedSplit = kTwoPi * h_ * ((1.0e6 - ft) * 1.0e-6 / 150.0 - (1.0e-4 - 1.0e-6));
    EXPECT_NEAR(split, expectedSplit, 1e-12);
    // Point 12 is element 2 of an array that starts at point 10.
    EXPECT_EQ(phase[2], split);
    const double slope = -kTwoPi * h_ * tau(12 * h_);
    // Point 12 is left out because it holds the split value and does not lie on the line.
    for (int p : {10, 11, 13, 14, 15})
        EXPECT_NEAR(phase[static_cast<std::size_t>(p - 10)], slope * (p - 12), 1e-9) << p;

    // Alt4 puts 0 at the split point.
    std::vector<double> alt4(6, 7.0);
    CalculateFirstOrderDelayAlt4(slotAt(kWindow).spectrum, ft, 10, 16, alt4.data(), panel_);
    EXPECT_EQ(alt4[2], 0.0);
    EXPECT_EQ(alt4[0], phase[0]);

    // This reader works without the 1/BW shift: at 400 kHz it gives -(0.004 + 0.0001) = -0.0041.
    EXPECT_DOUBLE_EQ(CalculateFirstOrderDelay(4.0e5), -((1.0e6 - 4.0e5) * 1.0e-6 / 150.0 + 1.0e-4));
}

TEST_F(PhaseBuilders, ManualSplitPointAndPerPointSteps) {
    const ScriptFile script(chirpScript());
    openWith(script);
    ui::setCtrlVal(panel_, PHASEOPT_MANUALEXC, 1);
    ui::setCtrlVal(panel_, PHASEOPT_PERPOINT, 1);
    // The manual split point replaces the one from the test frequency. That frequency is point 2,
    // outside the range 10 to 16, so nothing would be built if it were used.
    gManualExcitationValues.splitPoint = 13;
    std::vector<double> phase(6, 0.0);
    const double split =
        CalculateFirstOrderDelayAlt(slotAt(kWindow).spectrum, 2.0 * h_, 10, 16, phase.data(), panel_);
    EXPECT_NEAR(split, kTwoPi * h_ * ((1.0e6 - 13 * h_) * 1.0e-6 / 150.0 - (1.0e-4 - 1.0e-6)), 1e-12);
    // With per-point steps each neighbour of the split is one step away, taken at the split
    // point's own delay, with opposite signs on the two sides.
    EXPECT_NEAR(phase[2], kTwoPi * h_ * tau(13 * h_), 1e-12) << "point 12 sums tau(13 h)";
    EXPECT_NEAR(phase[4], -kTwoPi * h_ * tau(13 * h_), 1e-12) << "point 14 sums tau(13 h)";
}

TEST_F(PhaseBuilders, Alt2WritesThePhaseDifferenceFileInTheTempFolderAnew) {
    const ScriptFile script(chirpScript());
    openWith(script);
    // The process id in the name keeps test runs at the same time out of each other's folder.
    const fs::path temp = fs::temp_directory_path() / ("qv-phasediff-" + std::to_string(::getpid()));
    fs::create_directories(temp);
    gTempFolder = temp.string();
    // An older file is left in place so that an append would show up in the text compared below.
    std::ofstream(temp / kPhaseDiffFileName) << "an older file\n";
    std::vector<double> phase(6, 0.0);
    CalculateFirstOrderDelayAlt2(slotAt(kWindow).spectrum, 12 * h_, 10, 16, phase.data(), panel_);
    std::ifstream in(temp / kPhaseDiffFileName);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The split is element 2, so the lines are the two elements below it, written from the split
    // outwards: 1, then 0.
    EXPECT_EQ(text, os::formatC("%.15f, %i\n%.15f, %i\n", phase[1], 1, phase[0], 0));
    fs::remove_all(temp);
}

TEST_F(PhaseBuilders, NoSweepOrASplitOutsideTheWindowBuildsNothing) {
    const ScriptFile swift(chirpScript("SWIFT"));
    openWith(swift);
    // The fill value lets the last check prove that neither failed call wrote to the array.
    std::vector<double> phase(6, 7.0);
    EXPECT_EQ(CalculateFirstOrderDelayAlt(slotAt(kWindow).spectrum, 12 * h_, 10, 16, phase.data(), panel_),
              0.0);
    EXPECT_EQ(CalculateFirstOrderDelay(4.0e5), 0.0);
    const ScriptFile chirp(chirpScript());
    openWith(chirp);
    // Point 40 lies outside the range 10 to 16, so even a valid chirp builds nothing.
    EXPECT_EQ(CalculateFirstOrderDelayAlt(slotAt(kWindow).spectrum, 40 * h_, 10, 16, phase.data(), panel_),
              0.0);
    EXPECT_EQ(phase, std::vector<double>(6, 7.0));
}

// A decaying cosine of phase 0.6 rad on bin 300: the absorption peaks at the constant -0.6.
TEST_F(PhaseBuilders, TheConstantAtOneFrequencyUndoesAKnownPhase) {
    // 2048 real samples give a 1024-point spectrum, so bin 300 lies at 300 * h_.
    const int m = 2048;
    std::vector<float> x(m);
    for (int n = 0; n < m; ++n)
        x[static_cast<std::size_t>(n)] =
            static_cast<float>(std::cos(kTwoPi * 300 * n / m + 0.6) * std::exp(-n / 400.0));
    SpectrumRecord r =
        window_test::makeRecord(m, kDomainTransient, [&](int i) { return x[static_cast<std::size_t>(i)]; });
    // The transform has to run before the record is moved into the window, because the search
    // works on the phased halves it produces.
    Fourier_Transform_Phased(&r, 0, false);
    open(kWindow, std::move(r));
    gPhaseSlot = kWindow;
    // The grid starts at -180 degrees and takes 360 steps of one degree.
    ui::setCtrlVal(panel_, PHASEOPT_STARTRAD, -std::numbers::pi);
    ui::setCtrlVal(panel_, PHASEOPT_STEP, std::numbers::pi / 180.0);
    ui::setCtrlVal(panel_, PHASEOPT_COUNT, 360);
    const double best = CalculatePhaseOptimizationFreq(panel_, 1, 300 * h_);
    // numpy (rfft of the same samples, the parabola of polyfit): candidate 146 with its score.
    EXPECT_NEAR(best, -std::numbers::pi + 146 * std::numbers::pi / 180.0, 1e-12);
    EXPECT_NEAR(number(panel_, PHASEOPT_BESTSCORE), 97151.33149430511, 97151.0 * 1e-5);
    EXPECT_EQ(number(panel_, PHASEOPT_BESTCONST), best);
    int plots = 0;
    ui::getNumPlots(panel_, PHASEOPT_ABSGRAPH, plots);
    EXPECT_EQ(plots, 1);
    bool dimmed = true;
    ui::getCtrlDimmed(panel_, PHASEOPT_REFINE, dimmed);
    EXPECT_FALSE(dimmed);

    // The first point has no lower neighbour: nothing is scored.
    EXPECT_EQ(CalculatePhaseOptimizationFreq(panel_, 1, 0.0), 0.0);
}

} // namespace
