/*
 * Checks the two commands that split one window's record into two halves, one kept in the source
 * slot and the other placed in a free slot whose index is returned. A quadrature spectrum is
 * divided at zero frequency, and a complex transient into its interleaved channels. Each test
 * fills the global slot table directly, calls a split with the recording sink, then reads both
 * slots back. Refusals return -1 and must leave the source as it was; some of them also send a
 * message, which the tests take from the sink.
 */
#include "transform/commands/split_commands.h"
#include "transform/split_views.h"

#include "program/spectrum_state.h"
#include "slot_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using transform_test::SlotEngineTest;
using transform_test::transientRecord;
using transform_test::valuesOf;

class SplitViews : public SlotEngineTest {
protected:
    // Marks the slot as used and fills its record. The calibration values all differ from one
    // another, so a field missed or swapped in the copy shows up. The reference returned points
    // into the slot table, so a split done in place is seen through it.
    SpectrumRecord& open(int slot, const std::vector<float>& values) {
        gSpectrumSlots[slot].inUse = 1;
        gSpectrumSlots[slot].spectrum = transientRecord(values, 2.0e6);
        SpectrumRecord& r = gSpectrumSlots[slot].spectrum;
        r.path = "/data/run1.dat";
        r.calType = 3;
        r.calA = 1.5;
        r.calB = -2.5;
        r.calC = 3.5;
        r.calD = 4.5;
        r.calE = 5.5;
        r.trapVoltage = -1.25;
        return r;
    }
};

// The numbers must match those set in open(). Exact comparison is right because the values are
// copied, not calculated.
void expectCalibrationCopied(const SpectrumRecord& r) {
    EXPECT_EQ(r.calType, 3);
    EXPECT_EQ(r.calA, 1.5);
    EXPECT_EQ(r.calB, -2.5);
    EXPECT_EQ(r.calC, 3.5);
    EXPECT_EQ(r.calD, 4.5);
    EXPECT_EQ(r.calE, 5.5);
    EXPECT_EQ(r.trapVoltage, -1.25);
}

TEST_F(SplitViews, QuadratureSpectrumSplitsAtZeroFrequency) {
    // Centred magnitude of 8 bins: frequencies -4 .. 3, the value 10 + frequency.
    SpectrumRecord& c = open(2, {6, 7, 8, 9, 10, 11, 12, 13});
    c.domain = kDomainFrequency;
    c.detectMode = 2;
    // Slot 0 is taken, so the first free slot is 1, the index expected from the split.
    gSpectrumSlots[0].inUse = 1;
    gSpectrumSlots[1].spectrum.peakCount = 12; // left over from a closed window

    const int k = splitQuadratureSpectrum(2, sink);
    ASSERT_EQ(k, 1);
    const SpectrumRecord& fresh = gSpectrumSlots[1].spectrum;
    // Point i of either window lies i bins from zero frequency.
    EXPECT_EQ(valuesOf(c), (std::vector<float>{10, 9, 8, 7}));
    // The zero bin, value 10, opens both halves. The source keeps frequencies 0, -1, -2, -3 in
    // reversed order, and the new window gets 0 to 3 as they stood. The bin at -4, value 6, has no
    // partner and is dropped.
    EXPECT_EQ(valuesOf(fresh), (std::vector<float>{10, 11, 12, 13}));
    // The cast gives both pointers the same type, which the braced list needs in order to be
    // deduced.
    for (const SpectrumRecord* r : {static_cast<const SpectrumRecord*>(&c), &fresh}) {
        EXPECT_EQ(r->domain, kDomainFrequency);
        EXPECT_EQ(r->pointCount, 4);
        // Half of the 2.0e6 set in open(), just as 8 points become 4.
        EXPECT_EQ(r->bandwidth, 1.0e6);
        EXPECT_EQ(r->detectMode, 0);
    }
    EXPECT_EQ(c.path, "/data/run1.dat--Positive Ions");
    EXPECT_EQ(fresh.path, "/data/run1.dat--Negative Ions");
    expectCalibrationCopied(fresh);
    // The 12 planted above must not survive, or the new window would start with the peaks of a
    // closed one.
    EXPECT_EQ(fresh.peakCount, 0);
    EXPECT_EQ(gSpectrumSlots[1].inUse, 0); // opening the window marks it
}

TEST_F(SplitViews, ComplexTransientSplitsIntoItsChannels) {
    for (double ref : {0.0, 125000.0}) {
        SCOPED_TRACE(ref);
        // Clears the halves left by the previous pass, so that slot 1 is free and empty again.
        applySpectrumDefaults();
        // Real and imaginary values alternate, so these 8 floats are 4 complex points: 1 - 1i, 2 -
        // 2i and so on.
        SpectrumRecord& c = open(0, {1, -1, 2, -2, 3, -3, 4, -4});
        c.detectMode = 2;
        c.referenceFrequency = ref;
        const int k = splitComplexTransient(0, sink);
        ASSERT_EQ(k, 1);
        const SpectrumRecord& fresh = gSpectrumSlots[1].spectrum;
        EXPECT_EQ(valuesOf(c), (std::vector<float>{1, 2, 3, 4}));
        EXPECT_EQ(valuesOf(fresh), (std::vector<float>{-1, -2, -3, -4}));
        for (const SpectrumRecord* r : {static_cast<const SpectrumRecord*>(&c), &fresh}) {
            EXPECT_EQ(r->domain, kDomainTransient);
            EXPECT_EQ(r->pointCount, 4);
            EXPECT_EQ(r->bandwidth, 1.0e6);
            // A non-zero reference frequency leaves each half in mode 1, and a zero one gives mode
            // 0.
            EXPECT_EQ(r->detectMode, ref != 0.0 ? 1 : 0);
        }
        EXPECT_EQ(fresh.referenceFrequency, ref);
        EXPECT_EQ(c.path, "/data/run1.dat--real part");
        EXPECT_EQ(fresh.path, "/data/run1.dat--imaginary part");
        expectCalibrationCopied(fresh);
    }
}

TEST_F(SplitViews, ComplexSplitRefusesOtherData) {
    struct Case {
        std::int32_t domain, detectMode;
    };
    // Each case breaks at least one of the two conditions, the time domain and mode 2. The first
    // has the right mode in the wrong domain; the others have the right domain and the wrong mode.
    for (const Case c : {Case{kDomainFrequency, 2}, Case{kDomainTransient, 0}, Case{kDomainTransient, 1}}) {
        SpectrumRecord& r = open(0, {1, 2, 3, 4});
        r.domain = c.domain;
        r.detectMode = c.detectMode;
        EXPECT_EQ(splitComplexTransient(0, sink), -1);
        EXPECT_EQ(takeMessages(),
                  std::vector<std::string>{"Error|You can only split time domain complex data."});
        EXPECT_EQ(valuesOf(r), (std::vector<float>{1, 2, 3, 4}));
        EXPECT_EQ(r.path, "/data/run1.dat");
    }
}

TEST_F(SplitViews, FullSlotTableWarnsAndChangesNothing) {
    for (int k = 0; k < kSpectrumSlotCount; ++k)
        gSpectrumSlots[k].inUse = 1;
    SpectrumRecord& c = open(5, {1, 2, 3, 4});
    c.detectMode = 2;
    const std::vector<std::string> warning{"Warning|Too many files open, close some files and reload."};
    EXPECT_EQ(splitComplexTransient(5, sink), -1);
    EXPECT_EQ(takeMessages(), warning);
    // The same record now serves as a spectrum for the other command, which relies on the first
    // refusal having left it unchanged.
    c.domain = kDomainFrequency;
    EXPECT_EQ(splitQuadratureSpectrum(5, sink), -1);
    EXPECT_EQ(takeMessages(), warning);
    EXPECT_EQ(valuesOf(c), (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(c.pointCount, 4);
    EXPECT_EQ(c.path, "/data/run1.dat");

    // With 31 in use the last slot takes the new half.
    gSpectrumSlots[31].inUse = 0;
    EXPECT_EQ(splitQuadratureSpectrum(5, sink), 31);
}

TEST_F(SplitViews, NoCurrentWindowDoesNothing) {
    EXPECT_EQ(splitQuadratureSpectrum(-1, sink), -1);
    EXPECT_EQ(splitComplexTransient(-1, sink), -1);
    // Slot 3 is a valid index, but SetUp left it unused. The next call passes the slot count, one
    // past the last valid index.
    EXPECT_EQ(splitQuadratureSpectrum(3, sink), -1); // not in use
    EXPECT_EQ(splitComplexTransient(kSpectrumSlotCount, sink), -1);
}

} // namespace
