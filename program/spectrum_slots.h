#pragma once
// The spectrum slots as the commands see them: which slot is current, the refusal when
// none is, and the rule by which a command that opens data takes a free slot.
// Everything here runs on the user-interface thread.
#include "program/spectrum_state.h"
#include "spectrum/spectrum_record.h"

#include <array>
#include <cstdint>

// Title and text of the refusal of a command that needs a current spectrum.
inline constexpr const char* kOperatorError = "Operator Error";
inline constexpr const char* kNoSpectrumChosen = "No Spectrum Chosen";

// The current slot, or nullptr when no slot is current.
SpectrumSlot* currentSpectrumSlot();

// The record of the current slot while its window is open, or nullptr.
SpectrumRecord* currentOpenRecord();

// The current slot; when none is current, "Operator Error" / "No Spectrum Chosen" is
// shown and nullptr returned.
SpectrumSlot* currentSlotOrRefuse();

// The record the commands work on: gCurrentRecord, or the slot's own record while
// gCurrentRecord is not set.
SpectrumRecord& commandRecord(SpectrumSlot& slot);

// Switches off the calibration panel's Walking Calibration option and returns the
// index of the first slot not in use, -1 when all are. Leaves gCurrentSlot alone.
int Get_New_Panel(const std::array<SpectrumSlot, kSpectrumSlotCount>& slots);

// Clears the re-phasing, S/N-override and Kendrick-panel fields of a record. Returns 0.
int SetDefaultParametersForNewSpectrum(SpectrumRecord& record);

// Copies the current slot into slot and returns it (an empty slot when none is current).
SpectrumSlot Get_Active_Panel(SpectrumSlot& slot);

// Taking a slot for a command that opens data: the first free slot becomes current
// and is reset for a record of fileType. Returns its index; when every slot is in
// use, gCurrentSlot becomes -1, "Warning" / "Too many files open, close some files
// and reload." is shown and -1 is returned.
int takeNewSlot(std::int32_t fileType);

// The text of that refusal is kTooManyFilesTitle / kTooManyFilesText (program/spectrum_state.h).

// Wait cursor on for the life of the guard; the previous state comes back after.
class WaitCursorScope {
public:
    WaitCursorScope();
    ~WaitCursorScope();
    WaitCursorScope(const WaitCursorScope&) = delete;
    WaitCursorScope& operator=(const WaitCursorScope&) = delete;

private:
    bool previous_;
};
