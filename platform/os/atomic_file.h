// Replacing files without damaging them.
//
// A file is written in its own folder and put in place of the target only when
// every byte reached the disk, so a failed or abandoned write leaves the old file
// as it was. Where the file system allows it the file has no name while it is
// written (a killed process leaves nothing in the folder); elsewhere it has a
// hidden temporary name that it is renamed from. A file that replaces one that
// exists takes a hidden name for the moment between its link and its rename (the
// system has no call that puts a file without a name over an existing one); a kill
// in that moment leaves a whole hidden copy, which the next save into the folder
// removes. A target that is the very file being read (the same file under any
// spelling) is refused.
//
// Only regular files are written. A symbolic link to a regular file is written through: the
// file it points at is replaced (keeping its permissions) and the link stays. Where the
// target, or what a link at it points to, is a folder, a device, a FIFO or a socket, the save
// is refused before anything is written or removed, with the cause "Not a regular file".
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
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
    // target is no regular file (failureCause() "Not a regular file", error EISDIR for a
    // folder, EINVAL otherwise) or the temporary file cannot be made. 0 on success. The first save of the
    // process into a folder first removes the temporaries there whose writing process no longer runs
    // (os::removeLeftoverTemporaries).
    int open(const std::string& target, const std::string& beingRead = {});

    bool isOpen() const { return file_ != nullptr; }
    // The stream to write to; null unless open.
    std::FILE* stream() const { return file_; }
    // Appends bytes; false once any write has failed.
    bool write(const void* data, std::size_t size);
    bool write(std::string_view text) { return write(text.data(), text.size()); }

    // Flushes and syncs what was written, so that commit() has only to name the file: the
    // slow part of a commit, for a thread other than the one that commits. The file still has
    // no name in the folder (or its hidden one). 0; -1 when a write or the sync failed, and
    // commit() then fails with that cause, removing the file.
    int seal();

    // When commit() syncs the folder.
    enum class FolderSync {
        Now,   // before it returns
        Later, // the caller syncs it (os::syncFolder), once for the files it committed into
               // the folder since; the file is whole and named already
    };
    // Flushes, syncs (unless sealed) and renames the file into place, then syncs the folder
    // so that the new name survives a crash. 0 on success; -1 when anything failed (also a
    // failed open() or seal(), whose cause it reports again on the calling thread, and a
    // target that became something other than a regular file while it was written): before
    // the rename the target is untouched and the temporary file removed.
    int commit(FolderSync folderSync = FolderSync::Now);
    // Drops what was written; the target is untouched.
    void discard();

    // The file that commit() replaces (a symbolic link's own target).
    const std::string& targetPath() const { return target_; }
    // The temporary file being written while open; another writer may fill it by this
    // name before commit() (which syncs it whole) renames it into place. A file being
    // written without a name gets its hidden name here.
    const std::string& temporaryPath() const;

    // Why the last open(), write() or commit() failed, as the system says it ("No space
    // left on device", "Read-only file system", "Permission denied", "The folder cannot be
    // written"); empty while nothing failed.
    const std::string& failureCause() const { return cause_; }

private:
    void fail(int error, bool makingTemporary = false);
    // Fails with "Not a regular file" when something other than a regular file is at the
    // target; false, changing nothing, otherwise.
    bool refuseIrregularTarget();
    int nameUnnamedFile();

    std::string target_;
    mutable std::string temp_;     // the hidden name, empty while the file has none
    mutable bool unnamed_ = false; // the open file has no name in the folder yet
    std::string cause_;
    int error_ = 0; // the error number behind cause_
    std::FILE* file_ = nullptr;
    bool failed_ = false; // a write failed: commit replaces nothing
    bool sealed_ = false; // flushed and synced: commit only names the file
};

// The cause of a failed write of target with the system's error number: the system's own
// words, except that a denied new file beside a target the user may write (a save replaces
// the file through its folder) is "The folder cannot be written".
std::string writeFailureCause(int error, const std::string& target, bool makingTemporary);

// The cause of the last write on this thread that failed through an AtomicFileWriter (or
// writeFileAtomically); empty when the last one succeeded. For writers that return only a
// status: read it right after the failure.
const std::string& lastWriteFailureCause();
// The system's error number of that failure (ENOSPC, EACCES, ...); 0 when the last write
// succeeded or its failure had no error number.
int lastWriteFailureError();
// Forgets the cause of an earlier failure, before a write that may fail without reaching an
// AtomicFileWriter (a printer, a bitmap encoder).
void clearWriteFailureCause();

// Makes the entries of folder (a file just renamed into it, one just removed) reach the
// disk, so that a crash cannot bring back the state before. 0, or -1 when the folder
// cannot be opened or synced.
int syncFolder(const std::string& folder);

// Makes the bytes of the file at path reach the disk. 0, or -1.
int syncFile(const std::string& path);

// Tests of a full disk: from now on every AtomicFileWriter together takes at most bytes
// more and then fails as a full disk does (errno ENOSPC); nullopt ends the fault.
void setDiskSpaceForTesting(std::optional<std::uint64_t> bytes);

// Tests: called with the path of every file and folder that syncFile and syncFolder (and
// so every commit) sync, after the sync; an empty function removes it.
void setSyncObserverForTesting(std::function<void(const std::string& path)> observer);

// Commits a file that another writer (a printer, a library that opens files by name) filled
// through writer.temporaryPath(), when its last 64 bytes hold endMark (a PDF's "%%EOF"): such a
// writer says nothing of a failed write, and a file without its end is not whole. Otherwise
// the file is discarded with the disk's cause of the failure where there is one (more bytes
// are written to get it). 0, or -1.
int commitFilledFile(AtomicFileWriter& writer, std::string_view endMark);

// Moves the file at from to the name to in the same file system (a rename), replacing only a
// regular file as a save does: a folder, a device, a FIFO or a socket at to, or where a link
// at to points, is refused ("Not a regular file") and nothing moves. 0, or -1 with the cause
// in lastWriteFailureCause().
int moveFileInto(const std::string& from, const std::string& to);

// Writes bytes to target through an AtomicFileWriter. 0 on success, -1 on failure.
int writeFileAtomically(const std::string& target, std::string_view bytes, const std::string& beingRead = {});

} // namespace os
