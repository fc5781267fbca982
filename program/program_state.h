#pragma once
// The program's state as a whole: the defaults of the application shell and spectrum
// windows (this subsystem's state headers in program/), and the one reset of every
// subsystem's state.
//
// Each subsystem keeps its globals in one state header, each global with its start-up
// default written once beside it, and one apply function that puts them all back:
//   spectrum    program/spectrum_state.h          applySpectrumDefaults()
//   transform   program/transform_state.h         applyTransformDefaults()
//   peaks       program/peaks_state.h             applyPeaksDefaults()
//   formula     program/formula_state.h           applyFormulaDefaults()
//   deconv      program/deconv_state.h            applyDeconvDefaults()
//   batch       program/batch_state.h             applyBatchDefaults()
//   scriptview  program/scriptview_state.h        applyScriptviewDefaults()
//   program     settings_state.h, preference_state.h, program_handles.h,
//               recent_files.h, screen_data.h,
//               window_state.h                     applyProgramDefaults()
// and shell_state.h, what start-up finds for the shell (resetShellState()).
// Start-up (Initialize) applies them after it has loaded its panels; the test fixtures call
// resetProgramState().

// Puts this subsystem's values to their start-up defaults: the settings file's values
// (resetProgramSettings), the preference values (resetPreferenceSettings), the handles of
// the panels loaded on demand (resetOnDemandHandles), the recent-files list
// (resetRecentFiles), the screen arrays (ResetScreenArrays) and the windows' state
// (resetWindowState). What start-up itself loads or finds before it applies this is left
// alone: the handles of the panels it loads, and the program folder, the developer accounts
// and the reply buffer of shell_state.h.
void applyProgramDefaults();

// Every subsystem's apply function, in subsystem order: what start-up applies after it has
// loaded its panels.
void applyAllDefaults();

// The state of the whole program before start-up: every subsystem's defaults applied, the
// handles of the panels start-up loads cleared (resetProgramHandles) and the shell's state
// cleared (resetShellState). Panels, menus and services of the run-time are not touched;
// the test fixtures reset those themselves.
void resetProgramState();
