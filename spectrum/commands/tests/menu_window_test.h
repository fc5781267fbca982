#pragma once
// The fixture of the open commands' tests: the program's state before start-up, the spectrum
// window callbacks and commands, a main panel with the main menu bar and its recent-files
// list, and a scratch folder as the program folder.
#include <gtest/gtest.h>

#include "panels/panel_resources.h"
#include "panels/plotting.h"
#include "panels/roroziri.h"
#include "platform/os/folders.h"
#include "platform/os/testing.h"
#include "platform/ui/menus.h"
#include "platform/ui/panels.h"
#include "platform/ui/testing.h"
#include "program/program_handles.h"
#include "program/program_state.h"
#include "program/recent_files.h"
#include "program/spectrum_state.h"
#include "spectrum/commands/commands.h"
#include "spectrum/tests/data_file_fixture.h"
#include "windows/spectrum_window.h"

namespace spectrum_commands_test {

class MenuWindowTest : public ui::testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        resetProgramState();
        panels::registerPanelResources();
        registerSpectrumWindowCallbacks();
        registerSpectrumCommands();
        ASSERT_TRUE(ui::testing::registerStubCallbacks("plotting.uir"));
        ASSERT_TRUE(ui::testing::registerStubCallbacks("roroziri.uir"));
        ASSERT_TRUE(os::testing::markBuildTree(folder.path())); // orvex.ini stays in it
        os::overrideProgramFolder(folder.path());
        gMainPanel = ui::loadPanel(0, "plotting.uir", ATTRIBUTE);
        ASSERT_GT(gMainPanel, 0);
        gMainMenuBar = ui::loadMenuBar(gMainPanel, "roroziri.uir", PARENTMENU);
        ASSERT_GT(gMainMenuBar, 0);
        setRecentFilesMenuBar(gMainMenuBar);
    }
    void TearDown() override {
        resetProgramState();
        os::overrideProgramFolder("");
        UiTest::TearDown();
    }

    static SpectrumSlot& slot(int index) { return gSpectrumSlots[static_cast<std::size_t>(index)]; }

    fixture::ScratchFolder folder;
};

} // namespace spectrum_commands_test
