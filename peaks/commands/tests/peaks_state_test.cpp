// The peak-search settings and the options built from them.
#include "program/peaks_state.h"

#include <gtest/gtest.h>

namespace {

// Each setting is compared on its own, so a start-up value that drifts from the default in
// ThresholdSearchOptions fails on the line naming that field.
TEST(PeaksState, OptionsOfTheStartUpSettingsAreTheDefaultOptions) {
    resetPeakSearchSettings();
    const ThresholdSearchOptions fromSettings = thresholdSearchOptionsFromSettings();
    const ThresholdSearchOptions defaults;
    EXPECT_EQ(fromSettings.startMz, defaults.startMz);
    EXPECT_EQ(fromSettings.endMz, defaults.endMz);
    EXPECT_EQ(fromSettings.minWidth, defaults.minWidth);
    EXPECT_EQ(fromSettings.bySn, defaults.bySn);
    EXPECT_EQ(fromSettings.peakThreshold, defaults.peakThreshold);
    EXPECT_EQ(fromSettings.noiseThreshold, defaults.noiseThreshold);
    EXPECT_EQ(fromSettings.relative, defaults.relative);
    EXPECT_EQ(fromSettings.snRatio, defaults.snRatio);
    EXPECT_EQ(fromSettings.shoulderThreshold, defaults.shoulderThreshold);
    EXPECT_EQ(fromSettings.snWidth, defaults.snWidth);
    EXPECT_EQ(fromSettings.snFullWidth, defaults.snFullWidth);
    EXPECT_TRUE(fromSettings.notches.empty());

    // Now three settings leave their start-up values, which shows that the options are built from
    // the current globals at each call.
    gPeakSearchStart = 300.0f;
    gPeakRelThreshold = 0.06f;
    gPeakSearchBySn = 1;
    const ThresholdSearchOptions changed = thresholdSearchOptionsFromSettings();
    EXPECT_EQ(changed.startMz, 300.0);
    // 0.06 has no exact float form, so the expected value is the float widened to double; 300 is
    // exact and needs no cast.
    EXPECT_EQ(changed.peakThreshold, static_cast<double>(0.06f));
    EXPECT_TRUE(changed.bySn);
    // The settings are globals and this test has no fixture to restore them.
    resetPeakSearchSettings();
}

} // namespace
