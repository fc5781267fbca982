#pragma once
// Pieces of the writers that copy a data file's header line by line with some lines
// rewritten (the calibration copy, the PHD file): lines read with their own line ends kept,
// so the copy is byte for byte, and the sample block copied in chunks.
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
