/*
 * Checks the batch peak picker from a spectrum record and its options through to the list of
 * peaks, together with the helpers for search windows, thresholds and peak records. Tests build a
 * synthetic or hand-made spectrum, set the options, give the picker a sink that catches its
 * messages, and compare the peaks with values known from the construction. One large spectrum is
 * compared with pinned reference numbers instead, so its random draws must keep their seeds and
 * order. Peaks are read by index, which makes the search order part of what is tested.
 */
#include "batch/batch_peaks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "peaks/tests/peaks_test_support.h"
#include "spectrum/calibration_law.h"
#include "spectrum/noise_estimate.h"

namespace {

using peaks_test::NormalSource;

// This is 2^18, so point 131072, checked below, is the middle of the spectrum. The line centres
// are scaled by this length, so the pinned reference values hold for it alone.
constexpr int kPoints = 262144;

// The uniform deviates of the line positions, heights and widths.
class Lcg {
public:
    explicit Lcg(std::uint64_t state) : s_(state) {}
    double uniform() {
        // Unsigned arithmetic wraps modulo 2^64, and the generator relies on that modulus; a
        // narrower type would give another sequence and so another spectrum.
        s_ = s_ * 6364136223846793005ULL + 1442695040888963407ULL;
        // The top 53 bits fit a double exactly, and dividing by 2^53 scales them to the unit
        // interval. The added 0.5 keeps the result above zero: a shifted state of 0 gives 0.5 /
        // 2^53.
        return (static_cast<double>(s_ >> 11) + 0.5) / 9007199254740992.0;
    }

private:
    std::uint64_t s_;
};

// Noise of mean 10 and deviation 2 and 3000 Gaussian lines (heights 20 to 500, widths 3 to 8
// points), summed in double precision and stored as float: the spectrum that
// tests/data/batch_pick_oracle.py builds the same way.
SpectrumRecord crowdedSpectrum() {
    SpectrumRecord r = peaks_test::smallSpectrum(std::vector<float>(kPoints, 0.0f));
    // The noise has a generator of its own, so the number of noise draws does not move the
    // sequence that places the lines.
    NormalSource noise(11);
    std::vector<double> y(kPoints);
    for (double& v : y)
        v = 10.0 + 2.0 * noise.next();
    // Each line takes three draws in the order centre, height, width. Swapping or adding a draw
    // shifts the lines after it and invalidates the pinned numbers.
    Lcg lines(12345);
    // With x counted in half widths, exp(-ln2 * x * x) is 1/2 at x = 1, which makes fwhm the full
    // width at half height.
    const double ln2 = std::log(2.0);
    for (int k = 0; k < 3000; ++k) {
        const double centre = 100.0 + (kPoints - 200.0) * lines.uniform();
        const double height = 20.0 + 480.0 * lines.uniform();
        const double fwhm = 3.0 + 5.0 * lines.uniform();
        const double half = fwhm / 2.0;
        // At 8 widths from the centre x is 16 and the line has fallen to 2^-256 of its height, so
        // the cut loses nothing. The widest line reaches 64 points and centres stay at least 100
        // points from either end, so the clamps only guard against changed constants.
        const auto lo = static_cast<std::int64_t>(std::max(0.0, centre - 8.0 * fwhm));
        const auto hi = static_cast<std::int64_t>(std::min(kPoints - 1.0, centre + 8.0 * fwhm));
        for (std::int64_t i = lo; i <= hi; ++i) {
            const double x = (static_cast<double>(i) - centre) / half;
            y[static_cast<std::size_t>(i)] += height * std::exp(-ln2 * x * x);
        }
    }
    // Rounding to float happens once, after the last line is added, so overlapping lines do not
    // pile up float errors.
    for (int i = 0; i < kPoints; ++i)
        r.samples[static_cast<std::size_t>(i)] = static_cast<float>(y[static_cast<std::size_t>(i)]);
    return r;
}

// Sets the m/z range alone; thresholds, minimum width and the rest keep their defaults until the
// caller changes them.
BatchPickOptions rangeOptions(double start, double end) {
    BatchPickOptions o;
    o.searchStart = start;
    o.searchEnd = end;
    return o;
}

// Values of the reference (the oracle script's output, pinned).
struct OraclePeak {
    // Index into the returned peak list, not a point of the spectrum: in the first case entry 100
    // lies at point 11849.94.
    int index;
    double position, height, mz, fwhm, frequency;
};
struct OracleCase {
    const char* name;
    double peakThreshold, noiseThreshold;
    bool relative;
    double minWidth;
    // The count, maximum and sums cover the whole result, while the peaks vector samples a few
    // entries from the first to the last.
    std::size_t count;
    double maximum, sumPosition, sumHeight, sumFwhm;
    std::vector<OraclePeak> peaks;
};

TEST(BatchPickPeaks, CrowdedNoisySpectrumAgreesWithTheIndependentReference) {
    const SpectrumRecord r = crowdedSpectrum();
    // Two samples are checked before any picking, so a generator that drifts from the reference
    // fails here and not as a puzzling difference in the peaks.
    ASSERT_FLOAT_EQ(r.samples[5000], 10.759533882141113f);
    ASSERT_FLOAT_EQ(r.samples[131072], 304.5988464355469f);
    const std::vector<OracleCase> cases = {
        {"absolute 30/20, width 3",
         30.0,
         20.0,
         false,
         3.0,
         2616,
         1100.5003662109375,
         328490135.0048561,
         744769.9185793671,
         550.2185421929934,
         {{0, 1238.746273596004, 58.274945849772045, 9908.396865712893, 31.493562874000418,
           4725.442022689835},
          {1, 1311.2487467761425, 64.95943712231589, 9368.440982571394, 35.19510842056661, 5002.017008881159},
          {100, 11849.940162887098, 106.34832086934087, 1049.952967459137, 0.7075896815672422,
           45203.93433718528},
          {1000, 97370.95401889323, 479.489013253112, 127.95493439618657, 0.009196818867806655,
           371440.7120471696},
          {2615, 249205.87638201236, 87.88561603931751, 50.00101713038879, 0.003410440123055025,
           950644.9752121443}}},
        {"relative 10/4, width 4",
         10.0,
         4.0,
         true,
         4.0,
         2220,
         1100.5003662109375,
         276845536.7608488,
         716376.7645964012,
         388.6099122290491,
         {{0, 1474.7799224596238, 442.5541400024344, 8342.937541072813, 27.89651504194262,
           5625.8389376053765},
          {100, 13844.863889889259, 127.20380838419409, 898.8679154024961, 0.3241541117390625,
           52813.96442371086},
          {1000, 113483.99735232272, 119.93524854031335, 109.79021704697338, 0.005803752809569573,
           432907.09439210023},
          {2219, 249196.15671431177, 473.36505946158024, 50.00296722836394, 0.0016051255199371894,
           950607.8976223441}}},
    };
    for (const OracleCase& c : cases) {
        SCOPED_TRACE(c.name);
        BatchPickOptions o = rangeOptions(50.0, 10000.0);
        o.peakThreshold = c.peakThreshold;
        o.noiseThreshold = c.noiseThreshold;
        o.relative = c.relative;
        o.minWidth = c.minWidth;
        RecordingSink sink;
        const BatchPickResult result = batchPickPeaks(r, o, sink);
        EXPECT_TRUE(sink.messages.empty());
        // Must be an assertion that stops the test, because the entries read below go up to the
        // last one, such as index 2615 of 2616.
        ASSERT_EQ(result.peaks.size(), c.count);
        EXPECT_DOUBLE_EQ(result.maximum, c.maximum);
        // The sums reveal a change in a peak that is not among the sampled entries.
        double sumPosition = 0.0, sumHeight = 0.0, sumFwhm = 0.0;
        for (const BatchPeak& p : result.peaks) {
            sumPosition += p.position;
            sumHeight += p.height;
            sumFwhm += p.fwhm;
            // Neither the S/N nor the baseline option is set here, so these columns must stay
            // exactly zero.
            EXPECT_EQ(p.sn, 0.0);
            EXPECT_EQ(p.noiseLevel, 0.0);
            EXPECT_EQ(p.baseline, 0.0);
        }
        // Doubles near 3.3e8 are about 6e-8 apart, so 1e-6 leaves room for some 17 rounding steps
        // over the whole sum.
        EXPECT_NEAR(sumPosition, c.sumPosition, 1e-6);
        EXPECT_NEAR(sumHeight, c.sumHeight, 1e-6);
        EXPECT_NEAR(sumFwhm, c.sumFwhm, 1e-8);
        for (const OraclePeak& want : c.peaks) {
            const BatchPeak& got = result.peaks[static_cast<std::size_t>(want.index)];
            SCOPED_TRACE(want.index);
            EXPECT_NEAR(got.position, want.position, 1e-9);
            EXPECT_NEAR(got.height, want.height, 1e-9);
            // The tolerance is relative because the sampled values span a wide range: m/z from 50
            // to 9908, and widths from 0.0016 to 35.
            EXPECT_NEAR(got.mz, want.mz, 1e-9 * want.mz);
            EXPECT_NEAR(got.fwhm, want.fwhm, 1e-9 * want.fwhm);
            EXPECT_NEAR(got.listFrequency, want.frequency, 1e-6);
            EXPECT_NEAR(got.frequency, want.frequency, 1e-6);
            // There is a single window, so the maximum stored with each peak is also the one
            // reported for the whole result.
            EXPECT_EQ(got.windowMaximum, c.maximum);
        }
    }
}

TEST(BatchPickPeaks, GaussianLinesComeBackWithTheirCentreHeightAndWidth) {
    // The values are m/z, full width in points and height above the base, which the next call sets
    // to 10.
    const std::vector<peaks_test::Line> lines = {
        {400.0, 6.0, 300.0}, {600.0, 5.0, 150.0}, {900.0, 8.0, 500.0}};
    const SpectrumRecord r = peaks_test::syntheticSpectrum(65536, 10.0, 1.0, lines, 3);
    BatchPickOptions o = rangeOptions(300.0, 1000.0);
    o.relative = false;
    // The weakest line rises to about 160, 150 on the base of 10, so both absolute thresholds lie
    // between the base and the lines.
    o.peakThreshold = 60.0;
    o.noiseThreshold = 40.0;
    RecordingSink sink;
    const BatchPickResult result = batchPickPeaks(r, o, sink);
    ASSERT_EQ(result.peaks.size(), lines.size());
    // Found from the low point (high m/z) up.
    for (std::size_t k = 0; k < lines.size(); ++k) {
        // The lines are listed by rising m/z but found by falling m/z, so peak 0 belongs to the
        // line at 900 and peak 2 to the one at 400.
        const peaks_test::Line& line = lines[lines.size() - 1 - k];
        const BatchPeak& p = result.peaks[k];
        const double centre = peaks_test::pointOfMz(r, line.mz);
        EXPECT_NEAR(p.position, centre, 0.15) << line.mz;
        // The picker reports the height without taking off the base, hence the added 10. The 5
        // percent margin is 7.5 for the line of height 150.
        EXPECT_NEAR(p.height, line.height + 10.0, 0.05 * line.height) << line.mz;
        // The width is known in points, so its two half-height edges are converted to m/z and
        // subtracted. The absolute value is needed because m/z falls as the point rises.
        const double fwhmMz = std::fabs(SPt_tomass(centre - line.fwhmPoints / 2, r) -
                                        SPt_tomass(centre + line.fwhmPoints / 2, r));
        EXPECT_NEAR(p.fwhm, fwhmMz, 0.35 * fwhmMz) << line.mz;
        EXPECT_NEAR(p.mz, line.mz, 3e-5 * line.mz) << line.mz;
    }
}

TEST(BatchSearchWindows, ExcludeGapsFromHighToLowAndIncludeRowsLastFirst) {
    BatchPickOptions o;
    o.mode = BatchWindowMode::Exclude;
    o.panelStart = 300.0;
    o.panelEnd = 900.0;
    // Two notches cut the panel range of 300 to 900 into three windows, and the edges of the
    // notches become the edges of the windows.
    o.excludeRows = {{400.0, 410.0}, {700.0, 710.0}};
    std::vector<BatchNotch> w = batchSearchWindows(o);
    ASSERT_EQ(w.size(), 3u);
    EXPECT_EQ(w[0].start, 710.0);
    EXPECT_EQ(w[0].end, 900.0);
    EXPECT_EQ(w[1].start, 410.0);
    EXPECT_EQ(w[1].end, 700.0);
    EXPECT_EQ(w[2].start, 300.0);
    EXPECT_EQ(w[2].end, 400.0);

    o.excludeRows.clear(); // no notch: the panel's range
    w = batchSearchWindows(o);
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].start, 300.0);
    EXPECT_EQ(w[0].end, 900.0);

    o.mode = BatchWindowMode::Include;
    o.includeRows = {{500.0, 520.0}, {820.0, 800.0}}; // the second entered high to low
    w = batchSearchWindows(o);
    ASSERT_EQ(w.size(), 2u);
    // The last row comes first, with its ends put in rising order: 820 to 800 turns into 800 to
    // 820.
    EXPECT_EQ(w[0].start, 800.0);
    EXPECT_EQ(w[0].end, 820.0);
    EXPECT_EQ(w[1].start, 500.0);
    o.includeRows.clear(); // include mode without rows: nothing searched
    EXPECT_TRUE(batchSearchWindows(o).empty());
}

TEST(BatchPickPeaks, IncludeRowsAreSearchedLastRowFirst) {
    const std::vector<peaks_test::Line> lines = {{400.0, 6.0, 300.0}, {900.0, 8.0, 500.0}};
    const SpectrumRecord r = peaks_test::syntheticSpectrum(65536, 10.0, 1.0, lines, 3);
    BatchPickOptions o;
    o.mode = BatchWindowMode::Include;
    // The high row stands first, so searching the last row first must return the line at 400
    // before the one at 900.
    o.includeRows = {{850.0, 950.0}, {350.0, 450.0}};
    o.relative = false;
    o.peakThreshold = 60.0;
    o.noiseThreshold = 40.0;
    RecordingSink sink;
    const BatchPickResult result = batchPickPeaks(r, o, sink);
    ASSERT_EQ(result.peaks.size(), 2u);
    EXPECT_NEAR(result.peaks[0].mz, 400.0, 0.01);
    EXPECT_NEAR(result.peaks[1].mz, 900.0, 0.02);
    // The maximum reported is the last window's.
    EXPECT_NEAR(result.maximum, result.peaks[1].windowMaximum, 0.0);
    // Each peak keeps the maximum of its own window, about 310 for the line at 400 and 510 for the
    // one at 900.
    EXPECT_LT(result.peaks[0].windowMaximum, result.peaks[1].windowMaximum);
    EXPECT_NEAR(result.maximum, 510.0, 10.0);
}

// A hand-made spectrum whose window is given in points: m/z of the window's ends half a
// point inside them, so that the truncation gives exactly those points.
struct PointWindow {
    std::int64_t first;
    std::int64_t end;
};
BatchPickOptions pointWindow(const SpectrumRecord& r, PointWindow w) {
    // On this axis a higher point has a lower m/z, so the window's end gives the start of the
    // range and its first point gives the end.
    return rangeOptions(SPt_tomass(static_cast<double>(w.end) + 0.5, r),
                        SPt_tomass(static_cast<double>(w.first) + 0.5, r));
}

TEST(BatchPickPeaks, WindowsOfThreePointsAreSearchedAndOfTwoRefused) {
    // The 9 at point 5 has equal neighbours, so an interpolated vertex falls on 5.0 exactly.
    const SpectrumRecord r = peaks_test::smallSpectrum({0, 1, 2, 1, 5, 9, 5, 1, 0, 0, 0, 0});
    struct Case {
        PointWindow window;
        bool refused;
    };
    // The distance between the two ends decides: 7 - 4 = 3 is searched, while 6 - 4 = 2 and 9 - 9
    // = 0 are refused with a message.
    for (const Case& c : std::vector<Case>{{{4, 7}, false}, {{4, 6}, true}, {{9, 9}, true}}) {
        BatchPickOptions o = pointWindow(r, c.window);
        o.relative = false;
        // Thresholds this low and a zero minimum width leave the window as the one thing that can
        // keep the peak out.
        o.peakThreshold = 0.5;
        o.noiseThreshold = 0.0;
        o.minWidth = 0.0;
        // A new sink for each case keeps the message count from carrying over.
        RecordingSink sink;
        const BatchPickResult result = batchPickPeaks(r, o, sink);
        EXPECT_EQ(result.rangeRejected, c.refused) << c.window.first << " " << c.window.end;
        if (c.refused) {
            ASSERT_EQ(sink.messages.size(), 1u);
            EXPECT_EQ(sink.messages[0].title, "Operator Error");
            EXPECT_EQ(sink.messages[0].text, "Incorrect Mass Range");
            EXPECT_TRUE(result.peaks.empty());
        } else {
            EXPECT_TRUE(sink.messages.empty());
            ASSERT_EQ(result.peaks.size(), 1u);
            EXPECT_NEAR(result.peaks[0].position, 5.0, 1e-12);
            EXPECT_DOUBLE_EQ(result.maximum, 9.0);
        }
    }
}

TEST(BatchPickPeaks, AWindowReachingPastTheFirstPointStartsThere) {
    // Frequency falling with the point (detect mode 3): the window's low m/z lies past point 0,
    // at a negative point; the search starts at point 0 and reads nothing before it.
    const SpectrumRecord r =
        peaks_test::reversedAxis(peaks_test::smallSpectrum({0, 0, 0, 0, 0, 0, 1, 9, 4, 1, 0, 0, 0, 0}));
    ASSERT_EQ(r.detectMode, 3);
    const double pastFirst = SPt_tomass(-20.0, r);
    double point = 0.0;
    Mass_topt(&pastFirst, &point, 1, r);
    // Truncation towards zero would turn a point such as -0.5 into 0, so the test first makes sure
    // that the window starts more than one whole point before the spectrum.
    ASSERT_LT(point, -1.0);
    // On this reversed axis m/z rises with the point, so the start of the range belongs to the low
    // point and the end to point 10.5.
    BatchPickOptions o = rangeOptions(pastFirst, SPt_tomass(10.5, r));
    o.relative = false;
    o.peakThreshold = 0.5;
    o.noiseThreshold = 0.0;
    o.minWidth = 0.0;
    RecordingSink sink;
    const BatchPickResult result = batchPickPeaks(r, o, sink);
    EXPECT_TRUE(sink.messages.empty());
    EXPECT_FALSE(result.rangeRejected);
    ASSERT_EQ(result.peaks.size(), 1u);
    // The 9 lands on point 6 between 4 (point 5) and 1 (point 7): vertex 6 - 1.5 / 13.
    EXPECT_NEAR(result.peaks[0].position, 6.0 - 1.5 / 13.0, 1e-12);
    EXPECT_DOUBLE_EQ(result.maximum, 9.0);
}

TEST(BatchPickPeaks, AMaximumOnTheWindowsFirstOrLastPointIsNoPeak) {
    // The largest samples sit on S (point 3) and on E (point 9).
    const SpectrumRecord r = peaks_test::smallSpectrum({0, 0, 1, 9, 4, 1, 0, 1, 4, 9, 3, 0, 0, 0});
    // Both maxima have their neighbours in the record, but one neighbour of each lies outside the
    // window.
    BatchPickOptions o = pointWindow(r, {3, 9});
    o.relative = false;
    o.peakThreshold = 0.5;
    o.noiseThreshold = 0.0;
    o.minWidth = 0.0;
    RecordingSink sink;
    EXPECT_TRUE(batchPickPeaks(r, o, sink).peaks.empty());
    o = pointWindow(r, {2, 10}); // one point wider on each side: both are peaks
    // The helper returns new options, so the thresholds have to be set again after the assignment.
    o.relative = false;
    o.peakThreshold = 0.5;
    o.noiseThreshold = 0.0;
    o.minWidth = 0.0;
    EXPECT_EQ(batchPickPeaks(r, o, sink).peaks.size(), 2u);
}

TEST(BatchThresholds, SigmasOutsideTheirRangeFallBack) {
    BatchPickOptions o;
    o.snOption = true;
    struct Case {
        double peak, noise, wantSigma, wantNoiseSigma;
    };
    // A peak sigma out of range, such as 1.5 or 12, becomes 10. A noise sigma out of range becomes
    // half the peak sigma as entered: with 12 and 11 it is 6, not half of the substituted 10. A
    // value of 2 for both is accepted as it stands.
    for (const Case& c : std::vector<Case>{{1.5, 1.0, 10.0, 1.0},
                                           {12.0, 1.0, 10.0, 1.0},
                                           {6.0, 8.0, 6.0, 3.0},
                                           {12.0, 11.0, 10.0, 6.0},
                                           {4.0, 0.5, 4.0, 2.0},
                                           {2.0, 2.0, 2.0, 2.0}}) {
        o.peakThreshold = c.peak;
        o.noiseThreshold = c.noise;
        // The thresholds are the noise level plus sigma times the noise width, so sigma 10 gives
        // 100 + 10 * 4 = 140. The maximum of 999 must have no influence in this mode.
        const BatchThresholds t = batchThresholds(o, 999.0, 100.0, 4.0);
        EXPECT_DOUBLE_EQ(t.peak, 100.0 + c.wantSigma * 4.0) << c.peak << " " << c.noise;
        EXPECT_DOUBLE_EQ(t.noise, 100.0 + c.wantNoiseSigma * 4.0) << c.peak << " " << c.noise;
    }
    o.snOption = false;
    // Relative thresholds are percentages of the maximum: 2 percent of 500 is 10. Once the flag is
    // cleared the same 2 is used directly as an intensity.
    o.relative = true;
    o.peakThreshold = 2.0;
    o.noiseThreshold = 1.0;
    EXPECT_DOUBLE_EQ(batchThresholds(o, 500.0, 0.0, 0.0).peak, 10.0);
    EXPECT_DOUBLE_EQ(batchThresholds(o, 500.0, 0.0, 0.0).noise, 5.0);
    o.relative = false;
    EXPECT_DOUBLE_EQ(batchThresholds(o, 500.0, 0.0, 0.0).peak, 2.0);
}

TEST(BatchPickPeaks, SnAndBaselineOptionsFillTheirColumns) {
    const std::vector<peaks_test::Line> lines = {{500.0, 6.0, 200.0}};
    const SpectrumRecord r = peaks_test::syntheticSpectrum(65536, 10.0, 1.0, lines, 5);
    BatchPickOptions o = rangeOptions(450.0, 550.0);
    o.snOption = true;
    o.baselineOption = true;
    o.peakThreshold = 10.0;
    o.noiseThreshold = 5.0;
    o.noiseWidth = 5.0;
    RecordingSink sink;
    const BatchPickResult result = batchPickPeaks(r, o, sink);
    ASSERT_EQ(result.peaks.size(), 1u);
    const BatchPeak& p = result.peaks[0];
    double width = 0.0;
    // The S/N takes its noise from the whole search window: 500 is the middle of 450 to 550 and
    // 100 is its width.
    const double level = CalculateNoise(r, 500.0, 100.0, &width);
    EXPECT_NEAR(p.sn, (p.height - level) / width, 1e-9);
    EXPECT_EQ(p.noiseLevel, level); // the level of that S/N
    // The baseline is local instead: the noise level around the peak's own m/z, over the width set
    // in noiseWidth.
    EXPECT_NEAR(p.baseline, CalculateNoise(r, p.mz, o.noiseWidth, nullptr), 1e-9);
    EXPECT_NEAR(p.baseline, 10.0, 1.0);

    const sig::Array<PeakRecord> records = batchPeakRecords(result.peaks, false);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].position, p.mz);
    EXPECT_EQ(records[0].abundance, p.height);
    EXPECT_EQ(records[0].baseline, p.baseline);
    EXPECT_EQ(records[0].sn, p.sn);
    // The flag chooses what the position of a record means, the m/z when false and the fractional
    // point when true. For calibrating, the theoretical mass and calibrant number start at -1,
    // meaning not assigned.
    const sig::Array<PeakRecord> calibrating = batchPeakRecords(result.peaks, true);
    EXPECT_EQ(calibrating[0].position, p.position);
    EXPECT_EQ(calibrating[0].theoreticalMz, -1.0);
    EXPECT_EQ(calibrating[0].calibrantNumber, -1);
}

TEST(BatchPickPeaks, ThePeakCountStopsAtTheBound) {
    const SpectrumRecord r = crowdedSpectrum();
    BatchPickOptions o = rangeOptions(50.0, 10000.0);
    o.relative = false;
    o.peakThreshold = 30.0;
    o.noiseThreshold = 20.0;
    // The crowded spectrum yields thousands of peaks at these thresholds with a minimum width of
    // 3, so the bound is what ends the search at 25.
    o.maxPeaks = 25;
    RecordingSink sink;
    EXPECT_EQ(batchPickPeaks(r, o, sink).peaks.size(), 25u);
}

TEST(BatchPickProfilePeaks, MassListPeaksTakeTheirMzFromTheXArray) {
    // A mass list: x ascending with a spacing of 0.01, two lines.
    SpectrumRecord r = peaks_test::massListSpectrum({{510.003, 0.02, 100.0}, {525.0, 0.03, 40.0}});
    BatchProfilePickOptions o;
    o.searchStart = 530.9; // swapped and cut to 530 .. 501
    o.searchEnd = 501.7;
    o.relative = true;
    o.peakThreshold = 10.0;
    o.noiseThreshold = 5.0;
    const BatchPickResult result = batchPickProfilePeaks(r, o);
    ASSERT_EQ(result.peaks.size(), 2u);
    EXPECT_NEAR(result.maximum, r.samples[1000], 1e-6);
    // A tolerance of 0.002 is a fifth of the spacing of 0.01, so the m/z is checked to a fraction
    // of a point. With x ascending, the lower mass comes first here.
    EXPECT_NEAR(result.peaks[0].mz, 510.003, 0.002);
    EXPECT_NEAR(result.peaks[1].mz, 525.0, 0.002);
    EXPECT_EQ(result.peaks[0].frequency, 0.0);
    EXPECT_GT(result.peaks[0].fwhm, 0.0);
    o.maxPeaks = 1;
    EXPECT_EQ(batchPickProfilePeaks(r, o).peaks.size(), 1u);
}

} // namespace
