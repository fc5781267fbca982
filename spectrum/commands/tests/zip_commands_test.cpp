// The archiving commands of the File menu: packing chosen files or every data file below
// a folder behind the progress panel, its Stop button, and failures.
#include "spectrum/commands/zip_commands.h"

#include <minizip/unzip.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "panels/panel_resources.h"
#include "panels/roroziri.h"
#include "platform/threads/ui_queue.h"
#include "platform/ui/controls.h"
#include "platform/ui/panels.h"
#include "platform/ui/testing.h"
#include "platform/ui/user_input.h"
#include "program/file_dialogs.h"
#include "program/program_handles.h"
#include "program/program_state.h"
#include "program/spectrum_state.h"
#include "spectrum/tests/data_file_fixture.h"
#include "spectrum/zip_container.h"

namespace {

namespace fs = std::filesystem;
using fixture::readBytes;
using fixture::writeBytes;

// Runs the archiving commands on real files in a scratch folder and inspects what is left on disk.
// A file counts as packed when the original is gone and an archive named with ".Z" appended holds
// exactly one entry, which entryCount() finds by walking the archive with minizip. Dialog answers
// are queued before ZipUpCallback or ZipUpDirCallback is called. Two tests reach into a running
// command: one posts a task that presses Stop between files, the other swaps in a popup backend
// that starts the command while a dialog is open.
std::string sampleBytes(std::size_t n) {
    std::string bytes(n, '\0');
    // A fixed pattern starting 0, 138, 25, which goes through 251 different values before it
    // repeats. The same length gives the same bytes, so unpacked data can be compared with a fresh
    // call.
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<char>((i * 7919) % 251);
    return bytes;
}

// Returns 0 for an archive that cannot be opened, which makes packed() fail. The walk ends at the
// first code other than UNZ_OK, the normal end of the list included.
std::size_t entryCount(const std::string& archive) {
    std::size_t n = 0;
    unzFile zf = unzOpen64(archive.c_str());
    if (zf == nullptr)
        return n;
    for (int rc = unzGoToFirstFile(zf); rc == UNZ_OK; rc = unzGoToNextFile(zf))
        ++n;
    unzClose(zf);
    return n;
}

class ArchivingCommands : public ui::testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        resetProgramState();
        registerZipCallbacks();
        panels::registerPanelResources();
    }
    void TearDown() override {
        resetProgramState();
        UiTest::TearDown();
    }
    bool packed(const std::string& path) {
        return !fs::exists(path) && fs::exists(path + ".Z") && entryCount(path + ".Z") == 1;
    }
    fixture::ScratchFolder folder;
};

TEST_F(ArchivingCommands, ChosenFilesArePackedAndOriginalsRemoved) {
    writeBytes(folder / "a.dat", sampleBytes(5000));
    writeBytes(folder / "b.dat", sampleBytes(70));
    popups().expectMultiFileSelect("Open Multiple ORVEX Files", ui::VAL_EXISTING_FILE_SELECTED,
                                   {folder / "a.dat", folder / "b.dat"});
    popups().expectMessage("Complete", "File Compressed.");
    ZipUpCallback(0, 0, nullptr, 0);
    EXPECT_TRUE(packed(folder / "a.dat"));
    EXPECT_TRUE(packed(folder / "b.dat"));
    EXPECT_TRUE(ui::panelHandles().empty()) << "the progress panel is discarded";

    os::TempFile copy;
    // Must be set before currentReaderSettings() is called below, as the settings take the folder
    // for the unpacked copy from this global.
    gTempFolder = folder.path();
    ASSERT_EQ(unpackToTemporary(folder / "a.dat.Z", currentReaderSettings(), copy), 0);
    EXPECT_EQ(readBytes(copy.path()), sampleBytes(5000));
}

TEST_F(ArchivingCommands, StopEndsAfterTheCurrentFile) {
    for (const char* name : {"a.dat", "b.dat", "c.dat"})
        writeBytes(folder / name, name);
    // The Stop button is pressed while the command processes events after its first file:
    // the panel shows that file done and the next one in view.
    thr::postToUiThread([] {
        const std::vector<int> panels = ui::panelHandles();
        // The fixture loads no panel, so the only one here is the progress panel. A fatal failure
        // leaves just this lambda; Stop would then not be pressed and the command would go on.
        ASSERT_EQ(panels.size(), 1u);
        const int panel = panels[0];
        std::string title;
        ui::getPanelTitle(panel, title);
        EXPECT_EQ(title, "Zipping Up ORVEX Files");
        int count = 0;
        ui::getNumListItems(panel, ZIP_FILELIST, count);
        EXPECT_EQ(count, 3);
        int value = 0;
        ui::getValueFromIndex(panel, ZIP_FILELIST, 2, value);
        // List values count from 1 while indices count from 0, so index 2 holds 3.
        EXPECT_EQ(value, 3);
        const bool checks[] = {true, false, false};
        for (int i = 0; i < 3; ++i) {
            // Starts as the opposite of the expected state, so a query that leaves it untouched
            // fails the check.
            bool checked = !checks[i];
            ui::isListItemChecked(panel, ZIP_FILELIST, i, checked);
            EXPECT_EQ(checked, checks[i]) << i;
        }
        int index = -1;
        ui::getCtrlIndex(panel, ZIP_FILELIST, index);
        EXPECT_EQ(index, 1) << "the file being packed is the current item";
        int finished = -1;
        double low = 0.0;
        double high = 0.0;
        ui::getCtrlVal(panel, ZIP_FINISHED, finished);
        ui::getCtrlRange(panel, ZIP_FINISHED, low, high);
        EXPECT_EQ(finished, 1);
        // The range ends at the number of chosen files, so 1 of 3 is finished at this point.
        EXPECT_EQ(high, 3.0);
        ui::userPressButton(panel, ZIP_STOP);
    });
    popups().expectMultiFileSelect("Open Multiple ORVEX Files", ui::VAL_EXISTING_FILE_SELECTED,
                                   {folder / "a.dat", folder / "b.dat", folder / "c.dat"});
    popups().expectMessage("Panic", "Alright, I will stop it");
    ZipUpCallback(0, 0, nullptr, 0);
    EXPECT_TRUE(packed(folder / "a.dat"));
    EXPECT_TRUE(fs::exists(folder / "b.dat"));
    EXPECT_TRUE(fs::exists(folder / "c.dat"));
    // Although b.dat was already the current item, Stop takes effect before its packing begins, so
    // not even a partial archive may exist.
    EXPECT_FALSE(fs::exists(folder / "b.dat.Z"));
}

TEST_F(ArchivingCommands, FailureStopsTheCommandAndKeepsTheOriginal) {
    writeBytes(folder / "a.dat", "a");
    // A directory with a data file's name cannot be read as a file, so packing fails on the second
    // item whatever permissions the test runs with.
    fs::create_directory(folder / "unreadable.dat");
    writeBytes(folder / "c.dat", "c");
    popups().expectMultiFileSelect("Open Multiple ORVEX Files", ui::VAL_EXISTING_FILE_SELECTED,
                                   {folder / "a.dat", folder / "unreadable.dat", folder / "c.dat"});
    popups().expectMessage("Error", "Cannot zip file!");
    ZipUpCallback(0, 0, nullptr, 0);
    EXPECT_TRUE(packed(folder / "a.dat"));
    EXPECT_TRUE(fs::exists(folder / "unreadable.dat"));
    // A failure ends the run instead of skipping the item: c.dat is left alone, while a.dat,
    // packed earlier, stays packed.
    EXPECT_TRUE(fs::exists(folder / "c.dat"));
}

TEST_F(ArchivingCommands, CancelledDialogDoesNothing) {
    writeBytes(folder / "a.dat", "a");
    popups().expectMultiFileSelect("Open Multiple ORVEX Files", ui::VAL_NO_FILE_SELECTED);
    ZipUpCallback(0, 0, nullptr, 0);
    popups().expectDirSelect("Select Directory", ui::VAL_NO_FILE_SELECTED);
    ZipUpDirCallback(0, 0, nullptr, 0);
    EXPECT_TRUE(fs::exists(folder / "a.dat"));
    // One entry means that a.dat is still the only thing in the folder, with no archive or
    // leftover beside it.
    EXPECT_EQ(folder.entryCount(), 1u);
}

// Answers the first popup after choosing File > Zip Files > Zip Up Trevalon Files... from
// inside it, as nested event processing could; any popup after that chooses the file.
class NestingBackend : public ui::PopupBackend {
public:
    explicit NestingBackend(std::string path) : path_(std::move(path)) {}
    ui::PopupAnswer answer(const ui::PopupRequest&) override {
        // The count goes up before the nested command runs. If that command opens a dialog,
        // answer() is entered again, sees 2 and chooses the file, so the nesting stops there and
        // the test can detect it.
        if (++shown == 1) {
            ZipUpCallback(0, 0, nullptr, 0);
            return ui::PopupAnswer{};
        }
        ui::PopupAnswer a;
        a.status = ui::VAL_EXISTING_FILE_SELECTED;
        a.text = path_;
        a.paths = {path_};
        return a;
    }
    int shown = 0;

private:
    std::string path_;
};

TEST_F(ArchivingCommands, NoSecondFileDialogWhileOneIsOpen) {
    writeBytes(folder / "a.dat", "a");
    NestingBackend nesting(folder / "a.dat");
    ui::setPopupBackend(&nesting);
    std::string path;
    FileSelectPopupinThread(path, "Open ORVEX Data File", "*.dat", "*.dat", ui::VAL_LOAD_BUTTON);
    // The backend is set by pointer, so the fixture's own one has to be put back before nesting
    // goes out of scope.
    ui::setPopupBackend(&popups());
    EXPECT_EQ(nesting.shown, 1) << "the archiving command opened a second dialog";
    EXPECT_TRUE(fs::exists(folder / "a.dat"));
    EXPECT_TRUE(ui::panelHandles().empty());
}

TEST_F(ArchivingCommands, FolderCommandPacksEveryDatFileBelowTheFolder) {
    fs::create_directories(folder / "A/deep");
    fs::create_directory(folder / "B");
    // The upper-case extension of a1.DAT checks that case is ignored, and d.dat that the search
    // goes down more than one level.
    const std::vector<std::string> dats = {folder / "top.dat", folder / "A/a1.DAT", folder / "A/deep/d.dat",
                                           folder / "B/b1.dat"};
    for (const std::string& path : dats)
        writeBytes(path, path);
    writeBytes(folder / "B/notes.txt", "keep");
    // The link points back to the top folder; a walk that followed it would keep coming round to
    // the same files.
    fs::create_directory_symlink(folder.path(), folder / "B/loop");

    popups().expectDirSelect("Select Directory", ui::VAL_EXISTING_FILE_SELECTED, folder.path());
    popups().expectMessage("Complete", "File Compressed.");
    ZipUpDirCallback(0, 0, nullptr, 0);
    for (const std::string& path : dats)
        EXPECT_TRUE(packed(path)) << path;
    EXPECT_TRUE(fs::exists(folder / "B/notes.txt"));

    // A folder without data files still completes.
    fixture::ScratchFolder empty;
    popups().expectDirSelect("Select Directory", ui::VAL_EXISTING_FILE_SELECTED, empty.path());
    popups().expectMessage("Complete", "File Compressed.");
    ZipUpDirCallback(0, 0, nullptr, 0);
}

} // namespace
