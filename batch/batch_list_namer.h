#pragma once
// The naming of the peak lists a batch run's workers wrote. A worker writes and syncs its file's
// list without a name (BatchWrittenList, batch_file_work.h), or leaves its text to be written
// and synced just before it is named (a calibrated list); the namer gives it its name in the
// run's order, one list at a time, so that a reader of the folder only ever sees the lists of a
// run's first files, each whole. The run says which file it commits next (release): only that
// file's list may be named, and only once every file before it is done with, so that a Stop
// between two files leaves no list of a later file. The name is given on the worker that hands
// the list over when its turn has come already, else on the namer's own thread; the folders are
// synced on another thread of the namer's, several lists at a time and never more than
// kMostListsPerFolderSync between two syncs, while the naming goes on. Nothing of this runs on
// the run's user-interface thread, which only reads what each list came to.
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "batch/batch_file_work.h"

// The most lists named between two syncs of their folders, however fast the files come.
inline constexpr int kMostListsPerFolderSync = 16;

// A folder sync that failed: the folder, the last list named into it before the sync, and why,
// as the system says it (with its error number).
struct BatchFolderSyncFailure {
    std::string folder;
    std::string lastList;
    std::string cause;
    int error = 0;
};

class BatchListNamer {
public:
    BatchListNamer();
    // Stops, syncs what was named and ends the namer's threads.
    ~BatchListNamer();
    BatchListNamer(const BatchListNamer&) = delete;
    BatchListNamer& operator=(const BatchListNamer&) = delete;

    // The run commits the file at place `seq` of its order next: its list may be named from now
    // on, and no file before it will hand over a list any more.
    void release(int seq);

    // The file at place seq is done: its list (null when it has none) is named when its turn
    // comes, or left without a name when the run stops first (list->state says which), and
    // done() is called once that is settled, on the thread that settled it. Without a list,
    // done() is called at once.
    void offer(int seq, BatchWrittenList* list, std::function<void()> done);

    // No list is named from now on (the lists waiting are left without a name); returns once no
    // list is being named. Syncs go on.
    void stop();

    // The folder syncs that failed since the last call.
    std::vector<BatchFolderSyncFailure> takeFailures();

    // Stops, then waits until the folder of every list named has been synced after it; the
    // failures not taken yet.
    std::vector<BatchFolderSyncFailure> finish();

private:
    struct Waiting {
        BatchWrittenList* list = nullptr;
        std::function<void()> done;
    };

    bool canNameLocked() const;
    bool syncDueLocked() const;
    std::vector<Waiting> unnameLocked(bool all);
    void nameOne(std::unique_lock<std::mutex>& lock);
    void syncOnce(std::unique_lock<std::mutex>& lock);
    void namerLoop();
    void syncerLoop();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<int, Waiting> waiting_; // lists handed over, by place in the run's order
    int released_ = -1;              // the place the run commits next
    bool naming_ = false;            // a list is being named (by a worker or the namer)
    bool syncing_ = false;
    bool stopped_ = false;
    bool finishing_ = false;
    bool quit_ = false;
    // The folders of the lists named since the last sync began, each with the last of them.
    std::vector<std::pair<std::string, std::string>> unsynced_;
    int sinceSyncBegan_ = 0;  // lists named since the last sync began
    int sinceSyncedOnes_ = 0; // lists named since the last finished sync began
    std::vector<BatchFolderSyncFailure> failures_;
    std::thread namer_;
    std::thread syncer_;
};
