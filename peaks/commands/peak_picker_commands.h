#pragma once
// The New PeakPick commands: the pick of peaks/peak_picker.h on the current spectrum with
// the settings of the Peak Search Options panel, its result shown in the peak-list panels
// (PEAKLIST2 visible, PEAKLIST the hidden column store). Everything runs on the
// user-interface thread.
#include <array>

#include "peaks/peak_picker.h"
#include "program/spectrum_state.h"
#include "spectrum/spectrum_record.h"

// Fills the hidden columns of PEAKLIST and the rows of PEAKLIST2 (when loaded) from the
// record's first count peaks. Returns 0.
int FillPeaklist2Table(const SpectrumRecord& record, int count);

// The abundance pick of slot slotIndex with the peak-search settings (peakPickOptionsFromSettings,
// program/peaks_state.h), which optionsPanel, the panel the pick was started from, shows;
// shows PEAKLIST2. Returns 0, or -1 when the slot holds no spectrum.
int NewTrevPeakPick2(std::array<SpectrumSlot, kSpectrumSlotCount>& slots, int slotIndex, int optionsPanel);
// The same pick with the simple finder. Returns 0.
int NewTrevPeakPickSN(SpectrumRecord& record, int optionsPanel);
// The earlier form of NewTrevPeakPick2: the simple finder, and the S/N always from the 3-m/z
// windows, also when the record gives its own noise. Shows PEAKLIST2. Returns 0, or -1
// when the slot holds no spectrum. No command runs it.
int NewTrevPeakPick(std::array<SpectrumSlot, kSpectrumSlotCount>& slots, int slotIndex, int optionsPanel);
// The S/N pick (simple finder) over the one range of the options panel, its exclude notches
// left aside. Shows PEAKLIST2. Returns 0. No command runs it.
int NewTrevPeakPickSN2(SpectrumRecord& record, int optionsPanel);

// Empties the table of PEAKLIST2 (when loaded) and waits 1 s. Returns 0. No command runs it.
int ClearPeaklist2();

// ANALYZE_NEWFIND, ANALYZE_NEWFINDSN and PEAKLIST2_REDRAWPEAKLIST.
int NewFindPeaksCallback(int panel, int control, int event, void* callbackData, int eventData1,
                         int eventData2);
int NewFindPeaksSNCallback(int panel, int control, int event, void* callbackData, int eventData1,
                           int eventData2);
int RedrawPeaklist_callback(int panel, int control, int event, void* callbackData, int eventData1,
                            int eventData2);

// What ANALYZE_NEWFIND does (and Find Peaks before its first search): the New PeakPick of
// the current spectrum with the settings as optionsPanel shows them (takePeakSearchSettings;
// the panel hidden first when its Close box is ticked), shown in fresh peak-list panels with
// the count and time in PEAKLIST2's report. Without a current spectrum it says so.
void newFindPeaks(int optionsPanel);

// Discards the peak-list panels when loaded and loads fresh ones into gPeakListPanel and
// gPeakList2Panel, PEAKLIST2 placed below the current spectrum window (placePeakListPanel).
// Returns 0, or -1 when they cannot be loaded.
int reloadPeakListPanels();
