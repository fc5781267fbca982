#pragma once
// Text annotations: texts and arrows the user places on the graphs of spectrum windows from
// the right-click menu, recorded in the annotation table (program/annotation_table.h) and
// listed in the panel TEXTLIST beside the windows. The peak labelling draws its labels the
// same way: draw the text plot on the current window's graph, recordAnnotationPlot with its
// handle, then insertItemTextList and openTextListPanel.
//
// User-interface thread only.
#include <string>

// Records the annotation just drawn on the current window at (x, y) and adds its row to the
// listing; or, when the table already holds the same text at the same coordinates (in any
// window), deletes the plot just drawn and records nothing.
void insertItemTextList(const std::string& text, double x, double y);

// Rebuilds the listing's rows (and the hidden columns of TEXTLIST_2) from the table: rows
// numbered from 1 in table order, with text, x, y and window number.
void updateTextList();

// Shows the listing; the first time after it was hidden, widens the main panel by the
// listing's width when the current window and the listing do not fit side by side.
void openTextListPanel();

// Hides the listing and gives the main panel back its width from before the widening.
void hideTextListPanel();

// Draws an arrow glyph at the anchor of the current window in black, 20 points, and records
// it under name. No command calls it with other glyphs than the arrow items'.
void insertArrow(const std::string& glyph, const std::string& name);

// The right-click menu's commands: Add Text (shows the text dialog as a modal popup, anchored
// at the cross cursor), the four arrows, Remove Previous Text, Remove All Text.
void addTextCommand();
void arrowCommand(int floatMenuItem);
void removePreviousTextCommand();
void removeAllTextCommand();

// Closing a window: its rows and plot handles leave the table and the listing.
void dropWindowAnnotations(int slotIndex);

// Control callback of TEXTLIST: "Remove" removes the checked rows, or the highlighted one
// when none is checked; "Close" hides the listing. Commit only; returns 0.
int textListingCB(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

// Control callback of PLOTTEXT: OK draws the text, Cancel (and the close box) hides the
// dialog. Commit only; returns 0.
int plottingTextCB(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

// Binds the callbacks above by name.
void registerTextAnnotationCallbacks();
