#pragma once
// The two commands that turn the current spectrum window into two windows: Split_Panels
// after an FFT of quadrature data (one window per ion polarity), and the window menu's
// "Split Complex Data" for a quadrature transient (one window per channel). The data steps
// are those of split_views.h; these commands switch the walking calibration off, open the
// new window, retitle the current one and redraw both. Both run on the user-interface
// thread and leave the new window's slot current (its window is displayed last, so its
// focus event also makes its record the current record).
#include "spectrum/report_sink.h"

// The data steps of the two commands on window slots (split_views.h holds the records' part):
// they fill the current slot's record and the record of the first free slot, and leave opening
// and redrawing the windows to the caller (the new slot is not yet marked in use).
//
// splitQuadratureRecord on slot `current` and the first free slot. Returns the new slot's
// index; -1 for a current slot that is not in use (nothing changes), or after the "Warning"
// message when all slots are in use (nothing changes).
int splitQuadratureSpectrum(int current, ReportSink& sink);

// splitComplexRecord on slot `current` and the first free slot. Returns the new slot's index;
// -1 for a current slot that is not in use, after the "Error" message for anything but a
// time-domain quadrature transient, or after the "Warning" message when all slots are in use
// (in each case nothing changes).
int splitComplexTransient(int current, ReportSink& sink);

// Splits the current slot's quadrature magnitude spectrum: the current window keeps the
// negative frequencies ("--Positive Ions"), a new window in the first free slot gets the
// zero and positive frequencies ("--Negative Ions"); both are reset to the whole record and
// shown on the m/z axis. All slots in use: "Warning" / "Too many files open, close some
// files and reload." and the data stay as they are. The Process command runs it after an
// FFT of quadrature data; it tests nothing else itself.
void Split_Panels();

// Menu callback of the window menu's "Split Complex Data" (PLOTMENU), bound by name; acts
// on the current slot, whatever window the menu belongs to. A time-domain quadrature
// transient is split into its real channel (the current window, "--real part") and its
// imaginary channel (a new window, "--imaginary part"); both windows are reset to the whole
// record. Other data: "Error" / "You can only split time domain complex data."; all slots
// in use: the warning of Split_Panels. In both cases nothing changes.
void SplitComplexData(int menuBar, int menuItem, void* callbackData, int panel);
