// Opening and drawing spectrum windows: placement, decimation in every axis
// mode, the y units and ranges, the trace style, the window layout and the
// graph's read-outs.
#include "window_test_env.h"

#include "program/stand_ins.h"

#include "spectrum/calibration_law.h"

#include "platform/os/c_locale.h"
#include "platform/threads/parallel_ranges.h"
#include "platform/ui/events.h"
#include "platform/ui/user_input.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

using window_test::WindowTest;

namespace {

// The screen arrays are globals larger than the trace, of which only the first gScreenCount
// entries belong to the last drawing. The returned vector is a copy, so a test can keep it across
// a later redraw and compare.
std::vector<double> screenX() {
    return {gScreenX.begin(), gScreenX.begin() + gScreenCount};
}
std::vector<float> screenY() {
    return {gScreenY.begin(), gScreenY.begin() + gScreenCount};
}

class SpectrumWindowTest : public WindowTest {};

// The window is opened in slot 3 rather than 0, so that the place and the number shown must follow
// from the slot; the slot number is also what the PLOTPANEL_NUMBER control shows.
TEST_F(SpectrumWindowTest, OpensAtItsSlotPlaceAndShowsPointsOneToNMinusTwo) {
    SpectrumSlot& slot = open(3, window_test::transient());
    int top = 0;
    int left = 0;
    ui::getPanelTop(slot.panel, top);
    ui::getPanelLeft(slot.panel, left);
    EXPECT_EQ(top, 110);
    EXPECT_EQ(left, 52);

    std::string title;
    ui::getPanelTitle(slot.panel, title);
    EXPECT_EQ(title, "/data/synthetic.dat");
    EXPECT_EQ(text(slot.panel, PLOTPANEL_DPS), "10000");
    EXPECT_EQ(text(slot.panel, PLOTPANEL_NUMBER), "3");
    EXPECT_EQ(xAxisName(slot), "Time (msec)");
    EXPECT_EQ(slot.inUse, 1);
    EXPECT_EQ(slot.xAxisMode, 1);
    EXPECT_GT(slot.menuBar, 0);

    // Opening sets the range to [1, n - 1]; the first redraw lowers the end to n - 2.
    EXPECT_DOUBLE_EQ(slot.viewStart, 1.0);
    // With n points the displayed range ends at n - 2 while prevEnd still holds n - 1, the end
    // from before the first redraw. Code that compares the two has to expect this difference right
    // after opening.
    EXPECT_DOUBLE_EQ(slot.viewEnd, window_test::kPoints - 2.0);
    EXPECT_DOUBLE_EQ(slot.setEnd, window_test::kPoints - 2.0);
    EXPECT_DOUBLE_EQ(slot.prevEnd, window_test::kPoints - 1.0);
    EXPECT_FLOAT_EQ(slot.yMax, 50.0f);
    EXPECT_FLOAT_EQ(slot.yMin, -50.0f);

    // Time axis, 1520 points (two per pixel of the 760-pixel graph).
    EXPECT_EQ(gScreenCount, 1520);
    // The first point shown is 1, not 0, so the trace starts one sampling interval after zero: 1 /
    // (2 * bandwidth) seconds, times 1000 for msec.
    EXPECT_DOUBLE_EQ(gScreenX[0], 1.0 * 1000.0 / (2.0 * window_test::kBandwidth));
}

// Samples 5, -1, 7, 2, -3 on a graph 2 pixels wide.
class SmallDecimationTest : public WindowTest {
protected:
    // The three trailing 9s lie past every range used with this fixture (points 0 to 4 at most)
    // and exceed the real maximum 7, so a bin that reads too far shows up as a wrong maximum.
    SpectrumSlot& openSmall(int mode, double start, double end) {
        const float values[] = {5, -1, 7, 2, -3, 9, 9, 9};
        SpectrumSlot& slot =
            open(0, window_test::makeRecord(8, kDomainTransient, [&](int i) { return values[i]; }));
        // Opening has already drawn the record at the full graph width and in the mode of a
        // transient. Width, mode and view are therefore changed afterwards, and a second drawing
        // applies them.
        ui::setCtrlWidth(slot.panel, PLOTPANEL_GRAPH, 2);
        slot.xAxisMode = mode;
        slot.viewStart = start;
        slot.viewEnd = end;
        Update_Display(slot, 0);
        return slot;
    }
};

TEST_F(SmallDecimationTest, TwoWPointsAreDrawnOneByOne) {
    openSmall(0, 0.0, 3.0);
    // The limit is inclusive: points 0 to 3 are 3 - 0 + 1 = 4 points, exactly 2w for w = 2, so
    // they are still drawn unreduced and in their own order.
    EXPECT_EQ(screenX(), (std::vector<double>{0, 1, 2, 3}));
    EXPECT_EQ(screenY(), (std::vector<float>{5, -1, 7, 2}));
}

TEST_F(SmallDecimationTest, MoreThanTwoWPointsBecomeMinMaxBinsInPointAndTimeModes) {
    // N = 5 > 2w = 4: two bins of width 2.5, [0, 1.5] -> points 0..2 and [2.5, 4] -> points 3..4.
    openSmall(0, 0.0, 4.0);
    // Each bin gives two entries at the same x, first the minimum and then the maximum. Bin 0
    // covers 5, -1, 7 and gives -1, 7; bin 1 covers 2, -3 and gives -3, 2, whatever order the
    // samples had.
    EXPECT_EQ(screenX(), (std::vector<double>{0, 0, 2.5, 2.5}));
    EXPECT_EQ(screenY(), (std::vector<float>{-1, 7, -3, 2}));

    openSmall(1, 0.0, 4.0);
    // The binning is that of point mode; only the x values are converted, so the start of bin 1 at
    // point 2.5 becomes 2.5 sampling intervals in msec.
    const double ms = 2.5 * 1000.0 / (2.0 * window_test::kBandwidth);
    EXPECT_EQ(screenX(), (std::vector<double>{0, 0, ms, ms}));
    EXPECT_EQ(screenY(), (std::vector<float>{-1, 7, -3, 2}));
}

TEST_F(SmallDecimationTest, SelectiveBinsOfEachAxisWithTheMirrorOfAButterflyWindow) {
    SpectrumSlot& slot = openSmall(0, 0.0, 4.0); // N = 5: two bins of width 2.5
    // The mirror's samples are ten times their index, so an expected value names the point it came
    // from. Points 0..2 hold 0, 10, 20 and appear as 0, -20: the extremes are taken first and
    // negated afterwards, which leaves the pair falling instead of rising.
    slot.mirror = window_test::makeRecord(8, kDomainTransient, [](int i) { return 10.0f * i; });
    const double ms = 1000.0 / (2.0 * window_test::kBandwidth);
    // The expected x values go through the same conversion as the drawing, from point to Hz and
    // then to kHz, so that they can be compared exactly.
    const auto kHz = [&](double p) {
        double f = 0.0;
        Pt_tofreq(&p, &f, 1, slot.spectrum);
        return f / 1000.0;
    };
    using Fill = int (*)(SpectrumSlot&, double*, float*, int, int, int, float*);
    struct Case {
        const char* name;
        Fill fill;
        std::vector<double> x;
        std::vector<float> y, mirror;
    };
    // Point and time: bins [0, 1.5] -> points 0..2 and [2.5, 4] -> 3..4, drawn at their
    // starts; frequency: the whole points [0, 1] and [2, 3].
    const Case cases[] = {
        {"point", Selective_Point_Display, {0, 0, 2.5, 2.5}, {-1, 7, -3, 2}, {0, -20, -30, -40}},
        {"time", Selective_Time_Display, {0, 0, 2.5 * ms, 2.5 * ms}, {-1, 7, -3, 2}, {0, -20, -30, -40}},
        {"frequency",
         Selective_Frequency_Display,
         {kHz(0), kHz(1), kHz(2), kHz(3)},
         {-1, 5, 2, 7},
         {0, -10, -20, -30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> x(4);
        std::vector<float> y(4);
        // The mirror starts at 1 and not at 0, because each expected mirror begins with 0: an
        // entry the function never wrote would otherwise pass.
        std::vector<float> mirror(4, 1.0f);
        EXPECT_EQ(c.fill(slot, x.data(), y.data(), 4, 0, 1, mirror.data()), 0);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(mirror, c.mirror);
    }
}

TEST_F(SpectrumWindowTest, BinsOfAWideRangeKeepEveryExtreme) {
    SpectrumSlot& slot = open(0, window_test::transient());
    for (int mode : {0, 1}) {
        slot.xAxisMode = mode;
        slot.viewStart = 100.0;
        // The view 100 to 1620 holds 1521 points, one more than the 1520 that are still drawn
        // singly, so this is the shortest view that is reduced at this width.
        slot.viewEnd = 100.0 + 2 * 760; // 2w + 1 points
        Update_Display(slot, 0);
        ASSERT_EQ(gScreenCount, 2 * 760);
        const auto y = screenY();
        // Entries 2k and 2k + 1 form one bin: a vertical stroke at one x from minimum to maximum.
        for (int k = 0; k < 760; ++k) {
            EXPECT_EQ(gScreenX[2 * k], gScreenX[2 * k + 1]);
            EXPECT_LE(y[2 * k], y[2 * k + 1]);
        }
        // yMinAll and yMaxAll are the extremes of the displayed range. Finding both in the trace
        // shows that no peak was lost between bins or at the odd last point.
        EXPECT_EQ(*std::min_element(y.begin(), y.end()), slot.yMinAll);
        EXPECT_EQ(*std::max_element(y.begin(), y.end()), slot.yMaxAll);
    }
}

TEST_F(SpectrumWindowTest, MzAndFrequencyModesDrawUpTo4000PointsAndThen2000Bins) {
    SpectrumSlot& slot = open(0, window_test::magnitudeSpectrum());
    struct Case {
        int mode;
        double end;
        int count;
    };
    // 1000 to 4999 is 4000 points and is drawn singly; 1000 to 5000 is 4001 points and becomes
    // 2000 bins of two entries. Both give a count of 4000, so the count alone cannot tell the two
    // paths apart and the x values below have to.
    for (const Case c :
         {Case{2, 1000.0 + 3999.0, 4000}, Case{3, 1000.0 + 3999.0, 4000}, Case{2, 1000.0 + 4000.0, 4000},
          Case{3, 1000.0 + 4000.0, 4000}, Case{2, 9998.0, 4000}}) {
        SCOPED_TRACE(c.mode);
        slot.xAxisMode = c.mode;
        slot.viewStart = 1000.0;
        slot.viewEnd = c.end;
        // In point or time mode a width of 100 would limit the trace to 200 entries; here the
        // count has to stay at 4000.
        ui::setCtrlWidth(slot.panel, PLOTPANEL_GRAPH, 100); // the width does not matter here
        Update_Display(slot, 0);
        ASSERT_EQ(gScreenCount, c.count);
        const auto y = screenY();
        EXPECT_EQ(*std::min_element(y.begin(), y.end()), slot.yMinAll);
        EXPECT_EQ(*std::max_element(y.begin(), y.end()), slot.yMaxAll);
        const bool reduced = c.end - 1000.0 + 1.0 > 4000.0;
        if (!reduced && c.mode == 2) {
            // Drawn singly, the m/z trace keeps the order of the points, so entry 0 is point 1000
            // and x falls along the array. The reduced trace further down runs the other way.
            EXPECT_DOUBLE_EQ(gScreenX[0], SPt_tomass(1000.0, slot.spectrum));
            EXPECT_DOUBLE_EQ(gScreenX[3999], SPt_tomass(4999.0, slot.spectrum));
            EXPECT_EQ(gScreenY[5], slot.spectrum.samples[1005]);
        } else if (!reduced) {
            EXPECT_DOUBLE_EQ(gScreenX[0], 100.0); // point 1000 at 100 Hz per point, in kHz
            EXPECT_DOUBLE_EQ(gScreenX[3999], 499.9);
        } else if (c.mode == 2) {
            // Bin 0 lies at the low-m/z end (the end of the range); x rises.
            // Bin ends fall on whole points: within one point of the range's ends.
            const double low = SPt_tomass(c.end, slot.spectrum);
            const double high = SPt_tomass(1000.0, slot.spectrum);
            // A step of one point at point 1000 changes the frequency by one part in a thousand,
            // so a tolerance of 0.002 leaves room for bin ends that moved to a whole point.
            EXPECT_NEAR(gScreenX[0], low, low * 0.002);
            EXPECT_NEAR(gScreenX[3999], high, high * 0.002);
            EXPECT_LT(gScreenX[0], gScreenX[3999]);
        } else {
            EXPECT_DOUBLE_EQ(gScreenX[0], 100.0);
            // The second entry of bin 0 stands on the bin's last whole point, not on its start:
            // floor(1000 + 2.0005 - 1) = 1001, and at 0.1 kHz per point that is 100.1.
            EXPECT_DOUBLE_EQ(gScreenX[1], std::floor(1000.0 + 4001.0 / 2000.0 - 1.0) * 0.1);
        }
    }
}

// A view of more than two million points takes its extremes on two threads, in
// two halves: the trace, the x values and the range's extremes are bit for bit
// those of one thread, and the extremes those of one pass in index order over
// the numbers (the first of equal zeros; NaN skipped, a half of NaN included).
TEST_F(SpectrumWindowTest, ALongViewOnTwoThreadsDrawsWhatOneThreadDraws) {
    // Three million points put the view of 2,999,998 points well above the two million from which
    // two threads are used. A smaller count would compare the one-threaded path with itself.
    constexpr int kLong = 3'000'000;
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        float (*sample)(int);
    };
    // Points 100 and 2,900,000 lie in different halves and every other sample is at least 1, so
    // both zeros tie for the minimum and the sign tells which half won. The third case runs 7
    // points past the middle, which leaves the first half without any number at all.
    const Case cases[] = {
        {"+0 first, -0 in the second half",
         [](int i) { return i == 100         ? 0.0f
                            : i == 2'900'000 ? -0.0f
                                             : 1.0f + static_cast<float>(i % 89); }},
        {"-0 first, +0 in the second half",
         [](int i) { return i == 100         ? -0.0f
                            : i == 2'900'000 ? 0.0f
                                             : 1.0f + static_cast<float>(i % 89); }},
        {"first half NaN",
         [](int i) { return i < kLong / 2 + 7 ? kNaN : static_cast<float>((i * 53) % 97) - 20.0f; }},
        {"NaN sprinkled", [](int i) { return i % 7 == 3 ? kNaN : static_cast<float>((i * 53) % 97) + 1.0f; }},
    };
    // Comparing floats with == would call +0 and -0 equal and a NaN unequal to itself, so values
    // are compared by their bit patterns.
    const auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpectrumSlot& slot = open(0, window_test::makeRecord(kLong, kDomainFrequency, c.sample));
        // One pass in index order over the displayed points 1 .. n - 2.
        float lo = std::numeric_limits<float>::infinity();
        float hi = -lo;
        for (int i = 1; i <= kLong - 2; ++i) {
            const float v = slot.spectrum.samples[static_cast<std::size_t>(i)];
            // A comparison with NaN is false, so NaN leaves lo and hi as they are, and the strict
            // < and > keep the first of equal values. This is the rule the drawing has to
            // reproduce when it joins its two halves.
            lo = v < lo ? v : lo;
            hi = v > hi ? v : hi;
        }
        for (const int mode : {0, 2, 3}) {
            SCOPED_TRACE(mode);
            slot.xAxisMode = mode;
            std::vector<double> x1;
            std::vector<float> y1;
            {
                // The cap lasts until the end of this block. The reference trace has to be copied
                // inside it, because the second drawing overwrites the same global arrays.
                const thr::ScopedThreadCap oneThread(1);
                slot.viewStart = 1.0;
                slot.viewEnd = kLong - 2.0;
                Update_Display(slot, 0);
                x1 = screenX();
                y1 = screenY();
            }
            // The view is set again before the second drawing because a redraw may write a
            // corrected range back into the slot; both drawings must start from the same one.
            slot.viewStart = 1.0;
            slot.viewEnd = kLong - 2.0;
            Update_Display(slot, 0);
            EXPECT_EQ(bits(slot.yMinAll), bits(lo));
            EXPECT_EQ(bits(slot.yMaxAll), bits(hi));
            const auto x2 = screenX();
            const auto y2 = screenY();
            // The sizes are asserted first, since the loop below indexes both vectors with the
            // length of y1.
            ASSERT_EQ(x2.size(), x1.size());
            ASSERT_EQ(y2.size(), y1.size());
            EXPECT_EQ(x2, x1);
            for (std::size_t k = 0; k < y1.size(); ++k)
                ASSERT_EQ(bits(y2[k]), bits(y1[k])) << k;
        }
    }
}

// A reduced trace takes the extremes of its range from its bins, reading again only what no
// bin inside the range covered. Zoomed views whose bins reach past the range's ends: samples
// just outside the range are planted beyond every other, and must not count; the extremes are
// those of one pass in index order over the range (NaN skipped, the first of equal zeros).
TEST_F(SpectrumWindowTest, TheExtremesOfAReducedViewAreThoseOfItsRangeAlone) {
    constexpr int kCount = 200'000;
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    const auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
    struct View {
        double start, end;
    };
    // The views cover fractional ends, a start at the very first sample, a range past both ends of
    // the data, and one of 4501 points, only slightly above the 4000 at which the m/z and
    // frequency modes begin to reduce.
    const View views[] = {
        {1000.3, 150'000.7}, {0.0, 9'999.5}, {12'345.5, 54'321.2}, {-5.0, 250'000.0}, {100'000.0, 104'500.0}};
    for (const int mode : {0, 2, 3}) {
        for (const View v : views) {
            for (const bool zeros : {false, true}) {
                SCOPED_TRACE(testing::Message() << "mode " << mode << " view " << v.start << ".." << v.end
                                                << (zeros ? " zeros" : ""));
                SpectrumSlot& slot =
                    open(0, window_test::makeRecord(kCount, kDomainFrequency, [](int i) {
                             return i % 11 == 5 ? kNaN : static_cast<float>((i * 53) % 97) + 1.0f;
                         }));
                slot.xAxisMode = mode;
                // The range Set_Local_MinMax takes for this view.
                SpectrumSlot probe = slot;
                // The range is worked out on a copy of the slot, since Set_Local_MinMax may
                // correct the view it is given and the real slot must still receive the original
                // one.
                probe.viewStart = v.start;
                probe.viewEnd = v.end;
                Set_Local_MinMax(probe);
                const auto first = static_cast<std::int64_t>(std::floor(probe.viewStart));
                // The count of points is rounded and the start is rounded down, so the last point
                // is not simply the floor of viewEnd. A view of 0 to 9999.5 gives 10000.5, rounded
                // to 10001 points, and the last one is 10000.
                const std::int64_t last =
                    first + static_cast<std::int64_t>(std::lround(probe.viewEnd - probe.viewStart + 1.0)) - 1;
                auto& x = slot.spectrum.samples;
                const auto at = [&](std::int64_t i) -> float& { return x[static_cast<std::size_t>(i)]; };
                // The neighbours outside the range get values beyond all others, so a bin that
                // reaches over the edge and is counted whole would give an extreme of one million.
                // A range that starts or ends with the data has no such neighbour.
                if (first > 0)
                    at(first - 1) = -1.0e6f;
                if (last + 1 < kCount)
                    at(last + 1) = 1.0e6f;
                // The range's own extremes sit on its first and last points, where bins are most
                // likely to be cut. In the zeros variant all other samples in the range are at
                // least 1 or NaN, so the minimum must be the +0 of the first point and not a later
                // -0.
                at(first) = zeros ? 0.0f : -500.0f;
                at(last) = zeros ? -0.0f : 900.0f;
                at((first + last) / 2) = zeros ? -0.0f : 1.0f;
                float lo = std::numeric_limits<float>::infinity();
                float hi = -lo;
                for (std::int64_t i = first; i <= last; ++i) {
                    lo = at(i) < lo ? at(i) : lo;
                    hi = at(i) > hi ? at(i) : hi;
                }
                slot.viewStart = v.start;
                slot.viewEnd = v.end;
                Update_Display(slot, 0);
                // Without a real reduction the extremes would not come from bins and the checks
                // below would prove nothing about them.
                ASSERT_LT(gScreenCount, last - first + 1); // reduced
                EXPECT_EQ(bits(slot.yMinAll), bits(lo));
                EXPECT_EQ(bits(slot.yMaxAll), bits(hi));
            }
        }
    }
}

TEST_F(SpectrumWindowTest, ExplicitXModesDrawEveryDisplayedPoint) {
    SpectrumRecord record =
        window_test::makeRecord(5000, kDomainChromatogram, [](int i) { return float(i); });
    // The array starts with undefined contents, so the loop has to fill all 5000 entries before
    // the record is opened and drawn.
    record.xData = sig::DoubleArray::uninitialized(5000);
    for (int i = 0; i < 5000; ++i)
        record.xData[static_cast<std::size_t>(i)] = 0.5 * i;
    SpectrumSlot& slot = open(0, record);
    for (int mode : {4, 5, 6}) {
        slot.xAxisMode = mode;
        slot.viewStart = 10.0;
        slot.viewEnd = 4909.0;
        Update_Display(slot, 0);
        // Points 10 to 4909 are 4900 points, more than two per pixel and more than the 4000 of the
        // m/z and frequency modes, yet none is merged. Each x comes from xData: 0.5 * 10 = 5 for
        // the first.
        ASSERT_EQ(gScreenCount, 4900);
        EXPECT_DOUBLE_EQ(gScreenX[0], 5.0);
        EXPECT_DOUBLE_EQ(gScreenX[4899], 0.5 * 4909);
        EXPECT_EQ(gScreenY[4899], 4909.0f);
    }
}

TEST_F(SpectrumWindowTest, ZoomLeftOfTheFirstPointStartsAtPointZero) {
    SpectrumSlot& slot = open(0, window_test::transient(100));
    slot.xAxisMode = 0;
    slot.viewStart = -50.0;
    slot.viewEnd = 20.0;
    Update_Display(slot, 0);
    // Only the start is moved; the end stays at 20, which leaves points 0 to 20 and thus 21
    // entries. The corrected start is written back to the slot.
    EXPECT_DOUBLE_EQ(slot.viewStart, 0.0);
    ASSERT_EQ(gScreenCount, 21);
    EXPECT_EQ(gScreenX[0], 0.0);
    EXPECT_EQ(gScreenY[0], slot.spectrum.samples[0]);

    // Wholly left of the data: nothing to draw.
    slot.viewStart = -30.0;
    slot.viewEnd = -10.0;
    Update_Display(slot, 0);
    EXPECT_EQ(gScreenCount, 0);
}

TEST_F(SpectrumWindowTest, RangeClampedToNothingDrawsAnEmptyTrace) {
    SpectrumSlot& slot = open(0, window_test::transient(100));
    slot.viewStart = 500.0;
    slot.viewEnd = 900.0;
    Update_Display(slot, 0);
    // With 100 points the start is held at n - 1 = 99 and the end at n - 2 = 98. The range is then
    // reversed and its length 98 - 99 + 1 is 0, which must be drawn as an empty trace and not read
    // as a count.
    EXPECT_DOUBLE_EQ(slot.viewStart, 99.0);
    EXPECT_DOUBLE_EQ(slot.viewEnd, 98.0);
    EXPECT_EQ(gScreenCount, 0);
}

TEST_F(SpectrumWindowTest, ButterflyMirrorIsBoundedByItsOwnCount) {
    SpectrumSlot& slot = gSpectrumSlots[0];
    // The mirror is put in place before the record is opened, so that the very first drawing
    // already creates the mirror's plot. The reference stays good because open(0) fills this same
    // global slot.
    slot.butterfly = 1;
    slot.mirror = window_test::makeRecord(300, kDomainFrequency, [](int i) { return float(i + 1); });
    open(0, window_test::magnitudeSpectrum());
    EXPECT_EQ(slot.xAxisMode, 2);
    EXPECT_GT(slot.mirrorPlotHandle, 0);
    int color = 0;
    ui::getPlotColor(slot.panel, PLOTPANEL_GRAPH, slot.mirrorPlotHandle, color);
    EXPECT_EQ(color, ui::VAL_BLUE);
    // The variable starts as Manual so that finding Auto shows the call has really written it.
    ui::ScaleMode mode = ui::ScaleMode::Manual;
    double lo = 0.0;
    double hi = 0.0;
    ui::getAxisScalingMode(slot.panel, PLOTPANEL_GRAPH, ui::AxisId::Y, mode, lo, hi);
    EXPECT_EQ(mode, ui::ScaleMode::Auto);

    // Point by point: indexes past the mirror's end read its last sample.
    slot.viewStart = 200.0;
    slot.viewEnd = 599.0;
    Update_Display(slot, 0);
    ASSERT_EQ(gScreenCount, 400);
    // The mirror's sample i is i + 1. Entry 0 is point 200 and gives -201; entry 99 is point 299,
    // the last of the 300, and gives -300; entry 399 is point 599, which is held at 299 and gives
    // -300 again.
    EXPECT_EQ(gScreenMirrorY[0], -201.0f);
    EXPECT_EQ(gScreenMirrorY[99], -300.0f);
    EXPECT_EQ(gScreenMirrorY[399], -300.0f);

    // Bins: the mirror's extremes over the same points, clamped to its own count.
    slot.viewStart = 1.0;
    slot.viewEnd = 9998.0;
    Update_Display(slot, 0);
    ASSERT_EQ(gScreenCount, 4000);
    // -1 and -300 are the negated ends of the mirror's own values, so an entry outside them could
    // only come from memory past its samples. Most of the 9998 points on view lie beyond the
    // mirror's end.
    for (int i = 0; i < 4000; ++i) {
        EXPECT_LE(gScreenMirrorY[static_cast<std::size_t>(i)], -1.0f);
        EXPECT_GE(gScreenMirrorY[static_cast<std::size_t>(i)], -300.0f);
    }
}

// One row of the table below. The rows fill the fields by position, so a new or moved field
// changes the meaning of every row.
struct YCase {
    const char* name;
    int domain, phased, units, scale;
    // The names mislead: yMax and yMin are the extremes used for the global scale (scale 1), while
    // yMaxAll and yMinAll are those of the displayed range and serve the local scale (scale 0).
    float yMax, yMin, yMaxAll, yMinAll;
    double lower, upper;
    double factor; // y multiplied by this
};

class YRangeTest : public WindowTest, public ::testing::WithParamInterface<YCase> {};

// The slot's fields are overwritten after opening, because opening draws the window and sets the
// extremes itself. Set_Plot_Attributes then sees just the table's values, sets the axis and
// rescales y in place.
TEST_P(YRangeTest, SetsTheRangeAndScalesRelativeUnits) {
    const YCase& c = GetParam();
    SpectrumSlot& slot = open(0, window_test::transient(100));
    slot.spectrum.domain = c.domain;
    slot.spectrum.phased = c.phased;
    slot.spectrum.magnitudeData = 1;
    slot.yUnits = c.units;
    slot.yScale = c.scale;
    slot.yMax = c.yMax;
    slot.yMin = c.yMin;
    slot.yMaxAll = c.yMaxAll;
    slot.yMinAll = c.yMinAll;
    float y[2] = {10.0f, -4.0f};
    Set_Plot_Attributes(slot, y, 2);
    double lo = 0.0;
    double hi = 0.0;
    yRange(slot, lo, hi);
    EXPECT_NEAR(lo, c.lower, 1e-4);
    EXPECT_NEAR(hi, c.upper, 1e-4);
    EXPECT_NEAR(y[0], 10.0 * c.factor, 1e-4);
    EXPECT_NEAR(y[1], -4.0 * c.factor, 1e-4);
}

// In relative units the larger global extreme becomes 100 even on the local scale: with yMax 40
// the factor is 100 / 40 = 2.5, and a displayed maximum of 30 ends the axis at 75. Magnitude rows
// start at 0 whatever their minimum is. Equal extremes, 7 and 7, give the axis -1 to 1, as a range
// of no height cannot be shown.
INSTANTIATE_TEST_SUITE_P(
    Table, YRangeTest,
    ::testing::Values(
        YCase{"AbsLocalTransient", 0, 0, 0, 0, 40, -20, 30, -10, -10, 30, 1},
        YCase{"AbsGlobalTransient", 0, 0, 0, 1, 40, -20, 30, -10, -20, 40, 1},
        YCase{"AbsGlobalMagnitude", 1, 0, 0, 1, 40, 5, 30, 10, 0, 40, 1},
        YCase{"AbsLocalMagnitude", 1, 0, 0, 0, 40, 5, 30, 10, 0, 30, 1},
        YCase{"RelGlobalMagnitude", 1, 0, 1, 1, 40, 5, 30, 10, 0, 100, 2.5},
        YCase{"RelLocalMagnitude", 1, 0, 1, 0, 40, 5, 30, 10, 0, 75, 2.5},
        YCase{"RelGlobalTransientMaxLargest", 0, 0, 1, 1, 40, -20, 30, -10, -50, 100, 2.5},
        YCase{"RelLocalTransientMaxLargest", 0, 0, 1, 0, 40, -20, 30, -10, -25, 75, 2.5},
        YCase{"RelGlobalTransientMinLargest", 0, 0, 1, 1, 20, -40, 10, -30, -100, 50, 2.5},
        YCase{"RelLocalTransientMinLargest", 0, 0, 1, 0, 20, -40, 10, -30, -75, 25, 2.5},
        // Phased frequency data: the trace is divided by yMax, the range follows the larger extreme.
        YCase{"RelGlobalPhasedMinLargest", 1, 1, 1, 1, 20, -40, 10, -30, -100, 50, 5.0},
        YCase{"AbsEqualSamples", 0, 0, 0, 0, 7, 7, 7, 7, -1, 1, 1}),
    [](const ::testing::TestParamInfo<YCase>& info) { return info.param.name; });

TEST_F(SpectrumWindowTest, TraceStyleIsCarriedOverOnceADataPointRedrawHappened) {
    SpectrumSlot& slot = open(0, window_test::transient());
    // While this flag is 1 a redraw gives the trace its preset colour, so the green set by hand is
    // expected to be lost and red to come back.
    EXPECT_EQ(gTraceStyleReset, 1);
    ui::setPlotColor(slot.panel, PLOTPANEL_GRAPH, slot.plotHandle, ui::VAL_GREEN);
    Update_Display(slot, 0); // time mode: the colour as it stands
    int color = 0;
    ui::getPlotColor(slot.panel, PLOTPANEL_GRAPH, slot.plotHandle, color);
    EXPECT_EQ(color, ui::VAL_RED);

    // A redraw in point mode clears the flag. Only from then on do a colour and thickness set on
    // the plot survive the next redraw, which also stores the colour in gTraceColor.
    slot.xAxisMode = 0;
    Update_Display(slot, 0);
    EXPECT_EQ(gTraceStyleReset, 0);
    ui::setPlotColor(slot.panel, PLOTPANEL_GRAPH, slot.plotHandle, ui::VAL_GREEN);
    ui::setPlotThickness(slot.panel, PLOTPANEL_GRAPH, slot.plotHandle, 3);
    Update_Display(slot, 0);
    ui::getPlotColor(slot.panel, PLOTPANEL_GRAPH, slot.plotHandle, color);
    int thickness = 0;
    ui::getPlotThickness(slot.panel, PLOTPANEL_GRAPH, slot.plotHandle, thickness);
    EXPECT_EQ(color, ui::VAL_GREEN);
    EXPECT_EQ(thickness, 3);
    EXPECT_EQ(gTraceColor, ui::VAL_GREEN);
}

TEST_F(SpectrumWindowTest, ResizeLaysTheCurrentWindowOutAndRedraws) {
    SpectrumSlot& slot = open(2, window_test::transient());
    ui::setPanelSize(slot.panel, 600, 900);
    Plot_Panel_Callback(slot.panel, ui::EVENT_PANEL_SIZE, nullptr, 0, 0);

    int value = 0;
    ui::getCtrlHeight(slot.panel, PLOTPANEL_GRAPH, value);
    // Menu bar 21, zoom read-out 15 high.
    EXPECT_EQ(value, 600 - 40 - 21 - 15);
    ui::getCtrlWidth(slot.panel, PLOTPANEL_GRAPH, value);
    EXPECT_EQ(value, 900);
    // y0 is the lower edge of the graph, 21 + 2 + 524 = 547 for this window. The read-outs hang
    // below it at fixed distances, and the two controls with a negative offset lie over the
    // graph's lower part.
    const int y0 = 21 + 2 + (600 - 40 - 21 - 15);
    const std::pair<int, int> tops[] = {
        {PLOTPANEL_TEXTMSG, y0 + 5},
        {PLOTPANEL_CROSS, y0 + 5},
        {PLOTPANEL_ZOOM, y0 + 5},
        {PLOTPANEL_TEXTMSG_2, y0 + 5},
        {PLOTPANEL_MOVE_LEFT, y0 + 10},
        {PLOTPANEL_MOVE_RIGHT, y0 + 10},
        {PLOTPANEL_ZOOM_DIFFERENCE, y0 + 20},
        {PLOTPANEL_DPS, y0 + 20},
        {PLOTPANEL_HEIGHT, y0 + 20},
        {PLOTPANEL_PMASS, y0 + 35},
        {PLOTPANEL_RP, y0 + 35},
        {PLOTPANEL_SCORE, y0 + 35},
        {PLOTPANEL_NUMBER, y0 - 25},
        {PLOTPANEL_DECORATION, y0 - 29},
    };
    for (const auto& [control, top] : tops) {
        ui::getCtrlTop(slot.panel, control, value);
        EXPECT_EQ(value, top) << control;
    }
    ui::getCtrlTop(slot.panel, PLOTPANEL_A, value);
    EXPECT_EQ(value, 27);
    // Two entries per pixel of the new width of 900; the trace from opening had 1520, so the count
    // shows that the resize also redrew.
    EXPECT_EQ(gScreenCount, 1800); // redrawn for the new width
}

TEST_F(SpectrumWindowTest, AWindowNarrowerThanItsReadOutsTakesMoreLinesOfThem) {
    SpectrumSlot& slot = open(2, window_test::transient());
    // A window as wide as a cell of "2 x 2" on a 1280-pixel screen: the cross cursor's group no
    // longer fits beside the zoom's and starts a second line of the two-row band.
    ui::setPanelSize(slot.panel, 340, 614);
    Plot_Panel_Callback(slot.panel, ui::EVENT_PANEL_SIZE, nullptr, 0, 0);

    int graphHeight = 0;
    ui::getCtrlHeight(slot.panel, PLOTPANEL_GRAPH, graphHeight);
    // A second line of read-outs costs the graph 30 pixels: 340 - 40 - 21 - 15 - 30 = 234, and the
    // band then begins at 257.
    EXPECT_EQ(graphHeight, 340 - 40 - 21 - 15 - 30);
    const int graphBottom = 21 + 2 + graphHeight;
    // Every read-out has to lie wholly between the graph's lower edge and the window's, and within
    // its width, whichever line it was put on.
    for (int control :
         {PLOTPANEL_MOVE_LEFT, PLOTPANEL_MOVE_RIGHT, PLOTPANEL_TEXTMSG, PLOTPANEL_ZOOM, PLOTPANEL_TEXTMSG_3,
          PLOTPANEL_ZOOM_DIFFERENCE, PLOTPANEL_TEXTMSG2, PLOTPANEL_CROSS, PLOTPANEL_TEXTMSG_2, PLOTPANEL_DPS,
          PLOTPANEL_PMASS, PLOTPANEL_TEXTMSG_4, PLOTPANEL_RP}) {
        int top = 0;
        int left = 0;
        int width = 0;
        int height = 0;
        ui::getCtrlTop(slot.panel, control, top);
        ui::getCtrlLeft(slot.panel, control, left);
        ui::getCtrlWidth(slot.panel, control, width);
        ui::getCtrlHeight(slot.panel, control, height);
        EXPECT_GE(top, graphBottom) << control;
        EXPECT_LE(top + height, 340) << control;
        EXPECT_GE(left, 0) << control;
        EXPECT_LE(left + width, 614) << control;
    }
    int crossTop = 0;
    int zoomTop = 0;
    ui::getCtrlTop(slot.panel, PLOTPANEL_CROSS, crossTop);
    ui::getCtrlTop(slot.panel, PLOTPANEL_ZOOM, zoomTop);
    EXPECT_EQ(crossTop, zoomTop + 30);

    // Widened again, the window has the resource's arrangement back.
    ui::setPanelSize(slot.panel, 440, 760);
    Plot_Panel_Callback(slot.panel, ui::EVENT_PANEL_SIZE, nullptr, 0, 0);
    ui::getCtrlTop(slot.panel, PLOTPANEL_CROSS, crossTop);
    ui::getCtrlTop(slot.panel, PLOTPANEL_ZOOM, zoomTop);
    EXPECT_EQ(crossTop, zoomTop);
    int left = 0;
    // The left edge is checked as well as the top, because a layout worked out from the narrow
    // positions could return to one line and still leave the controls shifted.
    ui::getCtrlLeft(slot.panel, PLOTPANEL_TEXTMSG_2, left);
    EXPECT_EQ(left, 640);
}

TEST_F(SpectrumWindowTest, FocusMakesTheWindowCurrent) {
    SpectrumSlot& first = open(0, window_test::transient());
    SpectrumSlot& second = open(5, window_test::transient());
    Plot_Panel_Callback(first.panel, ui::EVENT_GOT_FOCUS, nullptr, 0, 0);
    EXPECT_EQ(gCurrentSlot, 0);
    EXPECT_EQ(gCurrentRecord, &first.spectrum);
    // Opening slot 5 after slot 0 left that window in front, so the focus event has to switch the
    // extended mouse events on for one graph and off for the other.
    EXPECT_TRUE(ui::findControl(first.panel, PLOTPANEL_GRAPH)->extendedMouseEvents);
    EXPECT_FALSE(ui::findControl(second.panel, PLOTPANEL_GRAPH)->extendedMouseEvents);

    Plot_Panel_Callback(first.panel, ui::EVENT_LOST_FOCUS, nullptr, 0, 0);
    EXPECT_FALSE(ui::findControl(first.panel, PLOTPANEL_GRAPH)->extendedMouseEvents);
    // Losing the focus stops the mouse events but does not clear the current slot, so code that
    // works on the current window still finds one.
    EXPECT_EQ(gCurrentSlot, 0);
}

TEST_F(SpectrumWindowTest, CursorReadouts) {
    SpectrumSlot& slot = open(0, window_test::transient());
    // Cursor 1 is placed to the right of cursor 2 on purpose: the read-out has to name the lower
    // position first and show a positive difference.
    ui::setGraphCursor(slot.panel, PLOTPANEL_GRAPH, 1, 1000.5, 0.0);
    ui::setGraphCursor(slot.panel, PLOTPANEL_GRAPH, 2, 999.5, 0.0);
    // In free mode the cross cursor keeps exactly the place it is given and does not snap to a
    // point of the trace, which the expected text 2.0, 1.5 relies on.
    ui::setCursorMode(slot.panel, PLOTPANEL_GRAPH, 3, ui::CursorMode::Free);
    ui::setGraphCursor(slot.panel, PLOTPANEL_GRAPH, 3, 2.0, 1.5);
    GraphCallback(slot.panel, PLOTPANEL_GRAPH, ui::EVENT_VAL_CHANGED, nullptr, 0, 0);
    EXPECT_EQ(text(slot.panel, PLOTPANEL_ZOOM), "999.500000 - 1000.500000");
    EXPECT_EQ(text(slot.panel, PLOTPANEL_ZOOM_DIFFERENCE), "1.000000");
    // The resolving power is the cursors' position divided by their distance: about 1000 over 1.0
    // gives 1000.
    EXPECT_EQ(text(slot.panel, PLOTPANEL_RP), "1000");
    EXPECT_EQ(text(slot.panel, PLOTPANEL_HEIGHT), "0000.000 "); // horizontal cursor off

    ui::setGraphCursor(slot.panel, PLOTPANEL_GRAPH, 2, 1000.5, 0.0);
    ui::setCursorEnabled(slot.panel, PLOTPANEL_GRAPH, 4, true);
    ui::setGraphCursor(slot.panel, PLOTPANEL_GRAPH, 4, 0.0, 12.25);
    GraphCallback(slot.panel, PLOTPANEL_GRAPH, ui::EVENT_VAL_CHANGED, nullptr, 0, 0);
    // Both zoom cursors now stand at 1000.5, so their distance is 0 and the read-out shows a word
    // in place of the quotient.
    EXPECT_EQ(text(slot.panel, PLOTPANEL_RP), "infinity");
    EXPECT_EQ(text(slot.panel, PLOTPANEL_HEIGHT), "12.250000");
    EXPECT_EQ(text(slot.panel, PLOTPANEL_CROSS), "2.000000 , 1.500000");
}

TEST_F(SpectrumWindowTest, TheResolvingPowerReadoutHasItsLabelBesideIt) {
    const SpectrumSlot& slot = open(0, window_test::transient());
    // Gives the top, left and right edges of a control, the right one as left plus width, so that
    // boxes can be compared directly.
    const auto box = [&](int control) {
        int top = 0, left = 0, width = 0;
        ui::getCtrlTop(slot.panel, control, top);
        ui::getCtrlLeft(slot.panel, control, left);
        ui::getCtrlWidth(slot.panel, control, width);
        return std::tuple{top, left, left + width};
    };
    bool visible = false;
    ui::getCtrlVisible(slot.panel, PLOTPANEL_TEXTMSG_4, visible);
    EXPECT_TRUE(visible);
    EXPECT_EQ(text(slot.panel, PLOTPANEL_TEXTMSG_4), "Resolving Power");
    const auto [labelTop, labelLeft, labelRight] = box(PLOTPANEL_TEXTMSG_4);
    const auto [rpTop, rpLeft, rpRight] = box(PLOTPANEL_RP);
    const auto [dpsTop, dpsLeft, dpsRight] = box(PLOTPANEL_DPS);
    EXPECT_EQ(labelTop, rpTop);
    EXPECT_LE(labelRight, rpLeft);
    // Not in the column of the point count, where it would read as one.
    EXPECT_TRUE(rpRight <= dpsLeft || rpLeft >= dpsRight);
}

TEST_F(SpectrumWindowTest, TheDefaultCursorsComeWithTheirReadouts) {
    SpectrumSlot& slot = open(0, window_test::magnitudeSpectrum());
    showMzAxis(slot.menuBar);
    placeDefaultCursors(slot);
    EXPECT_EQ(cursorX(slot, 1), 445.0);
    EXPECT_EQ(cursorX(slot, 2), 460.0);
    EXPECT_EQ(text(slot.panel, PLOTPANEL_ZOOM), "445.000000 - 460.000000");
    EXPECT_EQ(text(slot.panel, PLOTPANEL_ZOOM_DIFFERENCE), "15.000000");
    // The two cursors are 15 apart near 450, which gives about 30. The test sends no cursor event
    // itself, so placeDefaultCursors must have refreshed the texts.
    EXPECT_EQ(text(slot.panel, PLOTPANEL_RP), "30");
}

TEST_F(SpectrumWindowTest, AfterTheDefaultCursorsTheCrossCursorStandsInTheView) {
    SpectrumSlot& slot = open(0, window_test::magnitudeSpectrum());
    showMzAxis(slot.menuBar);
    double lo = 0.0;
    double hi = 0.0;
    xRange(slot, lo, hi);
    // Left where a transient's time axis ended, far right of the m/z view: to the view's centre.
    ui::setCursorMode(slot.panel, PLOTPANEL_GRAPH, 3, ui::CursorMode::Free);
    ui::setGraphCursor(slot.panel, PLOTPANEL_GRAPH, 3, hi + 3000.0, 0.0);
    placeDefaultCursors(slot);
    EXPECT_DOUBLE_EQ(cursorX(slot, 3), (lo + hi) / 2.0);
    // On the end of the x range it stands on the plot's frame: to the centre too.
    ui::setGraphCursor(slot.panel, PLOTPANEL_GRAPH, 3, hi, 0.0);
    placeDefaultCursors(slot);
    EXPECT_DOUBLE_EQ(cursorX(slot, 3), (lo + hi) / 2.0);
    // One the view shows keeps its place.
    const double inside = lo + (hi - lo) / 4.0;
    // A quarter of the way into the view differs from the centre, so a cursor that was moved
    // without need would be noticed.
    ui::setGraphCursor(slot.panel, PLOTPANEL_GRAPH, 3, inside, 0.0);
    placeDefaultCursors(slot);
    EXPECT_DOUBLE_EQ(cursorX(slot, 3), inside);
}

TEST_F(SpectrumWindowTest, AWindowRedrawnWhileAnotherIsCurrentRefreshesItsOwnReadouts) {
    SpectrumSlot& first = open(0, window_test::transient());
    SpectrumSlot& second = open(1, window_test::transient());
    // The test depends on the second window being current while the first is redrawn; with the
    // first one current, read-outs written to the wrong window would go unnoticed.
    ASSERT_EQ(gCurrentSlot, 1);
    setCursors(first, 0.25, 0.75);
    setCursors(second, 1.0, 2.0);
    Update_Display(first, 0);
    // The first window shows its own cursors and the second keeps its text. Had the redraw worked
    // on the current window, 0.25 and 0.75 would stand in neither or in the wrong one.
    EXPECT_EQ(text(first.panel, PLOTPANEL_ZOOM), "0.250000 - 0.750000");
    EXPECT_EQ(text(second.panel, PLOTPANEL_ZOOM), "1.000000 - 2.000000");
}

TEST_F(SpectrumWindowTest, TheCrossCursorStaysOnTheDrawnTrace) {
    SpectrumSlot& slot = open(0, window_test::transient());
    slot.xAxisMode = kAxisPoint;
    slot.viewStart = 100.0;
    slot.viewEnd = 300.0;
    Update_Display(slot, 0);
    // Both views hold 201 points, few enough to be drawn one by one, so the x of each drawn point
    // is its whole index and 150.2 snaps to 150.
    ui::setGraphCursor(slot.panel, PLOTPANEL_GRAPH, 3, 150.2, 0.0);
    EXPECT_EQ(cursorX(slot, 3), 150.0);
    // Zoomed away from its point, the cursor snaps onto the nearest point drawn.
    slot.viewStart = 200.0;
    slot.viewEnd = 400.0;
    Update_Display(slot, 0);
    double x = 0.0;
    double y = 0.0;
    ui::getGraphCursor(slot.panel, PLOTPANEL_GRAPH, 3, x, y);
    // Point 150 is left of the new view, whose nearest drawn point is its first, 200. The y value
    // must move along with x, and so must the cross cursor's text.
    EXPECT_EQ(x, 200.0);
    EXPECT_EQ(y, slot.spectrum.samples[200]);
    EXPECT_EQ(text(slot.panel, PLOTPANEL_CROSS), os::formatC("%f , %f", x, y));
}

TEST_F(SpectrumWindowTest, ResetPanelDataShowsTheStoredRangeOnAGraphClearedOfEveryPlot) {
    SpectrumSlot& slot = gSpectrumSlots[0];
    slot.butterfly = 1;
    slot.mirror = window_test::magnitudeSpectrum();
    open(0, window_test::magnitudeSpectrum());
    slot.setStart = 500.0;
    slot.setEnd = 3000.0;
    // The stored range (setStart, setEnd) and the current zoom (viewStart, viewEnd) are given
    // different values, so that the reset visibly replaces the second with the first.
    slot.viewStart = 1000.0;
    slot.viewEnd = 1200.0;
    Update_Display(slot, 0);
    ui::Font font;
    ASSERT_GT(ui::plotText(slot.panel, PLOTPANEL_GRAPH, 1500.0, 10.0, "note", font), 0);
    int plots = 0;
    ui::getNumPlots(slot.panel, PLOTPANEL_GRAPH, plots);
    ASSERT_EQ(plots, 3); // trace, mirror, text

    EXPECT_EQ(Reset_Panel_Data(slot, 0), 0);
    EXPECT_DOUBLE_EQ(slot.viewStart, 500.0);
    EXPECT_DOUBLE_EQ(slot.viewEnd, 3000.0);
    ui::getNumPlots(slot.panel, PLOTPANEL_GRAPH, plots);
    EXPECT_EQ(plots, 1); // the trace alone: no annotation, no mirror
    // 500 to 3000 is 2501 points, below the limit of 4000, so each is drawn singly and entry 0 is
    // exactly point 500.
    EXPECT_EQ(gScreenCount, 2501);
    EXPECT_DOUBLE_EQ(gScreenX[0], SPt_tomass(500.0, slot.spectrum));

    // The next redraw draws the mirror again.
    Update_Display(slot, 0);
    // The slot still holds its mirror after the reset, so an ordinary redraw brings it back; the
    // text is gone for good and the count is 2, not 3.
    ui::getNumPlots(slot.panel, PLOTPANEL_GRAPH, plots);
    EXPECT_EQ(plots, 2);
}

TEST_F(SpectrumWindowTest, DisplayPreferencesWithoutAutoLoad) {
    SpectrumSlot& slot = open(0, window_test::transient());
    // A colour different from the expected red is set first, so that the check shows
    // SetGraphAttribute has applied the setting and not merely left the plot alone.
    ui::setPlotColor(slot.panel, PLOTPANEL_GRAPH, slot.plotHandle, ui::VAL_GREEN);
    SetGraphAttribute(0);
    int color = 0;
    ui::getPlotColor(slot.panel, PLOTPANEL_GRAPH, slot.plotHandle, color);
    EXPECT_EQ(color, ui::VAL_RED);
    ui::getPlotAreaColor(slot.panel, PLOTPANEL_GRAPH, color);
    EXPECT_EQ(color, ui::VAL_WHITE);
}

TEST_F(SpectrumWindowTest, DisplayPreferencesReadTheSetAgainWithAutoLoad) {
    // The process number in the folder's name keeps test programs running at the same time from
    // writing to each other's set.
    const auto folder =
        std::filesystem::temp_directory_path() / ("qv_window_prefs_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string set = (folder / "display.txt").string();
    const int savedColor = gTraceColor;
    gTraceColor = ui::VAL_GREEN;
    gGridOn = 1;
    gAddCursor = 1;
    gTraceThickness = 2;
    gDisableRightZoom = 1;
    ASSERT_EQ(SavePreferenceTXT(set), 1);
    // The globals go back to other values once the set is saved, so the green trace, grid and
    // extra cursor found later can only have been read from the file.
    gTraceColor = savedColor;
    gGridOn = 0;
    gAddCursor = 0;
    gTraceThickness = 1;
    gDisableRightZoom = 0;

    SpectrumSlot& slot = open(0, window_test::transient());
    gAutoLoad = 1;
    gPrefSetPath = set;
    gProcessOrvexAuto = 0;
    // The argument does not choose the window: slot 0 is the one open here with 1 and in the test
    // above with 0. The set is read during this call, as gAutoLoad and the path were given only
    // after opening.
    SetGraphAttribute(1);
    int color = 0;
    ui::getPlotColor(slot.panel, PLOTPANEL_GRAPH, slot.plotHandle, color);
    EXPECT_EQ(color, ui::VAL_GREEN);
    bool on = false;
    ui::getAxisGrid(slot.panel, PLOTPANEL_GRAPH, ui::AxisId::X, on);
    EXPECT_TRUE(on);
    // Cursor 4 is the horizontal one; its height read-out has to become visible together with it.
    ui::getCursorEnabled(slot.panel, PLOTPANEL_GRAPH, 4, on);
    EXPECT_TRUE(on);
    ui::getCtrlVisible(slot.panel, PLOTPANEL_HEIGHT, on);
    EXPECT_TRUE(on);
    EXPECT_EQ(gQuickZoom, 0);

    // The settings are globals that outlive the test, so they are put back before the next test
    // opens a window.
    resetPreferenceSettings();
    gAutoLoad = 0;
    std::filesystem::remove_all(folder);
}

TEST_F(SpectrumWindowTest, CommandsOfOtherPartsStayDimmedUntilRegistered) {
    ui::clearCallbackRegistry();
    registerSpectrumWindowCallbacks();
    ui::registerMenuCallback("PlotSpectrumSaveCallback", [](int, int, void*, int) {});
    // The start-up binds the names nothing registered to stand-ins.
    ASSERT_TRUE(bindStandInCallbacks("plotting.uir"));
    SpectrumSlot& slot = open(0, window_test::transient());
    bool dimmed = false;
    ui::getMenuItemDimmed(slot.menuBar, PLOTMENU_SPECTRUM_ZDETERMINE, dimmed);
    EXPECT_TRUE(dimmed);
    ui::getMenuItemDimmed(slot.menuBar, PLOTMENU_SPECTRUM_SAVE, dimmed);
    EXPECT_FALSE(dimmed);
    ui::getMenuItemDimmed(slot.menuBar, PLOTMENU_ZOOM_IN, dimmed);
    EXPECT_FALSE(dimmed);
}

} // namespace

namespace {

TEST_F(SpectrumWindowTest, TheScreenArraysTakeBackTheTraceOfTheWindowMadeCurrent) {
    // There is one set of screen arrays for all windows, and gScreenPanel tells whose trace they
    // hold. The first trace is copied out here because opening the second window replaces it.
    SpectrumSlot& first = open(0, window_test::transient());
    const std::vector<double> firstX = screenX();
    const std::vector<float> firstY = screenY();
    SpectrumSlot& second = open(1, window_test::magnitudeSpectrum());
    EXPECT_EQ(gScreenPanel, second.panel);
    // If both traces were equal, finding the first one again would not show that it had been
    // restored.
    ASSERT_TRUE(screenX() != firstX || screenY() != firstY);

    takeScreenTrace(first);
    EXPECT_EQ(gScreenPanel, first.panel);
    EXPECT_EQ(screenX(), firstX);
    EXPECT_EQ(screenY(), firstY);
    // Taken again, the arrays stay as they are: what a plot tool put there is kept.
    gScreenCount = 2;
    // The count of 2 serves as a mark: the arrays already belong to this panel, so the call must
    // do nothing, whereas a fresh fill would set the full count again.
    takeScreenTrace(first);
    EXPECT_EQ(gScreenCount, 2);
}

} // namespace
