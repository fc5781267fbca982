// File > Open > "Bruker" and "Thermo Raw FIle", and the calibration-change panel CHANGECAL.
#include "spectrum/commands/calibration_change_commands.h"
#include "spectrum/commands/commands.h"
#include "spectrum/commands/tests/menu_window_test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "panels/panel_resources.h"
#include "panels/plotting.h"
#include "panels/roroziri.h"
#include "platform/os/folders.h"
#include "platform/rawfile/raw_file.h"
#include "platform/ui/controls.h"
#include "platform/ui/event_loop.h"
#include "platform/ui/events.h"
#include "platform/ui/menus.h"
#include "platform/ui/model.h"
#include "platform/ui/panels.h"
#include "platform/ui/testing.h"
#include "program/program_handles.h"
#include "program/program_state.h"
#include "program/recent_files.h"
#include "program/spectrum_state.h"
#include "spectrum/bruker_folder.h"
#include "spectrum/tests/vendor_file_fixture.h"
#include "spectrum/xcalibur_reader.h"
#include "windows/spectrum_window.h"

namespace {

namespace fs = std::filesystem;

// Runs the vendor-format open commands and the calibration-change panel with queued popup answers,
// then checks the slots, the records read and the files written. Answers are queued in the order
// in which a command asks for them, before it is called. Windows stay open within a test, so after
// a first success in slot 0 a refused or cancelled open is checked on slot 1.
// ChangeCalibrationPanel builds on the same fixture and adds helpers to open the panel, press its
// controls and write small input files.
class VendorFileCommands : public spectrum_commands_test::MenuWindowTest {
protected:
    void SetUp() override {
        MenuWindowTest::SetUp();
        FileList();
    }
};

TEST_F(VendorFileCommands, BrukerFolderOpensIntoAWindow) {
    SpectrumRecord source;
    Set_Default_Parameters(source);
    source.pointCount = 64;
    source.samples = sig::FloatArray::copyOf(fixture::rampSamples(64, 0.001f));
    RecordingSink sink;
    // The program's own writer makes the input: given exp.dat, it leaves the experiment in exp/1
    // beside it, and that folder is what the dialog answer names.
    ASSERT_EQ(storeDataXmass(folder / "exp.dat", source, sink), 0);
    const std::string experiment = (fs::path(folder / "exp") / "1").string();

    popups().expectDirSelect("Select Directory", ui::VAL_EXISTING_FILE_SELECTED, experiment);
    openBrukerFolderCommand();
    ASSERT_EQ(gCurrentSlot, 0);
    EXPECT_EQ(gCurrentRecord, &slot(0).spectrum);
    EXPECT_EQ(slot(0).inUse, 1);
    EXPECT_GT(slot(0).panel, 0);
    EXPECT_EQ(slot(0).spectrum.fileType, kFileTypeBruker);
    EXPECT_EQ(slot(0).spectrum.pointCount, 64);
    EXPECT_EQ(slot(0).spectrum.path, experiment);
    EXPECT_EQ(gRecentPaths[0], experiment);

    // A folder that is none: the message, and no window.
    popups().expectDirSelect("Select Directory", ui::VAL_EXISTING_FILE_SELECTED, folder.path());
    // The scratch folder only contains exp, so there is no acqus file directly in it and the read
    // fails.
    popups().expectMessage("Error Opening Bruker Data File", "Parameter File (acqus) not found.");
    openBrukerFolderCommand();
    EXPECT_EQ(slot(1).inUse, 0);
    EXPECT_EQ(gCurrentSlot, 0);
}

TEST_F(VendorFileCommands, RawFileWithoutAVendorReaderIsRefusedAfterItsDialog) {
    popups().expectFileSelect("Open Finnigan RAW Data File", ui::VAL_EXISTING_FILE_SELECTED,
                              folder / "run.raw");
    popups().expectMessage(kRawFileErrorTitle, kRawNoReaderText);
    openXcaliburFileCommand(nullptr, gMainPanel);
    // The command takes its slot before it reads, so a slot still in use here would mean that the
    // failed read did not give it back.
    EXPECT_EQ(slot(0).inUse, 0);
    EXPECT_EQ(gCurrentSlot, -1);
}

TEST_F(VendorFileCommands, RawScanChosenByTheUserOpensOnTheMassAxis) {
    const std::string path = folder / "run.raw";
    rawfile::MemoryScan one{rawfile::Matrix{2, 1, {100.0, 1.0}}, {}};
    // Matrix values run row by row: 2 rows of 3 give the masses 200, 300, 400 and then 5, 6, 7.
    // That is why the record must have 3 points and 300.0 at index 1. Scan one has a single point,
    // so opening the wrong scan would show in pointCount.
    rawfile::MemoryScan two{rawfile::Matrix{2, 3, {200.0, 300.0, 400.0, 5.0, 6.0, 7.0}},
                            rawfile::Matrix{3, 1, {300.0, 7.0, 1.0}}};
    // Serves the path from memory, so no run.raw is written to disk. It has to live to the end of
    // the test because the second open uses the same path.
    rawfile::MemoryRawFileScope files({{path, {one, two}}});
    popups().expectFileSelect("Open Finnigan RAW Data File", ui::VAL_EXISTING_FILE_SELECTED, path);
    // Scans are numbered from 1 in the question, so the answer "2" picks the scan named two.
    popups().expectPrompt(kScanPromptTitle, "This file contains 2 files. Please choose one", "2");
    openXcaliburFileCommand(nullptr, gMainPanel);
    ASSERT_EQ(gCurrentSlot, 0);
    const SpectrumRecord& record = slot(0).spectrum;
    EXPECT_EQ(record.fileType, kFileTypeThermoRaw);
    EXPECT_EQ(record.domain, kDomainMassList);
    EXPECT_EQ(record.pointCount, 3);
    EXPECT_EQ(record.xData[1], 300.0);
    EXPECT_FLOAT_EQ(record.noiseArray[1], 2.0f);
    EXPECT_EQ(slot(0).xAxisMode, kAxisXArray);
    EXPECT_EQ(record.path, path);

    // A cancelled question opens nothing and says nothing more.
    popups().expectFileSelect("Open Finnigan RAW Data File", ui::VAL_EXISTING_FILE_SELECTED, path);
    popups().expectPromptCancelled(kScanPromptTitle, "This file contains 2 files. Please choose one");
    openXcaliburFileCommand(nullptr, gMainPanel);
    EXPECT_EQ(slot(1).inUse, 0);
}

TEST_F(VendorFileCommands, BrukerManualGoHidesItsPanelForControlsFourAndFive) {
    const int panel = ui::loadPanel(0, "roroziri.uir", CHANGECAL);
    for (int control : {3, 4, 5}) {
        // Shown again in each round, because a panel hidden by the round before would make the
        // next check meaningless. Control 3 is the counter-case that must leave it visible.
        ui::displayPanel(panel);
        BrukerManualGo_callback(panel, control, ui::EVENT_COMMIT, nullptr, 0, 0);
        bool shown = false;
        ui::getPanelVisible(panel, shown);
        EXPECT_EQ(shown, control == 3) << control;
    }
}

class ChangeCalibrationPanel : public VendorFileCommands {
protected:
    // Opens the panel through its command; its handle, or 0.
    int openPanel() {
        // The command does not return a handle, so the panel is found as the first one that was
        // not in the list beforehand.
        const std::vector<int> before = ui::panelHandles();
        Change_ORVEX_Calibration();
        for (int handle : ui::panelHandles())
            if (std::find(before.begin(), before.end(), handle) == before.end())
                return handle;
        return 0;
    }
    static bool visible(int panel, int control) {
        bool shown = false;
        ui::getCtrlVisible(panel, control, shown);
        return shown;
    }
    // Calls the callback directly with a commit event, so its work is finished when this returns.
    static void press(int panel, int control) {
        ChangeCalCallback(panel, control, ui::EVENT_COMMIT, nullptr, 0, 0);
    }

    // Writes a four-point file; the "Data Points: 4" header has to agree with the four ramp
    // samples. The differing coeff0 values give each input its own starting calibration.
    std::string datFile(const std::string& name, const std::string& coeff0) {
        const std::string path = folder / name;
        fixture::writeBytes(path, fixture::datFile("ORVEX Data File v4.0",
                                                   {"Data Points: 4", "Source Coeff0: " + coeff0},
                                                   fixture::bytesOf(fixture::rampSamples(4))));
        return path;
    }
};

TEST_F(ChangeCalibrationPanel, TermsAreCheckedThenEveryChosenFileGetsItsCopy) {
    const int panel = openPanel();
    ASSERT_GT(panel, 0);
    EXPECT_FALSE(visible(panel, CHANGECAL_PROGRESS));
    EXPECT_EQ(ui::ctrlDouble(panel, CHANGECAL_A), 0.0);
    EXPECT_EQ(ui::ctrlDouble(panel, CHANGECAL_B), 0.0);

    // Only B is set while A is still 0.0, so GO must refuse with a message. No file dialog is
    // queued, since the check comes before the files are chosen.
    ui::setCtrlVal(panel, CHANGECAL_B, -3.0e9);
    popups().expectMessage("Wrong Parameters", "Please specify the paremeters before picking files");
    press(panel, CHANGECAL_GO);

    ui::setCtrlVal(panel, CHANGECAL_A, 47536770.867829);
    ui::setCtrlVal(panel, CHANGECAL_B, -3379711463.376564);
    const std::vector<std::string> files = {datFile("a.dat", "1"), datFile("b.dat", "2"),
                                            datFile("c.dat", "3")};
    fixture::writeBytes(folder / "bad.dat", "not a data file\n");
    // The bad file sits second, so the copies of b.dat and c.dat show that an invalid file is
    // skipped and does not end the run.
    popups().expectMultiFileSelect("Files to Change Calibration", ui::VAL_EXISTING_FILE_SELECTED,
                                   {files[0], folder / "bad.dat", files[1], files[2]});
    popups().expectMessage("File Input Error", "Not Valid ORVEX Data File Format");
    press(panel, CHANGECAL_GO);
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        // The result goes to a new file with ".new" appended, such as a.dat.new, and its
        // coefficient must be the value of A, not the 1, 2 or 3 of the input.
        const std::string copy = fixture::readBytes(file + ".new");
        EXPECT_NE(copy.find("Source Coeff0:47536770.867829\n"), std::string::npos);
    }
    EXPECT_FALSE(fs::exists(folder / "bad.dat.new"));
    // Three converted files and the rejected one make 4: progress counts the files handled, not
    // the successes. The control keeps its value although it is hidden again by now.
    EXPECT_EQ(ui::ctrlInt(panel, CHANGECAL_PROGRESS), 4);
    EXPECT_FALSE(visible(panel, CHANGECAL_PROGRESS));
    EXPECT_TRUE(visible(panel, CHANGECAL_GO));
    EXPECT_TRUE(visible(panel, CHANGECAL_CANCEL));
    EXPECT_FALSE(ui::isBusy());

    press(panel, CHANGECAL_CANCEL);
    const std::vector<int> left = ui::panelHandles();
    EXPECT_EQ(std::find(left.begin(), left.end(), panel), left.end()) << "CANCEL discards the panel";
}

} // namespace
