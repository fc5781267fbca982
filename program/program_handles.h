#pragma once
// The program-wide handles of the long-lived panels and menu bars.
//
// The start-up loads most of them once and keeps them for the whole run (they
// are shown and hidden, never discarded); the others are loaded on demand by
// the commands that use them and start at -1 (or 0 where noted). A handle of
// 0 or -1 means "not loaded". Each handle is written by whoever loads or
// discards its panel (SetupAnalysisPanels for the first group, the commands
// named beside the others) and read by every command that shows or fills it.
//
// Beside the handles: finding a control of a loaded panel by its constant, and
// ending a quiet batch run, which commands do after a failed read.
#include <string_view>

// ---------------------------------------------------------------- start-up values

// A panel that start-up loads, before it does.
inline constexpr int kDefaultStartupHandle = 0;
// A panel loaded on demand, before its command loads it.
inline constexpr int kDefaultOnDemandHandle = -1;
// The batch panels, before they are loaded.
inline constexpr int kDefaultOnDemandZeroHandle = 0;
inline constexpr int kDefaultBatchQuiet = 0;

// ---------------------------------------------------------------- loaded at start-up

extern int gTitlePanel;       // TITLE: splash and About box
extern int gMainPanel;        // PARENT: the main window; made active again after a data file was read
extern int gMainMenuBar;      // the menu bar of gMainPanel (PARENTMENU)
extern int gCommentPanel;     // COMPANEL: its text box COMMENT shows the comment of the last data file read
extern int gManualPhasePanel; // MPHASE: shows the phase stored in the last data file read
extern int gProcessPanel;     // PROCESS: processing options
extern int gPeakSearchPanel;  // ANALYZE: peak-search options
extern int gCalibrationPanel; // CALIBRATE: calibration
extern int gPrefTabPanel;     // PREFTAB: preferences (0 until first loaded)
extern int gGeneralPrefPage;  // its tab pages 0 to 5
extern int gSettingsPrefPage;
extern int gGraphPrefPage;
extern int gPetroUp1Page;
extern int gPetroUp2Page;
extern int gPeakPrefPage;
extern int gTextListPanel;      // TEXTLIST, a child of gMainPanel
extern int gTextList2Panel;     // TEXTLIST_2, a child of gMainPanel
extern int gPhasePanel;         // PHASE2: absorption-mode controls
extern int gPhaseOptionsPanel;  // PHASE: "Phasing the Data", shown and hidden with gPhasePanel; every
                                // PHASE_ control is read and written on this handle
extern int gPhaseParamPanel;    // PHASEMAN: phase parameters
extern int gPhaseSeekPanel;     // PHASESEEK: phase seeker
extern int gPhaseFixPanel;      // PHASEFIX of "phasefix.uir": phase fixing by sections
extern int gPhaseFix2Panel;     // PHASEFIX2: the second phase-fix panel
extern int gPhaseOutPanel;      // PHASEOUT: the phase-fix slides
extern int gRephaseQfdPanel;    // REPHASEQFD: batch re-phasing of frequency files
extern int gRephaseNewPanel;    // REPHASENEW: batch re-phasing of transients
extern int gStepCalViewPanel;   // STEPCALV: step-calibration viewer
extern int gPlotTextPanel;      // PLOTTEXT: annotation text entry
extern int gManualZoomPanel;    // MANUALZOOM: exact zoom range
extern int gRecalSpecPanel;     // RECALSPEC: "Recalibrate Special"
extern int& gRecalSpecialPanel; // the same handle under the name the calibration code uses
extern int gPageLayoutPanel;    // PAGELAYOUT: window tiling
extern int gFloatMenuBar;       // FLOAT, loaded without a panel: the spectrum windows' right-click menu

// ---------------------------------------------------------------- loaded on demand

extern int gKendrickPanel;     // KENDRICK, -1 until the Kendrick analysis loads it
extern int gKendrickTablePage; // its page KENDRICK2
extern int gPeakListPanel;     // PEAKLIST, loaded again by every peak search
extern int gPeakList2Panel;    // PEAKLIST2, loaded again by every peak search
// The spectrum window (its panel) whose peaks the PEAKLIST2 panel gPeakListWindowList lists:
// the list's buttons act on that window. Written by the peak searches as they load the list
// (peaks/commands/peak_list.h, notePeakListWindow); read by the list's callbacks. 0: none.
extern int gPeakListWindow;
extern int gPeakListWindowList;
extern int gFormulaPanel;       // MOLECAL, the formula calculator
extern int gFormulaSinglePanel; // MOLECALUNO, the single-formula calculator
extern int gPetroPanel;         // PETRO
extern int gPetroHiddenPanel;
extern int gMassErrorPlotPanel; // petroleomics error plots
extern int gNumberDensityPlotPanel;
extern int gSnErrorPlotPanel;
extern int gPrintSavePanel;  // PRINT of PrintSave.uir: the copy loaded last by Help > "Save panels as BMP"
extern int gWalkCalPanel;    // WALKCAL, -1 until the walking-calibration recall panel is shown
extern int gHdHelperPanel;   // HDHELPER, the peak list's HD helper; 0 or less while not loaded
extern int gBatchPanel;      // BATCH, 0 until the batch commands load it
extern int gQuietBatchPanel; // the quiet-batch panel, 0 while no quiet run is going
extern int gBatchQuiet;      // 1 while a quiet batch run is in progress (start-up clears it)
// The experiment-script viewer, -1 until View > "Trevalon Experiment Script" loads it again
// (its panels are discarded when it closes).
extern int gAcqPanel;        // ACQ
extern int gAcqMenuBar;      // its menu bar ACQMENU
extern int gInstrumentPanel; // INSTRUMENT
extern int gDetectPage;      // the one detection page the viewer keeps
extern int gExcitePage;      // the pages EXCITATION, TRIGGER and VOLTAGE
extern int gTriggerPage;
extern int gVoltagePage;

// Puts the handles of the panels loaded on demand (-1) and of the batch panels (0) to
// their start-up values, and clears gBatchQuiet: the part of this header that start-up
// sets (applyProgramDefaults()) once it has loaded its panels.
void resetOnDemandHandles();

// Sets every handle of this header to its value before start-up: 0 for the panels the
// start-up loads (gPrefTabPanel included, so that it is loaded), and resetOnDemandHandles().
void resetProgramHandles();

// Id of the control whose constant (without the panel prefix, e.g. "COMMENT") is given,
// on a loaded panel; 0 when the panel is not loaded or has no such control.
int controlByConstant(int panel, std::string_view constant);

// Ends a quiet batch run after a failed read: clears gBatchQuiet, shows the batch panel
// again and discards the quiet-batch panel. Nothing happens when no quiet run is going.
void endQuietBatch();
