#pragma once
// Reading a data file for the user: the readers of spectrum/ with their messages shown as
// popups, and what they read for the user's eyes put on the program's panels: the comment
// into the text box COMMENT of the comment panel, a stored phase into the manual-phasing
// panel (ZERO, FIRST and EXP as mantissa and decimal exponent, ZEROVAL). After a read of a
// version 3 or 4 transient or of a frequency file the main panel is made active again; an
// unversioned file brings the questions for its detect mode and reference frequency; a
// file that is no data file at all ends a quiet batch run.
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

// Puts what a reader took for the user onto the comment and manual-phasing panels (also
// after a failed read: what was read up to the failure is shown), and makes the main
// panel active again after a successful read of a format that asks for it.
void showDataFileExtras(const DataFileExtras& extras, bool readSucceeded);
