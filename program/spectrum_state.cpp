/*
 * Defines the spectrum globals and gives them their start-up values in two ways: by static
 * initialisation and, later, through applySpectrumDefaults(). Both take slots from
 * emptySpectrumSlot(), so a slot has the same state either way. currentReaderSettings() hands out
 * a snapshot of three of the globals.
 */
#include "program/spectrum_state.h"

namespace {

std::array<SpectrumSlot, kSpectrumSlotCount> emptySlotTable() {
    std::array<SpectrumSlot, kSpectrumSlotCount> slots;
    slots.fill(emptySpectrumSlot());
    return slots;
}

} // namespace

SpectrumSlot emptySpectrumSlot() {
    // A plain SpectrumSlot has panel 0; only this function gives it the start-up mark -1.
    SpectrumSlot slot;
    slot.panel = kDefaultSlotPanel;
    return slot;
}

std::array<SpectrumSlot, kSpectrumSlotCount> gSpectrumSlots = emptySlotTable();
int gCurrentSlot = kDefaultCurrentSlot;
SpectrumRecord* gCurrentRecord = nullptr;

int gPhaseSlot = kDefaultPhaseSlot;
int gPhaseCompanionSlot = kDefaultPhaseCompanionSlot;
int gPhasingMode = kDefaultPhasingMode;

int gZipEnabled = kDefaultZipEnabled;
std::string gZipToolPath = kDefaultZipToolPath;
std::string gTempFolder = kDefaultTempFolder;

int gZipStopFlag = kDefaultZipStopFlag;

SpectrumRecord* gUpdateCalRecord = nullptr;

ReaderSettings currentReaderSettings() {
    ReaderSettings settings;
    settings.zipEnabled = gZipEnabled;
    settings.zipToolPath = gZipToolPath;
    settings.tempFolder = gTempFolder;
    return settings;
}

void applySpectrumDefaults() {
    for (SpectrumSlot& slot : gSpectrumSlots)
        slot = emptySpectrumSlot();
    gCurrentSlot = kDefaultCurrentSlot;
    // The record pointers are cleared, not deleted: this code does not own the records.
    gCurrentRecord = nullptr;
    gPhaseSlot = kDefaultPhaseSlot;
    gPhaseCompanionSlot = kDefaultPhaseCompanionSlot;
    gPhasingMode = kDefaultPhasingMode;
    gZipEnabled = kDefaultZipEnabled;
    gZipToolPath = kDefaultZipToolPath;
    gTempFolder = kDefaultTempFolder;
    gZipStopFlag = kDefaultZipStopFlag;
    gUpdateCalRecord = nullptr;
}
