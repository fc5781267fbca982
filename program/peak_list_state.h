#pragma once
// The "Peaks Found" lists on screen besides the current one, and the panels that show rows of
// a peak list.
//
// The current list is gPeakList2Panel with its companion gPeakListPanel (program_handles.h):
// its peaks are the record's own. A search that loads a new list while the old one stays on
// screen (the New PeakPick that the first Find Peaks runs before its own search) keeps the
// old list here with the peaks it lists, so that its buttons act on its own rows: a button of
// a kept list makes it the current list again (peaks/commands/peak_list.h,
// makePeakListCurrent), and the list that was current is kept here in its place.
#include <cstdint>
#include <vector>

#include "platform/signal/array.h"
#include "spectrum/peak_record.h"

// One kept list: its panels, the spectrum window whose peaks it lists, and what the record of
// that window held of them while the list was current (the peaks and the fields of the pick
// that made them, which the list's peak-list file shows).
struct KeptPeakList {
    int list2Panel = 0; // its PEAKLIST2
    int listPanel = 0;  // its PEAKLIST (the hidden peak columns), 0 when it has none
    int window = 0;     // the panel of the spectrum window, 0 when none was noted
    sig::Array<PeakRecord> peaks;
    std::int32_t peakCount = 0;
    double pickStartMz = 0.0;
    double pickEndMz = 0.0;
    double pickPeakThreshold = 0.0;
    double pickNoiseThreshold = 0.0;
    std::int64_t pickFirstIndex = 0;
    std::int64_t pickLastIndex = 0;
};

// The kept lists, in the order they were kept. Written by the peak-list commands as a search
// replaces the current list on screen, as a kept list's button makes it current and as its
// Exit closes it; read by those commands. Empty at start-up.
extern std::vector<KeptPeakList> gKeptPeakLists;

// A panel whose rows name peaks of one list (the Kendrick panel, the HD helper, the calibration
// table): the PEAKLIST2 of that list. Written by the commands that fill such a panel from the
// current list; read by that panel's commands, which make the list current first. Empty at
// start-up.
struct PanelPeakList {
    int panel = 0;
    int list2Panel = 0;
};
extern std::vector<PanelPeakList> gPanelPeakLists;

// Forgets every kept list and every panel's list (start-up, test fixtures).
void resetPeakListState();
