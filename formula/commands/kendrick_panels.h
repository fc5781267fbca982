#pragma once
// The layout and search callbacks of the Kendrick panel KENDRICK ("Kendrick Peaks Found")
// and the buttons of the petroleomics panel PETRO ("Petro Panels") that hand their work to
// the Kendrick panel's commands. The callbacks are bound by name by
// registerKendrickPanelCallbacks() (below).
//
// Everything runs on the user-interface thread.

// Height in pixels that the list KENDRICK_NUMBER takes to show `lines` lines: 13.5 pixels
// a line, rounded down.
int kendrickListHeight(int lines);

// Panel callback of KENDRICK. Close: the "__Exit" command (KendrickCallback with
// KENDRICK_CLOSE and a commit event). Size: the width becomes 864 and the height at least
// 497; the list shows 27 lines up to 497 pixels and floor((h - 123) / 13.5) above, and the
// three rows of controls at the bottom follow the height. Move: the panel's top and left
// are kept in the current spectrum record (kendrickPanelTop / kendrickPanelLeft), when
// there is one. Returns 0.
int Kendrick_Callback(int panel, int event, void* callbackData, int eventData1, int eventData2);

// "__Table Search" (KENDRICK_K_SEARCH), on commit: selects the next line of KENDRICK_NUMBER
// after the one in KENDRICK_SEARCHED whose text holds the text of KENDRICK_STRING, without
// regard to case, and keeps its index in KENDRICK_SEARCHED; when no further line holds it
// the button is dimmed. Returns 0.
int k_search_callback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

// KENDRICK_STRING, on a change of its value: the next search starts at the first line
// (KENDRICK_SEARCHED -1) and the search button is operable again. Returns 0.
int k_string_callback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

// KENDRICK_LOWMASS and KENDRICK_HIMASS, on a change of value: KENDRICK_NEXTMAX is dimmed
// and hidden, since a new mass range needs a new "__Find Abund Kendrick" first. Returns 0.
int KendrickMassRange_callback(int panel, int control, int event, void* callbackData, int eventData1,
                               int eventData2);

// PETRO_LABEL, PETRO_CLOSE and PETRO_CALIBRATE, on commit: the Kendrick panel's "Label",
// "__Exit" and "__Calibrate" (KendrickCallback on gKendrickPanel with a commit event);
// PETRO_ACALIBRATE does nothing. Returns 0.
int PetroKendrickCallback(int panel, int control, int event, void* callbackData, int eventData1,
                          int eventData2);

// A check box that shows control 3 of its own panel while it is on and hides it while it
// is off (on commit). Returns 0.
int PetroCheckCallback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

// Binds the callbacks of the two result panels' layout and search and of PETRO's buttons
// (Kendrick_Callback, k_search_callback, k_string_callback, KendrickMassRange_callback,
// PetroKendrickCallback) by name.
void registerKendrickPanelCallbacks();
