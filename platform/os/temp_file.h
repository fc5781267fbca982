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

    // Creates folder/<prefix>XXXXXX<suffix>. The result is not valid() when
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

// True when a file can be created in folder. The probe uses a unique name of
// its own and removes it, so no existing file is touched.
bool folderWritable(const std::string& folder);

} // namespace os
