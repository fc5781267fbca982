// The phase-model operations on window slots: the flip, the time-to-point conversion, the
// transfer function and the constant search on the phase window.
#include "transform/commands/phase_model_commands.h"
#include "transform/phase_model.h"

#include "program/spectrum_state.h"
#include "slot_test_support.h"
#include "transform/tests/transform_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using transform_test::SlotEngineTest;
using transform_test::testSignal;
using transform_test::transientRecord;

// Exercises the phase-model operations straight on the global window slots, with no panel
// involved. A test writes records or a bandwidth into gSpectrumSlots, calls an operation by slot
// number and reads the result back from the same slots. The constant search differs: it takes its
// window from gPhaseSlot, so that global decides whether it does anything.
class PhasedWindows : public SlotEngineTest {};

TEST_F(PhasedWindows, FlipNegatesBothWindowsOverTheFirstCount) {
    gSpectrumSlots[2].spectrum = transientRecord({1, -2, 3});
    gSpectrumSlots[5].spectrum = transientRecord({4, 5}); // shorter: only its own samples
    EXPECT_EQ(FlipPhasedData(2, 5), 0);
    EXPECT_EQ(transform_test::valuesOf(gSpectrumSlots[2].spectrum), (std::vector<float>{-1, 2, -3}));
    EXPECT_EQ(transform_test::valuesOf(gSpectrumSlots[5].spectrum), (std::vector<float>{-4, -5}));
}

TEST_F(PhasedWindows, TimeToPointAndTransferFunction) {
    gSpectrumSlots[1].spectrum.bandwidth = 1.0e6;
    // The point count is 2 * bandwidth * time, rounded up: 2 * 1.0e6 * 0.001 = 2000.
    EXPECT_EQ(Time_topt(1, 0.001), 2000);
    EXPECT_EQ(Time_topt(1, 1.2e-6), 3); // ceil(2.4)
    EXPECT_EQ(CheckforFlip(), 0);

    // The response is the stimulus times 2: magnitude 2 and phase 0 where the stimulus has power.
    std::vector<float> stimulus = testSignal(16, 0.5);
    std::vector<float> response(16);
    for (int i = 0; i < 16; ++i)
        response[i] = 2.0f * stimulus[i];
    // Magnitude goes to slot 3 and phase to slot 4; 16 time samples leave 8 points in both.
    ASSERT_EQ(TryNIAA(response.data(), 3, stimulus.data(), 4, 16, 1e-6), 0);
    const SpectrumRecord& data = gSpectrumSlots[3].spectrum;
    const SpectrumRecord& excitation = gSpectrumSlots[4].spectrum;
    ASSERT_EQ(data.pointCount, 8);
    ASSERT_EQ(excitation.pointCount, 8);
    for (int k = 0; k < 8; ++k) {
        EXPECT_NEAR(data.samples[k], 2.0f, 1e-4) << k;
        EXPECT_NEAR(excitation.samples[k], 0.0f, 1e-4) << k;
    }
    // The first slot number past the end is refused with -1.
    EXPECT_EQ(TryNIAA(response.data(), 3, stimulus.data(), kSpectrumSlotCount, 16, 1e-6), -1);
}

TEST_F(PhasedWindows, ThreadedPhaseRunsOnThePhaseWindow) {
    gWorkerCount = 3;
    SpectrumRecord& r = gSpectrumSlots[3].spectrum;
    r = transform_test::constantPhaseRecord(0.5);
    // Without a phase window the call still returns 0, so only the untouched flag shows that
    // nothing ran.
    EXPECT_EQ(ThreadedPhase(), 0);
    EXPECT_EQ(r.hasPhaseParameters, 1) << "no phase window";
    gPhaseSlot = 3;
    EXPECT_EQ(ThreadedPhase(), 0);
    EXPECT_EQ(r.hasPhaseParameters, 0);
    EXPECT_EQ(r.initialConstant, 0.0);
}

} // namespace
