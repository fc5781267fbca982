#pragma once
// The preferences panel PREFTAB (File > "Preference..."): six pages that edit the preference
// variables (program/preference_state.h), a live preview of the graph settings on the
// current spectrum window, Apply, OK and Cancel, saving and loading named preference sets,
// and the automatic m/z range of new windows (doMassRange).
//
// The pages are only the editor: a fill copies the variables onto them, Apply copies them
// back and acts on them, Cancel puts the current window back as it was when the panel was
// shown and leaves the variables. User-interface thread only.
#include <string>

// What Apply asks of the calculators and the peak-search panel, which belong to the commands
// above the windows: those commands give the panel these functions when they register their
// callbacks, and Apply skips one that was not given.
// SetElementsPreferences (panel handle): copies the element settings of the calculator given as
// panel (formula calculator panel or single-formula calculator panel) onto its Petro page; a
// panel that is not loaded changes nothing.
using SetElementsPreferencesFn = int (*)(int panel);
void setElementsPreferencesFunction(SetElementsPreferencesFn fn);
// ApplyPeaklistSettingsToAnalyzePanel (): copies the four decimals into the precision controls
// of the peak-search panel.
using ApplyPeaklistSettingsFn = void (*)();
void setApplyPeaklistSettingsFunction(ApplyPeaklistSettingsFn fn);

// ---------------------------------------------------------------- fills

// The Graph page from the display variables.
void fillGraphPreferencePage();
// The General page from the variables (not the drop-reader radios). The mass-range ends are
// shown clipped to the current window's x axis; the variables keep their values.
void fillGeneralPreferencePage();

// File > "Preference...": takes the page handles of the panel, reloads the preference files
// the first time in a run, takes the current window's trace attributes into the variables and
// as the values Cancel restores, fills every page and shows the panel with Apply dimmed.
void showPreferencesPanel();

// The automatic m/z range (checkMassRange, doMassRange) is a zoom of the current window:
// windows/window_actions.h.

// ---------------------------------------------------------------- peaklist page

// Reads the Peaklist page into the four decimals variables. Returns 0.
int GetPeaklistPrefSettings();
// Sets the precision of the calibration table's columns 2 to 7 from the Peaklist page: 2 the
// frequency decimals, 3 and 4 the m/z decimals, 5 the error decimals, 6 and 7 the abundance
// decimals; as the columns' default and on every row. Returns 0.
int ApplyPrecisonToCalibrationTable();
// Kept for callers of the older page updates; they do nothing and return 0.
int UpdatePetroUp1PrefValues();
int UpdatePetroUp2PrefValues();
int UpdatePeaklistPrefValues();

// Copies the General, Graph, Petro and Peaklist pages into the variables and writes the set
// to path (SavePreferenceTXT). Returns what SavePreferenceTXT returns.
int savePreferenceSetFromPages(const std::string& path);

// ---------------------------------------------------------------- callbacks (commit unless noted)

int PreftabCallback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int PreferenceCallback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int GraphPrefCallback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int SettingsPrefCallback(int panel, int control, int event, void* callbackData, int eventData1,
                         int eventData2);
int OpenPlot(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
// Value changed: Apply enabled.
int PetroUp1_callback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int PetroUp2_callback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
// Value changed: the decimals into their variables, the peak-search panel and the
// calibration table.
int Decimals_callback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

// Binds the callbacks above by name.
void registerPreferencesPanelCallbacks();
