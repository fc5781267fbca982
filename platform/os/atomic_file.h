// Replacing files without damaging them.
//
// A file is written under a temporary name in its own folder and renamed over
// the target only when every byte reached the disk, so a failed or abandoned
// write leaves the old file as it was. A target that is the very file being
// read (the same file under any spelling) is refused.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace os {

// True when both paths name the same existing file (same device and inode).
bool sameFile(const std::string& a, const std::string& b);

class AtomicFileWriter {
public:
    AtomicFileWriter() = default;
    // An open writer that was not committed is discarded: the target stays.
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Starts writing target. When beingRead is given and names the same file
    // as target, nothing is opened and -1 is returned. -1 also when the
    // temporary file cannot be made. 0 on success.
    int open(const std::string& target, const std::string& beingRead = {});

    bool isOpen() const { return file_ != nullptr; }
    // The stream to write to; null unless open.
    std::FILE* stream() const { return file_; }
    // Appends bytes; false once any write has failed.
    bool write(const void* data, std::size_t size);
    bool write(std::string_view text) { return write(text.data(), text.size()); }

    // Flushes, syncs and renames the file into place. 0 on success; -1 when
    // anything failed, in which case the target is untouched and the
    // temporary file removed.
    int commit();
    // Drops what was written; the target is untouched.
    void discard();

    // The file that commit() replaces (a symbolic link's own target).
    const std::string& targetPath() const { return target_; }

private:
    std::string target_;
    std::string temp_;
    std::FILE* file_ = nullptr;
};

// Writes bytes to target through an AtomicFileWriter. 0 on success, -1 on failure.
int writeFileAtomically(const std::string& target, std::string_view bytes, const std::string& beingRead = {});

} // namespace os
