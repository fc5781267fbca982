/*
 * Defines the transform globals, gathers them into option structs for the commands, and resets
 * them. currentProcessingOptions() and currentExcitationSource() return copies, so a run that
 * holds such a struct is not affected when a panel changes a global later. The start-up values are
 * written twice, in the initialisers here and in the reset functions, so a new global has to be
 * added in both places or a reset will leave it stale.
 */
#include "program/transform_state.h"

#include "platform/threads/thread_pool.h"

#include <algorithm>

int gTruncateCount = kDefaultTruncateCount;
int gBaselineOption = kDefaultBaselineOption;
int gApodization = kDefaultApodization;
int gZeroFillCount = kDefaultZeroFillCount;
int gTransformType = kDefaultTransformType;
int gProcessWindowMode = kDefaultProcessWindowMode;
int gFftSpeed = kDefaultFftSpeed;

// The two switches are stored as ints, so a value other than 0 counts as on. The window is stored
// as its ring value and has to be converted before the chain can use it.
ProcessingOptions currentProcessingOptions() {
    ProcessingOptions options;
    options.truncateCount = gTruncateCount;
    options.baselineCorrect = gBaselineOption != 0;
    options.apodization = apodizationFromChainValue(gApodization);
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

// The lower bound is applied before doubling, so a count of 0 still gives 2 workers; 1 gives 2, 2
// gives 4 and 16 gives 4.
int phaseWorkerCountFor(int processors) {
    return std::min(2 * std::max(processors, 1), 4);
}

int defaultWorkerCount() {
    return phaseWorkerCountFor(thr::processorCount());
}

// Set by a function call during static initialisation, so a static initialiser in another source
// file cannot rely on it being filled yet.
int gWorkerCount = defaultWorkerCount();
int gPhaseOptFreqLow = kDefaultPhaseOptFreqLow;
int gPhaseOptFreqHigh = kDefaultPhaseOptFreqHigh;

int gBackgroundSlot = kDefaultBackgroundSlot;
int gManualExcitation = kDefaultManualExcitation;
ManualExcitationValues gManualExcitationValues;

ExcitationSource currentExcitationSource() {
    ExcitationSource source;
    source.useManual = gManualExcitation != 0;
    source.manual = gManualExcitationValues;
    return source;
}

PhaseSearchWorkspace gPhaseSearchWorkspace;

int gPhaseSeekHalt = kDefaultPhaseSeekHalt;
int gPhaseSeekHalt2 = kDefaultPhaseSeekHalt;
int gPhaseSeekRunning = 0;
int gTimeShiftPanel = 0;
int gPhaseOptimizePanel = 0;
int gManualExcitePanel = 0;
int gPhaseOptRunning = 0;
int gCoAddPanel = 0;
int gCoAddStop = 0;
int gJtfaPanel = 0;
int gSegmentStop = 0;

std::vector<double> gSectionConstants;
int gPhaseFixPausesWait = kDefaultPhaseFixPausesWait;
std::vector<double> gPhaseFixPausesTaken;

void applyTransformDefaults() {
    setDefaultProcessingOptions();
    gWorkerCount = defaultWorkerCount();
    gPhaseOptFreqLow = kDefaultPhaseOptFreqLow;
    gPhaseOptFreqHigh = kDefaultPhaseOptFreqHigh;
    gBackgroundSlot = kDefaultBackgroundSlot;
    gManualExcitation = kDefaultManualExcitation;
    gManualExcitationValues = ManualExcitationValues{};
    gPhaseSearchWorkspace.reset();
    gPhaseSeekHalt = kDefaultPhaseSeekHalt;
    gPhaseSeekHalt2 = kDefaultPhaseSeekHalt;
    gPhaseSeekRunning = 0;
    gTimeShiftPanel = 0;
    gPhaseOptimizePanel = 0;
    gManualExcitePanel = 0;
    gPhaseOptRunning = 0;
    gSectionConstants.clear();
    gPhaseFixPausesWait = kDefaultPhaseFixPausesWait;
    gPhaseFixPausesTaken.clear();
    gCoAddPanel = 0;
    gCoAddStop = 0;
    gJtfaPanel = 0;
    gSegmentStop = 0;
}
