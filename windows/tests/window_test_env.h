// Shared set-up of the spectrum-window tests: the plotting resource, the
// window callbacks, the program's state before start-up (resetProgramState:
// an empty slot table, the drawing defaults), the exact-zoom panel and the
// right-click menu loaded as start-up loads them, and small synthetic records.
#pragma once

#include "program/preference_files.h"
#include "program/preference_state.h"
#include "program/program_handles.h"
#include "program/program_state.h"
#include "program/screen_data.h"
#include "program/settings_state.h"
#include "program/window_state.h"
#include "windows/float_menu.h"
#include "windows/graph_events.h"
#include "windows/pan_zoom.h"
#include "windows/plot_menu.h"
#include "windows/spectrum_window.h"

#include "program/spectrum_state.h"
#include "spectrum/calibration_law.h"
#include "spectrum/spectrum_record.h"

#include "platform/ui/controls.h"
#include "platform/ui/events.h"
#include "platform/ui/graph.h"
#include "platform/ui/menus.h"
#include "platform/ui/panels.h"
#include "platform/ui/testing.h"

#include "panels/panel_resources.h"
#include "panels/plotting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace window_test {

// Hz per point 100 (1 MHz over 10000 points); m/z = A / f + B / f^2, so that
// point p shows m/z 1e6 / p - 1e5 / p^2 (about 500 at point 2000) and m/z
// falls as the point index grows.
inline constexpr int kPoints = 10000;
inline constexpr double kBandwidth = 1.0e6;
inline constexpr double kCalA = 1.0e8;
inline constexpr double kCalB = -1.0e9;

inline SpectrumRecord makeRecord(int points, int domain, const std::function<float(int)>& sample) {
    SpectrumRecord r;
    Set_Default_Parameters(r);
    r.pointCount = points;
    r.domain = domain;
    r.bandwidth = kBandwidth;
    r.calType = kCalTwoTerm;
    r.calA = kCalA;
    r.calB = kCalB;
    r.trapVoltage = 1.0;
    r.magnitudeData = 1;
    r.parentSlot = -1;
    r.path = "/data/synthetic.dat";
    r.samples = sig::FloatArray::uninitialized(static_cast<std::size_t>(points));
    for (int i = 0; i < points; ++i)
        r.samples[static_cast<std::size_t>(i)] = sample(i);
    return r;
}

// A transient whose sample i is a sawtooth with distinct extremes in every stretch.
inline SpectrumRecord transient(int points = kPoints) {
    return makeRecord(points, kDomainTransient,
                      [](int i) { return static_cast<float>((i * 37) % 101) - 50.0f; });
}

// A magnitude spectrum (frequency domain, not negative).
inline SpectrumRecord magnitudeSpectrum(int points = kPoints) {
    return makeRecord(points, kDomainFrequency,
                      [](int i) { return static_cast<float>((i * 53) % 97) + 1.0f; });
}

class WindowTest : public ui::testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        panels::registerPanelResources();
        registerSpectrumWindowCallbacks();
        ASSERT_TRUE(ui::testing::registerStubCallbacks("plotting.uir"));
        resetProgramState();
        parent_ = ui::loadPanel(0, "plotting.uir", ATTRIBUTE);
        ASSERT_GT(parent_, 0);
        gMainPanel = parent_;
        gManualZoomPanel = ui::loadPanel(0, "plotting.uir", MANUALZOOM);
        ASSERT_GT(gManualZoomPanel, 0);
        gFloatMenuBar = ui::loadMenuBar(0, "plotting.uir", FLOAT);
        ASSERT_GT(gFloatMenuBar, 0);
    }

    void TearDown() override {
        resetProgramState();
        UiTest::TearDown();
    }

    // Opens a window for the record in slot index, makes it current and draws it.
    SpectrumSlot& open(int index, SpectrumRecord record) {
        SpectrumSlot& slot = gSpectrumSlots[static_cast<std::size_t>(index)];
        slot.spectrum = std::move(record);
        slot.initialZoomPending = 1;
        gCurrentSlot = index;
        gCurrentRecord = &slot.spectrum;
        Initialize_Display(slot, parent_, index);
        Update_Display(slot, index);
        return slot;
    }

    static SpectrumSlot& slotAt(int index) { return gSpectrumSlots[static_cast<std::size_t>(index)]; }

    static void setCursors(const SpectrumSlot& slot, double x1, double x2) {
        ui::setGraphCursor(slot.panel, PLOTPANEL_GRAPH, 1, x1, 0.0);
        ui::setGraphCursor(slot.panel, PLOTPANEL_GRAPH, 2, x2, 0.0);
    }

    static double cursorX(const SpectrumSlot& slot, int cursor) {
        double x = 0.0;
        double y = 0.0;
        ui::getGraphCursor(slot.panel, PLOTPANEL_GRAPH, cursor, x, y);
        return x;
    }

    static std::string text(int panel, int control) {
        std::string value;
        ui::getCtrlVal(panel, control, value);
        return value;
    }

    static double number(int panel, int control) { return ui::ctrlDouble(panel, control); }

    static bool checked(int menuBar, int item) {
        bool on = false;
        ui::getMenuItemChecked(menuBar, item, on);
        return on;
    }

    static void yRange(const SpectrumSlot& slot, double& lo, double& hi) {
        ui::ScaleMode mode = ui::ScaleMode::Auto;
        ui::getAxisScalingMode(slot.panel, PLOTPANEL_GRAPH, ui::AxisId::Y, mode, lo, hi);
    }

    static void xRange(const SpectrumSlot& slot, double& lo, double& hi) {
        ui::ScaleMode mode = ui::ScaleMode::Auto;
        ui::getAxisScalingMode(slot.panel, PLOTPANEL_GRAPH, ui::AxisId::X, mode, lo, hi);
    }

    static std::string xAxisName(const SpectrumSlot& slot) {
        std::string name;
        ui::getAxisName(slot.panel, PLOTPANEL_GRAPH, ui::AxisId::X, name);
        return name;
    }

    // Fractional point of an m/z in the record's calibration.
    static double pointOf(double mz, const SpectrumRecord& record) {
        double p = 0.0;
        Mass_topt(&mz, &p, 1, record);
        return p;
    }

    int parent_ = 0;
};

} // namespace window_test
