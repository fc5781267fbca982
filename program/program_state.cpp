/*
 * Resets the program's globals in three nested layers: the shell's own values, then those of every
 * subsystem, then also the handles and shell state that start-up has already filled when it
 * applies the second layer.
 */
#include "program/program_state.h"

#include "program/annotation_table.h"
#include "program/preference_state.h"
#include "program/program_handles.h"
#include "program/recent_files.h"
#include "program/screen_data.h"
#include "program/settings_state.h"
#include "program/shell_state.h"
#include "program/window_state.h"

#include "program/batch_state.h"
#include "program/deconv_state.h"
#include "program/formula_state.h"
#include "program/peaks_state.h"
#include "program/scriptview_state.h"
#include "program/spectrum_state.h"
#include "program/transform_state.h"

void applyProgramDefaults() {
    resetProgramSettings();
    resetPreferenceSettings();
    resetOnDemandHandles();
    // Also zeroes the menu bar, so setRecentFilesMenuBar must come after this and before FileList,
    // or no entries are made.
    resetRecentFiles();
    ResetScreenArrays();
    resetWindowState();
    resetAnnotationState();
}

void applyAllDefaults() {
    applySpectrumDefaults();
    applyTransformDefaults();
    applyPeaksDefaults();
    applyFormulaDefaults();
    applyDeconvDefaults();
    applyBatchDefaults();
    applyScriptviewDefaults();
    applyProgramDefaults();
}

void resetProgramState() {
    applyAllDefaults();
    resetProgramHandles();
    resetDeconvStartupPanels();
    resetShellState();
}
