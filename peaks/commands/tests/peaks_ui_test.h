#pragma once
// The fixture of the peak panel tests: the synthetic spectra of the engine tests, the
// compiled-in panels with the peak callbacks, and the options panel loaded as at start-up.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <variant>

#include "panels/panel_resources.h"
#include "peaks/commands/peak_search_options.h"
#include "peaks/commands/peaks_callbacks.h"
#include "peaks/tests/peaks_test_support.h"
#include "platform/ui/callbacks.h"
#include "platform/ui/testing.h"
#include "platform/ui/ui.h"
#include "program/peaks_state.h"
#include "program/program_handles.h"
#include "program/program_state.h"
#include "program/spectrum_state.h"
#include "spectrum/spectrum_record.h"

#include "panels/roroziri.h"

namespace peaks_test {

// Fixture: the compiled-in panels with this library's callbacks (the others stubbed), the
// program's state before start-up (resetProgramState: empty slots, start-up settings), and
// the options and calibration panels loaded as at start-up.
class PeaksUiTest : public ui::testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        panels::registerPanelResources();
        registerPeaksCallbacks();
        for (const auto& name : panels::panelResourceNames())
            ui::testing::registerStubCallbacks(name);
        resetProgramState();
        gPeakSearchPanel = ui::loadPanel(0, "roroziri.uir", ANALYZE);
        bindPeakSearchPanel(gPeakSearchPanel);
        gCalibrationPanel = ui::loadPanel(0, "roroziri.uir", CALIBRATE);
        ASSERT_GT(gPeakSearchPanel, 0);
        ASSERT_GT(gCalibrationPanel, 0);
    }
    void TearDown() override {
        resetProgramState();
        ui::clearCallbackRegistry(); // what a test registered by name goes with it
        UiTest::TearDown();
    }

    // Puts record into slot 0 as the current spectrum, with y maximum yMax.
    SpectrumRecord& makeCurrent(SpectrumRecord record, float yMax = 100.0f) {
        SpectrumSlot& slot = gSpectrumSlots[0];
        slot.inUse = 1;
        slot.spectrum = std::move(record);
        slot.yMax = yMax;
        slot.xAxisMode = kAxisMz;
        gCurrentSlot = 0;
        gCurrentRecord = &slot.spectrum;
        return slot.spectrum;
    }

    void loadListPanels() {
        gPeakListPanel = ui::loadPanel(0, "roroziri.uir", PEAKLIST);
        gPeakList2Panel = ui::loadPanel(0, "roroziri.uir", PEAKLIST2);
        ASSERT_GT(gPeakListPanel, 0);
        ASSERT_GT(gPeakList2Panel, 0);
    }

    static int listCount(int panel, int control) {
        int n = -1;
        ui::getNumListItems(panel, control, n);
        return n;
    }
    static double listValue(int panel, int control, int index) {
        ui::Value v;
        EXPECT_EQ(ui::getValueFromIndex(panel, control, index, v), ui::UIE_OK);
        if (std::holds_alternative<double>(v))
            return std::get<double>(v);
        if (std::holds_alternative<int>(v))
            return std::get<int>(v);
        return std::nan("");
    }
    static std::string listLabel(int panel, int control, int index) {
        std::string label;
        ui::getLabelFromIndex(panel, control, index, label);
        return label;
    }
};

} // namespace peaks_test
