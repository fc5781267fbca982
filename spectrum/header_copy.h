#pragma once
// Pieces of the writers that copy a data file's header line by line with some lines
// rewritten (the calibration copy, the PHD file): lines read with their own line ends kept,
// so the copy is byte for byte, and the sample block copied in chunks. And the one bounded
// copy of a source's header that the frequency-file and re-phasing writers nest in their
// files (copySourceHeader).
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/os/atomic_file.h"

// Text of the failure of packing a finished copy into its ".Z" container.
inline constexpr const char* kZipErrorText = "Cannot zip file!";

// Reads one line with its line end ("\n" or "\r\n") kept. False at the end of the file.
// With a limit, at most that many bytes are read: a longer line comes back cut, without
// its end.
bool readLineKeepingEnd(std::FILE* file, std::string& line, std::size_t limit = std::string::npos);

// The largest header the copies of a source's header read: a source whose header runs on
// longer without a data marker is taken as one that has none.
inline constexpr std::size_t kMaxHeaderCopyBytes = std::size_t{64} << 20;
// The longest piece of a header line the calibration copy reads at once; a longer line is
// read, examined and copied in pieces of this size.
inline constexpr std::size_t kMaxHeaderLineBytes = std::size_t{64} << 10;

// Which lines end a copy of a source's header besides the data marker.
struct HeaderCopyStops {
    bool walkingCalibration = false; // a "Walking Calibration Parameters" line, not copied
    bool afterRephased = false;      // a "Rephased: 1" line, copied
};

// Where copySourceHeader stopped.
enum class HeaderCopyEnd {
    EndOfFile,          // the source ended (or could not be read further)
    DataMarker,         // at a line holding "Data:" (any case), not copied
    WalkingCalibration, // at a "Walking Calibration Parameters" line, not copied
    Rephased,           // after a copied "Rephased: 1" line
    TooLong,            // kMaxHeaderCopyBytes read without an end
    WriteFailed,        // a write to out failed
};

// Copies the header of source, from where it is, into out, each line ended by CR LF: the
// first line unless it is empty, then every line up to the first that contains "Data:" (and
// the stops). Lines are read as hdr::readRawLine reads them (CR LF or LF, the first 4096
// bytes of a longer line kept) and at most kMaxHeaderCopyBytes are read. A stream is flushed
// at the end, so that a write that failed is reported here; a writer keeps the cause of a
// failed write (and so fails its commit).
HeaderCopyEnd copySourceHeader(std::FILE* source, std::FILE* out, HeaderCopyStops stops = {});
HeaderCopyEnd copySourceHeader(std::FILE* source, os::AtomicFileWriter& out, HeaderCopyStops stops = {});

// The line without its line end, and the line end alone.
std::string_view withoutEnd(std::string_view line);
std::string_view endOf(std::string_view line);

// Copies count bytes (or, when count < 0, everything left) from in to out. False when
// fewer bytes were there or a write failed (then out.failureCause() is set).
bool copyBytes(std::FILE* in, os::AtomicFileWriter& out, std::int64_t count);

// The file name of a ".Z" container without its last two characters ("run.dat.Z" gives
// "run.dat").
std::string nameLessContainerSuffix(const std::string& path);

// The folder of a path; "." for a bare name.
std::string folderOf(const std::string& path);
