// Peak lists and LC-MS runs opened from the File menu, the scan windows and ion
// chromatograms of the right-click menu, the Zov reader's dialog and the mirrored windows.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/os/c_locale.h"
#include "platform/threads/ui_queue.h"
#include "platform/ui/controls.h"
#include "platform/ui/events.h"
#include "platform/ui/graph.h"
#include "platform/ui/user_input.h"
#include "program/program_handles.h"
#include "program/recent_files.h"
#include "program/screen_data.h"
#include "program/spectrum_state.h"
#include "spectrum/commands/butterfly_commands.h"
#include "spectrum/commands/commands.h"
#include "spectrum/commands/tests/menu_window_test.h"
#include "spectrum/commands/zov_commands.h"
#include "spectrum/freq_files.h"
#include "spectrum/peak_list_reader.h"
#include "spectrum/table_readers.h"
#include "spectrum/tests/peak_list_fixture.h"
#include "windows/chromatograms.h"
#include "windows/data_file_reading.h"
#include "windows/float_menu.h"
#include "windows/graph_events.h"
#include "windows/lcms_scans.h"

namespace {

using fixture::batchPeakList;
using fixture::PeakRow;
using spectrum_commands_test::MenuWindowTest;

// Builds the four peaks of one scan, and the scan number goes into the abundances so that a value
// read back tells which scan it came from. The m/z values are 400, 500, 600 and 700 for each scan,
// the second column holds the heights 5, 10, 15 and 20, and the abundances are 100, 200, 300 and
// 400 plus the scan number. Scan 3 therefore has 103, 203, 303 and 403, which add up to 1012, or
// 1000 + 4 * 3. Changing these numbers shifts the sums that the chromatogram tests expect.
std::vector<PeakRow> scanRows(int scan) {
    std::vector<PeakRow> rows;
    for (int k = 0; k < 4; ++k)
        rows.push_back({400.0 + 100.0 * k, 5.0 * (k + 1), 100.0 * (k + 1) + scan, 20000, 200000.0 - k});
    return rows;
}

// Drives the peak list and LC-MS commands on files written into the scratch folder. A test queues
// the answers to dialogs and messages first and calls the command afterwards, because the command
// waits for its dialog and returns with the outcome already in the global slots.
class PeakListCommands : public MenuWindowTest {
protected:
    // Returns the full path, since the tests compare it with the path kept in the slot and in the
    // recent-files list.
    std::string write(const std::string& name, const std::string& text) {
        const std::string path = folder / name;
        fixture::writeBytes(path, text);
        return path;
    }
    // Twenty scan files scan<i>_Z.pks, detected at 2 i + 1 seconds.
    std::vector<std::string> run() {
        // The number in the name has two digits, so that sorting by name gives the scan order:
        // scan00, scan01 and so on up to scan19. The times 1, 3, 5 and so on up to 39 differ from
        // the scan index, so a test that mixes up index and time fails. A cursor at 5.0 stands on
        // scan 2 and one at 3.0 on scan 1.
        std::vector<std::string> files;
        for (int i = 0; i < 20; ++i)
            files.push_back(write(os::formatC("scan%02d_Z.pks", i),
                                  batchPeakList(scanRows(i), 300.0, 800.0, 2.0 * i + 1.0)));
        return files;
    }
    // The files are written while the expected answer is being built, so they exist before the
    // command runs. The result is whatever slot the command left current, and callers compare it
    // with 0 before they use slot(0).
    int openRun() {
        popups().expectMultiFileSelect("Open ORVEX LCMS Data Files", ui::VAL_EXISTING_FILE_SELECTED, run());
        openLcmsFilesCommand(nullptr);
        return gCurrentSlot;
    }
};

TEST_F(PeakListCommands, PeakListOpensAsStickSpectrumOnThePeakListAxis) {
    const std::string path = write("list.pks", batchPeakList(scanRows(0), 300.0, 800.0));
    popups().expectFileSelect("Open ORVEX Peak List Files", ui::VAL_EXISTING_FILE_SELECTED, path);
    openPeakListCommand(nullptr);
    ASSERT_EQ(gCurrentSlot, 0);
    const SpectrumSlot& s = slot(0);
    EXPECT_EQ(s.inUse, 1);
    EXPECT_EQ(s.xAxisMode, kAxisPeakList);
    EXPECT_EQ(s.spectrum.fileType, kFileTypePeakList);
    EXPECT_EQ(s.spectrum.parentSlot, -1);
    EXPECT_EQ(s.spectrum.peakCount, 4);
    // The stick drawing has its own points: 4 peaks become 22 of them, so pointCount can't stand
    // in for peakCount.
    EXPECT_EQ(s.spectrum.pointCount, 22);
    EXPECT_EQ(s.spectrum.path, path);

    // A zipped scan's name opens its peak list; a name whose peak list is missing opens nothing.
    const std::string zipped = write("run7_Z.pks", batchPeakList(scanRows(1), 300.0, 800.0));
    // Only run7_Z.pks has been written and there is no run7.Z, so the slot can open only if the
    // chosen name run7.Z is turned into run7_Z.pks.
    popups().expectFileSelect("Open ORVEX Peak List Files", ui::VAL_EXISTING_FILE_SELECTED,
                              folder / "run7.Z");
    openPeakListCommand(nullptr);
    ASSERT_EQ(gCurrentSlot, 1);
    EXPECT_EQ(slot(1).spectrum.path, zipped);
    // The recent-files list holds the peak list that was opened, not the name picked in the
    // dialog, and the newest entry comes first.
    EXPECT_EQ(gRecentPaths[0], zipped);
    popups().expectFileSelect("Open ORVEX Peak List Files", ui::VAL_EXISTING_FILE_SELECTED,
                              folder / "gone.Z");
    popups().expectMessage(kPeakListMissingTitle, kPeakListMissingText);
    openPeakListCommand(nullptr);
    // A failed open leaves the window that was current before as it was, and takes no new slot.
    EXPECT_EQ(gCurrentSlot, 1);
    EXPECT_EQ(slot(2).inUse, 0);
    // An answer of 0 is a dialog closed without a choice, for which no message is expected.
    popups().expectFileSelect("Open ORVEX Peak List Files", 0);
    openPeakListCommand(nullptr);
    EXPECT_EQ(slot(2).inUse, 0);
}

TEST_F(PeakListCommands, RunOpensAsChromatogramAndItsScansInWindowsOfTheirOwn) {
    const int chromatogram = openRun();
    ASSERT_EQ(chromatogram, 0);
    // This is a reference into the slot table, so the checks further down see what the scan
    // window's commands change in the chromatogram.
    SpectrumSlot& c = slot(0);
    EXPECT_EQ(c.xAxisMode, kAxisChromatogram);
    ASSERT_EQ(c.spectrum.pointCount, 20);
    EXPECT_EQ(c.spectrum.fileType, kFileTypeNative);
    // The files chosen were peak lists such as scan00_Z.pks, but the chromatogram records the
    // container name scan00.Z. The scan window below goes the other way and records the peak
    // list's name.
    EXPECT_EQ(c.spectrum.path, folder / "scan00.Z");
    // Point 3 is scan 3, detected at 2 * 3 + 1 = 7 seconds.
    EXPECT_EQ(c.spectrum.xData[3], 7.0);
    EXPECT_EQ(c.spectrum.samples[3], 1000.0F + 4 * 3); // 100 + 200 + 300 + 400 plus the scan in each

    // Open Spectrum on scan 2: its peak list in a new window on the Peak List axis.
    ui::setGraphCursor(c.panel, PLOTPANEL_GRAPH, kCrossCursor, 5.0, 0.0);
    FloatMenuCallback(0, FLOAT_MENU_OPEN_SPECTRUM, nullptr, c.panel);
    ASSERT_EQ(gCurrentSlot, 1);
    SpectrumSlot& scan = slot(1);
    EXPECT_EQ(scan.inUse, 1);
    EXPECT_EQ(scan.xAxisMode, kAxisPeakList);
    // The scan window remembers the slot of its chromatogram. Show SIC and Show TIC are called on
    // the scan window but change slot 0, while a peak list opened from the File menu has -1 here.
    EXPECT_EQ(scan.spectrum.parentSlot, 0);
    EXPECT_EQ(scan.spectrum.peakCount, 4);
    EXPECT_DOUBLE_EQ(scan.spectrum.peaks[0].relAbundance, 5.0); // its height column
    EXPECT_EQ(scan.spectrum.path, folder / "scan02_Z.pks");

    // Show SIC between the scan window's cursors 1 and 2: the chromatogram sums 450 to 650.
    ui::setGraphCursor(scan.panel, PLOTPANEL_GRAPH, 1, 650.0, 0.0);
    // Cursor 1 stands to the right of cursor 2, so the range has to be put in order before peaks
    // are compared with it.
    ui::setGraphCursor(scan.panel, PLOTPANEL_GRAPH, 2, 450.0, 0.0);
    double x1 = 0.0;
    double x2 = 0.0;
    double y = 0.0;
    // The positions are read back so that the expected sum rests on where the graph really holds
    // the cursors, rather than on the numbers passed in.
    ui::getGraphCursor(scan.panel, PLOTPANEL_GRAPH, 1, x1, y);
    ui::getGraphCursor(scan.panel, PLOTPANEL_GRAPH, 2, x2, y);
    FloatMenuCallback(0, FLOAT_MENU_SHOW_SIC, nullptr, scan.panel);
    float expected = 0.0F;
    // With the cursors at 450 and 650, the peaks at 500 and 600 fall inside the range and scan 3
    // gives 203 + 303 = 506.
    for (const PeakRow& row : scanRows(3))
        if (row.mz >= std::min(x1, x2) && row.mz <= std::max(x1, x2))
            expected += static_cast<float>(row.abundance);
    EXPECT_EQ(c.spectrum.samples[3], expected);
    // Makes sure that the range left out at least one peak. If it took in all four, the SIC would
    // equal the TIC and the two checks around this line could not tell the commands apart.
    EXPECT_LT(expected, 1012.0F);
    // The total comes back in full, 103 + 203 + 303 + 403, so the SIC has not lost the other peaks
    // for good.
    FloatMenuCallback(0, FLOAT_MENU_SHOW_TIC, nullptr, scan.panel);
    EXPECT_EQ(c.spectrum.samples[3], 1012.0F);
    EXPECT_EQ(c.spectrum.lcmsFiles[2], folder / "scan02.Z");

    // Outside a chromatogram, and in windows not opened from one.
    popups().expectMessage("Warning", "Must Open Spectrum from CHROMATOGRAM window");
    FloatMenuCallback(0, FLOAT_MENU_OPEN_SPECTRUM, nullptr, scan.panel);
    // The scan window has been current since it was opened. The chromatogram is made current to go
    // with its panel in the two calls below, which are refused because it is not a scan window.
    gCurrentSlot = 0;
    popups().expectMessage("Warning", "SIC not allowed for current data type");
    FloatMenuCallback(0, FLOAT_MENU_SHOW_SIC, nullptr, c.panel);
    popups().expectMessage("Warning", "TIC not allowed for current data type");
    FloatMenuCallback(0, FLOAT_MENU_SHOW_TIC, nullptr, c.panel);
}

TEST_F(PeakListCommands, ScanWhosePeakListIsGoneOpensNothing) {
    ASSERT_EQ(openRun(), 0);
    SpectrumSlot& c = slot(0);
    // The file is removed after the run has opened, so the chromatogram still has the scan's point
    // while its peak list can no longer be read.
    std::filesystem::remove(folder / "scan01_Z.pks");
    ui::setGraphCursor(c.panel, PLOTPANEL_GRAPH, kCrossCursor, 3.0, 0.0);
    popups().expectMessage(kPeakListMissingTitle, kPeakListMissingText);
    FloatMenuCallback(0, FLOAT_MENU_OPEN_SPECTRUM, nullptr, c.panel);
    EXPECT_EQ(gCurrentSlot, 0);
    EXPECT_EQ(slot(1).inUse, 0);
    // With the parent window closed, the scan window's SIC leaves the slot alone.
    EXPECT_EQ(Calculate_TIC(5), 0);
}

// A peak list or a scan that is there but is no file to read (a FIFO standing for a device) is
// named with the true cause and opens no window; a run with such a scan opens, and one message
// names the scan.
TEST_F(PeakListCommands, APeakListOrScanThatIsNoFileToReadIsNamedWithItsCause) {
    // A plain open of a FIFO for reading waits until something opens it for writing. A reader that
    // didn't look at the kind of file first would hang here instead of failing.
    const std::string fifo = folder / "pipe.pks";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    popups().expectFileSelect("Open ORVEX Peak List Files", ui::VAL_EXISTING_FILE_SELECTED, fifo);
    popups().expectMessage(kPeakListMissingTitle, "Could not read the file " + fifo + ": Not a regular file");
    openPeakListCommand(nullptr);
    EXPECT_EQ(slot(0).inUse, 0);

    std::vector<std::string> files = run();
    // The regular file has to go first, because mkfifo fails on a name that exists. The list of
    // chosen files still contains this path.
    const std::string scan = folder / "scan01_Z.pks";
    std::filesystem::remove(scan);
    ASSERT_EQ(mkfifo(scan.c_str(), 0600), 0);
    popups().expectMultiFileSelect("Open ORVEX LCMS Data Files", ui::VAL_EXISTING_FILE_SELECTED, files);
    popups().expectMessage(kPeakListMissingTitle, "Could not read the file " + scan + ": Not a regular file");
    openLcmsFilesCommand(nullptr);
    ASSERT_EQ(gCurrentSlot, 0);
    SpectrumSlot& c = slot(0);
    EXPECT_EQ(c.spectrum.pointCount, 20);
    // The scan that can't be read keeps its place with the value 0, so the run still has 20 points
    // and the index of each later point still matches its scan.
    EXPECT_EQ(c.spectrum.samples[1], 0.0F);

    ui::setGraphCursor(c.panel, PLOTPANEL_GRAPH, kCrossCursor, 3.0, 0.0);
    // The same message is expected a second time, because opening the scan goes back to its file.
    popups().expectMessage(kPeakListMissingTitle, "Could not read the file " + scan + ": Not a regular file");
    FloatMenuCallback(0, FLOAT_MENU_OPEN_SPECTRUM, nullptr, c.panel);
    EXPECT_EQ(gCurrentSlot, 0);
    EXPECT_EQ(slot(1).inUse, 0);
}

TEST_F(PeakListCommands, OpenSpectrumWithEverySlotInUseLeavesNoCurrentWindow) {
    ASSERT_EQ(openRun(), 0);
    // Only the flags are set, which is enough to make the slots count as taken; no windows stand
    // behind them.
    for (int i = 1; i < kSpectrumSlotCount; ++i)
        slot(i).inUse = 1;
    ui::setGraphCursor(slot(0).panel, PLOTPANEL_GRAPH, kCrossCursor, 5.0, 0.0);
    popups().expectMessage(kTooManyFilesTitle, kTooManyFilesText);
    FloatMenuCallback(0, FLOAT_MENU_OPEN_SPECTRUM, nullptr, slot(0).panel);
    // This differs from a scan whose peak list is missing, after which the chromatogram stays
    // current. Code that runs after a full table must be ready for -1 as the current slot.
    EXPECT_EQ(gCurrentSlot, -1);
    // The flags have no windows behind them, so they are taken back before the fixture's teardown
    // runs.
    for (int i = 1; i < kSpectrumSlotCount; ++i)
        slot(i).inUse = 0;
}

// ---------------------------------------------------------------- the Zov dialog

class ZovDialog : public MenuWindowTest {
protected:
    // Posts the user's answer to the dialog that the reader will show: the coefficients,
    // the count entry, the display choice, then GO.
    static void answerDialog(double a, double b, double v, int countIndex, int display) {
        // The reader doesn't return until its dialog is answered, so the answer is posted
        // beforehand and runs once the dialog handles posted calls. The arguments are captured by
        // value because answerDialog has returned by then and references to them would dangle.
        thr::postToUiThread([=] {
            const int panel = ui::getActivePanel();
            std::string title;
            ui::getPanelTitle(panel, title);
            EXPECT_EQ(title, "Input calibration Coefficients");
            int shownIndex = -1;
            int shownDisplay = -1;
            // The count entry is read before it is overwritten, since it shows what the reader
            // preset from the file's header. The test checks it through presetCount after the
            // reader has returned.
            ui::getCtrlIndex(panel, UPDATECAL_DATACOUNT, shownIndex);
            ui::getCtrlVal(panel, UPDATECAL_DISPLAY, shownDisplay);
            EXPECT_EQ(shownDisplay, kZovDisplayTimeDomain);
            presetCount = shownIndex;
            ui::userSetCtrlVal(panel, UPDATECAL_ACOEFF, a);
            ui::userSetCtrlVal(panel, UPDATECAL_BCOEFF, b);
            ui::userSetCtrlVal(panel, UPDATECAL_TRAPV, v);
            // This control is set by value and not by index, so the index is first turned into a
            // point count: 0 gives 65536 and 1 gives 131072.
            ui::userSetCtrlVal(panel, UPDATECAL_DATACOUNT,
                               kZovPointCounts[static_cast<std::size_t>(countIndex)]);
            ui::userSetCtrlVal(panel, UPDATECAL_DISPLAY, display);
            ui::userPressButton(panel, UPDATECAL_GO);
        });
    }
    // Writes five header floats, the first being the point count the file claims, and then rows of
    // five floats. Column 1 holds the row number and the other columns hold -1, so a sample taken
    // from a wrong column shows at once. The claimed count is separate from the rows written,
    // which lets a test claim more than the file holds. Each call writes the same t.zov again.
    std::string zov(int rows, float header) {
        std::vector<float> v = {header, 1e-6F, 0.0F, 0.0F, 0.0F};
        for (int r = 0; r < rows; ++r)
            for (int k = 0; k < 5; ++k)
                v.push_back(static_cast<float>(k == 1 ? r : -1));
        const std::string path = folder / "t.zov";
        fixture::writeBytes(path, fixture::bytesOf(v));
        return path;
    }
    std::string transient() {
        const std::string path = folder / "source.dat";
        fixture::writeSourceTransient(path);
        return path;
    }
    // Static because the posted answer sets it from a static method. It keeps its value from one
    // test to the next in the same process, so it means something only after a dialog has been
    // answered.
    static inline int presetCount = -1;
};

TEST_F(ZovDialog, GoWritesTheTermsIntoTheRecordBeingRead) {
    const std::string path = zov(65536, 65536.0F);
    // Another window is current: GO writes into the record being read, not into it.
    ASSERT_EQ(openDataFileInNewWindow(transient()), 0);
    const double currentA = slot(0).spectrum.calA;
    SpectrumRecord record;
    answerDialog(1.5e8, -2.5e8, 3.0, 0, kZovDisplayTimeDomain);
    ASSERT_EQ(Get_Zov_Data(path, record), 0);
    EXPECT_EQ(presetCount, 0);
    EXPECT_EQ(record.calA, 1.5e8);
    EXPECT_EQ(record.calB, -2.5e8);
    EXPECT_EQ(record.trapVoltage, 3.0);
    EXPECT_EQ(record.pointCount, 65536);
    // The second header float is 1e-6, and 1 / (2 * 1e-6) is 500000. The tolerance is there
    // because 1e-6 has no exact float value.
    EXPECT_NEAR(record.bandwidth, 500000.0, 0.5);
    EXPECT_EQ(record.samples[65535], 65535.0F);
    EXPECT_EQ(slot(0).spectrum.calA, currentA);
    // The pointer to the record being read is cleared once the reader is done. Left set, it would
    // send a later GO into a record that may no longer exist.
    EXPECT_EQ(gUpdateCalRecord, nullptr);
}

TEST_F(ZovDialog, CountsBeyondTheFileAreRefused) {
    // The header claims 131072 points but the file holds 65536 rows, and the answer below keeps
    // the claimed count.
    const std::string path = zov(65536, 131072.0F);
    SpectrumRecord record;
    answerDialog(1.0, 1.0, 1.0, 1, kZovDisplayTimeDomain);
    popups().expectMessage("File Input Error", "Data Block Shorter Than Data Count");
    EXPECT_EQ(Get_Zov_Data(path, record), -1);
    EXPECT_EQ(presetCount, 1);
    EXPECT_EQ(Get_Zov_Data(folder / "missing.zov", record), -1); // no message
}

TEST_F(ZovDialog, GoWithoutAWaitingReaderWritesIntoTheCurrentRecord) {
    const int panel = ui::loadPanel(0, "roroziri.uir", UPDATECAL);
    ui::displayPanel(panel);
    ui::setCtrlVal(panel, UPDATECAL_ACOEFF, 7.0);
    // The test loaded this panel itself, so no reader waits for the answer and GO falls back to
    // the current record.
    ui::userPressButton(panel, UPDATECAL_GO); // no current record: nothing to write into
    int done = 0;
    ui::getCtrlVal(panel, UPDATECAL_DONE, done);
    EXPECT_EQ(done, 1);
    ASSERT_EQ(openDataFileInNewWindow(transient()), 0);
    ui::userPressButton(panel, UPDATECAL_GO);
    EXPECT_EQ(slot(0).spectrum.calA, 7.0);
    // Only the first coefficient was set by the test, so this value and the trap voltage are the
    // ones the panel holds when it is loaded.
    EXPECT_EQ(slot(0).spectrum.calB, -500000000.0);
    EXPECT_EQ(slot(0).spectrum.trapVoltage, 1.0);
    ui::discardPanel(panel);
}

TEST_F(ZovDialog, ReadersNoCommandCalls) {
    // Co-adding: one dialog for the first file, the others' samples added and averaged.
    const std::string first = zov(65536, 65536.0F);
    const std::string second = folder / "second.zov";
    // The second file is a copy, so the average must equal the single file's sample; a sum that
    // was not divided would give 200 for sample 100.
    std::filesystem::copy_file(first, second);
    SpectrumRecord record;
    answerDialog(2.0e8, -1.0e8, 2.0, 0, kZovDisplayTimeDomain);
    ASSERT_EQ(Coadd_Zov_Data({first, second}, 2, record), 0);
    EXPECT_EQ(record.calA, 2.0e8);
    EXPECT_EQ(record.samples[100], 100.0F); // (100 + 100) / 2

    // The Dolvet table: rows of five values after the same dialog.
    std::vector<float> rows;
    // The 65536 rows match count entry 0 in the answer below. The five values in a row all differ,
    // so the result tells which column was read: 3 is the last and 5 the first.
    for (int r = 0; r < 65536; ++r)
        for (float v : {5.0F, 0.0F, 1.0F, 2.0F, 3.0F})
            rows.push_back(v);
    const std::string table = folder / "t.dolvet";
    fixture::writeBytes(table, fixture::bytesOf(rows));
    answerDialog(1.0, 1.0, 1.0, 0, kZovDisplayMagnitude);
    ASSERT_EQ(Get_Dolvet_Data(table, record), 0);
    EXPECT_EQ(record.samples[7], 3.0F);
    EXPECT_EQ(record.bandwidth, 5.0);

    // Standing time of flight with a bin width of 0.5.
    const std::string tof = folder / "run.tof";
    fixture::writeBytes(tof, "0.1 2\n0.4 3\n1.2 5\n");
    popups().expectPrompt("Bin data for greater signal to noise",
                          "Please enter m/z size (between 0.1 and 100 m/z) for each bin", "0.5");
    // With bins 0.5 wide, 0.1 and 0.4 share the first bin, which gives 2 + 3 = 5. The value 5 at
    // 1.2 falls two bins further on.
    ASSERT_EQ(Get_Standing_TOF(tof, record), 0);
    EXPECT_EQ(record.pointCount, 4);
    EXPECT_EQ(record.samples[0], 5.0F);
    EXPECT_EQ(record.samples[2], 5.0F);
    EXPECT_EQ(record.domain, kDomainXyList);
    popups().expectPromptCancelled("Bin data for greater signal to noise",
                                   "Please enter m/z size (between 0.1 and 100 m/z) for each bin");
    // Cancelling the prompt is no failure: the data is read without binning, and the three lines
    // give three points.
    ASSERT_EQ(Get_Standing_TOF(tof, record), 0);
    EXPECT_EQ(record.pointCount, 3);
}

// ---------------------------------------------------------------- mirrored windows

class Butterfly : public MenuWindowTest {
protected:
    // Writes a frequency-domain file with samples that need no stored data. (i * 37) % 101 starts
    // 0, 37, 74, 10 and passes through 101 different values before it repeats. The write is
    // checked with EXPECT because gtest's ASSERT macros can't be used in a function that returns a
    // value.
    std::string qfd(const std::string& name, int points, float scale) {
        SpectrumRecord r;
        Set_Default_Parameters(r);
        r.domain = kDomainFrequency;
        r.pointCount = points;
        r.bandwidth = 1000000.0;
        std::vector<float> samples(static_cast<std::size_t>(points));
        for (int i = 0; i < points; ++i)
            samples[static_cast<std::size_t>(i)] = scale * static_cast<float>((i * 37) % 101);
        r.samples = sig::FloatArray::copyOf(samples.data(), samples.size());
        const std::string path = folder / name;
        EXPECT_EQ(writeVersion10QfdFile(r, path, 0), 0);
        return path;
    }
    // Both dialogs have the same title, so only their order tells them apart: the first file
    // becomes the spectrum and the second its mirror.
    void choose(const std::string& first, const std::string& second) {
        popups().expectFileSelect("Select QFD File", ui::VAL_EXISTING_FILE_SELECTED, first);
        popups().expectFileSelect("Select QFD File", ui::VAL_EXISTING_FILE_SELECTED, second);
    }
};

TEST_F(Butterfly, SameFileTwiceIsAnExactMirrorImageOnTheMzAxis) {
    const std::string a = qfd("a.qfd", 2048, 1.0F);
    choose(a, a);
    ButterFly_callback(gMainMenuBar, PARENTMENU_FILE_OPEN_BUTTERFLY, nullptr, gMainPanel);
    ASSERT_EQ(gCurrentSlot, 0);
    const SpectrumSlot& s = slot(0);
    EXPECT_EQ(s.butterfly, 1);
    EXPECT_EQ(s.xAxisMode, kAxisMz);
    bool checked = false;
    ui::getMenuItemChecked(s.menuBar, PLOTMENU_ATTRIB_XUNITS_MZ, checked);
    EXPECT_TRUE(checked);
    EXPECT_EQ(s.spectrum.path, a);
    EXPECT_EQ(s.mirror.path, a);
    // Without this check, an empty screen would let the loop below pass without comparing
    // anything.
    ASSERT_GT(gScreenCount, 0);
    for (std::int32_t i = 0; i < gScreenCount; ++i)
        ASSERT_EQ(gScreenMirrorY[static_cast<std::size_t>(i)], -gScreenY[static_cast<std::size_t>(i)]) << i;
}

TEST_F(Butterfly, DifferentCountsEachFromItsOwnRecord) {
    choose(qfd("a.qfd", 2048, 1.0F), qfd("b.qfd", 512, 2.0F));
    ButterFly_callback(gMainMenuBar, PARENTMENU_FILE_OPEN_BUTTERFLY, nullptr, gMainPanel);
    ASSERT_EQ(gCurrentSlot, 0);
    EXPECT_EQ(slot(0).spectrum.pointCount, 2048);
    EXPECT_EQ(slot(0).mirror.pointCount, 512);
    EXPECT_EQ(slot(0).inUse, 1);
}

TEST_F(Butterfly, CancelledOrWrongChoicesOpenNothing) {
    const std::string a = qfd("a.qfd", 512, 1.0F);
    // A cancelled first dialog still shows the second.
    popups().expectFileSelect("Select QFD File", 0);
    popups().expectFileSelect("Select QFD File", ui::VAL_EXISTING_FILE_SELECTED, a);
    EXPECT_EQ(OpenTrevalonQFDButterfly(), -1);
    // A new name is no existing file.
    popups().expectFileSelect("Select QFD File", ui::VAL_NEW_FILE_SELECTED, folder / "new.qfd");
    popups().expectFileSelect("Select QFD File", ui::VAL_EXISTING_FILE_SELECTED, a);
    // The result is 0 here and -1 for the cancelled dialog, and a junk file also gives 0. The
    // result therefore doesn't say whether a window opened; the slot does.
    EXPECT_EQ(OpenTrevalonQFDButterfly(), 0);
    // A file that is no data file: the reader's message, no window, the slot unmarked.
    const std::string junk = folder / "junk.qfd";
    fixture::writeBytes(junk, "no data here\n");
    // The first file is good and the second is not, so one readable file is not enough to keep the
    // slot.
    choose(a, junk);
    popups().expectMessage("File Input Error", "Not Valid ORVEX Data File Format\njunk.qfd");
    EXPECT_EQ(OpenTrevalonQFDButterfly(), 0);
    EXPECT_EQ(slot(0).inUse, 0);
    EXPECT_EQ(slot(0).butterfly, 0);
    EXPECT_EQ(gCurrentSlot, -1);
}

TEST_F(Butterfly, OperationsNoMenuReaches) {
    const std::string a = qfd("a.qfd", 512, 1.0F);
    // The data-file pair on a commit event; other events do nothing.
    EXPECT_EQ(OpenTwoTrevalonDATFilesForButterFlyPlot(a, a, gMainPanel, ui::EVENT_LEFT_CLICK), 0);
    EXPECT_EQ(slot(0).inUse, 0);
    EXPECT_EQ(OpenTwoTrevalonDATFilesForButterFlyPlot(a, a, gMainPanel, ui::EVENT_COMMIT), 0);
    EXPECT_EQ(slot(0).butterfly, 1);
    EXPECT_GT(slot(0).spectrum.hzppt, 0.0);
    // The peak-list pair keeps the Hz-per-point value and paths off the records.
    EXPECT_EQ(OpenTwoTrevalonPeakListFilesForButterFlyPlot(a, a, 1), 0);
    EXPECT_EQ(slot(1).butterfly, 1);
    // Read outside the slots, this record gives the Hz-per-point value of the file alone, to
    // compare with both halves of the pair.
    SpectrumRecord alone;
    ASSERT_EQ(Get_Orvex_Data(a, alone), 0);
    EXPECT_EQ(slot(1).spectrum.hzppt, alone.hzppt);
    EXPECT_EQ(slot(1).mirror.hzppt, alone.hzppt);
    // The multi-colour view takes a slot and the path, reads nothing and opens no window.
    popups().expectFileSelect("Select QFD File", ui::VAL_EXISTING_FILE_SELECTED, a);
    FancyColorRephaseData(gMainMenuBar, PARENTMENU_FILE_OPEN_COLORREPHASE, nullptr, gMainPanel);
    // Slots 0 and 1 hold the two pairs, so slot 2 is next. It becomes current although it is not
    // marked in use, so a current slot alone doesn't prove that a window is open.
    EXPECT_EQ(gCurrentSlot, 2);
    EXPECT_EQ(slot(2).spectrum.path, a);
    EXPECT_EQ(slot(2).inUse, 0);
    // Items 18 and 19 leave the main menu bar.
    RemoveButterFly();
    // The menu bar is loaded anew in each SetUp, so taking the items away here doesn't reach other
    // tests.
    EXPECT_EQ(ui::findMenuNode(gMainMenuBar, PARENTMENU_FILE_OPEN_BUTTERFLY), nullptr);
    EXPECT_EQ(ui::findMenuNode(gMainMenuBar, PARENTMENU_FILE_OPEN_BUTTERFLY2), nullptr);
}

} // namespace
