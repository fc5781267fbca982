#include "peaks/commands/threshold_search_command.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "peaks/commands/peak_list.h"
#include "peaks_ui_test.h"
#include "platform/os/c_locale.h"
#include "spectrum/calibration_law.h"

namespace {

using peaks_test::Line;
using peaks_test::syntheticSpectrum;

constexpr int kPoints = 524288;

class ThresholdSearch : public peaks_test::PeaksUiTest {
protected:
    // Lines at 400, 500 and 600 (heights 300, 150 and 40 over noise 10 +- 1).
    SpectrumRecord& threeLines(float yMax = 310.0f) {
        return makeCurrent(
            syntheticSpectrum(
                kPoints, 10.0, 1.0,
                {{400.0, 5.0, 300.0, false}, {500.0, 5.0, 150.0, true}, {600.0, 5.0, 40.0, false}}),
            yMax);
    }
    void range(float start, float end) {
        gPeakSearchStart = start;
        gPeakSearchEnd = end;
        // Noise windows wide enough that a line adds little to their amplitude spread.
        gPeakSnWidth = 50.0f;
    }
    int search(SpectrumRecord& r) {
        loadListPanels();
        return FindPeaksReborn(r, gPeakListPanel, gPeakList2Panel, 0);
    }
    std::vector<double> masses(const SpectrumRecord& r) {
        std::vector<double> m;
        for (int k = 0; k < r.peakCount; ++k)
            m.push_back(std::round(r.peaks[static_cast<std::size_t>(k)].mz));
        return m;
    }
    void useNotches(const std::vector<ExcludeNotch>& notches) {
        ui::setCtrlVal(gPeakSearchPanel, ANALYZE_USEEXCLUDE, 1);
        ui::setCtrlVal(gPeakSearchPanel, ANALYZE_NOTCHNUM, static_cast<int>(notches.size()));
        ui::callCtrlCallback(gPeakSearchPanel, ANALYZE_NOTCHNUM, ui::EVENT_COMMIT);
        for (std::size_t k = 0; k < notches.size(); ++k) {
            ui::setTableCellVal(gPeakSearchPanel, ANALYZE_TABLE, static_cast<int>(k + 1), 1,
                                notches[k].start);
            ui::setTableCellVal(gPeakSearchPanel, ANALYZE_TABLE, static_cast<int>(k + 1), 2, notches[k].end);
        }
        takeExcludeNotches(gPeakSearchPanel); // as the table's edits take them
    }
};

TEST_F(ThresholdSearch, AbsoluteThresholdsFillColumnsRowsAndRecordsByAscendingMz) {
    SpectrumRecord& r = threeLines();
    range(300.0f, 700.0f);
    gPeakRelThreshold = 100.0f;
    gPeakNoiseThreshold = 25.0f;
    ui::setCtrlVal(gPeakSearchPanel, ANALYZE_SCALE, 2.0);
    ASSERT_EQ(search(r), 2);
    EXPECT_EQ(r.peakCount, 2);
    EXPECT_EQ(masses(r), (std::vector<double>{400.0, 500.0}));

    // Records: CalculateRP widths, relative to the largest peak, calibrant fields cleared.
    const PeakRecord& p = r.peaks[0];
    EXPECT_DOUBLE_EQ(p.relAbundance, 100.0);
    EXPECT_DOUBLE_EQ(r.peaks[1].relAbundance, 100.0 * r.peaks[1].abundance / p.abundance);
    EXPECT_NEAR(p.abundance, 310.0, 6.0);
    EXPECT_DOUBLE_EQ(p.mz, SPt_tomass(p.position, r));
    EXPECT_DOUBLE_EQ(p.resolvingPower, p.mz / p.fwhm);
    const double expectedFwhm = SPt_tomass(p.position - 2.5, r) - SPt_tomass(p.position + 2.5, r);
    EXPECT_NEAR(p.fwhm, expectedFwhm, 0.04 * expectedFwhm);
    EXPECT_EQ(p.theoreticalMz, -1.0);
    EXPECT_EQ(p.calibrantNumber, -1);
    EXPECT_GT(p.sn, 50.0);

    // Hidden columns by ascending m/z, exact values; the table's width and S/N.
    ASSERT_EQ(listCount(gPeakListPanel, PEAKLIST_NUMBER), 2);
    EXPECT_EQ(listValue(gPeakListPanel, PEAKLIST_NUMBER, 1), 2.0);
    EXPECT_EQ(listLabel(gPeakListPanel, PEAKLIST_NUMBER, 1), "2");
    EXPECT_EQ(listValue(gPeakListPanel, PEAKLIST_MZ, 0), p.position);
    EXPECT_EQ(listLabel(gPeakListPanel, PEAKLIST_MZ, 0), os::formatC("%f", p.mz));
    EXPECT_EQ(listValue(gPeakListPanel, PEAKLIST_ABUNDANCE, 0), p.abundance);
    // The list shows the record's relative abundance and resolving power, as its redraw, the
    // HD helper and the peak-list files do.
    EXPECT_EQ(listLabel(gPeakListPanel, PEAKLIST_ABUNDANCE, 0), os::formatC("%f", p.relAbundance));
    EXPECT_EQ(listLabel(gPeakListPanel, PEAKLIST_SCALED_ABUNDANCE, 0), os::formatC("%f", 2.0 * p.abundance));
    EXPECT_EQ(listValue(gPeakListPanel, PEAKLIST_FREQUENCY, 0), p.frequency);
    EXPECT_EQ(listValue(gPeakListPanel, PEAKLIST_SN, 0), p.sn);
    EXPECT_EQ(listValue(gPeakListPanel, PEAKLIST_RP, 0), p.fwhm);
    EXPECT_EQ(listLabel(gPeakListPanel, PEAKLIST_RP, 0), os::formatC("%f", p.resolvingPower));

    ASSERT_EQ(listCount(gPeakList2Panel, PEAKLIST2_NUMBER), 2);
    EXPECT_EQ(listValue(gPeakList2Panel, PEAKLIST2_NUMBER, 0), 1.0);
    const auto fields = ui::splitListColumns(listLabel(gPeakList2Panel, PEAKLIST2_NUMBER, 0));
    ASSERT_EQ(fields.size(), 7u);
    EXPECT_EQ(fields[1].text, os::formatC("%.5f", p.mz));
    EXPECT_EQ(fields[2].text, os::formatC("%.5f", p.frequency));
    EXPECT_EQ(fields[3].text, os::formatC("%.5f", p.relAbundance));
    EXPECT_EQ(fields[4].text, os::formatC("%.5f", 2.0 * p.abundance));
    EXPECT_EQ(fields[5].text, os::formatC("%.0f", p.resolvingPower));
    double tall = 0.0;
    ui::getCtrlVal(gPeakList2Panel, PEAKLIST2_TALLPEAK, tall);
    EXPECT_EQ(tall, 310.0);
}

TEST_F(ThresholdSearch, RelativeThresholdsFollowTheRegionMaximum) {
    SpectrumRecord& r = threeLines();
    range(300.0f, 700.0f);
    gPeakRelative = 1;
    gPeakRelThreshold = 30.0f; // about 93
    gPeakNoiseThreshold = 8.0f;
    EXPECT_EQ(search(r), 2);

    // A region whose largest sample is 0.9: its maximum counts as 0, so do both thresholds,
    // and every candidate with a downward parabola is a peak.
    std::vector<float> small(4096, 0.5f);
    for (int i = 100; i < 4000; i += 100)
        small[static_cast<std::size_t>(i)] = 0.9f;
    SpectrumRecord& s = makeCurrent(peaks_test::smallSpectrum(small));
    range(static_cast<float>(SPt_tomass(3990.0, s)), static_cast<float>(SPt_tomass(50.0, s)));
    gPeakMinWidth = 1.0f;
    EXPECT_EQ(search(s), 39);
}

TEST_F(ThresholdSearch, SnThresholdsComeFromTheNoiseThatFollowsTheScan) {
    SpectrumRecord& r = threeLines();
    range(300.0f, 700.0f);
    gPeakSearchBySn = 1;
    gPeakSnRatioThreshold = 50.0f;
    gShoulderThreshold = 10.0f;
    EXPECT_EQ(search(r), 2); // S/N about 254 and 127; the third line has about 34
    gPeakSnRatioThreshold = 20.0f;
    EXPECT_EQ(search(r), 3);
}

TEST_F(ThresholdSearch, GivenNoiseSetsTheSnThresholds) {
    SpectrumRecord& r = threeLines();
    r.snOverride = 1;
    r.snSigma = 1.0;
    r.snBaseline = 10.0;
    range(300.0f, 700.0f);
    gPeakSearchBySn = 1;
    gPeakSnRatioThreshold = 50.0f; // 60 with the given noise
    gShoulderThreshold = 10.0f;    // 20
    ASSERT_EQ(search(r), 2);
    EXPECT_DOUBLE_EQ(r.peaks[0].sn, r.peaks[0].abundance - 10.0);
    // The record keeps the thresholds the search used; the settings stay as they were.
    EXPECT_DOUBLE_EQ(r.pickPeakThreshold, 60.0);
    EXPECT_DOUBLE_EQ(r.pickNoiseThreshold, 20.0);
    EXPECT_EQ(gPeakSnFullWidth, 0);
}

TEST_F(ThresholdSearch, NotchesAreLeftOutAndTheRestSearchedFromHighMzDown) {
    SpectrumRecord& r = makeCurrent(syntheticSpectrum(kPoints, 10.0, 1.0,
                                                      {{350.0, 5.0, 300.0, false},
                                                       {400.0, 5.0, 300.0, false},
                                                       {450.0, 5.0, 300.0, false},
                                                       {500.0, 5.0, 300.0, false},
                                                       {550.0, 5.0, 300.0, false},
                                                       {600.0, 5.0, 300.0, false},
                                                       {650.0, 5.0, 300.0, false}}));
    range(300.0f, 700.0f);
    gPeakRelThreshold = 100.0f;
    gPeakNoiseThreshold = 25.0f;
    useNotches({{390.0, 410.0}, {490.0, 510.0}, {590.0, 610.0}});
    ASSERT_EQ(search(r), 4);
    EXPECT_EQ(masses(r), (std::vector<double>{350.0, 450.0, 550.0, 650.0}));
}

TEST_F(ThresholdSearch, LimitsEnteredHighToLowAreSwappedAndRestored) {
    SpectrumRecord& r = threeLines();
    range(700.0f, 300.0f);
    gPeakRelThreshold = 100.0f;
    gPeakNoiseThreshold = 25.0f;
    EXPECT_EQ(search(r), 2);
    EXPECT_EQ(gPeakSearchStart, 700.0f);
    EXPECT_EQ(gPeakSearchEnd, 300.0f);
}

TEST_F(ThresholdSearch, IncorrectMassRangeDropsEverythingAndRestoresTheRange) {
    SpectrumRecord& r = threeLines();
    gPeakRelThreshold = 100.0f;
    gPeakNoiseThreshold = 25.0f;
    // Beyond the spectrum (m/z below its lowest).
    range(1.0f, 2.0f);
    popups().expectMessage("Operator Error", "Incorrect Mass Range");
    EXPECT_EQ(search(r), 0);
    EXPECT_EQ(r.peakCount, 0);

    // A later region of fewer than three points: the first region's peaks are dropped too.
    range(300.0f, 700.0f);
    useNotches({{450.0, 460.0}, {460.01f, 470.0}});
    popups().expectMessage("Operator Error", "Incorrect Mass Range");
    EXPECT_EQ(search(r), 0);
    EXPECT_EQ(r.peakCount, 0);
    EXPECT_EQ(r.peaks.size(), 0u);
    EXPECT_EQ(listCount(gPeakListPanel, PEAKLIST_MZ), 0);
    EXPECT_EQ(gPeakSearchStart, 300.0f);
    EXPECT_EQ(gPeakSearchEnd, 700.0f);
}

TEST_F(ThresholdSearch, NoiseAboveTheAbundanceThresholdGivesNoPeaksAndNoNegativeCount) {
    SpectrumRecord& r = threeLines();
    r.peaks = sig::Array<PeakRecord>::zeros(3);
    // One estimate over the whole region, in a line-free window at its middle (455 to 495).
    range(300.0f, 650.0f);
    gPeakSnWidth = 40.0f;
    gPeakSnFullWidth = 1;
    gPeakRelThreshold = 5.0f; // below the noise level 10
    gPeakNoiseThreshold = 2.0f;
    EXPECT_EQ(search(r), 0);
    EXPECT_EQ(r.peakCount, 0);
    EXPECT_EQ(r.peaks.size(), 0u);

    // Above it, the estimate sets the thresholds at 3 and gShoulderThreshold noise widths.
    gPeakRelThreshold = 20.0f;
    gShoulderThreshold = 10.0f;
    EXPECT_EQ(search(r), 3);

    // An S/N search takes its thresholds from that estimate: it is never refused for it.
    gPeakSearchBySn = 1;
    gPeakSnRatioThreshold = 50.0f;
    EXPECT_EQ(search(r), 2);
}

TEST_F(ThresholdSearch, PeaksAtTheEndOfTheDataStayInsideTheSamples) {
    // The search reaches pointCount - 3; the table width walks at both ends of the data must
    // not leave the samples (checked by the sanitizer run).
    std::vector<float> y(256, 1.0f);
    y[1] = 40.0f;
    y[2] = 60.0f;
    y[3] = 40.0f;
    y[250] = 30.0f;
    y[251] = 60.0f;
    y[252] = 70.0f;
    y[253] = 60.0f;
    y[254] = 50.0f;
    y[255] = 45.0f;
    SpectrumRecord& r = makeCurrent(peaks_test::smallSpectrum(y, 256 * 5000.0));
    range(static_cast<float>(SPt_tomass(255.0, r)), static_cast<float>(SPt_tomass(0.5, r)));
    gPeakRelThreshold = 20.0f;
    gPeakNoiseThreshold = 10.0f;
    gPeakMinWidth = 1.0f;
    const int n = search(r);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(r.peaks[0].fwhm, 0.0); // the flank at the end of the data never falls to half height
    EXPECT_EQ(r.peaks[0].resolvingPower, -1.0);
    EXPECT_GT(r.peaks[1].fwhm, 0.0);
}

TEST_F(ThresholdSearch, TheEarlierFormSearchesAReversedAxisAndShowsFixedDecimals) {
    SpectrumRecord forward =
        syntheticSpectrum(kPoints, 10.0, 1.0,
                          {{400.0, 5.0, 300.0, false}, {500.0, 5.0, 150.0, true}, {600.0, 5.0, 40.0, false}});
    SpectrumRecord& r = makeCurrent(peaks_test::reversedAxis(forward), 310.0f);
    range(300.0f, 700.0f);
    gPeakRelThreshold = 100.0f;
    gPeakNoiseThreshold = 25.0f;
    ui::setCtrlVal(gPeakSearchPanel, ANALYZE_PRECISIONMZ, 3);
    popups().expectMessage("Operator Error", "Incorrect Mass Range");
    EXPECT_EQ(search(r), 0);

    loadListPanels();
    ASSERT_EQ(FindPeaks(r, gPeakListPanel, gPeakList2Panel, 0), 2);
    EXPECT_EQ(masses(r), (std::vector<double>{400.0, 500.0}));
    const PeakRecord& p = r.peaks[0];
    const auto fields = ui::splitListColumns(listLabel(gPeakList2Panel, PEAKLIST2_NUMBER, 0));
    ASSERT_EQ(fields.size(), 7u);
    EXPECT_EQ(fields[1].text, os::formatC("%.3f", p.mz));
    EXPECT_EQ(fields[2].text, os::formatC("%.2f", p.frequency)); // not the panel's 5 decimals
    EXPECT_EQ(fields[3].text, os::formatC("%.4f", p.relAbundance));
    EXPECT_EQ(fields[4].text, os::formatC("%.4f", p.abundance));
    EXPECT_EQ(listValue(gPeakListPanel, PEAKLIST_MZ, 0), p.position);
}

TEST_F(ThresholdSearch, TheListItsRedrawTheHdHelperAndTheSavedFileShowTheSameValues) {
    // The view's maximum (280) lies below the tallest peak: the list still shows the peak
    // records' relative abundance (100 % the tallest peak) and resolving power.
    SpectrumRecord& r = threeLines(280.0f);
    range(300.0f, 700.0f);
    gPeakRelThreshold = 30.0f;
    gPeakNoiseThreshold = 20.0f;
    ui::setCtrlVal(gPeakSearchPanel, ANALYZE_PRECISIONMZ, 3);
    ui::setCtrlVal(gPeakSearchPanel, ANALYZE_PRECISIONFREQ, 1);
    ui::setCtrlVal(gPeakSearchPanel, ANALYZE_PRECISIONABUN, 2);
    ASSERT_EQ(search(r), 3);
    auto rows = [] {
        std::vector<std::string> out;
        for (int k = 0; k < listCount(gPeakList2Panel, PEAKLIST2_NUMBER); ++k)
            out.push_back(listLabel(gPeakList2Panel, PEAKLIST2_NUMBER, k));
        return out;
    };
    const std::vector<std::string> firstFill = rows();
    ASSERT_EQ(firstFill.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
        const PeakRecord& p = r.peaks[k];
        const auto fields = ui::splitListColumns(firstFill[k]);
        ASSERT_EQ(fields.size(), 7u);
        EXPECT_EQ(fields[2].text, os::formatC("%.1f", p.frequency));
        EXPECT_EQ(fields[3].text, os::formatC("%.2f", p.relAbundance));
        EXPECT_EQ(fields[5].text, os::formatC("%.0f", p.resolvingPower));
        EXPECT_EQ(fields[6].text, os::formatC("%.4f", p.sn));
    }
    EXPECT_EQ(ui::splitListColumns(firstFill[0])[3].text, "100.00");

    // The HD helper: the same relative abundance and resolving power, the same decimals.
    ui::callCtrlCallback(gPeakList2Panel, PEAKLIST2_HDHELP, ui::EVENT_COMMIT);
    ASSERT_GT(gHdHelperPanel, 0);
    ASSERT_EQ(listCount(gHdHelperPanel, HDHELPER_NUMBER), 3);
    for (int k = 0; k < 3; ++k) {
        const PeakRecord& p = r.peaks[static_cast<std::size_t>(k)];
        const auto fields = ui::splitListColumns(listLabel(gHdHelperPanel, HDHELPER_NUMBER, k));
        ASSERT_EQ(fields.size(), 7u);
        EXPECT_EQ(fields[4].text, os::formatC("%.2f", p.relAbundance));
        EXPECT_EQ(fields[6].text, os::formatC("%.0f", p.resolvingPower));
    }

    // "Save Relative w SN": the peak height is that relative abundance, the resolving power
    // the record's (truncated, as the file has it), the S/N the same.
    const std::string path = ::testing::TempDir() + "qv_same_values.pks";
    popups().expectFileSelect("Print Peaks To File", ui::VAL_NEW_FILE_SELECTED, path);
    ui::callCtrlCallback(gPeakList2Panel, PEAKLIST2_SAVE_2, ui::EVENT_COMMIT);
    const std::string file = peaks_test::readFileBytes(path);
    std::remove(path.c_str());
    for (const PeakRecord& p : {r.peaks[0], r.peaks[1], r.peaks[2]}) {
        const std::string row = os::formatC("%9.2f", p.relAbundance);
        EXPECT_NE(file.find(row), std::string::npos) << row << "\n" << file;
        EXPECT_NE(file.find(os::formatC("%10d", static_cast<int>(p.resolvingPower))), std::string::npos);
        EXPECT_NE(file.find(os::formatC("%10.3f", p.sn)), std::string::npos);
    }

    // "Redraw Peaklist" shows the very rows of the first fill.
    ui::callCtrlCallback(gPeakList2Panel, PEAKLIST2_REDRAWPEAKLIST, ui::EVENT_COMMIT);
    EXPECT_EQ(rows(), firstFill);
}

TEST_F(ThresholdSearch, TheUnfinishedFormFillsTheColumnsAndShowsNoRows) {
    SpectrumRecord& r = threeLines();
    range(300.0f, 700.0f);
    gPeakRelThreshold = 100.0f;
    gPeakNoiseThreshold = 25.0f;
    ASSERT_EQ(search(r), 2);
    const std::vector<double> expected = masses(r);
    const double position = r.peaks[1].position;

    loadListPanels();
    ASSERT_EQ(FindPeaksNew(r, gPeakListPanel, gPeakList2Panel, 0), 2);
    EXPECT_EQ(masses(r), expected);
    EXPECT_EQ(listCount(gPeakList2Panel, PEAKLIST2_NUMBER), 0);
    ASSERT_EQ(listCount(gPeakListPanel, PEAKLIST_MZ), 2);
    EXPECT_EQ(listValue(gPeakListPanel, PEAKLIST_MZ, 1), position); // by ascending m/z
    EXPECT_EQ(listValue(gPeakListPanel, PEAKLIST_NUMBER, 1), 2.0);
}

TEST(InterpMidmass, IsTheInterpolationOfTheSlotsRecord) {
    const SpectrumRecord r = peaks_test::smallSpectrum({0, 10, 30, 10, 0, 0, 0, 0});
    for (const int slot : {0, 7})
        EXPECT_DOUBLE_EQ(Interp_midmass(2, 20.0, r, slot), interpolatedMidMass(2, 20.0, r));
}

} // namespace
