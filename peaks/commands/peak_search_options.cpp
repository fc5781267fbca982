/*
 * Carries the peak-search options between the options panel and the global settings that the picks
 * read, and keeps the controls of the batch panels consistent with each other. A committed change
 * in the options panel is copied into the settings at once; the two Find commands copy everything
 * again, order and check the exclude notches, and then start Find Peaks through the main menu's
 * registered callback. The notch check compares with the stored search range, so the settings must
 * be taken before it. The batch callbacks work on either batch panel through a table of control
 * ids and change controls only, not the settings.
 */
#include "peaks/commands/peak_search_options.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string_view>

#include "peaks/commands/control_values.h"
#include "platform/ui/callbacks.h"
#include "platform/ui/controls.h"
#include "platform/ui/event_loop.h"
#include "platform/ui/events.h"
#include "platform/ui/graph.h"
#include "platform/ui/model.h"
#include "platform/ui/panels.h"
#include "program/peaks_state.h"
#include "program/popup_sink.h"
#include "program/preference_state.h"
#include "program/program_handles.h"
#include "program/setting_definitions.h"
#include "program/spectrum_state.h"
#include "spectrum/spectrum_record.h"
#include "windows/panel_placement.h"

#include "panels/batch.h"
#include "panels/plotting.h"
#include "panels/roroziri.h"

using peaks_detail::readFloatControl;
using peaks_detail::readIntControl;

namespace {

// Panel sizes of the options panel with and without the notch table.
constexpr int kAnalyzeHeight = 434;
constexpr int kAnalyzeWidthWithNotches = 600;
constexpr int kAnalyzeWidthWithoutNotches = 340;

// Sizes of the batch panels.
constexpr int kBatchExcludeHeight = 560;
// Hiding a batch table changes the width alone, from 700 to 420; the height stays that of the
// include or exclude layout last chosen.
constexpr int kBatchIncludeHeight = 575;
constexpr int kBatchWideWidth = 700;
constexpr int kBatchNarrowWidth = 420;

// Number of notch rows in force: ANALYZE_NOTCHNUM, limited to the rows the table has.
int notchRowsInForce(int panel) {
    // The count and the table can disagree, since some commands empty the table and leave the
    // count. With a count of 5 and 3 rows the result is 3, with an emptied table 0; a count or
    // table that cannot be read also gives 0.
    const int count = readIntControl(panel, ANALYZE_NOTCHNUM, 0);
    int rows = 0;
    if (ui::getNumTableRows(panel, ANALYZE_TABLE, rows) != ui::UIE_OK)
        rows = 0;
    return std::clamp(count, 0, rows);
}

// Rows and columns count from 1: column 1 is the start and column 2 the end. The pair is returned
// as typed, without a check of its order.
ExcludeNotch readNotchRow(int panel, int row) {
    ExcludeNotch notch;
    ui::getTableCellVal(panel, ANALYZE_TABLE, row, 1, notch.start);
    ui::getTableCellVal(panel, ANALYZE_TABLE, row, 2, notch.end);
    return notch;
}

void setCalibrationPrecisions(int frequencyDecimals, int mzDecimals, int errorDecimals,
                              int abundanceDecimals) {
    // Without a calibration panel there is nothing to set. Columns 3 and 4 share the m/z decimals,
    // 6 and 7 the abundance decimals, and the RMS field follows the error decimals of column 5.
    if (gCalibrationPanel <= 0)
        return;
    ui::setTableColumnPrecision(gCalibrationPanel, CALIBRATE_TABLE, 2, frequencyDecimals);
    ui::setTableColumnPrecision(gCalibrationPanel, CALIBRATE_TABLE, 3, mzDecimals);
    ui::setTableColumnPrecision(gCalibrationPanel, CALIBRATE_TABLE, 4, mzDecimals);
    ui::setTableColumnPrecision(gCalibrationPanel, CALIBRATE_TABLE, 5, errorDecimals);
    ui::setTableColumnPrecision(gCalibrationPanel, CALIBRATE_TABLE, 6, abundanceDecimals);
    ui::setTableColumnPrecision(gCalibrationPanel, CALIBRATE_TABLE, 7, abundanceDecimals);
    ui::setCtrlPrecision(gCalibrationPanel, CALIBRATE_RMS, errorDecimals);
}

// Runs the main menu's Find Peaks command, reached by its registered name.
void runFindPeaks(void* callbackData, int panel) {
    // The lookup by name keeps this code independent of the menu's own header; a missing
    // registration is reported instead of being passed over in silence.
    if (ui::MenuCallbackFn menu = ui::findMenuCallback("MenuCallback"))
        menu(1, PARENTMENU_ANALYZE_PEAKS, callbackData, panel);
    else
        ui::reportError("Find Peaks: the main menu's MenuCallback is not registered");
}

void snapToZoomCursors(int panel) {
    if (gCurrentSlot < 0 || gCurrentSlot >= kSpectrumSlotCount)
        return;
    const int window = gSpectrumSlots[static_cast<std::size_t>(gCurrentSlot)].panel;
    if (window <= 0)
        return;
    double x1 = 0.0, y1 = 0.0, x2 = 0.0, y2 = 0.0;
    // Both cursors must be readable before anything is written, so a failure leaves the old range
    // whole. The y values are not used.
    if (ui::getGraphCursor(window, PLOTPANEL_GRAPH, 1, x1, y1) != ui::UIE_OK ||
        ui::getGraphCursor(window, PLOTPANEL_GRAPH, 2, x2, y2) != ui::UIE_OK)
        return;
    // The cursors may stand in either order: x1 = 900 and x2 = 400 give a start of 400 and an end
    // of 900.
    ui::setCtrlVal(panel, ANALYZE_FPSTART, std::min(x1, x2));
    ui::setCtrlVal(panel, ANALYZE_FPEND, std::max(x1, x2));
    // Read back from the controls, so that the settings hold what the controls hold after the
    // write.
    gPeakSearchStart = readFloatControl(panel, ANALYZE_FPSTART, gPeakSearchStart);
    gPeakSearchEnd = readFloatControl(panel, ANALYZE_FPEND, gPeakSearchEnd);
    gPeakSearchRangeChosen = 1;
}

// The controls of the options panel that show a peak-search setting and have no callback of
// their own: PeakSearchSetting_callback takes their changes into the settings.
constexpr int kSettingControls[] = {
    ANALYZE_FPSTART,    ANALYZE_FPEND,   ANALYZE_FPMINWIDTH, ANALYZE_FPRELTHRESD, ANALYZE_FPNOISETHRESD,
    ANALYZE_FPRELATIVE, ANALYZE_SNRATIO, ANALYZE_SNWIDTH,    ANALYZE_SHOULTHRESD, ANALYZE_TABLE};

// ---------------------------------------------------------------- batch panels

// The controls the option callbacks act on, on each of the two batch panels.
struct BatchOptionControls {
    // Control ids of one batch panel. The two tables below are filled by position, so their
    // entries must follow the order of these members; as all are int, the compiler would accept a
    // swapped pair.
    int fpStart, fpEnd, useInclude, useExclude, incTable, excTable, incNotchNum, excNotchNum;
    int max, sigNoise, stats, noise, freq;
};

constexpr BatchOptionControls kBatchControls{
    BATCH_FPSTART,   BATCH_FPEND,        BATCH_USEINCLUDE,   BATCH_USEEXCLUDE, BATCH_INC_TABLE,
    BATCH_EXC_TABLE, BATCH_INC_NOTCHNUM, BATCH_EXC_NOTCHNUM, BATCH_MAX,        BATCH_SIGNOISE,
    BATCH_STATS,     BATCH_NOISE,        BATCH_FREQ};
constexpr BatchOptionControls kBatchQfdControls{
    BATCHQFD_FPSTART,   BATCHQFD_FPEND,        BATCHQFD_USEINCLUDE,   BATCHQFD_USEEXCLUDE, BATCHQFD_INC_TABLE,
    BATCHQFD_EXC_TABLE, BATCHQFD_INC_NOTCHNUM, BATCHQFD_EXC_NOTCHNUM, BATCHQFD_MAX,        BATCHQFD_SIGNOISE,
    BATCHQFD_STATS,     BATCHQFD_NOISE,        BATCHQFD_FREQ};

// The controls of the batch panel a callback is called from: BATCHQFD's on that panel,
// BATCH's on every other.
const BatchOptionControls& batchControls(int panel) {
    const ui::Panel* p = ui::findPanel(panel);
    return p != nullptr && p->constant == "BATCHQFD" ? kBatchQfdControls : kBatchControls;
}

// Empties a notch table of a batch panel; its count keeps its value.
void emptyBatchTable(int panel, int table) {
    ui::deleteTableRows(panel, table, 1, -1);
}

// The flag decides the dimming alone; the value goes to 0 in both cases, so a control that is
// enabled again starts unticked.
void clearAndDim(int panel, std::initializer_list<int> controls, bool dimmed) {
    for (int c : controls) {
        ui::setCtrlDimmed(panel, c, dimmed);
        ui::setCtrlVal(panel, c, 0);
    }
}

} // namespace

// Stores the notches whether or not the exclude box is ticked; the box's state is kept beside them
// in gPeakUseExclude. The new list replaces the old one as a whole, so an empty table leaves no
// notches behind.
void takeExcludeNotches(int panel) {
    gPeakUseExclude = readIntControl(panel, ANALYZE_USEEXCLUDE, gPeakUseExclude);
    std::vector<ExcludeNotch> notches;
    const int rows = notchRowsInForce(panel);
    for (int r = 1; r <= rows; ++r)
        notches.push_back(readNotchRow(panel, r));
    gPeakExcludeNotches = std::move(notches);
}

// Each read has the present setting as its fallback, so a control that cannot be read leaves its
// setting unchanged. The range must be stored here before checkExcludeNotches uses it.
void takePeakSearchSettings(int panel) {
    if (panel <= 0)
        return;
    gPeakSearchStart = readFloatControl(panel, ANALYZE_FPSTART, gPeakSearchStart);
    gPeakSearchEnd = readFloatControl(panel, ANALYZE_FPEND, gPeakSearchEnd);
    gPeakMinWidth = readFloatControl(panel, ANALYZE_FPMINWIDTH, gPeakMinWidth);
    gPeakRelThreshold = readFloatControl(panel, ANALYZE_FPRELTHRESD, gPeakRelThreshold);
    gPeakNoiseThreshold = readFloatControl(panel, ANALYZE_FPNOISETHRESD, gPeakNoiseThreshold);
    gPeakRelative = readIntControl(panel, ANALYZE_FPRELATIVE, gPeakRelative);
    gPeakSnRatioThreshold = readFloatControl(panel, ANALYZE_SNRATIO, gPeakSnRatioThreshold);
    gPeakSnWidth = readFloatControl(panel, ANALYZE_SNWIDTH, gPeakSnWidth);
    gShoulderThreshold = readFloatControl(panel, ANALYZE_SHOULTHRESD, gShoulderThreshold);
    gPeakSnFullWidth = readIntControl(panel, ANALYZE_FULLWIDTH, gPeakSnFullWidth);
    takeExcludeNotches(panel);
}

// A change in one control takes over all of them, so this one callback serves every control it is
// installed on.
int PeakSearchSetting_callback(int panel, int /*control*/, int event, void* /*callbackData*/,
                               int /*eventData1*/, int /*eventData2*/) {
    if (event == ui::EVENT_COMMIT)
        takePeakSearchSettings(panel);
    return 0;
}

// Callbacks are installed on one panel, so a newly loaded options panel has to be bound again.
void bindPeakSearchPanel(int panel) {
    if (panel <= 0)
        return;
    for (int control : kSettingControls)
        ui::installCtrlCallback(panel, control, PeakSearchSetting_callback, nullptr);
}

// Unlike takeExcludeNotches this leaves the settings alone, and it returns an empty list when the
// exclude box is not ticked.
std::vector<ExcludeNotch> readExcludeNotches(int panel) {
    std::vector<ExcludeNotch> notches;
    if (readIntControl(panel, ANALYZE_USEEXCLUDE, 0) == 0)
        return notches;
    const int rows = notchRowsInForce(panel);
    for (int r = 1; r <= rows; ++r)
        notches.push_back(readNotchRow(panel, r));
    return notches;
}

// Returns 0 when the search may go on and -1 when the notches were refused. By then the sorted
// notches are already in the table and in the settings, so a refusal does not undo the sorting.
int checkExcludeNotches(int panel) {
    if (readIntControl(panel, ANALYZE_USEEXCLUDE, 0) == 0)
        return 0;
    // A single notch is handed to the search as it is.
    const int rows = notchRowsInForce(panel);
    if (rows < 2)
        return 0;

    std::vector<ExcludeNotch> notches;
    for (int r = 1; r <= rows; ++r)
        notches.push_back(readNotchRow(panel, r));
    // The loop below counts table rows and reads notch r - 1 for row r, so it relies on the
    // ordering to leave the number of notches unchanged.
    orderNotches(notches);
    for (int r = 1; r <= rows; ++r) {
        ui::setTableCellVal(panel, ANALYZE_TABLE, r, 1, notches[static_cast<std::size_t>(r - 1)].start);
        ui::setTableCellVal(panel, ANALYZE_TABLE, r, 2, notches[static_cast<std::size_t>(r - 1)].end);
    }
    // The settings were taken before the sorting and still hold the typed order; this second read
    // brings them in line with the table.
    takeExcludeNotches(panel);
    // The check's messages go through this sink. The range passed with the notches is the stored
    // one, not a fresh read of the controls.
    PopupSink sink;
    return checkNotches(notches, static_cast<double>(gPeakSearchStart), static_cast<double>(gPeakSearchEnd),
                        sink)
               ? 0
               : -1;
}

// Goes the opposite way to the other transfers: the preferences' decimals are written into the
// panel, if it is loaded.
void ApplyPeaklistSettingsToAnalyzePanel() {
    if (gPeakSearchPanel <= 0)
        return;
    ui::setCtrlVal(gPeakSearchPanel, ANALYZE_PRECISIONMZ, gDecimalsMz);
    ui::setCtrlVal(gPeakSearchPanel, ANALYZE_PRECISIONFREQ, gDecimalsFreq);
    ui::setCtrlVal(gPeakSearchPanel, ANALYZE_PRECISIONERR, gDecimalsErr);
    ui::setCtrlVal(gPeakSearchPanel, ANALYZE_PRECISIONABUN, gDecimalsAbun);
}

// Prepares the abundance search and returns -1 when the notch check fails. The panel is hidden,
// not discarded, so its controls can still be read afterwards.
int takeFindPeaksSettings(int panel) {
    if (readIntControl(panel, ANALYZE_ACLOSE, 0) != 0)
        ui::hidePanel(panel);
    gPeakSearchStartTime = ui::timer();
    // Marks the search as one by abundance; the S/N command sets 1 here, so each command must set
    // its own value or the previous choice would remain.
    gPeakSearchBySn = 0;
    takePeakSearchSettings(panel);
    gPeakSearchRangeChosen = 1;
    // A control that cannot be read counts with its start value.
    auto decimals = [panel](int control) {
        return readIntControl(panel, control,
                              static_cast<int>(settingStartValue("roroziri.uir", ANALYZE, control, 0.0)));
    };
    const int mzDecimals = decimals(ANALYZE_PRECISIONMZ);
    const int frequencyDecimals = decimals(ANALYZE_PRECISIONFREQ);
    const int errorDecimals = decimals(ANALYZE_PRECISIONERR);
    const int abundanceDecimals = decimals(ANALYZE_PRECISIONABUN);
    setCalibrationPrecisions(frequencyDecimals, mzDecimals, errorDecimals, abundanceDecimals);
    // Comes last because it needs the range stored above. When it fails, the settings and the
    // calibration table's decimals have already been changed.
    return checkExcludeNotches(panel) != 0 ? -1 : 0;
}

int AnalyzeCallback(int panel, int control, int event, void* callbackData, int /*eventData1*/,
                    int /*eventData2*/) {
    if (event != ui::EVENT_COMMIT)
        return 0;
    switch (control) {
    case ANALYZE_FPSNAPTO:
        snapToZoomCursors(panel);
        return 0;
    case ANALYZE_FIND: {
        // A refused notch table ends the command here with -1, before the menu command is run.
        if (takeFindPeaksSettings(panel) != 0)
            return -1;
        runFindPeaks(callbackData, panel);
        return 0;
    }
    // Repeats the steps of takeFindPeaksSettings for a search by S/N, except that of the
    // calibration table's decimals it sets those of column 4 alone, with 5 when the control cannot
    // be read.
    case ANALYZE_FIND_SN_RATIO: {
        if (readIntControl(panel, ANALYZE_ACLOSE, 0) != 0)
            ui::hidePanel(panel);
        gPeakSearchStartTime = ui::timer();
        gPeakSearchBySn = 1;
        takePeakSearchSettings(panel);
        gPeakSearchRangeChosen = 1;
        if (gCalibrationPanel > 0)
            ui::setTableColumnPrecision(gCalibrationPanel, CALIBRATE_TABLE, 4,
                                        readIntControl(panel, ANALYZE_PRECISIONMZ, 5));
        if (checkExcludeNotches(panel) != 0)
            return -1;
        runFindPeaks(callbackData, panel);
        return 0;
    }
    case ANALYZE_CLOSE:
        ui::hidePanel(panel);
        return 0;
    case ANALYZE_FULLWIDTH:
        gPeakSnFullWidth = readIntControl(panel, ANALYZE_FULLWIDTH, 0);
        // With the box ticked the S/N width becomes the whole search range, for example 500 for a
        // range of 400 to 900. The absolute value keeps it positive when start and end are
        // reversed. The field is dimmed since its value is now derived.
        if (gPeakSnFullWidth != 0) {
            gPeakSearchEnd = readFloatControl(panel, ANALYZE_FPEND, gPeakSearchEnd);
            gPeakSearchStart = readFloatControl(panel, ANALYZE_FPSTART, gPeakSearchStart);
            ui::setCtrlVal(panel, ANALYZE_SNWIDTH,
                           static_cast<double>(std::fabs(gPeakSearchEnd - gPeakSearchStart)));
            gPeakSnWidth = readFloatControl(panel, ANALYZE_SNWIDTH, gPeakSnWidth);
            ui::setCtrlDimmed(panel, ANALYZE_SNWIDTH, true);
        } else {
            // Unticking makes the field editable again and leaves the last width in it.
            ui::setCtrlDimmed(panel, ANALYZE_SNWIDTH, false);
        }
        return 0;
    default:
        return 0;
    }
}

int NotchNum_callback(int panel, int /*control*/, int event, void* /*callbackData*/, int /*eventData1*/,
                      int /*eventData2*/) {
    if (event != ui::EVENT_COMMIT)
        return 0;
    // All rows are removed before the new ones go in, so a changed count discards the notches
    // typed so far: going from 2 to 3 gives three new rows, not one more.
    ui::deleteTableRows(panel, ANALYZE_TABLE, 1, -1);
    const int count = readIntControl(panel, ANALYZE_NOTCHNUM, 0);
    if (count > 0)
        ui::insertTableRows(panel, ANALYZE_TABLE, 1, count);
    // Must follow the rebuilding of the table, or the settings would keep notches that it no
    // longer shows.
    takeExcludeNotches(panel);
    return 0;
}

int UseExclude_callback(int panel, int /*control*/, int event, void* /*callbackData*/, int /*eventData1*/,
                        int /*eventData2*/) {
    if (event != ui::EVENT_COMMIT)
        return 0;
    if (readIntControl(panel, ANALYZE_USEEXCLUDE, 0) != 0) {
        // The wider panel makes room for the notch table; the narrow size of the other branch
        // leaves it out.
        ui::setPanelSize(panel, kAnalyzeHeight, kAnalyzeWidthWithNotches);
        // Wider now: its right edge stays inside the main window.
        keepPanelInsideMainWindow(panel);
    } else {
        ui::setPanelSize(panel, kAnalyzeHeight, kAnalyzeWidthWithoutNotches);
        // The count keeps its value; a search counts only the rows the table has.
        ui::deleteTableRows(panel, ANALYZE_TABLE, 1, -1);
    }
    // After unticking, the table has no rows, so this stores the exclude switch as off together
    // with an empty notch list.
    takeExcludeNotches(panel);
    return 0;
}

// One callback serves both count controls: the control that was changed selects the table to
// rebuild, and a control that is neither is ignored. As with the options panel, entries typed
// before are lost.
int NotchNumBatch_callback(int panel, int control, int event, void* /*callbackData*/, int /*eventData1*/,
                           int /*eventData2*/) {
    if (event != ui::EVENT_COMMIT)
        return 0;
    const BatchOptionControls& c = batchControls(panel);
    int table = 0;
    if (control == c.excNotchNum)
        table = c.excTable;
    else if (control == c.incNotchNum)
        table = c.incTable;
    else
        return 0;
    ui::deleteTableRows(panel, table, 1, -1);
    const int count = readIntControl(panel, control, 0);
    if (count > 0)
        ui::insertTableRows(panel, table, 1, count);
    return 0;
}

// Exclude and include rule each other out. Ticking this box unticks the other and swaps the
// tables, and opens the range fields for typing, since no include table sets them now. The include
// table is hidden but keeps its rows.
int UseExcludeBatch_callback(int panel, int control, int event, void* /*callbackData*/, int /*eventData1*/,
                             int /*eventData2*/) {
    if (event != ui::EVENT_COMMIT)
        return 0;
    const BatchOptionControls& c = batchControls(panel);
    if (readIntControl(panel, control, 0) != 0) {
        ui::setPanelSize(panel, kBatchExcludeHeight, kBatchWideWidth);
        ui::setCtrlVisible(panel, c.excTable, true);
        ui::setCtrlVisible(panel, c.excNotchNum, true);
        ui::setCtrlVisible(panel, c.incTable, false);
        ui::setCtrlVisible(panel, c.incNotchNum, false);
        // The maximum option belongs to the include ranges, so it is dimmed here and set to 0
        // further down.
        ui::setCtrlDimmed(panel, c.max, true);
        ui::setCtrlDimmed(panel, c.fpStart, false);
        ui::setCtrlDimmed(panel, c.fpEnd, false);
        ui::setCtrlVal(panel, c.useInclude, 0);
        ui::setCtrlVal(panel, c.max, 0);
    } else {
        ui::setPanelSize(panel, kBatchExcludeHeight, kBatchNarrowWidth);
        // The rows go when the box is unticked, so ticking it again does not bring back old
        // notches.
        emptyBatchTable(panel, c.excTable);
        ui::setCtrlVisible(panel, c.excTable, false);
        ui::setCtrlVisible(panel, c.excNotchNum, false);
    }
    return 0;
}

// Include opens a chain of options, each enabled by the one before: include enables max, max
// enables sigNoise, and sigNoise enables stats, noise and freq.
int UseIncludeBatch_callback(int panel, int control, int event, void* /*callbackData*/, int /*eventData1*/,
                             int /*eventData2*/) {
    if (event != ui::EVENT_COMMIT)
        return 0;
    const BatchOptionControls& c = batchControls(panel);
    if (readIntControl(panel, control, 0) != 0) {
        ui::setPanelSize(panel, kBatchIncludeHeight, kBatchWideWidth);
        ui::setCtrlVisible(panel, c.excTable, false);
        ui::setCtrlVisible(panel, c.excNotchNum, false);
        ui::setCtrlVisible(panel, c.incTable, true);
        ui::setCtrlVisible(panel, c.incNotchNum, true);
        ui::setCtrlDimmed(panel, c.max, false);
        // The range fields are dimmed because IncludeTable_callback works them out from the table.
        ui::setCtrlDimmed(panel, c.fpStart, true);
        ui::setCtrlDimmed(panel, c.fpEnd, true);
        // These lie further down the chain, so they start cleared and dimmed until max, and then
        // sigNoise, is ticked.
        clearAndDim(panel, {c.sigNoise, c.stats, c.noise, c.freq}, true);
        ui::setCtrlVal(panel, c.max, 0);
        ui::setCtrlVal(panel, c.useExclude, 0);
    } else {
        ui::setPanelSize(panel, kBatchIncludeHeight, kBatchNarrowWidth);
        emptyBatchTable(panel, c.incTable);
        ui::setCtrlVisible(panel, c.incTable, false);
        ui::setCtrlVisible(panel, c.incNotchNum, false);
        // Without include ranges the search range is typed by hand again, while the whole option
        // chain from max downwards is cleared and dimmed.
        ui::setCtrlDimmed(panel, c.fpStart, false);
        ui::setCtrlDimmed(panel, c.fpEnd, false);
        clearAndDim(panel, {c.max, c.sigNoise, c.stats, c.noise, c.freq}, true);
    }
    return 0;
}

int MaxIon_callback(int panel, int control, int event, void* /*callbackData*/, int /*eventData1*/,
                    int /*eventData2*/) {
    if (event != ui::EVENT_COMMIT)
        return 0;
    const BatchOptionControls& c = batchControls(panel);
    // Ticking max enables sigNoise and unticking dims it; its value is set to 0 either way.
    ui::setCtrlDimmed(panel, c.sigNoise, readIntControl(panel, control, 0) == 0);
    ui::setCtrlVal(panel, c.sigNoise, 0);
    // Dimmed in both cases, because sigNoise has just been cleared and these depend on it.
    clearAndDim(panel, {c.stats, c.noise, c.freq}, true);
    return 0;
}

int SigNoise_callback(int panel, int control, int event, void* /*callbackData*/, int /*eventData1*/,
                      int /*eventData2*/) {
    if (event != ui::EVENT_COMMIT)
        return 0;
    const BatchOptionControls& c = batchControls(panel);
    const bool on = readIntControl(panel, control, 0) != 0;
    // The last step of the chain: the three options follow sigNoise, and each change of it resets
    // them to 0.
    clearAndDim(panel, {c.stats, c.noise, c.freq}, !on);
    return 0;
}

// Derives the batch search range from the include table as the span from the lowest start to the
// highest end. Rows of 300 to 500 and 200 to 400 give a range of 200 to 500.
int IncludeTable_callback(int panel, int control, int event, void* /*callbackData*/, int /*eventData1*/,
                          int /*eventData2*/) {
    if (event != ui::EVENT_COMMIT)
        return 0;
    int rows = 0;
    if (ui::getNumTableRows(panel, control, rows) != ui::UIE_OK)
        return 0;
    const BatchOptionControls& c = batchControls(panel);
    // The count may exceed the rows in the table, so the smaller of the two limits the loop.
    const int count = std::min(readIntControl(panel, c.incNotchNum, 0), rows);
    double lowest = 0.0;
    double highest = 0.0;
    for (int r = 1; r <= count; ++r) {
        double start = 0.0;
        double end = 0.0;
        ui::getTableCellVal(panel, control, r, 1, start);
        ui::getTableCellVal(panel, control, r, 2, end);
        // A zero bound counts as a row not yet filled in and ends the scan, so rows below it do
        // not contribute. If that is the first row, the range fields keep their values.
        if (start == 0.0 || end == 0.0)
            break;
        // A reversed pair is put in order in the table too: 800 and 300 become 300 and 800.
        if (end < start) {
            std::swap(start, end);
            ui::setTableCellVal(panel, control, r, 1, start);
            ui::setTableCellVal(panel, control, r, 2, end);
        }
        // The first row sets both limits; comparing it with the initial 0 would hold the lowest
        // start at 0.
        lowest = r == 1 ? start : std::min(lowest, start);
        highest = r == 1 ? end : std::max(highest, end);
        // Written after each complete row, so the range found so far stands when a later row ends
        // the scan.
        ui::setCtrlVal(panel, c.fpStart, lowest);
        ui::setCtrlVal(panel, c.fpEnd, highest);
    }
    return 0;
}

int ExcludeTable_callback(int /*panel*/, int /*control*/, int /*event*/, void* /*callbackData*/,
                          int /*eventData1*/, int /*eventData2*/) {
    // No event changes anything here: unlike include ranges, exclude notches do not alter the
    // range fields.
    return 0;
}
