#include "peaks/commands/commands.h"

#include "peaks/commands/control_values.h"
#include "peaks/commands/peak_list.h"
#include "peaks/commands/peak_picker_commands.h"
#include "peaks/commands/peak_search_options.h"
#include "peaks/commands/peaks_callbacks.h"
#include "peaks/commands/profile_peaks.h"
#include "peaks/commands/threshold_search_command.h"
#include "program/peaks_state.h"
#include "windows/panel_placement.h"

#include "program/program_handles.h"
#include "program/spectrum_slots.h"

#include "program/spectrum_state.h"
#include "spectrum/calibration_law.h"

#include "platform/ui/controls.h"
#include "platform/ui/event_loop.h"
#include "platform/ui/panels.h"
#include "platform/ui/popups.h"

#include "panels/roroziri.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr const char* kNotMassDomain = "Not in Mass/Frequency Domain\n Peak Finding Not Allowed";

bool peakDomain(std::int32_t domain) {
    return domain == kDomainFrequency || domain == kDomainFrequencyFile || domain == kDomainMassList;
}

// Sets the start (or the end) of the search range: the setting and the options panel that
// shows it.
void setSearchStart(double mz) {
    ui::setCtrlVal(gPeakSearchPanel, ANALYZE_FPSTART, mz);
    gPeakSearchStart =
        peaks_detail::readFloatControl(gPeakSearchPanel, ANALYZE_FPSTART, static_cast<float>(mz));
}
void setSearchEnd(double mz) {
    ui::setCtrlVal(gPeakSearchPanel, ANALYZE_FPEND, mz);
    gPeakSearchEnd = peaks_detail::readFloatControl(gPeakSearchPanel, ANALYZE_FPEND, static_cast<float>(mz));
}

// Lowers the search start to the m/z of the window's stored range end when the
// start lies beyond that end.
void limitSearchStart(const SpectrumSlot& slot, const SpectrumRecord& record) {
    if (std::lround(SMass_toPt(gPeakSearchStart, record)) > slot.setEnd)
        setSearchStart(SPt_tomass(slot.setEnd, record));
}

// Shows the peak-search panel; one that was hidden opens beside the current spectrum window.
void showSearchOptions() {
    bool visible = false;
    ui::getPanelVisible(gPeakSearchPanel, visible);
    if (!visible)
        placeOptionsPanel(gPeakSearchPanel);
    ui::displayPanel(gPeakSearchPanel);
}

} // namespace

// Analyze > Find Peak Options...: fills the search range from the spectrum and
// shows the peak-search panel.
void peakSearchOptionsCommand() {
    SpectrumSlot* slot = currentSlotOrRefuse();
    if (!slot)
        return;
    SpectrumRecord& record = slot->spectrum;
    if (slot->xAxisMode == kAxisPeakList) {
        FillInPeakPanel(record);
        return;
    }
    if (!peakDomain(record.domain)) {
        ui::messagePopup(kOperatorError, kNotMassDomain);
        return;
    }
    if (slot->xAxisMode == kAxisFrequency) {
        ui::messagePopup("Error Message", "Frequency domain peak finding not available now.");
        return;
    }
    if (record.domain == kDomainMassList) {
        ui::setCtrlVal(gPeakSearchPanel, ANALYZE_SCALE, 1.0);
        gPeakSearchRangeChosen = 1;
        if (gPeakSearchStart < slot->setStart)
            setSearchStart(slot->setStart);
        if (record.xData && record.xData.size() > 0 && record.xData[0] > gPeakSearchStart)
            setSearchStart(record.xData[0]);
        showSearchOptions();
    } else if (record.domain == kDomainFrequencyFile) {
        ui::setCtrlVal(gPeakSearchPanel, ANALYZE_SCALE, 1.0);
        double lowMass = 0.0;
        double highMass = 0.0;
        if (record.lowFreq > 0.0 && record.highFreq > 0.0) {
            lowMass = twoTermMass(record, record.lowFreq);
            highMass = twoTermMass(record, record.highFreq);
            record.initialFrequency = std::min(record.lowFreq, record.highFreq);
            record.finalFrequency = std::max(record.lowFreq, record.highFreq);
        } else {
            // The file gave no excitation band (its frequencies hold the "no value" mark):
            // the search range is the spectrum's stored range instead of m/z values
            // computed from the mark, which lie far outside the data.
            lowMass = SPt_tomass(slot->setEnd, record);
            highMass = SPt_tomass(slot->setStart, record);
        }
        setSearchStart(std::min(lowMass, highMass));
        setSearchEnd(std::max(lowMass, highMass));
        gPeakSearchRangeChosen = 1;
        limitSearchStart(*slot, record);
        showSearchOptions();
    }
}

// Analyze > Find Peaks: picks the peaks of the spectrum over the search range
// of the peak-search panel and shows the peak list.
void findPeaksCommand() {
    SpectrumSlot* slot = currentSlotOrRefuse();
    if (!slot)
        return;
    SpectrumRecord& record = commandRecord(*slot);
    if (slot->xAxisMode == kAxisPeakList) {
        FillInPeakPanel(record);
        return;
    }
    if (!peakDomain(record.domain)) {
        ui::messagePopup(kOperatorError, kNotMassDomain);
        return;
    }
    if (slot->xAxisMode != kAxisMz && slot->xAxisMode != kAxisXArray) {
        if (slot->xAxisMode == kAxisFrequency)
            ui::messagePopup("Error Message", "Frequency domain peak finding not available now.");
        return;
    }
    WaitCursorScope wait;
    if (gPeakListPanel > 0) {
        ui::discardPanel(gPeakListPanel);
        ui::discardPanel(gPeakList2Panel);
    }
    if (gPeakSearchRangeChosen == 0) {
        takePeakSearchSettings(gPeakSearchPanel);
        gPeakSearchRangeChosen = 1;
        limitSearchStart(*slot, record);
        newFindPeaks(gPeakSearchPanel);
    }
    // The report tells the time of this search: not since a search button was pressed,
    // nor of the New PeakPick run above, which reports its own.
    gPeakSearchStartTime = ui::timer();
    loadPeakListPanels();
    if (slot->xAxisMode == kAxisXArray) {
        record.pickStartMz = static_cast<double>(gPeakSearchStart);
        record.pickEndMz = static_cast<double>(gPeakSearchEnd);
        record.pickPeakThreshold = static_cast<double>(gPeakRelThreshold);
        record.pickNoiseThreshold = static_cast<double>(gPeakNoiseThreshold);
        record.peakCount = FindPeaksProfile(record, gPeakListPanel, gPeakList2Panel);
    } else {
        // The search keeps the range and the thresholds it used in the record.
        record.peakCount = FindPeaksReborn(record, gPeakListPanel, gPeakList2Panel, gCurrentSlot);
    }
    finishPeakList(record, true);
}

void registerPeaksCommands() {
    registerPeaksCallbacks();
}
