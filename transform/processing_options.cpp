/*
 * Holds the program-wide settings of the processing chain and the phasing searches, and the code
 * that resets them. A chain run doesn't work on the globals directly: it gets a snapshot of them
 * as a value. Resets are nested, the full one calling the chain's reset and the search-state
 * reset, so a new global needs its default both at its definition and in the matching reset.
 */
#include "transform/processing_options.h"

#include "platform/threads/thread_pool.h"

#include <algorithm>

int gTruncateCount = kDefaultTruncateCount;
int gBaselineOption = kDefaultBaselineOption;
int gApodization = kDefaultApodization;
int gZeroFillCount = kDefaultZeroFillCount;
int gTransformType = kDefaultTransformType;
int gProcessWindowMode = kDefaultProcessWindowMode;
int gFftSpeed = kDefaultFftSpeed;

// Returns a copy, so a later change to the globals does not reach a run that already holds its
// options.
ProcessingOptions currentProcessingOptions() {
    ProcessingOptions options;
    options.truncateCount = gTruncateCount;
    options.apodization = gApodization;
    options.zeroFillCount = gZeroFillCount;
    options.transformType = gTransformType;
    options.windowMode = gProcessWindowMode;
    options.timeFft = gFftSpeed != 0;
    return options;
}

void setDefaultProcessingOptions() {
    gTruncateCount = kDefaultTruncateCount;
    gBaselineOption = kDefaultBaselineOption;
    gApodization = kDefaultApodization;
    gZeroFillCount = kDefaultZeroFillCount;
    gTransformType = kDefaultTransformType;
    gProcessWindowMode = kDefaultProcessWindowMode;
    gFftSpeed = kDefaultFftSpeed;
}

// The lower bound is applied before doubling, the cap after: 0 or 1 processors give 2 workers, 2
// or more give 4.
int phaseWorkerCountFor(int processors) {
    return std::min(2 * std::max(processors, 1), 4);
}

int defaultWorkerCount() {
    return phaseWorkerCountFor(thr::processorCount());
}

// Computed by a call during static initialisation, before main, unlike the constant defaults
// around it.
int gWorkerCount = defaultWorkerCount();
int gPhaseOptFreqLow = kDefaultPhaseOptFreqLow;
int gPhaseOptFreqHigh = kDefaultPhaseOptFreqHigh;

int gBackgroundSlot = kDefaultBackgroundSlot;
int gManualExcitation = kDefaultManualExcitation;
ManualExcitationValues gManualExcitationValues;

std::array<PhaseWorkerRecord, kPhaseWorkerRecordCount> gPhaseWorkerData;
std::array<std::atomic<int>, kPhaseWorkerRecordCount> gWorkerBusy{};
std::array<int, kPhaseSearchSlotCount> gPhaseWorkerIds{};
std::array<double, kPhaseCandidateCount> gPhaseCandidates{};
std::array<double, kPhaseCandidateCount> gPhaseScores{};
std::array<double, kPhaseCandidateCount> gPhaseNegScores{};

void resetPhaseSearchState() {
    for (PhaseWorkerRecord& record : gPhaseWorkerData) {
        // A fresh record also restores the non-zero defaults, such as the markers' -1.
        record = PhaseWorkerRecord{};
    }
    // Atomics cannot be copied, so fill() is not available here and each flag is stored singly.
    for (std::atomic<int>& busy : gWorkerBusy) {
        busy.store(kDefaultWorkerBusy, std::memory_order_release);
    }
    gPhaseWorkerIds.fill(kDefaultPhaseWorkerId);
    gPhaseCandidates.fill(kDefaultPhaseCandidate);
    gPhaseScores.fill(kDefaultPhaseScore);
    gPhaseNegScores.fill(kDefaultPhaseScore);
}

// Includes the search-state reset, so it too must not run during a phase search.
void applyTransformDefaults() {
    setDefaultProcessingOptions();
    gWorkerCount = defaultWorkerCount();
    gPhaseOptFreqLow = kDefaultPhaseOptFreqLow;
    gPhaseOptFreqHigh = kDefaultPhaseOptFreqHigh;
    gBackgroundSlot = kDefaultBackgroundSlot;
    gManualExcitation = kDefaultManualExcitation;
    gManualExcitationValues = ManualExcitationValues{};
    resetPhaseSearchState();
}
