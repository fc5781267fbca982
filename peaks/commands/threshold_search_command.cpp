#include "peaks/commands/threshold_search_command.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "peaks/commands/peak_list.h"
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

// The hidden columns of PEAKLIST and the rows of PEAKLIST2 for the record's peak list as the
// search left it: the relative abundance and the resolving power are the record's own (100 %
// the largest peak of the list; the width at half the fitted height), the values the list's
// redraw, the HD helper and the peak-list files show, and the abundance scaled by scaleFactor.
void listPeaks(const SpectrumRecord& record, int listPanel, int list2Panel, double scaleFactor,
               const ListForm& form) {
    auto append = [listPanel](int column, const std::string& label, double value) {
        ui::insertListItem(listPanel, column, -1, label, ui::Value(value));
    };
    const int n = std::min<int>(record.peakCount, static_cast<int>(record.peaks.size()));
    for (int j = 0; j < n; ++j) {
        const PeakRecord& p = record.peaks[static_cast<std::size_t>(j)];
        append(PEAKLIST_ABUNDANCE, os::formatC("%f", p.relAbundance), p.abundance);
        append(PEAKLIST_SCALED_ABUNDANCE, os::formatC("%f", scaleFactor * p.abundance), p.abundance);
        append(PEAKLIST_MZ, os::formatC("%f", p.mz), p.position);
        append(PEAKLIST_RP, os::formatC("%f", p.resolvingPower), p.fwhm);
        append(PEAKLIST_FREQUENCY, os::formatC("%f", p.frequency), p.frequency);
        append(PEAKLIST_SN, os::formatC("%f", p.sn), p.sn);
    }
    for (int k = 1; k <= n; ++k)
        append(PEAKLIST_NUMBER, os::formatC("%i", k), static_cast<double>(k));
    if (!form.rows)
        return;

    const int mzDecimals = peakListMzDecimals();
    const int frequencyDecimals = form.fixedDecimals ? 2 : peakListFrequencyDecimals();
    const int abundanceDecimals = form.fixedDecimals ? 4 : peakListAbundanceDecimals();
    for (int j = 0; j < n; ++j) {
        const PeakRecord& p = record.peaks[static_cast<std::size_t>(j)];
        ui::insertListItem(list2Panel, PEAKLIST2_NUMBER, -1,
                           peakRowText(j + 1, p.mz, mzDecimals, p.frequency, frequencyDecimals,
                                       p.relAbundance, abundanceDecimals, scaleFactor * p.abundance,
                                       abundanceDecimals, p.resolvingPower, p.sn),
                           ui::Value(j + 1));
    }
}

// The peaks of a search already run on record, shown in form. The search's result changes
// no setting: a record that gave its own noise stood for a whole-region estimate in this
// search only.
int showSearchResult(const SpectrumRecord& record, const ThresholdSearchResult& result, int listPanel,
                     int list2Panel, const ListForm& form) {
    listPeaks(record, listPanel, list2Panel, peakListScaleFactor(), form);
    return static_cast<int>(result.peaks.size());
}

// The search with the peak-search settings, shown in form; the record keeps the range and
// the thresholds the search used as those of its last pick.
int searchAndList(SpectrumRecord& record, int listPanel, int list2Panel, bool swapReversedRegions,
                  const ListForm& form) {
    // Events are processed during the search: nothing may close the window or free its data.
    const ui::BusyGuard busy;

    ThresholdSearchOptions options = thresholdSearchOptionsFromSettings();
    // Without a current spectrum window the range is searched whole.
    if (gCurrentSlot == -1)
        options.notches.clear();
    options.swapReversedRegions = swapReversedRegions;

    const float reference = referenceMaximum();
    ui::setCtrlVal(list2Panel, PEAKLIST2_TALLPEAK, static_cast<double>(reference));

    PopupSink sink;
    const ThresholdSearchResult result = searchPeaksByThresholds(record, options, sink);
    recordThresholdSearch(record, options, result);
    return showSearchResult(record, result, listPanel, list2Panel, form);
}

} // namespace

void recordThresholdSearch(SpectrumRecord& record, const ThresholdSearchOptions& options,
                           const ThresholdSearchResult& result) {
    record.pickStartMz = options.startMz;
    record.pickEndMz = options.endMz;
    // A relative search's thresholds in sample units would be those of its first region only.
    const bool fromNoise = options.bySn || (options.snFullWidth && !result.givenNoise);
    record.pickPeakThreshold = fromNoise ? result.peakThreshold : options.peakThreshold;
    record.pickNoiseThreshold = fromNoise ? result.noiseThreshold : options.noiseThreshold;
}

void loadPeakListPanels() {
    loadPeakListPanelPair();
    placePeakListPanel(gPeakList2Panel);
    enableKendrickButton(gPeakList2Panel);
}

int listThresholdPeaks(const SpectrumRecord& record, const ThresholdSearchResult& result, int listPanel,
                       int list2Panel) {
    const float reference = referenceMaximum();
    ui::setCtrlVal(list2Panel, PEAKLIST2_TALLPEAK, static_cast<double>(reference));
    return showSearchResult(record, result, listPanel, list2Panel, ListForm{});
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
