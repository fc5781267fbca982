// View > "__Trevalon Experiment Script" and View > "Trevalon Comment" from the main menu, on a
// data file opened as the user opens one.
#include "program_test_env.h"

#include "shell/main_menu.h"
#include "spectrum/commands/commands.h"

#include "program/program_handles.h"
#include "program/scriptview_state.h"
#include "scriptview/tests/script_fixture.h"

#include "platform/ui/ui.h"

#include "panels/ftmsacq.h"
#include "panels/roroziri.h"

#include <string>
#include <vector>

using program_test::ProgramTest;

namespace {

// Drives the View menu commands for the experiment script and the comment through the main menu
// callback, first with no spectrum open and then on a data file written by the test. SetUp runs
// the program's start-up, so menu bar and panel handles exist before a command is called. Commands
// and test share the program's globals: the current record goes in, and panel handles and the
// parsed script come out.
class ScriptViewerMenuTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        start();
    }
    void menu(int item) { MenuCallback(gMainMenuBar, item, nullptr, gMainPanel); }
    static bool visible(int panel) {
        bool shown = false;
        ui::getPanelVisible(panel, shown);
        return shown;
    }
};

TEST_F(ScriptViewerMenuTest, ViewMenuShowsTheScriptAndTheComment) {
    for (int item : {PARENTMENU_VIEW_SCRIPT, PARENTMENU_VIEW_COMMENT}) {
        bool dimmed = true;
        ui::getMenuItemDimmed(gMainMenuBar, item, dimmed);
        EXPECT_FALSE(dimmed) << item;
    }
    // The expected message is set before the command that raises it. With no spectrum chosen the
    // command must stop there, so the script panel handle stays at -1.
    popups().expectMessage(
        "No current spectrum chosen",
        "Please open and choose the spectrum which you want to view the experimental script");
    menu(PARENTMENU_VIEW_SCRIPT);
    EXPECT_EQ(gAcqPanel, -1);

    // A data file whose header holds the script and a comment.
    std::vector<std::string> header = script_fixture::twoLoopHeader();
    // The data marker has to end the header, so it is taken off here and added again after the
    // comment and size lines.
    header.pop_back(); // "Data:"
    for (const char* line : {"Comment :", "Quench, then a chirp.", "End of Comment", "bandwidth: 1000000",
                             "Data Points: 4", "Storage Type: float", "Data:"})
        header.push_back(line);
    const std::string path = root_ + "/scripted.dat";
    // Four points of a 4-byte float need 4 * 4 = 16 bytes after the header.
    program_test::writeText(path, script_fixture::joined(header, "\r\n") + std::string(16, '\0'));
    ASSERT_EQ(openDataFileInNewWindow(path), 0);
    // The script command works on the current record. The assertion above comes first because a
    // failed open could leave no valid slot to index.
    gCurrentRecord = &gSpectrumSlots[static_cast<std::size_t>(gCurrentSlot)].spectrum;

    menu(PARENTMENU_VIEW_SCRIPT);
    ASSERT_GT(gAcqPanel, 0);
    EXPECT_TRUE(visible(gInstrumentPanel));
    ASSERT_NE(gScript, nullptr);
    EXPECT_EQ(gScript->loops.size(), 2u);
    EXPECT_TRUE(visible(gMainPanel));
    // Leaving through the panel's own menu must put the handle back to -1, the value it had before
    // the script was opened.
    ui::callMenuCallback(gAcqMenuBar, ACQMENU_FILE_EXIT, gAcqPanel);
    EXPECT_EQ(gAcqPanel, -1);

    ui::callMenuCallback(gMainMenuBar, PARENTMENU_VIEW_COMMENT, gMainPanel);
    EXPECT_TRUE(visible(gCommentPanel));
    std::string comment;
    ui::getCtrlVal(gCommentPanel, COMPANEL_COMMENT, comment);
    EXPECT_EQ(comment, "Quench, then a chirp.");
    ui::userClosePanel(gCommentPanel);
    EXPECT_FALSE(visible(gCommentPanel));
}

} // namespace
