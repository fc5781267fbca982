/*
 * Turns the current spectrum's record into the filled tables and error plots of the petroleomics
 * windows. A commit on the process button leads through processPetro to ProcessPetrolData2, which
 * computes the processed rows once and derives the class, DBE and carbon-number tables from those
 * same rows; a table is written only when its page is loaded. Values go in column by column once
 * the table rows exist, and bold text, row heights and grey rows follow the values they depend on.
 * The plot callbacks look up the record anew at each press and keep the newest window in a global
 * handle, which closing that window resets. The save callbacks compute their text from the record,
 * not from what a plot window shows.
 */
#include "formula/commands/petro_commands.h"

#include "formula/commands/kendrick_commands.h"
#include "formula/petro_tables.h"
#include "platform/os/atomic_file.h"
#include "platform/os/trace.h"
#include "platform/ui/callbacks.h"
#include "platform/ui/controls.h"
#include "platform/ui/events.h"
#include "platform/ui/graph.h"
#include "platform/ui/model.h"
#include "platform/ui/panels.h"
#include "platform/ui/popups.h"
#include "platform/ui/status_codes.h"
#include "program/file_dialogs.h"
#include "program/program_handles.h"
#include "program/spectrum_slots.h"

#include "panels/petro.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace {

// A positive handle is not enough: the panel must also be found, so a handle kept after its panel
// has gone does not count.
bool loaded(int panel) {
    return panel > 0 && ui::findPanel(panel) != nullptr;
}

// The text goes in as an argument of "%s", so a percent sign in it is printed and not read as a
// format.
void trace(const std::string& text) {
    os::trace("%s", text.c_str());
}

// Seconds since the last call, for the step times of the trace.
class StepClock {
public:
    // Each call restarts the measurement at the moment it reads the clock, so successive laps join
    // without a gap. The steady clock keeps a change of the system time out of the result.
    double lap() {
        const auto now = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(now - last_).count();
        last_ = now;
        return seconds;
    }

private:
    // Set at construction, so the first lap counts from the creation of the clock.
    std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

// The format must hold exactly one floating-point conversion, since the lap is the one argument
// passed. A line beyond 127 characters is cut.
void traceStep(const char* format, StepClock& clock) {
    char line[128];
    std::snprintf(line, sizeof line, format, clock.lap());
    trace(line);
}

// ---------------------------------------------------------------- writing columns

template <typename T, typename Row, typename Get>
void writeColumn(int page, int table, int column, std::span<const Row> rows, Get get) {
    // T fixes the type handed to the table: the cast turns the getter's result into int, double or
    // string before the column is written.
    std::vector<T> values;
    values.reserve(rows.size());
    for (const Row& row : rows)
        values.push_back(static_cast<T>(get(row)));
    // Writing starts at table row 1, so rows[0] lands in row 1 and rows[i] in row i + 1. Nothing
    // is inserted here; the callers see to it that the rows exist.
    ui::setTableColumnVals(page, table, 1, column, std::span<const T>(values));
}

// The status of the query is not looked at; the count starts at 0, so a query that leaves it
// untouched reads as an empty table.
int tableRows(int page, int table) {
    int rows = 0;
    ui::getNumTableRows(page, table, rows);
    return rows;
}

// The position is one past the last row: with 5 rows present, new ones go in at 6. A count of zero
// makes no call to the table.
void appendRows(int page, int table, std::size_t count) {
    if (count > 0)
        ui::insertTableRows(page, table, tableRows(page, table) + 1, static_cast<int>(count));
}

void writeClassTable(int page, std::span<const ClassTableRow> rows) {
    appendRows(page, CLASS_TABLE, rows.size());
    using R = ClassTableRow;
    writeColumn<std::string, R>(page, CLASS_TABLE, 1, rows, [](const R& r) { return r.text; });
    writeColumn<double, R>(page, CLASS_TABLE, 2, rows, [](const R& r) { return r.groupSum; });
}

void writeDbeTable(int page, std::span<const DbeTableRow> rows) {
    appendRows(page, DBENUM_TABLE, rows.size());
    using R = DbeTableRow;
    for (int column = 1; column <= kDbeColumnCount; ++column) {
        // Table columns count from 1 and the row's arrays from 0, so column 1 reads slot 0.
        // dbeTextColumn picks which of the two arrays, text or value, supplies the column.
        const auto c = static_cast<std::size_t>(column - 1);
        if (dbeTextColumn(column))
            writeColumn<std::string, R>(page, DBENUM_TABLE, column, rows,
                                        [c](const R& r) { return r.text[c]; });
        else
            writeColumn<double, R>(page, DBENUM_TABLE, column, rows, [c](const R& r) { return r.value[c]; });
    }
}

// The carbon-number table: the chosen processed rows, columns 1 to 7 from processed columns
// 1, 2, 4, 12, 13, 14 and 15, column 8 empty, columns 9 to 20 the element counts.
void writeCarbonNumTable(int page, std::span<const PetroRow> processed, std::span<const std::size_t> chosen) {
    // The chosen rows are copied into a vector of their own because writeColumn needs one
    // contiguous span. With chosen {0, 2, 5}, table rows 1, 2 and 3 show processed rows 0, 2 and
    // 5. The indices count from 0 and must lie within processed; they are not checked.
    std::vector<PetroRow> rows;
    rows.reserve(chosen.size());
    for (const std::size_t i : chosen)
        rows.push_back(processed[i]);
    appendRows(page, CARBONNUM_TABLE, rows.size());
    using R = PetroRow;
    const std::span<const R> all(rows);
    writeColumn<int, R>(page, CARBONNUM_TABLE, 1, all, [](const R& r) { return r.index; });
    writeColumn<double, R>(page, CARBONNUM_TABLE, 2, all, [](const R& r) { return r.mz; });
    writeColumn<double, R>(page, CARBONNUM_TABLE, 3, all, [](const R& r) { return r.relAbundance; });
    writeColumn<double, R>(page, CARBONNUM_TABLE, 4, all, [](const R& r) { return r.dbe; });
    writeColumn<double, R>(page, CARBONNUM_TABLE, 5, all, [](const R& r) { return r.seriesSum; });
    writeColumn<double, R>(page, CARBONNUM_TABLE, 6, all, [](const R& r) { return r.groupSum; });
    writeColumn<std::string, R>(page, CARBONNUM_TABLE, 7, all, [](const R& r) { return r.formula; });
    for (std::size_t e = 0; e < KendrickRecord::kHitElementCount; ++e)
        writeColumn<int, R>(page, CARBONNUM_TABLE, 9 + static_cast<int>(e), all,
                            [e](const R& r) { return r.elementCounts[e]; });
}

// Series shares above the floor in black bold.
void boldSeriesShares(int page, std::span<const PetroRow> rows) {
    // Relies on position: rows[r] must be what stands in table row r + 1, so this has to run on
    // the same rows, in the same order, that were written.
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // A share equal to the floor stays plain, and the negated comparison passes over a value
        // that is not a number too.
        if (!(rows[r].seriesSum > kPetroBoldSeriesSum))
            continue;
        const int row = static_cast<int>(r) + 1;
        ui::setTableCellTextColor(page, PROCESSED_TABLE, row, 13, ui::VAL_BLACK);
        ui::setTableCellBold(page, PROCESSED_TABLE, row, 13, true);
    }
}

// The cell's number, whatever its numeric type; 0 for a text cell.
double cellNumber(int page, int table, int row, int column) {
    double value = 0.0;
    // An integer cell is refused by this first read, which asks for a double, and is picked up by
    // the second one below.
    if (ui::getTableCellVal(page, table, row, column, value) == ui::UIE_OK)
        return value;
    int whole = 0;
    if (ui::getTableCellVal(page, table, row, column, whole) == ui::UIE_OK)
        return whole;
    return 0.0;
}

// ---------------------------------------------------------------- plots

const SpectrumRecord* plotRecord() {
    // Null when no spectrum is current. The plot callbacks then carry on with empty data, so a
    // press still opens a window.
    return currentOpenRecord();
}

// The pointers refer to string literals, which live as long as the program, so a PlotText owns
// nothing and can be a constant.
struct PlotText {
    const char* xName;
    const char* yName;
    const char* title;
    bool saveMz; // which of the two save buttons the window shows
};

constexpr PlotText kMassErrorPlot{"Mass to Charge Ratio (m/z)", "PPM Error",
                                  "Mass to Charge Ratio vs.PPM Error", true};
constexpr PlotText kSnErrorPlot{"Signal to Noise", "PPM Error", "Signal to Noise vs.PPM Error", false};
// With saveMz false the histogram window shows the same save button as the signal-to-noise window.
constexpr PlotText kHistogramPlot{"PPM Error", "Counts per Bin", "PPM Error vs. Counts per Bin", false};

// A new plot window with its names and save button; returns its handle (0 or less when none).
int openPlotWindow(const PlotText& text) {
    const int panel = ui::loadPanel(0, "petro.uir", PPLOTPANEL);
    // The failed handle is passed on unchanged, so the callers can store it and test it for
    // themselves.
    if (panel <= 0)
        return panel;
    ui::setAxisName(panel, PPLOTPANEL_GRAPH, ui::AxisId::X, text.xName);
    ui::setAxisName(panel, PPLOTPANEL_GRAPH, ui::AxisId::Y, text.yName);
    ui::setPanelTitle(panel, text.title);
    // The two buttons get opposite states, so exactly one of them is asked to show.
    ui::setCtrlVisible(panel, PPLOTPANEL_SAVEMZ, text.saveMz);
    ui::setCtrlVisible(panel, PPLOTPANEL_SAVESN, !text.saveMz);
    // The window is placed here but not displayed; the callers add the plot first and then call
    // displayPanel.
    ui::cascadePanel(panel);
    return panel;
}

// Takes the handle by reference and overwrites it with the newest window, or with the failed
// result. An earlier window of the same kind stays open; it can still be closed, because the close
// callback works on the panel it is given.
void scatterPlot(int& handle, const PlotText& text, const ErrorPairs& pairs) {
    const int panel = openPlotWindow(text);
    handle = panel;
    if (panel <= 0)
        return;
    // With no pairs the plot call is skipped, and the window appears with its axis names and an
    // empty graph.
    if (!pairs.x.empty())
        ui::plotXYCopy(panel, PPLOTPANEL_GRAPH, pairs.x, pairs.ppmError, ui::VAL_SCATTER,
                       ui::VAL_SOLID_CIRCLE, ui::VAL_SOLID, ui::VAL_BLUE);
    ui::displayPanel(panel);
}

// Asks for the CSV file and writes the table text of the current record into it.
void saveErrorTable(const std::function<std::string(const SpectrumRecord&)>& tableText) {
    std::string path;
    // A result of zero or less ends the command before anything is computed or written.
    if (FileSelectPopupinThread(path, "Pick a file to save results", "*.csv", "*.csv", ui::VAL_SAVE_BUTTON) <=
        0)
        return;
    // Looked up after the dialog has returned, so the text describes the record that is current
    // once the file has been chosen.
    const SpectrumRecord* record = plotRecord();
    // Without a record the file is still written, with the table text of an empty record.
    const std::string text = record ? tableText(*record) : tableText(SpectrumRecord{});
    if (os::writeFileAtomically(path, text) != 0)
        showFileWriteError(path, os::lastWriteFailureCause());
}

} // namespace

// ---------------------------------------------------------------- Process Petro

void FillinProcessed2(int page, std::span<const PetroRow> rows) {
    using R = PetroRow;
    // The column writes start at row 1 and insert nothing. ProcessPetrolData2 inserts the rows
    // just before calling this; ProcessPetro_Sort writes back as many rows as it has read.
    writeColumn<int, R>(page, PROCESSED_TABLE, 1, rows, [](const R& r) { return r.index; });
    writeColumn<double, R>(page, PROCESSED_TABLE, 2, rows, [](const R& r) { return r.mz; });
    writeColumn<double, R>(page, PROCESSED_TABLE, 3, rows, [](const R& r) { return r.abundance; });
    writeColumn<double, R>(page, PROCESSED_TABLE, 4, rows, [](const R& r) { return r.relAbundance; });
    writeColumn<double, R>(page, PROCESSED_TABLE, 5, rows, [](const R& r) { return r.resolvingPower; });
    writeColumn<double, R>(page, PROCESSED_TABLE, 6, rows, [](const R& r) { return r.kendrickMass; });
    writeColumn<int, R>(page, PROCESSED_TABLE, 7, rows, [](const R& r) { return r.zStar; });
    writeColumn<int, R>(page, PROCESSED_TABLE, 8, rows, [](const R& r) { return r.odd; });
    writeColumn<int, R>(page, PROCESSED_TABLE, 9, rows, [](const R& r) { return r.nominalKendrickMass; });
    writeColumn<int, R>(page, PROCESSED_TABLE, 10, rows, [](const R& r) { return r.kmdMilli; });
    writeColumn<int, R>(page, PROCESSED_TABLE, 11, rows, [](const R& r) { return r.series; });
    writeColumn<double, R>(page, PROCESSED_TABLE, 12, rows, [](const R& r) { return r.dbe; });
    writeColumn<double, R>(page, PROCESSED_TABLE, 13, rows, [](const R& r) { return r.seriesSum; });
    writeColumn<double, R>(page, PROCESSED_TABLE, 14, rows, [](const R& r) { return r.groupSum; });
    writeColumn<std::string, R>(page, PROCESSED_TABLE, 15, rows, [](const R& r) { return r.formula; });
    // The element counts take columns 16 to 27, one for each e. The fixed columns 28 and 29 after
    // them depend on that number, so a change of kHitElementCount would need them moved.
    for (std::size_t e = 0; e < KendrickRecord::kHitElementCount; ++e)
        writeColumn<int, R>(page, PROCESSED_TABLE, 16 + static_cast<int>(e), rows,
                            [e](const R& r) { return r.elementCounts[e]; });
    writeColumn<double, R>(page, PROCESSED_TABLE, 28, rows, [](const R& r) { return r.ppmError; });
    writeColumn<double, R>(page, PROCESSED_TABLE, 29, rows, [](const R& r) { return r.groupIsoSum; });
}

// Only row heights change and no row is inserted, so row numbers stay valid for the caller. For
// example, the pairs (3, 0), (3, 0), (3, 1), (4, 1) in rows 1 to 4 make rows 3 and 4 tall. A text
// cell compares as 0.
void InsertDividersProcessedData(int page, int table, int columnA, int columnB) {
    if (!loaded(page))
        return;
    const int rows = tableRows(page, table);
    double aAbove = 0.0, bAbove = 0.0;
    for (int row = 1; row <= rows; ++row) {
        const double a = cellNumber(page, table, row, columnA);
        const double b = cellNumber(page, table, row, columnB);
        if (row > 1 && (a != aAbove || b != bAbove))
            ui::setTableRowHeight(page, table, row, kProcessedDividerHeight);
        aAbove = a;
        bAbove = b;
    }
}

void InsertDividersClassData(int page, int table, int column) {
    if (!loaded(page))
        return;
    const int rows = tableRows(page, table);
    // The bound at 0 keeps a negative row count from turning into a huge size. All texts are read
    // before the first insertion, so the dividers are decided on the undisturbed table.
    std::vector<std::string> texts(static_cast<std::size_t>(std::max(rows, 0)));
    for (int row = 1; row <= rows; ++row)
        ui::getTableCellVal(page, table, row, column, texts[static_cast<std::size_t>(row - 1)]);
    int columns = 0;
    ui::getNumTableColumns(page, table, columns);
    // From the bottom up, so the rows still to come keep their numbers.
    const std::vector<int> before = classDividerRows(texts);
    // With dividers due before rows 3 and 5, inserting at 5 first leaves row 3 where it was; the
    // grey rows end up at 3 and 6. From the top down, the first insertion would already have moved
    // row 5 to 6.
    for (auto it = before.rbegin(); it != before.rend(); ++it) {
        const int row = *it;
        ui::insertTableRows(page, table, row, 1);
        for (int c = 1; c <= columns; ++c)
            ui::setTableCellType(page, table, row, c, ui::CellType::String);
        ui::setTableRangeBackColor(page, table, ui::TableRange{row, 1, 1, -1}, kClassDividerColor);
        ui::setTableRowHeight(page, table, row, kClassDividerHeight);
    }
}

// The order inside counts: the processed rows come first because the other three tables are built
// from them, and in each table the values are written before the decoration that depends on them.
void ProcessPetrolData2(const SpectrumRecord& record) {
    if (loaded(gKendrickPanel))
        ui::setActivePanel(gKendrickPanel);
    StepClock clock;

    // Computed whether or not a page is loaded. The spans passed on below look into this vector,
    // so it must stay unchanged until the end of the function.
    const std::vector<PetroRow> rows = processedPetroRows(record);
    if (loaded(gProcessedPage)) {
        // The new rows go in at the top and push rows already there down, so the writes from row 1
        // on land in the new ones.
        if (!rows.empty())
            ui::insertTableRows(gProcessedPage, PROCESSED_TABLE, 1, static_cast<int>(rows.size()));
        FillinProcessed2(gProcessedPage, rows);
    }
    traceStep("Processed Tab calc takes %f s \n", clock);

    if (loaded(gClassPage)) {
        writeClassTable(gClassPage, ProcessClassData(rows));
        // Has to follow the writing, since the dividers are found by reading column 1 back from
        // the table. The DBE table below does the same with its column 4.
        InsertDividersClassData(gClassPage, CLASS_TABLE, 1);
    }
    traceStep("Class Tab calc takes %f s \n", clock);

    if (loaded(gDbeNumPage)) {
        writeDbeTable(gDbeNumPage, ProcessDBENumData(rows));
        InsertDividersClassData(gDbeNumPage, DBENUM_TABLE, 4);
    }
    traceStep("DBEnum Tab calc takes %f s \n", clock);

    // Stands outside the page test because the trace line reports the number of chosen rows even
    // when the carbon-number page is not loaded.
    const std::vector<std::size_t> carbonRows = ProcessCarbonNumData(rows);
    char line[96];
    std::snprintf(line, sizeof line, "Numrows = %i.  Num non isotope = %i.\n", static_cast<int>(rows.size()),
                  static_cast<int>(carbonRows.size()));
    trace(line);
    if (loaded(gCarbonNumPage))
        writeCarbonNumTable(gCarbonNumPage, rows, carbonRows);
    traceStep("Carbon num Tab calc takes %f s \n", clock);

    if (loaded(gProcessedPage)) {
        boldSeriesShares(gProcessedPage, rows);
        // Column 11 holds the series and column 8 the odd flag, so a row becomes taller when
        // either differs from the row above.
        InsertDividersProcessedData(gProcessedPage, PROCESSED_TABLE, 11, 8);
    }
    traceStep("Processed Tab dividers take %f s \n", clock);
}

int ProcessPetro_Callback(int panel, int control, int event, void*, int, int) {
    if (event == ui::EVENT_COMMIT)
        processPetro(panel, control);
    return 0;
}

// Without a current record it returns before touching the button or a page. Once the button is
// dimmed, nothing in here makes it operable again.
void processPetro(int panel, int button) {
    const SpectrumRecord* record = currentOpenRecord();
    if (!record)
        return;
    ui::setCtrlDimmed(panel, button, true);
    // The scope object lasts to the end of the function, so it covers the table work and the
    // showing of the pages. It needs its name: an unnamed temporary would end at once.
    const WaitCursorScope wait;
    ProcessPetrolData2(*record);
    if (loaded(gPetroPanel)) {
        // Tab pages count from 0, unlike table rows and columns, so 0 to 3 are the four result
        // pages.
        for (int page = 0; page < 4; ++page)
            ui::setTabPageVisible(gPetroPanel, PETRO_TAB, page, true);
        ui::setActivePanel(gPetroPanel);
        // Save and Eye Chart have no command behind them: shown, but left dimmed.
        ui::setCtrlVisible(gPetroPanel, PETRO_MAKEEYECHART, true);
    }
    trace("Processing done.\n");
}

// Ignores every event, yet is registered by name below like the working callbacks.
int SavePetroCallback(int, int, int, void*, int, int) {
    return 0;
}

int CallEyePanel_Callback(int, int, int, void*, int, int) {
    return 0;
}

// ---------------------------------------------------------------- error plots

int MassError_Callback(int, int, int event, void*, int, int) {
    if (event != ui::EVENT_COMMIT)
        return 0;
    const SpectrumRecord* record = plotRecord();
    // Each commit opens a further window, and gMassErrorPlotPanel follows the newest one.
    scatterPlot(gMassErrorPlotPanel, kMassErrorPlot, record ? massErrorPairs(*record) : ErrorPairs{});
    return 0;
}

int SNError_Callback(int, int, int event, void*, int, int) {
    if (event != ui::EVENT_COMMIT)
        return 0;
    const SpectrumRecord* record = plotRecord();
    scatterPlot(gSnErrorPlotPanel, kSnErrorPlot, record ? snErrorPairs(*record) : ErrorPairs{});
    return 0;
}

int NumberDensity_Callback(int, int, int event, void*, int, int) {
    if (event != ui::EVENT_COMMIT)
        return 0;
    const SpectrumRecord* record = plotRecord();
    const ErrorHistogram histogram = errorHistogram(record ? *record : SpectrumRecord{});
    // The previous histogram goes before the new window is opened. The lookup in loaded keeps a
    // handle whose panel no longer exists from being discarded a second time.
    if (gNumberDensityPlotPanel > 0 && loaded(gNumberDensityPlotPanel))
        ui::discardPanel(gNumberDensityPlotPanel);
    const int panel = openPlotWindow(kHistogramPlot);
    // Stored even when opening failed, so the handle never goes on naming the window discarded
    // above.
    gNumberDensityPlotPanel = panel;
    if (panel <= 0)
        return 0;
    ui::plotXYCopy(panel, PPLOTPANEL_GRAPH, histogram.centres, histogram.counts, ui::VAL_VERTICAL_BAR,
                   ui::VAL_NO_POINT, ui::VAL_SOLID, ui::VAL_BLUE);
    ui::displayPanel(panel);
    return 0;
}

int SaveMassError_Callback(int, int, int event, void*, int, int) {
    // The text function is handed over uncalled; saveErrorTable runs it after a file has been
    // chosen.
    if (event == ui::EVENT_COMMIT)
        saveErrorTable(massErrorTableText);
    return 0;
}

int SaveSNError_Callback(int, int, int event, void*, int, int) {
    if (event == ui::EVENT_COMMIT)
        saveErrorTable(snErrorTableText);
    return 0;
}

int Petro_Panel_Callback(int panel, int event, void*, int, int) {
    if (event != ui::EVENT_CLOSE)
        return 0;
    // Only a handle that names the closing window is reset. Of two mass-error windows the older
    // matches no handle, so closing it leaves the newer one's handle alone.
    for (int* handle : {&gMassErrorPlotPanel, &gSnErrorPlotPanel, &gNumberDensityPlotPanel})
        if (*handle == panel)
            *handle = kDefaultOnDemandHandle;
    ui::discardPanel(panel);
    return 0;
}

// The strings are the keys the callbacks are bound by, so renaming a function here does not change
// its key. The last entry is a panel callback, with no control argument, and is registered through
// a different call.
void registerPetroCallbacks() {
    ui::registerControlCallback("ProcessPetro_Callback", ProcessPetro_Callback);
    ui::registerControlCallback("SavePetroCallback", SavePetroCallback);
    ui::registerControlCallback("CallEyePanel_Callback", CallEyePanel_Callback);
    ui::registerControlCallback("MassError_Callback", MassError_Callback);
    ui::registerControlCallback("SNError_Callback", SNError_Callback);
    ui::registerControlCallback("NumberDensity_Callback", NumberDensity_Callback);
    ui::registerControlCallback("SaveMassError_Callback", SaveMassError_Callback);
    ui::registerControlCallback("SaveSNError_Callback", SaveSNError_Callback);
    ui::registerPanelCallback("Petro_Panel_Callback", Petro_Panel_Callback);
}
