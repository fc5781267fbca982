/*
 * Resets groups of fields in a spectrum record and hands header values from one record to another.
 * Each function leaves the fields outside its group alone, so preparing a record for a new window
 * takes several of them. Arrays are released by dropping this record's reference, and copies that
 * share them keep their data. No samples are loaded here, so the caller has to supply an array
 * that matches pointCount.
 */
#include "spectrum/spectrum_record.h"

void Set_Default_Parameters(SpectrumRecord& record) {
    record.peakCount = 0;
    record.domain = kDomainTransient;
    // The samples array is not resized here, so its length need not match this count until a block
    // is read.
    record.pointCount = kDefaultPointCount;
    record.acquiredCount = 0;
    record.bandwidth = kDefaultBandwidth;
    record.detectMode = 0;
    record.referenceFrequency = 0.0;
    record.calType = kCalTwoTerm;
    record.calA = kDefaultCalA;
    record.calB = kDefaultCalB;
    record.calC = 0.0;
    record.calD = 0.0;
    record.calE = 0.0;
    record.trapVoltage = kDefaultTrapVoltage;
    record.detectTime = 0.0;
    record.zeroOrderPhase = 0.0;
    record.firstOrderPhase = 0.0;
    record.secondOrderPhase = 0.0;
    record.zeroOrderDegrees = 0;
    record.phasedIntercept = 0;
    record.expcount = 1;
    // -1.0 marks a value the file did not give; for detectionBw, anything at or below 0 means
    // bandwidth is used.
    record.detectionBw = -1.0;
    record.exciteDuration = -1.0;
    record.finalFrequency = -1.0;
    record.initialFrequency = -1.0;
    record.lowFreq = -1.0;
    record.highFreq = -1.0;
    record.sweepRate = -1.0;
    record.phaseDelay = -1.0;
    // Lies below the -0.99 limit, so no delay correction applies until a file supplies one.
    record.relativeX = -1.0;
    record.usePhaseDelayF = 1;
    record.optimizedConstant = 0.0;
    record.hasPhaseParameters = 0;
    record.fileTruncations = 0;
    record.fileZerofills = 1;
    record.collectedOn = kUnknownText;
    record.projectCode = kUnknownText;
    record.collectedBy = kUnknownText;
    record.date = 0;
    record.zoomValid = 0;
    record.startIndex = 0;
    record.dataLoaded = 0;
    record.calApplied = 0;
}

int InitializeRephase(SpectrumRecord& record) {
    record.rephased = 0;
    record.rephaseStarts.reset();
    record.rephaseEnds.reset();
    record.rephaseDTerms.reset();
    return 0;
}

void clearNewSpectrumFields(SpectrumRecord& record) {
    record.rephased = 0;
    record.rephaseStarts.reset();
    record.rephaseEnds.reset();
    record.rephaseDTerms.reset();
    record.snOverride = 0;
    record.snSigma = 0.0;
    record.snBaseline = 0.0;
    record.kendrickPanelTop = -1;
    record.kendrickPanelLeft = -1;
}

void TransferParametersfromSpectrum(const SpectrumRecord& source, SpectrumRecord& target) {
    target.pointCount = source.pointCount;
    target.domain = source.domain;
    target.bandwidth = source.bandwidth;
    target.calA = source.calA;
    target.calB = source.calB;
    target.detectMode = source.detectMode;
    target.trapVoltage = source.trapVoltage;
    target.referenceFrequency = source.referenceFrequency;
    target.detectTime = source.detectTime;
    target.path = source.path;
    // Of the calibration terms only A and B were copied, so the type becomes two-term whatever the
    // source had; the target's C, D, E and walking regions stay as they were.
    target.calType = kCalTwoTerm;
}

// The caller must have sized walkRegions beforehand, since no region is added here: with 3
// regions, index 2 is the last one accepted and 3 returns -1.
int SetDefaultWalkingCalVals(SpectrumRecord& record, int index) {
    // The region must exist: writing past the table would damage memory.
    if (index < 0 || static_cast<std::size_t>(index) >= record.walkRegions.size()) {
        return -1;
    }
    WalkingCalRegion& region = record.walkRegions[static_cast<std::size_t>(index)];
    region.termA = 1.0;
    region.termB = 1.0;
    region.freq1 = 1.0;
    region.freq2 = 1.0;
    region.upperFreq = 1.0;
    region.lowerFreq = 1.0;
    region.mz1 = 1.0;
    region.mz2 = 1.0;
    region.calIndex1 = -1;
    region.calIndex2 = -1;
    region.terms = 2;
    region.trapVoltage = 200.0;
    return 0;
}
