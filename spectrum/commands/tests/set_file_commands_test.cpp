// File > Open > Dual Trevalon File and Triple Trevalon File: the windows they leave.
#include "spectrum/commands/commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "panels/panel_resources.h"
#include "panels/plotting.h"
#include "panels/roroziri.h"
#include "platform/os/folders.h"
#include "platform/os/testing.h"
#include "platform/ui/panels.h"
#include "platform/ui/testing.h"
#include "program/program_handles.h"
#include "program/program_state.h"
#include "program/spectrum_state.h"
#include "spectrum/dat_reader.h"
#include "spectrum/tests/data_file_fixture.h"
#include "windows/spectrum_window.h"

namespace {

using fixture::SedFile;
using fixture::sedSignal;

// Drives the menu commands that open a data file holding several signals, and checks which windows
// and program globals they leave. Each test describes a file with SedFile, and open() writes its
// bytes to the scratch folder, queues the popup answers and only then calls the command. The
// results are read back from gSpectrumSlots, from the UI's panel tree and from globals such as
// gCurrentSlot. That state is global to the process, so the fixture resets it both before and
// after a test.
constexpr std::size_t kPoints = 256;

class SetFileCommands : public ui::testing::UiTest {
protected:
    // Loads the main panel last, once panel resources and callbacks are registered. The ASSERT
    // lines matter because a fatal failure here makes gtest skip the test body, which could do
    // nothing without gMainPanel.
    void SetUp() override {
        UiTest::SetUp();
        resetProgramState();
        panels::registerPanelResources();
        registerSpectrumWindowCallbacks();
        registerSpectrumCommands();
        ASSERT_TRUE(ui::testing::registerStubCallbacks("plotting.uir"));
        ASSERT_TRUE(ui::testing::registerStubCallbacks("roroziri.uir"));
        // The recent-files list of the opened files stays in the scratch folder.
        ASSERT_TRUE(os::testing::markBuildTree(folder.path()));
        os::overrideProgramFolder(folder.path());
        gMainPanel = ui::loadPanel(0, "plotting.uir", ATTRIBUTE);
        ASSERT_GT(gMainPanel, 0);
    }
    void TearDown() override {
        resetProgramState();
        os::overrideProgramFolder("");
        UiTest::TearDown();
    }

    // The command's dialog, then the popups of the read, when given.
    enum class Command { Dual, Triple, OpenDat };
    // Popups are queued before the command runs because it asks for them during the call. The
    // expected message is readMessage, a newline and the bare file name, so it ends in
    // "\nset.dat".
    void open(Command command, const std::string& bytes, const char* readMessage = nullptr) {
        fixture::writeBytes(path, bytes);
        popups().expectFileSelect("Open ORVEX Data File", ui::VAL_EXISTING_FILE_SELECTED, path);
        if (readMessage)
            popups().expectMessage(kFileInputErrorTitle,
                                   readMessage + ("\n" + std::filesystem::path(path).filename().string()));
        if (command == Command::Dual)
            openDualFileCommand(nullptr, gMainPanel);
        else if (command == Command::Triple)
            openTripleFileCommand(nullptr, gMainPanel);
        else
            openDataFileCommand(nullptr, gMainPanel);
    }
    static SpectrumSlot& slot(int i) { return gSpectrumSlots[static_cast<std::size_t>(i)]; }
    // Counts a slot only if it is in use and its panel handle is still known to the UI. Indices
    // come out in ascending order, so tests can compare with {0, 1} directly.
    static std::vector<int> windows() {
        std::vector<int> open;
        for (int i = 0; i < kSpectrumSlotCount; ++i)
            if (slot(i).inUse > 0 && slot(i).panel > 0 && ui::findPanel(slot(i).panel))
                open.push_back(i);
        return open;
    }
    // Panels open as children of the main panel: a window opened twice would leave one
    // more than there are windows.
    static int childWindows() {
        int n = 0;
        // Probes handles 1 to 999; a negative result marks a handle to pass over.
        for (int handle = 1; handle < 1000; ++handle) {
            int parent = 0;
            if (ui::getPanelParent(handle, parent) >= 0 && parent == gMainPanel)
                ++n;
        }
        return n;
    }

    // Must stay declared before path, which is initialised from it.
    fixture::ScratchFolder folder;
    const std::string path = folder / "set.dat";
};

TEST_F(SetFileCommands, DualCommandOpensThePair) {
    SedFile f;
    f.firstMarker = "SED:";
    f.secondMarker = "Data:";
    f.signals = {sedSignal(0, kPoints), sedSignal(1, kPoints)};
    open(Command::Dual, f.bytes());
    popups().finish();
    EXPECT_EQ(windows(), (std::vector<int>{0, 1}));
    EXPECT_EQ(childWindows(), 2);
    EXPECT_EQ(gPhasingMode, 1);
    EXPECT_EQ(gCurrentSlot, 0);
    EXPECT_EQ(slot(0).spectrum.path, path);
}

// The single-signal file makes the read fail with a message, and no slot may stay current
// afterwards.
TEST_F(SetFileCommands, DualCommandOnAnOrdinaryFileFindsNoMarker) {
    SedFile f;
    f.collectionMode = "normal";
    f.signals = {sedSignal(0, kPoints)};
    open(Command::Dual, f.bytes(), kNoDataMarkerText);
    popups().finish();
    EXPECT_TRUE(windows().empty());
    EXPECT_EQ(gCurrentSlot, -1);
}

TEST_F(SetFileCommands, TripleCommandOpensThreeWindows) {
    SedFile f;
    f.collectionMode = "SED2";
    f.signals = {sedSignal(0, kPoints), sedSignal(1, kPoints), sedSignal(2, kPoints)};
    open(Command::Triple, f.bytes());
    popups().finish();
    EXPECT_EQ(windows(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(childWindows(), 3);
    // Three signals leave phasing mode at 0, where a pair sets it to 1; the companion is slot 1
    // while slot 0 stays current.
    EXPECT_EQ(gPhasingMode, 0);
    EXPECT_EQ(gPhaseCompanionSlot, 1);
    EXPECT_EQ(gCurrentSlot, 0);
}

// File > Open on a set file draws the set's first window without opening it a second time.
TEST_F(SetFileCommands, OpenDataFileKeepsTheSetWindows) {
    SedFile f;
    f.signals = {sedSignal(0, kPoints), sedSignal(1, kPoints)};
    open(Command::OpenDat, f.bytes());
    popups().finish();
    EXPECT_EQ(windows(), (std::vector<int>{0, 1}));
    EXPECT_EQ(childWindows(), 2);
    EXPECT_EQ(gPhasingMode, 1);
    EXPECT_EQ(gCurrentSlot, 0);
}

} // namespace
