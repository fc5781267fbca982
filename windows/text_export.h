#pragma once
// The main menu's Plot command: what the current spectrum window shows, written as a text
// file of x,y pairs. The points are computed afresh from the window's displayed range and
// x-axis mode, reduced to two lines per pixel column of the graph once the range holds more
// than two points per column, shown once in the check graph and written after a file
// dialog, one point per line. User-interface thread only.
#include <vector>

#include "program/spectrum_state.h"
#include "spectrum/spectrum_record.h"

// Texts of the command.
inline constexpr const char* kCheckPopupTitle = "Check Popup";
inline constexpr const char* kTextExportDialogTitle = "Name of File to Save";

// The points of a text export.
struct TextExportPoints {
    std::vector<double> x;
    std::vector<float> y;
    // False in the peak-list and x-array modes, which export nothing.
    bool exported = true;
    // In the m/z mode a displayed range running backwards ("Data points < 0").
    bool negativeRange = false;
};

// The points of the slot's displayed range in its x-axis mode for a graph graphWidth
// pixels wide: one per point while the range holds at most 2 * graphWidth points (always
// in the chromatogram mode), otherwise graphWidth bins of two points (minimum, then
// maximum); m/z bins run from the m/z of the displayed end point to that of the start
// point. Points beyond the samples the record holds are left out.
TextExportPoints textExportPoints(const SpectrumSlot& slot, int graphWidth);

// Plot: builds the points of the slot's window, shows them in the check graph, asks for
// the file and writes one line "x,y" per point (six decimals, CR LF). Nothing is written
// when the dialog is cancelled; a file that cannot be written is reported. Returns 0.
int Save_Data(SpectrumSlot& slot, int slotIndex);
