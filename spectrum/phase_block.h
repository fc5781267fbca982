#pragma once
// The phase-parameter block of a data-file header: a "Phase Parameters:" line followed by
// the stored result of a phase optimisation (sweep rate, delay, constants, excitation
// band, detection bandwidth, delay-correction flag). The reading side is what the
// transient readers take from the block into a record; the writing side makes the PHD
// file, a copy of a data file with the block inserted.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "spectrum/report_sink.h"
#include "spectrum/spectrum_options.h"
#include "spectrum/spectrum_record.h"

// The two readers of the block differ in how the constants add up and in one key.
enum class PhaseBlockReader {
    Version3, // the zero-order phase is the optimised constant alone
    Version4, // the zero-order phase is the sum of the initial and optimised constants;
              // also takes "Excite Duration:"
};

// True when the line opens the block (it holds "Phase Parameters:", any case).
bool isPhaseBlockStart(std::string_view line);

// Takes a block key from a header line read while the block is in force. Keys are
// matched anywhere in the line, in any case, in the block's order; the first that
// occurs decides. Returns true when the line held a block key this reader takes.
bool readPhaseBlockLine(std::string_view line, SpectrumRecord& record, PhaseBlockReader reader);

// Sets the zero-order phase and its whole degrees (rounded to the nearest integer).
void setZeroOrderPhase(SpectrumRecord& record, double radians);

// ---------------------------------------------------------------- the PHD file

// The values written into the block of a PHD file, in the block's order.
struct PhaseCoeffValues {
    double sweepRate = 0.0;          // "Optimized Sweep Rate:", Hz/us with its sign
    double delay = 0.0;              // "Optimized Delay:", s
    double constant = 0.0;           // "Optimized Constant:", rad
    double finalFrequency = 0.0;     // "Final Frequency:", Hz
    double initialFrequency = 0.0;   // "Initial Frequency:", Hz
    double initialConstant = 0.0;    // "Initial Constant:", rad (the version-4 reader adds it)
    int useDelayFlag = 0;            // "Use Phase Delay F:", 0 or 1
    double detectionBandwidth = 0.0; // "Detection BW:", Hz (readers keep the whole part)
};

// The ten lines of the block (the last one empty), each ended by a single line feed. The
// reals are written with "%.17g" in the "C" locale, so they read back exactly.
std::string phaseBlockText(const PhaseCoeffValues& values);

// The largest header a PHD copy is made of: a source whose header runs on longer without a
// "Data:" line is refused as having no data marker.
inline constexpr std::size_t kMaxPhdHeaderBytes = std::size_t{64} << 20;

// What Save_ORVEX_Phase_Coeff did: status 0 and the path of the file written, or -1 after
// the failure was told to the sink (path empty).
struct PhaseCoeffSaveResult {
    int status = -1;
    std::string path;
    bool ok() const { return status == 0; }
};

// Makes a PHD file: a copy of the data file at sourcePath with the block inserted before
// every header line holding "Data Parameters:", every "Data Points:" line rewritten as
// "Data Points: %i" with its value shifted right by truncationShift, and the last such
// count of float32 samples copied after the line holding "Data:"; everything after them is
// dropped. The rest of the header is copied byte for byte, whatever its line ends.
//
// A ".Z" source (while settings.zipEnabled is 1) is unpacked into a uniquely named
// temporary file, which goes on every path; the copy is then named after the source less
// ".Z" with ".new" appended and written packed, as that name with ".Z" appended, holding
// the one entry of that name; destinationPath is not used. The file written is replaced
// only once it is complete, so on any failure an existing file of that name stays as it
// was and nothing new is left. The source itself is never written over.
//
// Failures go to the sink with the system's titles and texts: "Error" / "Cannot unzip
// file!"; "File Input Error" with "Not Valid ORVEX Data File Format", "No Data Marker
// Found", "No Data Count Specified" (no or a non-positive count), "Data Count Too Large",
// "Data Block Shorter Than Data Count"; the refusal of the source as its own destination;
// and "File Error" / "Could not write the file <path>: <cause>" for an output that could
// not be written.
PhaseCoeffSaveResult Save_ORVEX_Phase_Coeff(const std::string& sourcePath, const std::string& destinationPath,
                                            const PhaseCoeffValues& values, int truncationShift,
                                            const ReaderSettings& settings, ReportSink& sink);
