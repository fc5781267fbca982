/*
 * Hands a list of transient files out to a fixed set of worker slots and runs one of two
 * processing chains on each file. The hand-out loop claims a slot through its busy flag, puts the
 * path into that slot's record and schedules the worker. The worker reads the file, checks the
 * transient, runs its chain and ends in a shared finishing step. Failures travel as a reason text,
 * with nullptr meaning success, from the check or the chain to the run's failure list. The done
 * counter decides when the run ends, while the busy flags decide only which record may be reused.
 */
#include "batch/rephase_batch.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "batch/prephase_chain.h"
#include "peaks/magnitude_noise.h"
#include "platform/os/paths.h"
#include "platform/signal/inplace_fft.h"
#include "spectrum/rephase_output.h"
#include "spectrum/trevalon_reader.h"
#include "transform/process_record_steps.h"
#include "transform/record_auto_phasing.h"
#include "transform/record_baseline.h"
#include "transform/section_rephasing.h"

namespace {

// Reasons a worker gives for a file it could not finish.
constexpr const char* kUnreadable = "The file could not be read";
// The number in this text is fixed while the check compares with kMagnitudeMinimumPoints, so the
// two must change together.
constexpr const char* kTooShort = "The transient holds fewer than 1024 points";
constexpr const char* kNotPowerOfTwo = "The point count is not a power of two";
constexpr const char* kNoSweepRate = "The file gives no sweep rate above 0";
constexpr const char* kStepFailed = "The transient could not be processed";
constexpr const char* kNotWritten = "The output files could not be written";

// A power of two has a single set bit, which n - 1 clears: 4096 & 4095 is 0, but 1536 & 1535
// leaves 1024. Zero and negative counts are refused first.
bool isPowerOfTwo(std::int32_t n) {
    return n > 0 && (n & (n - 1)) == 0;
}

// What a chain checks right after its reader; empty when the chain can go on.
const char* readableTransient(int readStatus, const ProcessData& r) {
    if (readStatus != 0 || r.rawTransient.empty())
        return kUnreadable;
    if (r.pointCount < kMagnitudeMinimumPoints)
        return kTooShort;
    if (!isPowerOfTwo(r.pointCount))
        return kNotPowerOfTwo;
    // Written as a negated comparison so that a NaN sweep rate is refused too.
    if (!(r.sweepRate > 0.0))
        return kNoSweepRate;
    return nullptr;
}

// The end every worker shares: buffers released, the file counted, the flag cleared last.
void finishFile(ProcessData* record, const RephaseWorkerLinks& links, const std::string& path,
                const char* failure) {
    CleanupProcessDataMemoryThreaded(record);
    // The failure must be listed before the file is counted: the list is a local of
    // handOutRephaseFiles, which may return as soon as the count reaches its total.
    if (failure != nullptr && links.failures != nullptr)
        links.failures->with([&](std::vector<RephaseFailure>& list) { list.push_back({path, failure}); });
    if (links.filesDone != nullptr)
        links.filesDone->increment();
    if (links.busyFlag != nullptr)
        links.busyFlag->store(0, std::memory_order_release);
}

// The steps of the threaded batch re-phasing after the reader; nullptr when all ran.
const char* rephaseChain(ProcessData* r, ReportSink& sink, RephaseOutputHost* output, double saveDelay,
                         int snapshot) {
    // The || chain fixes the order of the steps, and the first nonzero status skips all that
    // follow, including the output.
    if (BaselineCorrectMagnitude(r) != 0 || SetZoomSpace(r) != 0 || MagnitudeCalculate(r) != 0 ||
        FindMagnitudeNoiseThreaded_RP(r) != 0 || simple_phase2_threaded(r) != 0 ||
        CopyAbsDatatoZoomArr(r) != 0 || CopyPhaseDataToZoomArr64f(r) != 0 || SetZoomSpace(r) != 0 ||
        RephaseDataThreaded64f(r) != 0 || BaseLineRemoveZoomRephaseThreaded(r) != 0)
        return kStepFailed;
    const RephaseOutputResult out =
        SaveandRenameFilesThreaded(*r, 1, 0, 1, 1, 1, snapshot, saveDelay, sink, output);
    return out.status == 0 ? nullptr : kNotWritten;
}

// The prephase pipeline's steps after its reader.
const char* prephaseChain(ProcessData* r, ReportSink& sink, RephaseOutputHost* output, int baselineOption) {
    if (RemoveDCOffset_MagnitudeandAbsorbanceSkinny(r) != 0 || SetZoomSpaceSkinny(r) != 0 ||
        MagnitudeCalculateSkinny(r) != 0 || FindMagnitudeNoiseThreadedSkinny(r) != 0 ||
        SimplePhaseThreaded64fSkinny(r) != 0 || SetZoomSpaceSkinny(r) != 0 ||
        CopyAbsDataToZoomArrSkinny(r) != 0 || CopyPhaseDataToZoomArr64fSkinny(r) != 0 ||
        SetZoomSpaceSkinny(r) != 0 || RephaseDataThreaded64fSkinny(r) != 0)
        return kStepFailed;
    // With option 0 the step is not run at all, so it cannot fail the file.
    if (baselineOption != 0 && BaseLineRemoveZoomRephaseThreadedSkinny(r) != 0)
        return kStepFailed;
    const RephaseOutputResult out = SaveandRenameFilesThreadedSkinny(*r, 1, 1, sink, output);
    return out.status == 0 ? nullptr : kNotWritten;
}

} // namespace

void setRephaseRecordOptions(ProcessData& record, const RephaseOptions& options, int slot, int harmonic) {
    record.threadSlot = slot;
    record.phaseSnThreshold = options.phaseSnThreshold;
    record.rephaseSnThreshold = options.rephaseSnThreshold;
    record.baselineScaler = options.baselineScaler;
    record.rephaseSections = options.rephaseSections;
    record.truncations = 0;
    // Only the lower bound is enforced: -2 becomes 0, while a large value passes through
    // unchanged, as do the thresholds and the section count.
    record.zerofills = std::max(0, options.zerofills);
    record.snapshot = 0;
    record.harmonic = harmonic;
    record.baselineOption = options.baselineOption;
}

int ProcessFile4Threaded(ProcessData* record, const RephaseWorkerLinks& links) {
    SilentSink silent;
    ReportSink& sink = links.sink != nullptr ? *links.sink : static_cast<ReportSink&>(silent);
    // Path, snapshot and delay are copied before the record is initialized and refilled by the
    // reader, so the chain and the failure entry use the values set at hand-out.
    const std::string path = record->path;
    const int snapshot = record->snapshot;
    const double saveDelay = record->saveDelay;
    const sig::ScopedFftThreads oneThread(1);
    InitializeProcessDataThreaded(record);
    const int read = OpenTrevalonFile(path, *record, 1, sink);
    const char* failure = readableTransient(read, *record);
    if (failure == nullptr)
        failure = rephaseChain(record, sink, links.output, saveDelay, snapshot);
    finishFile(record, links, path, failure);
    // The status is 0 even for a failed file; failures are reported only through links.
    return 0;
}

int ProcessFile2Threaded(ProcessData* record, const RephaseWorkerLinks& links) {
    SilentSink silent;
    ReportSink& sink = links.sink != nullptr ? *links.sink : static_cast<ReportSink&>(silent);
    const std::string path = record->path;
    const int baselineOption = record->baselineOption;
    const sig::ScopedFftThreads oneThread(1);
    InitializeProcessDataThreaded(record);
    const int read = OpenTrevalonFileSkinny(path, *record, sink);
    const char* failure = readableTransient(read, *record);
    if (failure == nullptr)
        failure = prephaseChain(record, sink, links.output, baselineOption);
    finishFile(record, links, path, failure);
    return 0;
}

int InitThreadActive(std::atomic<int>* flags, int flagCount, int n) {
    const int count = std::min(n, flagCount);
    for (int i = 0; i < count; ++i)
        flags[i].store(0, std::memory_order_release);
    return 0;
}

// Only names are compared, before any file is processed, so a later file counts as a clash even if
// the earlier one then fails. If files 0, 2 and 3 share a key, the result is 2 and 3, in ascending
// order.
std::vector<int> rephaseOutputClashes(const std::vector<std::string>& files) {
    std::vector<int> clashes;
    std::map<std::pair<std::string, std::string>, int> seen;
    for (std::size_t i = 0; i < files.size(); ++i) {
        auto key =
            std::make_pair(os::folderPart(files[i]), rephaseOutputBaseName(os::fileNamePart(files[i])));
        if (!seen.emplace(std::move(key), static_cast<int>(i)).second)
            clashes.push_back(static_cast<int>(i));
    }
    return clashes;
}

std::vector<RephaseFailure> handOutRephaseFiles(const std::vector<std::string>& files, const RephaseRun& run,
                                                RephaseWorkerPool& pool, RephaseRunHost& host) {
    thr::ThreadSafe<std::vector<RephaseFailure>> failures;
    RephaseDoneCounter& counter = *run.filesDone;
    // A slot count of 0 becomes 1, and 12 becomes 8, which keeps the flag index within range.
    const int slots = std::clamp(run.slots, 1, kRephaseBusyFlagCount);
    const std::vector<int> clashList = rephaseOutputClashes(files);
    const std::set<int> clashes(clashList.begin(), clashList.end());

    int total = static_cast<int>(files.size());
    int done = 0;
    int next = 0;
    while (done < total) {
        host.passStarted(done, total);
        if (next < total && host.stopRequested()) {
            // Lowering total to the files already dealt with lets the loop drain: stopped after 4
            // of 10, it still waits until the count reaches 4.
            total = next; // no further file is handed out
            continue;
        }
        if (next < total) {
            if (clashes.count(next) != 0) {
                failures.with([&](std::vector<RephaseFailure>& f) {
                    f.push_back({files[next], kRephaseClashReason});
                });
                // No worker will count this file, so it is counted here; otherwise done could
                // never reach total.
                counter.increment();
                ++next;
                continue;
            }
            int slot = -1;
            for (int k = 0; k < slots; ++k) {
                if (run.busyFlags[k].load(std::memory_order_acquire) == 0) {
                    slot = k;
                    break;
                }
            }
            if (slot >= 0) {
                // The flag is raised before scheduling. Raised afterwards, it could overwrite the
                // clear of a worker that had already finished, and the slot would stay busy for
                // good.
                run.busyFlags[slot].store(1, std::memory_order_relaxed);
                ProcessData* record = &run.records[slot];
                record->path = files[static_cast<std::size_t>(next)];
                const RephaseWorkerLinks links{&counter, &run.busyFlags[slot], &failures, run.sink,
                                               run.output};
                // The lambdas copy links, which is a local of this pass and may be gone when the
                // work starts.
                if (run.prephase)
                    pool.schedule(slot, [record, links] { ProcessFile2Threaded(record, links); });
                else
                    pool.schedule(slot, [record, links] { ProcessFile4Threaded(record, links); });
                ++next;
                continue;
            }
            // The count is refreshed before waiting because the wait ends once the counter has
            // passed done; a stale value would end it at once on each pass.
            done = std::max(done, counter.get());
            host.waitForWorkers(counter, done);
            continue;
        }
        // Every file is handed out by now. A newer count goes back to the loop test and is
        // reported by passStarted before any further wait.
        const int value = counter.get();
        if (value > done) {
            done = value;
            continue;
        }
        host.waitForWorkers(counter, done);
    }
    return failures.get();
}
