// The program's callbacks connect the walking-block writer of the data files to the
// walking-calibration recall panel.
#include "program_test_env.h"

#include "spectrum/commands/frequency_file_commands.h"

#include "platform/ui/ui.h"

#include "panels/roroziri.h"

using program_test::ProgramTest;

namespace {

class WalkingRecallHookTest : public ProgramTest {
protected:
    // Two regions that join: 200000.0, 500.1 and 7 close the first and open the second. The counts
    // must agree with the two array entries.
    static SpectrumRecord twoRegionRecord() {
        SpectrumRecord r;
        r.trapVoltage = 1.0;
        r.walkTerms = 2;
        r.walkRegionCount = 2;
        r.walkRegionCountCopy = 2;
        r.walkRegions = sig::Array<WalkingCalRegion>::zeros(2);
        r.walkRegions[0] =
            WalkingCalRegion{1.0e8, -2.0e9, 300000.0, 200000.0, 1e99, 200000.0, 333.3, 500.1, 3, 7, 2, 1.0};
        r.walkRegions[1] =
            WalkingCalRegion{1.1e8, -2.1e9, 200000.0, 100000.0, 200000.0, 0.1, 500.1, 1000.2, 7, 9, 2, 1.0};
        return r;
    }
};

TEST_F(WalkingRecallHookTest, WritingAWalkingBlockShowsTheRecallPanel) {
    const std::string path = root_ + "/run.wcd";

    // Before the peak commands have given the writers the recall panel none is shown.
    setWalkingCalibrationRecallPanel(nullptr);
    ASSERT_EQ(StoreWalkingCalibration(twoRegionRecord(), path), 0);
    // No panel may exist yet; otherwise the check after the second write would prove nothing.
    EXPECT_LE(gWalkCalPanel, 0);

    // The second write uses the same record and path, so the panel that appears now is owed to the
    // callbacks registered here.
    registerProgramCallbacks();
    ASSERT_EQ(StoreWalkingCalibration(twoRegionRecord(), path), 0);

    ASSERT_GT(gWalkCalPanel, 0);
    bool shown = false;
    ui::getPanelVisible(gWalkCalPanel, shown);
    EXPECT_TRUE(shown);
    int regions = 0;
    ui::getCtrlVal(gWalkCalPanel, WALKCAL_CALREGIONS, regions);
    EXPECT_EQ(regions, 2);
    int lastPeak = 0;
    ui::getCtrlVal(gWalkCalPanel, WALKCAL_LASTPEAKMATCH, lastPeak);
    // 9 comes from the second region, where the first has 7, so the panel must show the last
    // region's value.
    EXPECT_EQ(lastPeak, 9);
    // Starts as true, so that a query that sets nothing fails the check below.
    bool matchesShown = true;
    ui::getCtrlVisible(gWalkCalPanel, WALKCAL_CALMATCHES, matchesShown);
    EXPECT_FALSE(matchesShown);
}

} // namespace
