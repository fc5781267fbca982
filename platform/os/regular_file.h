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
// 1 MiB", "A line is longer than 64 KiB" (with the caps given), or the system's words for a
// file that cannot be opened.
std::string textFileRefusal(TextFileStatus status, int error = 0, std::size_t maxBytes = kTextFileLimit,
                            std::size_t maxLine = kTextLineLimit);

// Cap of the data lists read line by line (peak lists, time-of-flight tables): far above
// any list the program writes, and read through in well under a second.
inline constexpr std::size_t kDataListLimit = std::size_t{256} << 20; // 256 MiB

// A text file read line by line under caps. Only a regular file of at most maxBytes is opened
// (openRegularFile, then its size): anything else is refused before a byte of it is read. A
// line longer than maxLine, or more than maxBytes read in all (a file that grows), ends the
// reading with that status; a line is never held beyond maxLine + 1 bytes.
class CappedLineReader {
public:
    enum class LineEnds {
        LfOrCrLf, // a line ends at LF; a CR before it is dropped
        AnyOfCrLf // a line ends at LF, CR LF or a CR alone
    };

    CappedLineReader(const std::string& path, std::size_t maxBytes, std::size_t maxLine = kTextLineLimit,
                     LineEnds ends = LineEnds::LfOrCrLf);
    ~CappedLineReader();
    CappedLineReader(const CappedLineReader&) = delete;
    CappedLineReader& operator=(const CappedLineReader&) = delete;

    // False when the file was refused (status() says why).
    bool isOpen() const { return file_ != nullptr; }
    // Read while the file is open and nothing stopped the reading; otherwise why it was
    // refused (NotRegular, CannotOpen, TooLarge) or why the reading stopped (LineTooLong,
    // TooLarge, CannotOpen for a read error).
    TextFileStatus status() const { return status_; }
    // The words for status, for a message; empty while it is Read.
    std::string refusal() const { return textFileRefusal(status_, error_, maxBytes_, maxLine_); }
    // The system's error number behind a CannotOpen status (ENOENT: the file is not there).
    int error() const { return error_; }

    // The next line, without its end. False at the end of the file and once the reading
    // stopped; a last line without an end is a line.
    bool readLine(std::string& line);

private:
    bool fill();
    bool stop(TextFileStatus status, int error = 0);

    std::FILE* file_ = nullptr;
    std::size_t maxBytes_;
    std::size_t maxLine_;
    LineEnds ends_;
    TextFileStatus status_ = TextFileStatus::Read;
    int error_ = 0;
    std::size_t total_ = 0; // bytes read so far
    bool afterCr_ = false;  // AnyOfCrLf: the last line ended at a CR; an LF next belongs to it
    char buffer_[1 << 16];
    std::size_t at_ = 0;   // next byte of buffer_
    std::size_t held_ = 0; // bytes in buffer_
};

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
