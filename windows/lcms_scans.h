#pragma once
// The Time axis of a spectrum window and the scan files of an LC-MS run: Time on a
// transient shows its time axis; Time on an LC-MS chromatogram shows the transient of the
// chromatogram's scan instead, and a scan's peak list opens on the Peak List axis.
// User-interface thread only.
#include <string>

// "Time": acts on the current window as the other x-axis items (windows/window_actions.h).
// A transient gets the time axis in ms; a chromatogram becomes the transient of its scan
// (read through Open_LCMS_Data_file, the whole record as its ranges, the time axis);
// frequency-domain data are refused with "TIME not allowed for Frequency Domain Data".
void showTimeAxis(int menuBar);

// Switches the current window of an LC-MS run between a scan's transient (time
// or point axis: "<stem>_Z.pks" becomes "<stem>.Z") and the scan's peak list
// ("<stem>.Z" read as "<stem>_Z.pks" into the current slot, whose window is
// then opened on the Peak List axis). path is the current record's path, or a
// chromatogram's scan name. A peak list that cannot be read is told as the peak-list reader
// tells it (kPeakListMissingTitle, spectrum/peak_list_reader.h) and opens no window.
void Open_LCMS_Data_file(const std::string& path);
