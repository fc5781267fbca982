// Opening files that a user picked, for reading: only a regular file is opened, so that a
// device (/dev/zero), a FIFO or a folder is refused at once instead of blocking the reader or
// feeding it without end; and small text files read whole under a cap.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace os {

// True when path names a regular file (after symbolic links). Never opens it.
bool isRegularFile(const std::string& path);

// Opens path for reading ("rb") when it is a regular file; null otherwise (errno EISDIR for a
// folder, EINVAL for a device, FIFO or socket). The open never waits for a writer of a FIFO.
std::FILE* openRegularFile(const std::string& path);

// Caps of the settings, preference and parameter files read whole.
inline constexpr std::size_t kTextFileLimit = std::size_t{1} << 20;  // 1 MiB a file
inline constexpr std::size_t kTextLineLimit = std::size_t{64} << 10; // 64 KiB a line

// Why readCappedTextFile refused a file.
enum class TextFileStatus { Read, CannotOpen, NotRegular, TooLarge, LineTooLong };

// Reads a regular file of at most maxBytes whose lines (ended by CR or LF) are at most
// maxLine bytes long into text. Anything else leaves text empty and says why; at most
// maxBytes + 1 bytes are ever read. After CannotOpen errno holds the system's error number.
TextFileStatus readCappedTextFile(const std::string& path, std::string& text,
                                  std::size_t maxBytes = kTextFileLimit,
                                  std::size_t maxLine = kTextLineLimit);

// The words for a refusal, for a message: "Not a regular file", "The file is larger than
// 1 MiB", "A line is longer than 64 KiB", or the system's words for a file that cannot be opened.
std::string textFileRefusal(TextFileStatus status, int error = 0);

// Why openRegularFile failed, from the errno it left: "Not a regular file" for a device, a
// FIFO, a socket or a folder, as readCappedTextFile says, otherwise the system's words ("No
// such file or directory", "Permission denied").
std::string openFailureCause(int error);

// The message of a file that was refused: "Could not read the file PATH: CAUSE".
std::string fileRefusalText(const std::string& path, const std::string& cause);

// The message of a file that openRegularFile refused with error: missingText, the program's
// own words, where the file is not there (ENOENT); otherwise, where those words would name
// the wrong cause, the file and the true one (fileRefusalText).
std::string openRefusalText(const std::string& path, int error, const std::string& missingText);

} // namespace os
