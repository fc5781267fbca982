/*
 * Runs the automatic deisotoping on the current spectrum and keeps the clusters in two parallel
 * places, the table panel and gThrashResults, where table row n belongs to list element n - 1. A
 * run computes its rows first, appends them to both places, and then WrapUpThrash clears the
 * shared flags and shows the table. The viewer takes the numbers from the table and the fitted
 * pattern from the list, so adding or deleting must change both. The stop and running flags link
 * the buttons to a run in progress, which handles pending events while it works.
 */
#include "deconv/commands/thrash_commands.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "deconv/commands/mass_commands.h"
#include "deconv/commands/sequence_panel.h"
#include "deconv/thrash.h"
#include "platform/os/atomic_file.h"
#include "platform/os/regular_file.h"
#include "platform/ui/backends.h"
#include "platform/ui/controls.h"
#include "platform/ui/event_loop.h"
#include "platform/ui/events.h"
#include "platform/ui/graph.h"
#include "platform/ui/panels.h"
#include "platform/ui/popups.h"
#include "program/deconv_state.h"
#include "program/file_dialogs.h"
#include "program/settings_state.h"
#include "program/spectrum_slots.h"
#include "spectrum/calibration_law.h"

#include "panels/deconv.h"

namespace {

// Marks the fitted peaks after the first one, which is drawn in black.
constexpr int kDarkGreen = 0x008000;
// Columns of the deisotoping table.
constexpr int kColNumber = 1;
// This cell tells where a cluster starts: it is empty on a row that only adds another assignment
// to the cluster above. The columns from here to kColMaMz are blanked as one range on such a row,
// so they must stay next to each other.
constexpr int kColCharge = 2;
constexpr int kColMonoMass = 3;
constexpr int kColMaMass = 4;
constexpr int kColMonoMz = 5;
constexpr int kColMaMz = 6;
// The columns from here to kColTheoretical are copied as one range when a row takes over the next
// assignment, so their order matters.
constexpr int kColAssignment = 7;
constexpr int kColMassError = 8;
constexpr int kColTheoretical = 9;
// Holds a number and not text, as the number column does. It is a fraction, so 0.5 stands for 50
// percent.
constexpr int kColReliability = 10;

std::string fmt(const char* format, double v) {
    // snprintf cuts the text at 95 characters, so a very large value loses its last digits instead
    // of running past the buffer.
    char text[96];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

std::string cell(int row, int column) {
    std::string s;
    ui::getTableCellVal(gThrashTablePanel, VIEWTHRASH_TABLE, row, column, s);
    return s;
}

double cellNumber(int row, int column) {
    // The cells hold text with six decimals, so a value read back is rounded to that. An empty
    // cell gives 0.
    return std::strtod(cell(row, column).c_str(), nullptr);
}

int tableRows() {
    // The count stays 0 while the panel is not loaded, so the range checks in the callers then
    // refuse a row without a test of their own.
    int rows = 0;
    if (gThrashTablePanel > 0)
        ui::getNumTableRows(gThrashTablePanel, VIEWTHRASH_TABLE, rows);
    return rows;
}

void loadThrashTable() {
    // The panel is loaded once and kept, with its rows, between runs. If loading fails the handle
    // is not positive, which is why callers test it again.
    if (gThrashTablePanel <= 0)
        gThrashTablePanel = ui::loadPanel(0, "deconv.uir", VIEWTHRASH);
}

void setResultText(int control, const std::string& text) {
    if (gClusterResultPanel > 0)
        ui::setCtrlVal(gClusterResultPanel, control, text);
}

void dimAssignment(bool dimmed) {
    // The three texts describe one assignment and are dimmed together. There is no panel check
    // here: both callers make it first.
    for (int control : {VIEWCLUSTER_ASSIGNMENT, VIEWCLUSTER_THEORMASS, VIEWCLUSTER_MASSERROR})
        ui::setCtrlDimmed(gClusterResultPanel, control, dimmed);
}

// The text of a result panel control.
std::string panelText(int control) {
    std::string text;
    if (gClusterResultPanel > 0)
        ui::getCtrlVal(gClusterResultPanel, control, text);
    return text;
}

// The number a result text holds after its label ("Charge: 3", "RL value: 99%+"): read from
// the first character that starts a number; 0 when there is none.
double numberAfterLabel(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool digit = c >= '0' && c <= '9';
        // A sign or a point counts only when a digit follows it. "Mass error: -3.5" is therefore
        // read from the minus on, and a hyphen inside a label is passed over.
        const bool sign = (c == '-' || c == '+' || c == '.') && i + 1 < text.size() && text[i + 1] >= '0' &&
                          text[i + 1] <= '9';
        if (digit || sign)
            return std::strtod(text.c_str() + i, nullptr);
    }
    return 0.0;
}

// A result text from its thirteenth character on: "Assignment: b3" gives "b3".
std::string afterLabel(const std::string& text) {
    // "Assignment: " and "Mass error: " are both 12 characters long, so one width serves both
    // texts. Changing either label would cut the value in the wrong place.
    constexpr std::size_t kLabelWidth = 12;
    return text.size() > kLabelWidth ? text.substr(kLabelWidth) : std::string();
}

// Previous is dimmed on the first row, Next on the last.
void dimStepButtons() {
    if (gClusterResultPanel <= 0)
        return;
    // With an empty table and a view row of 0, both conditions hold and both buttons are dimmed.
    ui::setCtrlDimmed(gClusterResultPanel, VIEWCLUSTER_PREVIOUS, gThrashViewRow <= 1);
    ui::setCtrlDimmed(gClusterResultPanel, VIEWCLUSTER_NEXT, gThrashViewRow >= tableRows());
}

// A peak list is read whole before the new one is added to it.
constexpr std::size_t kMaxPeakListBytes = 256u << 20;

// The sink of a run: the cluster count on the progress panel, pending events between
// windows, and the Stop button's flag.
class ThrashSink final : public ReportSink {
public:
    void message(std::string_view title, std::string_view text) override { ui::messagePopup(title, text); }
    // The total is ignored and the count alone is shown. The progress panel exists only in a run
    // with gThrashWindow at 0, hence the check.
    void progress(std::int64_t done, std::int64_t) override {
        if (gThrashProgressPanel > 0)
            ui::setCtrlVal(gThrashProgressPanel, VIEWTHRASHPROG_COUNT, static_cast<int>(done));
        // The run occupies this thread, so a click on Stop is handled here. The callback sets
        // gThrashStop and the next call of cancelled() reports it.
        ui::processSystemEvents();
    }
    bool cancelled() const override { return gThrashStop != 0; }
};

// A row at the end of the table.
void appendTableRow(const ThrashRow& row) {
    if (gThrashTablePanel <= 0)
        return;
    // The row goes to the end, so the row count taken next is its number. Every cell below is
    // written with that number.
    ui::insertTableRows(gThrashTablePanel, VIEWTHRASH_TABLE, -1, 1);
    const int r = tableRows();
    auto set = [&](int column, const std::string& text) {
        ui::setTableCellVal(gThrashTablePanel, VIEWTHRASH_TABLE, r, column, text);
    };
    ui::setTableCellVal(gThrashTablePanel, VIEWTHRASH_TABLE, r, kColNumber, row.clusterNumber);
    if (row.firstOfCluster) {
        set(kColCharge, std::to_string(row.result.charge));
        set(kColMonoMass, fmt("%f", row.monoMass));
        set(kColMaMass, fmt("%f", row.mostAbundantMass));
        set(kColMonoMz, fmt("%f", row.result.monoMz));
        set(kColMaMz, fmt("%f", row.mostAbundantMz));
    } else {
        // The cells are set to empty text, not to zero, because an empty charge is what plot_peak
        // and deleteThrashRow look for.
        for (int c = kColCharge; c <= kColMaMz; ++c)
            set(c, "");
    }
    set(kColAssignment, row.assignmentCell);
    set(kColMassError, row.massErrorCell);
    set(kColTheoretical, row.theoreticalCell);
    ui::setTableCellVal(gThrashTablePanel, VIEWTHRASH_TABLE, r, kColReliability, row.result.reliability);
}

// A reported row: into the result list and at the end of the table.
void appendRow(const ThrashRow& row) {
    // List and table each grow by one here. The pairing of row n with element n - 1 holds after
    // this call if it held before.
    gThrashResults.push_back(row.result);
    gThrashResultCount = static_cast<int>(gThrashResults.size());
    appendTableRow(row);
}

// The texts of a reported cluster on the cluster result panel.
void showReportTexts(const ThrashRow& row) {
    if (gClusterResultPanel <= 0)
        return;
    const ThrashReportText& t = row.texts;
    setResultText(VIEWCLUSTER_CHARGE, t.chargeText);
    setResultText(VIEWCLUSTER_MONOMZ, t.monoMzText);
    setResultText(VIEWCLUSTER_MAMZ, t.mostAbundantMzText);
    setResultText(VIEWCLUSTER_MONOMASS, t.monoMassText);
    setResultText(VIEWCLUSTER_MAMASS, t.mostAbundantMassText);
    setResultText(VIEWCLUSTER_THEORMASS, t.theoreticalMassText);
    setResultText(VIEWCLUSTER_MASSERROR, t.massErrorText);
    setResultText(VIEWCLUSTER_ASSIGNMENT, t.assignment);
    setResultText(VIEWCLUSTER_RL, t.reliabilityText);
    // A caution of the last Mass Determination belongs to its cluster alone.
    setResultText(VIEWCLUSTER_CAUTION, "");
    ui::setCtrlVal(gClusterResultPanel, VIEWCLUSTER_NUMBER, row.clusterNumber - 1);
    // The whole text is compared, label included, so a change to the label would make an absent
    // assignment look like a real one.
    const bool assigned = t.assignment != "Assignment: N/A" && t.assignment != "Assignment: None";
    dimAssignment(!assigned);
}

} // namespace

// Runs one deisotoping from start to end on the calling thread. The rows of earlier runs stay, and
// new ones go below them.
void thrash() {
    SpectrumSlot* slot = currentSlotOrRefuse();
    if (slot == nullptr)
        return;
    gThrashReportTexts.clear();
    // A stop asked for outside a run (a failed table read of Mass Determination) does not
    // end this one before its first window.
    gThrashStop = 0;
    loadThrashTable();
    // The run holds its own copy of the record (shared arrays): closing the window during the
    // run cannot free the samples it reads.
    const SpectrumRecord record = commandRecord(*slot);
    const ui::BusyGuard busy;
    const WaitCursorScope wait;
    // Pending events are handled during the run, so a second click on Start can arrive in the
    // middle of it. ThrashCallback turns it away while this flag is set.
    gThrashRunning = 1;
    if (gThrashWindow == 0) {
        gThrashProgressPanel = ui::loadPanel(0, "deconv.uir", VIEWTHRASHPROG);
        if (gThrashProgressPanel > 0) {
            // The counter starts at 0 so that the panel shows a number before the first progress
            // call.
            ui::setCtrlVal(gThrashProgressPanel, VIEWTHRASHPROG_COUNT, 0);
            ui::displayPanel(gThrashProgressPanel);
        }
    }
    // The braces fill the table with zeros, so its contents are defined even when the read below
    // fails.
    AveragineTable table{};
    ReadAveragineTable(table); // a missing table sets gThrashStop: the walk examines no window
    ThrashSink sink;
    // Both flags must be set before the fragment tables are used. Otherwise the run gets a null
    // pointer.
    const FragmentTables* sequence =
        gSequenceLoaded != 0 && gFragmentTables.loaded ? &gFragmentTables : nullptr;
    // The rows come back together at the end of the walk, so neither the table nor the list
    // receives rows while the walk is under way.
    const ThrashRunResult run = runThrash(record, table, currentIsotopeModelOptions(), ThrashOptions{},
                                          sequence, currentAssignmentOptions(), sink);
    for (const ThrashRow& row : run.rows)
        appendRow(row);
    if (!run.rows.empty()) {
        // The last cluster can have several rows, one for each assignment. With the rows numbered
        // 1, 2, 2 the loop keeps the texts of the last two.
        const int clusterNumber = run.rows.back().clusterNumber;
        for (const ThrashRow& row : run.rows)
            if (row.clusterNumber == clusterNumber)
                gThrashReportTexts.push_back(row.texts);
        if (gThrashWindow == 1 && gClusterResultPanel > 0) {
            showReportTexts(run.rows.back());
            // The last table row and the last list element belong together. The call also draws
            // the graph, which showReportTexts does not do.
            plot_peak(tableRows(), gThrashResultCount);
        }
    }
    // The limit comes from the same default options as those passed to runThrash, so the message
    // names the limit that was in force. The call is made for an empty run as well, because the
    // flags and the progress panel must be cleared in either case.
    WrapUpThrash(run.clusters, ThrashOptions{}.maxClusters);
    gThrashReportTexts.clear();
}

// Ends a run: shows the table, tells of a reached limit and resets the state that the Start and
// Stop buttons use. It can also be called without a run before it.
void WrapUpThrash(int count, int maximum) {
    loadThrashTable();
    if (gThrashTablePanel > 0)
        ui::displayPanel(gThrashTablePanel);
    // Reaching the limit is enough: 1000 of 1000 brings the message, 999 does not.
    if (count >= maximum) {
        char text[256];
        std::snprintf(text, sizeof text,
                      "This version of THRASH was designed to find a maximum of %i peaks which have been "
                      "found.\nPlease describe new THRASH parameters and rerun or contact support to discuss "
                      "programmable options.",
                      maximum);
        ui::messagePopup("THRASH Unable to finish the assigned window due to a memory limitations", text);
    }
    gThrashStop = 0;
    // Cleared after the message above, so Start is refused until that call has returned.
    gThrashRunning = 0;
    if (gThrashProgressPanel > 0) {
        ui::discardPanel(gThrashProgressPanel);
        // The handle is reset because the sink tests it before it writes the count, and a
        // discarded panel must not be written to.
        gThrashProgressPanel = 0;
    }
    if (gClusterResultPanel > 0) {
        ui::setCtrlVisible(gClusterResultPanel, VIEWCLUSTER_STOP, false);
        ui::setCtrlVisible(gClusterResultPanel, VIEWCLUSTER_FINISHED, true);
    }
}

// Shows one table row and one stored result in the viewer. Both numbers count from 1, and a number
// out of range leaves the viewer as it was.
void plot_peak(int row, int result) {
    if (gClusterResultPanel <= 0 || gThrashTablePanel <= 0 || row < 1 || row > tableRows() || result < 1 ||
        result > static_cast<int>(gThrashResults.size()))
        return;
    // Goes up to the row that holds the cluster's numbers. With the charge cells "2", "1" and "",
    // row 3 leads to row 2. Row 1 ends the search even if its charge is empty.
    int first = row;
    while (first > 1 && cell(first, kColCharge).empty())
        --first;
    setResultText(VIEWCLUSTER_MONOMASS, "Monoisotopic mass: " + fmt("%.4f", cellNumber(first, kColMonoMass)));
    setResultText(VIEWCLUSTER_MAMASS, "Most abundant mass: " + fmt("%.4f", cellNumber(first, kColMaMass)));
    setResultText(VIEWCLUSTER_MONOMZ, "Monoisotopic M/Z: " + fmt("%.4f", cellNumber(first, kColMonoMz)));
    setResultText(VIEWCLUSTER_MAMZ, "Most abundant M/Z:  " + fmt("%.4f", cellNumber(first, kColMaMz)));
    setResultText(VIEWCLUSTER_CHARGE, "Charge: " + cell(first, kColCharge));
    int number = 0;
    ui::getTableCellVal(gThrashTablePanel, VIEWTHRASH_TABLE, first, kColNumber, number);
    ui::setCtrlVal(gClusterResultPanel, VIEWCLUSTER_NUMBER, number);
    double rl = 0.0;
    ui::getTableCellVal(gThrashTablePanel, VIEWTHRASH_TABLE, first, kColReliability, rl);
    setResultText(VIEWCLUSTER_RL, 100.0 * rl > 99.0 ? "RL: 99%+" : "RL: " + fmt("%.2f", 100.0 * rl) + "%");
    setResultText(VIEWCLUSTER_CAUTION, "");

    // Taken from the row that was asked for and not from the cluster's first row, so each
    // assignment of a cluster can be viewed on its own.
    const std::string assignment = cell(row, kColAssignment);
    const bool none = assignment == "N/A" || assignment == "None";
    setResultText(VIEWCLUSTER_ASSIGNMENT, "Assignment: " + assignment);
    dimAssignment(none);
    setResultText(VIEWCLUSTER_MASSERROR, "Mass error: " + cell(row, kColMassError));
    setResultText(VIEWCLUSTER_THEORMASS, none ? "N/A" : "Theoretical mass: " + cell(row, kColTheoretical));

    const ThrashResult& r = gThrashResults[static_cast<std::size_t>(result - 1)];
    const int panel = gClusterResultPanel;
    // The index -1 removes all plots, so the drawing of the row shown before does not stay under
    // the new one.
    ui::deleteGraphPlot(panel, VIEWCLUSTER_GRAPH, -1);
    ui::displayPanel(panel);
    const SpectrumRecord* record = currentOpenRecord();
    // The charge is a divisor below, so a result without one gets no trace. Its stored peaks are
    // still drawn.
    if (record != nullptr && r.charge > 0) {
        const long long count = static_cast<long long>(record->samples.size());
        const double z = r.charge;
        // The window reaches from 1 m/z below the first peak to 1 beyond the pattern, whose peaks
        // lie 1.0029 / z apart. A pattern of 4 at 1200.2 with charge 2 gives 1199.2 to 1200.2 +
        // 2.0058 + 1 = 1203.2058.
        long long a = std::llround(One_mass_topt(r.monoMz + r.patternSize * 1.0029 / z + 1.0, *record));
        long long b = std::llround(One_mass_topt(r.monoMz - 1.0, *record));
        // A cluster near an end of the spectrum gets a shorter trace, because the window is cut to
        // the points the record has.
        a = std::clamp(a, 0LL, count - 1);
        b = std::clamp(b, 0LL, count - 1);
        std::vector<double> x;
        std::vector<double> y;
        // Taking the smaller and the larger index makes the loop work whether the point number
        // rises or falls with m/z.
        for (long long p = std::min(a, b); p <= std::max(a, b) && count > 0; ++p) {
            x.push_back(One_pt_tomass(static_cast<double>(p), *record));
            y.push_back(record->samples[static_cast<std::size_t>(p)]);
        }
        if (!x.empty())
            ui::plotXYCopy(panel, VIEWCLUSTER_GRAPH, std::span<const double>(x), std::span<const double>(y),
                           ui::VAL_THIN_LINE, ui::VAL_NO_POINT, ui::VAL_SOLID, ui::VAL_RED);
    }
    // Limits the stored size to what the pattern array holds before it is used as an index bound.
    const int pairs = std::clamp(r.patternSize, 0, kThrashPatternPairs);
    for (int i = 0; i < pairs; ++i) {
        const double px = r.pattern[static_cast<std::size_t>(i)].first;
        const double py = r.pattern[static_cast<std::size_t>(i)].second;
        // Each peak is a plot of one point, which is what lets the first one have a colour of its
        // own.
        ui::plotXYCopy(panel, VIEWCLUSTER_GRAPH, std::span<const double>(&px, 1),
                       std::span<const double>(&py, 1), ui::VAL_SCATTER, ui::VAL_SOLID_SQUARE, ui::VAL_SOLID,
                       i == 0 ? ui::VAL_BLACK : kDarkGreen);
    }
}

// Builds the whole report in memory and writes it in one go. Returns 0, or -1 after the user has
// been told of a failed write.
int writeThrashReport(const std::string& path) {
    const SpectrumRecord* record = currentOpenRecord();
    const int rows = tableRows();
    std::string text;
    // Formats one piece into a buffer of 512 characters and adds it to the text. The arguments go
    // to snprintf as they are, so their types must match the format.
    auto line = [&](const char* format, auto... values) {
        char buffer[512];
        std::snprintf(buffer, sizeof buffer, format, values...);
        text += buffer;
    };
    // The number is the count of table rows, so a cluster with two assignments counts twice.
    line("Isotope clusters found = %i \n", rows);
    text += "Processing parameters \n";
    // Without an open window the line is left empty but still written, so the first cluster starts
    // on the same line either way.
    if (record != nullptr)
        line("%i\t%i\t%i\t%i\t\n", record->dcRemoved, record->truncations, record->zerofills,
             record->apodization);
    else
        text += "\n";
    // Stops at the shorter of table and list, since a row needs its stored result for the charge
    // and the pattern.
    for (int row = 1; row <= rows && row <= static_cast<int>(gThrashResults.size()); ++row) {
        const ThrashResult& r = gThrashResults[static_cast<std::size_t>(row - 1)];
        double rl = 0.0;
        ui::getTableCellVal(gThrashTablePanel, VIEWTHRASH_TABLE, row, kColReliability, rl);
        // The charge and the pattern size come from the list, the masses and m/z values from the
        // table cells.
        line("%i\t%f\t%f\t%f\t%f\t%f\t%i\n", r.charge, cellNumber(row, kColMonoMass),
             cellNumber(row, kColMaMass), cellNumber(row, kColMonoMz), cellNumber(row, kColMaMz), rl,
             r.patternSize);
        text += cell(row, kColAssignment) + "\t" + cell(row, kColMassError) + "\n";
        for (const auto& [x, y] : r.pattern) {
            // A pair with m/z 0 marks the end of the pattern in the fixed-size array.
            if (x == 0.0)
                break;
            line("%f\t%f\n", x, y);
        }
        text += "\n";
    }
    os::AtomicFileWriter writer;
    // The steps stop at the first failure, so commit is reached only after the whole text has been
    // accepted.
    if (writer.open(path, record != nullptr ? record->path : std::string()) != 0 || !writer.write(text) ||
        writer.commit() != 0) {
        showFileWriteError(path, writer.failureCause());
        return -1;
    }
    return 0;
}

// Removes one assignment or a whole cluster, depending on the neighbours of the row. A first row
// with a continuation below takes over that row's assignment, a continuation row simply goes, and
// the only row of a cluster takes its number with it.
void deleteThrashRow(int row) {
    const int rows = tableRows();
    if (row < 1 || row > rows)
        return;
    auto firstOfCluster = [](int r) { return !cell(r, kColCharge).empty(); };
    // The bound is tested first, so the row below is read only when there is one. Both answers are
    // taken before anything moves, because the later steps still need the old layout.
    const bool continued = row < rows && !firstOfCluster(row + 1);
    const bool first = firstOfCluster(row);
    if (first && continued) {
        // The first row of a cluster with further assignments keeps the cluster's numbers and
        // takes the next assignment; that row goes.
        for (int c = kColAssignment; c <= kColTheoretical; ++c)
            ui::setTableCellVal(gThrashTablePanel, VIEWTHRASH_TABLE, row, c, cell(row + 1, c));
        // The row number counts from 1 and the list from 0, so the number itself is the index of
        // the row below. For row 2 it is element 2, which belongs to row 3.
        const auto next = static_cast<std::size_t>(row);
        if (next < gThrashResults.size()) {
            // Only the three assignment fields are taken over. Charge, m/z and pattern belong to
            // the cluster and stay.
            ThrashResult& kept = gThrashResults[next - 1];
            kept.assignment = gThrashResults[next].assignment;
            kept.massError = gThrashResults[next].massError;
            kept.theoreticalMass = gThrashResults[next].theoreticalMass;
        }
        // From here on the row to delete is the one below, whose contents have just been copied
        // up.
        ++row;
    }
    ui::deleteTableRows(gThrashTablePanel, VIEWTHRASH_TABLE, row, 1);
    // The list may be shorter than the table, so the element is erased only if it exists.
    if (row <= static_cast<int>(gThrashResults.size()))
        gThrashResults.erase(gThrashResults.begin() + (row - 1));
    gThrashResultCount = static_cast<int>(gThrashResults.size());
    const int left = rows - 1;
    // A cluster that lost its only row is gone: the clusters below move up one number.
    if (first && !continued) {
        // After the deletion this number points at the row that moved up, so the loop starts there
        // and runs to the new last row.
        for (int r = row; r <= left; ++r) {
            int number = 0;
            ui::getTableCellVal(gThrashTablePanel, VIEWTHRASH_TABLE, r, kColNumber, number);
            ui::setTableCellVal(gThrashTablePanel, VIEWTHRASH_TABLE, r, kColNumber, number - 1);
        }
    }
    // A cluster left with one assignment no longer marks it as one of several.
    int head = row - 1; // the row kept in place of the first one, or the row above a continuation
    // A continuation row may have others above it, so the search goes up to the row with the
    // charge, which is where the mark may have to go.
    while (head > 1 && !firstOfCluster(head))
        --head;
    // The mark goes only when the cluster still exists and no continuation row follows its first
    // row. A cluster that had three assignments and keeps two also keeps the mark.
    if (!(first && !continued) && head >= 1 && head <= left && (head == left || firstOfCluster(head + 1))) {
        std::string text = cell(head, kColAssignment);
        if (text.size() >= 2 && text.compare(text.size() - 2, 2, " *") == 0) {
            text.resize(text.size() - 2);
            ui::setTableCellVal(gThrashTablePanel, VIEWTHRASH_TABLE, head, kColAssignment, text);
            if (head <= static_cast<int>(gThrashResults.size())) {
                // The stored assignment is shortened as well, so the list keeps the same text as
                // the cell. It is tested for the mark separately because its text can differ from
                // the cell's.
                std::string& stored = gThrashResults[static_cast<std::size_t>(head - 1)].assignment;
                if (stored.size() >= 2 && stored.compare(stored.size() - 2, 2, " *") == 0)
                    stored.resize(stored.size() - 2);
            }
        }
    }
    // Keeps the viewed row inside the table. When the last row is gone this gives 0, which leaves
    // both step buttons dimmed.
    if (gThrashViewRow > left)
        gThrashViewRow = left;
}

void selectThrashRow(int row) {
    if (gClusterResultPanel <= 0 || row < 1 || row > tableRows())
        return;
    // Set before the buttons are dimmed, because dimStepButtons decides from this value.
    gThrashViewRow = row;
    ui::setCtrlVisible(gClusterResultPanel, VIEWCLUSTER_PREVIOUS, true);
    ui::setCtrlVisible(gClusterResultPanel, VIEWCLUSTER_NEXT, true);
    dimStepButtons();
    // One number serves for both arguments because table and list run in parallel.
    plot_peak(row, row);
}

void stepThrashRow(int step) {
    const int rows = tableRows();
    if (rows < 1)
        return;
    // A step past either end stays on the end row and draws it again. From a view row of 0 a step
    // in either direction leads to row 1.
    gThrashViewRow = std::clamp(gThrashViewRow + step, 1, rows);
    dimStepButtons();
    plot_peak(gThrashViewRow, gThrashViewRow);
}

// Takes the cluster that the result panel shows and adds it to the table under a new number. The
// values are read back from the displayed texts, so they have the precision of those texts and
// depend on their labels.
int addClusterToTable() {
    SpectrumRecord* record = currentOpenRecord();
    if (record == nullptr) {
        ui::messagePopup(kOperatorError, kNoSpectrumChosen);
        return -1;
    }
    const int charge = static_cast<int>(std::lround(numberAfterLabel(panelText(VIEWCLUSTER_CHARGE))));
    const double monoMass = numberAfterLabel(panelText(VIEWCLUSTER_MONOMASS));
    const double mostAbundantMass = numberAfterLabel(panelText(VIEWCLUSTER_MAMASS));
    const double monoMz = numberAfterLabel(panelText(VIEWCLUSTER_MONOMZ));
    const double mostAbundantMz = numberAfterLabel(panelText(VIEWCLUSTER_MAMZ));
    // The text is in percent and the table holds a fraction: "RL: 85.50%" becomes 0.855, and "RL:
    // 99%+" becomes 0.99.
    const double reliability = numberAfterLabel(panelText(VIEWCLUSTER_RL)) / 100.0;
    const std::string assignment = afterLabel(panelText(VIEWCLUSTER_ASSIGNMENT));
    const std::string massError = afterLabel(panelText(VIEWCLUSTER_MASSERROR));
    ui::messagePopup("Testing in ROROZIRI", massError);
    // A text without a number reads as 0, so an empty panel ends here before the table is touched.
    if (charge < 1) {
        ui::messagePopup("Add to Table", "The cluster result panel shows no cluster to add.");
        return -1;
    }
    auto table = std::make_unique<AveragineTable>();
    if (ReadAveragineTable(*table) != 0) {
        gThrashStop = 0; // no run to stop
        return -1;
    }
    loadThrashTable();
    if (gThrashTablePanel <= 0)
        return -1;
    const int rows = tableRows();
    // Stays 0 for an empty table, so the first cluster gets number 1. Otherwise the new number
    // follows that of the last row.
    int number = 0;
    if (rows > 0)
        ui::getTableCellVal(gThrashTablePanel, VIEWTHRASH_TABLE, rows, kColNumber, number);
    ThrashRow row;
    row.clusterNumber = number + 1;
    row.result.charge = charge;
    row.result.monoMz = monoMz;
    row.result.reliability = reliability;
    row.monoMass = monoMass;
    row.mostAbundantMass = mostAbundantMass;
    row.mostAbundantMz = mostAbundantMz;
    row.assignmentCell = assignment;
    row.massErrorCell = massError;
    row.theoreticalCell = "N/A";
    appendTableRow(row);
    // The theoretical pattern of the cluster becomes the row's stored result.
    record->thrashPlotMode = 2;
    // The plot mode is 2 only around this call and goes back to 0 right after it, so later
    // calculations on this record do not run in that mode.
    calc_distrib(monoMz, charge, 0.0, 0, *table, 1);
    record->thrashPlotMode = 0;
    // The table has already grown by one row. If the call above stored no result, the list is one
    // short, and back() below would change the result of an older row.
    if (static_cast<int>(gThrashResults.size()) < tableRows())
        gThrashResults.emplace_back(); // no window to fit on: the row keeps an empty pattern
    ThrashResult& stored = gThrashResults.back();
    stored.charge = charge;
    stored.monoMz = monoMz;
    stored.reliability = reliability;
    // The texts are cut to the widths of the stored result, while the table cells keep them in
    // full.
    stored.assignment = assignment.substr(0, kThrashAssignmentWidth);
    stored.massError = massError.substr(0, kThrashMassErrorWidth);
    stored.reliabilityText = reliabilityValueText(100.0 * reliability).substr(0, kThrashReliabilityWidth);
    gThrashResultCount = static_cast<int>(gThrashResults.size());
    ui::displayPanel(gThrashTablePanel);
    return 0;
}

// Builds the same cluster and assignment lines as the report, without the pattern lines, under a
// header with the data path and the row count.
std::string peakListText(const std::string& dataPath) {
    const int rows = tableRows();
    std::string text = "ORVEX data file: " + dataPath + "\n";
    text += "Thrash Peaks :\n";
    text += std::to_string(rows) + "\n";
    for (int row = 1; row <= rows; ++row) {
        // A row without a stored result is still listed, with charge and pattern size 0, so the
        // number of entries matches the count in the header.
        const ThrashResult* r = row <= static_cast<int>(gThrashResults.size())
                                    ? &gThrashResults[static_cast<std::size_t>(row - 1)]
                                    : nullptr;
        double rl = 0.0;
        ui::getTableCellVal(gThrashTablePanel, VIEWTHRASH_TABLE, row, kColReliability, rl);
        char line[512];
        std::snprintf(line, sizeof line, "%i\t%f\t%f\t%f\t%f\t%f\t%i\n", r != nullptr ? r->charge : 0,
                      cellNumber(row, kColMonoMass), cellNumber(row, kColMaMass), cellNumber(row, kColMonoMz),
                      cellNumber(row, kColMaMz), rl, r != nullptr ? r->patternSize : 0);
        text += line;
        text += cell(row, kColAssignment) + "\t" + cell(row, kColMassError) + "\n";
    }
    return text;
}

// Appends by reading the old file, adding the new list and writing the result as a whole. Returns
// -1 when reading or writing failed.
int savePeakList(const std::string& path) {
    const SpectrumRecord* record = currentOpenRecord();
    // The list is added to the end of a file that already holds some.
    std::string text;
    // A path without a regular file starts from an empty text, so the list becomes the whole
    // content.
    if (os::isRegularFile(path)) {
        const os::TextFileStatus read = os::readCappedTextFile(path, text, kMaxPeakListBytes);
        // A file that cannot be read whole ends the save here. Going on would replace its earlier
        // lists with the new one alone.
        if (read != os::TextFileStatus::Read) {
            ui::messagePopup("File Error",
                             "Could not read the file " + path + ": " + os::textFileRefusal(read, errno));
            return -1;
        }
    }
    text += peakListText(record != nullptr ? record->path : std::string());
    os::AtomicFileWriter writer;
    if (writer.open(path) != 0 || !writer.write(text) || writer.commit() != 0) {
        showFileWriteError(path, writer.failureCause());
        return -1;
    }
    // Printed as text; a print into a PDF file that failed (a full disk) says so like a write.
    std::string printFile;
    // Cleared so that a cause read after the print comes from this print and not from an earlier
    // write.
    os::clearWriteFailureCause();
    const int printed = ui::printTextFile(path, &printFile);
    // A print the user cancelled is not an error and brings no message.
    if (printed < 0 && printed != ui::UIE_CANCELLED) {
        if (!printFile.empty())
            showFileWriteError(printFile, os::lastWriteFailureCause());
        else
            ui::messagePopup("Print Error", "Could not print the file " + path + ".");
    }
    // The list is already in the file at this point, so a failed print does not make the save
    // fail.
    return 0;
}

// Prepares and shows the result panel without starting a run, which waits for the Start button.
void thrashMenuCommand() {
    if (currentSlotOrRefuse() == nullptr)
        return;
    loadMassDeterminationPanels();
    if (gClusterResultPanel <= 0)
        return;
    ui::setCtrlVisible(gClusterResultPanel, VIEWCLUSTER_START, true);
    ui::setCtrlVisible(gClusterResultPanel, VIEWCLUSTER_STOP, false);
    ui::setCtrlVisible(gClusterResultPanel, VIEWCLUSTER_FINISHED, false);
    ui::displayPanel(gClusterResultPanel);
}

void displayThrashPeaklistCommand() {
    loadThrashTable();
    if (gThrashTablePanel > 0)
        ui::displayPanel(gThrashTablePanel);
}

int ThrashCallback(int panel, int control, int event, void*, int, int) {
    // The running flag is tested as well as the control, because events handled during a run can
    // bring a second commit from Start.
    if (event != ui::EVENT_COMMIT || control != VIEWCLUSTER_START || gThrashRunning != 0)
        return 0;
    // Close and Start stay dimmed until the run returns, while Stop is the button left to use.
    ui::setCtrlDimmed(panel, VIEWCLUSTER_CLOSE, true);
    ui::setCtrlDimmed(panel, VIEWCLUSTER_START, true);
    ui::setCtrlVisible(panel, VIEWCLUSTER_STOP, true);
    ui::setCtrlVisible(panel, VIEWCLUSTER_FINISHED, false);
    // Returns only when the run is over, so the lines below restore the buttons at the right
    // moment. WrapUpThrash has by then hidden Stop and shown the finished mark.
    thrash();
    ui::setCtrlDimmed(panel, VIEWCLUSTER_CLOSE, false);
    ui::setCtrlDimmed(panel, VIEWCLUSTER_START, false);
    return 0;
}

int SilentCallback(int, int control, int event, void*, int, int) {
    // Only raises the flag. The run reads it through its sink and ends by itself, so nothing is
    // torn down while it is still working.
    if (event == ui::EVENT_COMMIT && control == VIEWCLUSTER_STOP)
        gThrashStop = 1;
    return 0;
}

int PeakCallback(int panel, int control, int event, void*, int eventData1, int) {
    // A change of the active cell is not a commit, so it must be handled before the filter below
    // would drop it.
    if (control == VIEWTHRASH_TABLE && event == ui::EVENT_ACTIVE_CELL_CHANGE) {
        selectThrashRow(eventData1);
        return 0;
    }
    if (event != ui::EVENT_COMMIT)
        return 0;
    switch (control) {
    case VIEWTHRASH_REPORT: {
        const SpectrumRecord* record = currentOpenRecord();
        // The report's name is built from the data path, so a record without one gets no report.
        if (record == nullptr || record->path.empty()) {
            ui::messagePopup(kOperatorError, kNoSpectrumChosen);
            return 0;
        }
        // The ending is added to the full file name: "clusters.dat" gives "clusters.dat.tpk".
        writeThrashReport(record->path + ".tpk");
        break;
    }
    case VIEWTHRASH_DELETE: {
        int row = 0;
        int column = 0;
        ui::getActiveTableCell(panel, VIEWTHRASH_TABLE, row, column);
        // Checked before the question is asked, so the user is not asked about a row that does not
        // exist.
        if (row < 1 || row > tableRows())
            return 0;
        char text[128];
        std::snprintf(text, sizeof text, "Are you sure you want to delete\n row %i?", row);
        if (ui::confirmPopup("Delete Row", text) == 1)
            deleteThrashRow(row);
        break;
    }
    case VIEWTHRASH_SAVEPKL: {
        std::string path;
        // The answer must be positive and the path not empty. A cancelled dialog writes nothing.
        if (FileSelectPopupinThread(path, "Save Peaklist", "*.pkl", "*.pkl", ui::VAL_SAVE_BUTTON) > 0 &&
            !path.empty())
            savePeakList(path);
        break;
    }
    case VIEWTHRASH_CLOSE:
        // Hidden and not discarded, so the rows are still there when the panel is shown again.
        ui::hidePanel(panel);
        break;
    default:
        break;
    }
    return 0;
}

int PeakClose(int panel, int event, void*, int, int) {
    // The window's own close box does the same as the Close button and keeps the rows.
    if (event == ui::EVENT_CLOSE)
        ui::hidePanel(panel);
    return 0;
}

int MassCallback(int, int control, int event, void*, int, int) {
    // Runs before the event filter, so any event on these controls brings the buttons up to date
    // with rows deleted or added in the table.
    dimStepButtons();
    if (event != ui::EVENT_COMMIT)
        return 0;
    switch (control) {
    case VIEWCLUSTER_STOP:
        gThrashStop = 1;
        break;
    case VIEWCLUSTER_NEXT:
        stepThrashRow(1);
        break;
    case VIEWCLUSTER_PREVIOUS:
        stepThrashRow(-1);
        break;
    case VIEWCLUSTER_ADD:
        addClusterToTable();
        break;
    case VIEWCLUSTER_CLOSE:
        closeClusterResultPanel();
        break;
    default:
        break;
    }
    return 0;
}
