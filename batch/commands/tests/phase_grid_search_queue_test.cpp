// The grid search's file queue: files added through the dialog, one file per pass, an unreadable
// file ticked and passed over, the parameters of every loaded file saved beside it and its
// window closed again.
#include "batch/commands/phase_grid_search_panels.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "batch/commands/commands.h"
#include "platform/os/testing.h"
#include "platform/ui/callbacks.h"
#include "platform/ui/menus.h"
#include "program/phase_grid_search_state.h"
#include "program/spectrum_state.h"
#include "transform/commands/tests/phasing_test_env.h"

#include "panels/batchphaseseek.h"
#include "panels/phase.h"
#include "panels/roroziri.h"

namespace {

// The status of the read is dropped, and d starts false so that the result is defined even if the
// call writes nothing.
bool dimmed(int panel, int control) {
    bool d = false;
    ui::getCtrlDimmed(panel, control, d);
    return d;
}

class PhaseGridSearchQueue : public phasing_test::PhasingWindowTest {
protected:
    // The stubs for the panel file are registered before the grid search's own callbacks, so a
    // name in both ends with the later registration. RunBatchPhaseSeeker comes last and has to
    // leave a valid handle in gBatchPhaseSeekPanel, which the test reads.
    void SetUp() override {
        PhasingWindowTest::SetUp();
        registerBatchCommands();
        ASSERT_TRUE(ui::testing::registerStubCallbacks("batchphaseseek.uir"));
        registerPhaseGridSearchCallbacks();
        gPhasePanel = ui::loadPanel(0, "phase.uir", PHASE2);
        gPhaseOptionsPanel = ui::loadPanel(0, "phase.uir", PHASE);
        RunBatchPhaseSeeker(0, 0, nullptr, 0);
        ASSERT_GT(gBatchPhaseSeekPanel, 0);
    }
    // Writes a text header followed by raw floats in the machine's byte order. The point count in
    // the header must equal the loop count, and binary mode keeps newline translation out of the
    // samples.
    std::string dataFile(const std::string& name) {
        const std::string path = (std::filesystem::path(folder_.path()) / name).string();
        std::ofstream out(path, std::ios::binary);
        out << "ORVEX Data File v3\nData Parameters:\nData Points: 4096\nStorage Type: float\n"
               "bandwidth: 500000\nData:\n";
        for (int i = 0; i < 4096; ++i) {
            // A repeatable sawtooth between -50 and 50 with a period of 101 samples: i = 1 gives
            // -13, i = 3 gives 111 % 101 - 50 = -40.
            const float v = static_cast<float>((i * 37) % 101) - 50.0f;
            out.write(reinterpret_cast<const char*>(&v), sizeof v);
        }
        return path;
    }
    os::testing::ScratchFolder folder_{"qv-grid-search-queue"};
};

TEST_F(PhaseGridSearchQueue, UnreadableFileIsTickedAndTheOthersAreSearchedAndSaved) {
    const int p = gBatchPhaseSeekPanel;
    const std::string first = dataFile("first.dat");
    // Only the path is built; no such file is written, so loading it has to fail.
    const std::string missing = (std::filesystem::path(folder_.path()) / "missing.dat").string();
    const std::string third = dataFile("third.dat");
    popups().expectMultiFileSelect("Select Files to add to Queue", 1, {first, missing, third});
    BatchPhaseSeek_callback(p, BATCHPHASESEEK_ADDFILES, ui::EVENT_COMMIT, nullptr, 0, 0);
    EXPECT_FALSE(dimmed(p, BATCHPHASESEEK_START));
    ui::setCtrlVal(p, BATCHPHASESEEK_FINALFREQ, 200000.0);
    ui::setCtrlVal(p, BATCHPHASESEEK_INITFREQ, 50000.0);
    ui::setCtrlVal(p, BATCHPHASESEEK_SWEEPPTS, 2);
    ui::setCtrlVal(p, BATCHPHASESEEK_DELAYPTS, 2);
    // The message names the file without its folder.
    popups().expectMessage("File Input Error", "Not Valid ORVEX Data File Format\nmissing.dat");
    BatchPhaseSeek_callback(p, BATCHPHASESEEK_START, ui::EVENT_COMMIT, nullptr, 0, 0);
    // A tick means the queue has passed the file, not that it was searched, so the missing one
    // counts too.
    for (int i = 0; i < 3; ++i) {
        bool checked = false;
        ui::isListItemChecked(p, BATCHPHASESEEK_FILEQUEUE, i, checked);
        EXPECT_TRUE(checked) << i;
    }
    EXPECT_TRUE(std::filesystem::exists(first + ".phd"));
    EXPECT_FALSE(std::filesystem::exists(missing + ".phd"));
    EXPECT_TRUE(std::filesystem::exists(third + ".phd"));
    EXPECT_EQ(gPhasingMode, 0);
    EXPECT_EQ(gPhaseGridSearchRunning, 0);
    // With the queue used up there is nothing left to start or stop.
    EXPECT_TRUE(dimmed(p, BATCHPHASESEEK_START));
    EXPECT_TRUE(dimmed(p, BATCHPHASESEEK_STOP));
    EXPECT_FALSE(dimmed(p, BATCHPHASESEEK_CLOSE));
    for (const SpectrumSlot& s : gSpectrumSlots)
        EXPECT_EQ(s.inUse, 0);
}

} // namespace
