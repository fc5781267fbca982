// The profile picker on data points for the peak-search settings, single and threaded, with
// its peaks in the peak-list panels.
#include "peaks/commands/point_peaks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "peaks_ui_test.h"
#include "spectrum/calibration_law.h"

namespace {

// Lines at known m/z on noise 10 +- 0.5.
const std::vector<peaks_test::Line> kLines = {{320.0, 5.0, 400.0},
                                              {410.37, 4.0, 900.0},
                                              {555.5, 6.0, 250.0},
                                              {612.2, 5.0, 1200.0},
                                              {780.05, 7.0, 300.0}};

// Each test calls spectrum() first, changes settings if it needs to, runs one pick and then
// compares the record with both list panels.
class PointPeaks : public peaks_test::PeaksUiTest {
protected:
    SpectrumRecord& spectrum() {
        // The y maximum 1210 is the tallest line, 1200, standing on the noise level of 10;
        // expectFilled scales by the same number.
        SpectrumRecord& record =
            makeCurrent(peaks_test::syntheticSpectrum(524288, 10.0, 0.5, kLines), 1210.0f);
        loadListPanels();
        gPeakSearchStart = 900.0f; // reversed: the pick takes either order
        gPeakSearchEnd = 250.0f;
        // With gPeakRelative 0 these count as sample units: 100 lies well above the noise near 10
        // and below the smallest line, 250, so all five lines qualify.
        gPeakRelThreshold = 100.0f;
        gPeakNoiseThreshold = 50.0f;
        gPeakRelative = 0;
        gPeakMinWidth = 3.0f;
        gPeakSnWidth = 5.0f;
        gPeakSnRatioThreshold = 3.0f;
        gShoulderThreshold = 2.0f;
        return record;
    }

    // Every line has a peak within a tenth of a point.
    static void expectLines(const SpectrumRecord& record, int count) {
        // Distances are taken in data points, after converting both m/z values through the record.
        // Peaks beyond the five lines are not an error here.
        for (const peaks_test::Line& line : kLines) {
            bool found = false;
            for (int k = 0; k < count; ++k)
                found = found || std::fabs(SMass_toPt(record.peaks[static_cast<std::size_t>(k)].mz, record) -
                                           peaks_test::pointOfMz(record, line.mz)) < 0.1;
            EXPECT_TRUE(found) << line.mz;
        }
    }

    // Row k of the panel columns must belong to record.peaks[k], and every column must have the
    // same number of rows.
    void expectFilled(const SpectrumRecord& record, int count) {
        EXPECT_EQ(listCount(gPeakList2Panel, PEAKLIST2_NUMBER), count);
        for (const int column : {PEAKLIST_NUMBER, PEAKLIST_MZ, PEAKLIST_ABUNDANCE, PEAKLIST_SCALED_ABUNDANCE,
                                 PEAKLIST_SN, PEAKLIST_RP, PEAKLIST_FREQUENCY})
            EXPECT_EQ(listCount(gPeakListPanel, column), count) << column;
        for (int k = 0; k < count; ++k) {
            const PeakRecord& p = record.peaks[static_cast<std::size_t>(k)];
            EXPECT_DOUBLE_EQ(listValue(gPeakListPanel, PEAKLIST_MZ, k), p.mz);
            EXPECT_DOUBLE_EQ(listValue(gPeakListPanel, PEAKLIST_ABUNDANCE, k), p.abundance);
            // The RP column is filled from the record's fwhm field.
            EXPECT_DOUBLE_EQ(listValue(gPeakListPanel, PEAKLIST_RP, k), p.fwhm);
            EXPECT_DOUBLE_EQ(listValue(gPeakListPanel, PEAKLIST_SN, k), p.sn);
            // Relative abundance is a percentage of the slot's y maximum: an abundance of 605
            // would give 50.
            EXPECT_DOUBLE_EQ(p.relAbundance, p.abundance * 100.0 / 1210.0);
            // Strictly rising m/z also rules out the same peak being listed twice, which matters
            // for the merged list of the threaded pick.
            if (k > 0) {
                EXPECT_LT(record.peaks[static_cast<std::size_t>(k) - 1].mz, p.mz) << k;
            }
        }
    }
};

TEST_F(PointPeaks, PicksTheSettingsWindowOnPointsIntoThePanels) {
    SpectrumRecord& record = spectrum();
    const int count = pickPeaksOnPoints(record, gPeakListPanel, gPeakList2Panel);
    EXPECT_EQ(gPeakSearchStart, 900.0f); // the settings keep the order given
    EXPECT_EQ(gPeakSearchEnd, 250.0f);
    ASSERT_EQ(count, 5);
    expectFilled(record, count);
    expectLines(record, count);
    EXPECT_EQ(record.peaks[0].sn, -1.0); // no S/N array
}

TEST_F(PointPeaks, AWindowPastTheDataIsRefusedAndChangesNothing) {
    SpectrumRecord& record = spectrum();
    // Set after spectrum(), which writes its own range of 900 to 250.
    gPeakSearchStart = 10.0f; // below the lowest m/z of the data
    gPeakSearchEnd = 20.0f;
    popups().expectMessage("Operator Error", "Incorrect Mass Range");
    EXPECT_EQ(pickPeaksOnPoints(record, gPeakListPanel, gPeakList2Panel), -1);
    EXPECT_EQ(record.peaks.size(), 0u);
    EXPECT_EQ(listCount(gPeakList2Panel, PEAKLIST2_NUMBER), 0);
    EXPECT_EQ(listCount(gPeakListPanel, PEAKLIST_MZ), 0);
}

TEST_F(PointPeaks, TheThreadedPickFillsThePanelsWithTheMergedList) {
    SpectrumRecord& record = spectrum();
    const int count = pickPeaksOnPointsThreaded(record, gPeakListPanel, gPeakList2Panel);
    // The merged list may hold more than the five lines, so only a lower bound is required, and it
    // guards the row checks below.
    ASSERT_GE(count, 5);
    expectFilled(record, count);
    expectLines(record, count);
}

TEST_F(PointPeaks, TheThreadedPickShowsItsWorkersMessage) {
    SpectrumRecord& record = spectrum();
    gPeakSearchStart = 10.0f;
    gPeakSearchEnd = 20.0f;
    // The expected start point comes from the upper m/z, 20, rounded up to a whole point, because
    // higher m/z lies at lower point numbers.
    const auto start = static_cast<long long>(std::ceil(SMass_toPt(20.0, record)));
    popups().expectMessage("Operation Error in Module 1",
                           "Startpoint (" + std::to_string(start) + ") exceeds datacount (524288).");
    // A refused window gives 0 here, whereas pickPeaksOnPoints returns -1.
    EXPECT_EQ(pickPeaksOnPointsThreaded(record, gPeakListPanel, gPeakList2Panel), 0);
    EXPECT_EQ(listCount(gPeakList2Panel, PEAKLIST2_NUMBER), 0);
}

} // namespace
