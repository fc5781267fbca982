// Temporary files with unique names, removed on every path out.
#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace os {

// A temporary file created (empty, mode 0600) under a unique name in a given
// folder and removed when the object goes, unless release() hands it over.
class TempFile {
public:
    TempFile() = default;
    ~TempFile();
    TempFile(TempFile&& other) noexcept;
    TempFile& operator=(TempFile&& other) noexcept;
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    // Creates folder/<prefix><process id>-XXXXXX<suffix>. The result is not valid() when
    // the folder cannot be written or prefix or suffix hold a separator.
    static TempFile create(const std::string& folder, std::string_view prefix = "qv",
                           std::string_view suffix = "");

    bool valid() const { return !path_.empty(); }
    const std::string& path() const { return path_; }

    // Removes the file now.
    void remove();
    // Keeps the file; the caller takes over its removal. Returns its path.
    std::string release();

private:
    explicit TempFile(std::string path) : path_(std::move(path)) {}
    std::string path_;
};

// The program's temporaries (a file being saved, a container being built, an unpacked copy,
// a scratch folder) are named <prefix><id of the process that made them>-..., with one of
// these prefixes, so that what a process which no longer runs left behind can be told apart.
inline constexpr std::string_view kTemporaryPrefixes[] = {
    ".qv-tmp-", ".qvzip-", "qv-unpacked-", "qv-calibration-", "qv-odyssey-", ".qv-write-probe-"};

// prefix followed by this process's id and "-": the start of a temporary's name.
std::string ownedTemporaryPrefix(std::string_view prefix);

// The id of the process that made the program's temporary called name; 0 when name is not
// one of the program's temporaries.
long temporaryOwner(std::string_view name);

// Removes from folder the program's temporaries (files, or scratch folders with everything in
// them) whose process no longer runs, as the system tells (not guessed from their age); a
// temporary of a running process, this one included, is never touched. Returns how many went.
int removeLeftoverTemporaries(const std::string& folder);

// True when a file can be created in folder. The probe uses a unique name of
// its own and removes it, so no existing file is touched.
bool folderWritable(const std::string& folder);

} // namespace os
