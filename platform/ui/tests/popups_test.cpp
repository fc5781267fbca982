/*
 * Checks the popup boxes and the script that answers them in tests. A test first lists the boxes
 * it expects with their answers, then runs code that asks for them; the script matches each box in
 * order and keeps the request. Unexpected, mismatched and missing boxes become test failures,
 * which are caught here and matched by their text. The remaining tests cover a box asked for on a
 * worker thread, the rule for showing a title in the body and the choice of the owner window.
 */
#include "platform/ui/testing.h"
#include "platform/ui/ui.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <thread>

namespace {

class Popups : public ui::testing::UiTest {};

TEST_F(Popups, ScriptedPopupsGiveTheirAnswersInOrder) {
    // The calls further down must come in this same order. Titles and texts are compared as a
    // whole, except where containing() asks for a part only.
    popups()
        .expectMessage("Operator Error", "No Spectrum Chosen")
        .expectConfirm("Quit ORVEX Analysis", ui::containing("want to quit"), true)
        .expectPrompt("Scale Factor", "Type in the scale factor:", "2.5")
        .expectFileSelect("Open ORVEX Data File", ui::VAL_EXISTING_FILE_SELECTED, "/data/a.dat")
        .expectMultiFileSelect("Select Files", ui::VAL_EXISTING_FILE_SELECTED, {"/data/a.dat", "/data/b.dat"})
        .expectDirSelect("Select Directory", ui::VAL_NO_FILE_SELECTED)
        .expectGraph("Check Popup");

    EXPECT_EQ(ui::messagePopup("Operator Error", "No Spectrum Chosen"), 0);
    // The scripted true comes back as 1, the value for yes; 0 means no.
    EXPECT_EQ(ui::confirmPopup("Quit ORVEX Analysis", "Are you sure you want to quit ORVEX Analysis?"), 1);
    std::string answer;
    EXPECT_EQ(ui::promptPopup("Scale Factor", "Type in the scale factor:", answer, 20), 0);
    EXPECT_EQ(answer, "2.5");
    ui::FileSelectOptions options;
    options.title = "Open ORVEX Data File";
    options.defaultFileSpec = "*.dat";
    std::string path;
    EXPECT_EQ(ui::fileSelectPopup(options, path), ui::VAL_EXISTING_FILE_SELECTED);
    EXPECT_EQ(path, "/data/a.dat");
    options.title = "Select Files";
    std::vector<std::string> paths;
    EXPECT_EQ(ui::multiFileSelectPopup(options, paths), ui::VAL_EXISTING_FILE_SELECTED);
    EXPECT_EQ(paths.size(), 2u);
    // Filled beforehand to show that a directory box left without a choice empties the path. A
    // cancelled prompt, tested further down, leaves its text as it was.
    path = "old";
    EXPECT_EQ(ui::dirSelectPopup("", "Select Directory", true, false, path), ui::VAL_NO_FILE_SELECTED);
    EXPECT_EQ(path, "");
    const double x[] = {1, 2};
    const float y[] = {3, 4};
    EXPECT_EQ(ui::xyGraphPopup("Check Popup", x, y), 0);
    EXPECT_TRUE(popups().done());
    // The requests are kept as the code made them: the file popup's default pattern, for one.
    EXPECT_EQ(popups().shown().at(3).defaultFileSpec, "*.dat");
}

TEST_F(Popups, AnswersAreCutToThePromptsLengthAndACancelLeavesTheTextAlone) {
    popups().expectPrompt("T", "Q", "123456789").expectPromptCancelled("T", "Q");
    std::string answer;
    // The limit is 6, so the nine scripted characters are cut to "123456".
    EXPECT_EQ(ui::promptPopup("T", "Q", answer, 6), 0);
    EXPECT_EQ(answer, "123456");
    EXPECT_EQ(ui::promptPopup("T", "Q", answer, 6), ui::UIE_CANCELLED);
    EXPECT_EQ(answer, "123456");
}

TEST_F(Popups, AnUnexpectedPopupFailsTheTestWithItsTitleAndText) {
    int result = -1;
    // The script is empty here, so any box is unexpected. The failure names the kind, title and
    // text, which is enough to find the call that asked.
    EXPECT_NONFATAL_FAILURE(
        result = ui::confirmPopup("Print", "Do you want to lanch graphyte now?"),
        "unexpected confirm popup, title \"Print\", text \"Do you want to lanch graphyte now?\"");
    EXPECT_EQ(result, 0); // answered "no"
}

TEST_F(Popups, APopupThatDoesNotMatchFailsWithBothDescriptions) {
    popups().expectMessage("Warning", "Too many files open, close some files and reload.");
    // The caught text is the start of the expected box, while the second check below looks for the
    // text of the actual one. Together they show that both descriptions are in the message.
    EXPECT_NONFATAL_FAILURE(ui::messagePopup("Warning", "Something else"),
                            "expected message popup, title \"Warning\", text \"Too many files open");
    popups().expectConfirm("Calibration", "Delete Peak Number 3 ?", true);
    int answer = -1;
    // The texts differ only in the peak number, 3 against 4, so this also shows that the match is
    // exact.
    EXPECT_NONFATAL_FAILURE(answer = ui::confirmPopup("Calibration", "Delete Peak Number 4 ?"),
                            "Delete Peak Number 4 ?");
    EXPECT_EQ(answer, 0); // a mismatch is answered as cancelled, not with the scripted answer
}

TEST_F(Popups, ExpectedPopupsNeverShownFailTheTest) {
    // The inner script lives only inside this block. Its destructor reports the unused
    // expectation, so it has to run within the macro for the failure to be caught.
    EXPECT_NONFATAL_FAILURE(
        {
            ui::testing::ScriptedPopups inner;
            inner.expectMessage("File Not Found", ui::containing("could not be found"));
        },
        "expected popup never shown: message popup, title \"File Not Found\", text containing \"could not be "
        "found\"");
}

TEST_F(Popups, APopupWithoutAResponderIsReportedAndCancelled) {
    // Passing null takes the responder away and returns the one in place, which is kept so that it
    // can be put back.
    ui::PopupBackend* mine = ui::setPopupBackend(nullptr);
    int answer = -1;
    EXPECT_NONFATAL_FAILURE(answer = ui::confirmPopup("Question", "Sure?"), "Sure?");
    // The cancelled box comes back as 0, so code that asks before acting gets a no and does not go
    // ahead.
    EXPECT_EQ(answer, 0);
    // Put back before the fixture is torn down, so that later code finds the responder it expects.
    ui::setPopupBackend(mine);
}

TEST_F(Popups, APopupAskedOnAWorkerRunsOnTheUserInterfaceThread) {
    popups().expectMessage("File Input Error", "No Data Marker Found");
    // Written by the worker and read by the loop below on another thread, so it has to be atomic.
    std::atomic<bool> finished{false};
    // The call returns on the worker only after the box has been answered on the user-interface
    // thread, so the flag is set after the answer.
    std::thread worker([&] {
        ui::messagePopup("File Input Error", "No Data Marker Found");
        finished = true;
    });
    // The user-interface thread keeps processing events while the worker waits.
    while (!finished)
        ui::processSystemEvents();
    // Joined only after the loop: joining first would stop event processing while the worker waits
    // for it, and neither thread would go on.
    worker.join();
    EXPECT_TRUE(popups().done());
}

// The decision rests on both strings. A title that asks a question or states the message is
// carried, as "Too Many Files Open." is over the text "Aborting". It is not carried when it is a
// mere heading such as "Operator Error", or when the text already says the same, as with the two
// recalibration questions. With an empty text the title is all there is and is carried; an empty
// title has nothing to carry.
TEST(PopupTitles, ABoxCarriesItsTitleInItsBodyOnlyWhereTheTitleSaysTheQuestionOrTheMessage) {
    struct Case {
        const char* title;
        const char* text;
        // The result expected for this title and text.
        bool carried;
    };
    // Titles and texts of the program's own boxes.
    const Case cases[] = {
        {"Batch Finished", "12 files processed.", false},
        {"Operator Error", "No Spectrum Chosen", false},
        {"Error saving file.", "No file is currently opened.", false},
        {"ERROR!", "Sorry! Trevalon preference file not found.", false},
        {"Error Opening Bruker Data File", "The folder holds no fid file.", false},
        {"Are you sure you want to stop batch processing?", "Check yes or no.", true},
        {"Do you want to recalibrate the current file?", "Recalibrate current file?", false},
        {"Too Many Files Open.", "Aborting", true},
        {"Can't find old experiment!", "Would you like to browse for an existing file?", true},
        {"Error : Trap Plates must be non zero", "Calibration not done.", true},
        {"Possible Request to Change Trevalon File Polarity", "Change the polarity?", true},
        {"Warning", "Warning: the file is empty", false}, // the text holds the title
        {"Create Temp Folder Failed", "", true},          // the title is all the box says
        {"", "Create Temp Folder Failed.", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ui::titleCarriesMessage(c.title, c.text), c.carried) << c.title << " / " << c.text;
}

// Each box belongs to the window of the panel whose callback asks for it, else to that of the
// active panel, else to the main window; a child panel's box to its top-level window.
class PopupOwners : public ui::testing::UiTest {
protected:
    // The callback installed on the panels below; it asks for one box, so each call adds one
    // request to the script's record. It is static so that its address is a plain function
    // pointer.
    static int ask(int /*panel*/, int /*event*/, void* /*data*/, int /*d1*/, int /*d2*/) {
        ui::messagePopup("Batch Finished", "Done");
        return 0;
    }
    // A new panel stays hidden until it is displayed, so both steps are needed for it to count as
    // a window on screen. Parent 0 makes it a top-level panel.
    int shownPanel(int parent) {
        const int p = ui::newPanel(parent, "P", 10, 10, 100, 100);
        ui::displayPanel(p);
        return p;
    }
};

TEST_F(PopupOwners, ABoxBelongsToTheWindowWhoseCommandAsksForIt) {
    const int main = shownPanel(0);
    const int tool = shownPanel(0);
    const int child = shownPanel(main);
    // Created without being displayed, to have a panel whose callback runs while it has no window
    // to own a box.
    const int hidden = ui::newPanel(0, "H", 10, 10, 100, 100);
    ui::setMainPanel(main);
    for (int p : {main, tool, child, hidden})
        ui::installPanelCallback(p, &PopupOwners::ask, nullptr);
    // One expectation for each of the five boxes asked for below; they are alike, since only the
    // owner matters here.
    for (int i = 0; i < 5; ++i)
        popups().expectMessage("Batch Finished", "Done");

    // Main is active while the callback of tool asks, so an owner of tool can only come from the
    // asking panel.
    ui::setActivePanel(main);
    ui::callPanelCallback(tool, ui::EVENT_COMMIT);  // the asking panel's window
    ui::callPanelCallback(child, ui::EVENT_COMMIT); // the child's top-level window
    // Tool is made active so that the fallback to the active panel gives another result than the
    // fallback to main.
    ui::setActivePanel(tool);
    ui::callPanelCallback(hidden, ui::EVENT_COMMIT); // a hidden panel: the active one's
    ui::messagePopup("Batch Finished", "Done");      // no callback: the active panel's
    // Hiding the active panel takes it out of the choice, which leaves the main window as the last
    // resort.
    ui::hidePanel(tool);
    ui::messagePopup("Batch Finished", "Done"); // none shown but the main window
    // Fatal, so that the requests are compared only after all five boxes have been shown.
    ASSERT_TRUE(popups().done());
    // The owners in the order of the five boxes: child gives main, its parent, and hidden gives
    // tool, the active panel at that time.
    const std::vector<int> owners = {tool, main, tool, tool, main};
    for (std::size_t i = 0; i < owners.size(); ++i)
        EXPECT_EQ(popups().shown().at(i).owner, owners[i]) << "box " << i;
}

} // namespace
