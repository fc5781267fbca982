/*
 * Shows a peak list as a table with the m/z spacing between neighbouring rows and an
 * abundance-weighted mean m/z, and lets the user delete checked rows. HDHelp builds the panel from
 * the hidden peak columns and the record; HDHelp_Delete shrinks both and then has HDHelp build it
 * again. Table row, column index and index in record.peaks must stay in step, because deletion
 * uses one index for all three. The callbacks make the panel's own list current before working on
 * it, since the column panel, record and slot are shared globals.
 */
#include "peaks/commands/hd_helper.h"

#include <algorithm>
#include <string>
#include <vector>

#include "peaks/commands/peak_list.h"
#include "peaks/profile_picker.h"
#include "platform/os/c_locale.h"
#include "platform/ui/callbacks.h"
#include "platform/ui/controls.h"
#include "platform/ui/events.h"
#include "platform/ui/panels.h"
#include "platform/ui/status_codes.h"
#include "program/program_handles.h"
#include "program/spectrum_slots.h"
#include "program/spectrum_state.h"
#include "spectrum/calibration_law.h"

#include "panels/roroziri.h"

namespace {

// These parallel lists hold one peak per index, so a deletion has to hit every one of them or the
// later rows would mix values of different peaks.
constexpr int kPeakColumns[] = {PEAKLIST_NUMBER,    PEAKLIST_MZ, PEAKLIST_FREQUENCY,
                                PEAKLIST_ABUNDANCE, PEAKLIST_SN, PEAKLIST_SCALED_ABUNDANCE,
                                PEAKLIST_RP};

// Row counts from 0. A missing panel or unreadable cell gives 0, which adds no weight to the mean
// when it is the abundance.
double columnValue(int column, int row) {
    double value = 0.0;
    if (gPeakListPanel <= 0 || ui::getValueFromIndex(gPeakListPanel, column, row, value) != ui::UIE_OK)
        return 0.0;
    return value;
}

int columnRows() {
    int rows = 0;
    if (gPeakListPanel <= 0 || ui::getNumListItems(gPeakListPanel, PEAKLIST_NUMBER, rows) != ui::UIE_OK)
        return 0;
    return rows;
}

// The peak list's decimals (m/z, frequency, abundances) apply, as in PEAKLIST2.
std::string helperRowText(int number, double mz, double difference, double frequency, double relAbundance,
                          double scaledAbundance, double resolvingPower) {
    std::string text;
    auto field = [&text](int pixel, const std::string& value) {
        text += ui::listColumnCode(pixel, 'c');
        text += value;
    };
    const int abundanceDecimals = peakListAbundanceDecimals();
    field(20, os::formatC("%i", number));
    field(100, os::formatC("%.*f", peakListMzDecimals(), mz));
    // The spacing keeps four decimals whatever the m/z setting is.
    field(180, os::formatC("%.4f", difference));
    field(300, os::formatC("%.*f", peakListFrequencyDecimals(), frequency));
    field(410, os::formatC("%.*f", abundanceDecimals, relAbundance));
    field(510, os::formatC("%.*f", abundanceDecimals, scaledAbundance));
    field(610, os::formatC("%.0f", resolvingPower));
    return text;
}

} // namespace

void HDHelp(int rowCount, const SpectrumRecord& record) {
    // The old panel goes first, so a handle to it that a caller still holds is dead once this
    // returns.
    if (gHdHelperPanel > 0)
        ui::discardPanel(gHdHelperPanel);
    gHdHelperPanel = ui::loadPanel(0, "roroziri.uir", HDHELPER);
    if (gHdHelperPanel <= 0)
        return;
    notePeakListOfPanel(gHdHelperPanel); // its rows are the current list's
    const double scale = peakListScaleFactor();
    // Limits the rows to what the columns hold: a rowCount of 12 with 10 column rows shows 10.
    const int rows = std::min(rowCount, columnRows());
    double previous = 0.0;
    double weighted = 0.0;
    double weights = 0.0;
    for (int r = 1; r <= rows; ++r) {
        const int row = r - 1;
        const double column = columnValue(PEAKLIST_MZ, row);
        // A vendor RAW spectrum's column holds the m/z itself; others hold the data point.
        const double mz = record.fileType == kFileTypeThermoRaw
                              ? column
                              : readListPeakMz(record, row).value_or(SPt_tomass(column, record));
        // Spacing follows list order, so it is negative where m/z falls; the first row has no
        // predecessor and shows 0.
        const double difference = r == 1 ? 0.0 : mz - previous;
        previous = mz;
        const double abundance = columnValue(PEAKLIST_ABUNDANCE, row);
        // The relative abundance and resolving power are the peak record's, as the peak list
        // and its files show them; a row without a record takes them from the columns.
        const bool held = row < std::min<int>(record.peakCount, static_cast<int>(record.peaks.size()));
        const PeakRecord* peak = held ? &record.peaks[static_cast<std::size_t>(row)] : nullptr;
        const double relative = peak ? peak->relAbundance : abundance * 100.0 / referenceMaximum();
        const double resolvingPower =
            peak ? peak->resolvingPower : peakResolvingPower(mz, columnValue(PEAKLIST_RP, row));
        ui::insertListItem(gHdHelperPanel, HDHELPER_NUMBER, -1,
                           helperRowText(r, mz, difference, columnValue(PEAKLIST_FREQUENCY, row), relative,
                                         scale * abundance, resolvingPower),
                           ui::Value(0));
        // Weighted by the abundance, to which every relative abundance is proportional.
        weighted += mz * abundance;
        weights += abundance;
    }
    // Peaks at m/z 100 and 200 with abundances 1 and 3 give 700 / 4 = 175. An empty list or zero
    // total abundance shows 0 instead of dividing by zero.
    ui::setCtrlVal(gHdHelperPanel, HDHELPER_COM, weights != 0.0 ? weighted / weights : 0.0);
    ui::displayPanel(gHdHelperPanel);
}

void HDHelp_Delete(int panel, SpectrumRecord& record) {
    int n = 0;
    ui::getNumListItems(panel, HDHELPER_NUMBER, n);
    // The index advances only past unchecked rows, because a deletion moves the next row into
    // place k. With rows 1 and 2 of four checked, both are deleted at k = 1 and the loop ends with
    // n = 2.
    for (int k = 0; k < n;) {
        bool checked = false;
        ui::isListItemChecked(panel, HDHELPER_NUMBER, k, checked);
        if (!checked) {
            ++k;
            continue;
        }
        record.peakCount = std::max(record.peakCount - 1, 0);
        ui::deleteListItem(panel, HDHELPER_NUMBER, k, 1);
        if (gPeakListPanel > 0)
            for (const int column : kPeakColumns)
                ui::deleteListItem(gPeakListPanel, column, k, 1);
        // Every other record stays as it was, its m/z included: a list read back from a file
        // or picked against an x array has no data point to compute it from.
        const std::size_t held = record.peaks.size();
        // A row beyond the stored peaks has no record to drop; only the lists and the count
        // shrink.
        if (static_cast<std::size_t>(k) < held) {
            auto kept = sig::Array<PeakRecord>::zeros(held - 1);
            for (std::size_t i = 0, j = 0; i < held; ++i)
                if (i != static_cast<std::size_t>(k))
                    kept[j++] = record.peaks[i];
            record.peaks = std::move(kept);
        }
        --n;
    }
    // Rebuilding renumbers the rows and recomputes the spacings: 500, 501, 502 without the middle
    // peak shows 2. It also discards the old helper panel, so the next call reads the new handle
    // from the global instead of using panel.
    HDHelp(n, record);
    Update_Peaklist2(gHdHelperPanel, gCurrentSlot);
}

int HDHelpCallback(int panel, int control, int event, void*, int, int) {
    if (event != ui::EVENT_COMMIT)
        return 0;
    // Closing needs no list, so it works even when the panel's list cannot be made current; the
    // other buttons then do nothing.
    if (control != HDHELPER_CLOSE && !makePeakListOfPanelCurrent(panel))
        return 0;
    switch (control) {
    case HDHELPER_CLOSE:
        ui::discardPanel(panel);
        gHdHelperPanel = 0;
        break;
    case HDHELPER_DELETE:
        if (SpectrumRecord* record = currentOpenRecord())
            HDHelp_Delete(panel, *record);
        break;
    case HDHELPER_SAVE:
        if (gPeakList2Panel > 0)
            saveCurrentPeakListAs(false);
        break;
    default:
        break;
    }
    return 0;
}

int HDPanelCallback(int panel, int event, void*, int, int) {
    if (event != ui::EVENT_CLOSE)
        return 0;
    // Done while the panel still exists, since its handle is what identifies the list. The result
    // decides below whether the peak list is refreshed, so a different current list is not
    // redrawn.
    const bool ownList = makePeakListOfPanelCurrent(panel);
    ui::discardPanel(panel);
    if (panel == gHdHelperPanel)
        gHdHelperPanel = 0;
    if (ownList && gPeakList2Panel > 0)
        Update_Peaklist2(gPeakList2Panel, gCurrentSlot);
    return 0;
}

void registerHdHelperCallbacks() {
    ui::registerControlCallback("HDHelpCallback", HDHelpCallback);
    ui::registerPanelCallback("HDPanelCallback", HDPanelCallback);
}
