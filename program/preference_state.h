// The values of a user's preference files (program/preference_files.h reads and writes
// them): the pointer file's switches and paths, the display keys, the element limits and
// the decimals of the preference sets. Program state: each variable with its start-up value
// written once beside it, and resetPreferenceSettings(), which puts them all back (start-up
// through applyProgramDefaults(), test fixtures through resetProgramState()).
#pragma once

#include "platform/ui/model.h"

#include <array>
#include <string>

// ---------------------------------------------------------------- start-up values
// The values before any file is read (gPrefFolder, gPrefSetPath and gToolPath start empty).

inline constexpr int kDefaultAutoLoad = 0;
inline constexpr int kDefaultAutoSave = 0;
inline constexpr int kDefaultTraceColor = ui::VAL_RED;
inline constexpr int kDefaultTraceStyle = 0;
inline constexpr int kDefaultTraceThickness = 1;
inline constexpr int kDefaultPlotBgColor = ui::VAL_WHITE;
inline constexpr int kDefaultZoomPan = 0;
inline constexpr int kDefaultPreview = 0;
inline constexpr int kDefaultGridOn = 0;
inline constexpr int kDefaultAddCursor = 0;
inline constexpr int kDefaultCheckFft = 0;
inline constexpr int kDefaultDisableRightZoom = 0;
inline constexpr int kDefaultProcessOrvexAuto = 0;
inline constexpr int kDefaultDoMassRange = 0;
inline constexpr double kDefaultMassRangeLeft = 0.0;
inline constexpr double kDefaultMassRangeRight = 0.0;
inline constexpr int kDefaultTextFontIndex = 0;
inline constexpr int kDefaultTextSizeIndex = 0;
inline constexpr int kDefaultDecimalsMz = 7;
inline constexpr int kDefaultDecimalsFreq = 5;
inline constexpr int kDefaultDecimalsErr = 5;
inline constexpr int kDefaultDecimalsAbun = 2;
// The ranges of the preference page's controls. What a set file's value outside them becomes
// is said by the keys' definitions (program/setting_definitions.h): a thickness is read as 1,
// a decimals line changes nothing.
inline constexpr int kMaxTraceThickness = 10;
inline constexpr int kMaxDecimals = 15;
// Start-up leaves a reload pending: the first File > Preference... reads the files again.
inline constexpr int kDefaultPreferenceReloadPending = 1;

// ---------------------------------------------------------------- pointer file
// Written by start-up (gPrefFolder) and by OpenPreferenceINI and CreatePreferenceINI; the
// preferences panel's Apply writes the switches back (writePreferenceIni). gAutoLoad is
// read by the spectrum windows when they are set up, gPrefSetPath by start-up, which loads
// that set, gToolPath by File > Export to Graphyte.

extern std::string gPrefFolder;  // the preference folder, with its trailing separator
extern int gAutoLoad;            // AUTOLOAD: windows re-read the set gPrefSetPath when set up
extern int gAutoSave;            // AUTOSAVE: applying the preferences saves the set
extern std::string gPrefSetPath; // FILE: the preference set loaded at start-up
extern std::string gToolPath;    // TOOL: the program File > Export to Graphyte starts
// DRAGNDROPTYPE sets gDragDropType (program/settings_state.h).

// ---------------------------------------------------------------- display keys
// Written by LoadPreferenceFileTXT and by the preferences panel; read by the spectrum
// windows when they apply the display preferences (windows/spectrum_window.cpp) and by
// SavePreferenceTXT. SetFirstPanelSpecs puts the trace's colour, thickness, background and
// grid to their defaults before the first window opens.

extern int gTraceColor;       // COLOR, 0xRRGGBB
extern int gTraceStyle;       // LINESTYLE, 0-7
extern int gTraceThickness;   // LINETHICK, pixels, 1 to kMaxTraceThickness
extern int gPlotBgColor;      // BGCOLOR, 0xRRGGBB
extern int gZoomPan;          // ZOOMPAN
extern int gPreview;          // PREVIEW
extern int gGridOn;           // GRID
extern int gAddCursor;        // ADDCURSOR
extern int gCheckFft;         // CHECKFFT
extern int gDisableRightZoom; // DISABLERIGHTZOOM
extern int gProcessOrvexAuto; // PROCESSORVEX
// THRASHWINDOW sets gThrashWindow (program/settings_state.h).
extern int gDoMassRange;       // DOMASSRANGE
extern double gMassRangeLeft;  // LEFTRANGE; also read by the automatic m/z range's Zoom In
extern double gMassRangeRight; // RIGHTRANGE
extern int gTextFontIndex;     // TEXTFONT, 0-14
extern int gTextSizeIndex;     // TEXTSIZE, 0-13

// The display values that Cancel of the preferences panel restores; a load
// sets them to the loaded values. Each starts at the default of its display value.
extern int gPrevTraceColor;
extern int gPrevTraceStyle;
extern int gPrevTraceThickness;
extern int gPrevPlotBgColor;
extern int gPrevGridOn;
// The horizontal-cursor state of the current window when the preferences panel was shown;
// written by showing the panel, read by its Cancel.
extern int gPrevAddCursor;

// ---------------------------------------------------------------- element limits

// One element-limit set: the maxima of the formula calculators, carried
// between the preference set and the pages of the preferences panel. The
// members' initial values are the start-up values of both sets.
struct ElementLimitSet {
    int carbonMax = -1;                           // CARBONMAXn
    int hydrogenMax = -1;                         // HYDROGENMAXn
    int nitrogenMax = 1;                          // NITROGENMAXn
    int oxygenMax = 30;                           // OXYGENMAXn
    int sulfurMax = 1;                            // SULFURMAXn
    int phosphorousMax = 0;                       // PHOSPHOROUSMAXn
    std::array<int, 6> userMax{1, 1, 0, 0, 0, 0}; // USER1MAXn to USER6MAXn
    int allowRads = 1;                            // ALLOWRADSn
    double massAccuracy = 10.0;                   // MASSACCURACYn, ppm
    int posMode = 0;                              // POSMODEn
    int negMode = 1;                              // NEGMODEn
    int neuMode = 0;                              // NEUMODEn
    bool operator==(const ElementLimitSet&) const = default;
};

// Written by LoadPreferenceFileTXT and the preferences panel; read by SavePreferenceTXT,
// the panel and the formula calculators.
extern ElementLimitSet gElementLimits1; // keys ending in 1: the formula calculator MOLECAL
extern ElementLimitSet gElementLimits2; // keys ending in 2: the single-formula calculator MOLECALUNO

// ---------------------------------------------------------------- decimals keys
// Written by LoadPreferenceFileTXT; read by SavePreferenceTXT and, as the precision a
// peak list falls back on, by the peak list's commands.

// Each 0 to kMaxDecimals.
extern int gDecimalsMz;   // DECIMALSMZ
extern int gDecimalsFreq; // DECIMALSFREQ
extern int gDecimalsErr;  // DECIMALSERR
extern int gDecimalsAbun; // DECIMALSABUN

// ---------------------------------------------------------------- reload

// 1: the next File > Preference... reads the preference files again; that command
// (windows/preferences_panel.cpp) reads and clears it.
extern int gPreferenceReloadPending;

// Puts every variable of this header back to its value before any file is
// read (gPrefFolder becomes empty).
void resetPreferenceSettings();
