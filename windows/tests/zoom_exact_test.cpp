// Zooming a window to an m/z range in the units of its x axis (Zoomexact).
#include "window_test_env.h"

#include "spectrum/calibration_law.h"

#include <cmath>

using window_test::WindowTest;

namespace {

class ZoomExact : public WindowTest {};

TEST_F(ZoomExact, ConvertsTheMzRangeToTheAxisUnitsAndStoresTheRange) {
    const double larger = 500.0;
    const double smaller = 300.0;
    SpectrumRecord record = window_test::magnitudeSpectrum();
    record.detectMode = 1; // positive heterodyne: f = 50 kHz + p x 100 Hz
    record.referenceFrequency = 50000.0;
    const double p1 = SMass_toPt(larger, record);
    const double p2 = SMass_toPt(smaller, record);
    ASSERT_LT(p1, p2);
    struct Case {
        int mode;
        double left, right; // the exact-zoom panel's limits
        double start, end;  // the displayed range in points
    };
    const Case cases[] = {
        {kAxisPoint, std::floor(p1), std::floor(p2), std::floor(p1), std::floor(p2)},
        {kAxisTime, 1.0, 2.0, 2000.0, 4000.0}, // any other axis: 1.0 to 2.0 (ms)
        {kAxisMz, smaller, larger, p1, p2},
        {kAxisFrequency, (50000.0 + 100.0 * p1) / 1000.0, (50000.0 + 100.0 * p2) / 1000.0, p1, p2}, // kHz
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        open(1, record);
        open(0, window_test::magnitudeSpectrum());
        SpectrumSlot& slot = slotAt(1);
        slot.xAxisMode = c.mode;
        Update_Display(slot, 1);

        EXPECT_EQ(Zoomexact(larger, smaller, 1, 1), 0);
        EXPECT_EQ(gCurrentSlot, 1);
        EXPECT_EQ(gCurrentRecord, &slot.spectrum);
        EXPECT_EQ(slot.initialZoomPending, 0);
        EXPECT_NEAR(number(gManualZoomPanel, MANUALZOOM_LEFT_CURSOR), c.left, 1e-9);
        EXPECT_NEAR(number(gManualZoomPanel, MANUALZOOM_RIGHT_CURSOR), c.right, 1e-9);
        EXPECT_NEAR(slot.viewStart, c.start, 1e-6);
        EXPECT_NEAR(slot.viewEnd, c.end, 1e-6);
        // Set to Current: the displayed range is the stored one.
        EXPECT_DOUBLE_EQ(slot.setStart, slot.viewStart);
        EXPECT_DOUBLE_EQ(slot.setEnd, slot.viewEnd);
    }
}

TEST_F(ZoomExact, LoadsTheExactZoomPanelWhenItIsNotLoaded) {
    SpectrumSlot& slot = open(0, window_test::magnitudeSpectrum());
    slot.xAxisMode = kAxisMz;
    gManualZoomPanel = 0;
    Zoomexact(500.0, 300.0, 0, 0);
    ASSERT_GT(gManualZoomPanel, 0);
    EXPECT_DOUBLE_EQ(number(gManualZoomPanel, MANUALZOOM_LEFT_CURSOR), 300.0);
    EXPECT_DOUBLE_EQ(number(gManualZoomPanel, MANUALZOOM_RIGHT_CURSOR), 500.0);
    EXPECT_NEAR(slot.viewStart, pointOf(500.0, slot.spectrum), 1e-6);
}

} // namespace
