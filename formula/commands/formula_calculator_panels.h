#pragma once
// The shell of the two formula calculators: opening and closing the series calculator
// MOLECAL (gFormulaPanel) and the single-peak calculator MOLECALUNO (gFormulaSinglePanel),
// their polarity buttons and the question they ask when the data's polarity disagrees,
// the element limits travelling between the calculators, the preference pages PETROUP1 /
// PETROUP2 and the preference set, the single-peak calculator's "Update Assignment" and
// "Assign No Hit", and the layout of PETRO when it is resized.
//
// Preference set 1 (page PETROUP1) belongs to MOLECAL, set 2 (page PETROUP2) to MOLECALUNO.
// Values travel: set -> pages (applyElementLimitsToPages, at start-up) -> a calculator when
// it is opened (UseElementsPreferences) -> its page before a calculation and on Exit when
// "Save panel settings" is on (SetElementsPreferences).
//
// The current polarity of the data is the sign of the current spectrum record's trap
// voltage: above 0.0 positive, otherwise negative (also without a current spectrum).
//
// Everything runs on the user-interface thread.

#include "spectrum/spectrum_record.h"

// ---------------------------------------------------------------- element limits

// The panel's element limits into its preference page: MOLECAL into PETROUP1 (carbon to
// polarity), MOLECALUNO into PETROUP2 (the same plus "Processed" and the processed tabs
// switch). Returns 0; -9 for a negative handle; -10 for MOLECALUNO without PETROUP2; -11
// for MOLECAL without PETROUP1. Any other panel: nothing, 0.
int SetElementsPreferences(int panel);
// The pages into the calculators: PETROUP1 into gFormulaPanel when seriesPanel is not
// negative, PETROUP2 (with "Processed" and the switch) into gFormulaSinglePanel when
// singlePanel is not negative. Returns -11 when both are negative (nothing copied), else 0.
int SetElementsPreferences2(int seriesPanel, int singlePanel);
// A page into a freshly loaded panel: PETROUP1 into MOLECAL, PETROUP2 (with the switch,
// without "Processed") into MOLECALUNO; for ANALYZE the decimal places of PEAKPREF. Any
// other panel: nothing. Returns 0.
int UseElementsPreferences(int panel);
// The element limits of the preference set (gElementLimits1 / gElementLimits2) onto the
// pages PETROUP1 and PETROUP2: every control of the table, as the preference dialog is
// filled at start-up. A page that is not loaded is skipped.
void applyElementLimitsToPages();

// ---------------------------------------------------------------- PETRO layout

// Height of a PETRO table that shows `rows` rows.
int petroTableHeight(int rows);

// ---------------------------------------------------------------- callbacks

// KENDRICK_FORMULA_CALCULATOR, PETRO_FORMULA_CALCULATOR: opens MOLECAL afresh with the
// page values and the data's polarity.
int formulacal_callback(int panel, int control, int event, void* callbackData, int eventData1,
                        int eventData2);
// MOLECAL_POS, _NEU, _NEG: the pressed one alone on, mirrored onto PETROUP1; asks before
// the data's polarity is changed.
int set_charge(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
// MOLECALUNO_POS, _NEU, _NEG: as set_charge, touching no page.
int set_charge2(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
// PETROUP1/PETROUP2 _POS, _NEU, _NEG: the pressed one stays on and the other two go off.
int Mode_callback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
// MOLECAL_QUIT: after the analyst confirms, MOLECAL is discarded.
int quit_callback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
// Panel MOLECAL: the close box discards it.
int molepanel_callback(int panel, int event, void* callbackData, int eventData1, int eventData2);
// PETRO_CHECKFORMULA dimmed unless PETRO shows the Kendrick or the processed table page,
// the pages whose rows name a Kendrick record. Called whenever the page shown changes.
void dimPetroCheckFormulaByPage();
// PETRO_TAB: another page chosen (dimPetroCheckFormulaByPage). Returns 0.
int PetroTab_Callback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
// KENDRICK_CHECKFORMULA, PETRO_CHECKFORMULA: opens MOLECALUNO on the selected Kendrick
// record. Returns 0; -5 when PETRO shows a page other than the Kendrick or processed table.
int CheckFormulaCallback(int panel, int control, int event, void* callbackData, int eventData1,
                         int eventData2);
// MOLECALUNO_UPDATE_KENDRICK: the chosen candidate into the Kendrick record and its series,
// and every view refreshed.
int update_kendrick_callback(int panel, int control, int event, void* callbackData, int eventData1,
                             int eventData2);
// MOLECALUNO_ASSIGN_NOHIT: the record's series cleared to "No Hit", views refreshed.
int nohit_kendrick_callback(int panel, int control, int event, void* callbackData, int eventData1,
                            int eventData2);
// MOLECALUNO_CLOSE ("__Exit"): limits back to the page when "Save panel settings" is on,
// MOLECALUNO discarded, the no-hit walk told to stop.
int Close_calc_form_single(int panel, int control, int event, void* callbackData, int eventData1,
                           int eventData2);
// Panel MOLECALUNO: the close box discards it; a move is remembered for the next opening.
int molepanel_single_callback(int panel, int event, void* callbackData, int eventData1, int eventData2);
// Panel PETRO: the close box runs the Kendrick panel's Exit; a resize lays the panel out.
int Petropanel_callback(int panel, int event, void* callbackData, int eventData1, int eventData2);

// ---------------------------------------------------------------- older forms

// An older formulacal_callback: loads MOLECAL into gFormulaPanel without discarding one that
// is open, without copying the preference page into it, sets its polarity from the data and
// displays it; PETROUP2 is not touched. Returns 0.
int batchformulacal_callback(int panel, int control, int event, void* callbackData, int eventData1,
                             int eventData2);
// Displays PETRO. Returns 0.
int DisplayPetroPanels();
// On commit, opens MOLECALUNO on the record that the selected row of the KENDRICK list names
// (its m/z, odd/even flag and index), as CheckFormulaCallback does from that list; no search
// is started. Returns 0.
int CheckFormulaCallback2(int panel, int control, int event, void* callbackData, int eventData1,
                          int eventData2);

// Binds the callbacks above by name.
void registerFormulaCalculatorPanelCallbacks();
