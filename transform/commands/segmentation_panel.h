#pragma once
// "Joint Time and Frequency Analysis": the panel ZOV cuts the current transient into
// segments of S points whose starts are D apart after K skipped points, opens each as a
// window of its own, optionally processes, zooms, measures and saves it, and plots the
// apex m/z of the strongest peak, the centre of frequency and the sweep rate per segment.
// User-interface thread only; a run processes events after each segment.
#include <string>

#include "spectrum/spectrum_record.h"

inline constexpr const char* kNotEnoughPointsTitle =
    "Not Enough Datapoints in Spectrum to Perform Operation.";
inline constexpr const char* kNotEnoughPointsText = "Aborting.";
inline constexpr const char* kBlankNameTitle = "Aborting - Filename is blank.";
inline constexpr const char* kBlankNameText = "please select filename or deselect Save file option.";

// Fills the panel gJtfaPanel for the current spectrum (File > Open runs first when none is
// open). Returns 0.
int SetupZovPanel();
// 0 when the chosen segments fit into the available points, -1 (warning light on) otherwise.
int CheckZovSpecial();
// Refills the segment-count ring with 2 to the most segments that fit. Returns 0.
int RedoNumberZov();
// The number of segment windows that can stay open, or -1 when the segments do not fit.
int CheckORVEXCount();
// The run. 0, or -1 after a blank file name or when no slot was free.
int ProcessZovSpecial();
// Writes segment k's file: type 0 the CSV text of the current window, type 1 the slot's
// transient as a DAT file. Returns 0.
int ZovSaveFiles(int segment, const std::string& baseName, int type, const SpectrumRecord& record, int slot);
// The m/z of the apex of the strongest point in the slot's displayed range.
double MaxPeakFromZoom(int slot);
// Centre of frequency of a slot's samples over the threshold, into *cof / cofs[index].
int CalCOF(int slot, double threshold, double* cof);
int CalculateCOF(int slot, double threshold, double* cofs, int index);
// Copies the displayed range, stored range and y maximum of one slot to another.
int CopyPanelAttributes(int from, int to);

int Zov_Callback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int ZovDisplay_CallBack(int panel, int control, int event, void* callbackData, int eventData1,
                        int eventData2);
int ZovPanel_Callback(int panel, int event, void* callbackData, int eventData1, int eventData2);

// Loads ZOV into gJtfaPanel, fills it and shows it (the main menu's item).
void openSegmentationPanel();

void registerSegmentationCallbacks();
