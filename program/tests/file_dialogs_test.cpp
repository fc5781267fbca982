// Asking the user for one file or several.
#include "program/file_dialogs.h"

#include "platform/threads/ui_queue.h"
#include "platform/ui/event_loop.h"
#include "platform/ui/popups.h"
#include "platform/ui/scripted_responder.h"
#include "platform/ui/testing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

class FileDialogsTest : public ui::testing::UiTest {};

TEST_F(FileDialogsTest, OneFileReturnsTheStatusAndPathOfThePopup) {
    struct Case {
        int status;
        std::string path;
    };
    // A cancelled popup, an existing file, a new name with a space in it, and a path of 1201
    // characters that must come back uncut.
    const Case cases[] = {
        {ui::VAL_NO_FILE_SELECTED, ""},
        {ui::VAL_EXISTING_FILE_SELECTED, "/data/run1/sample.dat"},
        {ui::VAL_NEW_FILE_SELECTED, "/data/run1/new name.csv"},
        {ui::VAL_EXISTING_FILE_SELECTED, "/" + std::string(1200, 'p')}, // longer than any fixed buffer
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        popups().expectFileSelect("Save Spectrum", c.status, c.path);
        // The old content shows that the path is overwritten in every case: after a cancel it must
        // be empty, not "left over".
        std::string path = "left over";
        EXPECT_EQ(FileSelectPopupinThread(path, "Save Spectrum", "*.csv", "*.csv;*.txt", ui::VAL_SAVE_BUTTON),
                  c.status);
        EXPECT_EQ(path, c.path);
    }
    // The request of the last case stands for all four, since they pass the same arguments. The
    // default directory stays empty and neither restriction is set.
    const ui::PopupRequest& shown = popups().shown().back();
    EXPECT_EQ(shown.kind, ui::PopupKind::FileSelect);
    EXPECT_EQ(shown.defaultDirectory, "");
    EXPECT_EQ(shown.defaultFileSpec, "*.csv");
    EXPECT_EQ(shown.fileTypeList, "*.csv;*.txt");
    EXPECT_EQ(shown.buttonLabel, ui::VAL_SAVE_BUTTON);
    EXPECT_FALSE(shown.restrictDirectory);
    EXPECT_FALSE(shown.restrictExtension);
}

TEST_F(FileDialogsTest, SeveralFilesComeBackInThePopupsOrder) {
    // The names are deliberately not in alphabetical order, so a sorted result would fail. The
    // third is 3 + 296 = 299 characters long, which is checked again below.
    const std::vector<std::string> chosen{"/d/c.dat", "/d/a.dat", "/d/" + std::string(296, 'b')};
    popups().expectMultiFileSelect("Open ORVEX LCMS Data Files", ui::VAL_EXISTING_FILE_SELECTED, chosen);
    // Both outputs start with wrong values: the count must become 3 and the earlier entry must be
    // replaced, not added to.
    int count = -1;
    std::vector<std::string> list{"an earlier list"};
    EXPECT_EQ(MultiFileSelectPopupinThread("/somewhere", "*.pks", "", "Open ORVEX LCMS Data Files", 1, 1, 0,
                                           count, list),
              ui::VAL_EXISTING_FILE_SELECTED);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(list, chosen);
    EXPECT_EQ(list[2].size(), 299u);

    // The directory and the flags the caller gives are not used.
    const ui::PopupRequest& shown = popups().shown().back();
    EXPECT_EQ(shown.kind, ui::PopupKind::MultiFileSelect);
    EXPECT_EQ(shown.defaultDirectory, "");
    EXPECT_EQ(shown.defaultFileSpec, "*.pks");
    EXPECT_FALSE(shown.restrictDirectory);
    EXPECT_FALSE(shown.restrictExtension);
}

TEST_F(FileDialogsTest, SeveralFilesCancelledGiveNoList) {
    popups().expectMultiFileSelect("Pick", ui::VAL_NO_FILE_SELECTED);
    // A count of 5 and one old entry must both be gone after a cancel, so a caller cannot mistake
    // an earlier selection for a new one.
    int count = 5;
    std::vector<std::string> list{"old"};
    EXPECT_EQ(MultiFileSelectPopupinThread("", "*.dat", "*.dat", "Pick", 0, 0, 1, count, list), 0);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(list.empty());
}

// Answers a file popup after trying to open a second dialog from inside it,
// as nested event processing could.
class NestingBackend : public ui::PopupBackend {
public:
    // Runs while the outer dialog call is still waiting for its answer, so both calls made here
    // meet an open dialog. The outer call then gets a normal answer, which shows that the refusals
    // do not disturb it.
    ui::PopupAnswer answer(const ui::PopupRequest&) override {
        std::string path;
        nestedSingle = FileSelectPopupinThread(path, "Second", "*", "*", ui::VAL_OK_BUTTON);
        int count = 0;
        std::vector<std::string> list;
        nestedMulti = MultiFileSelectPopupinThread("", "*", "*", "Second", 0, 0, 0, count, list);
        ui::PopupAnswer a;
        a.status = ui::VAL_EXISTING_FILE_SELECTED;
        a.text = "/first.dat";
        a.paths = {"/first.dat"};
        return a;
    }
    // 99 is neither the expected busy status nor an answer used here, so a nested call that never
    // ran would be noticed.
    int nestedSingle = 99;
    int nestedMulti = 99;
};

TEST_F(FileDialogsTest, ASecondDialogWhileOneIsOpenIsRefused) {
    NestingBackend nesting;
    ui::setPopupBackend(&nesting);
    std::string path;
    EXPECT_EQ(FileSelectPopupinThread(path, "First", "*.dat", "*.dat", ui::VAL_LOAD_BUTTON), 1);
    EXPECT_EQ(path, "/first.dat");
    EXPECT_EQ(nesting.nestedSingle, kFileDialogBusy);
    EXPECT_EQ(nesting.nestedMulti, kFileDialogBusy);

    // The same backend now answers a multiple selection, so the refusal is also tried with that
    // kind of dialog as the outer one.
    int count = 0;
    std::vector<std::string> list;
    EXPECT_EQ(MultiFileSelectPopupinThread("", "*", "*", "First", 0, 0, 0, count, list), 1);
    EXPECT_EQ(count, 1);
    // The backend is a local object, so the fixture's own is put back before it goes out of scope.
    ui::setPopupBackend(&popups());

    // Once closed, the next dialog opens normally.
    popups().expectFileSelect("Third", ui::VAL_NO_FILE_SELECTED);
    EXPECT_EQ(FileSelectPopupinThread(path, "Third", "*", "*", ui::VAL_OK_BUTTON), 0);
}

TEST_F(FileDialogsTest, AWorkerThreadAsksThroughTheUserInterfaceThread) {
    popups().expectFileSelect("From a worker", ui::VAL_EXISTING_FILE_SELECTED, "/w/file.dat");
    std::atomic<bool> done{false};
    std::string path;
    int status = -100;
    std::thread worker([&] {
        status = FileSelectPopupinThread(path, "From a worker", "*.dat", "*.dat", ui::VAL_OK_BUTTON);
        done.store(true);
    });
    // The worker's popup is answered on this thread, so this thread has to keep handling posted
    // calls until the worker is done. Joining at once would leave each waiting for the other.
    while (!done.load()) {
        thr::waitForPostedCalls(0.01);
        ui::processSystemEvents();
    }
    worker.join();
    // status and path are plain variables written by the worker; they are read only after join(),
    // which orders those writes before these reads.
    EXPECT_EQ(status, 1);
    EXPECT_EQ(path, "/w/file.dat");
}

} // namespace
