#pragma once
// The threaded batch re-phasing: each transient file of a list is taken, on a pool thread and in
// its own ProcessData record, through reading, DC removal, magnitude spectrum and noise,
// automatic phasing, re-phasing by sections and baseline removal, and written as a phased and a
// re-phased frequency file beside the source, which is then moved into "Completed".
//
// The worker writes only its own record, its files, the run's done counter and its own busy
// flag (cleared last, with release order, so the coordinator that sees it clear also sees the
// record as the worker left it). Its transforms run with one FFT thread.
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/threads/thread_safe.h"
#include "spectrum/process_data.h"
#include "spectrum/rephase_output.h"
#include "spectrum/report_sink.h"

// ---------------------------------------------------------------- defaults of REPHASENEW and REPHASEQFD

inline constexpr int kDefaultRephaseZerofills = 1; // "Zerofills": doublings before the phased FFT, 0 .. 8
inline constexpr double kDefaultRephaseBaselineScaler = 200.0; // "Baseline Scaler": noise widths, > 0
inline constexpr double kDefaultRephaseSn = 10.0;              // "RePhase S/N Threshold": noise widths, > 0
inline constexpr double kDefaultPhaseSn = 10.0;                // "Phase S/N Threshold": noise widths, > 0
inline constexpr int kDefaultRephaseSections = 20;             // "Number of Rephase Sections", 1 .. 1000
inline constexpr int kDefaultRephaseBaselineOption = 1;        // "Baseline Correct", 0 or 1
inline constexpr int kRephaseWorkerSlots = 6;                  // worker slots of a run
inline constexpr int kRephaseRecordCount = 32;                 // records the fill routines set
inline constexpr int kRephaseBusyFlagCount = 8;                // busy flags (six used)

// What the fill routine copies into every worker record: the panel's values at Process.
struct RephaseOptions {
    double phaseSnThreshold = kDefaultPhaseSn;     // PHASESN: threshold of the prephase chain's phasing
    double rephaseSnThreshold = kDefaultRephaseSn; // REPHASESN: threshold of the section search
    double baselineScaler = kDefaultRephaseBaselineScaler; // BLINESCALER: threshold of the baseline step
    int rephaseSections = kDefaultRephaseSections;         // SECTIONS
    int zerofills = kDefaultRephaseZerofills;              // ZEROFILLS
    int baselineOption = kDefaultRephaseBaselineOption; // BASELINE (0/1); the prephase chain's baseline step
};

// Writes the options into record (threadSlot := slot, truncations 0, snapshot 0, harmonic as
// given); saveDelay is left as it is.
void setRephaseRecordOptions(ProcessData& record, const RephaseOptions& options, int slot, int harmonic);

// Why a file whose outputs an earlier file of the list already writes is not processed.
inline constexpr const char* kRephaseClashReason = "An earlier file of the list writes the same output files";

// A file that a worker could not take through its chain.
struct RephaseFailure {
    std::string path;
    std::string reason;
};

// The count of files the workers have finished in a run, behind its own lock.
struct RephaseDoneCounter {
    std::mutex mutex;
    int value = 0;
    int get() {
        std::lock_guard lock(mutex);
        return value;
    }
    void set(int v) {
        std::lock_guard lock(mutex);
        value = v;
    }
    void increment() {
        std::lock_guard lock(mutex);
        ++value;
    }
};

// What a worker shares with the run: the done counter, its busy flag, the failure list, the
// sink its messages go to and the host of its output step (both must accept calls from any
// thread; a null host pauses the worker's thread and takes no pictures).
struct RephaseWorkerLinks {
    RephaseDoneCounter* filesDone = nullptr;
    std::atomic<int>* busyFlag = nullptr;
    thr::ThreadSafe<std::vector<RephaseFailure>>* failures = nullptr;
    ReportSink* sink = nullptr;
    RephaseOutputHost* output = nullptr;
};

// The worker of the threaded batch re-phasing, on the file named by record->path. A file the
// reader refuses, with fewer than 1024 points, a point count that is not a power of two, no
// sweep rate above 0, a step that cannot run or an output that cannot be written is recorded as
// a failure and its chain stops (the source stays where it was). In every case the record's
// buffers are released, the done counter gets 1 and the busy flag is cleared, last. Returns 0.
int ProcessFile4Threaded(ProcessData* record, const RephaseWorkerLinks& links);

// The prephase pipeline's worker: its own reader, DC step, noise and phasing (see
// prephase_chain.h), baseline removal only with baselineOption, the re-phased file only.
int ProcessFile2Threaded(ProcessData* record, const RephaseWorkerLinks& links);

// Sets busy flags 0 .. n-1 to 0 (nothing when n <= 0; n is held within the flags). Returns 0.
int InitThreadActive(std::atomic<int>* flags, int flagCount, int n);

// ---------------------------------------------------------------- the hand-out of a run

// Where the workers of a run run: the run's thread pool in the program; tests give one they
// drive themselves.
class RephaseWorkerPool {
public:
    virtual ~RephaseWorkerPool() = default;
    // Runs work, the worker of slot (0-based), on a pool thread; it may start at once or later.
    virtual void schedule(int slot, std::function<void()> work) = 0;
};

// What the hand-out asks of the coordinator that runs it.
class RephaseRunHost {
public:
    virtual ~RephaseRunHost() = default;
    // At the start of every pass: done of total files are finished.
    virtual void passStarted(int done, int total) {
        (void)done;
        (void)total;
    }
    // True when no further file is to be handed out (the batch Stop).
    virtual bool stopRequested() { return false; }
    // Waits until the done counter has moved past seen, or the coordinators' 1.0 s have passed,
    // keeping the program responsive meanwhile.
    virtual void waitForWorkers(RephaseDoneCounter& done, int seen) = 0;
};

// The parts of a run, all the caller's.
struct RephaseRun {
    int slots = kRephaseWorkerSlots;         // worker slots used, 1 .. kRephaseBusyFlagCount
    bool prephase = false;                   // ProcessFile2Threaded (true) or ProcessFile4Threaded
    ProcessData* records = nullptr;          // record k belongs to slot k (0-based); at least slots of them,
                                             // their options set
    std::atomic<int>* busyFlags = nullptr;   // flag k of slot k; the run's flags must be 0
    RephaseDoneCounter* filesDone = nullptr; // the run's done counter, at 0
    ReportSink* sink = nullptr;              // the workers' messages (any thread)
    RephaseOutputHost* output = nullptr;     // the workers' output steps (any thread)
};

// The coordinators' hand-out: the files in list order, each to the lowest-numbered free slot,
// one per pass; a pass with no free slot, or with every file handed out and none newly
// finished, waits through host. A file whose outputs an earlier file of the list writes is not
// handed out but counted as failed. Returns, once every handed-out file is finished, the files
// that failed, in the order their failures came.
std::vector<RephaseFailure> handOutRephaseFiles(const std::vector<std::string>& files, const RephaseRun& run,
                                                RephaseWorkerPool& pool, RephaseRunHost& host);

// The output name clash the coordinator guards against: the files whose outputs (the same
// folder and rephaseOutputBaseName) an earlier file of the list already writes. Index list.
std::vector<int> rephaseOutputClashes(const std::vector<std::string>& files);
