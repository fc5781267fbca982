#pragma once
// The reader of the batch re-phasing workers: the header values the re-phasing chain needs and
// the sample block of one DAT file, into a ProcessData record. It runs on a worker's pool
// thread and touches only the record it is given, the file and the sink (which a worker makes
// post its messages to the user-interface thread).
//
// The header is read line by line (empty lines skipped, CR LF accepted) up to the first line
// that begins with "Data:"; no magic or version line is required. The first key found in a
// line takes it. The samples follow the marker line: int16 times the voltage scale, or
// float32; with an acquired count (the 32000000 / 16000000 rule of "Data Points:") only that
// many values are read and the rest of rawTransient is 0. Then exciteDuration :=
// |lowFreq - highFreq| / sweepRate / 10^6, or 0 when no sweep rate above 0 was read.
//
// Messages ("File Input Error"):
//   "No Data Marker Found"    the file is missing, or ends before the marker
//   "Could not read the file PATH: CAUSE"  the file is there but cannot be opened, or is no
//                             regular file ("Not a regular file": a FIFO, a device, a folder)
//   "No Data Count Specified" the marker comes before a point count above 0
//   "Data Count Too Large"    a point count above the readers' limit, or no memory for it
//   "Data Block Shorter Than Data Count"  the file holds fewer samples than it declares
//   "Data Storage Type Not Supported"     "double" storage: the re-phasing chain reads
//                             int16 and float32 blocks only
// "error" / "Experiment script error voltage scale was set to zero. Reset to 1.0." for a
// voltage scale of 0 (reading goes on with 1.0).
// Every refusal returns -1 before the sample array is made (counts are checked against the
// bytes left in the file) and leaves rawTransient empty; the file is closed on every path.
#include <string>

#include "spectrum/process_data.h"
#include "spectrum/report_sink.h"

inline constexpr const char* kStorageNotSupportedText = "Data Storage Type Not Supported";

// Reads path into record (Algorithms above). flag has no effect (callers pass 1). 0 or -1.
int OpenTrevalonFile(const std::string& path, ProcessData& record, int flag, ReportSink& sink);

// As OpenTrevalonFile with one more high-frequency key: "highfreq:", "hifreq:" and "Final
// Frequency:" are tried in this order.
int OpenTrevalonFileSkinny(const std::string& path, ProcessData& record, ReportSink& sink);

// The frequency-file variant that no command calls: no "Initial Frequency:", "Final
// Frequency:" or "Optimized Sweep Rate:"; "InitialExciteFrequency:" (exact case, above 0) into
// lowFreq; "OptimizedSecondorder:", "OptimizedFirstorder:" and "Zeroorder:" (exact case) into
// secondOrderPhase, firstOrderPhase and zeroOrderPhase.
int OpenTrevalonQFD(const std::string& path, ProcessData& record, int flag, ReportSink& sink);
