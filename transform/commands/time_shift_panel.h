#pragma once
// The time-shift tool: drops a stretch from the start of the current transient. The user enters
// a time in ms (not negative), which is snapped to a whole number of samples; Start moves the
// transient forward by that many samples, redraws the window and saves the shifted transient as
// a DAT file under a name the user chooses (nothing is saved when the dialog is cancelled). No
// menu item reaches the tool; its panel (TIMESHIFT of "phase.uir") is loaded on first use.
// User-interface thread only.
#include "spectrum/spectrum_record.h"

// Samples of a time t (s) at the record's sampling rate 2 x bandwidth, rounded to the nearest.
int timeShiftPoints(double seconds, double bandwidth);

// Moves the transient forward by s samples: samples[i] := samples[i + s] for i = 0 .. N - s - 1;
// the last s samples keep their values, pointCount stays, timeShiftPoints := s. Nothing moves
// for s <= 0 or s >= N.
void shiftTransient(SpectrumRecord& record, int s);

// Opens the tool (a menu callback): loads and shows its panel when the current window holds a
// transient; otherwise nothing happens.
void TrevalonTimeShift_callback(int menuBar, int menuItem, void* callbackData, int panel);

// The time control, on value change and commit: the points control := the samples of the time,
// the time control := the time of that many samples (ms), and Start is undimmed. Returns 0.
int TimeVal_callback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

// Start, on commit: shifts the current transient by the points control's samples, redraws its
// window, asks for a DAT file and saves the shifted transient there (SaveasORVEX), then hides
// the panel. Returns 0.
int GoTimeShift_callback(int panel, int control, int event, void* callbackData, int eventData1,
                         int eventData2);

// Cancel, on commit: hides the panel. Returns 0.
int CancelTimeShift_callback(int panel, int control, int event, void* callbackData, int eventData1,
                             int eventData2);

// Does nothing; nothing calls it. Returns 0.
int StoreShiftedFile();

// Registers the four callbacks by name.
void registerTimeShiftCallbacks();
