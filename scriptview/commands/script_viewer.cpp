/*
 * Shows an experiment script on two panels, one for choosing the loop, table and event, the other
 * with tab pages for the chosen event. ViewScript probes the file first, because the version and
 * digitizer flags decide which detection page stays, and then reads it in full. A choice runs down
 * from chooseLoop to chooseTable to showScriptEvent, which fills the pages. The selected loop and
 * event are read back from the controls, while the table index lives in gScript->currentTable.
 * closeScriptViewer resets the panel handles, and the callbacks test those to see whether the
 * viewer is open.
 */
#include "scriptview/commands/script_viewer.h"

#include "scriptview/commands/commands.h"
#include "scriptview/commands/script_loading.h"

#include "program/file_dialogs.h"
#include "program/popup_sink.h"
#include "program/program_handles.h"
#include "program/spectrum_slots.h"

#include "program/scriptview_state.h"
#include "scriptview/frequency_mass.h"
#include "scriptview/script_reader.h"
#include "scriptview/wave_memory.h"

#include "program/spectrum_state.h"
#include "spectrum/header_text.h"

#include "platform/ui/callbacks.h"
#include "platform/ui/controls.h"
#include "platform/ui/event_loop.h"
#include "platform/ui/events.h"
#include "platform/ui/menus.h"
#include "platform/ui/panels.h"
#include "platform/ui/popups.h"

#include "panels/ftmsacq.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <string>

namespace {

// The pages of INSTRUMENT's tab control, in the resource's order.
enum Page {
    // The four detection pages must stay first and adjacent, since loops run from kPageDetectHp to
    // kPageDetectNi, and the values are used directly as tab indexes.
    kPageDetectHp = 0,
    kPageDetection,
    kPageDetectTek,
    kPageDetectNi,
    kPageExcite,
    kPageTrigger,
    kPageVoltage
};

constexpr const char* kResource = "ftmsacq.uir";
constexpr int kHpListEntries = 25;
constexpr int kTitleNameLength = 25;

// Controls are found by name because gDetectPage can be one of four different pages. The helpers
// below take 0 as no such control and do nothing, so one list of names can serve whichever page
// was kept.
int ctrl(int panel, const std::string& constant) {
    return controlByConstant(panel, constant);
}

// The double and int overloads keep reals and whole numbers apart on the way to the control;
// callers cast where the field has another type.
void setValue(int panel, const char* constant, double value) {
    if (const int c = ctrl(panel, constant))
        ui::setCtrlVal(panel, c, value);
}
void setValue(int panel, const char* constant, int value) {
    if (const int c = ctrl(panel, constant))
        ui::setCtrlVal(panel, c, value);
}
void setText(int panel, const char* constant, const std::string& text) {
    if (const int c = ctrl(panel, constant))
        ui::setCtrlVal(panel, c, std::string_view(text));
}
void dim(int panel, std::initializer_list<const char*> constants, bool dimmed) {
    for (const char* constant : constants)
        if (const int c = ctrl(panel, constant))
            ui::setCtrlDimmed(panel, c, dimmed);
}
void setLabel(int panel, const char* constant, const std::string& label) {
    if (const int c = ctrl(panel, constant))
        ui::setCtrlLabel(panel, c, label);
}
// Selects the ring entry whose value is value, adding an entry for a value the ring lacks.
void selectValue(int panel, const char* constant, int value) {
    const int c = ctrl(panel, constant);
    if (!c)
        return;
    int index = -1;
    if (ui::getIndexFromValue(panel, c, index, ui::Value{value}) < 0 || index < 0) {
        // The new entry goes to the end, so its index is the count before the insertion: in a ring
        // of 3 entries it gets index 3. It stays in the ring for later events.
        int count = 0;
        ui::getNumListItems(panel, c, count);
        ui::insertListItem(panel, c, -1, std::to_string(value), ui::Value{value});
        index = count;
    }
    ui::setCtrlIndex(panel, c, index);
}

// Which detection page the viewer kept (the one page of the first four still visible).
int keptDetectionPage() {
    // The answer means something once ViewScript has hidden the other three pages. Before that,
    // the first visible page in order is returned.
    for (int page = kPageDetectHp; page <= kPageDetectNi; ++page) {
        bool visible = false;
        if (ui::getTabPageVisible(gInstrumentPanel, INSTRUMENT_TAB, page, visible) >= 0 && visible)
            return page;
    }
    return kPageDetectTek;
}

// The detection handle alone does not tell which of the four tabs it belongs to, so that index is
// looked up. A handle that matches none of the first three falls through to the voltage page.
int tabIndexOf(int pageHandle) {
    if (pageHandle == gDetectPage)
        return keptDetectionPage();
    if (pageHandle == gExcitePage)
        return kPageExcite;
    if (pageHandle == gTriggerPage)
        return kPageTrigger;
    return kPageVoltage;
}

bool viewerOpen() {
    return gAcqPanel > 0;
}

// The index starts at 0, so a query that writes nothing gives the first loop.
int currentLoopIndex() {
    int index = 0;
    ui::getCtrlIndex(gAcqPanel, ACQ_LOOP, index);
    return index;
}

// Both indexes are checked because the loop comes from a control and chooseTable stores the table
// index unchecked. The pointer leads into gScript, so it must not be kept across a new read or a
// reset of the script.
EventTable* currentTable() {
    if (!gScript)
        return nullptr;
    const int loop = currentLoopIndex();
    if (loop < 0 || loop >= static_cast<int>(gScript->loops.size()))
        return nullptr;
    auto& tables = gScript->loops[static_cast<std::size_t>(loop)].tables;
    const int table = gScript->currentTable;
    if (table < 0 || table >= static_cast<int>(tables.size()))
        return nullptr;
    return &tables[static_cast<std::size_t>(table)];
}

// m/z of a frequency with the current spectrum's calibration, or the frequency without one.
double asMass(double frequency) {
    if (!gCurrentRecord)
        return frequency;
    // Preset to the input, so the frequency comes back if the conversion writes nothing.
    double mz = frequency;
    Freq_tomass(&frequency, &mz, 1, *gCurrentRecord);
    return mz;
}

// v counts from 1. The test for 9 and above has to come first, or those voltages would be judged
// by the 32-bit rule. With neither flag set, 1 to 8 are offered; with gBits32 alone, 1 and 2.
bool voltageOffered(int v) {
    if (v >= 9)
        return gBits160 != 0;
    if (v >= 3)
        return gBits32 == 0;
    return true;
}

// ------------------------------------------------------------------ the pages

void fillDetection(ScriptEvent& event) {
    const int page = gDetectPage;
    const int kind = keptDetectionPage();
    setText(page, "LABEL", event.label);
    const std::initializer_list<const char*> all = {
        "MODE",         "REFERENCE",  "PLUSMINUS",    "DATACOUNT",   "APODIZATION",
        "PROCESSCOUNT", "AMPLITUDE",  "TEKBANDWIDTH", "HPAMPLITUDE", "HPBANDWIDTH",
        "BANDWIDTH",    "DATA_AVAIL", "AUTOSTORE",    "FILENAME",    "PICKFILE"};
    if (!event.detection) {
        // Without a detection the controls are greyed but keep the values of the event shown
        // before.
        dim(page, all, true);
        return;
    }
    DetectRecord& d = *event.detection;
    // Everything is enabled first and the cases below grey what does not apply; otherwise a
    // control greyed for one event would stay grey for the next.
    dim(page, all, false);
    setValue(page, "MODE", d.mode);
    setValue(page, "REFERENCE", d.referenceFrequency);
    selectValue(page, "DATACOUNT", d.pointCount);
    const bool mode2 = d.mode == kDetectDHeterodyne;
    // Code 0 gives half the base frequency, code 1 a quarter, code 2 an eighth. The bandwidth list
    // built in applyDisplayUnits uses the same rule, with the code as the entry's value.
    const double hp = std::ldexp(kHpBaseFrequency, -(d.hpBandwidthCode + 1));
    switch (kind) {
    case kPageDetection:
        // The digitizer controls start greyed and each flag brings back its own. When both flags
        // are set the HP block runs second, so its label and its greying of the reference are the
        // ones that remain.
        dim(page, {"AMPLITUDE", "TEKBANDWIDTH", "HPAMPLITUDE", "HPBANDWIDTH", "PLUSMINUS"}, true);
        if (gDigitizerTek) {
            dim(page, {"AMPLITUDE", "TEKBANDWIDTH"}, false);
            setValue(page, "AMPLITUDE", static_cast<double>(d.amplitude));
            // In m/z mode the upper frequency limit becomes a lower m/z limit, because m/z falls
            // as frequency rises; the label set by applyDisplayUnits says so.
            setValue(page, "TEKBANDWIDTH", gDisplayUnits == 1 ? asMass(d.bandwidth) : d.bandwidth);
            setLabel(page, "REFERENCE", "Reference (Hz)");
            dim(page, {"REFERENCE"}, d.mode != kDetectAHeterodyne);
        }
        if (gDigitizerHp) {
            dim(page, {"HPAMPLITUDE", "HPBANDWIDTH"}, false);
            setValue(page, "HPAMPLITUDE", static_cast<int>(d.hpAmplitudeCode));
            selectValue(page, "HPBANDWIDTH", d.hpBandwidthCode);
            setLabel(page, "REFERENCE", "Center (Hz)");
            dim(page, {"REFERENCE", "PLUSMINUS"}, !mode2);
            // The derived value goes into the script's own record, not just onto the page, which
            // is why the event is passed as non-const.
            d.bandwidth = hp * (mode2 ? 2.0 : 1.0);
        }
        break;
    // This page shows a bandwidth worked out from the code and stored in the record before it is
    // displayed. In mode 2, code 3 gives 2 * 64 MHz / 16 = 8 MHz.
    case kPageDetectNi:
        // In mode 2 the 64 MHz base; otherwise half the bandwidth list's entry at the code.
        d.bandwidth = mode2 ? 2.0 * std::ldexp(64000000.0, -(d.hpBandwidthCode + 1)) : hp / 2.0;
        setLabel(page, "REFERENCE", "Center (Hz)");
        dim(page, {"REFERENCE", "PLUSMINUS"}, !mode2);
        setValue(page, "AMPLITUDE", static_cast<double>(d.amplitude));
        setValue(page, "BANDWIDTH", d.bandwidth);
        setText(page, "FILENAME", d.dataFile);
        break;
    case kPageDetectHp:
        dim(page, {"HPAMPLITUDE", "HPBANDWIDTH", "PLUSMINUS"}, true);
        if (gDigitizerHp) {
            dim(page, {"HPAMPLITUDE", "HPBANDWIDTH"}, false);
            setValue(page, "HPAMPLITUDE", static_cast<int>(d.hpAmplitudeCode));
            // The code is set as a plain value here, while the combined page selects it through
            // selectValue, which can add a missing entry.
            setValue(page, "HPBANDWIDTH", static_cast<int>(d.hpBandwidthCode));
            setLabel(page, "REFERENCE", "Center (Hz)");
            dim(page, {"REFERENCE", "PLUSMINUS"}, !mode2);
            d.bandwidth = hp * (mode2 ? 2.0 : 1.0);
        }
        break;
    // This page gets just the label, mode, reference and data count set before the switch.
    default: // DETECT_TEK
        break;
    }
}

// Works like fillDetection: enable everything, write the shared fields, then let the mode grey
// what it does not use. The wave size is written on both paths, so it is current even for an event
// without an excitation.
void fillExcitation(ScriptEvent& event) {
    const int page = gExcitePage;
    setText(page, "LABEL", event.label);
    const std::initializer_list<const char*> values = {
        "MODE",           "AMPLITUDE",      "LOOPS",      "START",     "END",
        "FILTER",         "CHIRPRATE",      "CLOCKRATE",  "SFELENGTH", "SWIFTFILE",
        "MSMS_DATACOUNT", "MSMS_BANDWIDTH", "MSMS_CUTOFF"};
    if (!event.excitation) {
        dim(page, values, true);
        setValue(page, "WAVESIZE", Check_Wave_Size(event));
        return;
    }
    dim(page, values, false);
    setValue(page, "WAVESIZE", Check_Wave_Size(event));
    PopupSink sink;
    // The memory check covers the whole script, not this event alone. gScript can be dereferenced
    // because the event was reached through currentTable(), which returns null without a script.
    const ArbMemoryCheck check = Check_Total_Mem_Use(*gScript, sink);
    setValue(page, "PAGE0", check.pageZero ? 1 : 0);
    setValue(page, "MEMERROR", check.memoryError ? 1 : 0);
    setValue(page, "AVAILABLE", check.available);

    const ExciteRecord& x = *event.excitation;
    setValue(page, "LOOPS", static_cast<int>(x.loops));
    setValue(page, "MODE", x.mode);
    setValue(page, "AMPLITUDE", static_cast<double>(x.amplitude));
    setValue(page, "FILTER", x.filter);
    setValue(page, "SFELENGTH", x.length);
    // START is taken from the low frequency and END from the high one in both units, so in m/z
    // mode START holds the larger number.
    const bool mz = gDisplayUnits == 1;
    auto showBand = [&] {
        setValue(page, "START", mz ? asMass(x.lowFrequency) : x.lowFrequency);
        setValue(page, "END", mz ? asMass(x.highFrequency) : x.highFrequency);
    };
    const auto msms = {"MSMS_DATACOUNT", "MSMS_BANDWIDTH", "MSMS_CUTOFF"};
    switch (x.mode) {
    case kExciteChirp:
        showBand();
        setValue(page, "CHIRPRATE", static_cast<double>(x.sweepRate));
        setValue(page, "CLOCKRATE", x.clockRate);
        dim(page, {"SWIFTFILE", "SFELENGTH"}, true);
        dim(page, msms, true);
        break;
    case kExciteSwift:
        // The clock is twice the waveform's bandwidth, so 1 MHz gives 2 MHz. Without waveform data
        // 10 MHz is shown and the file name is emptied.
        setValue(page, "CLOCKRATE", x.swift ? 2.0 * x.swift->bandwidth : 10000000.0);
        setText(page, "SWIFTFILE", x.swift ? x.swift->fileName : std::string());
        // START, END and CHIRPRATE are greyed without being written, so they can still show an
        // earlier event's numbers.
        dim(page, {"CLOCKRATE", "SFELENGTH", "START", "END", "CHIRPRATE"}, true);
        dim(page, msms, true);
        break;
    case kExciteSingleFrequency:
        showBand();
        setValue(page, "CLOCKRATE", x.clockRate);
        // showBand() has also written END, but a single frequency has no upper limit to choose, so
        // it is greyed.
        dim(page, {"CHIRPRATE", "SWIFTFILE", "END"}, true);
        dim(page, msms, true);
        break;
    // Takes every mode other than the three above, including a value the script reader let through
    // that has no case here.
    default: // MS/MS
        showBand();
        setValue(page, "CLOCKRATE", 2.0 * x.msms.bandwidth);
        setValue(page, "MSMS_DATACOUNT", x.msms.dataCount);
        setValue(page, "MSMS_BANDWIDTH", x.msms.bandwidth);
        setValue(page, "MSMS_CUTOFF", x.msms.frequencyCutoff);
        dim(page, {"CLOCKRATE", "SFELENGTH", "SWIFTFILE", "CHIRPRATE"}, true);
        break;
    }
}

// Control names count from 1 and the array from 0, so TRIG_1 shows triggers[0]. Values other than
// 0 are shown as 1.
void fillTriggers(const ScriptEvent& event) {
    setText(gTriggerPage, "LABEL", event.label);
    for (int i = 1; i <= kScriptTriggerCount; ++i)
        setValue(gTriggerPage, ("TRIG_" + std::to_string(i)).c_str(),
                 event.triggers[static_cast<std::size_t>(i - 1)] != 0 ? 1 : 0);
}

// Writes value and set flag for every voltage, including those the hardware flags rule out; those
// are greyed, not skipped.
void fillVoltages(const ScriptEvent& event, bool firstOfTable) {
    setText(gVoltagePage, "LABEL", event.label);
    for (int i = 1; i <= kScriptVoltageCount; ++i) {
        const std::string n = std::to_string(i);
        setValue(gVoltagePage, ("VOLT_" + n).c_str(),
                 static_cast<double>(event.voltages[static_cast<std::size_t>(i - 1)]));
        setValue(gVoltagePage, ("SET_" + n).c_str(),
                 event.voltageSet[static_cast<std::size_t>(i - 1)] != 0 ? 1 : 0);
        // In the first event of a table every SET box is greyed. In later events voltageOffered()
        // decides, which keeps this in step with the ranges greyed by applyBitCount.
        if (const int c = ctrl(gVoltagePage, "SET_" + n))
            ui::setCtrlDimmed(gVoltagePage, c, firstOfTable || !voltageOffered(i));
    }
    // The trap belongs to the whole script, so the same entry is selected again for each event.
    // The range check keeps an index outside the voltage list from reaching the control.
    if (gScript && gScript->trapIndex >= 0 && gScript->trapIndex < kScriptVoltageCount)
        ui::setCtrlIndex(gVoltagePage, VOLTAGE_TRAP, gScript->trapIndex);
}

// ------------------------------------------------------------------ ACQ

void fillEvents(const EventTable& table) {
    // Emptied first, or the events of the previous table would stay above the new ones. Each
    // item's value is its position in the table.
    ui::clearListCtrl(gAcqPanel, ACQ_EVENTS);
    for (std::size_t i = 0; i < table.events.size(); ++i)
        ui::insertListItem(gAcqPanel, ACQ_EVENTS, -1, table.events[i].label, ui::Value{static_cast<int>(i)});
    ui::setCtrlIndex(gAcqPanel, ACQ_EVENTS, 0);
}

// The index is stored before it is checked, since currentTable() reads it from gScript. If it is
// out of range, currentTable() returns null and the panels stay as they were.
void chooseTable(int index) {
    if (!gScript)
        return;
    gScript->currentTable = index;
    const EventTable* table = currentTable();
    if (!table)
        return;
    ui::setCtrlVal(gAcqPanel, ACQ_TABLECOUNT, table->count);
    fillEvents(*table);
    showScriptEvent(0);
}

// The loop ring must already stand at this index: chooseTable finds the loop through
// currentLoopIndex(), not through this argument. That is why ViewScript sets the ring before it
// calls this.
void chooseLoop(int index) {
    if (!gScript || index < 0 || index >= static_cast<int>(gScript->loops.size()))
        return;
    const MajorLoop& loop = gScript->loops[static_cast<std::size_t>(index)];
    ui::clearListCtrl(gAcqPanel, ACQ_TABLE);
    for (std::size_t i = 0; i < loop.tables.size(); ++i)
        ui::insertListItem(gAcqPanel, ACQ_TABLE, -1, loop.tables[i].name, ui::Value{static_cast<int>(i)});
    ui::setCtrlVal(gAcqPanel, ACQ_LOOPCOUNT, loop.count);
    // A loop without tables leaves nothing to select. The event list is emptied so that it does
    // not show another loop's events, and currentTable() returns null until another loop is
    // chosen.
    if (loop.tables.empty()) {
        ui::clearListCtrl(gAcqPanel, ACQ_EVENTS);
        gScript->currentTable = 0;
        return;
    }
    ui::setCtrlIndex(gAcqPanel, ACQ_TABLE, 0);
    chooseTable(0);
}

// What the read leaves on the panels: counts, the time of the event read last, the major
// loops, the data count of the detection read last, the trap index and the labels.
void showReadResults(const ScriptRecord& script) {
    ui::setCtrlVal(gAcqPanel, ACQ_EXPCOUNT, script.experimentCount);
    // Holds until the first event is shown; showScriptEvent then writes that event's own time
    // here.
    ui::setCtrlVal(gAcqPanel, ACQ_LENGTH, script.lastEventTime);
    ui::clearListCtrl(gAcqPanel, ACQ_LOOP);
    for (std::size_t i = 0; i < script.loops.size(); ++i)
        ui::insertListItem(gAcqPanel, ACQ_LOOP, -1, script.loops[i].name, ui::Value{static_cast<int>(i)});
    // Skipped when the script had no detection, so the rings keep the state they were loaded with.
    if (script.detectionRead) {
        selectValue(gDetectPage, "DATACOUNT", script.lastDataCount);
        const int kind = keptDetectionPage();
        // The detection pages differ in which of these rings they carry, so the kept page decides
        // which one is put to its first entry.
        const char* ring = kind == kPageDetectNi    ? "DATA_AVAIL"
                           : kind == kPageDetection ? "APODIZATION"
                                                    : "PROCESSCOUNT";
        if (const int c = ctrl(gDetectPage, ring))
            ui::setCtrlIndex(gDetectPage, c, 0);
    }
    if (script.trapIndex >= 0 && script.trapIndex < kScriptVoltageCount)
        ui::setCtrlIndex(gVoltagePage, VOLTAGE_TRAP, script.trapIndex);
    if (script.voltageLabelsRead)
        for (int i = 1; i <= kScriptVoltageCount; ++i) {
            const std::string& label = script.voltageLabels[static_cast<std::size_t>(i - 1)];
            setLabel(gVoltagePage, ("VOLT_" + std::to_string(i)).c_str(), label);
            // The entry keeps the value i - 1, so the ring's index and value still agree with
            // trapIndex after relabelling.
            ui::replaceListItem(gVoltagePage, VOLTAGE_TRAP, i - 1, label, ui::Value{i - 1});
        }
    if (script.triggerLabelsRead)
        for (int i = 1; i <= kScriptTriggerCount; ++i)
            setLabel(gTriggerPage, ("TRIG_" + std::to_string(i)).c_str(),
                     script.triggerLabels[static_cast<std::size_t>(i - 1)]);
}

// Needs the page handles and the flags from the probe, so ViewScript calls it between the two
// reads. With neither flag set the pages stay as loaded. It changes one direction per flag,
// enabling for gBits160 and greying for gBits32, and so relies on freshly loaded panels.
void applyBitCount() {
    auto dimRange = [](const char* prefix, int page, int from, int to, bool dimmed) {
        for (int i = from; i <= to; ++i)
            if (const int c = ctrl(page, prefix + std::to_string(i)))
                ui::setCtrlDimmed(page, c, dimmed);
    };
    if (gBits160) {
        dimRange("TRIG_", gTriggerPage, 17, 24, false);
        dimRange("VOLT_", gVoltagePage, 9, 14, false);
        dimRange("SET_", gVoltagePage, 9, 14, false);
    }
    if (gBits32) {
        dimRange("TRIG_", gTriggerPage, 9, 16, true);
        dimRange("VOLT_", gVoltagePage, 3, 8, true);
        dimRange("SET_", gVoltagePage, 3, 8, true);
    }
}

// Falls back to 0, the first event, if the query writes nothing.
int currentEventIndex() {
    int index = 0;
    ui::getCtrlIndex(gAcqPanel, ACQ_EVENTS, index);
    return index;
}

// A "Window" item or page button: the page filled for the selected event and made active.
void showPage(int pageHandle) {
    if (!viewerOpen() || gInstrumentPanel <= 0)
        return;
    // Filled before it is brought up, so the page does not appear with another event's values.
    showScriptEvent(currentEventIndex());
    ui::setActiveTabPage(gInstrumentPanel, INSTRUMENT_TAB, tabIndexOf(pageHandle));
    ui::displayPanel(gInstrumentPanel);
}

// Brings back the windows that ViewScript hid. It does not track which ones those were, so windows
// that stayed visible are displayed again too.
void showSpectrumWindows() {
    for (const SpectrumSlot& slot : gSpectrumSlots)
        if (slot.inUse && slot.panel > 0)
            ui::displayPanel(slot.panel);
}

// Handed to the reader through the context as its browse question. An empty result means that the
// user declined or cancelled the file dialog.
std::string browseForExperiment() {
    if (ui::confirmPopup("Can't find old experiment!", "Would you like to browse for an existing file?") != 1)
        return {};
    std::string path;
    if (FileSelectPopupinThread(path, "Select Experiment File", "*.exp", "*.exp;*.dat",
                                ui::VAL_LOAD_BUTTON) <= 0)
        return {};
    return path;
}

// The file name for the title: the text after the last separator, at most 25 characters.
std::string titleName(const std::string& path) {
    // Both kinds of separator count, as a path may come from either system: "C:\data\run1.dat"
    // gives "run1.dat". A path without a separator is used whole.
    const std::size_t slash = path.find_last_of("/\\");
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return name.substr(0, kTitleNameLength);
}

} // namespace

// ------------------------------------------------------------------ public

void showScriptEvent(int index) {
    // Returns without touching the panels when there is no viewer, no table or no such event, so
    // callers can pass a control's index unchecked.
    EventTable* table = currentTable();
    if (!viewerOpen() || !table || index < 0 || index >= static_cast<int>(table->events.size()))
        return;
    ScriptEvent& event = table->events[static_cast<std::size_t>(index)];
    // The start is the sum of the times of the earlier enabled events. With times 1, 5 and 2 and
    // the second one disabled, the event at index 3 starts at 3. The event's own disabled flag
    // does not change its start.
    double start = 0.0;
    for (int i = 0; i < index; ++i)
        if (!table->events[static_cast<std::size_t>(i)].disabled)
            start += table->events[static_cast<std::size_t>(i)].time;
    ui::setCtrlVal(gAcqPanel, ACQ_START, start);
    ui::setCtrlVal(gAcqPanel, ACQ_EXPCOUNT, gScript->experimentCount);
    ui::setCtrlVal(gAcqPanel, ACQ_LENGTH, event.time);
    ui::setCtrlVal(gAcqPanel, ACQ_DETECTION, event.detection ? 1 : 0);
    ui::setCtrlVal(gAcqPanel, ACQ_EXCITATION, event.excitation ? 1 : 0);

    // A disabled event is still filled in below; its tab pages are greyed, so its values remain
    // readable. Just the kept detection page is treated, as the other three are hidden.
    const bool disabled = event.disabled != 0;
    ui::setCtrlVal(gInstrumentPanel, INSTRUMENT_DISABLE, disabled ? 1 : 0);
    for (int page : {keptDetectionPage(), static_cast<int>(kPageExcite), static_cast<int>(kPageTrigger),
                     static_cast<int>(kPageVoltage)})
        ui::setTabPageDimmed(gInstrumentPanel, INSTRUMENT_TAB, page, disabled);
    ui::setCtrlVal(gAcqPanel, ACQ_LED, disabled ? 1 : 0);
    ui::setCtrlDimmed(gAcqPanel, ACQ_EXCITATION, disabled);
    ui::setCtrlDimmed(gAcqPanel, ACQ_DETECTION, disabled);

    // The fill functions expect the kept page and the display units to be settled, which
    // ViewScript does before it shows the first event.
    fillDetection(event);
    fillExcitation(event);
    fillTriggers(event);
    fillVoltages(event, index == 0);
}

// Changes the labels, menu checks and bandwidth list but not the values on the pages. Callers have
// to show the event again afterwards, as Display_Units does directly and ViewScript through
// chooseLoop. Units other than 1 mean frequency.
void applyDisplayUnits(int units) {
    const bool mz = units == 1;
    setLabel(gExcitePage, "START", mz ? "Start m/z" : "Start Frequency");
    setLabel(gExcitePage, "END", mz ? "End m/z" : "End Frequency");
    if (gAcqMenuBar > 0) {
        ui::setMenuItemChecked(gAcqMenuBar, ACQMENU_EDIT_UNITS_MZ, mz);
        ui::setMenuItemChecked(gAcqMenuBar, ACQMENU_EDIT_UNITS_FREQUENCY, !mz);
    }
    gDisplayUnits = mz ? 1 : 0;
    if (keptDetectionPage() == kPageDetection) {
        const int page = gDetectPage;
        setLabel(page, "TEKBANDWIDTH", mz ? "Low m/z for Tek" : "lbandwidth for Tek");
        setLabel(page, "HPBANDWIDTH", mz ? "Low m/z for HP" : "lbandwidth for HP");
        // Clearing the list loses the selection, so the index is saved first. Both units list the
        // same codes in the same order, so it still points at the same bandwidth afterwards.
        int selected = 0;
        ui::getCtrlIndex(page, DETECTION_HPBANDWIDTH, selected);
        ui::clearListCtrl(page, DETECTION_HPBANDWIDTH);
        char text[64];
        for (int i = 1; i <= kHpListEntries; ++i) {
            // Entry i stands for the base divided by 2 to the power i and carries the value i - 1,
            // the code that fillDetection selects by.
            const double f = std::ldexp(kHpBaseFrequency, -i);
            if (mz) {
                // A mass outside 0 to 10000 still gets an entry, marked as not used; leaving it
                // out would shift the later entries away from their codes.
                const double m = asMass(f);
                if (m <= 0.0 || m >= 10000.0)
                    std::snprintf(text, sizeof text, "Not Used");
                else
                    std::snprintf(text, sizeof text, "%.0f m/z", m);
            } else if (f > 999999.0) {
                std::snprintf(text, sizeof text, "%.2f MHz", f / 1.0e6);
            } else if (f > 2500.0) {
                std::snprintf(text, sizeof text, "%.2f KHz", f / 1.0e3);
            } else {
                // Reached at 2500 and below, so 2000 shows as "2000.00 Hz", while 250000 shows as
                // "250.00 KHz".
                std::snprintf(text, sizeof text, "%.2f Hz", f);
            }
            ui::insertListItem(page, DETECTION_HPBANDWIDTH, -1, text, ui::Value{i - 1});
        }
        ui::setCtrlIndex(page, DETECTION_HPBANDWIDTH, selected);
    }
}

// Each panel is tested on its own, so this also cleans up after ViewScript loaded just one of the
// two. The menu bar and page handles came from these panels and are forgotten with them. gScript
// is left alone and is reset by the next ViewScript.
void closeScriptViewer() {
    if (gAcqPanel > 0)
        ui::discardPanel(gAcqPanel);
    if (gInstrumentPanel > 0)
        ui::discardPanel(gInstrumentPanel);
    gAcqPanel = gAcqMenuBar = gInstrumentPanel = kDefaultOnDemandHandle;
    gDetectPage = gExcitePage = gTriggerPage = gVoltagePage = kDefaultOnDemandHandle;
    showSpectrumWindows();
    if (gMainPanel > 0)
        ui::displayPanel(gMainPanel);
}

void ViewScript(const SpectrumRecord& record) {
    if (viewerOpen())
        closeScriptViewer();
    // These are starting values for the probe, which receives the flags through prepare(); store()
    // then replaces them with what the reader returned.
    gDigitizerHp = 1;
    gDigitizerTek = 1;
    gDigitizerNi = 0;
    gScriptVersion = 3.0;
    const std::string path = record.path;
    PopupSink sink;
    ScriptReadContext context{sink, gCurrentRecord, browseForExperiment};
    double version = gScriptVersion;
    // The probe supplies the version and flags that choose the pages below. Its status is not
    // tested; the full read decides whether there is a script to show.
    LoadOrvexScript(path, version, 1, context);
    gScriptVersion = version;

    // The main window and the current spectrum window stay as they are; the others hide.
    for (std::size_t i = 0; i < gSpectrumSlots.size(); ++i) {
        const SpectrumSlot& slot = gSpectrumSlots[i];
        if (slot.inUse && slot.panel > 0 && static_cast<int>(i) != gCurrentSlot)
            ui::hidePanel(slot.panel);
    }

    gAcqPanel = ui::loadPanel(0, kResource, ACQ);
    gInstrumentPanel = ui::loadPanel(0, kResource, INSTRUMENT);
    // The other spectrum windows are already hidden here, so leaving through closeScriptViewer is
    // needed to bring them back.
    if (gAcqPanel <= 0 || gInstrumentPanel <= 0) {
        closeScriptViewer();
        return;
    }
    ui::displayPanel(gAcqPanel);

    // Up to version 3.0 the combined page is used whatever the flags say. Above that the order is
    // NI, Tek, HP, so a version 4.0 file with both Tek and HP set keeps the Tek page, as does one
    // with no flag set.
    int kept = kPageDetectTek;
    if (gScriptVersion <= 3.0)
        kept = kPageDetection;
    else if (gDigitizerNi)
        kept = kPageDetectNi;
    else if (gDigitizerTek)
        kept = kPageDetectTek;
    else if (gDigitizerHp)
        kept = kPageDetectHp;
    // From here on keptDetectionPage() finds the right page, so this has to come before the first
    // fill.
    for (int page = kPageDetectHp; page <= kPageDetectNi; ++page)
        if (page != kept)
            ui::setTabPageVisible(gInstrumentPanel, INSTRUMENT_TAB, page, false);
    ui::getPanelHandleFromTabPage(gInstrumentPanel, INSTRUMENT_TAB, kept, gDetectPage);
    ui::getPanelHandleFromTabPage(gInstrumentPanel, INSTRUMENT_TAB, kPageExcite, gExcitePage);
    ui::getPanelHandleFromTabPage(gInstrumentPanel, INSTRUMENT_TAB, kPageTrigger, gTriggerPage);
    ui::getPanelHandleFromTabPage(gInstrumentPanel, INSTRUMENT_TAB, kPageVoltage, gVoltagePage);
    ui::setActiveTabPage(gInstrumentPanel, INSTRUMENT_TAB, kept);

    gDisplayUnits = 1;
    ui::getPanelMenuBar(gAcqPanel, gAcqMenuBar);
    // Without this reset, a full read that returns no script would leave an earlier one in gScript
    // and the test below would pass.
    gScript.reset();
    applyBitCount();

    version = gScriptVersion;
    ui::setWaitCursor(true);
    if (LoadOrvexScript(path, version, 0, context) != 0 || !gScript) {
        // The panels stay open without a script; currentTable() then returns null, so later
        // choices do nothing. The wait cursor has to be taken off on this path as well.
        ui::setWaitCursor(false);
        return;
    }
    // Order matters here: the loop ring is filled, the units and bandwidth list are settled, the
    // ring is put to its first entry, and then chooseLoop works down to the first event.
    showReadResults(*gScript);
    applyDisplayUnits(1);
    ui::setCtrlIndex(gAcqPanel, ACQ_LOOP, 0);
    chooseLoop(0);
    gScript->path = hdr::cutToField(path, kScriptTextLength + 1);
    ui::setPanelTitle(gAcqPanel, "ORVEX:  " + titleName(path));
    ui::setCtrlVal(gAcqPanel, ACQ_STATUS_BOX, "");
    ui::setWaitCursor(false);
    // Displayed last, when its pages already hold the first event.
    ui::displayPanel(gInstrumentPanel);
}

void viewScriptCommand() {
    SpectrumRecord* record = currentOpenRecord();
    if (!record) {
        ui::messagePopup(
            "No current spectrum chosen",
            "Please open and choose the spectrum which you want to view the experimental script");
        return;
    }
    ViewScript(*record);
}

// ------------------------------------------------------------------ callbacks

int ACQCallback(int, int event, void*, int, int) {
    // Closing this panel ends the whole viewer, the instrument panel included.
    if (event == ui::EVENT_CLOSE)
        closeScriptViewer();
    return 0;
}

// Hides instead of discarding, so the handle and contents stay valid and the panel can be
// displayed again.
int ViewPanelCallback(int panel, int event, void*, int, int) {
    if (event == ui::EVENT_CLOSE)
        ui::hidePanel(panel);
    return 0;
}

void AcquireCallback(int, int menuItem, void*, int) {
    switch (menuItem) {
    case ACQMENU_FILE_EXIT:
        closeScriptViewer();
        break;
    case ACQMENU_WINDOW_DETECTION:
        showPage(gDetectPage);
        break;
    case ACQMENU_WINDOW_EXCITATION:
        showPage(gExcitePage);
        break;
    case ACQMENU_WINDOW_TRIGGERS:
        showPage(gTriggerPage);
        break;
    case ACQMENU_WINDOW_VOLTAGES:
        showPage(gVoltagePage);
        break;
    default: // "Data": no action
        break;
    }
}

// The second call is what converts the numbers on the pages; the first changes just the labels and
// the list.
void Display_Units(int, int menuItem, void*, int) {
    if (!viewerOpen())
        return;
    applyDisplayUnits(menuItem == ACQMENU_EDIT_UNITS_MZ ? 1 : 0);
    showScriptEvent(currentEventIndex());
}

// A commit means the ring already stands at the new index, which chooseLoop depends on.
int LoopRingCallback(int panel, int control, int event, void*, int, int) {
    if (event == ui::EVENT_COMMIT) {
        int index = 0;
        ui::getCtrlIndex(panel, control, index);
        chooseLoop(index);
    }
    return 0;
}

int TableRingCallback(int panel, int control, int event, void*, int, int) {
    if (event == ui::EVENT_COMMIT) {
        int index = 0;
        ui::getCtrlIndex(panel, control, index);
        chooseTable(index);
    }
    return 0;
}

int EventListCallback(int panel, int control, int event, void*, int, int) {
    // Reacting to a changed value as well as to a commit lets the pages follow the selection as it
    // moves through the list. Handling both for one choice just fills the pages twice.
    if (event == ui::EVENT_VAL_CHANGED || event == ui::EVENT_COMMIT) {
        int index = 0;
        ui::getCtrlIndex(panel, control, index);
        showScriptEvent(index);
    }
    return 0;
}

// Reads the page handle at the click, since it is replaced whenever the viewer is opened again.
int DetectButtonCallback(int, int, int event, void*, int, int) {
    if (event == ui::EVENT_COMMIT)
        showPage(gDetectPage);
    return 0;
}
int ExciteButtonCallback(int, int, int event, void*, int, int) {
    if (event == ui::EVENT_COMMIT)
        showPage(gExcitePage);
    return 0;
}
int TriggerButtonCallback(int, int, int event, void*, int, int) {
    if (event == ui::EVENT_COMMIT)
        showPage(gTriggerPage);
    return 0;
}
int VoltageButtonCallback(int, int, int event, void*, int, int) {
    if (event == ui::EVENT_COMMIT)
        showPage(gVoltagePage);
    return 0;
}

int DataButtonCallback(int, int, int event, void*, int, int) {
    if (event != ui::EVENT_COMMIT)
        return 0;
    // Slots 0 and then 1 come to the front, each only while it holds a window.
    for (std::size_t i : {std::size_t{0}, std::size_t{1}}) {
        // Slot 1 is displayed second and so ends up in front of slot 0 when both hold a window.
        const SpectrumSlot& slot = gSpectrumSlots[i];
        if (slot.inUse && slot.panel > 0)
            ui::displayPanel(slot.panel);
    }
    return 0;
}

// Does not load the panel: without one the menu item does nothing.
void CommentMenuCallback(int, int, void*, int) {
    if (gCommentPanel > 0)
        ui::displayPanel(gCommentPanel);
}

// A button press hides the panel and keeps its handle, so CommentMenuCallback can show it again
// with its contents.
int CommentCallback(int, int, int event, void*, int, int) {
    if (event == ui::EVENT_COMMIT && gCommentPanel > 0)
        ui::hidePanel(gCommentPanel);
    return 0;
}

int ComPanelCallback(int panel, int event, void*, int, int) {
    if (event == ui::EVENT_CLOSE)
        ui::hidePanel(panel);
    return 0;
}
