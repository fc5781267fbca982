/*
 * Moves walking calibration regions, each with two frequencies and its own terms A and B, between
 * a spectrum record and the tables, panels and CSV file that show them. Registration ties the
 * handlers to their names, and panel events then drive the work. A match finds peaks for the
 * regions of the current record, renumbers the regions, reopens the recall panel, and then fills
 * the calibration table and marks the peaks. The recall panel's handle is global, so the code that
 * loads or closes that panel must keep it current, with -1 for no panel.
 */
#include "peaks/commands/walking_calibration_panel.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "peaks/commands/calibration_table.h"
#include "peaks/commands/peak_list.h"
#include "platform/ui/callbacks.h"
#include "platform/ui/controls.h"
#include "platform/ui/events.h"
#include "platform/ui/panels.h"
#include "platform/ui/popups.h"
#include "platform/ui/status_codes.h"
#include "program/program_handles.h"
#include "program/spectrum_state.h"
#include "spectrum/calibration_law.h"
#include "spectrum/commands/frequency_file_commands.h"

#include "panels/NTP.h"
#include "panels/roroziri.h"
#include "platform/os/atomic_file.h"
#include "program/file_dialogs.h"

namespace {

// Columns of WALKCAL_TABLE.
constexpr int kRecallInitialFrequency = 1;
constexpr int kRecallFinalFrequency = 2;
constexpr int kRecallTermA = 3;
constexpr int kRecallTermB = 4;
constexpr int kRecallPeakNumber = 5;
constexpr int kRecallInitialMz = 6;

// Columns of STEPCALV_TABLE.
constexpr int kStepStartFrequency = 1;
constexpr int kStepTermA = 2;
constexpr int kStepEndFrequency = 3;
constexpr int kStepTermB = 4;

// The regions a record really holds of the count it states.
int regionsHeld(const SpectrumRecord& record, int stated) {
    // The result bounds the loops over walkRegions: a stated 5 with 3 regions stored gives 3, and
    // a negative count gives 0.
    return std::clamp(stated, 0, static_cast<int>(record.walkRegions.size()));
}

int peaksHeld(const SpectrumRecord& record) {
    return std::clamp<int>(record.peakCount, 0, static_cast<int>(record.peaks.size()));
}

// A panel or list id of 0 or less counts as absent, so callers may pass the handle of a panel that
// is not loaded.
void uncheckAll(int panel, int list) {
    if (panel <= 0 || list <= 0)
        return;
    int count = 0;
    if (ui::getNumListItems(panel, list, count) != ui::UIE_OK)
        return;
    for (int i = 0; i < count; ++i)
        ui::checkListItem(panel, list, i, false);
}

// The row counts from 0. A row past the end of the list is ignored, but a negative one is not
// tested here, so the caller must rule it out first.
void checkRow(int panel, int list, int row) {
    int count = 0;
    if (panel <= 0 || ui::getNumListItems(panel, list, count) != ui::UIE_OK || row >= count)
        return;
    ui::checkListItem(panel, list, row, true);
}

} // namespace

void registerWalkingCalibrationCallbacks() {
    setWalkingCalibrationRecallPanel(FillWalkingCalibrationRecallPanel);
    ui::registerControlCallback("WalkingCalMatchCallback", WalkingCalMatchCallback);
    ui::registerControlCallback("SaveWalkingCalasCSV_callback", SaveWalkingCalasCSV_callback);
    ui::registerPanelCallback("WalkingCalTable_callback", WalkingCalTable_callback);
    ui::registerPanelCallback("StepCalPanel_callback", StepCalPanel_callback);
}

int PushCalibrationArrayToCalTable(SpectrumRecord record, int panel, int table, int regions, int points) {
    writeCalibrationRows(panel, table, walkingTableRows(record, regionsHeld(record, regions), points));
    return 0;
}

int PushCalibrationArrayToCalTableNew(SpectrumRecord record, int panel, int table, int regions, int points) {
    // The clamped count serves twice: it limits the rows built and later tells which rows have a
    // region behind them.
    const int n = regionsHeld(record, regions);
    std::vector<CalibrationRow> rows = walkingTableRows(record, n, points);
    // Each region's row shows that region's own law at its two frequencies; the step
    // between neighbouring regions is not shown.
    for (std::size_t r = 0; r < rows.size(); ++r) {
        CalibrationRow& row = rows[r];
        row.ppqDifference = 0.0;
        // Rows can outnumber regions, since a region is one span and a row one point. With 3
        // regions and 4 rows, rows 0 to 2 get masses and row 3 gets zeros.
        if (static_cast<int>(r) < n) {
            const WalkingCalRegion& region = record.walkRegions[r];
            row.calibratedMz1 = walkingRegionMass(record, region, region.freq1);
            row.calibratedMz2 = walkingRegionMass(record, region, region.freq2);
        } else {
            row.calibratedMz1 = 0.0;
            row.calibratedMz2 = 0.0;
        }
    }
    writeCalibrationRows(panel, table, rows);
    return 0;
}

int FillWalkingCalibrationRecallPanel(SpectrumRecord record, int showMatches) {
    // The previous recall panel goes first, because its handle is overwritten by the load.
    if (gWalkCalPanel > 0)
        ui::discardPanel(gWalkCalPanel);
    gWalkCalPanel = ui::loadPanel(0, "roroziri.uir", WALKCAL);
    if (gWalkCalPanel <= 0) {
        gWalkCalPanel = -1;
        return -1;
    }
    const int panel = gWalkCalPanel;
    const int stated = record.walkRegionCountCopy;
    // The two counts can differ: a record that states 5 regions but holds 3 shows 5 regions and 6
    // matches above a table of 3 rows.
    const int n = regionsHeld(record, stated);
    ui::setCtrlVal(panel, WALKCAL_CALREGIONS, stated);
    ui::setCtrlVal(panel, WALKCAL_CALMATCHES, stated + 1);
    // Without regions the table and the last-peak controls stay as loaded, and the index n - 1
    // below is never formed.
    if (n > 0) {
        ui::insertTableRows(panel, WALKCAL_TABLE, -1, n);
        for (int i = 0; i < n; ++i) {
            const WalkingCalRegion& region = record.walkRegions[static_cast<std::size_t>(i)];
            // Table rows count from 1, regions from 0.
            const int row = i + 1;
            ui::setTableCellVal(panel, WALKCAL_TABLE, row, kRecallInitialFrequency, region.freq1);
            ui::setTableCellVal(panel, WALKCAL_TABLE, row, kRecallFinalFrequency, region.freq2);
            ui::setTableCellVal(panel, WALKCAL_TABLE, row, kRecallTermA, region.termA);
            ui::setTableCellVal(panel, WALKCAL_TABLE, row, kRecallTermB, region.termB);
            ui::setTableCellVal(panel, WALKCAL_TABLE, row, kRecallPeakNumber,
                                static_cast<int>(region.calIndex1));
            ui::setTableCellVal(panel, WALKCAL_TABLE, row, kRecallInitialMz,
                                walkingRegionMass(record, region, region.freq1));
        }
        // Each table row gives the peak number and m/z of its region's first point only, so the
        // second point of the last region has controls of its own.
        const WalkingCalRegion& last = record.walkRegions[static_cast<std::size_t>(n - 1)];
        ui::setCtrlVal(panel, WALKCAL_LASTPEAKMATCH, static_cast<int>(last.calIndex2));
        ui::setCtrlVal(panel, WALKCAL_LASTPEAKMZ, walkingRegionMass(record, last, last.freq2));
    }
    ui::setCtrlVisible(panel, WALKCAL_CALMATCHES, showMatches != 0);
    ui::displayPanel(panel);
    return 0;
}

int WalkingCalTable_callback(int panel, int event, void* /*callbackData*/, int /*eventData1*/,
                             int /*eventData2*/) {
    if (event != ui::EVENT_CLOSE)
        return 0;
    ui::hidePanel(panel);
    ui::discardPanel(panel);
    // Clearing the handle keeps the next fill from discarding this panel a second time.
    gWalkCalPanel = -1;
    return 0;
}

int WalkingCalMatchCallback(int panel, int /*control*/, int event, void* /*callbackData*/, int /*eventData1*/,
                            int /*eventData2*/) {
    if (event != ui::EVENT_COMMIT)
        return 0;
    // This comes before anything is cleared, so a failure leaves the table and the check marks as
    // they were.
    if (!makePeakListCurrent(panel))
        return 0;

    ui::deleteTableRows(gCalibrationPanel, CALIBRATE_TABLE, 1, -1);
    uncheckAll(gPeakListPanel, PEAKLIST_NUMBER);
    uncheckAll(gPeakList2Panel, PEAKLIST2_NUMBER);
    if (gKendrickPanel > 0)
        uncheckAll(gKendrickPanel, controlByConstant(gKendrickPanel, "NUMBER"));

    SpectrumRecord* record = gCurrentRecord;
    // A missing record counts as one without regions. By then the table and check marks have been
    // cleared, so the popup appears over an empty calibration table.
    const int n = record ? regionsHeld(*record, record->walkRegionCount) : 0;
    if (n < 1) {
        ui::messagePopup("No walking calibration has been loaded.",
                         "Please reload the file with appropriate file operations.");
        return 0;
    }

    // Each region keeps the peaks found for its own two points, so a calibrant frequency
    // without a peak leaves every other region on its own peaks.
    const WalkingMatch match = matchWalkingCalibrants(*record);
    // The numbering must precede the recall panel, which receives the record by value and shows
    // the calIndex numbers held at that moment.
    renumberWalkingRegions(*record, match);
    const int k = static_cast<int>(match.rows.size());

    FillWalkingCalibrationRecallPanel(*record, 1);
    // The fill has put in the stated count plus one and the last region's own end point; the match
    // results replace them. A failed load leaves -1 in the handle and skips this.
    if (gWalkCalPanel > 0) {
        ui::setCtrlVal(gWalkCalPanel, WALKCAL_LASTPEAKMATCH, match.lastPointNumber);
        ui::setCtrlVal(gWalkCalPanel, WALKCAL_LASTPEAKMZ, match.lastMz);
        ui::setCtrlVal(gWalkCalPanel, WALKCAL_CALMATCHES, k);
    }

    writeCalibrationRows(gCalibrationPanel, CALIBRATE_TABLE, match.rows);
    notePeakListOfPanel(gCalibrationPanel);

    const int peaks = peaksHeld(*record);
    for (int q = 0; q < k; ++q) {
        const CalibrationRow& row = match.rows[static_cast<std::size_t>(q)];
        // Row numbers count from 1 and peaks from 0: number 7 marks peaks[6] and list row 6.
        // Number 0 gives -1 and is skipped, as is a number past the peaks held.
        const int index = row.number - 1;
        if (index < 0 || index >= peaks)
            continue;
        PeakRecord& peak = record->peaks[static_cast<std::size_t>(index)];
        peak.calibrantFlag = 1;
        // This is the place in match.rows, so skipped rows leave gaps in the numbers.
        peak.calibrantNumber = q;
        peak.theoreticalMz = row.theoretical;
        checkRow(gPeakListPanel, PEAKLIST_NUMBER, index);
        checkRow(gPeakList2Panel, PEAKLIST2_NUMBER, index);
    }

    // The index is valid because n below 1 has already returned.
    const WalkingCalRegion& last = record->walkRegions[static_cast<std::size_t>(n - 1)];
    ui::setCtrlVal(gCalibrationPanel, CALIBRATE_POINTS, k);
    ui::setCtrlVal(gCalibrationPanel, CALIBRATE_ATERM, last.termA);
    ui::setCtrlVal(gCalibrationPanel, CALIBRATE_BTERM, last.termB);
    ui::setCtrlVal(gCalibrationPanel, CALIBRATE_B, last.termA * kTeslaPerCalA);
    // With no matched rows there is no front element to read, so 0 is shown.
    ui::setCtrlVal(gCalibrationPanel, CALIBRATE_INPUT, k > 0 ? match.rows.front().theoretical : 0.0);
    ui::setCtrlVal(gCalibrationPanel, CALIBRATE_TRAPS, record->trapVoltage);
    if (k > 0)
        ui::setActiveTableCell(gCalibrationPanel, CALIBRATE_TABLE, 1, 1);
    ui::displayPanel(gCalibrationPanel);
    return 0;
}

int SaveWalkingCalasCSV_callback(int /*panel*/, int /*control*/, int event, void* /*callbackData*/,
                                 int /*eventData1*/, int /*eventData2*/) {
    if (event != ui::EVENT_COMMIT || !gCurrentRecord || gCurrentRecord->walkRegionCount == 0)
        return 0;
    const SpectrumRecord& record = *gCurrentRecord;
    // An empty path is reported without trying to write, and with an empty cause. The return value
    // is 0 either way, so the popup alone tells of a failure.
    const std::string path = walkingCsvPath(record.path);
    // A file that cannot be written is told, so that a missing CSV is not taken for a saved one.
    if (path.empty() || writeCalibrationText(path, walkingCalibrationCsv(record)) != 0)
        showFileWriteError(path, path.empty() ? std::string() : os::lastWriteFailureCause());
    return 0;
}

// The caller must supply at least count regions, as the array's length cannot be checked here.
void FillInStepCalViewPanel(int count, const WalkingCalRegion* regions) {
    if (gStepCalViewPanel <= 0)
        return;
    // Old rows go before the arguments are tested, so a zero count or null array leaves an empty
    // table.
    ui::deleteTableRows(gStepCalViewPanel, STEPCALV_TABLE, 1, -1);
    if (count <= 0 || !regions)
        return;
    ui::insertTableRows(gStepCalViewPanel, STEPCALV_TABLE, -1, count);
    for (int i = 0; i < count; ++i) {
        const WalkingCalRegion& region = regions[i];
        const int row = i + 1;
        ui::setTableCellVal(gStepCalViewPanel, STEPCALV_TABLE, row, kStepStartFrequency, region.freq1);
        ui::setTableCellVal(gStepCalViewPanel, STEPCALV_TABLE, row, kStepTermA, region.termA);
        ui::setTableCellVal(gStepCalViewPanel, STEPCALV_TABLE, row, kStepEndFrequency, region.freq2);
        ui::setTableCellVal(gStepCalViewPanel, STEPCALV_TABLE, row, kStepTermB, region.termB);
    }
}

int StepCalPanel_callback(int panel, int event, void* /*callbackData*/, int /*eventData1*/,
                          int /*eventData2*/) {
    // Closing only hides the viewer and does not discard it, so its handle stays usable for later
    // fills.
    if (event == ui::EVENT_CLOSE)
        ui::hidePanel(panel);
    return 0;
}

// The record is changed only after the regions have been built, so a result of -1 leaves its
// earlier calibration in place.
int FillInWalkingCalibrationArray(SpectrumRecord& record, int panel, int table, int regions) {
    // The rows pair up in table order, as the walking preview pairs them.
    const std::vector<CalibrationRow> rows = readCalibrationRows(panel, table);
    const std::vector<CalibrantRecord> calibrants = calibrantsFromRows(rows, static_cast<int>(rows.size()));
    std::vector<WalkingCalRegion> built;
    if (buildWalkingRegions(calibrants, regions, record.trapVoltage, built) != 0)
        return -1;
    record.walkRegions = sig::Array<WalkingCalRegion>::copyOf(built.data(), built.size());
    // Both counts come from the regions actually built, not from the number asked for. They must
    // agree, because the match reads walkRegionCount and the recall panel reads the copy.
    record.walkRegionCount = static_cast<std::int32_t>(built.size());
    record.walkRegionCountCopy = record.walkRegionCount;
    return 0;
}

void AddToCalTable(int panel, int table, const CalibrationRow& row) {
    // Going on after a failed insertion would overwrite the last existing row.
    if (ui::insertTableRows(panel, table, -1, 1) != ui::UIE_OK)
        return;
    int rows = 0;
    // The new row is the last, so the count after insertion is its number: a table of 4 rows grows
    // to 5 and row 5 is written.
    ui::getNumTableRows(panel, table, rows);
    writeCalibrationRow(panel, table, rows, row);
}
