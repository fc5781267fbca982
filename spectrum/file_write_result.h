#pragma once
// What a writer of the program's files did, with the message the user is to see. The
// writers show nothing themselves: the command that called them shows the message.
#include <string>
#include <utility>

// Title of the messages of the save commands.
inline constexpr const char* kWriteErrorTitle = "Error saving file.";

// The program's one message for a file that could not be written: "File Error" / "Could not
// write the file <path>", followed by ": <cause>" when the system gave one ("No space left on
// device", "Read-only file system", "Permission denied", "The folder cannot be written").
inline constexpr const char* kFileWriteErrorTitle = "File Error";
inline std::string fileWriteErrorText(const std::string& path, const std::string& cause) {
    std::string text = "Could not write the file " + path;
    if (!cause.empty())
        text.append(": ").append(cause);
    return text;
}

// Status 0 when the file was written; otherwise -1 and, unless the failure is one the user
// is not told about, the title and text of the message to show. cause is why a write failed,
// as the system said it (empty for a refusal of the input).
struct FileWriteResult {
    int status = 0;
    std::string title;
    std::string text;
    std::string cause;

    bool ok() const { return status == 0; }
    bool hasMessage() const { return !title.empty(); }
    static FileWriteResult failure(std::string title = {}, std::string text = {}) {
        return FileWriteResult{-1, std::move(title), std::move(text), {}};
    }
};

// The refusal of an output that cannot be created or written, naming the file and the cause.
inline FileWriteResult cannotWrite(const std::string& path, const std::string& cause) {
    FileWriteResult result = FileWriteResult::failure(kFileWriteErrorTitle, fileWriteErrorText(path, cause));
    result.cause = cause;
    return result;
}
