#pragma once
// What a writer of the program's files did, with the message the user is to see. The
// writers show nothing themselves: the command that called them shows the message.
#include <string>
#include <utility>

// Title of the messages of the save commands.
inline constexpr const char* kWriteErrorTitle = "Error saving file.";

// Status 0 when the file was written; otherwise -1 and, unless the failure is one the user
// is not told about, the title and text of the message to show.
struct FileWriteResult {
    int status = 0;
    std::string title;
    std::string text;

    bool ok() const { return status == 0; }
    bool hasMessage() const { return !title.empty(); }
    static FileWriteResult failure(std::string title = {}, std::string text = {}) {
        return FileWriteResult{-1, std::move(title), std::move(text)};
    }
};

// The refusal of an output that cannot be created or written, naming the file.
inline FileWriteResult cannotWrite(const std::string& path) {
    return FileWriteResult::failure(kWriteErrorTitle, "Unable to write the file " + path + ".");
}
