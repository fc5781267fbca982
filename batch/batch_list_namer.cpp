#include "batch/batch_list_namer.h"

#include <cerrno>

#include "batch/batch_run_summary.h"
#include "platform/os/atomic_file.h"
#include "platform/os/paths.h"

namespace {

// Lists named before a sync of their folders begins even while more keep coming, so that the
// next lists need not wait for it (it ends before the most between two syncs are named).
constexpr int kListsBeforeEarlySync = kMostListsPerFolderSync / 2;

// The folder a file named at target lies in ("." for a bare name).
std::string folderOfTarget(const std::string& target) {
    const std::string folder = os::folderPart(target);
    return folder.empty() ? std::string(".") : folder;
}

} // namespace

BatchListNamer::BatchListNamer() {
    namer_ = std::thread([this] { namerLoop(); });
    syncer_ = std::thread([this] { syncerLoop(); });
}

BatchListNamer::~BatchListNamer() {
    finish();
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    changed_.notify_all();
    namer_.join();
    syncer_.join();
}

bool BatchListNamer::canNameLocked() const {
    return !naming_ && !stopped_ && sinceSyncedOnes_ < kMostListsPerFolderSync &&
           waiting_.count(released_) != 0;
}

bool BatchListNamer::syncDueLocked() const {
    if (syncing_ || sinceSyncBegan_ == 0)
        return false;
    // Now when many lists wait for it, when the run ends, and when no list is ready to be named
    // next (the folder is synced while the run waits for its files, not after every list).
    const bool nextReady = waiting_.count(released_) != 0 || waiting_.count(released_ + 1) != 0;
    return sinceSyncBegan_ >= kListsBeforeEarlySync || sinceSyncedOnes_ >= kMostListsPerFolderSync ||
           stopped_ || finishing_ || !nextReady;
}

// Takes the waiting lists that will never be named (all of them, or those of files before the
// one the run commits next), marked so, for their done() to be called without the lock.
std::vector<BatchListNamer::Waiting> BatchListNamer::unnameLocked(bool all) {
    std::vector<Waiting> unnamed;
    for (auto it = waiting_.begin(); it != waiting_.end() && (all || it->first < released_);) {
        it->second.list->state = BatchListState::Unnamed;
        unnamed.push_back(std::move(it->second));
        it = waiting_.erase(it);
    }
    return unnamed;
}

// Names the list of the file the run commits next (canNameLocked), on the calling thread.
void BatchListNamer::nameOne(std::unique_lock<std::mutex>& lock) {
    const auto it = waiting_.find(released_);
    Waiting w = std::move(it->second);
    waiting_.erase(it);
    naming_ = true;
    lock.unlock();
    BatchWrittenList& list = *w.list;
    os::clearWriteFailureCause();
    if (list.pendingText) {
        writeBatchList(list, list.dataPath, *list.pendingText);
        list.pendingText.reset();
    }
    std::string folder;
    if (list.writer && list.writer->commit(os::AtomicFileWriter::FolderSync::Later) == 0) {
        list.state = BatchListState::Named;
        folder = folderOfTarget(list.writer->targetPath());
    } else {
        list.state = BatchListState::Failed;
        list.cause = os::lastWriteFailureCause();
        list.error = os::lastWriteFailureError();
    }
    lock.lock();
    std::vector<Waiting> unnamed;
    if (list.state == BatchListState::Named) {
        auto f = unsynced_.begin();
        while (f != unsynced_.end() && f->first != folder)
            ++f;
        if (f == unsynced_.end())
            unsynced_.emplace_back(folder, list.path);
        else
            f->second = list.path;
        ++sinceSyncBegan_;
        ++sinceSyncedOnes_;
    } else if (batchWriteStopsRun(list.error)) {
        // A full or read-only disk: no later list is named.
        stopped_ = true;
        unnamed = unnameLocked(true);
    }
    lock.unlock();
    w.done();
    for (Waiting& u : unnamed)
        u.done();
    lock.lock();
    naming_ = false;
    changed_.notify_all();
}

// Syncs the folders of the lists named since the last sync began (syncDueLocked).
void BatchListNamer::syncOnce(std::unique_lock<std::mutex>& lock) {
    syncing_ = true;
    const std::vector<std::pair<std::string, std::string>> folders = std::move(unsynced_);
    unsynced_.clear();
    sinceSyncBegan_ = 0;
    lock.unlock();
    std::vector<BatchFolderSyncFailure> failed;
    for (const auto& [folder, lastList] : folders) {
        errno = 0;
        if (os::syncFolder(folder) == 0)
            continue;
        const int error = errno != 0 ? errno : EIO;
        failed.push_back({folder, lastList, os::writeFailureCause(error, lastList, false), error});
    }
    lock.lock();
    syncing_ = false;
    sinceSyncedOnes_ = sinceSyncBegan_;
    std::vector<Waiting> unnamed;
    for (BatchFolderSyncFailure& f : failed) {
        if (!stopped_ && batchWriteStopsRun(f.error)) {
            stopped_ = true;
            unnamed = unnameLocked(true);
        }
        failures_.push_back(std::move(f));
    }
    changed_.notify_all();
    if (!unnamed.empty()) {
        lock.unlock();
        for (Waiting& u : unnamed)
            u.done();
        lock.lock();
    }
}

void BatchListNamer::namerLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return quit_ || canNameLocked(); });
        if (quit_)
            return;
        nameOne(lock);
    }
}

void BatchListNamer::syncerLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return quit_ || syncDueLocked(); });
        if (!syncDueLocked())
            return; // quit, nothing left to sync
        syncOnce(lock);
    }
}

void BatchListNamer::release(int seq) {
    std::unique_lock lock(mutex_);
    if (seq <= released_)
        return;
    released_ = seq;
    std::vector<Waiting> stale = unnameLocked(false);
    changed_.notify_all();
    lock.unlock();
    for (Waiting& s : stale)
        s.done();
}

void BatchListNamer::offer(int seq, BatchWrittenList* list, std::function<void()> done) {
    if (list == nullptr) {
        done();
        return;
    }
    std::unique_lock lock(mutex_);
    if (stopped_ || seq < released_ || waiting_.count(seq) != 0) {
        list->state = BatchListState::Unnamed;
        lock.unlock();
        done();
        return;
    }
    waiting_[seq] = Waiting{list, std::move(done)};
    // A list whose turn has come is named here, on the worker that wrote it.
    if (canNameLocked())
        nameOne(lock);
    else
        changed_.notify_all();
}

void BatchListNamer::stop() {
    std::unique_lock lock(mutex_);
    stopped_ = true;
    std::vector<Waiting> unnamed = unnameLocked(true);
    changed_.notify_all();
    changed_.wait(lock, [this] { return !naming_; });
    lock.unlock();
    for (Waiting& u : unnamed)
        u.done();
}

std::vector<BatchFolderSyncFailure> BatchListNamer::takeFailures() {
    std::lock_guard lock(mutex_);
    return std::exchange(failures_, {});
}

std::vector<BatchFolderSyncFailure> BatchListNamer::finish() {
    stop();
    std::unique_lock lock(mutex_);
    finishing_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return !naming_ && !syncing_ && sinceSyncBegan_ == 0; });
    return std::exchange(failures_, {});
}
