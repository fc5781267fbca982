// The profile picker on data points: the index interpolation of the workers, the pick of a
// whole window with the apex taken to m/z by the calibration law, and the threaded pick by
// regions, which must not depend on the number of workers.
#include "peaks/profile_picker_forms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "peaks/tests/peaks_test_support.h"

namespace {

using peaks_test::Line;
using peaks_test::syntheticSpectrum;

// ---------------------------------------------------------------- Interp_midpoint_thread

TEST(ProfilePickerForms, InterpolatesTheIndexOfALevelBetweenTwoSamples) {
    const float y[] = {0.0f, 10.0f, 30.0f, 30.0f, 5.0f, 2.0f};
    struct Case {
        std::int64_t i;
        double v;
        double expected; // numpy.interp over the two samples
    };
    const Case cases[] = {
        {1, 5.0, 0.5},               // rising
        {1, 7.3, 0.73},              //
        {2, 20.0, 1.5},              //
        {2, 25.0, 1.75},             //
        {2, 10.0, 1.0},              // the level lies on sample i - 1
        {2, 30.0, 2.0},              // the level lies on sample i
        {3, 30.0, 2.0},              // equal neighbours: i - 1, no division by zero
        {3, 12.0, 2.0},              //
        {4, 17.5, 3.5},              // falling
        {4, 30.0, 3.0},              //
        {4, 5.0, 4.0},               //
        {5, 3.0, 4.666666666666667}, //
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Interp_midpoint_thread(c.i, c.v, y), c.expected, 1e-12) << "i " << c.i << " v " << c.v;
}

// ---------------------------------------------------------------- FindProfilePeaks

// Lines at known m/z on noise 10 +- 0.5, 524288 points.
const std::vector<Line> kLines = {{320.0, 5.0, 400.0},
                                  {410.37, 4.0, 900.0},
                                  {555.5, 6.0, 250.0},
                                  {612.2, 5.0, 1200.0},
                                  {780.05, 7.0, 300.0}};

SpectrumRecord linesSpectrum() {
    return syntheticSpectrum(524288, 10.0, 0.5, kLines);
}

IndexPickOptions pointWindow(std::int64_t start, std::int64_t end) {
    IndexPickOptions o;
    o.startPoint = start;
    o.endPoint = end;
    o.apexThreshold = 100.0f;
    o.riseThreshold = 50.0f;
    o.minWidth = 3.0;
    return o;
}

TEST(ProfilePickerForms, FindsTheLinesByPointAndTakesTheApexToMzByTheLaw) {
    const SpectrumRecord r = linesSpectrum();
    const auto start = static_cast<std::int64_t>(peaks_test::pointOfMz(r, 900.0));
    const auto end = static_cast<std::int64_t>(peaks_test::pointOfMz(r, 250.0));
    PointAxisWorkspace ws;
    RecordingSink sink;
    const IndexPickResult result = FindProfilePeaks(r, pointWindow(start, end), ws, sink);
    EXPECT_TRUE(sink.messages.empty());
    EXPECT_FALSE(result.refused);
    ASSERT_EQ(result.peaks.size(), kLines.size());

    // The reached picker on the same heights against their m/z: the scan runs the other way
    // (m/z rises as the point falls), so the window is handed to it turned round.
    std::vector<float> y;
    std::vector<double> x;
    for (std::int64_t p = end; p >= start; --p) {
        y.push_back(r.samples[static_cast<std::size_t>(p)]);
        x.push_back(SPt_tomass(static_cast<double>(p), r));
    }
    ProfilePickOptions reached;
    reached.searchStart = 0.0;
    reached.searchEnd = 1e6;
    reached.apexThreshold = 100.0f;
    reached.riseThreshold = 50.0f;
    reached.minWidth = 3.0;
    const std::vector<ProfilePeak> onMz = pickProfilePeaks(y, x, {}, reached);
    ASSERT_EQ(onMz.size(), kLines.size());

    for (std::size_t k = 0; k < kLines.size(); ++k) {
        const ProfilePeak& p = result.peaks[k];
        const ProfilePeak& q = onMz[k];
        // By ascending m/z, each line once.
        EXPECT_NEAR(SMass_toPt(p.mz, r), peaks_test::pointOfMz(r, kLines[k].mz), 0.05) << k;
        EXPECT_NEAR(p.mz, q.mz, 1e-6) << k;
        EXPECT_DOUBLE_EQ(p.height, q.height) << k;
        EXPECT_NEAR(p.height, kLines[k].height + 10.0, 0.03 * kLines[k].height) << k;
        EXPECT_DOUBLE_EQ(p.mz, SPt_tomass(p.position, r)) << k;
        EXPECT_NEAR(p.position, static_cast<double>(p.apex), 0.5) << k;
        // The width between the half-height samples, in m/z; about the line's width in points.
        EXPECT_DOUBLE_EQ(p.fwhm, std::fabs(SPt_tomass(static_cast<double>(p.left), r) -
                                           SPt_tomass(static_cast<double>(p.right), r)))
            << k;
        const double step = std::fabs(SPt_tomass(static_cast<double>(p.apex), r) -
                                      SPt_tomass(static_cast<double>(p.apex + 1), r));
        EXPECT_NEAR(p.fwhm / step, kLines[k].fwhmPoints, 1.5) << k;
        EXPECT_EQ(p.sn, -1.0) << k; // no S/N array
    }
    // The scan went up the points: the list, by ascending m/z, runs down them.
    for (std::size_t k = 1; k < result.peaks.size(); ++k)
        EXPECT_GT(result.peaks[k - 1].apex, result.peaks[k].apex);

    // A second pick on the same workspace gives the same list.
    const IndexPickResult again = FindProfilePeaks(r, pointWindow(start, end), ws, sink);
    ASSERT_EQ(again.peaks.size(), result.peaks.size());
    for (std::size_t k = 0; k < again.peaks.size(); ++k)
        EXPECT_EQ(again.peaks[k].position, result.peaks[k].position);
}

// ---------------------------------------------------------------- the pick on point numbers

// The pick against the point numbers without an array gives what the profile picker gives
// against the array 0, 1, 2, ..., to the bit, whatever the window: whole, fractional, cut
// inside the data, past it, empty or not a number; with and without an S/N array.
TEST(ProfilePickerForms, ThePickOnPointNumbersIsThePickAgainstThePointAxis) {
    const SpectrumRecord r = linesSpectrum();
    const auto from = static_cast<std::size_t>(peaks_test::pointOfMz(r, 900.0));
    const auto to = static_cast<std::size_t>(peaks_test::pointOfMz(r, 250.0));
    const std::span<const float> y(r.samples.data() + from, to - from + 1);
    std::vector<double> axis(y.size());
    for (std::size_t i = 0; i < axis.size(); ++i)
        axis[i] = static_cast<double>(i);
    std::vector<float> sn(y.begin(), y.end());
    for (float& v : sn)
        v /= 3.0f;
    const double n = static_cast<double>(y.size());
    const double nan = std::nan("");
    struct Window {
        double start;
        double end;
    };
    const Window windows[] = {{0.0, n},         {0.0, n + 50.0}, {0.4, n - 0.6},   {1234.5, 9000.7},
                              {-20.0, 30000.0}, {n - 2.0, n},    {5000.0, 5000.0}, {6000.0, 5000.0},
                              {0.0, -3.0},      {0.0, 1e300},    {0.0, nan},       {nan, n}};
    for (const bool withSn : {false, true}) {
        for (const Window& w : windows) {
            ProfilePickOptions o;
            o.searchStart = w.start;
            o.searchEnd = w.end;
            o.apexThreshold = 13.0f;
            o.riseThreshold = 12.0f;
            o.minWidth = 3.0;
            const std::span<const float> s = withSn ? std::span<const float>(sn) : std::span<const float>();
            const std::vector<ProfilePeak> expected = pickProfilePeaks(y, axis, s, o);
            const std::vector<ProfilePeak> got = pickProfilePeaksOnPoints(y, s, o);
            ASSERT_EQ(got.size(), expected.size()) << w.start << " " << w.end;
            for (std::size_t k = 0; k < got.size(); ++k) {
                EXPECT_EQ(got[k].apex, expected[k].apex);
                EXPECT_EQ(got[k].left, expected[k].left);
                EXPECT_EQ(got[k].right, expected[k].right);
                EXPECT_EQ(std::bit_cast<std::uint64_t>(got[k].height),
                          std::bit_cast<std::uint64_t>(expected[k].height));
                EXPECT_EQ(std::bit_cast<std::uint64_t>(got[k].mz),
                          std::bit_cast<std::uint64_t>(expected[k].mz));
                EXPECT_EQ(std::bit_cast<std::uint64_t>(got[k].position),
                          std::bit_cast<std::uint64_t>(expected[k].position));
                EXPECT_EQ(std::bit_cast<std::uint64_t>(got[k].fwhm),
                          std::bit_cast<std::uint64_t>(expected[k].fwhm));
                EXPECT_EQ(std::bit_cast<std::uint64_t>(got[k].sn),
                          std::bit_cast<std::uint64_t>(expected[k].sn));
            }
        }
    }
    // The full window finds the five lines; two points give nothing.
    ProfilePickOptions o;
    o.searchEnd = n;
    o.apexThreshold = 100.0f;
    o.riseThreshold = 50.0f;
    o.minWidth = 3.0;
    EXPECT_EQ(pickProfilePeaksOnPoints(y, {}, o).size(), kLines.size());
    EXPECT_TRUE(pickProfilePeaksOnPoints(y.first(2), {}, o).empty());
}

TEST(ProfilePickerForms, TakesTheSnFromTheRecordsSnArrayAndThresholdsRelativeToTheMaximum) {
    SpectrumRecord r = linesSpectrum();
    r.snArray = sig::FloatArray::zeros(r.samples.size());
    for (std::size_t i = 0; i < r.samples.size(); ++i)
        r.snArray[i] = r.samples[i] / 4.0f;
    IndexPickOptions o = pointWindow(static_cast<std::int64_t>(peaks_test::pointOfMz(r, 900.0)),
                                     static_cast<std::int64_t>(peaks_test::pointOfMz(r, 250.0)));
    // 40 % of 1210: only the two largest lines.
    o.relative = true;
    o.maxAbundance = 1210.0f;
    o.apexThreshold = 40.0f;
    o.riseThreshold = 10.0f;
    PointAxisWorkspace ws;
    RecordingSink sink;
    const IndexPickResult result = FindProfilePeaks(r, o, ws, sink);
    ASSERT_EQ(result.peaks.size(), 2u);
    EXPECT_NEAR(result.peaks[0].mz, 410.37, 1e-3);
    EXPECT_NEAR(result.peaks[1].mz, 612.2, 1e-3);
    for (const ProfilePeak& p : result.peaks)
        EXPECT_DOUBLE_EQ(p.sn, static_cast<double>(r.snArray[p.apex]) * p.height / r.samples[p.apex]);
}

TEST(ProfilePickerForms, RefusesAWindowWithoutThreePointsOfData) {
    const SpectrumRecord r = linesSpectrum();
    const std::int64_t n = r.pointCount;
    struct Case {
        const char* what;
        std::int64_t start;
        std::int64_t end;
        bool refused;
    };
    const Case cases[] = {
        {"start past the data", n, n + 100, true},
        {"start on the point after the last", n, n, true},
        {"end before start", 5000, 4000, true},
        {"two points", 5000, 5001, true},
        {"two points left at the end of the data", n - 2, n + 50, true},
        {"three points", 5000, 5002, false},
        {"end past the data: cut to the last sample", n - 1000, n + 1000, false},
        {"start below 0: from point 0", -50, 1000, false},
    };
    for (const Case& c : cases) {
        PointAxisWorkspace ws;
        RecordingSink sink;
        const IndexPickResult result = FindProfilePeaks(r, pointWindow(c.start, c.end), ws, sink);
        EXPECT_EQ(result.refused, c.refused) << c.what;
        if (c.refused) {
            ASSERT_EQ(sink.messages.size(), 1u) << c.what;
            EXPECT_EQ(sink.messages[0].title, "Operator Error");
            EXPECT_EQ(sink.messages[0].text, "Incorrect Mass Range");
            EXPECT_TRUE(result.peaks.empty()) << c.what;
        } else {
            EXPECT_TRUE(sink.messages.empty()) << c.what;
        }
    }
}

// ---------------------------------------------------------------- FindPeaksThread

// A noisy spectrum of 524288 points with about 2400 lines between m/z 130 and 880, one every
// 55 points, heights from 3 to 1000 times the noise deviation (log-uniform), widths 3.5 to 8
// points.
struct ManyLines {
    SpectrumRecord record;
    std::int64_t start = 0; // window in points
    std::int64_t end = 0;
    std::vector<Line> lines;
};

const ManyLines& manyLines() {
    static const ManyLines m = [] {
        ManyLines s;
        const SpectrumRecord plain = syntheticSpectrum(524288, 0.0, 0.0, {});
        s.start = static_cast<std::int64_t>(peaks_test::pointOfMz(plain, 900.0));
        s.end = static_cast<std::int64_t>(peaks_test::pointOfMz(plain, 120.0));
        std::uint64_t state = 0x9e3779b97f4a7c15ULL;
        const auto uniform = [&state] {
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            return static_cast<double>(state >> 11) / 9007199254740992.0;
        };
        for (double p = static_cast<double>(s.start) + 200.0; p < static_cast<double>(s.end) - 200.0;
             p += 55.0) {
            Line l;
            l.mz = SPt_tomass(p + uniform(), plain);
            l.height = 3.0 * std::pow(1000.0 / 3.0, uniform());
            l.fwhmPoints = 3.5 + 4.5 * uniform();
            s.lines.push_back(l);
        }
        s.record = syntheticSpectrum(524288, 10.0, 1.0, s.lines, 11);
        return s;
    }();
    return m;
}

ThreadedPickOptions threaded(const ManyLines& m, int workers) {
    ThreadedPickOptions o;
    o.startPoint = m.start;
    o.endPoint = m.end;
    o.snWidth = 5.0;
    o.snRatio = 3.0;
    o.shoulderThreshold = 2.0;
    o.minWidth = 3.0;
    o.workers = workers;
    return o;
}

bool samePeak(const ProfilePeak& a, const ProfilePeak& b) {
    return a.apex == b.apex && a.left == b.left && a.right == b.right && a.position == b.position &&
           a.height == b.height && a.mz == b.mz && a.fwhm == b.fwhm && a.sn == b.sn;
}

TEST(ProfilePickerForms, TheThreadedPickDoesNotDependOnTheNumberOfWorkers) {
    const ManyLines& m = manyLines();
    ASSERT_GT(m.lines.size(), 2000u);
    ThreadedPickWorkspace one;
    RecordingSink sink;
    const std::vector<ProfilePeak> single = FindPeaksThread(m.record, threaded(m, 1), one, sink);
    EXPECT_TRUE(sink.messages.empty());
    // The lines and the larger noise bumps: thousands of peaks, by ascending m/z.
    ASSERT_GT(single.size(), 1500u);
    for (std::size_t k = 1; k < single.size(); ++k)
        ASSERT_LT(single[k - 1].mz, single[k].mz) << k; // each peak once

    // The regions: consecutive, at least three points, half the S/N width of m/z each
    // (to within a point) but for the last, which takes a shorter remainder; no apex on a
    // region's edge.
    const std::vector<PickRegion>& regions = one.regions;
    ASSERT_GT(regions.size(), 200u);
    EXPECT_EQ(regions.front().start, m.start);
    EXPECT_EQ(regions.back().end, m.end);
    for (std::size_t k = 0; k < regions.size(); ++k) {
        const PickRegion& g = regions[k];
        EXPECT_EQ(g.number, static_cast<int>(k) + 1);
        EXPECT_GE(g.end - g.start + 1, 3);
        if (k > 0) {
            EXPECT_EQ(g.start, regions[k - 1].end + 1);
        }
        // The m/z from the region's first point to its last, and to the point after it.
        const double mzStart = SPt_tomass(static_cast<double>(g.start), m.record);
        const double inside = mzStart - SPt_tomass(static_cast<double>(g.end), m.record);
        const double upToNext = mzStart - SPt_tomass(static_cast<double>(g.end + 1), m.record);
        if (k + 1 < regions.size()) {
            EXPECT_LT(inside, 2.5) << k;
            EXPECT_GE(upToNext, 2.5) << k;
        } else {
            EXPECT_LT(inside - 2.5, 3.0 * (upToNext - inside)) << k;
        }
        for (const ProfilePeak& p : g.peaks) {
            EXPECT_GT(static_cast<std::int64_t>(p.apex), g.start);
            EXPECT_LT(static_cast<std::int64_t>(p.apex), g.end);
            // The vertex lies between the apex's neighbours: the last points of a region are
            // not taken for a run of their own, whose parabola would sit on a flank.
            EXPECT_LE(std::fabs(p.position - static_cast<double>(p.apex)), 0.5) << p.apex;
        }
    }

    for (const int workers : {2, 6, 8}) {
        ThreadedPickWorkspace ws;
        const std::vector<ProfilePeak> many = FindPeaksThread(m.record, threaded(m, workers), ws, sink);
        ASSERT_EQ(many.size(), single.size()) << workers << " workers";
        for (std::size_t k = 0; k < many.size(); ++k)
            ASSERT_TRUE(samePeak(many[k], single[k])) << workers << " workers, peak " << k;
        // Run again on the same workspace.
        const std::vector<ProfilePeak> again = FindPeaksThread(m.record, threaded(m, workers), ws, sink);
        ASSERT_EQ(again.size(), single.size());
        for (std::size_t k = 0; k < again.size(); ++k)
            ASSERT_TRUE(samePeak(again[k], single[k])) << workers << " workers again, peak " << k;
    }
    EXPECT_TRUE(sink.messages.empty());
}

TEST(ProfilePickerForms, TheThreadedPickAgreesWithTheWholeWindowPickAwayFromRegionEdges) {
    const ManyLines& m = manyLines();
    ThreadedPickWorkspace ws;
    RecordingSink sink;
    const std::vector<ProfilePeak> byRegions = FindPeaksThread(m.record, threaded(m, 4), ws, sink);

    // The whole window at once with thresholds below every region's.
    IndexPickOptions o;
    o.startPoint = m.start;
    o.endPoint = m.end;
    o.apexThreshold = 11.0f;
    o.riseThreshold = 10.5f;
    o.minWidth = 3.0;
    PointAxisWorkspace axis;
    const IndexPickResult whole = FindProfilePeaks(m.record, o, axis, sink);
    ASSERT_TRUE(sink.messages.empty());

    // Every line well above the noise and well inside its region is the same peak in both:
    // the run structure has settled by then, and only the thresholds and the width rule differ.
    std::size_t compared = 0;
    for (const PickRegion& g : ws.regions) {
        for (const ProfilePeak& p : g.peaks) {
            if (p.height < 200.0 || static_cast<std::int64_t>(p.apex) < g.start + 60 ||
                static_cast<std::int64_t>(p.apex) > g.end - 15)
                continue;
            const auto at = std::find_if(whole.peaks.begin(), whole.peaks.end(),
                                         [&p](const ProfilePeak& q) { return q.apex == p.apex; });
            ASSERT_NE(at, whole.peaks.end()) << "apex " << p.apex;
            EXPECT_EQ(at->position, p.position);
            EXPECT_EQ(at->height, p.height);
            EXPECT_EQ(at->mz, p.mz);
            EXPECT_EQ(at->left, p.left);
            EXPECT_EQ(at->right, p.right);
            // Between the interpolated crossings the width is within a point of the sampled one.
            const double step = std::fabs(SPt_tomass(static_cast<double>(p.apex), m.record) -
                                          SPt_tomass(static_cast<double>(p.apex + 1), m.record));
            EXPECT_NEAR(p.fwhm, at->fwhm, 1.01 * step);
            EXPECT_NEAR(p.sn, (p.height - g.noiseLevel) / g.noiseWidth, 1e-9 * p.sn);
            ++compared;
        }
    }
    EXPECT_GT(compared, 300u);
}

TEST(ProfilePickerForms, TheWorkersWidthIsReadBetweenInterpolatedCrossings) {
    // One line, hand-made: 20 points, the region the whole window.
    const std::vector<float> y = {10, 10.5f, 9.5f,  10,   11, 20,    60,   100, 70,    30,
                                  14, 10,    10.5f, 9.5f, 10, 10.2f, 9.8f, 10,  10.1f, 9.9f};
    const SpectrumRecord r = peaks_test::smallSpectrum(y, 1000.0);
    ThreadedPickOptions o;
    o.startPoint = 0;
    o.endPoint = 19;
    o.snWidth = 1e9; // one region
    o.snRatio = 3.0;
    o.shoulderThreshold = 2.0;
    ThreadedPickWorkspace ws;
    RecordingSink sink;
    const std::vector<ProfilePeak> peaks = FindPeaksThread(r, o, ws, sink);
    ASSERT_EQ(ws.regions.size(), 1u);
    ASSERT_EQ(peaks.size(), 1u);
    const ProfilePeak& p = peaks[0];
    EXPECT_EQ(p.apex, 7u);
    // Half of 100 is crossed between points 5 and 6 (20 -> 60) and 8 and 9 (70 -> 30):
    // 5.75 and 8.5.
    EXPECT_EQ(p.left, 6u);
    EXPECT_EQ(p.right, 9u);
    EXPECT_NEAR(p.fwhm, std::fabs(SPt_tomass(8.5, r) - SPt_tomass(5.75, r)), 1e-9);
    // The vertex of the parabola through 60, 100, 70.
    const double t = -(70.0 - 60.0) / 2.0 / (2.0 * ((70.0 + 60.0) / 2.0 - 100.0));
    EXPECT_NEAR(p.position, 7.0 + t, 1e-12);
    EXPECT_NEAR(p.height, 100.0 + (70.0 - 60.0) / 2.0 * t + ((70.0 + 60.0) / 2.0 - 100.0) * t * t, 1e-9);
    EXPECT_DOUBLE_EQ(p.mz, SPt_tomass(p.position, r));
    EXPECT_DOUBLE_EQ(p.sn, (p.height - ws.regions[0].noiseLevel) / ws.regions[0].noiseWidth);
}

TEST(ProfilePickerForms, EachWorkerMessageIsToldOnceForItsBadRegion) {
    const ManyLines& m = manyLines();
    const std::int64_t n = m.record.pointCount;
    struct Case {
        const char* what;
        std::int64_t start;
        std::int64_t end;
        std::string text;
        bool lastRegion; // the message comes from the last region (else from the first)
        bool otherPeaks; // the other regions still give peaks
    };
    const Case cases[] = {
        {"start past the data", n + 5, n + 4000,
         "Startpoint (" + std::to_string(n + 5) + ") exceeds datacount (" + std::to_string(n) + ").", false,
         false},
        {"end past the data", m.end - 20000, n + 10,
         "Endpoint (" + std::to_string(n + 10) + ") exceeds datacount (" + std::to_string(n) + ").", true,
         true},
        {"two points left at the end of the data", n - 2, n + 50,
         "Endpoint (" + std::to_string(n + 50) + ") exceeds datacount (" + std::to_string(n) + ").", false,
         false},
        {"end one point above start", 100000, 100001,
         "Endpoint (100001) must be 2 datapoints higher than startpoint (100000).", false, false},
        {"end before start", 100000, 90000,
         "Endpoint (90000) must be 2 datapoints higher than startpoint (100000).", false, false},
    };
    for (const Case& c : cases) {
        for (const int workers : {1, 6}) {
            ThreadedPickOptions o = threaded(m, workers);
            o.startPoint = c.start;
            o.endPoint = c.end;
            ThreadedPickWorkspace ws;
            RecordingSink sink;
            const std::vector<ProfilePeak> peaks = FindPeaksThread(m.record, o, ws, sink);
            ASSERT_EQ(sink.messages.size(), 1u) << c.what;
            const int module = c.lastRegion ? static_cast<int>(ws.regions.size()) : 1;
            EXPECT_EQ(sink.messages[0].title, "Operation Error in Module " + std::to_string(module))
                << c.what;
            EXPECT_EQ(sink.messages[0].text, c.text) << c.what;
            EXPECT_EQ(!peaks.empty(), c.otherPeaks) << c.what;
            if (c.otherPeaks) {
                EXPECT_GT(ws.regions.size(), 2u) << c.what;
            }
        }
    }
}

} // namespace
