#include "peaks/commands/threshold_search_command.h"

#include <cstdio>
#include <string>

#include "peaks/commands/peak_list.h"
#include "peaks/commands/peak_search_options.h"
#include "peaks/profile_picker.h"
#include "platform/os/c_locale.h"
#include "platform/ui/controls.h"
#include "platform/ui/event_loop.h"
#include "platform/ui/panels.h"
#include "platform/ui/popups.h"
#include "program/peaks_state.h"
#include "program/popup_sink.h"
#include "program/program_handles.h"
#include "program/spectrum_state.h"
#include "windows/panel_placement.h"

#include "panels/roroziri.h"

namespace {

// How the three forms of the search show their peaks.
struct ListForm {
    bool fixedDecimals = false; // table frequencies with 2 decimals, abundances with 4
    bool rows = true;           // rows in PEAKLIST2
};

// The hidden columns of PEAKLIST and the rows of PEAKLIST2 for the peaks of a search, with
// abundances relative to reference and scaled by scaleFactor.
void listPeaks(const std::vector<ThresholdPeak>& peaks, int listPanel, int list2Panel, double reference,
               double scaleFactor, const ListForm& form) {
    auto append = [listPanel](int column, const std::string& label, double value) {
        ui::insertListItem(listPanel, column, -1, label, ui::Value(value));
    };
    for (const ThresholdPeak& peak : peaks) {
        append(PEAKLIST_ABUNDANCE, os::formatC("%f", 100.0 * peak.height / reference), peak.height);
        append(PEAKLIST_SCALED_ABUNDANCE, os::formatC("%f", scaleFactor * peak.height), peak.height);
        append(PEAKLIST_MZ, os::formatC("%f", peak.mz), peak.position);
        append(PEAKLIST_RP, os::formatC("%f", peakResolvingPower(peak.mz, peak.tableWidth)), peak.tableWidth);
        append(PEAKLIST_FREQUENCY, os::formatC("%f", peak.frequency), peak.frequency);
        append(PEAKLIST_SN, os::formatC("%f", peak.sn), peak.sn);
    }
    const int n = static_cast<int>(peaks.size());
    for (int k = 1; k <= n; ++k)
        append(PEAKLIST_NUMBER, os::formatC("%i", k), static_cast<double>(k));
    if (!form.rows)
        return;

    const int mzDecimals = peakListMzDecimals();
    const int frequencyDecimals = form.fixedDecimals ? 2 : peakListFrequencyDecimals();
    const int abundanceDecimals = form.fixedDecimals ? 4 : peakListAbundanceDecimals();
    for (int j = 0; j < n; ++j) {
        const ThresholdPeak& peak = peaks[static_cast<std::size_t>(j)];
        ui::insertListItem(list2Panel, PEAKLIST2_NUMBER, -1,
                           peakRowText(j + 1, peak.mz, mzDecimals, peak.frequency, frequencyDecimals,
                                       100.0 * peak.height / reference, abundanceDecimals,
                                       scaleFactor * peak.height, abundanceDecimals,
                                       peakResolvingPower(peak.mz, peak.tableWidth), peak.sn),
                           ui::Value(j + 1));
    }
}

int showSearchResult(const ThresholdSearchResult& result, int listPanel, int list2Panel, float reference,
                     const ListForm& form) {
    if (result.givenNoise)
        gPeakSnFullWidth = 1;
    listPeaks(result.peaks, listPanel, list2Panel, static_cast<double>(reference), peakListScaleFactor(),
              form);
    return static_cast<int>(result.peaks.size());
}

// The search with the settings and the notches of the options panel, shown in form.
int searchAndList(SpectrumRecord& record, int listPanel, int list2Panel, bool swapReversedRegions,
                  const ListForm& form) {
    // Events are processed during the search: nothing may close the window or free its data.
    const ui::BusyGuard busy;

    ThresholdSearchOptions options = thresholdSearchOptionsFromSettings();
    if (gCurrentSlot != -1)
        options.notches = readExcludeNotches(gPeakSearchPanel);
    options.swapReversedRegions = swapReversedRegions;

    const float reference = referenceMaximum();
    ui::setCtrlVal(list2Panel, PEAKLIST2_TALLPEAK, static_cast<double>(reference));

    PopupSink sink;
    const ThresholdSearchResult result = searchPeaksByThresholds(record, options, sink);
    return showSearchResult(result, listPanel, list2Panel, reference, form);
}

} // namespace

void loadPeakListPanels() {
    gPeakListPanel = ui::loadPanel(0, "roroziri.uir", PEAKLIST);
    gPeakList2Panel = ui::loadPanel(0, "roroziri.uir", PEAKLIST2);
    placePeakListPanel(gPeakList2Panel);
    enableKendrickButton(gPeakList2Panel);
}

int listThresholdPeaks(const ThresholdSearchResult& result, int listPanel, int list2Panel) {
    const float reference = referenceMaximum();
    ui::setCtrlVal(list2Panel, PEAKLIST2_TALLPEAK, static_cast<double>(reference));
    return showSearchResult(result, listPanel, list2Panel, reference, ListForm{});
}

void finishPeakList(const SpectrumRecord& record, bool tellNoPeaks) {
    if (record.peakCount > 0) {
        ui::displayPanel(gPeakList2Panel);
    } else {
        if (tellNoPeaks)
            ui::messagePopup("Peak Find Results", "No Peaks Found in Search Region");
        ui::discardPanel(gPeakListPanel);
        ui::discardPanel(gPeakList2Panel);
        gPeakListPanel = 0;
        gPeakList2Panel = 0;
    }
    gPeakSearchEndTime = ui::timer();
    char report[160];
    std::snprintf(report, sizeof report, "Traditional Peaklist Analysis revealed %i peaks in %f seconds.",
                  record.peakCount, gPeakSearchEndTime - gPeakSearchStartTime);
    if (gPeakList2Panel > 0)
        ui::setCtrlVal(gPeakList2Panel, PEAKLIST2_PEAKSREPORT, report);
}

int FindPeaksReborn(SpectrumRecord& record, int listPanel, int list2Panel, int /*slot*/) {
    return searchAndList(record, listPanel, list2Panel, false, ListForm{});
}

int FindPeaks(SpectrumRecord& record, int listPanel, int list2Panel, int /*slot*/) {
    return searchAndList(record, listPanel, list2Panel, true, ListForm{true, true});
}

int FindPeaksNew(SpectrumRecord& record, int listPanel, int list2Panel, int /*slot*/) {
    return searchAndList(record, listPanel, list2Panel, false, ListForm{false, false});
}

double Interp_midmass(std::int64_t i, double h, const SpectrumRecord& record, int /*slot*/) {
    return interpolatedMidMass(i, h, record);
}
