#pragma once
// Tests of the transform commands that take window slots: the engine fixture's recording sink,
// with the transform and spectrum subsystems' state (the slots, the phase window, the manual
// excitation, the search workspace) at their defaults before and after each test.
#include "transform/tests/transform_test_support.h"

#include "program/spectrum_state.h"
#include "program/transform_state.h"

namespace transform_test {

class SlotEngineTest : public EngineTest {
protected:
    void SetUp() override {
        applyTransformDefaults();
        applySpectrumDefaults();
    }
    void TearDown() override {
        applySpectrumDefaults();
        applyTransformDefaults();
        EngineTest::TearDown();
    }
};

} // namespace transform_test
