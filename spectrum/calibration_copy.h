#pragma once
// Copies of data files with new calibration terms A and B (of m/z = A/f + B·|V|/f²): the
// header is copied line for line with its "Source Coeff0:" and "Source Coeff1:" lines
// rewritten, the data after the marker line byte for byte. The source is never modified;
// the copy is written under a temporary name and renamed into place when complete.
// Messages go to the caller's sink.
#include <string>

#include "spectrum/header_copy.h"
#include "spectrum/report_sink.h"
#include "spectrum/spectrum_options.h"

inline constexpr const char* kWrongParametersTitle = "Wrong Parameters";
inline constexpr const char* kWrongParametersText = "Please specify the paremeters before picking files";

// Smallest term that lets a run start: a run needs A or B at least this large.
inline constexpr double kMinimumCalibrationTerm = 1e-5;

// True when the terms let a run start (A >= 1e-5 or B >= 1e-5).
bool calibrationTermsGiven(double a, double b);

// The shortest decimal text that reads back as the same double.
std::string shortestDecimal(double value);

// The copy of a DAT file (first non-empty line "ORVEX Data File", "Trevalon Data File" or
// "ORVEX SWIFT File") at output with the new terms. A ".Z" source (while the settings'
// zipEnabled is set) is unpacked into a temporary copy, and its copy becomes the container of the
// source's name less ".Z" plus ".new" in the source's folder; output is then not used.
// After the marker line come the "Data Points:" float32 values; a source whose data are
// laid out otherwise (int16 or float64 storage, several scans, an SED set, the large
// counts 16000000 and 32000000) keeps everything after the marker. The header is read in
// lines of at most kMaxHeaderLineBytes (a longer line in pieces) and kMaxHeaderCopyBytes in
// all; a source that is missing or no file at all is "Not Valid ORVEX Data File Format", a
// FIFO, a device or a folder with the path and the cause behind it. 0, or -1 after a
// message with no copy left.
int changeOrvexCalibration(const std::string& source, const std::string& output, double a, double b,
                           const ReaderSettings& settings, ReportSink& sink);

// The Odyssey twin: a copy of the Odyssey file with "Calib_Type" set to 1 and the five
// values of its "Calib_Coefficient_Table" block set to A, B, 0, 0, 0. A ".Z" source (while
// the settings' zipEnabled is set) is unpacked with the settings' external archiver, and
// its copy (the source's name less ".Z" plus ".new") is packed again with it. A missing
// source is "Can not find the file!", one that is there but no file to read is named with
// the cause instead. 0, or -1 after a message.
int changeOdysseyCalibration(const std::string& source, const std::string& output, double a, double b,
                             const ReaderSettings& settings, ReportSink& sink);
