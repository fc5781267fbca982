/*
 * Checks the peak list as it moves between the peak records of the current spectrum, the columns
 * of two list panels and a text file on disk. A typical test makes a record with two known peaks
 * current, loads the panels, then calls a function or fires a button's callback. The file text is
 * first compared with hand-built strings; the save tests then compare files with peakListFileText,
 * so they rest on those first checks. Records and panels are reached through globals, and expected
 * dialogs and messages are queued before the callback that raises them.
 */
#include "peaks/commands/commands.h"
#include "peaks/commands/peak_list.h"
#include "peaks/commands/peak_picker_commands.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "peaks_ui_test.h"
#include "platform/os/atomic_file.h"
#include "platform/os/c_locale.h"
#include "platform/os/testing.h"
#include "program/preference_state.h"
#include "spectrum/calibration_law.h"

namespace {

namespace fs = std::filesystem;

// Gap of n spaces between two columns of the expected file. n must not be negative: the cast would
// turn it into a huge length.
std::string sp(int n) {
    return std::string(static_cast<std::size_t>(n), ' ');
}

// Fixture that gives each test its own folder and fixed decimals and search range, on which the
// expected texts depend. twoPeaks supplies the record and header the matching top of the file.
class PeakList : public peaks_test::PeaksUiTest {
protected:
    void SetUp() override {
        PeaksUiTest::SetUp();
        // Process id and test name keep runs in parallel from sharing a folder; removing it first
        // clears what an aborted run with the same name left behind.
        folder =
            fs::temp_directory_path() / ("qv_peak_list_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        // These decimals shape the rows: 5 for m/z gives 400.12346, 2 for abundance gives 1000.50
        // and 3 for frequency gives 123456.789.
        ui::setCtrlVal(gPeakSearchPanel, ANALYZE_PRECISIONMZ, 5);
        ui::setCtrlVal(gPeakSearchPanel, ANALYZE_PRECISIONABUN, 2);
        ui::setCtrlVal(gPeakSearchPanel, ANALYZE_PRECISIONFREQ, 3);
        // The range appears in the first header line as 380.00 to 470.00, so header() has to
        // change along with it.
        gPeakSearchStart = 380.0f;
        gPeakSearchEnd = 470.0f;
    }
    void TearDown() override {
        fs::remove_all(folder);
        PeaksUiTest::TearDown();
    }

    // Two peaks; m/z of a position is the position itself (1 Hz per point, m/z = frequency).
    SpectrumRecord& twoPeaks(float yMax = 5000.0f) {
        // Built locally and then moved into the current slot, so tests must work on the returned
        // reference, which is the live record the commands see.
        SpectrumRecord r;
        Set_Default_Parameters(r);
        r.pointCount = 1000;
        r.bandwidth = 1000.0;
        r.detectMode = 0;
        // Without a calibration, and with as many hertz of bandwidth as points, a position
        // converts to an equal m/z. The mz fields below differ from the positions, so a test can
        // tell which of the two was used.
        r.calType = kCalNone;
        r.trapVoltage = -1.0;
        r.detectTime = 0.0;
        r.pickPeakThreshold = 0.06;
        r.pickNoiseThreshold = 0.03;
        r.samples = sig::FloatArray::zeros(1000);
        r.peaks = sig::Array<PeakRecord>::zeros(2);
        r.peakCount = 2;
        // The values run abundance, position, frequency, a zero, m/z, S/N, relative abundance,
        // resolving power, then calibrant flag, number and theoretical m/z. This peak carries
        // calibrant marks so that a rebuild clearing them can be seen; the next has the cleared
        // state 0, -1, -1.
        r.peaks[0] =
            PeakRecord{1000.5, 100.25, 123456.789, 0.0, 400.123456, 12.3456, 50.0, 12345.9, 1, 4, 401.0};
        r.peaks[1] = PeakRecord{2001.0, 90.5, 111111.111, 0.0, 450.5, 3.0, 100.0, -1.0, 0, -1, -1.0};
        return makeCurrent(std::move(r), yMax);
    }

    // Expected text from the first line down to the column heads. centre must arrive already
    // formatted to its width, and the peak count and thresholds are fixed to those of twoPeaks.
    std::string header(const char* mode, const std::string& centre, bool withSn) {
        std::string h = "Trevalon Analysis Peaklist V2.0 - There were 2 Peaks found from m/z=   380.00    to "
                        "m/z=   470.00.\r\n";
        h += mode;
        h += "\r\nPeak threshold: 0.060000      Noise threshold: 0.030000    Baseline for SN: 0.000000   "
             "Sigma for SN: "
             "0.000000\r\n";
        h += "\r\n";
        // The blank after the last line break belongs to the line of column heads that follows.
        h += "Center of Mass for the Assigned Window is  " + centre + "\r\n\r\n ";
        // The heads with S/N are not the plain heads plus one column: the gaps between them differ
        // too, so both are spelled out.
        h += withSn
                 ? "Peak Location      Peak Height            Abundance             Resolving Power        "
                   "Frequency  "
                   "             S/N\r\n\r\n"
                 : "Peak Location          Peak Height            Abundance             Resolving Power      "
                   "Frequency\r\n\r\n";
        return h;
    }

    fs::path folder;
};

TEST_F(PeakList, FileWithoutSnByteForByte) {
    const SpectrumRecord& r = twoPeaks();
    // The centre is the abundance-weighted mean of the m/z at the positions, not of the mz fields:
    // (1000.5 x 100.25 + 2001 x 90.5) / 3001.5 = 93.75. The trap voltage of -1 gives the negative
    // mode. Resolving power is cut, not rounded: 12345.9 is written as 12345.
    const std::string expected = header("NEGATIVE ION MODE", "  93.7500", false) + " " + " 400.12346" +
                                 sp(9) + "    50.00" + sp(9) + "       1000.50" + sp(15) + "     12345" +
                                 sp(9) + "    123456.789" + "\r\n" + " " + " 450.50000" + sp(9) +
                                 "   100.00" + sp(9) + "       2001.00" + sp(15) + "        -1" + sp(9) +
                                 "    111111.111" + "\r\n";
    EXPECT_EQ(peakListFileText(r, false), expected);
}

TEST_F(PeakList, FileWithSnByteForByte) {
    SpectrumRecord& r = twoPeaks();
    // Zero volts counts as positive ion mode.
    r.trapVoltage = 0.0;
    r.detectTime = 1.5;
    std::string expected = header("POSITIVE ION MODE", "  93.7500", true);
    // A detection time above zero takes the place of the blank line before the centre. The four
    // characters replaced are the two line breaks, and the new text brings its own two.
    expected.replace(expected.find("\r\n\r\nCenter"), 4, "\r\nData Detected at (seconds): 1.500000\r\n");
    // With S/N the gaps after the relative abundance and the abundance shrink from 9 to 8 and from
    // 15 to 14, and S/N is written with three decimals: 12.3456 becomes 12.346.
    expected += std::string(" ") + " 400.12346" + sp(9) + "    50.00" + sp(8) + "       1000.50" + sp(14) +
                "     12345" + sp(9) + "      123456.789" + sp(6) + "    12.346" + "\r\n" + " " +
                " 450.50000" + sp(9) + "   100.00" + sp(8) + "       2001.00" + sp(14) + "        -1" +
                sp(9) + "      111111.111" + sp(6) + "     3.000" + "\r\n";
    EXPECT_EQ(peakListFileText(r, true), expected);
}

TEST_F(PeakList, ThermoSpectrumTakesItsMzFromTheColumnsAndFixedValues) {
    SpectrumRecord& r = twoPeaks(5000.0f);
    r.fileType = kFileTypeThermoRaw;
    r.trapVoltage = 2.0;
    loadListPanels();
    // These m/z differ from both the mz fields and the positions of the records, so they can reach
    // the file from this column alone.
    ui::insertListItem(gPeakListPanel, PEAKLIST_MZ, -1, "400.5", ui::Value(400.5));
    ui::insertListItem(gPeakListPanel, PEAKLIST_MZ, -1, "450.25", ui::Value(450.25));
    // The scale multiplies the written abundance, 1000.5 x 2 = 2001.00, but not the relative one,
    // which is taken against the y maximum: 100 x 1000.5 / 5000 = 20.01.
    ui::setCtrlVal(gPeakSearchPanel, ANALYZE_SCALE, 2.0);
    // The weights are the record abundances, in the ratio 1 to 2, so the centre is (400.5 + 2 x
    // 450.25) / 3 = 433.6667.
    const std::string centre = os::formatC("%9.4f", (1000.5 * 400.5 + 2001.0 * 450.25) / 3001.5);
    // Resolving power and frequency are written as 10000 and S/N as 5 for both peaks, whatever the
    // records hold.
    const std::string expected = header("POSITIVE ION MODE", centre, true) + " " + " 400.50000" + sp(9) +
                                 "    20.01" + sp(8) + "       2001.00" + sp(14) + "     10000" + sp(9) +
                                 "       10000.000" + sp(6) + "     5.000" + "\r\n" + " " + " 450.25000" +
                                 sp(9) + "    40.02" + sp(8) + "       4002.00" + sp(14) + "     10000" +
                                 sp(9) + "       10000.000" + sp(6) + "     5.000" + "\r\n";
    EXPECT_EQ(peakListFileText(r, true), expected);
}

TEST_F(PeakList, SaveAsksForTheFileAndCancelWritesNothing) {
    const SpectrumRecord& r = twoPeaks();
    loadListPanels();
    const fs::path target = folder / "list.pks";
    popups().expectFileSelect("Print Peaks To File", ui::VAL_NEW_FILE_SELECTED, target.string());
    // PEAKLIST2_SAVE_2 writes the list with the S/N column, PEAKLIST2_SAVE the one without.
    EXPECT_EQ(ui::callCtrlCallback(gPeakList2Panel, PEAKLIST2_SAVE_2, ui::EVENT_COMMIT), 0);
    EXPECT_EQ(peaks_test::readFileBytes(target), peakListFileText(r, true));

    // The same file is chosen again; as the list without S/N differs from the one just written,
    // the comparison shows that the old content was replaced.
    popups().expectFileSelect("Print Peaks To File", ui::VAL_EXISTING_FILE_SELECTED, target.string());
    ui::callCtrlCallback(gPeakList2Panel, PEAKLIST2_SAVE, ui::EVENT_COMMIT);
    EXPECT_EQ(peaks_test::readFileBytes(target), peakListFileText(r, false));

    // Removed first, so that a file found after the cancelled dialog could come only from that
    // save.
    fs::remove(target);
    popups().expectFileSelect("Print Peaks To File", ui::VAL_NO_FILE_SELECTED);
    ui::callCtrlCallback(gPeakList2Panel, PEAKLIST2_SAVE, ui::EVENT_COMMIT);
    EXPECT_FALSE(fs::exists(target));
    // A folder that does not exist: nothing is written, and the user is told so.
    const std::string missing = (folder / "no" / "x.pks").string();
    popups().expectFileSelect("Print Peaks To File", ui::VAL_NEW_FILE_SELECTED, missing);
    popups().expectMessage(kPeakListSaveErrorTitle,
                           "Could not write the file " + missing + ": No such file or directory");
    ui::callCtrlCallback(gPeakList2Panel, PEAKLIST2_SAVE, ui::EVENT_COMMIT);
    // The missing parent folder must not be created by the attempt either.
    EXPECT_FALSE(fs::exists(folder / "no"));
}

// Creates or truncates the file. Binary mode keeps the bytes as given, and the temporary stream
// closes at the end of the statement, so the content can be read back right away.
void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

TEST_F(PeakList, SavesOnAFullDiskSaySoAndKeepTheOldFile) {
    SpectrumRecord& r = twoPeaks();
    r.path = (folder / "sample.dat").string();
    loadListPanels();
    const std::string chosen = (folder / "list.pks").string();
    const std::string beside = (folder / "sample.pks").string();
    writeText(chosen, "old list");
    writeText(beside, "old beside");
    // One save button, the file it writes to and the content that must survive the failed save.
    struct Case {
        int control;
        std::string path;
        std::string old;
    };
    const Case cases[] = {{PEAKLIST2_SAVE, chosen, "old list"},
                          {PEAKLIST2_SAVE_2, chosen, "old list"},
                          {PEAKLIST2_SAVE2, beside, "old beside"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        os::setDiskSpaceForTesting(100); // less than the list
        // PEAKLIST2_SAVE2 derives its path from the data file and opens no dialog; an expected one
        // would remain unused.
        if (c.control != PEAKLIST2_SAVE2)
            popups().expectFileSelect("Print Peaks To File", ui::VAL_EXISTING_FILE_SELECTED, c.path);
        popups().expectMessage(kPeakListSaveErrorTitle,
                               "Could not write the file " + c.path + ": No space left on device");
        ui::callCtrlCallback(gPeakList2Panel, c.control, ui::EVENT_COMMIT);
        // The limit is lifted before the next case sets it again, so it does not outlast the test.
        os::setDiskSpaceForTesting(std::nullopt);
        EXPECT_EQ(peaks_test::readFileBytes(c.path), c.old);
    }
    // The two entries are list.pks and sample.pks; sample.dat is only named in the record and
    // never created here.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2)
        << "no temporary left";
}

// A list saved to what is no regular file (a FIFO standing for a device) is refused with the
// file and the cause, and nothing changes; a list saved through a link to a file replaces
// that file, the link and the file's permissions kept.
TEST_F(PeakList, SavesOnlyIntoARegularFileAndThroughALinkToOne) {
    const SpectrumRecord& r = twoPeaks();
    loadListPanels();
    const std::string path = (folder / "list.pks").string();
    for (const os::testing::WriteTarget& target : os::testing::kRefusedWriteTargets) {
        SCOPED_TRACE(target.name);
        ASSERT_TRUE(os::testing::makeWriteTarget(target.kind, path));
        // Taken after the target is made, so the later comparison shows both a lost target and a
        // leftover temporary file.
        const auto before = os::testing::entryNames(folder.string());
        popups().expectFileSelect("Print Peaks To File", ui::VAL_EXISTING_FILE_SELECTED, path);
        popups().expectMessage(kPeakListSaveErrorTitle,
                               "Could not write the file " + path + ": Not a regular file");
        ui::callCtrlCallback(gPeakList2Panel, PEAKLIST2_SAVE, ui::EVENT_COMMIT);
        popups().finish();
        EXPECT_TRUE(os::testing::writeTargetKept(target.kind, path));
        EXPECT_EQ(os::testing::entryNames(folder.string()), before);
        // Each kind of target uses the same path, so it has to be cleared before the next one is
        // made.
        os::testing::removeWriteTarget(path);
    }
    ASSERT_TRUE(os::testing::makeLinkToRegularFile(path, "old list"));
    popups().expectFileSelect("Print Peaks To File", ui::VAL_EXISTING_FILE_SELECTED, path);
    ui::callCtrlCallback(gPeakList2Panel, PEAKLIST2_SAVE, ui::EVENT_COMMIT);
    EXPECT_TRUE(os::testing::linkAndModeKept(path));
    // The new list is read from the file behind the link, which must have received the content in
    // place of the link itself.
    EXPECT_EQ(peaks_test::readFileBytes(os::testing::besideTarget(path)), peakListFileText(r, false));
}

TEST_F(PeakList, SaveRefusesToWriteOverTheOpenDataFile) {
    SpectrumRecord& r = twoPeaks();
    r.path = (folder / "sample.dat").string();
    writeText(r.path, "the data");
    // The link has another name and extension than the data file, so comparing path texts would
    // not find that both are the same file.
    fs::create_symlink(r.path, folder / "other name.pks");
    loadListPanels();
    for (const std::string& chosen : {r.path, (folder / "other name.pks").string()}) {
        SCOPED_TRACE(chosen);
        popups().expectFileSelect("Print Peaks To File", ui::VAL_EXISTING_FILE_SELECTED, chosen);
        // The message names the path the user chose, not the file the link leads to.
        popups().expectMessage(kPeakListSaveErrorTitle,
                               "The peak list was not written: " + chosen + " is the open data file.");
        ui::callCtrlCallback(gPeakList2Panel, PEAKLIST2_SAVE, ui::EVENT_COMMIT);
        EXPECT_EQ(peaks_test::readFileBytes(r.path), "the data");
    }
}

TEST_F(PeakList, SaveBesideTheDataReplacesTheExtension) {
    SpectrumRecord& r = twoPeaks();
    // The dot in the folder name matters: the extension may be taken from the last path component
    // only.
    fs::create_directories(folder / "run.v1");
    r.path = (folder / "run.v1" / "sample.dat").string();
    loadListPanels();
    ui::callCtrlCallback(gPeakList2Panel, PEAKLIST2_SAVE2, ui::EVENT_COMMIT);
    const fs::path saved = folder / "run.v1" / "sample.pks";
    EXPECT_EQ(peaks_test::readFileBytes(saved), peakListFileText(r, false));
    // A second save overwrites the first.
    r.peakCount = 1;
    ui::callCtrlCallback(gPeakList2Panel, PEAKLIST2_SAVE2, ui::EVENT_COMMIT);
    EXPECT_EQ(peaks_test::readFileBytes(saved), peakListFileText(r, false));
    // The one entry is sample.pks: the data file is not created here, and no temporary file may
    // stay behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder / "run.v1"), fs::directory_iterator()), 1);

    // Without an extension the new one is appended; cutting at the last dot of the whole path
    // would give /data/run.pks instead.
    EXPECT_EQ(peakListPathBesideData("/data/run.v1/sample"), "/data/run.v1/sample.pks");
    EXPECT_EQ(peakListPathBesideData("/data/x.Z"), "/data/x.pks");
    EXPECT_EQ(peakListPathBesideData("a"), "a.pks");
    EXPECT_EQ(peakListPathBesideData(""), "");
}

TEST_F(PeakList, ExitDiscardsBothPanels) {
    twoPeaks();
    loadListPanels();
    // The ids are kept because the callback sets both globals to zero, and the panels themselves
    // are looked up afterwards to see that they are gone.
    const int list = gPeakListPanel;
    const int list2 = gPeakList2Panel;
    ui::callCtrlCallback(gPeakList2Panel, PEAKLIST2_CLOSE, ui::EVENT_COMMIT);
    EXPECT_EQ(gPeakListPanel, 0);
    EXPECT_EQ(gPeakList2Panel, 0);
    EXPECT_EQ(ui::findPanel(list), nullptr);
    EXPECT_EQ(ui::findPanel(list2), nullptr);
}

// One walking region: terms 1.1e8 / -1.0e9 from 150 kHz up, calibrants at 200 kHz (m/z 555)
// and 150 kHz (m/z 777).
sig::Array<WalkingCalRegion> oneWalkingRegion() {
    WalkingCalRegion region;
    region.termA = 1.1e8;
    region.termB = -1.0e9;
    region.freq1 = 200000.0;
    region.freq2 = 150000.0;
    // The region is open towards high frequencies, and its lower bound coincides with the second
    // calibrant.
    region.upperFreq = 1e99;
    region.lowerFreq = 150000.0;
    region.mz1 = 555.0;
    region.mz2 = 777.0;
    return sig::Array<WalkingCalRegion>::copyOf(&region, 1);
}

TEST_F(PeakList, CalibrationRefreshesTheMz) {
    SpectrumRecord& r = twoPeaks();
    // A negative voltage shows that the law takes its magnitude: the second term uses 2.0, and a
    // signed value would turn the term's sign around.
    r.trapVoltage = -2.0;
    r.peaks = sig::Array<PeakRecord>::zeros(4);
    r.peakCount = 4;
    // In order: exactly on the first calibrant, 1e-8 Hz above the second, between the two, and far
    // below the region.
    const double f[] = {200000.0, 150000.00000001, 180000.0, 100.0};
    for (int i = 0; i < 4; ++i) {
        r.peaks[static_cast<std::size_t>(i)].frequency = f[i];
        // A marker no law here yields, so a peak that was not refreshed can be recognised.
        r.peaks[static_cast<std::size_t>(i)].mz = -5.0;
    }
    // Two-term law with |V|.
    Update_PeaklistNew(1.0e8, -2.0e9, 0, 2, 0);
    // With no regions the two passed terms apply: 555.5556 - 0.1235 = 555.4321 at 180 kHz.
    EXPECT_DOUBLE_EQ(r.peaks[2].mz, 1.0e8 / 180000.0 - 2.0e9 * 2.0 / (180000.0 * 180000.0));

    // From here the terms come from the region, and the ones passed below are zero.
    r.walkRegions = oneWalkingRegion();
    for (int i = 0; i < 4; ++i)
        r.peaks[static_cast<std::size_t>(i)].mz = -5.0;
    Update_PeaklistNew(0.0, 0.0, 1, 2, 0);
    // The region's law would give 550 - 0.05 = 549.95 at 200 kHz, so 555 can only be the
    // calibrant's own m/z.
    EXPECT_EQ(r.peaks[0].mz, 555.0); // the calibrants keep their theoretical m/z
    EXPECT_EQ(r.peaks[1].mz, 777.0);
    EXPECT_DOUBLE_EQ(r.peaks[2].mz, 1.1e8 / 180000.0 - 1.0e9 * 2.0 / (180000.0 * 180000.0));
    EXPECT_EQ(r.peaks[3].mz, -5.0); // in no region

    // Other term counts: bounds included, no calibrant rule; a count past the regions held
    // reads only the regions there are.
    for (int i = 0; i < 4; ++i)
        r.peaks[static_cast<std::size_t>(i)].mz = -5.0;
    // The third argument counts regions and the fourth terms: three regions are asked for while
    // one is held, and the calibrant at 200 kHz now gets 549.95 from the law.
    Update_PeaklistNew(0.0, 0.0, 3, 3, 0);
    EXPECT_DOUBLE_EQ(r.peaks[0].mz, 1.1e8 / 200000.0 - 1.0e9 * 2.0 / (200000.0 * 200000.0));
    EXPECT_EQ(r.peaks[3].mz, -5.0);
}

TEST_F(PeakList, TheEarlierRefreshRewritesTheMzColumn) {
    SpectrumRecord& r = twoPeaks();
    r.trapVoltage = -2.0;
    loadListPanels();
    // Offsets chosen around the two tolerances: 5e-5 Hz from the first calibrant, 5e-7 Hz and 5e-6
    // Hz from the second, then a frequency below the region.
    const double f[] = {200000.00005, 150000.0000005, 150000.000005, 100.0};
    for (double frequency : f) {
        ui::insertListItem(gPeakListPanel, PEAKLIST_MZ, -1, "old", ui::Value(-1.0));
        ui::insertListItem(gPeakListPanel, PEAKLIST_FREQUENCY, -1, "", ui::Value(frequency));
    }
    // The expected two-term law; 2.0 is the magnitude of the trap voltage set above.
    auto law = [](double a, double b, double frequency) {
        return a / frequency + b * 2.0 / (frequency * frequency);
    };
    // A refreshed row has two parts: the label is the m/z printed with six decimals, while the
    // item value is that m/z converted to a point, not the m/z itself.
    auto expectRow = [&](int row, double mz) {
        EXPECT_EQ(listLabel(gPeakListPanel, PEAKLIST_MZ, row), os::formatC("%f", mz)) << row;
        EXPECT_DOUBLE_EQ(listValue(gPeakListPanel, PEAKLIST_MZ, row), SMass_toPt(mz, r)) << row;
    };
    Update_Peaklist(1.0e8, -2.0e9, 0, 2, 0);
    expectRow(2, law(1.0e8, -2.0e9, f[2]));
    // This refresh reads the frequency column and writes the m/z column, unlike
    // Update_PeaklistNew, which works on the records.
    EXPECT_EQ(r.peaks[0].mz, 400.123456); // the records are not touched

    r.walkRegions = oneWalkingRegion();
    for (int row = 0; row < 4; ++row)
        ui::replaceListItem(gPeakListPanel, PEAKLIST_MZ, row, "old", ui::Value(-1.0));
    Update_Peaklist(0.0, 0.0, 1, 2, 0);
    expectRow(0, 555.0);                                         // within 1e-4 Hz of the first calibrant
    expectRow(1, 777.0);                                         // within 1e-6 Hz of the second
    expectRow(2, law(1.1e8, -1.0e9, f[2]));                      // 5e-6 Hz from it: the region's law
    EXPECT_EQ(listLabel(gPeakListPanel, PEAKLIST_MZ, 3), "old"); // in no region
}

TEST_F(PeakList, PreferenceDecimalsReachTheOptionsPanelAndTheFile) {
    const SpectrumRecord& r = twoPeaks();
    gDecimalsMz = 7;
    gDecimalsFreq = 4;
    gDecimalsErr = 3;
    gDecimalsAbun = 1;
    // Copies the preference decimals into the options panel, replacing the ones from SetUp; the
    // file text then follows them, so 400.123456 gets a seventh decimal.
    ApplyPeaklistSettingsToAnalyzePanel();
    const std::vector<std::pair<int, int>> expected = {{ANALYZE_PRECISIONMZ, 7},
                                                       {ANALYZE_PRECISIONFREQ, 4},
                                                       {ANALYZE_PRECISIONERR, 3},
                                                       {ANALYZE_PRECISIONABUN, 1}};
    for (const auto& [control, decimals] : expected) {
        int value = -1;
        ui::getCtrlVal(gPeakSearchPanel, control, value);
        EXPECT_EQ(value, decimals) << control;
    }
    const std::string text = peakListFileText(r, false);
    EXPECT_NE(text.find(" 400.1234560"), std::string::npos) << text;
    EXPECT_NE(text.find("123456.7890"), std::string::npos) << text;
}

TEST_F(PeakList, ColumnHeadsAreCentredOnTheirColumns) {
    loadListPanels();
    int listLeft = 0;
    ui::getCtrlLeft(gPeakList2Panel, PEAKLIST2_NUMBER, listLeft);
    const std::vector<std::pair<int, int>> heads = {{PEAKLIST2_TEXTMSG, 100},   {PEAKLIST2_TEXTMSG_2, 200},
                                                    {PEAKLIST2_TEXTMSG_3, 300}, {PEAKLIST2_TEXTMSG_4, 410},
                                                    {PEAKLIST2_TEXTMSG_5, 520}, {PEAKLIST2_TEXTMSG_6, 600}};
    for (const auto& [head, pixel] : heads) {
        int left = 0, width = 0;
        ui::getCtrlLeft(gPeakList2Panel, head, left);
        ui::getCtrlWidth(gPeakList2Panel, head, width);
        // The pixel is counted from the left edge of the list, so the control's own offset is
        // added. Two pixels of tolerance leave room for rounding to whole pixels.
        EXPECT_NEAR(left + width / 2.0, listLeft + pixel, 2.0) << pixel;
    }
}

TEST_F(PeakList, RebuildsFromRecordsAndFromColumns) {
    SpectrumRecord& r = twoPeaks(4000.0f);
    loadListPanels();
    // The first rebuild reads the records: one row per peak, with the peak's number as the item
    // value.
    Update_Peaklist2New(gPeakList2Panel, 0);
    ASSERT_EQ(listCount(gPeakList2Panel, PEAKLIST2_NUMBER), 2);
    EXPECT_EQ(listValue(gPeakList2Panel, PEAKLIST2_NUMBER, 1), 2.0);
    auto fields = ui::splitListColumns(listLabel(gPeakList2Panel, PEAKLIST2_NUMBER, 0));
    ASSERT_EQ(fields.size(), 7u);
    EXPECT_EQ(fields[1].text, "400.12346");
    EXPECT_EQ(fields[2].text, "123456.789");
    EXPECT_EQ(fields[3].text, "50.00");
    EXPECT_EQ(fields[4].text, "1000.50");
    // The panel rounds the resolving power 12345.9, where the file cuts it to 12345.
    EXPECT_EQ(fields[5].text, "12346");
    EXPECT_EQ(fields[6].text, "12.3456");
    // The rebuild also clears the calibrant marks twoPeaks set to 1, 4 and 401.
    EXPECT_EQ(r.peaks[0].calibrantFlag, 0);
    EXPECT_EQ(r.peaks[0].calibrantNumber, -1);
    EXPECT_EQ(r.peaks[0].theoreticalMz, -1.0);
    bool visible = false;
    ui::getPanelVisible(gPeakList2Panel, visible);
    EXPECT_TRUE(visible);

    // The columns after the first peak was deleted from them (as the HD helper does).
    FillPeaklist2Table(r, 2);
    // The row goes from all seven columns, since they are matched by row number and would
    // otherwise mix two peaks.
    for (int column : {PEAKLIST_NUMBER, PEAKLIST_MZ, PEAKLIST_FREQUENCY, PEAKLIST_ABUNDANCE, PEAKLIST_SN,
                       PEAKLIST_SCALED_ABUNDANCE, PEAKLIST_RP})
        ui::deleteListItem(gPeakListPanel, column, 0, 1);
    // The value in this column is a peak width, not a resolving power: it ends up in fwhm, and the
    // shown figure becomes 90.5 / 0.5 = 181.
    ui::replaceListItem(gPeakListPanel, PEAKLIST_RP, 0, "x", ui::Value(0.5));
    ui::setCtrlVal(gPeakSearchPanel, ANALYZE_SCALE, 3.0);
    r.peaks[0].calibrantFlag = 1;
    Update_Peaklist2(gPeakList2Panel, 0);
    ASSERT_EQ(listCount(gPeakList2Panel, PEAKLIST2_NUMBER), 1);
    // The item keeps number 2 from the column, while the visible text below counts rows anew and
    // shows 1.
    EXPECT_EQ(listValue(gPeakList2Panel, PEAKLIST2_NUMBER, 0), 2.0); // the column's number
    // The record is overwritten from the columns: slot 0 held the deleted peak and now has the
    // abundance and position of the second.
    EXPECT_EQ(r.peaks[0].abundance, 2001.0);
    EXPECT_EQ(r.peaks[0].position, 90.5);
    EXPECT_EQ(r.peaks[0].fwhm, 0.5);
    EXPECT_EQ(r.peaks[0].calibrantFlag, 0);
    fields = ui::splitListColumns(listLabel(gPeakList2Panel, PEAKLIST2_NUMBER, 0));
    ASSERT_EQ(fields.size(), 7u);
    EXPECT_EQ(fields[0].text, "1");
    EXPECT_EQ(fields[1].text, "90.50000");   // m/z of the position
    EXPECT_EQ(fields[2].text, "111111.111"); // the list's frequency decimals
    EXPECT_EQ(fields[3].text, "50.00");      // the record's relative abundance, abundance decimals
    EXPECT_EQ(fields[4].text, "6003.00");    // scale x abundance
    EXPECT_EQ(fields[5].text, "181");        // m/z / width
    EXPECT_EQ(fields[6].text, "3.0000");
}

TEST_F(PeakList, OtherButtonsAndEventsDoNothing) {
    twoPeaks();
    loadListPanels();
    for (int control : {PEAKLIST2_KENDRICK}) {
        // Starts as false so that the check below needs the call to write true.
        bool dimmed = false;
        ui::getCtrlDimmed(gPeakList2Panel, control, dimmed);
        EXPECT_TRUE(dimmed) << control;
        EXPECT_EQ(ui::callCtrlCallback(gPeakList2Panel, control, ui::EVENT_COMMIT), 0);
    }
    // A click that is not a commit must not close the panel, although the same button does so on
    // commit.
    EXPECT_EQ(ui::callCtrlCallback(gPeakList2Panel, PEAKLIST2_CLOSE, ui::EVENT_LEFT_CLICK), 0);
    EXPECT_GT(gPeakList2Panel, 0);
}

TEST_F(PeakList, KendrickRunsTheRegisteredAnalysisOnTheCurrentRecordAndIsOfferedOnlyWithIt) {
    twoPeaks();
    loadListPanels();
    // Asking for the button before anything is registered has to leave it dimmed.
    enableKendrickButton(gPeakList2Panel);
    bool dimmed = false;
    ui::getCtrlDimmed(gPeakList2Panel, PEAKLIST2_KENDRICK, dimmed);
    EXPECT_TRUE(dimmed) << "no analysis registered";

    // The analysis as the formula commands register it by name, recording its call.
    struct Call {
        int panel = -1;
        SpectrumRecord* record = nullptr;
    };
    // Static because the callback below captures nothing and could not reach an ordinary local;
    // the reset that follows clears what a repeated run left.
    static Call call;
    call = {};
    ui::registerControlCallback(kPeakListKendrickCallback, [](int panel, int, int, void* record, int, int) {
        call = {panel, static_cast<SpectrumRecord*>(record)};
        return 0;
    });
    // Registering alone is not relied on to change the button; its state is set again by this
    // call.
    enableKendrickButton(gPeakList2Panel);
    ui::getCtrlDimmed(gPeakList2Panel, PEAKLIST2_KENDRICK, dimmed);
    EXPECT_FALSE(dimmed);
    EXPECT_EQ(ui::callCtrlCallback(gPeakList2Panel, PEAKLIST2_KENDRICK, ui::EVENT_COMMIT), 0);

    SpectrumRecord& current = gSpectrumSlots[0].spectrum;
    // Compares addresses: the analysis must get the live record in the slot, not a copy.
    EXPECT_EQ(call.record, &current);
    EXPECT_EQ(call.panel, gPeakList2Panel);
}

} // namespace
