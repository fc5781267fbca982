/*
 * Pins the exact wording of a batch run's closing report and of the calibration miss message, and
 * checks which write errors end a run.
 */
#include "batch/batch_run_summary.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>

namespace {

TEST(BatchRunSummary, CountsThenTheFirstTwentyFailuresThenHowManyMore) {
    std::vector<BatchFileFailure> failures;
    // With 23 failures the report lists 20 and counts the other 3. The line break inside each
    // reason must shrink to a single space, so that a failure stays on one line.
    for (int i = 0; i < 23; ++i)
        failures.push_back(
            {"f_" + std::to_string(i) + ".dat", "Must check at least 2 \n peaks for calibration"});
    const std::string text = batchRunSummaryText("Batch File Processing Finished.", 5, 2, failures);
    std::string expected =
        "Batch File Processing Finished.\n\nFiles processed: 5\nFiles failed: 23\nFiles not "
        "reached: 2\n";
    for (int i = 0; i < 20; ++i)
        expected += "\nf_" + std::to_string(i) + ".dat: Must check at least 2 peaks for calibration";
    expected += "\n... and 3 more failed files";
    EXPECT_EQ(text, expected);
}

TEST(BatchRunSummary, ACleanRunAndAStoppedOne) {
    // Without failures or a stop reason the text ends after the counts, with no trailing line
    // break.
    EXPECT_EQ(batchRunSummaryText("Done.", 3, 0, {}),
              "Done.\n\nFiles processed: 3\nFiles failed: 0\nFiles not reached: 0");
    EXPECT_EQ(
        batchRunSummaryText(
            "Done.", 1, 7, {{"b.dat", "b_dat.pks could not be written: No space left on device"}},
            "The run stopped: the folder /out/ cannot take the outputs: No space left on device"),
        "Done.\n\nFiles processed: 1\nFiles failed: 1\nFiles not reached: 7\n\nThe run stopped: the folder "
        "/out/ "
        "cannot take the outputs: No space left on device\n\nb.dat: b_dat.pks could not be written: No space "
        "left on device");
}

TEST(BatchRunSummary, CalibrationMissAndTheErrorsThatStopARun) {
    EXPECT_EQ(batchCalibrationMissText(1, 6, 12.34),
              "1 of 6 reference masses within the tolerance, the nearest 12.3 ppm off");
    // NaN stands for having no nearest peak, and must turn into words instead of a number.
    EXPECT_EQ(batchCalibrationMissText(0, 6, std::nan("")),
              "0 of 6 reference masses within the tolerance, no peaks to match");
    // Full disks, quotas and refused permissions would hit the next file too; the second group
    // must not end the run.
    for (int e : {ENOSPC, EDQUOT, EACCES, EROFS, EPERM})
        EXPECT_TRUE(batchWriteStopsRun(e)) << e;
    for (int e : {0, EISDIR, EIO, ENOENT, EEXIST})
        EXPECT_FALSE(batchWriteStopsRun(e)) << e;
}

} // namespace
