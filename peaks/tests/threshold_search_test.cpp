#include "peaks/threshold_search.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "peaks_test_support.h"
#include "spectrum/calibration_law.h"
#include "spectrum/noise_estimate.h"

namespace {

using peaks_test::syntheticSpectrum;

constexpr int kPoints = 524288;

// Lines at 400, 500 and 600 (heights 300, 150 and 40 over noise 10 +- 1).
SpectrumRecord threeLines() {
    return syntheticSpectrum(
        kPoints, 10.0, 1.0,
        {{400.0, 5.0, 300.0, false}, {500.0, 5.0, 150.0, true}, {600.0, 5.0, 40.0, false}});
}

ThresholdSearchOptions abundanceSearch(double start, double end) {
    ThresholdSearchOptions o;
    o.startMz = start;
    o.endMz = end;
    o.peakThreshold = 100.0;
    o.noiseThreshold = 25.0;
    o.snWidth = 50.0;
    return o;
}

TEST(ThresholdSearch, SearchesWithItsOptionsAloneAndReturnsWhatTheListsShow) {
    SpectrumRecord r = threeLines();
    RecordingSink sink;
    const ThresholdSearchResult result = searchPeaksByThresholds(r, abundanceSearch(300.0, 700.0), sink);

    EXPECT_TRUE(sink.messages.empty());
    ASSERT_EQ(result.peaks.size(), 2u);
    ASSERT_EQ(r.peakCount, 2);
    EXPECT_FALSE(result.givenNoise);
    for (std::size_t k = 0; k < 2; ++k) {
        const ThresholdPeak& peak = result.peaks[k];
        const PeakRecord& p = r.peaks[k];
        EXPECT_EQ(peak.position, p.position);
        EXPECT_EQ(peak.height, p.abundance);
        EXPECT_EQ(peak.mz, p.mz);
        EXPECT_EQ(peak.sn, p.sn);
        EXPECT_GT(peak.tableWidth, 0.0);
    }
    EXPECT_NEAR(result.peaks[0].mz, 400.0, 0.01);
    EXPECT_NEAR(result.peaks[1].mz, 500.0, 0.01);
}

TEST(ThresholdSearch, NotchesAreTakenInOrderOfTheirStart) {
    // Entered high to low, the notches still leave out just their own spans.
    SpectrumRecord r = threeLines();
    ThresholdSearchOptions o = abundanceSearch(300.0, 700.0);
    o.noiseThreshold = 10.0;
    o.peakThreshold = 30.0;
    o.notches = {{590.0, 610.0}, {390.0, 410.0}};
    RecordingSink sink;
    const ThresholdSearchResult result = searchPeaksByThresholds(r, o, sink);
    EXPECT_TRUE(sink.messages.empty());
    ASSERT_EQ(result.peaks.size(), 1u);
    EXPECT_NEAR(result.peaks[0].mz, 500.0, 0.01);
}

TEST(ThresholdSearch, ARangePastTheDataIsReportedAndKeepsNoPeaks) {
    SpectrumRecord r = threeLines();
    r.peaks = sig::Array<PeakRecord>::zeros(3);
    r.peakCount = 3;
    RecordingSink range;
    const ThresholdSearchResult result = searchPeaksByThresholds(r, abundanceSearch(1.0, 2.0), range);
    ASSERT_EQ(range.messages.size(), 1u);
    EXPECT_EQ(range.messages[0].title, "Operator Error");
    EXPECT_EQ(range.messages[0].text, "Incorrect Mass Range");
    EXPECT_TRUE(result.peaks.empty());
    EXPECT_EQ(r.peakCount, 0);
    EXPECT_EQ(r.peaks.size(), 0u);
}

TEST(ThresholdSearch, SwappedRegionsSearchAReversedAxis) {
    // The same lines on a spectrum whose frequency falls as the point rises (detect mode 3).
    const SpectrumRecord forward = threeLines();
    SpectrumRecord r = peaks_test::reversedAxis(forward);
    ThresholdSearchOptions o = abundanceSearch(300.0, 700.0);
    RecordingSink refused;
    EXPECT_TRUE(searchPeaksByThresholds(r, o, refused).peaks.empty());
    ASSERT_EQ(refused.messages.size(), 1u);
    EXPECT_EQ(refused.messages[0].text, "Incorrect Mass Range");

    o.swapReversedRegions = true;
    o.notches = {{450.0, 550.0}, {350.0, 360.0}}; // two regions on each side of 450-550
    RecordingSink sink;
    const ThresholdSearchResult result = searchPeaksByThresholds(r, o, sink);
    EXPECT_TRUE(sink.messages.empty());
    ASSERT_EQ(result.peaks.size(), 1u);
    EXPECT_NEAR(result.peaks[0].mz, 400.0, 0.01);
    o.notches.clear();
    const ThresholdSearchResult whole = searchPeaksByThresholds(r, o, sink);
    ASSERT_EQ(whole.peaks.size(), 2u);
    EXPECT_NEAR(whole.peaks[0].mz, 400.0, 0.01); // by ascending m/z
    EXPECT_NEAR(whole.peaks[1].mz, 500.0, 0.01);
    EXPECT_EQ(r.peakCount, 2);
    EXPECT_DOUBLE_EQ(r.peaks[0].relAbundance, 100.0);
    // Widths are distances whichever way the m/z runs with the point.
    const double fwhm = SPt_tomass(r.peaks[0].position - 2.5, r) - SPt_tomass(r.peaks[0].position + 2.5, r);
    EXPECT_NEAR(r.peaks[0].fwhm, std::fabs(fwhm), 0.04 * std::fabs(fwhm));
    EXPECT_GT(r.peaks[0].resolvingPower, 0.0);
    // On a forward axis the swap changes nothing.
    SpectrumRecord f = threeLines();
    EXPECT_EQ(searchPeaksByThresholds(f, o, sink).peaks.size(), 2u);
}

// The m/z of the first point from `from` on that both records place at a whole point
// (point p of forward, point n-1-p of reversed), so that a search range ending there
// gives the two records regions of the same samples.
double wholePointMz(const SpectrumRecord& forward, const SpectrumRecord& reversed, int from) {
    const int n = forward.pointCount;
    for (int p = from; p < from + 1000; ++p) {
        double mz = SPt_tomass(static_cast<double>(p), forward);
        double f = 0.0;
        double r = 0.0;
        Mass_topt(&mz, &f, 1, forward);
        Mass_topt(&mz, &r, 1, reversed);
        if (f == p && r == n - 1 - p)
            return mz;
    }
    return 0.0;
}

TEST(ThresholdSearch, AReversedAxisGetsTheNoiseAndSnOfTheForwardOne) {
    // The same lines in detect mode 0 and 3: the same noise in each window, the same peaks,
    // and S/N neither infinite nor NaN.
    const SpectrumRecord forward = threeLines();
    const SpectrumRecord reversed = peaks_test::reversedAxis(forward);
    for (const double centre : {400.0, 500.0, 650.0}) {
        double forwardWidth = 0.0;
        double reversedWidth = 0.0;
        const double level = CalculateNoise(forward, centre, 50.0, &forwardWidth);
        EXPECT_NEAR(CalculateNoise(reversed, centre, 50.0, &reversedWidth), level, 1e-9 * level);
        EXPECT_NEAR(reversedWidth, forwardWidth, 1e-9 * forwardWidth);
        EXPECT_GT(forwardWidth, 0.0);
    }
    const double endMz = wholePointMz(forward, reversed, static_cast<int>(SMass_toPt(700.0, forward)));
    const double startMz = wholePointMz(forward, reversed, static_cast<int>(SMass_toPt(300.0, forward)));
    ASSERT_GT(endMz, 650.0);
    ASSERT_GT(startMz, 250.0);
    // One estimate over the whole region meets the same samples in both: S/N alike to
    // rounding. Estimates that follow the scan are made where the scan has got to, which
    // runs the other way on the reversed axis: their S/N stay within a fraction of a
    // per cent.
    for (const bool fullWidth : {true, false}) {
        SCOPED_TRACE(fullWidth);
        ThresholdSearchOptions o = abundanceSearch(startMz, endMz);
        o.bySn = true;
        o.snRatio = 20.0;
        o.shoulderThreshold = 10.0;
        o.snFullWidth = fullWidth;
        o.swapReversedRegions = true;
        SpectrumRecord f = forward;
        SpectrumRecord r = reversed;
        RecordingSink sink;
        const ThresholdSearchResult a = searchPeaksByThresholds(f, o, sink);
        const ThresholdSearchResult b = searchPeaksByThresholds(r, o, sink);
        EXPECT_TRUE(sink.messages.empty());
        ASSERT_EQ(a.peaks.size(), 3u);
        ASSERT_EQ(b.peaks.size(), a.peaks.size());
        const double tolerance = fullWidth ? 1e-9 : 1e-3;
        for (std::size_t k = 0; k < a.peaks.size(); ++k) {
            EXPECT_TRUE(std::isfinite(a.peaks[k].sn));
            EXPECT_TRUE(std::isfinite(b.peaks[k].sn));
            EXPECT_GT(a.peaks[k].sn, 20.0);
            EXPECT_NEAR(b.peaks[k].sn, a.peaks[k].sn, tolerance * a.peaks[k].sn);
            EXPECT_NEAR(b.peaks[k].mz, a.peaks[k].mz, 1e-9 * a.peaks[k].mz);
            EXPECT_NEAR(b.peaks[k].height, a.peaks[k].height, 1e-9 * a.peaks[k].height);
        }
    }
}

TEST(ThresholdSearch, ReportsProgressAtEachNoiseEstimateAndStopsWhenAsked) {
    SpectrumRecord r = threeLines();
    ThresholdSearchOptions o = abundanceSearch(300.0, 700.0);
    o.bySn = true;
    o.snRatio = 20.0;
    o.shoulderThreshold = 10.0;
    RecordingSink sink;
    EXPECT_EQ(searchPeaksByThresholds(r, o, sink).peaks.size(), 3u);
    EXPECT_GT(sink.progressReports, 0);

    RecordingSink stop;
    stop.stopRequested = true;
    const ThresholdSearchResult result = searchPeaksByThresholds(r, o, stop);
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(stop.progressReports, 1);
    EXPECT_TRUE(result.peaks.empty());
    EXPECT_EQ(r.peakCount, 0);
}

TEST(ThresholdSearch, InterpolatesTheMzOfALevelBetweenTwoSamples) {
    const SpectrumRecord r = peaks_test::smallSpectrum({0, 10, 30, 10, 0, 0, 0, 0});
    EXPECT_DOUBLE_EQ(interpolatedMidMass(2, 20.0, r), SPt_tomass(1.5, r));
    // Indexes outside the samples are kept inside.
    EXPECT_DOUBLE_EQ(interpolatedMidMass(0, 5.0, r), SPt_tomass(0.5, r));
    EXPECT_TRUE(std::isfinite(interpolatedMidMass(99, 5.0, r)));
}

} // namespace
