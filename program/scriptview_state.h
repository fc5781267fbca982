#pragma once
// The state of the experiment-script viewer: what the script reader took from the script it
// read last, and the viewer's version and units. Each global starts at the default written
// beside it; applyScriptviewDefaults() puts every one back (start-up, test fixtures).
// Everything here belongs to the user-interface thread.
#include "scriptview/script_records.h"
#include "scriptview/scriptview_options.h"

#include <memory>

// Start-up defaults, one per global below.
inline constexpr int kDefaultAcquiredPoints = 0;
inline constexpr int kDefaultDigitizerFlag = 0;
inline constexpr int kDefaultBitsFlag = 0;
inline constexpr int kDefaultTrapIndexSet = 0;
inline constexpr double kDefaultScriptVersion = 3.0;
inline constexpr int kDefaultDisplayUnits = 1;
// gScript starts null.

// The data count of the detection event of the experiment script read last; 0 before any
// script was read. Written by the script-reading commands (LoadOrvexScript) from what the
// reader returns; read by the simple phasing, which never writes it.
extern int gAcquiredPoints;

// The script read last with all its records, null before the first full read. Replaced by
// the script-reading commands after every full read that began; read by the viewer.
extern std::unique_ptr<ScriptRecord> gScript;

// Digitizer kind of the data file, 0 or 1 each. The viewer sets their starting values before
// each probe; the script-reading commands store what the probe and the "dbandwidth:" rule
// of the full read made of them.
extern int gDigitizerHp;
extern int gDigitizerTek;
extern int gDigitizerNi;

// Bit count of the data station ("Number of Bits:"), 0 or 1 each; stored after the probe,
// read by the viewer, which offers or dims the trigger and voltage controls by them.
extern int gBits160;
extern int gBits96;
extern int gBits32;

// 1 once the trap-voltage index was taken from the script's header; a later "Trap DAC:" line
// of the label section is then ignored. Stored after each read.
extern int gTrapIndexSet;

// Version of the script the viewer shows: 3.0 until a probe reads one. Written by the viewer.
extern double gScriptVersion;

// Units of the viewer's frequencies: 1 m/z, 0 frequency. Written by the viewer's
// "Display Units" items.
extern int gDisplayUnits;

// The reader's flags as the globals above hold them (the digitizer kind, the bit count,
// gTrapIndexSet).
ScriptReaderFlags currentScriptReaderFlags();

// Puts every global of this header to its start-up default (gScript released).
void applyScriptviewDefaults();
