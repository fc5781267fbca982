// Find Peaks on a spectrum with its own x axis, the display of a peak list read back from a
// file, the HD helper and the hidden peak columns.
#include "peaks/commands/calibration_table.h"
#include "peaks/commands/commands.h"
#include "peaks/commands/hd_helper.h"
#include "peaks/commands/peak_list.h"
#include "peaks/commands/profile_peaks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "peaks_ui_test.h"
#include "platform/ui/events.h"
#include "program/settings_state.h"
#include "spectrum/calibration_law.h"
#include "spectrum/peak_list_reader.h"
#include "spectrum/tests/data_file_fixture.h"
#include "spectrum/tests/peak_list_fixture.h"

namespace {

// Drives the Find Peaks commands through the UI test harness and checks the peak records, the
// hidden columns and the visible rows against each other. A fixture builds or reads a spectrum
// record, moves it into slot 0 as the current one and sets the slot's axis mode, which selects a
// search over samples or a plain display of stored peaks. The command then fills two panels,
// reached through global handles that are 0 while no panel exists. The HD helper and the
// calibration work on those filled lists, so they run only after the panels are loaded. Expected
// message boxes and file dialogs are queued before the call that raises them.
class ProfilePeaks : public peaks_test::PeaksUiTest {
protected:
    // A mass-list spectrum shown against its x array: three Gaussian lines between m/z 300
    // and 500, heights 1000, 500 and 2000, S/N array height / 4.
    SpectrumRecord& massList() {
        SpectrumRecord r;
        Set_Default_Parameters(r);
        // 20001 points at steps of 0.01 include both ends, 300.00 and 500.00.
        const std::size_t n = 20001;
        r.pointCount = static_cast<std::int32_t>(n);
        r.domain = kDomainMassList;
        r.samples = sig::FloatArray::zeros(n);
        r.xData = sig::DoubleArray::zeros(n);
        r.snArray = sig::FloatArray::zeros(n);
        const double lines[3][2] = {{320.123, 1000.0}, {400.456, 500.0}, {480.789, 2000.0}};
        for (std::size_t i = 0; i < n; ++i) {
            const double x = 300.0 + 0.01 * static_cast<double>(i);
            double y = 0.0;
            // The Gaussian's sigma of 0.02 is two grid steps, so a line is about 0.047 wide at
            // half height, or 4.7 points. The tails of the other lines add practically nothing at
            // a line's centre.
            for (const auto& l : lines)
                y += l[1] * std::exp(-0.5 * (x - l[0]) * (x - l[0]) / (0.02 * 0.02));
            r.xData[i] = x;
            r.samples[i] = static_cast<float>(y);
            r.snArray[i] = static_cast<float>(y / 4.0);
        }
        // The record is moved away here, so tests must go on with the returned reference: the
        // search writes its peaks into that stored record. The 2000 is also the maximum against
        // which the test later expects relative abundances.
        SpectrumRecord& record = makeCurrent(std::move(r), 2000.0f);
        gSpectrumSlots[0].xAxisMode = kAxisXArray;
        gPeakSearchStart = 490.0f; // reversed: the search takes either order
        gPeakSearchEnd = 310.0f;
        gPeakSearchRangeChosen = 1;
        gPeakRelThreshold = 5.0f;
        gPeakNoiseThreshold = 1.0f;
        // With relative thresholds, 5 and 1 are percentages: of a maximum of 2000 they give 100
        // and 20, well below the smallest line's 500.
        gPeakRelative = 1;
        gPeakMinWidth = 3.0f;
        return record;
    }

    // A peak list read back from a file: positions are m/z.
    SpectrumRecord& peakDisplay(int peaks) {
        SpectrumRecord r;
        Set_Default_Parameters(r);
        r.peaks = sig::Array<PeakRecord>::zeros(static_cast<std::size_t>(peaks));
        for (int i = 0; i < peaks; ++i) {
            PeakRecord& p = r.peaks[static_cast<std::size_t>(i)];
            // Only the position is filled in; mz stays 0. A display that took its masses from mz
            // would therefore fail the tests.
            p.position = 250.75 + 10.0 * i;
            p.abundance = 100.0 * (i + 1);
            p.frequency = 1000.0 * (i + 1);
            // The second peak gets a width of 0 to exercise the resolving power when there is
            // nothing to divide by.
            p.fwhm = i == 1 ? 0.0 : 0.001;
        }
        r.peakCount = peaks;
        SpectrumRecord& record = makeCurrent(std::move(r));
        // The axis mode is a field of the slot, not of the record, so it has to be set separately
        // from the record.
        gSpectrumSlots[0].xAxisMode = kAxisPeakList;
        return record;
    }

    // Returns an item's displayed text. A list item also carries a numeric value, read with
    // listValue, and the two can differ on purpose, so tests have to pick the right one.
    static std::string label(int panel, int control, int index) {
        std::string text;
        ui::getLabelFromIndex(panel, control, index, text);
        return text;
    }
    static bool endsWith(const std::string& text, const std::string& tail) {
        // The size test must come first: with a longer tail the unsigned subtraction would wrap
        // round and compare would throw.
        return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
    }
};

TEST_F(ProfilePeaks, FindPeaksPicksAgainstTheXArray) {
    SpectrumRecord& record = massList();
    findPeaksCommand();
    EXPECT_EQ(gPeakSearchStart, 490.0f); // the settings keep the order given
    EXPECT_EQ(gPeakSearchEnd, 310.0f);
    ASSERT_EQ(record.peakCount, 3);
    ASSERT_GT(gPeakList2Panel, 0);
    EXPECT_EQ(listCount(gPeakList2Panel, PEAKLIST2_NUMBER), 3);
    // One peak is spread over these parallel columns and matched by index alone, so a column with
    // a missing or extra item would pair values of different peaks.
    for (const int column : {PEAKLIST_NUMBER, PEAKLIST_MZ, PEAKLIST_ABUNDANCE, PEAKLIST_SCALED_ABUNDANCE,
                             PEAKLIST_SN, PEAKLIST_RP, PEAKLIST_FREQUENCY})
        EXPECT_EQ(listCount(gPeakListPanel, column), 3) << column;

    const PeakRecord& p = record.peaks[2];
    // The tolerance is finer than the grid: the nearest sample, 480.79, is 0.001 away from the
    // true centre, so the position must be interpolated between samples.
    EXPECT_NEAR(p.mz, 480.789, 2e-4);
    EXPECT_NEAR(p.abundance, 2000.0, 20.0);
    EXPECT_DOUBLE_EQ(listValue(gPeakListPanel, PEAKLIST_MZ, 2), p.mz);
    // The resolving power column carries the peak width as its value; code that wants the quotient
    // must not read it from there.
    EXPECT_DOUBLE_EQ(listValue(gPeakListPanel, PEAKLIST_RP, 2), p.fwhm);
    // The S/N array is a quarter of the height, so the line of 2000 gives about 500.
    EXPECT_NEAR(p.sn, 500.0, 5.0);
    EXPECT_DOUBLE_EQ(p.relAbundance, p.abundance * 100.0 / 2000.0);
    EXPECT_DOUBLE_EQ(p.resolvingPower, p.mz / p.fwhm);
    EXPECT_EQ(p.frequency, 0.0);
    // A fresh peak is not assigned to a calibrant: -1 marks both calibrant fields as unset, since
    // 0 could pass for a real index.
    EXPECT_EQ(p.calibrantNumber, -1);
    EXPECT_EQ(p.theoreticalMz, -1.0);
    EXPECT_EQ(label(gPeakListPanel, PEAKLIST_NUMBER, 0), "1");
    char mz[32];
    std::snprintf(mz, sizeof mz, "%.4f", p.mz); // four decimals in the row
    EXPECT_NE(label(gPeakList2Panel, PEAKLIST2_NUMBER, 2).find(mz), std::string::npos);
}

TEST_F(ProfilePeaks, FindPeaksWithNothingInTheWindowSaysSo) {
    massList();
    // The window lies wholly below the first x value, 300, so it contains no samples at all, not
    // merely no lines.
    gPeakSearchStart = 200.0f;
    gPeakSearchEnd = 290.0f;
    // The message is registered before the command runs, because the command raises it while it
    // executes.
    popups().expectMessage("Peak Find Results", "No Peaks Found in Search Region");
    findPeaksCommand();
    EXPECT_EQ(gPeakListPanel, 0);
    EXPECT_EQ(gPeakList2Panel, 0);
}

TEST_F(ProfilePeaks, PeakDisplayShowsTheRecordsPeaks) {
    peakDisplay(3);
    findPeaksCommand();
    ASSERT_GT(gPeakList2Panel, 0);
    EXPECT_EQ(listCount(gPeakList2Panel, PEAKLIST2_NUMBER), 3);
    EXPECT_DOUBLE_EQ(listValue(gPeakListPanel, PEAKLIST_NUMBER, 1), 1.0);
    EXPECT_EQ(label(gPeakListPanel, PEAKLIST_NUMBER, 1), "2");
    // Here the value loses its fraction while the label keeps it: 250.75 is stored as 250 but
    // shown as 250.750000.
    EXPECT_DOUBLE_EQ(listValue(gPeakListPanel, PEAKLIST_MZ, 0), 250.0); // rounded down
    EXPECT_EQ(label(gPeakListPanel, PEAKLIST_MZ, 0), "250.750000");
    EXPECT_DOUBLE_EQ(listValue(gPeakListPanel, PEAKLIST_SN, 2), 12.0);
    // 250.75 divided by the width 0.001 gives 250750.
    EXPECT_EQ(label(gPeakListPanel, PEAKLIST_RP, 0), "250750.000000");
    EXPECT_EQ(label(gPeakListPanel, PEAKLIST_RP, 1), "-1.000000"); // a width of 0
    // "Tallest Peak": the greatest of the abundances 100, 200 and 300 read.
    EXPECT_DOUBLE_EQ(ui::ctrlDouble(gPeakList2Panel, PEAKLIST2_TALLPEAK), 300.0);
    // The row has no S/N column: it ends with the resolving power.
    const std::string row = label(gPeakList2Panel, PEAKLIST2_NUMBER, 0);
    EXPECT_TRUE(endsWith(row, "250750")) << row;
    EXPECT_NE(row.find("250.7500"), std::string::npos);

    // Find Peak Options on the same window shows the same.
    peakSearchOptionsCommand();
    EXPECT_EQ(listCount(gPeakList2Panel, PEAKLIST2_NUMBER), 3);
}

TEST_F(ProfilePeaks, PeakDisplayOfNoPeaksLeavesNoPanel) {
    peakDisplay(0);
    popups().expectMessage("Peak Find Results", "No Peaks Found in Search Region");
    // Called directly so that the returned count can be checked; both panel handles must be 0
    // afterwards, not left pointing at empty lists.
    EXPECT_EQ(FillInPeakPanel(gSpectrumSlots[0].spectrum), 0);
    EXPECT_EQ(gPeakListPanel, 0);
    EXPECT_EQ(gPeakList2Panel, 0);
}

TEST_F(ProfilePeaks, ChoosingARowInOneColumnChoosesItInAll) {
    peakDisplay(4);
    findPeaksCommand();
    ui::setCtrlIndex(gPeakListPanel, PEAKLIST_FREQUENCY, 2);
    // The callback is invoked by hand in place of the user's click; it has to copy index 2 to the
    // other columns, which keeps the parallel lists on one peak.
    ui::callCtrlCallback(gPeakListPanel, PEAKLIST_FREQUENCY, ui::EVENT_VAL_CHANGED);
    for (const int column : {PEAKLIST_NUMBER, PEAKLIST_MZ, PEAKLIST_ABUNDANCE, PEAKLIST_RP,
                             PEAKLIST_FREQUENCY, PEAKLIST_SCALED_ABUNDANCE, PEAKLIST_SN}) {
        int index = -1;
        ui::getCtrlIndex(gPeakListPanel, column, index);
        EXPECT_EQ(index, 2) << column;
    }
    ui::callCtrlCallback(gPeakListPanel, PEAKLIST_ABUNDANCE, ui::EVENT_LEFT_DOUBLE_CLICK);
    // The double click shows the abundance of the row chosen above: index 2 holds 100 * (2 + 1) =
    // 300.
    EXPECT_DOUBLE_EQ(ui::ctrlDouble(gPeakListPanel, PEAKLIST_VIEW), 300.0);
}

// ---------------------------------------------------------------- HD helper

class HdHelper : public ProfilePeaks {
protected:
    // A peak list picked on a spectrum of 1 Hz per point shown against m/z.
    SpectrumRecord& picked(int peaks) {
        // Peaks and lists are filled by hand instead of by a search, so the values of each row are
        // known exactly. Positions are data points, 400, 425, 450 and so on, and must stay below
        // the 1000 points of the record.
        SpectrumRecord r;
        Set_Default_Parameters(r);
        r.pointCount = 1000;
        r.bandwidth = 1000.0;
        r.calType = kCalNone;
        r.samples = sig::FloatArray::zeros(1000);
        r.peaks = sig::Array<PeakRecord>::zeros(static_cast<std::size_t>(peaks));
        r.peakCount = peaks;
        SpectrumRecord& record = makeCurrent(std::move(r), 1000.0f);
        // The panels must exist before the loop, which appends to them through their global
        // handles.
        loadListPanels();
        for (int i = 0; i < peaks; ++i) {
            const double position = 400.0 + 25.0 * i;
            PeakRecord& p = record.peaks[static_cast<std::size_t>(i)];
            p.position = position;
            p.mz = 1000.0 + i; // not a data point of the law: must survive a deletion
            p.abundance = 100.0 * (i + 1);
            p.fwhm = 0.01;
            const auto add = [](int column, double value) {
                ui::insertListItem(gPeakListPanel, column, -1, std::to_string(value), ui::Value(value));
            };
            add(PEAKLIST_NUMBER, i + 1);
            // This column holds the data point, not the mass; the helper converts it with the
            // record's calibration law.
            add(PEAKLIST_MZ, position);
            add(PEAKLIST_FREQUENCY, 10.0 * i);
            add(PEAKLIST_ABUNDANCE, p.abundance);
            add(PEAKLIST_SN, 5.0);
            add(PEAKLIST_SCALED_ABUNDANCE, p.abundance);
            add(PEAKLIST_RP, p.fwhm);
            // The text "row" is a marker: once the peak list is rebuilt it is gone, which is how
            // the closing test tells a rebuild from an untouched list.
            ui::insertListItem(gPeakList2Panel, PEAKLIST2_NUMBER, -1, "row", ui::Value(i + 1));
        }
        return record;
    }
};

TEST_F(HdHelper, OnePeakHasNoDifferenceAndItsOwnCentreOfMass) {
    const SpectrumRecord& record = picked(1);
    ui::callCtrlCallback(gPeakList2Panel, PEAKLIST2_HDHELP, ui::EVENT_COMMIT);
    ASSERT_GT(gHdHelperPanel, 0);
    EXPECT_EQ(listCount(gHdHelperPanel, HDHELPER_NUMBER), 1);
    const double mz = SPt_tomass(400.0, record);
    // With one peak the weighted mean is that peak's mass whatever its abundance. The mass comes
    // from data point 400 through the law, not from the stored mz of 1000.
    EXPECT_DOUBLE_EQ(ui::ctrlDouble(gHdHelperPanel, HDHELPER_COM), mz);
    const std::string row = label(gHdHelperPanel, HDHELPER_NUMBER, 0);
    EXPECT_NE(row.find(ui::listColumnCode(180, 'c') + "0.0000"), std::string::npos) << row;
}

TEST_F(HdHelper, EmptyListShowsNoRows) {
    picked(0);
    HDHelp(0, gSpectrumSlots[0].spectrum);
    EXPECT_EQ(listCount(gHdHelperPanel, HDHELPER_NUMBER), 0);
    // No peaks means a total abundance of 0; the centre of mass must then read 0 and not the
    // result of 0 / 0.
    EXPECT_EQ(ui::ctrlDouble(gHdHelperPanel, HDHELPER_COM), 0.0);
}

TEST_F(HdHelper, DeletingCheckedRowsKeepsTheOthersAndTheirMz) {
    SpectrumRecord& record = picked(5);
    HDHelp(5, record);
    ui::checkListItem(gHdHelperPanel, HDHELPER_NUMBER, 1, true);
    // Two separate rows are checked because removing row 1 moves row 3 to index 2; a deletion that
    // ignored the shift would remove the wrong peak.
    ui::checkListItem(gHdHelperPanel, HDHELPER_NUMBER, 3, true);
    ui::callCtrlCallback(gHdHelperPanel, HDHELPER_DELETE, ui::EVENT_COMMIT);

    EXPECT_EQ(record.peakCount, 3);
    ASSERT_EQ(record.peaks.size(), 3u);
    const double kept[] = {0, 2, 4};
    for (int i = 0; i < 3; ++i) {
        // Peaks 0, 2 and 4 remain with mz 1000, 1002 and 1004. Masses recalculated from the
        // positions would differ, so this shows that the records are moved and not rebuilt.
        EXPECT_DOUBLE_EQ(record.peaks[static_cast<std::size_t>(i)].mz, 1000.0 + kept[i]);
        EXPECT_DOUBLE_EQ(listValue(gPeakListPanel, PEAKLIST_MZ, i), 400.0 + 25.0 * kept[i]);
        EXPECT_DOUBLE_EQ(listValue(gPeakListPanel, PEAKLIST_FREQUENCY, i), 10.0 * kept[i]);
        EXPECT_DOUBLE_EQ(listValue(gPeakListPanel, PEAKLIST_ABUNDANCE, i), 100.0 * (kept[i] + 1));
    }
    for (const int column : {PEAKLIST_NUMBER, PEAKLIST_SN, PEAKLIST_SCALED_ABUNDANCE, PEAKLIST_RP})
        EXPECT_EQ(listCount(gPeakListPanel, column), 3) << column;
    ASSERT_GT(gHdHelperPanel, 0);
    EXPECT_EQ(listCount(gHdHelperPanel, HDHELPER_NUMBER), 3);
    // The remaining rows are renumbered 1 to 3 without gaps. Comparing one character after the
    // column code is enough for single-digit numbers only.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(label(gHdHelperPanel, HDHELPER_NUMBER, i).substr(0, ui::listColumnCode(20, 'c').size() + 1),
                  ui::listColumnCode(20, 'c') + std::to_string(i + 1));
    EXPECT_EQ(listCount(gPeakList2Panel, PEAKLIST2_NUMBER), 3); // the peak list rebuilt
}

TEST_F(HdHelper, TheCloseBoxRebuildsThePeakListTheCloseButtonDoesNot) {
    picked(3);
    HDHelp(3, gSpectrumSlots[0].spectrum);
    ui::callCtrlCallback(gHdHelperPanel, HDHELPER_CLOSE, ui::EVENT_COMMIT);
    EXPECT_EQ(gHdHelperPanel, 0);
    EXPECT_EQ(label(gPeakList2Panel, PEAKLIST2_NUMBER, 0), "row");

    HDHelp(3, gSpectrumSlots[0].spectrum);
    // The handle is kept because closing resets the global to 0, and the test still has to ask
    // whether that very panel is gone.
    const int helper = gHdHelperPanel;
    ui::callPanelCallback(helper, ui::EVENT_CLOSE);
    EXPECT_EQ(ui::findPanel(helper), nullptr);
    EXPECT_EQ(gHdHelperPanel, 0);
    EXPECT_NE(label(gPeakList2Panel, PEAKLIST2_NUMBER, 0), "row");
    EXPECT_EQ(listCount(gPeakList2Panel, PEAKLIST2_NUMBER), 3);
}

TEST_F(ProfilePeaks, PeakDisplayOfASavedPeakList) {
    // A list saved by the batch, opened again as File > Open > "Trevalon Peak List..." reads it.
    fixture::ScratchFolder folder;
    std::string path = folder.path() + "/saved.pks";
    fixture::writeBytes(path, fixture::batchPeakList({{300.125, 20.0, 2000.0, 60000, 333000.5},
                                                      {450.5, 100.0, 10000.0, 45050, 222000.25}},
                                                     250.0, 500.0));
    SpectrumRecord r;
    ASSERT_EQ(Get_Orvex_Peak_List(path, r), 0);
    makeCurrent(std::move(r));
    gSpectrumSlots[0].xAxisMode = kAxisPeakList;
    findPeaksCommand();
    ASSERT_GT(gPeakList2Panel, 0);
    EXPECT_EQ(listCount(gPeakList2Panel, PEAKLIST2_NUMBER), 2);
    EXPECT_EQ(label(gPeakListPanel, PEAKLIST_MZ, 1), "450.500000");
    EXPECT_EQ(label(gPeakListPanel, PEAKLIST_FREQUENCY, 0), "333000.500000");
    // The abundance shown is the second number of the saved row, 100, not the third, 10000.
    EXPECT_EQ(label(gPeakListPanel, PEAKLIST_ABUNDANCE, 1), "100.000000");
}

TEST_F(ProfilePeaks, ASavedPeakListCalibratesOnItsOwnMasses) {
    // Three peaks of a saved list, opened as File > Open reads it (file type 3).
    fixture::ScratchFolder folder;
    std::string path = folder.path() + "/saved.pks";
    fixture::writeBytes(path, fixture::batchPeakList({{300.1250, 20.0, 2000.0, 60000, 333000.5},
                                                      {450.5000, 100.0, 10000.0, 45050, 222000.25},
                                                      {612.7500, 60.0, 6000.0, 40000, 163000.0}},
                                                     250.0, 700.0));
    SpectrumRecord r;
    ASSERT_EQ(Get_Orvex_Peak_List(path, r), 0);
    r.fileType = kFileTypePeakList;
    r.trapVoltage = 1.0;
    makeCurrent(std::move(r));
    gSpectrumSlots[0].xAxisMode = kAxisPeakList;
    findPeaksCommand();
    ASSERT_GT(gPeakList2Panel, 0);

    // Calibrate: the checked peaks' own m/z as measured (and theoretical) values.
    ui::checkListItem(gPeakList2Panel, PEAKLIST2_NUMBER, 0, true);
    // Rows 0 and 2 are checked and the middle one is skipped, so the calibration table must close
    // the gap: 612.75 lands in its second row.
    ui::checkListItem(gPeakList2Panel, PEAKLIST2_NUMBER, 2, true);
    ui::callCtrlCallback(gPeakList2Panel, PEAKLIST2_CALIBRATE, ui::EVENT_COMMIT);
    std::vector<CalibrationRow> rows = readCalibrationRows(gCalibrationPanel, CALIBRATE_TABLE);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_DOUBLE_EQ(rows[0].measured, 300.125);
    EXPECT_DOUBLE_EQ(rows[1].measured, 612.75);
    EXPECT_DOUBLE_EQ(rows[1].frequency, 163000.0);

    // Auto calibrate matches its reference masses to them, within 1 ppm.
    gAutoCalMassErrorLimit = 1.0;
    gAutoCalUnits = 1;
    const std::string ref = folder.path() + "/cal.ref";
    // Both references lie inside the limit: 0.0002 at 450.5 is about 0.44 ppm and 0.0003 at 612.75
    // about 0.49 ppm. The peak at 300.125 has no reference, so it must drop out of the table
    // although it was checked before.
    fixture::writeBytes(ref, "450.5002\n612.7503\n");
    popups().expectFileSelect("Choose calibration reference file to use", ui::VAL_EXISTING_FILE_SELECTED,
                              ref);
    ui::callCtrlCallback(gPeakList2Panel, PEAKLIST2_CALIBRATE_AUTO, ui::EVENT_COMMIT);
    rows = readCalibrationRows(gCalibrationPanel, CALIBRATE_TABLE);
    ASSERT_EQ(rows.size(), 2u);
    // Peak numbers count from 1, so 2 is the peak at 450.5, which replaces the first row of the
    // manual choice.
    EXPECT_EQ(rows[0].number, 2);
    EXPECT_DOUBLE_EQ(rows[0].theoretical, 450.5002);
    EXPECT_DOUBLE_EQ(rows[1].theoretical, 612.7503);

    // The HD helper's centre of mass weighs the peaks' own m/z by their abundances.
    ui::callCtrlCallback(gPeakList2Panel, PEAKLIST2_HDHELP, ui::EVENT_COMMIT);
    ASSERT_GT(gHdHelperPanel, 0);
    // The sum is 6002.5 + 45050 + 36765 = 87817.5, and divided by the total weight of 180 it gives
    // 487.875.
    EXPECT_NEAR(ui::ctrlDouble(gHdHelperPanel, HDHELPER_COM),
                (300.125 * 20.0 + 450.5 * 100.0 + 612.75 * 60.0) / 180.0, 1e-9);
}

} // namespace
