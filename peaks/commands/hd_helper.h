#pragma once
// The "HD Helper" of the peak list: every peak with its m/z distance to the peak before it,
// frequency, relative and scaled abundance and resolving power, and the abundance-weighted
// centre of mass of the list; checked rows are deleted from the peak list.
#include "spectrum/spectrum_record.h"

// Opens the helper afresh with the first rowCount rows of the peak columns (none for an
// empty list: no rows and a centre of mass of 0).
void HDHelp(int rowCount, const SpectrumRecord& record);
// Deletes the checked rows of the helper from the peak columns and the record's peak list
// (each kept peak keeps its m/z), then rebuilds the helper and the peak list.
void HDHelp_Delete(int panel, SpectrumRecord& record);

// Close, "__Delete selected peaks" and "__Save..." of the helper (commit).
int HDHelpCallback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
// The helper's close box: discards it and rebuilds the peak list.
int HDPanelCallback(int panel, int event, void* callbackData, int eventData1, int eventData2);

void registerHdHelperCallbacks();
