/*
 * Runs a peak pick on a spectrum record and shows the result in the two peak-list panels. A
 * command first checks for a current spectrum, copies the options panel into the global settings,
 * loads fresh panels and then picks. The pick functions build their options from those settings
 * and not from the panel argument, so the settings must be taken first. All picks end in
 * pickAndList, which lets pickPeaks fill the record and then rebuilds the rows from it. Redraw
 * refills the rows from the record without a new pick.
 */
#include "peaks/commands/peak_picker_commands.h"

#include <algorithm>

#include "peaks/commands/control_values.h"
#include "peaks/commands/peak_list.h"
#include "peaks/commands/peak_search_options.h"
#include "platform/os/c_locale.h"
#include "platform/os/trace.h"
#include "platform/ui/controls.h"
#include "platform/ui/event_loop.h"
#include "platform/ui/events.h"
#include "platform/ui/panels.h"
#include "platform/ui/popups.h"
#include "program/peaks_state.h"
#include "program/program_handles.h"
#include "program/setting_definitions.h"
#include "program/spectrum_state.h"
#include "windows/panel_placement.h"

#include "panels/roroziri.h"

namespace {

void tracePickStart(const SpectrumRecord& record, const PeakPickOptions& options) {
    os::trace("initMz = %f. finalMz = %f.\n", options.startMz, options.endMz);
    os::trace("NewTrevPeakPick:1817 overRideThrashNoiseCalculation = %i.\n", record.snOverride);
}

void tracePickEnd(const SpectrumRecord& record) {
    os::trace("oldSchoolIndex = %i. newSchoolIndex = %i. \n", static_cast<int>(record.pickFirstIndex),
              static_cast<int>(record.pickLastIndex));
    // At most ten peaks are traced: with 3 peaks k runs from 0 to 2, with 500 from 0 to 9.
    const int shown = std::min(record.peakCount, 10);
    for (int k = 0; k < shown; ++k) {
        const PeakRecord& p = record.peaks[static_cast<std::size_t>(k)];
        os::trace("peak %i freq = %f, abund = %f, and mz = %f.\n", k, p.frequency, p.abundance, p.mz);
    }
}

} // namespace

int FillPeaklist2Table(const SpectrumRecord& record, int count) {
    // The count is cut to what the record really holds: count 50 with peakCount 40 and 38 stored
    // peaks gives 38 rows, a negative count none.
    const int n =
        std::clamp(count, 0, std::min<int>(record.peakCount, static_cast<int>(record.peaks.size())));
    if (gPeakListPanel > 0) {
        // The seven columns are emptied and refilled together, because row i of each must stand
        // for the same peak.
        for (int column : {PEAKLIST_NUMBER, PEAKLIST_MZ, PEAKLIST_FREQUENCY, PEAKLIST_ABUNDANCE,
                           PEAKLIST_SCALED_ABUNDANCE, PEAKLIST_RP, PEAKLIST_SN})
            ui::clearListCtrl(gPeakListPanel, column);
        auto append = [](int column, const std::string& label, double value) {
            ui::insertListItem(gPeakListPanel, column, -1, label, ui::Value(value));
        };
        for (int k = 0; k < n; ++k) {
            const PeakRecord& p = record.peaks[static_cast<std::size_t>(k)];
            append(PEAKLIST_NUMBER, os::formatC("%i", k + 1), static_cast<double>(k + 1));
            // The label is the m/z but the value is the peak's position in the data, which
            // Update_Peaklist2 writes back into the record.
            append(PEAKLIST_MZ, os::formatC("%f", p.mz), p.position);
            append(PEAKLIST_FREQUENCY, os::formatC("%f", p.frequency), p.frequency);
            // Both abundance columns carry the absolute abundance as value; they differ in their
            // label alone, relative here and absolute in the next one.
            append(PEAKLIST_ABUNDANCE, os::formatC("%f", p.relAbundance), p.abundance);
            append(PEAKLIST_SCALED_ABUNDANCE, os::formatC("%f", p.abundance), p.abundance);
            // The label shows the resolving power while the value keeps the peak width, the
            // quantity that is written back to the record.
            append(PEAKLIST_RP, os::formatC("%f", p.resolvingPower), p.fwhm);
            append(PEAKLIST_SN, os::formatC("%f", p.sn), p.sn);
        }
    }
    if (gPeakList2Panel > 0) {
        ui::clearListCtrl(gPeakList2Panel, PEAKLIST2_NUMBER);
        const int decimals = peakListMzDecimals();
        const int frequencyDecimals = peakListFrequencyDecimals();
        const int abundanceDecimals = peakListAbundanceDecimals();
        const double scale = peakListScaleFactor();
        for (int k = 0; k < n; ++k) {
            const PeakRecord& p = record.peaks[static_cast<std::size_t>(k)];
            // The item's value is the zero-based peak index, one less than the number shown: the
            // first row reads 1 and holds 0. The scale factor changes the shown text alone; the
            // hidden columns keep the unscaled abundance.
            ui::insertListItem(gPeakList2Panel, PEAKLIST2_NUMBER, -1,
                               peakRowText(k + 1, p.mz, decimals, p.frequency, frequencyDecimals,
                                           p.relAbundance, abundanceDecimals, scale * p.abundance,
                                           abundanceDecimals, p.resolvingPower, p.sn),
                               ui::Value(k));
        }
        showTallestPeak(gPeakList2Panel, record, n);
    }
    return 0;
}

namespace {

// One pick with its options, its peaks listed and the list shown.
int pickAndList(SpectrumRecord& record, const PeakPickOptions& options) {
    tracePickStart(record, options);
    pickPeaks(record, options);
    tracePickEnd(record);
    // Runs also after a pick that found nothing, so that the rows of an earlier result are
    // cleared.
    FillPeaklist2Table(record, record.peakCount);
    if (gPeakList2Panel > 0)
        ui::displayPanel(gPeakList2Panel);
    return 0;
}

} // namespace

int NewTrevPeakPick2(std::array<SpectrumSlot, kSpectrumSlotCount>& slots, int slotIndex,
                     int /*optionsPanel*/) {
    if (slotIndex < 0 || slotIndex >= kSpectrumSlotCount)
        return -1;
    // The argument false selects the abundance finder; the S/N variants pass true.
    return pickAndList(slots[static_cast<std::size_t>(slotIndex)].spectrum,
                       peakPickOptionsFromSettings(false));
}

int NewTrevPeakPickSN(SpectrumRecord& record, int /*optionsPanel*/) {
    return pickAndList(record, peakPickOptionsFromSettings(true));
}

int NewTrevPeakPick(std::array<SpectrumSlot, kSpectrumSlotCount>& slots, int slotIndex,
                    int /*optionsPanel*/) {
    if (slotIndex < 0 || slotIndex >= kSpectrumSlotCount)
        return -1;
    PeakPickOptions options = peakPickOptionsFromSettings(true);
    // Set on the local options, so the next pick built from the settings does not inherit it.
    options.windowSnAlways = true;
    return pickAndList(slots[static_cast<std::size_t>(slotIndex)].spectrum, options);
}

int NewTrevPeakPickSN2(SpectrumRecord& record, int /*optionsPanel*/) {
    PeakPickOptions options = peakPickOptionsFromSettings(true);
    // The switch and the notch list are cleared in this copy; the notches stored in the settings
    // stay for other picks.
    options.useExclude = false;
    options.notches.clear();
    return pickAndList(record, options);
}

// Clears the visible rows alone: the hidden columns and the record's peaks stay. The wait takes
// place even when no panel is loaded.
int ClearPeaklist2() {
    if (gPeakList2Panel > 0)
        ui::clearListCtrl(gPeakList2Panel, PEAKLIST2_NUMBER);
    ui::delay(1.0);
    return 0;
}

int reloadPeakListPanels() {
    if (gPeakListPanel > 0)
        ui::discardPanel(gPeakListPanel);
    if (gPeakList2Panel > 0)
        ui::discardPanel(gPeakList2Panel);
    loadPeakListPanelPair();
    // The panels are used as a pair, so one that loaded without the other is discarded and both
    // handles become 0, which the "> 0" tests elsewhere take as not loaded.
    if (gPeakListPanel <= 0 || gPeakList2Panel <= 0) {
        if (gPeakListPanel > 0)
            ui::discardPanel(gPeakListPanel);
        if (gPeakList2Panel > 0)
            ui::discardPanel(gPeakList2Panel);
        gPeakListPanel = 0;
        gPeakList2Panel = 0;
        return -1;
    }
    placePeakListPanel(gPeakList2Panel);
    enableKendrickButton(gPeakList2Panel);
    return 0;
}

namespace {

// The commands need a current spectrum; without one they say so, as the menu commands do.
SpectrumRecord* currentRecordOrMessage() {
    SpectrumRecord* record = currentSpectrumRecord();
    if (record == nullptr)
        ui::messagePopup("Operator Error", "No Spectrum Chosen");
    return record;
}

} // namespace

void newFindPeaks(int optionsPanel) {
    if (currentRecordOrMessage() == nullptr)
        return;
    if (peaks_detail::readIntControl(optionsPanel, ANALYZE_ACLOSE, 0) != 0)
        ui::hidePanel(optionsPanel);
    takePeakSearchSettings(optionsPanel);
    // The clock starts before the panels are loaded, so the reported time covers loading them as
    // well as the pick.
    gPeakSearchStartTime = ui::timer();
    if (reloadPeakListPanels() != 0)
        return;
    NewTrevPeakPick2(gSpectrumSlots, gCurrentSlot, optionsPanel);
    gPeakSearchEndTime = ui::timer();
    const SpectrumRecord* record = currentSpectrumRecord();
    const int found = record != nullptr ? record->peakCount : 0;
    // With 12 peaks in 0.85 s the report reads "New Peaklist Analysis revealed 12 peaks in
    // 0.850000 seconds."
    ui::setCtrlVal(gPeakList2Panel, PEAKLIST2_PEAKSREPORT,
                   os::formatC("New Peaklist Analysis revealed %i peaks in %f seconds.", found,
                               gPeakSearchEndTime - gPeakSearchStartTime));
}

int NewFindPeaksCallback(int panel, int /*control*/, int event, void* /*callbackData*/, int /*eventData1*/,
                         int /*eventData2*/) {
    if (event == ui::EVENT_COMMIT)
        newFindPeaks(panel);
    return 0;
}

// Follows the steps of newFindPeaks with the simple finder, but takes no times and writes no
// report.
int NewFindPeaksSNCallback(int panel, int /*control*/, int event, void* /*callbackData*/, int /*eventData1*/,
                           int /*eventData2*/) {
    if (event != ui::EVENT_COMMIT)
        return 0;
    SpectrumRecord* record = currentRecordOrMessage();
    if (record == nullptr)
        return 0;
    if (peaks_detail::readIntControl(panel, ANALYZE_ACLOSE, 0) != 0)
        ui::hidePanel(panel);
    takePeakSearchSettings(panel);
    if (reloadPeakListPanels() != 0)
        return 0;
    NewTrevPeakPickSN(*record, panel);
    return 0;
}

int RedrawPeaklist_callback(int panel, int control, int event, void* /*callbackData*/, int /*eventData1*/,
                            int /*eventData2*/) {
    if (event != ui::EVENT_COMMIT)
        return 0;
    // Must come before the refill, which writes to the current list's panels and reads the current
    // record. When the list's window is closed the control is just set back to 0.
    if (!makePeakListCurrent(panel)) {
        ui::setCtrlVal(panel, control, 0);
        return 0;
    }
    // The emptied table is drawn and stays empty for a second before the rows return. The refill
    // reads decimals and scale factor again, so changes to them show up here.
    ui::clearListCtrl(panel, PEAKLIST2_NUMBER);
    ui::processDrawEvents();
    ui::delay(1.0);
    if (const SpectrumRecord* record = currentSpectrumRecord())
        FillPeaklist2Table(*record, record->peakCount);
    ui::setCtrlVal(panel, control, 0);
    ui::processDrawEvents();
    return 0;
}
