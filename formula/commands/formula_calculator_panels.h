#pragma once
// The shell of the two formula calculators: opening and closing the series calculator
// MOLECAL (gFormulaPanel) and the single-peak calculator MOLECALUNO (gFormulaSinglePanel),
// their polarity buttons and the question they ask when the data's polarity disagrees,
// the element limits travelling between the calculators, the preference pages PETROUP1 /
// PETROUP2 and the preference set, the single-peak calculator's "Update Assignment" and
// "Assign No Hit", and the layout of PETRO when it is resized.
//
// The element limits travel between the pages and the calculators as element_limit_pages.h
// tells.
//
// The current polarity of the data is the sign of the current spectrum record's trap
// voltage: above 0.0 positive, otherwise negative (also without a current spectrum).
//
// Everything runs on the user-interface thread.

#include "formula/commands/element_limit_pages.h"
#include "formula/commands/petro_pages.h"
#include "spectrum/spectrum_record.h"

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
