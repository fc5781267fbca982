#pragma once
// What the phasing commands' tests share: the window tests' environment with the transform
// callbacks registered, the names of other parts bound as start-up binds them, and the main
// menu bar loaded. Each test loads the phasing panels it works with.
#include "transform/commands/transform_callbacks.h"

#include "program/program_handles.h"
#include "program/stand_ins.h"
#include "windows/tests/window_test_env.h"

#include "platform/ui/menus.h"

#include "panels/roroziri.h"

#include <gtest/gtest.h>

namespace phasing_test {

// Window slots of the phasing set in these tests.
inline constexpr int kPhased = 2;
inline constexpr int kCompanion = 5;

class PhasingWindowTest : public window_test::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        registerTransformCallbacks();
        ASSERT_TRUE(bindStandInCallbacks("phase.uir"));
        ASSERT_TRUE(bindStandInCallbacks("roroziri.uir"));
        gMainMenuBar = ui::loadMenuBar(0, "roroziri.uir", PARENTMENU);
        ASSERT_GT(gMainMenuBar, 0);
    }
};

} // namespace phasing_test
