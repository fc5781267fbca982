#pragma once
// Excitation parameters from the experiment script that the data station writes into the
// header of every data file (one key per line, before the "Data:" line): the chirp's start
// and end frequencies, its sweep rate, the excitation duration, the delay from the end of the
// excitation to the start of detection, and the detection bandwidth.
//
// Keys are found anywhere in a line without regard to case; the value is the number right
// behind the key (leading blanks allowed, trailing text ignored); a later occurrence
// overwrites an earlier one. The file read is the `path` of the record given (none: a file
// that cannot be opened). While the excitation source says so (ExcitationSource::useManual,
// transform_options.h) the readers of GetExciteTime, GetExciteTime2 and GetExciteTime3 read
// no file and take its typed values instead.
//
// These are the engines of the readers that take a window slot and read the program's manual
// excitation (GetExciteTime, ... in transform/commands/excitation_commands.h), which keep their
// names and arguments there.
//
// A script that ends before the scan stops (no "Data:" line), or a missing file, is reported
// to the sink as "File Input Error" / "No Data Marker Found"; a file that is there but cannot
// be opened, or is no regular file (a FIFO, a device, a folder), as "File Input Error" /
// "Could not read the file PATH: CAUSE". The readers then return -1.0 (-1) and write no
// output. A script whose excitation is not a chirp leaves the outputs unchanged; for a chirp
// every output supplied is written, a value the script does not give as 0. Every output
// pointer may be null. Trace lines go to os::trace.
#include <cstdio>
#include <string>

#include "spectrum/report_sink.h"
#include "spectrum/spectrum_record.h"
#include "transform/transform_options.h"

// Result of the GetExciteTime family when the script ends before the scan stops.
inline constexpr double kNoScriptDuration = -1.0;

// The excitation event's duration (s): the time of the event whose "excite:" line was read
// last, or with durationFromSweep set, loops x |high - low| / sweep rate / 1e6 computed from
// the sweep (a sweep rate of 0 keeps the event's time). The scan stops at the detection
// event, whose own time is taken off the delay again. For a chirp the outputs receive the end
// frequency ("highfreq:"/"hifreq:"), the start frequency ("lowfreq:"), the sweep rate, the
// delay (the times of the events between excitation and detection) and the detection
// bandwidth (read only when it comes before the "detect:" line). Unless quiet is set the
// opening and closing of the file are traced. Returns -1.0 when the file ends before a
// "detect:" or "Data:" line.
double GetExciteTimeFrom(const SpectrumRecord* record, double* finalFrequency, double* initialFrequency,
                         double* sweepRate, double* delay, double* detectionBandwidth, int durationFromSweep,
                         int quiet, const ExcitationSource& source, ReportSink& sink);

// As GetExciteTime, but the duration of a chirp is always computed from the sweep (0.0 for
// another mode, and for a sweep rate of 0); the scan goes on past the detection line to
// "Data:", so values after it count too (the delay is no longer changed there); nothing is
// traced; the outputs are written only when finalFrequency is supplied.
double GetExciteTime2From(const SpectrumRecord* record, double* finalFrequency, double* initialFrequency,
                          double* sweepRate, double* delay, double* detectionBandwidth,
                          const ExcitationSource& source, ReportSink& sink);

// As GetExciteTime2From on the record's own path; for a chirp it stores exciteDuration,
// finalFrequency, initialFrequency, sweepRate and phaseDelay in the record (the detection
// bandwidth is read but not stored) and returns the duration.
double GetExciteTime3From(SpectrumRecord& record, const ExcitationSource& source, ReportSink& sink);

// As GetExciteTimeFrom without the manual excitation and without trace lines other than the
// detection bandwidth's.
double GetExciteTime4From(const SpectrumRecord* record, double* finalFrequency, double* initialFrequency,
                          double* sweepRate, double* delay, double* detectionBandwidth, int durationFromSweep,
                          ReportSink& sink);

// The excitation band as m/z: the low and high frequency given (useGiven nonzero) or read
// from the script ("lowfreq:", "highfreq:"/"hifreq:", 1.0 Hz when absent) are converted with
// Freq_tomass and the calibration of the window's record; the larger m/z goes to largerMz,
// the smaller to smallerMz. Returns 0, or -1 without a "Data:" line (or without a record)
// and writes nothing then.
int GetExciteMaxMinfromScriptFrom(double* largerMz, double* smallerMz, const SpectrumRecord* record,
                                  int useGiven, double lowFrequency, double highFrequency, ReportSink& sink);

// The excitation band of a data file's header as the phase constant search reads it: header lines
// (empty ones skipped) are read with readExciteBandLine until one that holds "Data:" behind
// its keys; low and high keep 1.0 Hz when no line sets them. marker is false when the header
// ends first.
struct ExciteBand {
    double low = 1.0;
    double high = 1.0;
    bool marker = false;
};
ExciteBand scanExciteBand(std::FILE* file);
// scanExciteBand on the file at path; openError is the errno of a file that could not be
// opened (no marker then), otherwise 0.
ExciteBand readExciteBand(const std::string& path, int& openError);
