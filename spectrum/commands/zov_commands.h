#pragma once
// Transients stored as float32 tables (spectrum/table_readers.h) read for the user: the
// UPDATECAL dialog ("Input calibration Coefficients") asks for the point count and the
// kind of data, and its GO button stores the calibration terms A, B and the trapping
// voltage into the record being read. The dialog is modal: while a reader waits for GO,
// the program takes no other command. User-interface thread only.
#include <string>
#include <vector>

#include "spectrum/report_sink.h"
#include "spectrum/spectrum_record.h"

// How often the waiting readers look at the dialog's DONE control, s.
inline constexpr double kZovPollSeconds = 0.3;
inline constexpr double kDolvetPollSeconds = 0.1;

// Reads a Zov file (batch file type 7) into the record after the dialog: the record is
// reset (Set_Default_Parameters), the header read, the dialog shown with DATACOUNT on the
// header's count (the first entry when the count is none of the ring's) and DISPLAY on
// "Time Domain"; after GO the chosen count of rows is read. 0; -1 without a message when
// the file cannot be opened; -1 after a message when the file is not a Zov file or holds
// fewer rows than chosen.
int Get_Zov_Data(const std::string& path, SpectrumRecord& record);
// The same with the messages told to sink instead of shown (a batch run names the file).
int Get_Zov_Data(const std::string& path, SpectrumRecord& record, ReportSink& sink);

// Reads a headerless table of five float32 values a row after the dialog (polled every
// kDolvetPollSeconds). No command calls it. 0, or -1 after a message.
int Get_Dolvet_Data(const std::string& path, SpectrumRecord& record);

// Reads the first of count Zov files as Get_Zov_Data does (one dialog), adds the samples
// of the others (their rows after their own header) and divides by the number of files.
// No command calls it. 0, or -1 (after a message when a file is short).
int Coadd_Zov_Data(const std::vector<std::string>& paths, int count, SpectrumRecord& record);

// Reads a standing time-of-flight text file (x, blank, count a line) into the record,
// asking for a bin width ("Bin data for greater signal to noise"); an answer strictly
// between 0 and 100 bins the counts. No command calls it. 0, or -1 (a file that is not read
// is told with the reason, as readStandingTofLines tells it).
int Get_Standing_TOF(const std::string& path, SpectrumRecord& record);

// GO of UPDATECAL: on commit stores ACOEFF into calA, BCOEFF into calB and TRAPV into
// trapVoltage of the record being read (gUpdateCalRecord; the current window's record when
// no reader waits; nothing when there is none either) and sets DONE to 1. Returns 0.
int UpdateCal_Callback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

// Binds UpdateCal_Callback by name.
void registerZovCallbacks();
