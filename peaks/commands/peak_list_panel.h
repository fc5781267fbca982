#pragma once
// The commands of the peak-list panel PEAKLIST2 ("Peaks Found"): the buttons that hand the
// listed peaks on to the calibration table, the HD helper and the labels, beside the saves
// and the Kendrick analysis of peak_list.h.

// Commands of PEAKLIST2: exit, the three saves, Calibrate, Auto calibrate, Label, HD Helper
// and Kendrick (the registered Kendrick analysis). A save that wrote nothing says so, with the
// file's path. Returns 0, or -1 when Auto calibrate cannot read its reference-mass file.
int PeakList2Callback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
