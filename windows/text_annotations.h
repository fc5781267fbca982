#pragma once
// Text annotations: texts and arrows the user places on the graphs of spectrum windows from
// the right-click menu, recorded in the annotation table (program/annotation_table.h) and
// listed in the panel TEXTLIST beside the windows. The peak labelling draws its labels the
// same way: draw the text plot on the current window's graph, recordAnnotationPlot with its
// handle, then insertItemTextList and openTextListPanel.
//
// User-interface thread only.
#include <string>

#include "platform/ui/model.h"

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

// ---------------------------------------------------------------- cluster labels
// The charge and mass texts that Charge & Mass and the deconvolutions write on a spectrum
// window's graph: "%10.4f (%d+)" in blue on a transparent background in the graph's default
// face. They are no rows of the annotation table (a run writes hundreds): a run of either
// tool replaces the cluster labels of its window, and Remove All Text removes those of every
// window.

// Whether a plot of a spectrum window's graph is a cluster label.
bool isClusterLabel(const ui::Plot& plot);

// Deletes the cluster labels of the window panel's graph; returns how many there were.
int deleteClusterLabels(int panel);

// Where a text of the default font, whose lower left corner is asked at (x, y), stands
// inside the plot area: moved left and down just as far as its width and height need, and
// never left of or below the axes' lower ends. The text's size is estimated from its length
// and the font's point size (96 dots per inch, 0.62 of the size per character, 1.3 of it
// for the height), a little above what the view draws.
void placeInsidePlotArea(int panel, int control, const std::string& text, double& x, double& y);

// Draws a cluster label on the window panel's graph at (x, y), placed inside the plot area.
// Returns the plot handle.
int drawClusterLabel(int panel, double x, double y, const std::string& text);

// Control callback of TEXTLIST: "Remove" removes the checked rows, or the highlighted one
// when none is checked; "Close" hides the listing. Commit only; returns 0.
int textListingCB(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

// Control callback of PLOTTEXT: OK draws the text, Cancel (and the close box) hides the
// dialog. Commit only; returns 0.
int plottingTextCB(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

// Binds the callbacks above by name.
void registerTextAnnotationCallbacks();
