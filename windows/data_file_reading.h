#pragma once
// Reading a data file for the user: the readers of spectrum/ with their messages shown as
// popups, and what they read for the user's eyes put on the program's panels: the comment
// into the text box COMMENT of the comment panel, a stored phase into the manual-phasing
// panel (ZERO, FIRST and EXP as mantissa and decimal exponent, ZEROVAL). After a read of a
// version 3 or 4 transient or of a frequency file the main panel is made active again; an
// unversioned file brings the questions for its detect mode and reference frequency; a
// file that is no data file at all ends a quiet batch run.
//
// A file holding an SED set (two or three signals) fills further slots besides the
// caller's; these readers then open the windows of every signal of the set (the first
// one's only when its slot has no window yet) and leave the first one current: a float64
// set is zoomed to its excitation band on the m/z axis and its manual phase recalculated.
//
// The open commands, the dropped-file handler and the window menus read through these;
// batch workers and tests call the readers of spectrum/ with a sink of their own.
#include <string>

#include "spectrum/dat_reader.h"
#include "spectrum/header_text.h"
#include "spectrum/spectrum_record.h"

// Reads the data file at path into the record of a slot the caller has claimed and reset.
// The two further arguments are not used. 0 on success, -1 after a popup.
int Get_Orvex_Data(const std::string& path, SpectrumRecord& record, int mode = 0, int slot = 0);
// The same with the messages told to sink instead of shown (a batch run names the file).
int Get_Orvex_Data(const std::string& path, SpectrumRecord& record, ReportSink& sink);

// The readers of one version, given the file positioned after its first line; each
// resets the record, reads header and samples, and closes the file on every path. 0 or -1.
int Get_Orvex_Data_v20(hdr::FileHandle file, SpectrumRecord& record);
int Get_Orvex_Data_v30(hdr::FileHandle file, SpectrumRecord& record);
int Get_Orvex_Data_v40(hdr::FileHandle file, SpectrumRecord& record);
// Reader of files whose first line carries the DAT magic without a known version; asks
// for the detect mode and reference frequency afterwards.
int Get_Orvex_Data_Unversioned(hdr::FileHandle file, SpectrumRecord& record);
// Reader of QFD and WCD files.
int Get_Orvex_Frequency_Data_v10(hdr::FileHandle file, SpectrumRecord& record);

// The readers of File > Open > "Dual Trevalon File..." (spectrum/dat_reader.h,
// readOrvexDataSed): the first signal of a set behind a line holding "SED:". As
// Get_Orvex_Data, but the record's re-phase arrays are left alone, and after a frequency
// file the current window, when it waits for its first zoom on the m/z axis, starts at the
// settings' high mass. Get_Orvex_Data_SED2 and Get_Orvex_Data_SED3 look for the block of a
// file without a version behind "SED Data2:" instead of "SED Data:". 0, or -1 after a popup.
int Get_Orvex_Data_SED(const std::string& path, SpectrumRecord& record);
int Get_Orvex_Data_SED2(const std::string& path, SpectrumRecord& record);
int Get_Orvex_Data_SED3(const std::string& path, SpectrumRecord& record);

// The Dual readers of one version, given the file positioned after its first line (see
// DualReader): each resets the record, reads header and blocks and closes the file.
int Get_Orvex_Data_v20_SED(hdr::FileHandle file, SpectrumRecord& record);
int Get_Orvex_Data_v30_SED(hdr::FileHandle file, SpectrumRecord& record);
int Get_Orvex_Data_v40_SED(hdr::FileHandle file, SpectrumRecord& record);
int Get_Orvex_Data_v40_SED2(hdr::FileHandle file, SpectrumRecord& record);
int Get_Orvex_Data_v40_SED3(hdr::FileHandle file, SpectrumRecord& record);
int Get_Orvex_Frequency_Data_v10_SED(hdr::FileHandle file, SpectrumRecord& record);

// The manual phasing panel belongs to the transform commands, above these readers, which
// reach it by name: the transform commands register its control callback under this name,
// and after an SED set is opened the readers press its Recalculate button (commit) through it.
inline constexpr const char* kManualPhaseCallback = "ManualPhase_Callback";

// Puts what a reader took for the user onto the comment and manual-phasing panels (also
// after a failed read: what was read up to the failure is shown), and makes the main
// panel active again after a successful read of a format that asks for it.
void showDataFileExtras(const DataFileExtras& extras, bool readSucceeded);
