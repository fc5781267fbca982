// The spectrum subsystem's state at start-up and the reader settings built from it.
#include "program/spectrum_state.h"

#include <gtest/gtest.h>

namespace {

// Checks that the slot table starts as 32 free, empty slots with none current, and that reader
// settings are built from the globals.
TEST(SpectrumStateTest, SlotTableStartsFreeWithNoCurrentSlot) {
    EXPECT_EQ(gSpectrumSlots.size(), 32u);
    for (const SpectrumSlot& slot : gSpectrumSlots) {
        EXPECT_EQ(slot.inUse, 0);
        EXPECT_TRUE(slot.spectrum.samples.empty());
    }
    EXPECT_EQ(gCurrentSlot, -1);
    EXPECT_EQ(gCurrentRecord, nullptr);
}

TEST(SpectrumStateTest, ReaderSettingsFollowTheSettingsGlobals) {
    gZipEnabled = 1;
    gZipToolPath = "/bin/archiver";
    gTempFolder = "/var/tmp/qv";
    const ReaderSettings settings = currentReaderSettings();
    EXPECT_EQ(settings.zipEnabled, 1);
    EXPECT_EQ(settings.zipToolPath, "/bin/archiver");
    EXPECT_EQ(settings.tempFolder, "/var/tmp/qv");
    // Puts the globals back to their defaults, so the next call to currentReaderSettings() must
    // show zipEnabled 0 instead of 1.
    applySpectrumDefaults();
    EXPECT_EQ(currentReaderSettings().zipEnabled, 0);
    EXPECT_TRUE(currentReaderSettings().tempFolder.empty());
}

} // namespace
