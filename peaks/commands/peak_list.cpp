#include "peaks/commands/peak_list.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "peaks/commands/control_values.h"
#include "peaks/profile_picker.h"
#include "platform/os/atomic_file.h"
#include "platform/os/c_locale.h"
#include "platform/os/trace.h"
#include "platform/ui/callbacks.h"
#include "platform/ui/controls.h"
#include "platform/ui/events.h"
#include "platform/ui/model.h"
#include "platform/ui/panels.h"
#include "platform/ui/popups.h"
#include "program/file_dialogs.h"
#include "program/peak_list_state.h"
#include "program/peaks_state.h"
#include "program/preference_state.h"
#include "program/program_handles.h"
#include "program/setting_definitions.h"
#include "program/spectrum_slots.h"
#include "program/spectrum_state.h"
#include "spectrum/calibration_law.h"

#include "panels/roroziri.h"

namespace {

constexpr int kMaxDecimals = 15;

int clampDecimals(int decimals) {
    return std::clamp(decimals, 0, kMaxDecimals);
}

// The double value of row `row` of a peak column of PEAKLIST, or `fallback`.
double columnValue(int column, int row, double fallback) {
    double value = 0.0;
    if (gPeakListPanel <= 0 || ui::getValueFromIndex(gPeakListPanel, column, row, value) != ui::UIE_OK)
        return fallback;
    return value;
}

SpectrumRecord* slotRecord(int slot) {
    if (slot < 0 || slot >= kSpectrumSlotCount)
        return nullptr;
    return &gSpectrumSlots[static_cast<std::size_t>(slot)].spectrum;
}

int peaksHeld(const SpectrumRecord& record) {
    return std::clamp<int>(record.peakCount, 0, static_cast<int>(record.peaks.size()));
}

} // namespace

int peakListMzDecimals() {
    return peaks_detail::readIntControl(gPeakSearchPanel, ANALYZE_PRECISIONMZ, gDecimalsMz);
}
int peakListFrequencyDecimals() {
    return peaks_detail::readIntControl(gPeakSearchPanel, ANALYZE_PRECISIONFREQ, gDecimalsFreq);
}
int peakListAbundanceDecimals() {
    return peaks_detail::readIntControl(gPeakSearchPanel, ANALYZE_PRECISIONABUN, gDecimalsAbun);
}
double peakListScaleFactor() {
    return static_cast<double>(peaks_detail::readFloatControl(gPeakSearchPanel, ANALYZE_SCALE, 1.0f));
}

namespace {

std::string rowText(int number, double mz, int mzDecimalsShown, double frequency, int frequencyDecimalsShown,
                    double relAbundance, int relAbundanceDecimals, double scaledAbundance,
                    int scaledAbundanceDecimals, double resolvingPower, const double* sn) {
    std::string text;
    auto field = [&text](int pixel, const std::string& value) {
        text += ui::listColumnCode(pixel, 'c');
        text += value;
    };
    field(30, os::formatC("%i", number));
    field(100, os::formatC("%.*f", clampDecimals(mzDecimalsShown), mz));
    field(200, os::formatC("%.*f", clampDecimals(frequencyDecimalsShown), frequency));
    field(300, os::formatC("%.*f", clampDecimals(relAbundanceDecimals), relAbundance));
    field(410, os::formatC("%.*f", clampDecimals(scaledAbundanceDecimals), scaledAbundance));
    field(520, os::formatC("%.0f", resolvingPower));
    if (sn)
        field(600, os::formatC("%.4f", *sn));
    return text;
}

} // namespace

std::string peakRowText(int number, double mz, int mzDecimalsShown, double frequency,
                        int frequencyDecimalsShown, double relAbundance, int relAbundanceDecimals,
                        double scaledAbundance, int scaledAbundanceDecimals, double resolvingPower,
                        double sn) {
    return rowText(number, mz, mzDecimalsShown, frequency, frequencyDecimalsShown, relAbundance,
                   relAbundanceDecimals, scaledAbundance, scaledAbundanceDecimals, resolvingPower, &sn);
}

std::string peakDisplayRowText(int number, double mz, double frequency, double abundance,
                               double resolvingPower) {
    return rowText(number, mz, 4, frequency, 2, abundance, 4, abundance, 4, resolvingPower, nullptr);
}

float referenceMaximum() {
    if (gCurrentSlot < 0 || gCurrentSlot >= kSpectrumSlotCount)
        return gNoWindowMaxAbundance;
    return gSpectrumSlots[static_cast<std::size_t>(gCurrentSlot)].yMax;
}

void showTallestPeak(int list2Panel, const SpectrumRecord& record, int count) {
    const int n = std::clamp(count, 0, static_cast<int>(record.peaks.size()));
    double tallest = 0.0;
    for (int i = 0; i < n; ++i)
        tallest = std::max(tallest, record.peaks[static_cast<std::size_t>(i)].abundance);
    if (list2Panel > 0)
        ui::setCtrlVal(list2Panel, PEAKLIST2_TALLPEAK, tallest);
}

SpectrumRecord* currentSpectrumRecord() {
    return currentOpenRecord();
}

std::optional<double> readListPeakMz(const SpectrumRecord& record, int row) {
    if (record.fileType != kFileTypePeakList || row < 0 || row >= peaksHeld(record))
        return std::nullopt;
    return record.peaks[static_cast<std::size_t>(row)].mz;
}

PeakListFileFormat peakListFormatFromPanels(const SpectrumRecord& record) {
    PeakListFileFormat format;
    // The range the record's last pick searched, as the settings hold it (single precision);
    // the settings' range for a record that keeps none.
    const bool picked = record.pickStartMz != 0.0 || record.pickEndMz != 0.0;
    format.searchStart = picked ? static_cast<double>(static_cast<float>(record.pickStartMz))
                                : static_cast<double>(gPeakSearchStart);
    format.searchEnd = picked ? static_cast<double>(static_cast<float>(record.pickEndMz))
                              : static_cast<double>(gPeakSearchEnd);
    format.mzDecimals = peakListMzDecimals();
    format.abundanceDecimals = peakListAbundanceDecimals();
    format.frequencyDecimals = peakListFrequencyDecimals();
    if (record.fileType == kFileTypeThermoRaw) {
        const int n = peaksHeld(record);
        for (int i = 0; i < n; ++i)
            format.listedMz.push_back(
                columnValue(PEAKLIST_MZ, i, record.peaks[static_cast<std::size_t>(i)].mz));
        format.referenceMaximum = static_cast<double>(referenceMaximum());
        format.scaleFactor = peakListScaleFactor();
    }
    return format;
}

std::string peakListFileText(const SpectrumRecord& record, bool withSn) {
    return peakListFileText(record, withSn, peakListFormatFromPanels(record));
}

int writePeakListFile(const std::string& path, const SpectrumRecord& record, bool withSn) {
    return writePeakListFile(path, record, withSn, peakListFormatFromPanels(record));
}

bool kendrickAnalysisAvailable() {
    return ui::findControlCallback(kPeakListKendrickCallback) != nullptr;
}

int runPeakListKendrick() {
    SpectrumRecord* record = currentSpectrumRecord();
    const ui::CtrlCallbackFn analysis = ui::findControlCallback(kPeakListKendrickCallback);
    if (record == nullptr || analysis == nullptr)
        return 0;
    analysis(gPeakList2Panel, PEAKLIST2_KENDRICK, ui::EVENT_COMMIT, record, 0, 0);
    return 0;
}

void rerunKendrickAnalysis() {
    if (gKendrickPanel <= 0)
        return;
    if (const ui::CtrlCallbackFn close = ui::findControlCallback(kCloseKendrickCallback))
        close(gKendrickPanel, 0, ui::EVENT_COMMIT, nullptr, 0, 0);
    runPeakListKendrick();
}

void enableKendrickButton(int panel) {
    if (panel > 0 && kendrickAnalysisAvailable())
        ui::setCtrlDimmed(panel, PEAKLIST2_KENDRICK, false);
}

namespace {

// Writes the peak-list file and tells the user when it was not written: the open data file
// is never replaced by its peak list, and a file that cannot be written (a full disk) is
// named, so that a missing list is not taken for a saved one.
void savePeakList(const std::string& path, const SpectrumRecord& record, bool withSn) {
    if (os::sameFile(path, record.path)) {
        ui::messagePopup(kPeakListSaveErrorTitle,
                         "The peak list was not written: " + path + " is the open data file.");
        return;
    }
    if (writePeakListFile(path, record, withSn) != 0)
        showFileWriteError(path, os::lastWriteFailureCause());
}

} // namespace

void savePeakListBesideData() {
    const SpectrumRecord* record = currentSpectrumRecord();
    if (record == nullptr)
        return;
    const std::string path = peakListPathBesideData(record->path);
    if (!path.empty())
        savePeakList(path, *record, false);
}

void closePeakListPanels() {
    if (gPeakList2Panel > 0)
        ui::discardPanel(gPeakList2Panel);
    if (gPeakListPanel > 0)
        ui::discardPanel(gPeakListPanel);
    gPeakList2Panel = 0;
    gPeakListPanel = 0;
}

void saveCurrentPeakListAs(bool withSn) {
    const SpectrumRecord* record = currentSpectrumRecord();
    if (record == nullptr)
        return;
    std::string path;
    const int status =
        FileSelectPopupinThread(path, "Print Peaks To File", "*.pks", "*.pks", ui::VAL_SAVE_BUTTON);
    if (status <= 0 || path.empty())
        return;
    savePeakList(path, *record, withSn);
}

namespace {

bool loaded(int panel) {
    return panel > 0 && ui::findPanel(panel) != nullptr;
}

// The slot of the open spectrum window whose panel is window, -1 when none is open.
int slotOfWindow(int window) {
    if (window <= 0)
        return -1;
    for (int i = 0; i < kSpectrumSlotCount; ++i) {
        const SpectrumSlot& slot = gSpectrumSlots[static_cast<std::size_t>(i)];
        if (slot.inUse != 0 && slot.panel == window)
            return i;
    }
    return -1;
}

void makeSlotCurrent(int slot) {
    gCurrentSlot = slot;
    gCurrentRecord = &gSpectrumSlots[static_cast<std::size_t>(slot)].spectrum;
}

// The window the current list was noted for, 0 when it was loaded without a note.
int currentListWindow() {
    return gPeakListWindowList == gPeakList2Panel ? gPeakListWindow : 0;
}

// The slot whose record holds the peaks of a list of window: that window's, or the current
// slot for a list loaded without a note; -1 when there is none.
int slotOfListWindow(int window) {
    if (window > 0)
        return slotOfWindow(window);
    return currentOpenRecord() != nullptr ? gCurrentSlot : -1;
}

// Keeps the current list as a kept list while it stays on screen: its panels, its window
// and the peaks of that window's record with the fields of their pick. Nothing when no
// list is loaded.
void keepCurrentList() {
    if (!loaded(gPeakList2Panel))
        return;
    KeptPeakList kept;
    kept.list2Panel = gPeakList2Panel;
    kept.listPanel = loaded(gPeakListPanel) ? gPeakListPanel : 0;
    kept.window = currentListWindow();
    const int slot = slotOfListWindow(kept.window);
    if (slot >= 0) {
        const SpectrumRecord& r = gSpectrumSlots[static_cast<std::size_t>(slot)].spectrum;
        kept.peaks = r.peaks.clone();
        kept.peakCount = r.peakCount;
        kept.pickStartMz = r.pickStartMz;
        kept.pickEndMz = r.pickEndMz;
        kept.pickPeakThreshold = r.pickPeakThreshold;
        kept.pickNoiseThreshold = r.pickNoiseThreshold;
        kept.pickFirstIndex = r.pickFirstIndex;
        kept.pickLastIndex = r.pickLastIndex;
    }
    gKeptPeakLists.push_back(std::move(kept));
}

// The kept list (its entry) whose PEAKLIST2 is list2Panel, or the end.
std::vector<KeptPeakList>::iterator keptList(int list2Panel) {
    return std::find_if(gKeptPeakLists.begin(), gKeptPeakLists.end(),
                        [list2Panel](const KeptPeakList& k) { return k.list2Panel == list2Panel; });
}

bool refuseClosedWindow() {
    ui::messagePopup(kOperatorError, kNoSpectrumChosen);
    return false;
}

// The peaks and the fields of their pick back in the record of the list's window, and the
// list's panels the current ones.
void installKeptList(KeptPeakList kept, int slot) {
    SpectrumRecord& r = gSpectrumSlots[static_cast<std::size_t>(slot)].spectrum;
    r.peaks = std::move(kept.peaks);
    r.peakCount = kept.peakCount;
    r.pickStartMz = kept.pickStartMz;
    r.pickEndMz = kept.pickEndMz;
    r.pickPeakThreshold = kept.pickPeakThreshold;
    r.pickNoiseThreshold = kept.pickNoiseThreshold;
    r.pickFirstIndex = kept.pickFirstIndex;
    r.pickLastIndex = kept.pickLastIndex;
    gPeakList2Panel = kept.list2Panel;
    gPeakListPanel = kept.listPanel;
    gPeakListWindow = kept.window;
    gPeakListWindowList = kept.list2Panel;
    makeSlotCurrent(slot);
}

} // namespace

void loadPeakListPanelPair() {
    // A list that stays on screen keeps its own peaks for its buttons.
    keepCurrentList();
    gPeakListPanel = ui::loadPanel(0, "roroziri.uir", PEAKLIST);
    gPeakList2Panel = loadSettingPanel(0, "roroziri.uir", PEAKLIST2);
    notePeakListWindow();
    if (gPeakList2Panel > 0)
        ui::setPanelCloseControl(gPeakList2Panel, PEAKLIST2_CLOSE);
}

void notePeakListWindow() {
    const SpectrumSlot* slot = currentSpectrumSlot();
    gPeakListWindow = slot ? slot->panel : 0;
    gPeakListWindowList = gPeakList2Panel;
}

bool makePeakListWindowCurrent() {
    const int window = currentListWindow();
    if (window <= 0)
        return true;
    const int slot = slotOfWindow(window);
    if (slot < 0)
        return refuseClosedWindow();
    makeSlotCurrent(slot);
    return true;
}

bool makePeakListCurrent(int list2Panel) {
    if (list2Panel == gPeakList2Panel)
        return makePeakListWindowCurrent();
    const auto found = keptList(list2Panel);
    if (found == gKeptPeakLists.end())
        return true; // a list loaded without a search: the current spectrum's
    const int slot = slotOfListWindow(found->window);
    if (slot < 0)
        return refuseClosedWindow();
    KeptPeakList kept = std::move(*found);
    gKeptPeakLists.erase(found);
    keepCurrentList();
    installKeptList(std::move(kept), slot);
    return true;
}

void closeKeptPeakList(int list2Panel) {
    const auto found = keptList(list2Panel);
    if (found != gKeptPeakLists.end()) {
        if (loaded(found->listPanel))
            ui::discardPanel(found->listPanel);
        gKeptPeakLists.erase(found);
    }
    if (loaded(list2Panel))
        ui::discardPanel(list2Panel);
}

void forgetPeakListOfPanel(int panel) {
    std::erase_if(gPanelPeakLists, [panel](const PanelPeakList& p) { return p.panel == panel; });
}

void notePeakListOfPanel(int panel) {
    if (panel <= 0)
        return;
    // Panels closed since (each HD helper is a new one) are forgotten too.
    std::erase_if(gPanelPeakLists,
                  [panel](const PanelPeakList& p) { return p.panel == panel || !loaded(p.panel); });
    gPanelPeakLists.push_back(PanelPeakList{panel, gPeakList2Panel});
}

bool makePeakListOfPanelCurrent(int panel) {
    const auto noted = std::find_if(gPanelPeakLists.begin(), gPanelPeakLists.end(),
                                    [panel](const PanelPeakList& p) { return p.panel == panel; });
    if (noted == gPanelPeakLists.end() || !loaded(noted->list2Panel))
        return true; // no list noted, or it was closed: the current list's
    return makePeakListCurrent(noted->list2Panel);
}

namespace {

// Frequency tolerances of the calibrants of a walking region: a peak within them of a
// region's calibrant takes that calibrant's m/z.
struct CalibrantTolerances {
    double first = 0.0;  // of freq1
    double second = 0.0; // of freq2
};
constexpr CalibrantTolerances kRecordTolerances{1e-7, 1e-7};
constexpr CalibrantTolerances kColumnTolerances{1e-4, 1e-6};

// The m/z of frequency f after a calibration (A and B, or the record's walking regions, as
// Update_PeaklistNew states); false when no walking region takes f.
bool recalibratedMz(const SpectrumRecord& record, double calA, double calB, int regionCount, int walkTerms,
                    const CalibrantTolerances& tolerance, double f, double& mz) {
    // The two-term law with the record's trapping voltage and the terms given.
    auto law = [v = record.trapVoltage](double a, double b, double frequency) {
        return twoTermMass(a, b, v, frequency);
    };
    if (regionCount <= 0) {
        mz = law(calA, calB, f);
        return true;
    }
    const int regions = std::clamp<int>(regionCount, 0, static_cast<int>(record.walkRegions.size()));
    for (int r = 0; r < regions; ++r) {
        const WalkingCalRegion& region = record.walkRegions[static_cast<std::size_t>(r)];
        if (walkTerms == 2) {
            if (std::fabs(region.freq1 - f) < tolerance.first) {
                mz = region.mz1;
                return true;
            }
            if (std::fabs(region.freq2 - f) < tolerance.second) {
                mz = region.mz2;
                return true;
            }
            if (region.lowerFreq < f && f < region.upperFreq) {
                mz = law(region.termA, region.termB, f);
                return true;
            }
        } else if (region.lowerFreq <= f && f <= region.upperFreq) {
            mz = law(region.termA, region.termB, f);
            return true;
        }
    }
    return false;
}

// The trace of the regions of a walking calibration with other than two terms.
void traceRegions(const SpectrumRecord& record, int regionCount, int walkTerms) {
    if (regionCount <= 0 || walkTerms == 2)
        return;
    const int traced =
        std::clamp(regionCount + 2 - walkTerms, 0, static_cast<int>(record.walkRegions.size()));
    for (int r = 0; r < traced; ++r) {
        const WalkingCalRegion& region = record.walkRegions[static_cast<std::size_t>(r)];
        os::trace("A%i = %f, B%i = %f, startfreq[%i] = %f, endfreq[%i] = %f\n", r, region.termA, r,
                  region.termB, r, region.freq1, r, region.freq2);
    }
}

// The lists kept on screen for the window of slot: the other lists of its spectrum.
std::vector<KeptPeakList*> keptListsOfSlot(int slot) {
    std::vector<KeptPeakList*> lists;
    const SpectrumRecord* record = slotRecord(slot);
    const int window = record != nullptr ? gSpectrumSlots[static_cast<std::size_t>(slot)].panel : 0;
    if (window > 0)
        for (KeptPeakList& k : gKeptPeakLists)
            if (k.window == window)
                lists.push_back(&k);
    return lists;
}

int peaksHeld(const sig::Array<PeakRecord>& peaks, int count) {
    return std::clamp<int>(count, 0, static_cast<int>(peaks.size()));
}

// The m/z of the first count peaks after a calibration of record.
void recalibratePeaks(const SpectrumRecord& record, sig::Array<PeakRecord>& peaks, int count, double calA,
                      double calB, int regionCount, int walkTerms) {
    const int n = peaksHeld(peaks, count);
    for (int i = 0; i < n; ++i) {
        PeakRecord& p = peaks[static_cast<std::size_t>(i)];
        double mz = p.mz;
        if (recalibratedMz(record, calA, calB, regionCount, walkTerms, kRecordTolerances, p.frequency, mz))
            p.mz = mz;
    }
}

// The rows of PEAKLIST2_NUMBER of list2Panel from the first count peaks, whose calibrant
// marks are cleared.
void listPeakRows(int list2Panel, sig::Array<PeakRecord>& peaks, int count) {
    ui::clearListCtrl(list2Panel, PEAKLIST2_NUMBER);
    const int mz = peakListMzDecimals();
    const int frequency = peakListFrequencyDecimals();
    const int abundance = peakListAbundanceDecimals();
    const double scale = peakListScaleFactor();
    const int n = peaksHeld(peaks, count);
    for (int i = 0; i < n; ++i) {
        PeakRecord& p = peaks[static_cast<std::size_t>(i)];
        p.theoreticalMz = -1.0;
        p.calibrantFlag = 0;
        p.calibrantNumber = -1;
        ui::insertListItem(list2Panel, PEAKLIST2_NUMBER, -1,
                           peakRowText(i + 1, p.mz, mz, p.frequency, frequency, p.relAbundance, abundance,
                                       scale * p.abundance, abundance, p.resolvingPower, p.sn),
                           ui::Value(i + 1));
    }
}

} // namespace

void Update_PeaklistNew(double calA, double calB, int regionCount, int walkTerms, int slot) {
    SpectrumRecord* record = slotRecord(slot);
    if (record == nullptr)
        return;
    traceRegions(*record, regionCount, walkTerms);
    recalibratePeaks(*record, record->peaks, record->peakCount, calA, calB, regionCount, walkTerms);
    // The other lists of the spectrum follow its calibration too.
    for (KeptPeakList* kept : keptListsOfSlot(slot))
        recalibratePeaks(*record, kept->peaks, kept->peakCount, calA, calB, regionCount, walkTerms);
}

void Update_Peaklist(double calA, double calB, int regionCount, int walkTerms, int slot) {
    const SpectrumRecord* record = slotRecord(slot);
    if (record == nullptr || gPeakListPanel <= 0)
        return;
    int rows = 0;
    if (ui::getNumListItems(gPeakListPanel, PEAKLIST_MZ, rows) != ui::UIE_OK)
        return;
    for (int i = 0; i < rows; ++i) {
        double f = 0.0;
        if (ui::getValueFromIndex(gPeakListPanel, PEAKLIST_FREQUENCY, i, f) != ui::UIE_OK)
            continue;
        double mz = 0.0;
        if (!recalibratedMz(*record, calA, calB, regionCount, walkTerms, kColumnTolerances, f, mz))
            continue;
        ui::replaceListItem(gPeakListPanel, PEAKLIST_MZ, i, os::formatC("%f", mz),
                            ui::Value(SMass_toPt(mz, *record)));
    }
}

void Update_Peaklist2New(int panel, int slot) {
    SpectrumRecord* record = slotRecord(slot);
    if (record == nullptr)
        return;
    ui::hidePanel(panel);
    listPeakRows(gPeakList2Panel, record->peaks, record->peakCount);
    ui::displayPanel(panel);
    for (KeptPeakList* kept : keptListsOfSlot(slot))
        if (loaded(kept->list2Panel))
            listPeakRows(kept->list2Panel, kept->peaks, kept->peakCount);
}

void Update_Peaklist2(int panel, int slot) {
    SpectrumRecord* record = slotRecord(slot);
    if (record == nullptr)
        return;
    ui::hidePanel(panel);
    ui::clearListCtrl(gPeakList2Panel, PEAKLIST2_NUMBER);
    int rows = 0;
    if (gPeakListPanel <= 0 || ui::getNumListItems(gPeakListPanel, PEAKLIST_NUMBER, rows) != ui::UIE_OK)
        rows = 0;
    const double scale = peakListScaleFactor();
    const int mz = peakListMzDecimals();
    const int frequency = peakListFrequencyDecimals();
    const int abundance = peakListAbundanceDecimals();
    const int held = static_cast<int>(record->peaks.size());
    for (int i = 0; i < rows; ++i) {
        const double a = columnValue(PEAKLIST_ABUNDANCE, i, 0.0);
        const double position = columnValue(PEAKLIST_MZ, i, 0.0);
        const double width = columnValue(PEAKLIST_RP, i, 0.0);
        const double mass = SPt_tomass(position, *record);
        // The relative abundance shown is the record's (100 % the largest peak of the list), as
        // the list's first fill, its redraw and the peak-list files show it; a row without a
        // record takes it from the window's maximum. The width column holds the record's width.
        double relative = a * 100.0 / static_cast<double>(referenceMaximum());
        const double resolvingPower = peakResolvingPower(mass, width);
        if (i < held) {
            PeakRecord& p = record->peaks[static_cast<std::size_t>(i)];
            p.theoreticalMz = -1.0;
            p.calibrantFlag = 0;
            p.calibrantNumber = -1;
            p.abundance = a;
            p.position = position;
            p.fwhm = width;
            relative = p.relAbundance;
        }
        const double number = columnValue(PEAKLIST_NUMBER, i, static_cast<double>(i + 1));
        ui::insertListItem(gPeakList2Panel, PEAKLIST2_NUMBER, -1,
                           peakRowText(i + 1, mass, mz, columnValue(PEAKLIST_FREQUENCY, i, 0.0), frequency,
                                       relative, abundance, scale * a, abundance, resolvingPower,
                                       columnValue(PEAKLIST_SN, i, 0.0)),
                           ui::Value(static_cast<int>(std::lround(number))));
    }
    ui::displayPanel(panel);
}
