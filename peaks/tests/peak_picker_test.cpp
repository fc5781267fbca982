#include "peaks/peak_picker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "peaks/noise.h"
#include "peaks_test_support.h"
#include "platform/threads/parallel_ranges.h"
#include "spectrum/calibration_law.h"

namespace {

using peaks_test::Line;
using peaks_test::pointOfMz;
using peaks_test::smallSpectrum;
using peaks_test::syntheticSpectrum;

constexpr int kPoints = 524288;

PeakPickOptions optionsFor(double start, double end, double tp, double tn) {
    PeakPickOptions o;
    o.startMz = start;
    o.endMz = end;
    o.peakThreshold = tp;
    o.noiseThreshold = tn;
    o.minWidth = 3.0;
    return o;
}

// Width in m/z of a line of the given half width (points) centred at point c, over a
// baseline, at half the height of its apex (baseline included), as the picker measures it.
double widthAtHalfApex(const SpectrumRecord& r, double c, const Line& line, double baseline) {
    const double h = line.height;
    // Offset (in half widths) where line + baseline = (h + baseline) / 2.
    const double x = line.lorentzian ? std::sqrt((h + baseline) / (h - baseline))
                                     : std::sqrt(-std::log((h - baseline) / (2.0 * h)) / std::log(2.0));
    const double half = x * line.fwhmPoints / 2.0;
    return SPt_tomass(c - half, r) - SPt_tomass(c + half, r);
}

// The noise of the 3-m/z window [low, low + 3] as the S/N step measures it.
double windowNoise(const SpectrumRecord& r, double low, double* width) {
    const auto first = static_cast<std::size_t>(std::llround(pointOfMz(r, low + 3.0)));
    const auto last = static_cast<std::size_t>(std::llround(pointOfMz(r, low)));
    std::vector<float> window(r.samples.begin() + first, r.samples.begin() + last + 1);
    return CalculateThrashNoise_RP(window.data(), static_cast<int>(window.size()), width);
}

TEST(PeakPicker, FindsGaussianAndLorentzianLinesWithTheirApexAndWidth) {
    const std::vector<Line> lines = {{350.0, 5.0, 400.0, false},
                                     {420.5, 4.0, 150.0, true},
                                     {555.25, 6.0, 800.0, false},
                                     {700.0, 5.0, 90.0, true}};
    SpectrumRecord r = syntheticSpectrum(kPoints, 10.0, 1.0, lines);
    r.hzppt = 0.0; // taken from bandwidth / pointCount
    ASSERT_EQ(pickPeaks(r, optionsFor(300.0, 800.0, 40.0, 25.0)), 4);
    EXPECT_DOUBLE_EQ(r.hzppt, 1000000.0 / kPoints);
    EXPECT_EQ(r.peakCount, 4);
    EXPECT_EQ(r.pickStartMz, 300.0);
    EXPECT_EQ(r.pickEndMz, 800.0);
    EXPECT_EQ(r.pickFirstIndex, static_cast<std::int64_t>(std::floor(pointOfMz(r, 800.0))));
    EXPECT_EQ(r.pickLastIndex, static_cast<std::int64_t>(std::ceil(pointOfMz(r, 300.0))));

    for (int k = 0; k < 4; ++k) {
        const Line& line = lines[static_cast<std::size_t>(k)];
        const PeakRecord& p = r.peaks[static_cast<std::size_t>(k)];
        SCOPED_TRACE(line.mz);
        const double centre = pointOfMz(r, line.mz);
        const double mzPerPoint = SPt_tomass(centre - 0.5, r) - SPt_tomass(centre + 0.5, r);
        EXPECT_NEAR(p.position, centre, 0.05);
        EXPECT_NEAR(p.mz, line.mz, 0.05 * mzPerPoint);
        EXPECT_DOUBLE_EQ(p.frequency, r.hzppt * p.position);
        EXPECT_NEAR(p.abundance, line.height + 10.0, 0.03 * line.height);
        // Straight-line crossings of the sampled flanks: a little wide on a Lorentzian.
        const double fwhm = widthAtHalfApex(r, centre, line, 10.0);
        EXPECT_NEAR(p.fwhm, fwhm, (line.lorentzian ? 0.06 : 0.03) * fwhm);
        EXPECT_DOUBLE_EQ(p.resolvingPower, p.mz / p.fwhm);
        // S/N from the noise of the first 3-m/z window (from 300) that holds the peak.
        const double low = 300.0 + 3.0 * std::floor((p.mz - 300.0) / 3.0);
        double width = 0.0;
        const double level = windowNoise(r, low, &width);
        EXPECT_DOUBLE_EQ(p.sn, (p.abundance - level) / width);
        EXPECT_EQ(p.theoreticalMz, -1.0);
        EXPECT_EQ(p.calibrantFlag, 0);
        EXPECT_EQ(p.calibrantNumber, -1);
    }
    EXPECT_DOUBLE_EQ(r.peaks[2].relAbundance, 100.0);
    EXPECT_DOUBLE_EQ(r.peaks[0].relAbundance, 100.0 * r.peaks[0].abundance / r.peaks[2].abundance);
}

TEST(PeakPicker, SnOfAWeakLineMatchesItsNoise) {
    // A weak line hardly widens the amplitude spread of its window, so the estimate holds the
    // noise: level 10 and width sqrt(2 ln 2) sigma (a little more from the smoothing).
    SpectrumRecord r = syntheticSpectrum(kPoints, 10.0, 1.0, {{301.0, 5.0, 20.0, false}});
    ASSERT_EQ(pickPeaks(r, optionsFor(300.0, 303.0, 17.0, 15.0)), 1);
    const double sn = 20.0 / std::sqrt(2.0 * std::log(2.0));
    EXPECT_NEAR(r.peaks[0].sn, sn, 0.2 * sn);
}

TEST(PeakPicker, SnOfAPeakIsMeasuredInItsThreeMzWindow) {
    SpectrumRecord r = syntheticSpectrum(kPoints, 10.0, 1.0, {{500.0, 5.0, 300.0, false}});
    ASSERT_EQ(pickPeaks(r, optionsFor(490.0, 510.0, 40.0, 25.0)), 1);
    // 500 lies in the window [499, 502] (the fourth of ceil(20 / 3) = 7 windows); its
    // points run from the nearest point of 502 to the nearest point of 499.
    const auto first = static_cast<std::size_t>(std::llround(pointOfMz(r, 502.0)));
    const auto last = static_cast<std::size_t>(std::llround(pointOfMz(r, 499.0)));
    std::vector<float> window(r.samples.begin() + first, r.samples.begin() + last + 1);
    double width = 0.0;
    const double level = CalculateThrashNoise_RP(window.data(), static_cast<int>(window.size()), &width);
    EXPECT_DOUBLE_EQ(r.peaks[0].sn, (r.peaks[0].abundance - level) / width);
}

TEST(PeakPicker, GivenNoiseSetsTheSn) {
    SpectrumRecord r = smallSpectrum({0, 1, 2, 9, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    r.snOverride = 1;
    r.snSigma = 2.0;
    r.snBaseline = 1.0;
    AssignAllPeaks(r, 1, {3});
    ASSERT_EQ(r.peakCount, 1);
    EXPECT_EQ(r.peaks[0].abundance, 9.0); // symmetric neighbours: the vertex is the sample
    CalculateSignalToNoiseThrashStyle(r);
    EXPECT_EQ(r.peaks[0].sn, 4.0);
}

TEST(PeakPicker, NarrowRangeHasOneWindowEndingAtItsHighMz) {
    SpectrumRecord r = syntheticSpectrum(kPoints, 10.0, 1.0, {{500.0, 5.0, 300.0, false}});
    AssignAllPeaks(r, 1, {static_cast<std::int64_t>(std::llround(pointOfMz(r, 500.0)))});
    // Range [500.5, 501]: one window, [498, 501], which holds the peak at 500.
    r.pickStartMz = 500.5;
    r.pickEndMz = 501.0;
    CalculateSignalToNoiseThrashStyle(r);
    EXPECT_GT(r.peaks[0].sn, 10.0);
    // Range [501, 510]: the peak lies in no window and keeps -1.
    r.pickStartMz = 501.0;
    r.pickEndMz = 510.0;
    r.peaks[0].sn = -1.0;
    CalculateSignalToNoiseThrashStyle(r);
    EXPECT_EQ(r.peaks[0].sn, -1.0);
}

TEST(PeakPicker, SmoothedRiseFinderCases) {
    struct Case {
        const char* name;
        std::vector<float> y;
        double tp;
        double tn;
        std::vector<std::int64_t> apexes;
        float minWidth = 3.0f;
    };
    const std::vector<Case> cases = {
        {"clean peak", {0, 0, 1, 4, 9, 4, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 5, 2, {4}},
        {"flat top is no apex", {0, 0, 1, 4, 9, 9, 4, 1, 0, 0, 0, 0, 0, 0, 0, 0}, 5, 2, {}},
        {"apex not above tp", {0, 0, 1, 4, 9, 4, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 9, 2, {}},
        {"rise below tn dropped", {0, 0, 1, 4, 9, 4, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 5, 10, {}},
        // The width runs from the scan position to the valley: 5 points here.
        {"narrower than the minimum width", {0, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 5, 2, {}, 6.0f},
        {"as wide as the minimum width", {0, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 5, 2, {4}, 5.0f},
        // Within three points of the region end the width and rise tests do not apply.
        {"narrow near the end kept", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 0}, 5, 20, {11}},
        {"apex on the region end", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 4, 9, 12, 14, 15}, 5, 2, {}},
        {"two peaks", {0, 1, 5, 9, 5, 1, 0, 0, 2, 6, 11, 6, 2, 0, 0, 0, 0, 0, 0, 0}, 5, 2, {3, 10}},
    };
    for (const Case& c : cases) {
        const SpectrumRecord r = smallSpectrum(c.y);
        PeakIndexLists lists;
        std::int64_t count = -1;
        const auto last = static_cast<std::int64_t>(c.y.size()) - 1;
        FindTrevPeakIndexesOldAndNew(r, 0, last, &count, lists, c.tp, c.tn, 2, c.minWidth);
        ASSERT_EQ(lists.size(), 3u) << c.name;
        EXPECT_EQ(lists[2], c.apexes) << c.name;
        EXPECT_EQ(count, static_cast<std::int64_t>(c.apexes.size())) << c.name;
        // The finder that takes one apex at a time finds the same.
        PeakIndexLists single;
        count = -1;
        FindTrevPeakIndexes2(r, 0, last, &count, single, c.tp, c.tn, 1, c.minWidth);
        ASSERT_EQ(single.size(), 2u) << c.name;
        EXPECT_EQ(single[1], c.apexes) << c.name;
        EXPECT_EQ(count, static_cast<std::int64_t>(c.apexes.size())) << c.name;
    }
}

TEST(PeakPicker, OneApexAtATimeWalksTheSameScan) {
    const SpectrumRecord r =
        syntheticSpectrum(kPoints, 10.0, 1.0,
                          {{400.0, 5.0, 300.0, false}, {450.0, 4.0, 60.0, true}, {500.0, 6.0, 150.0, false}});
    const auto first = static_cast<std::int64_t>(pointOfMz(r, 520.0));
    const auto last = static_cast<std::int64_t>(pointOfMz(r, 380.0));
    PeakIndexLists lists;
    FindTrevPeakIndexesOldAndNew(r, first, last, nullptr, lists, 13.0, 11.0, 0, kDefaultPeakMinWidth);
    ASSERT_GE(lists[0].size(), 3u); // the lines and some noise

    std::vector<std::int64_t> apexes;
    std::int64_t scan = first;
    for (std::int64_t a; (a = FindPeakIndexScaledAbundance(r, scan, first, last, 13.0, 11.0, 3.0)) >= 0;) {
        EXPECT_GT(scan, a); // the scan goes on past the apex
        apexes.push_back(a);
    }
    EXPECT_EQ(apexes, lists[0]);
    // Once the region is done, it stays done.
    EXPECT_EQ(FindPeakIndexScaledAbundance(r, scan, first, last, 13.0, 11.0, 3.0), -1);
    // A region outside the samples holds nothing.
    scan = 0;
    EXPECT_EQ(FindPeakIndexScaledAbundance(r, scan, kPoints + 10, kPoints + 20, 13.0, 11.0, 3.0), -1);
}

TEST(PeakPicker, WholeRegionScanFindsWhatThePointByPointScanFinds) {
    // The whole-region finder reads the rises and falls from bits worked out 4,096 points at
    // a time; the one-apex-at-a-time finder walks point by point. Lengths around the word
    // and the block of bits, odd ones among them; regions that end at the data's end (where
    // the smoothing reads past it as 0) or just before it; thresholds at and below 0; a rise
    // longer than a block; flat stretches, negative samples and not-a-number. From 262,144
    // points the whole-region scan runs in blocks on the pool, joined where the scan from
    // before meets a block's own scan.
    struct Case {
        const char* name;
        int length;
        double tp;
        double tn;
        double minWidth;
    };
    const Case cases[] = {{"tiny", 5, 1.0, 0.5, 3.0},
                          {"one word less one", 63, 11.0, 10.5, 3.0},
                          {"one word", 64, 11.0, 10.5, 3.0},
                          {"one word and one", 65, 11.0, 10.5, 0.0},
                          {"block less one", 4095, 11.0, 10.5, 3.0},
                          {"block and one", 4097, 12.0, 0.0, 3.0},
                          {"odd, long", 20001, 11.0, -1.0, 7.0},
                          {"even, long", 30000, 10.0, 10.0, 2.0},
                          {"a million, odd: in blocks on the pool", 1048577, 11.0, 10.5, 3.0}};
    for (const Case& c : cases) {
        peaks_test::NormalSource source(static_cast<std::uint64_t>(c.length) * 31u + 1u);
        std::vector<float> y(static_cast<std::size_t>(c.length));
        for (std::size_t i = 0; i < y.size(); ++i) {
            double v = 10.0 + source.next();
            if (i % 211 < 6)
                v += 40.0 * std::exp(-std::pow(static_cast<double>(i % 211) - 2.5, 2.0));
            if (i % 97 == 50)
                v = -3.0;
            if (i % 389 >= 200 && i % 389 < 204)
                v = 12.0; // a flat stretch
            y[i] = static_cast<float>(v);
        }
        if (c.length > 9000) {
            // A rise over 6,000 points and its fall, then a sample that is not a number.
            for (std::size_t i = 1000; i < 7000; ++i)
                y[i] = static_cast<float>(20.0 + 0.01 * static_cast<double>(i - 1000));
            for (std::size_t i = 7000; i < 8000; ++i)
                y[i] = static_cast<float>(80.0 - 0.05 * static_cast<double>(i - 7000));
            y[8500] = std::nanf("");
        }
        const SpectrumRecord r = smallSpectrum(y);
        const auto last = static_cast<std::int64_t>(y.size()) - 1;
        for (const auto& [from, to] : std::vector<std::pair<std::int64_t, std::int64_t>>{
                 {0, last}, {1, last - 1}, {0, last - 2}, {last / 3, last - 3}, {last / 2 + 1, last - 70}}) {
            if (from > to)
                continue;
            PeakIndexLists whole;
            PeakIndexLists single;
            FindTrevPeakIndexesOldAndNew(r, from, to, nullptr, whole, c.tp, c.tn, 0, c.minWidth);
            FindTrevPeakIndexes2(r, from, to, nullptr, single, c.tp, c.tn, 0, c.minWidth);
            EXPECT_EQ(whole[0], single[0]) << c.name << " " << from << ".." << to;
        }
    }
}

TEST(PeakPicker, PickOnThePoolGivesTheOneThreadPick) {
    // The S/N windows are measured on the pool from 65,536 window samples on: the same peaks,
    // to the bit, as on one thread, for a fixture of a few lines and for spectra of about a
    // million points with many lines (odd length included).
    struct Case {
        int points;
        int lines;
        double from;
        double to;
    };
    for (const Case& c : {Case{kPoints, 3, 380.0, 520.0}, Case{1 << 20, 400, 150.0, 1500.0},
                          Case{1000003, 250, 200.0, 900.0}}) {
        std::vector<Line> lines;
        for (int k = 0; k < c.lines; ++k)
            lines.push_back({c.from + 2.0 + (c.to - c.from - 4.0) * (k + 0.5) / c.lines, 4.0 + k % 3,
                             30.0 + 7.0 * (k % 50), k % 4 == 0});
        const SpectrumRecord source = syntheticSpectrum(c.points, 10.0, 1.0, lines, 11);
        const PeakPickOptions o = optionsFor(c.from, c.to, 14.0, 12.0);
        SpectrumRecord one = source;
        {
            const thr::ScopedThreadCap cap(1);
            pickPeaks(one, o);
        }
        ASSERT_GE(one.peakCount, c.lines) << c.points;
        for (const int workers : thr::kTestedWorkerCounts) {
            SCOPED_TRACE(testing::Message() << c.points << " points, " << workers << " workers");
            const thr::ScopedProcessorCount processors(workers);
            SpectrumRecord pooled = source;
            pickPeaks(pooled, o);
            ASSERT_EQ(pooled.peakCount, one.peakCount);
            for (int k = 0; k < one.peakCount; ++k) {
                const PeakRecord& a = one.peaks[static_cast<std::size_t>(k)];
                const PeakRecord& b = pooled.peaks[static_cast<std::size_t>(k)];
                EXPECT_EQ(a.position, b.position);
                EXPECT_EQ(a.abundance, b.abundance);
                EXPECT_EQ(a.mz, b.mz);
                EXPECT_EQ(a.sn, b.sn) << " peak " << k;
                EXPECT_EQ(a.fwhm, b.fwhm);
            }
        }
    }
}

TEST(PeakPicker, RelativeAbundanceIsAPercentOfTheLargest) {
    SpectrumRecord r = smallSpectrum(std::vector<float>(8, 0.0f));
    r.peaks = sig::Array<PeakRecord>::zeros(3);
    r.peakCount = 3;
    const double abundances[] = {50.0, 200.0, 20.0};
    for (std::size_t k = 0; k < 3; ++k)
        r.peaks[k].abundance = abundances[k];
    CalculateRelativeAbundance(r);
    EXPECT_EQ(r.peaks[0].relAbundance, 25.0);
    EXPECT_EQ(r.peaks[1].relAbundance, 100.0);
    EXPECT_EQ(r.peaks[2].relAbundance, 10.0);
    // A list whose largest abundance is 0 gets 0, not 0/0.
    for (PeakRecord& p : r.peaks)
        p.abundance = 0.0;
    CalculateRelativeAbundance(r);
    for (const PeakRecord& p : r.peaks)
        EXPECT_EQ(p.relAbundance, 0.0);
}

TEST(PeakPicker, SimpleFinderCases) {
    const SpectrumRecord r = smallSpectrum({3, 1, 5, 9, 5, 0, 7, 8, 7, 1, 4, 6, 6, 4, 0, 9});
    PeakIndexLists lists;
    FindTrevPeakIndexes(r, 0, 15, nullptr, lists, 6.0, 2.0, 0);
    // 9 at 3 and 8 at 7 qualify; 7 at 6 has a neighbour below the noise threshold; the equal
    // pair 6, 6 is no apex; 9 on the last point is the region's end.
    EXPECT_EQ(lists[0], (std::vector<std::int64_t>{3, 7}));
}

TEST(PeakPicker, FindsNothingInAnInvertedRangeOrPastTheData) {
    SpectrumRecord r = syntheticSpectrum(kPoints, 10.0, 1.0, {{500.0, 5.0, 300.0, false}});
    EXPECT_EQ(pickPeaks(r, optionsFor(600.0, 400.0, 40.0, 25.0)), 0);
    EXPECT_EQ(r.peakCount, 0);
    EXPECT_EQ(r.peaks.size(), 0u);
    // A range below the lowest m/z of the data lies past the last point.
    EXPECT_EQ(pickPeaks(r, optionsFor(1.0, 20.0, 40.0, 25.0)), 0);
}

TEST(PeakPicker, PeaksAtTheEdgesOfTheDataStayInsideTheSamples) {
    // A peak rising into the last point and one whose flank runs off the first point: the
    // scan and the width walks never leave the samples (the sanitizer run checks it).
    std::vector<float> y(64, 1.0f);
    for (int i = 0; i < 4; ++i)
        y[static_cast<std::size_t>(i)] = 50.0f - 5.0f * static_cast<float>(i) * static_cast<float>(i);
    y[1] = 60.0f;
    y[60] = 20.0f;
    y[61] = 40.0f;
    y[62] = 60.0f;
    y[63] = 80.0f;
    SpectrumRecord r = smallSpectrum(y, 64 * 5000.0);
    PeakPickOptions o = optionsFor(1.0, 100000.0, 10.0, 5.0);
    pickPeaks(r, o);
    EXPECT_EQ(r.pickLastIndex, 63);
    // The peak at point 1 is found; its lower flank never falls to half height.
    ASSERT_EQ(r.peakCount, 1);
    EXPECT_NEAR(r.peaks[0].position, 1.0, 0.5);
    EXPECT_EQ(r.peaks[0].fwhm, 0.0);
    EXPECT_EQ(r.peaks[0].resolvingPower, -1.0);
}

TEST(PeakPicker, NotchesLeaveTheirPointsOut) {
    SpectrumRecord r = syntheticSpectrum(
        kPoints, 10.0, 1.0,
        {{400.0, 5.0, 300.0, false}, {450.0, 5.0, 300.0, false}, {500.0, 5.0, 300.0, false}});
    PeakPickOptions o = optionsFor(380.0, 520.0, 40.0, 25.0);
    o.useExclude = true;
    o.notches = {{440.0, 460.0}};
    ASSERT_EQ(pickPeaks(r, o), 2);
    EXPECT_NEAR(r.peaks[0].mz, 400.0, 0.01);
    EXPECT_NEAR(r.peaks[1].mz, 500.0, 0.01);
    o.notches = {{490.0, 510.0}, {390.0, 410.0}};
    ASSERT_EQ(pickPeaks(r, o), 1);
    EXPECT_NEAR(r.peaks[0].mz, 450.0, 0.01);
}

} // namespace
