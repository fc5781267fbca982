#pragma once
// The fixture of the formula panel tests: the compiled-in panels with this library's
// callbacks (the others stubbed) and the program's state before start-up.
#include <gtest/gtest.h>

#include "formula/commands/commands.h"
#include "formula/commands/kendrick_commands.h"
#include "panels/panel_resources.h"
#include "platform/ui/testing.h"
#include "platform/ui/ui.h"
#include "program/program_state.h"

namespace formula_test {

class FormulaUiTest : public ui::testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        panels::registerPanelResources();
        registerFormulaCommands();
        for (const auto& name : panels::panelResourceNames())
            ui::testing::registerStubCallbacks(name);
        resetProgramState();
    }
    void TearDown() override {
        resetProgramState();
        UiTest::TearDown();
    }
};

} // namespace formula_test
