/*
 * Holds the globals shared by the batch runs, the two finished-file counters and one routine that
 * resets them all. FilesDone4 and FilesDone have the same set of access functions, which pass
 * their own counter to the shared helpers lockCounter, unlockCounter and storeCounter. A counter
 * exists only between its Initialize and Uninitialize calls, and the helpers accept a missing one.
 */
#include "program/batch_state.h"

#include "program/phase_grid_search_state.h"

std::vector<std::string> gRephaseFileList;
int gRephaseFileCount = kDefaultRephaseFileCount;
int gBatchStop = kDefaultBatchStop;
int gBatchQfdPanel = kDefaultBatchQfdPanel;
std::map<int, std::vector<std::string>> gBatchFileLists;
SpectrumRecord gBatchRecord;
std::array<ProcessData, kRephaseRecordCount> gThreadProcessData;
std::array<std::atomic<int>, kRephaseBusyFlagCount> gThreadActive{};
std::unique_ptr<thr::ThreadPool> gBatchThreadPool;
std::unique_ptr<RephaseDoneCounter> gFilesDone4;
std::unique_ptr<RephaseDoneCounter> gFilesDone;
bool gRephaseRunActive = false;

namespace {

// Returns with the mutex still held, so each non-null result needs the matching Release call from
// the same thread, or the next locker waits forever. The address must not be used after that
// release. Null means nothing was locked.
int* lockCounter(const std::unique_ptr<RephaseDoneCounter>& counter) {
    if (!counter)
        return nullptr;
    counter->mutex.lock();
    return &counter->value;
}

int unlockCounter(const std::unique_ptr<RephaseDoneCounter>& counter) {
    if (counter)
        counter->mutex.unlock();
    return 0;
}

int storeCounter(const std::unique_ptr<RephaseDoneCounter>& counter, int value) {
    if (counter)
        counter->set(value);
    return 0;
}

} // namespace

int InitializeFilesDone4() {
    // Replaces a counter that already exists, which leaves addresses handed out earlier dangling;
    // call it only when nobody holds or waits for the old one.
    gFilesDone4 = std::make_unique<RephaseDoneCounter>();
    return 0;
}
int UninitializeFilesDone4() {
    gFilesDone4.reset();
    return 0;
}
int* GetPointerToFilesDone4() {
    return lockCounter(gFilesDone4);
}
int ReleasePointerToFilesDone4() {
    return unlockCounter(gFilesDone4);
}
int SetFilesDone4(int value) {
    return storeCounter(gFilesDone4, value);
}
int GetFilesDone4() {
    // A result of 0 means either no file finished yet or no counter.
    return gFilesDone4 ? gFilesDone4->get() : 0;
}
int InitializeFilesDone() {
    gFilesDone = std::make_unique<RephaseDoneCounter>();
    return 0;
}
int UninitializeFilesDone() {
    gFilesDone.reset();
    return 0;
}
int* GetPointerToFilesDone() {
    return lockCounter(gFilesDone);
}
int ReleasePointerToFilesDone() {
    return unlockCounter(gFilesDone);
}
int SetFilesDone(int value) {
    return storeCounter(gFilesDone, value);
}
int GetFilesDone() {
    return gFilesDone ? gFilesDone->get() : 0;
}
SpectrumRecord gBatchQfdRecord;
int gBatchFileFailed = 0;
int gBatchRunning = 0;
int gBatchPeakListPanel = 0;
int gBatchPeakList2Panel = 0;
int gBatchWorkerCount = kDefaultBatchWorkerCount;

void applyBatchDefaults() {
    gRephaseFileList.clear();
    gRephaseFileCount = kDefaultRephaseFileCount;
    gBatchStop = kDefaultBatchStop;
    gBatchQfdPanel = kDefaultBatchQfdPanel;
    gBatchFileLists.clear();
    gBatchRecord = SpectrumRecord{};
    applyPhaseGridSearchDefaults();
    // Dropped ahead of the records, flags and counters below, which the workers use.
    gBatchThreadPool.reset();
    for (ProcessData& record : gThreadProcessData)
        record = ProcessData{};
    // Atomics cannot be copied, so the flags are stored one by one, not assigned as a whole like
    // the records.
    for (std::atomic<int>& flag : gThreadActive)
        flag.store(0);
    gFilesDone4.reset();
    gFilesDone.reset();
    gRephaseRunActive = false;
    gBatchQfdRecord = SpectrumRecord{};
    gBatchFileFailed = 0;
    gBatchRunning = 0;
    gBatchPeakListPanel = 0;
    gBatchPeakList2Panel = 0;
    gBatchWorkerCount = kDefaultBatchWorkerCount;
}
