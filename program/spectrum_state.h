#pragma once
// The state of the spectrum subsystem: the slot table and its current slot, the phasing set
// that a data file starts, the readers' installation settings and the stop flag of the
// archiving commands. Each global starts at the default written beside it;
// applySpectrumDefaults() puts every one back (start-up, test fixtures).
//
// All of it belongs to the user-interface thread. The readers of spectrum/ read none of it:
// the commands hand them the readers' settings (currentReaderSettings()) and put what a
// read reports (the phasing mode, the signals of an SED set) into the state themselves.
#include <array>
#include <cstdint>
#include <string>

#include "spectrum/spectrum_options.h"
#include "spectrum/spectrum_record.h"

// ---------------------------------------------------------------- start-up values

// Plot panel of a slot whose window is not open, as start-up marks every slot (closing a
// window leaves 0, which means the same: only a positive handle is a window).
inline constexpr std::int32_t kDefaultSlotPanel = -1;
inline constexpr int kDefaultCurrentSlot = -1;
inline constexpr int kDefaultPhaseSlot = -1;
inline constexpr int kDefaultPhaseCompanionSlot = -1;
inline constexpr int kDefaultPhasingMode = 0;
inline constexpr int kDefaultZipEnabled = 0;
inline constexpr const char* kDefaultZipToolPath = "";
inline constexpr const char* kDefaultTempFolder = "";
inline constexpr int kDefaultZipStopFlag = 0;
// gCurrentRecord starts null.

// One spectrum window.
struct SpectrumSlot {
    std::int32_t inUse = 0;            // 1 while the window is open
    SpectrumRecord spectrum;           // the window's data set
    SpectrumRecord mirror;             // second data set of a butterfly window
    std::int32_t butterfly = 0;        // 1 for a butterfly window
    std::int32_t panel = 0;            // handle of the window's plot panel; -1 or 0 when none
    std::int32_t menuBar = 0;          // handle of the window's menu bar
    std::int32_t plotHandle = 0;       // plot handle of the drawn trace; -1 when none
    std::int32_t mirrorPlotHandle = 0; // plot handle of the mirrored trace
    double viewStart = 0.0;            // displayed x range, data points
    double viewEnd = 0.0;
    double setStart = 0.0; // stored ("set") x range, data points
    double setEnd = 0.0;
    double prevStart = 0.0; // previous range, restored by zoom-back
    double prevEnd = 0.0;
    float yMax = 0.0f; // extrema over the stored range
    float yMin = 0.0f;
    float yMinAll = 0.0f; // extrema over the displayed range
    float yMaxAll = 0.0f;
    double panOffset = 0.0;              // pan offset of the panning tool
    std::int32_t xAxisMode = 0;          // kAxis... below
    std::int32_t yUnits = 0;             // 0 absolute, 1 relative (%)
    std::int32_t yScale = 0;             // 0 local, 1 global
    std::int16_t initialZoomPending = 0; // 1 when the window was just filled
};

// A slot whose window is not open, as start-up leaves every slot of the table.
SpectrumSlot emptySpectrumSlot();

// ---------------------------------------------------------------- the slot table

// One entry per spectrum window. Written by the commands that open a window (takeNewSlot
// and the open commands, dropped files, the split views), by the window code that draws it
// (windows/) and by File > Close, which empties the slot; read by every command that works
// on a window's data and by the conversation server.
extern std::array<SpectrumSlot, kSpectrumSlotCount> gSpectrumSlots;
// The refusal when every slot is in use, shown by the commands that take a slot and by the
// commands that place an SED set read into the table when a further signal finds none.
inline constexpr const char* kTooManyFilesTitle = "Warning";
inline constexpr const char* kTooManyFilesText = "Too many files open, close some files and reload.";

// Index of the current slot, -1 when none. Written by the opening commands, by a window that
// gets the focus and by File > Close; read by the commands through currentSpectrumSlot().
extern int gCurrentSlot;
// The spectrum record of the current slot, or null. Written with gCurrentSlot by the
// commands that make a window current; read through commandRecord().
extern SpectrumRecord* gCurrentRecord;

// ---------------------------------------------------------------- phasing set

// Slot of the first signal of an SED set (the slot being read), -1 when none. Written by the
// commands that place a set read into the slot table and by File > Close of either slot of
// the set; read by File > Close.
extern int gPhaseSlot;
// Slot of the second signal, -1 when none. Written and read as gPhaseSlot.
extern int gPhaseCompanionSlot;
// 1 while a phasing set owns the current data: Spectrum > Process then phases the set.
// Written by the commands that read a data file (from what the read reports: every read
// clears or sets it) and by File > Close; read by Spectrum > Process and the frequency-file
// writers' commands.
extern int gPhasingMode;

// ---------------------------------------------------------------- readers' settings

// ".Z" handling: on while the WINZIP setting is not empty; gZipToolPath is that setting (an
// external archiver), gTempFolder the TEMP setting (no trailing separator). Written by the
// settings file at start-up (ReadINI); read through currentReaderSettings() by the commands
// that call the readers and the archiving code.
extern int gZipEnabled;
extern std::string gZipToolPath;
extern std::string gTempFolder;

// The readers' options as the settings above give them.
ReaderSettings currentReaderSettings();

// ---------------------------------------------------------------- archiving

// Stop flag of the archiving commands (File > Zip Files). Set by the Stop button of their
// progress panel, cleared by the commands when they start; read between two files.
extern int gZipStopFlag;

// ---------------------------------------------------------------- calibration dialog

// The record a table reader (Get_Zov_Data and its kin) is reading while its UPDATECAL dialog
// waits: written by the reader around the wait, read by the dialog's GO button
// (UpdateCal_Callback), which stores A, B and V into it. nullptr while no reader waits.
extern SpectrumRecord* gUpdateCalRecord;

// ---------------------------------------------------------------- defaults

// Puts every global of this header to its start-up value: every slot empty (its arrays
// released), no current slot or record, no phasing set, the readers' settings cleared.
void applySpectrumDefaults();
