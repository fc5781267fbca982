/*
 * Turns picked peaks into rows of the two peak-list panels and into the record's peak list.
 * FindPeaksProfile picks on the record's arrays and passes the result to fillProfilePeakList,
 * which appends to panels the caller has already loaded. FillInPeakPanel goes the other way: it
 * starts from the peaks already in the record and loads a new panel pair itself, keeping the
 * handles in gPeakListPanel and gPeakList2Panel. PeakIndexChangeCallback then keeps the columns of
 * a filled panel on the same row.
 */
#include "peaks/commands/profile_peaks.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "peaks/commands/peak_list.h"
#include "peaks/profile_picker.h"
#include "platform/os/c_locale.h"
#include "platform/ui/callbacks.h"
#include "platform/ui/controls.h"
#include "platform/ui/events.h"
#include "platform/ui/panels.h"
#include "platform/ui/popups.h"
#include "platform/ui/status_codes.h"
#include "program/peaks_state.h"
#include "program/program_handles.h"
#include "windows/panel_placement.h"

#include "panels/roroziri.h"

namespace {

// The seven peak columns of PEAKLIST, in the order a chosen row is passed on.
constexpr int kPeakColumns[] = {PEAKLIST_NUMBER, PEAKLIST_MZ,        PEAKLIST_ABUNDANCE,
                                PEAKLIST_RP,     PEAKLIST_FREQUENCY, PEAKLIST_SCALED_ABUNDANCE,
                                PEAKLIST_SN};

// A row carries two things: the label is the text shown, the value is what getValueFromIndex hands
// back later. They may differ, so a change to one need not touch the other.
void appendColumnItem(int panel, int column, const std::string& label, double value) {
    ui::insertListItem(panel, column, -1, label, ui::Value(value));
}

} // namespace

int FindPeaksProfile(SpectrumRecord& record, int listPanel, int list2Panel) {
    const ThresholdSearchOptions settings = thresholdSearchOptionsFromSettings();
    const float reference = referenceMaximum();

    ProfilePickOptions options;
    // The window in either order; the settings keep the order the user gave.
    options.searchStart = std::min(settings.startMz, settings.endMz);
    options.searchEnd = std::max(settings.startMz, settings.endMz);
    options.apexThreshold = static_cast<float>(settings.peakThreshold);
    options.riseThreshold = static_cast<float>(settings.noiseThreshold);
    options.relative = settings.relative;
    options.maxAbundance = reference;
    options.minWidth = settings.minWidth;
    // The shorter of the two lengths wins, so the span never runs past the samples: a pointCount
    // of 1000 with 800 samples gives 800, and a negative pointCount gives 0. The x and S/N spans
    // keep their full lengths and are not cut to n.
    const std::size_t n =
        std::min(record.samples.size(), static_cast<std::size_t>(std::max(record.pointCount, 0)));
    const std::span<const float> y(record.samples.data(), n);
    const std::span<const double> x(record.xData.data(), record.xData.size());
    const std::span<const float> sn(record.snArray.data(), record.snArray.size());
    const std::vector<ProfilePeak> peaks = pickProfilePeaks(y, x, sn, options);
    return fillProfilePeakList(record, listPanel, list2Panel, peaks);
}

// Appends without clearing, so the panels must arrive empty, whereas the record's peak list is
// replaced outright. It leaves record.peakCount alone and returns the count instead.
int fillProfilePeakList(SpectrumRecord& record, int listPanel, int list2Panel,
                        const std::vector<ProfilePeak>& peaks) {
    const float reference = referenceMaximum();
    const double scale = peakListScaleFactor();
    // The factor that turns a height into percent of the reference: with a reference of 200 it is
    // 0.5, so a height of 50 is listed as 25.
    const double percent = 100.0 / static_cast<double>(reference);
    int number = 0;
    for (const ProfilePeak& p : peaks) {
        ++number;
        const double rp = peakResolvingPower(p.mz, p.fwhm);
        appendColumnItem(listPanel, PEAKLIST_NUMBER, os::formatC("%i", number), number);
        // The label is in percent, but the value stays the raw height; the scaled column below
        // keeps the raw height as its value too.
        appendColumnItem(listPanel, PEAKLIST_ABUNDANCE, os::formatC("%f", p.height * percent), p.height);
        appendColumnItem(listPanel, PEAKLIST_SCALED_ABUNDANCE, os::formatC("%f", scale * p.height), p.height);
        appendColumnItem(listPanel, PEAKLIST_SN, os::formatC("%f", p.sn), p.sn);
        appendColumnItem(listPanel, PEAKLIST_MZ, os::formatC("%f", p.mz), p.mz);
        // The label is the resolving power while the value is the peak width, so a double click on
        // this column passes on the width.
        appendColumnItem(listPanel, PEAKLIST_RP, os::formatC("%f", rp), p.fwhm);
        appendColumnItem(listPanel, PEAKLIST_FREQUENCY, os::formatC("%f", 0.0), 0.0);
    }

    // The record's peak list, once the count is known.
    record.peaks = sig::Array<PeakRecord>::zeros(peaks.size());
    // Same order as the loop above, so record.peaks[k] belongs to row k + 1 in both panels.
    for (std::size_t k = 0; k < peaks.size(); ++k) {
        const ProfilePeak& p = peaks[k];
        PeakRecord& r = record.peaks[k];
        r.abundance = p.height;
        r.fwhm = p.fwhm;
        r.calibrantFlag = 0;
        // The array is new, so no calibrant assignment survives from an earlier pick; -1 here and
        // -1.0 for the theoretical m/z stand for none.
        r.calibrantNumber = -1;
        r.theoreticalMz = -1.0;
        r.mz = p.mz;
        r.position = p.position;
        r.sn = p.sn;
        r.relAbundance = p.height * percent;
        r.resolvingPower = peakResolvingPower(p.mz, p.fwhm);
        r.frequency = 0.0;
        ui::insertListItem(list2Panel, PEAKLIST2_NUMBER, -1,
                           peakRowText(static_cast<int>(k) + 1, p.mz, 4, 0.0, 2, r.relAbundance, 4,
                                       scale * p.height, 4, r.resolvingPower, p.sn),
                           ui::Value(static_cast<int>(k) + 1));
    }
    // The count is passed explicitly because record.peakCount may still hold that of the previous
    // list.
    showTallestPeak(list2Panel, record, static_cast<int>(peaks.size()));
    return static_cast<int>(peaks.size());
}

int FillInPeakPanel(SpectrumRecord& record) {
    // One test covers both panels: they are loaded as a pair, and both handles go back to 0
    // together when nothing is found.
    if (gPeakListPanel > 0) {
        ui::discardPanel(gPeakListPanel);
        ui::discardPanel(gPeakList2Panel);
    }
    loadPeakListPanelPair();
    // Bounds the loop by what is really stored: a peakCount of 12 with 10 records gives 10 rows,
    // and a negative count gives none.
    const int n = std::min(std::max(record.peakCount, 0), static_cast<int>(record.peaks.size()));
    for (int i = 0; i < n; ++i) {
        const PeakRecord& p = record.peaks[static_cast<std::size_t>(i)];
        // In a list read back from a file the position is the peak's m/z.
        const double rp = peakResolvingPower(p.position, p.fwhm);
        appendColumnItem(gPeakListPanel, PEAKLIST_NUMBER, os::formatC("%i", i + 1), i);
        // The stored abundance is listed as it is; neither the percent nor the scale factor of
        // fillProfilePeakList is applied.
        appendColumnItem(gPeakListPanel, PEAKLIST_ABUNDANCE, os::formatC("%f", p.abundance), p.abundance);
        appendColumnItem(gPeakListPanel, PEAKLIST_SCALED_ABUNDANCE, os::formatC("%f", p.abundance),
                         p.abundance);
        appendColumnItem(gPeakListPanel, PEAKLIST_MZ, os::formatC("%f", p.position), std::floor(p.position));
        appendColumnItem(gPeakListPanel, PEAKLIST_RP, os::formatC("%f", rp), p.fwhm);
        appendColumnItem(gPeakListPanel, PEAKLIST_FREQUENCY, os::formatC("%f", p.frequency), p.frequency);
        appendColumnItem(gPeakListPanel, PEAKLIST_SN, os::formatC("%f", 12.0), 12.0);
        ui::insertListItem(gPeakList2Panel, PEAKLIST2_NUMBER, -1,
                           peakDisplayRowText(i + 1, p.position, p.frequency, p.abundance, rp), ui::Value(i));
    }
    showTallestPeak(gPeakList2Panel, record, n);
    if (n > 0) {
        // Just the second panel is placed and displayed here; the first is filled but not shown by
        // this function.
        placePeakListPanel(gPeakList2Panel);
        enableKendrickButton(gPeakList2Panel);
        ui::displayPanel(gPeakList2Panel);
        return 0;
    }
    ui::messagePopup("Peak Find Results", "No Peaks Found in Search Region");
    ui::discardPanel(gPeakListPanel);
    ui::discardPanel(gPeakList2Panel);
    // Zeroed handles keep the next call from discarding panels that are already gone. The function
    // returns 0 on this path as well, so the handles, not the result, tell whether a list is open.
    gPeakListPanel = 0;
    gPeakList2Panel = 0;
    return 0;
}

// A changed selection is copied to the seven columns, so that they mark one peak together. A
// double click puts the item's stored value, not its label, into PEAKLIST_VIEW; the number column
// is left out because its value is merely a row count.
int PeakIndexChangeCallback(int panel, int control, int event, void*, int, int) {
    if (event == ui::EVENT_VAL_CHANGED) {
        int index = 0;
        if (ui::getCtrlIndex(panel, control, index) != ui::UIE_OK)
            return 0;
        for (const int column : kPeakColumns)
            ui::setCtrlIndex(panel, column, index);
    } else if (event == ui::EVENT_LEFT_DOUBLE_CLICK && control != PEAKLIST_NUMBER) {
        int index = 0;
        double value = 0.0;
        if (ui::getCtrlIndex(panel, control, index) == ui::UIE_OK &&
            ui::getValueFromIndex(panel, control, index, value) == ui::UIE_OK)
            ui::setCtrlVal(panel, PEAKLIST_VIEW, value);
    }
    return 0;
}

// Ignores every event; it gives the registered name a function to bind to.
int PeakListCallback(int, int, int, void*, int, int) {
    return 0;
}

void registerProfilePeakCallbacks() {
    ui::registerControlCallback("PeakIndexChangeCallback", PeakIndexChangeCallback);
    ui::registerControlCallback("PeakListCallback", PeakListCallback);
}
