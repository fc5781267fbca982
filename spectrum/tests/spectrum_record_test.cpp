/*
 * Checks which fields change, and which must survive, when a SpectrumRecord is reset, stripped of
 * its rephase arrays, given another record's parameters or given default walking values. The tests
 * first store values that differ from the expected results, so a field that was wrongly skipped or
 * wrongly overwritten shows up. Arrays are held by shared reference, so copying a record is
 * shallow, and releasing an array in one record leaves it alive in the other.
 */
#include "spectrum/spectrum_record.h"

#include <gtest/gtest.h>

namespace {

TEST(SpectrumRecordTest, DefaultsSetTheListedFieldsAndLeaveTheRest) {
    SpectrumRecord record;
    // From here on the values differ from the defaults. Some must be reset by the call, such as
    // peakCount and calC; others must outlive it, such as path and walkTerms.
    record.samples = sig::FloatArray::zeros(8);
    record.path = "/data/run1.dat";
    record.parentSlot = 7;
    record.walkTerms = 3;
    record.peakCount = 12;
    record.calType = kCalWalking;
    record.calC = 2.0;
    record.trapVoltage = -2.5;
    record.dataLoaded = 3;
    record.phasedDatacount = 99;
    record.rephased = 1;

    Set_Default_Parameters(record);

    EXPECT_EQ(record.peakCount, 0);
    EXPECT_EQ(record.domain, kDomainTransient);
    // Only the count is set: samples still holds 8 elements, so a caller has to bring the array
    // and pointCount into agreement itself.
    EXPECT_EQ(record.pointCount, 16384);
    EXPECT_EQ(record.acquiredCount, 0);
    EXPECT_EQ(record.bandwidth, 1000000.0);
    EXPECT_EQ(record.detectMode, 0);
    EXPECT_EQ(record.calType, kCalTwoTerm);
    EXPECT_EQ(record.calA, 47536770.867829);
    EXPECT_EQ(record.calB, -3379711463.376564);
    EXPECT_EQ(record.calC, 0.0);
    EXPECT_EQ(record.trapVoltage, 1.0);
    EXPECT_EQ(record.expcount, 1);
    for (double v :
         {record.detectionBw, record.exciteDuration, record.finalFrequency, record.initialFrequency,
          record.lowFreq, record.highFreq, record.sweepRate, record.phaseDelay, record.relativeX}) {
        EXPECT_EQ(v, -1.0);
    }
    EXPECT_EQ(record.usePhaseDelayF, 1);
    EXPECT_EQ(record.fileZerofills, 1);
    EXPECT_EQ(record.collectedOn, "Unknown");
    EXPECT_EQ(record.projectCode, "Unknown");
    EXPECT_EQ(record.collectedBy, "Unknown");
    EXPECT_EQ(record.dataLoaded, 0);

    // Arrays and fields outside the list keep what they had.
    EXPECT_EQ(record.samples.size(), 8u);
    EXPECT_EQ(record.path, "/data/run1.dat");
    EXPECT_EQ(record.parentSlot, 7);
    EXPECT_EQ(record.walkTerms, 3);
    EXPECT_EQ(record.phasedDatacount, 99);
    EXPECT_EQ(record.rephased, 1);
}

TEST(SpectrumRecordTest, InitializeRephaseReleasesTheSectionArraysOnly) {
    SpectrumRecord record;
    record.rephased = 1;
    record.rephaseSections = 4;
    record.rephaseStarts = sig::IntArray::zeros(4);
    record.rephaseEnds = sig::IntArray::zeros(4);
    record.rephaseDTerms = sig::DoubleArray::zeros(4);
    record.samples = sig::FloatArray::zeros(16);
    // Taken before the release, so both records refer to the same section arrays when
    // InitializeRephase drops those of one.
    const SpectrumRecord copy = record; // a snapshot keeps its own references

    EXPECT_EQ(InitializeRephase(record), 0);
    EXPECT_EQ(record.rephased, 0);
    // The section count stays at 4 although the arrays are now empty, so it must not be used as
    // their length without checking rephased or the arrays first.
    EXPECT_EQ(record.rephaseSections, 4);
    EXPECT_TRUE(record.rephaseStarts.empty());
    EXPECT_TRUE(record.rephaseEnds.empty());
    EXPECT_TRUE(record.rephaseDTerms.empty());
    EXPECT_EQ(record.samples.size(), 16u);
    EXPECT_EQ(copy.rephaseStarts.size(), 4u);

    // Here the section arrays were never allocated; releasing them is still a success and the flag
    // is cleared all the same.
    SpectrumRecord bare;
    bare.rephased = 1;
    EXPECT_EQ(InitializeRephase(bare), 0);
    EXPECT_EQ(bare.rephased, 0);
}

TEST(SpectrumRecordTest, TransferCopiesTheAxisAndCalibrationAndAlwaysYieldsTypeZero) {
    SpectrumRecord source;
    Set_Default_Parameters(source);
    source.pointCount = 4096;
    source.domain = kDomainFrequency;
    source.bandwidth = 2.5e6;
    source.calA = 1.0e8;
    source.calB = -2.0e9;
    source.detectMode = 2;
    source.trapVoltage = -0.75;
    source.referenceFrequency = 1.2e6;
    source.detectTime = 12.5;
    source.path = "/data/source.dat";
    source.calType = kCalWalking;

    SpectrumRecord target;
    Set_Default_Parameters(target);
    target.samples = sig::FloatArray::zeros(3);
    target.expcount = 9;
    target.zeroOrderPhase = 0.5;
    // The source is walking and the target three-term, so the two-term type expected below can be
    // neither copied from the one nor left over from the other.
    target.calType = kCalThreeTerm;

    TransferParametersfromSpectrum(source, target);
    EXPECT_EQ(target.pointCount, 4096);
    EXPECT_EQ(target.domain, kDomainFrequency);
    EXPECT_EQ(target.bandwidth, 2.5e6);
    EXPECT_EQ(target.calA, 1.0e8);
    EXPECT_EQ(target.calB, -2.0e9);
    EXPECT_EQ(target.detectMode, 2);
    EXPECT_EQ(target.trapVoltage, -0.75);
    EXPECT_EQ(target.referenceFrequency, 1.2e6);
    EXPECT_EQ(target.detectTime, 12.5);
    EXPECT_EQ(target.path, "/data/source.dat");
    EXPECT_EQ(target.calType, kCalTwoTerm);
    // The samples are not transferred: the target now states 4096 points but still holds its own 3
    // samples, so the caller must supply a matching array.
    EXPECT_EQ(target.samples.size(), 3u);
    EXPECT_EQ(target.expcount, 9);
    EXPECT_EQ(target.zeroOrderPhase, 0.5);
}

TEST(SpectrumRecordTest, DefaultWalkingValuesFillAnExistingRegionOnly) {
    SpectrumRecord record;
    // The regions have to exist beforehand, since the function fills one by index and does not
    // extend the array. Two regions make 0 and 1 the valid indexes.
    record.walkRegions = sig::Array<WalkingCalRegion>::zeros(2);
    ASSERT_EQ(SetDefaultWalkingCalVals(record, 1), 0);
    const WalkingCalRegion& r = record.walkRegions[1];
    for (double v : {r.termA, r.termB, r.freq1, r.freq2, r.upperFreq, r.lowerFreq, r.mz1, r.mz2}) {
        EXPECT_EQ(v, 1.0);
    }
    EXPECT_EQ(r.calIndex1, -1);
    EXPECT_EQ(r.calIndex2, -1);
    EXPECT_EQ(r.terms, 2);
    EXPECT_EQ(r.trapVoltage, 200.0);
    // The neighbouring region keeps its zeros, which shows that only the requested index was
    // written.
    EXPECT_EQ(record.walkRegions[0].termA, 0.0);

    // Index 2 equals the array size, the first value out of range.
    EXPECT_EQ(SetDefaultWalkingCalVals(record, 2), -1);
    EXPECT_EQ(SetDefaultWalkingCalVals(record, -1), -1);
}

TEST(SpectrumRecordTest, CopiesShareArraysAndReleasingOneReferenceKeepsTheOther) {
    SpectrumRecord record;
    record.samples = sig::FloatArray::zeros(4);
    record.peaks = sig::Array<PeakRecord>::zeros(2);
    SpectrumRecord copy = record;
    EXPECT_TRUE(copy.samples.sharesWith(record.samples));
    EXPECT_TRUE(copy.peaks.sharesWith(record.peaks));
    // Drops only this record's reference; the storage lives on as long as the copy holds it.
    record.samples.reset();
    EXPECT_EQ(copy.samples.size(), 4u);
}

} // namespace
