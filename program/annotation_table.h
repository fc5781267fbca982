#pragma once
// The annotation table: the texts and arrows drawn on the graphs of every spectrum window,
// in the order of drawing, with the plot handle of each on its window's graph, and the state
// of the listing panel that shows them. The spectrum windows' annotation commands
// (windows/text_annotations.cpp) and the peak labelling write it; the listing reads it.
//
// The table has no fixed limit. A closed window's rows go with it (dropSlotAnnotations), so
// a handle is never looked for in a window that has since taken other data.
// User-interface thread only.
#include <string>
#include <vector>

// ---------------------------------------------------------------- start-up values

inline constexpr int kDefaultTextListWidened = 0;
inline constexpr double kDefaultAnnotationAnchor = 0.0; // gAnnotationX, gAnnotationY

// One recorded annotation.
struct TextAnnotation {
    int number = 0;   // the count of drawn annotations just after it was drawn, from 1
    std::string text; // the text, or an arrow's name ("Up Arrow")
    double x = 0.0;   // anchor, in the graph's units
    double y = 0.0;
    int slot = -1; // slot index of its window (shown to the user as slot + 1)
};

// The recorded annotations. Written by insertItemTextList and the remove commands.
extern std::vector<TextAnnotation> gTextAnnotations;
// Plot handles of the drawn annotations, by position, parallel to gTextAnnotations; a
// drawing adds its handle (recordAnnotationPlot) before insertItemTextList records or
// refuses the entry.
extern std::vector<int> gTextAnnotationPlots;
// Number of drawn annotations (the size of gTextAnnotationPlots).
extern int gTextAnnotationCount;
// Anchor of the next text or arrow: the cross cursor of the current window when the
// command is chosen. Written and read by the annotation commands.
extern double gAnnotationX;
extern double gAnnotationY;
// -1 once the main panel has been widened for the listing, 0 otherwise; the main panel's
// size when the listing was last shown. Written and read by the listing.
extern int gTextListWidened;
extern int gMainPanelSavedWidth;
extern int gMainPanelSavedHeight;

// Puts every variable above to its start-up value (an empty table).
void resetAnnotationState();

// ---------------------------------------------------------------- the table

// Adds a drawn annotation's plot handle at position gTextAnnotationCount and raises the count.
void recordAnnotationPlot(int plotHandle);

// Whether an entry has the same text (letter case counts) and lies within 1e-05 of (x, y)
// in both coordinates, whichever window it belongs to.
bool isRepeatedAnnotation(const std::vector<TextAnnotation>& table, const std::string& text, double x,
                          double y);

// What removing a row leaves to be done on a graph: delete plot from the window of slot.
struct RemovedAnnotation {
    int slot = -1;
    int plot = 0;
};

// Removes entry index with its plot handle; the entries and handles after it move down.
// The stored numbers of the others stay. Nothing happens for an index out of range.
RemovedAnnotation removeAnnotationAt(int index);

// Removes every entry of the window of slot, with its plot handles.
void dropSlotAnnotations(int slot);
