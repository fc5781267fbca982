#include "windows/data_file_reading.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "program/popup_sink.h"
#include "program/program_handles.h"
#include "program/settings_state.h"
#include "program/spectrum_slots.h"
#include "windows/display_preferences.h"
#include "windows/pan_zoom.h"
#include "windows/trace_drawing.h"
#include "windows/window_actions.h"

#include "program/spectrum_state.h"
#include "spectrum/calibration_law.h"
#include "spectrum/sed_set.h"
#include "transform/excitation_script.h"

#include "platform/os/trace.h"
#include "platform/ui/callbacks.h"

#include "platform/ui/controls.h"
#include "platform/ui/events.h"
#include "platform/ui/panels.h"
#include "platform/ui/popups.h"

#include "panels/plotting.h"

namespace {

template <typename T> void setManualPhaseControl(std::string_view constant, T value) {
    if (gManualPhasePanel <= 0)
        return;
    ui::setCtrlVal(gManualPhasePanel, controlByConstant(gManualPhasePanel, constant), value);
}

// "Phased_First=" is shown as mantissa and decimal exponent.
void showFirstOrderPhase(double value) {
    int exponent = 0;
    double mantissa = 0.0;
    if (value != 0.0) {
        exponent = hdr::truncateToInt(std::floor(std::log10(std::fabs(value))));
        mantissa = value / std::pow(10.0, exponent);
    }
    setManualPhaseControl("FIRST", mantissa);
    setManualPhaseControl("EXP", exponent);
}

// The questions of the unversioned reader, asked in prompts and echoed as trace lines.
void askDetectMode(SpectrumRecord& record) {
    static constexpr const char* kQuestion =
        "Is this a\n"
        "\t+) heterodyne experiment with reference frequence LOWER then signal frequency\n"
        "\t-) heterodyne experiment with reference frequence HIGER then signal frequency\n"
        "\tD) Direct mode experiment?\n"
        "+/-/D? <D>";
    os::trace("%s", kQuestion);
    std::string answer;
    if (ui::promptPopup("", kQuestion, answer, 32) != 0)
        answer.clear();
    const char first = answer.empty() ? 'D' : answer.front();
    if (first == '-' || first == '+') {
        record.detectMode = first == '-' ? 3 : 1;
        os::trace("%s", first == '-' ? "\nNegative Heterodyne Mode\n" : "\nPositive Heterodyne Mode\n");
        os::trace("\nWhat is the reference frequency?");
        std::string frequency;
        if (ui::promptPopup("", "What is the reference frequency?", frequency, 32) != 0)
            frequency.clear();
        record.referenceFrequency = static_cast<double>(static_cast<float>(hdr::parseReal(frequency)));
    } else {
        os::trace("\nDirect Mode\n");
    }
    os::trace("\n");
}

SpectrumSlot& slotAt(int index) {
    return gSpectrumSlots[static_cast<std::size_t>(index)];
}

// The slot whose record is `record`: the current slot first, as every caller claims and
// makes current the slot it reads into; -1 for a record outside the slot table.
int slotOfRecord(const SpectrumRecord& record) {
    if (gCurrentSlot >= 0 && gCurrentSlot < kSpectrumSlotCount && &slotAt(gCurrentSlot).spectrum == &record)
        return gCurrentSlot;
    for (int i = 0; i < kSpectrumSlotCount; ++i)
        if (&slotAt(i).spectrum == &record)
            return i;
    return -1;
}

// The first slot not in use that holds none of the first `placed` signals of the set (the
// set's windows are opened only after it is placed, so its slots are not marked in use
// yet); -1 when none.
int claimSlot(const SedSetResult& set, int placed) {
    for (int i = 0; i < kSpectrumSlotCount; ++i) {
        if (slotAt(i).inUse != 0)
            continue;
        bool taken = false;
        for (int j = 0; j < placed; ++j)
            taken = taken || set.slots[static_cast<std::size_t>(j)] == i;
        if (!taken)
            return i;
    }
    return -1;
}

// The further signals of an SED set that a read into `record` can place: one per free
// slot, at most kMaxSedSetRoom; kNoSedSetRoom for a record outside the slot table, which
// keeps the first signal of a set alone.
int sedSetRoom(const SpectrumRecord& record) {
    const int first = slotOfRecord(record);
    if (first < 0)
        return kNoSedSetRoom;
    int free = 0;
    for (int i = 0; i < kSpectrumSlotCount; ++i)
        if (i != first && slotAt(i).inUse == 0)
            ++free;
    return std::min(free, kMaxSedSetRoom);
}

// Puts what a read reported into the program's state: the phasing mode the read decided,
// and the signals of an SED set. The first signal's slot becomes gPhaseSlot and the
// current slot; each further signal goes into a free slot prepared as a new window
// (gPhaseCompanionSlot is the second's, -1 when none was read); a set that found no room
// for a further signal ends with the refusal "Too many files open, ...".
void placeReadResults(SpectrumRecord& record, DataFileExtras& extras, ReportSink& sink) {
    if (extras.phasingMode)
        gPhasingMode = *extras.phasingMode;
    if (!extras.sedSet || extras.sedSet->count < 1)
        return;
    SedSetResult& set = *extras.sedSet;
    const int first = slotOfRecord(record);
    set.slots[0] = first;
    gPhaseSlot = first;
    for (int i = 1; i < set.count; ++i) {
        const int index = claimSlot(set, i);
        SpectrumSlot& slot = slotAt(index);
        // A further signal opens as a new window.
        slot.initialZoomPending = 1;
        slot.panOffset = 0.0;
        prepareSedSetRecord(slot.spectrum, record);
        slot.spectrum.samples = std::move(set.furtherSamples[static_cast<std::size_t>(i - 1)]);
        set.slots[static_cast<std::size_t>(i)] = index;
    }
    gPhaseCompanionSlot = set.count > 1 ? set.slots[1] : -1;
    if (set.outOfRoom)
        sink.message(kTooManyFilesTitle, kTooManyFilesText);
    gCurrentSlot = first;
}

// SetGraphAttribute acts on the current window.
void setGraphAttributeOn(int index) {
    gCurrentSlot = index;
    SetGraphAttribute(1);
}

// The excitation band of the first signal's file as m/z (larger, smaller); false without
// one. A set read from a ".Z" container is looked up in its unpacked copy.
bool excitationBand(int first, const DataFileExtras& extras, double& larger, double& smaller) {
    SpectrumRecord& record = slotAt(first).spectrum;
    std::string path = record.path;
    if (extras.unpackedCopy && extras.unpackedCopy->valid())
        record.path = extras.unpackedCopy->path();
    PopupSink sink;
    const int rc = GetExciteMaxMinfromScriptFrom(&larger, &smaller, &record, 0, 0.0, 0.0, sink);
    record.path = std::move(path);
    return rc == 0;
}

// A float64 set (the real and imaginary halves of a spectrum): both windows zoomed to the
// excitation band on the m/z axis, and the manual phase recalculated for the set.
void finishFloat64Set(int first, int second, const DataFileExtras& extras) {
    setGraphAttributeOn(second);
    setGraphAttributeOn(first);
    double larger = 0.0;
    double smaller = 0.0;
    // Without a band the windows keep their full range.
    if (excitationBand(first, extras, larger, smaller)) {
        gCurrentSlot = first;
        Zoomexact(larger, smaller, first, first);
        Zoomexact(larger, smaller, second, second);
    }
    gCurrentSlot = first;
    showMzAxis(slotAt(first).menuBar);
    gCurrentSlot = second;
    showMzAxis(slotAt(second).menuBar);
    setGraphAttributeOn(second);
    gPhasingMode = 0;
    setGraphAttributeOn(first);
    // The phase now in the manual-phasing panel (the file's own when its header had one)
    // is applied to the set by the panel's Recalculate button, when phasing is part of
    // the program.
    if (gManualPhasePanel > 0) {
        ui::displayPanel(gManualPhasePanel);
        if (const ui::CtrlCallbackFn recalculate = ui::findControlCallback(kManualPhaseCallback))
            recalculate(gManualPhasePanel, controlByConstant(gManualPhasePanel, "RECAL"), ui::EVENT_COMMIT,
                        nullptr, 0, 0);
    }
    ui::setActivePanel(slotAt(first).panel);
}

// Opens the windows of the signals of an SED set that a reader filled: the first signal's
// window (unless the slot's window is open already), then one window for each further
// signal, drawn; a float64 set is then zoomed and phased. The first signal's window is
// current afterwards.
void openSedSetWindows(const SedSetResult& set, const DataFileExtras& extras) {
    if (set.count < 1)
        return;
    const int first = set.slots[0];
    SpectrumSlot& firstSlot = slotAt(first);
    if (firstSlot.inUse == 0 || firstSlot.panel <= 0)
        Initialize_Display(firstSlot, gMainPanel, first);
    const bool float64 = set.storageType == kStorageFloat64;
    for (int i = 1; i < set.count; ++i) {
        const int index = set.slots[static_cast<std::size_t>(i)];
        SpectrumSlot& slot = slotAt(index);
        Initialize_Display(slot, gMainPanel, index);
        if (float64) {
            finishFloat64Set(first, set.slots[1], extras);
        } else {
            Update_Display(slot, index);
            setGraphAttributeOn(index);
        }
        gCurrentSlot = first;
    }
    gCurrentSlot = first;
    // The zoom made another window's record the command record; it follows the current
    // window again.
    if (gCurrentRecord && gCurrentRecord != &firstSlot.spectrum)
        for (int i = 1; i < set.count; ++i)
            if (gCurrentRecord == &slotAt(set.slots[static_cast<std::size_t>(i)]).spectrum)
                gCurrentRecord = &firstSlot.spectrum;
}

// Everything after a reader has run: what it reported placed into the program's state,
// then what the user sees: the questions of an unversioned
// file, the panels, the windows of an SED set, and the end of a quiet batch run when the
// file was no data file.
int finishRead(int rc, SpectrumRecord& record, DataFileExtras& extras, ReportSink& sink) {
    placeReadResults(record, extras, sink);
    if (rc == 0 && extras.format == DataFileFormat::Unversioned)
        askDetectMode(record);
    showDataFileExtras(extras, rc == 0);
    if (extras.sedSet) {
        openSedSetWindows(*extras.sedSet, extras);
        if (gMainPanel > 0)
            ui::setActivePanel(gMainPanel);
    }
    if (extras.format == DataFileFormat::NotDataFile)
        endQuietBatch();
    return rc;
}

int readAs(hdr::FileHandle file, SpectrumRecord& record, DataFileFormat format) {
    PopupSink sink;
    DataFileExtras extras;
    const int rc = readOrvexDataAs(std::move(file), record, format, extras, sink, sedSetRoom(record));
    return finishRead(rc, record, extras, sink);
}

int readDualAs(hdr::FileHandle file, SpectrumRecord& record, DualReader reader) {
    PopupSink sink;
    DataFileExtras extras;
    const int rc = readOrvexDataSedAs(std::move(file), record, reader, extras, sink, sedSetRoom(record));
    return finishRead(rc, record, extras, sink);
}

// After a frequency file read by the Dual command: a window waiting for its first zoom on
// the m/z axis starts at the m/z of the settings' high mass. The axis is the one the
// window had before the read.
void startAtHighMass() {
    SpectrumSlot* slot = currentSpectrumSlot();
    if (!slot || slot->initialZoomPending == 0 || slot->xAxisMode != kAxisMz)
        return;
    slot->initialZoomPending = 0;
    const SpectrumRecord copy = slot->spectrum;
    const double p = SMass_toPt(gHighMass, copy);
    if (gHighMass > 0.0 && p < slot->setEnd) {
        slot->setStart = p;
        slot->prevStart = p;
        slot->viewStart = p;
        Set_Global_MinMax(*slot);
    }
}

int readDual(const std::string& path, SpectrumRecord& record, std::string_view unversionedMarker) {
    FilePopupSink sink(std::filesystem::path(path).filename().string());
    DataFileExtras extras;
    const int rc = readOrvexDataSed(path, record, unversionedMarker, currentReaderSettings(), extras, sink,
                                    sedSetRoom(record));
    finishRead(rc, record, extras, sink);
    if (rc == 0 && extras.format == DataFileFormat::Frequency)
        startAtHighMass();
    return rc;
}

} // namespace

void showDataFileExtras(const DataFileExtras& extras, bool readSucceeded) {
    if (extras.comment && gCommentPanel > 0)
        ui::resetTextBox(gCommentPanel, controlByConstant(gCommentPanel, "COMMENT"), *extras.comment);
    if (extras.phasedZero)
        setManualPhaseControl("ZERO", *extras.phasedZero);
    if (extras.phasedFirst)
        showFirstOrderPhase(*extras.phasedFirst);
    if (extras.phasedIntercept)
        setManualPhaseControl("ZEROVAL", static_cast<int>(*extras.phasedIntercept));
    const bool activatesMainPanel = extras.format == DataFileFormat::Version30 ||
                                    extras.format == DataFileFormat::Version40 ||
                                    extras.format == DataFileFormat::Frequency;
    if (readSucceeded && activatesMainPanel && gMainPanel > 0)
        ui::setActivePanel(gMainPanel);
}

int Get_Orvex_Data(const std::string& path, SpectrumRecord& record, int /*mode*/, int /*slot*/) {
    FilePopupSink sink(std::filesystem::path(path).filename().string());
    return Get_Orvex_Data(path, record, sink);
}

int Get_Orvex_Data(const std::string& path, SpectrumRecord& record, ReportSink& sink) {
    DataFileExtras extras;
    const int rc = readOrvexData(path, record, currentReaderSettings(), extras, sink, sedSetRoom(record));
    return finishRead(rc, record, extras, sink);
}

int Get_Orvex_Data_v20(hdr::FileHandle file, SpectrumRecord& record) {
    return readAs(std::move(file), record, DataFileFormat::Version20);
}

int Get_Orvex_Data_v30(hdr::FileHandle file, SpectrumRecord& record) {
    return readAs(std::move(file), record, DataFileFormat::Version30);
}

int Get_Orvex_Data_v40(hdr::FileHandle file, SpectrumRecord& record) {
    return readAs(std::move(file), record, DataFileFormat::Version40);
}

int Get_Orvex_Data_Unversioned(hdr::FileHandle file, SpectrumRecord& record) {
    return readAs(std::move(file), record, DataFileFormat::Unversioned);
}

int Get_Orvex_Frequency_Data_v10(hdr::FileHandle file, SpectrumRecord& record) {
    return readAs(std::move(file), record, DataFileFormat::Frequency);
}

int Get_Orvex_Data_SED(const std::string& path, SpectrumRecord& record) {
    return readDual(path, record, "SED Data:");
}

int Get_Orvex_Data_SED2(const std::string& path, SpectrumRecord& record) {
    return readDual(path, record, "SED Data2:");
}

int Get_Orvex_Data_SED3(const std::string& path, SpectrumRecord& record) {
    return readDual(path, record, "SED Data2:");
}

int Get_Orvex_Data_v20_SED(hdr::FileHandle file, SpectrumRecord& record) {
    return readDualAs(std::move(file), record, DualReader::Version20);
}

int Get_Orvex_Data_v30_SED(hdr::FileHandle file, SpectrumRecord& record) {
    return readDualAs(std::move(file), record, DualReader::Version30);
}

int Get_Orvex_Data_v40_SED(hdr::FileHandle file, SpectrumRecord& record) {
    return readDualAs(std::move(file), record, DualReader::Version40);
}

int Get_Orvex_Data_v40_SED2(hdr::FileHandle file, SpectrumRecord& record) {
    return readDualAs(std::move(file), record, DualReader::Version40SedData);
}

int Get_Orvex_Data_v40_SED3(hdr::FileHandle file, SpectrumRecord& record) {
    return readDualAs(std::move(file), record, DualReader::Version40SedData2);
}

int Get_Orvex_Frequency_Data_v10_SED(hdr::FileHandle file, SpectrumRecord& record) {
    return readDualAs(std::move(file), record, DualReader::Frequency);
}
