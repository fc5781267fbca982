/*
 * Tests the path from data to page: point order in the series, tick steps and labels, the laid-out
 * scene, and the placing of a canvas on a page. The layout tests look at the scene's items and
 * draw no pixels. They find the series by its pen and compare its points with the plot area's
 * edges.
 */
#include "plotassist/chart_layout.h"
#include "plotassist/chart_print.h"
#include "plotassist/line_series.h"
#include "plotassist/plot_chart.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "test_support.h"

namespace {

using namespace plotassist;

class ChartLayoutTest : public ::testing::Test {
protected:
    // PlotChart is a QWidget, which needs an application object to exist first.
    void SetUp() override { test::ensureQtApp(); }

    // The series' polylines: the items drawn in the series' own pen.
    static std::vector<const ScenePolyline*> seriesLines(const ChartScene& scene, const LineSeries& series) {
        // The pointers lead into scene.items, so the scene must outlive the result. Anything else
        // drawn in the same colour and width would be counted too, which matters where a test
        // expects an exact number of lines.
        std::vector<const ScenePolyline*> lines;
        const ScenePen pen{series.color(), static_cast<double>(series.lineWidth())};
        for (const SceneItem& item : scene.items) {
            if (item.kind == SceneItem::Kind::Polyline && item.polyline.pen == pen)
                lines.push_back(&item.polyline);
        }
        return lines;
    }
};

TEST(LineSeries, KeepsPointsInAscendingXAndEqualXInArrivalOrder) {
    LineSeries s;
    for (auto [x, y] :
         std::vector<std::pair<double, double>>{{13, 1}, {12, 2}, {12, 3}, {11, 4}, {10, 5}, {12, 6}})
        s.addXY(x, y);
    std::vector<std::pair<double, double>> got;
    for (const SeriesPoint& p : s.points())
        got.emplace_back(p.x, p.y);
    const std::vector<std::pair<double, double>> want{{10, 5}, {11, 4}, {12, 2}, {12, 3}, {12, 6}, {13, 1}};
    EXPECT_EQ(got, want);

    // Adding a batch gives the same series as adding the points one by one.
    std::mt19937 random(7);
    // Only 41 different x values for 500 points force many ties, and y is the arrival number, so a
    // tie put in the wrong order shows up as a differing y.
    std::uniform_int_distribution<int> coarse(0, 40);
    LineSeries one;
    LineSeries batch;
    std::vector<SeriesPoint> points;
    for (int i = 0; i < 500; ++i)
        points.push_back({static_cast<double>(coarse(random)), static_cast<double>(i)});
    // Both series already hold a point, so the batch has to merge with earlier data; at x 5 that
    // point must stay ahead of the new ones.
    one.addXY(5, -1);
    batch.addXY(5, -1);
    for (const SeriesPoint& p : points)
        one.addXY(p.x, p.y);
    batch.addXYs(points);
    ASSERT_EQ(one.count(), batch.count());
    for (std::size_t i = 0; i < one.count(); ++i) {
        EXPECT_EQ(one.points()[i].x, batch.points()[i].x);
        EXPECT_EQ(one.points()[i].y, batch.points()[i].y);
    }
}

TEST(Ticks, RoundStepsInsideTheRange) {
    struct Case {
        AxisRange range;
        double length;
        double spacing;
        double firstTick;
        double step;
        int decimals;
    };
    // The step is a round number that keeps major ticks at least spacing pixels apart, and the
    // first tick is its first multiple in the range. For 401.3 to 1199.2 on 600 pixels, a step of
    // 50 gives about 38 pixels, below the 50 asked for, while 100 gives about 75; the first
    // multiple of 100 inside is 500.
    const Case cases[] = {
        {{400, 1200}, 600, 50, 400, 100, 0},
        {{401.3, 1199.2}, 600, 50, 500, 100, 0},
        {{0.0012, 0.0031}, 400, 60, 0.0015, 0.0005, 4},
        {{-3, 7}, 300, 60, -2, 2, 0},
        {{18500, 3.1e6}, 300, 27, 500000, 500000, 0},
    };
    for (const Case& c : cases) {
        const AxisTicks t = computeTicks(c.range, c.length, c.spacing, 3);
        ASSERT_GE(t.major.size(), 2u);
        EXPECT_NEAR(t.major.front(), c.firstTick, c.step * 1e-6);
        EXPECT_NEAR(t.major[1] - t.major[0], c.step, c.step * 1e-6);
        EXPECT_EQ(t.decimals, c.decimals);
        EXPECT_GE(t.major.front(), c.range.lo);
        EXPECT_LE(t.major.back(), c.range.hi);
        // The factor leaves room for rounding where the spacing is met exactly: a step of 2 in -3
        // to 7 on 300 pixels is just 60 pixels.
        EXPECT_GE((t.major[1] - t.major[0]) / (c.range.hi - c.range.lo) * c.length, c.spacing * 0.999);
        for (double v : t.minor) {
            EXPECT_GE(v, c.range.lo);
            EXPECT_LE(v, c.range.hi);
        }
    }
    // A range without width or an axis without length gives no ticks.
    EXPECT_TRUE(computeTicks({1, 1}, 300, 50, 3).major.empty());
    EXPECT_TRUE(computeTicks({0, 1}, 0, 50, 3).major.empty());

    EXPECT_EQ(formatTickLabel(1234.5, 1), "1234.5");
    // A negative value that rounds to zero must lose its minus sign.
    EXPECT_EQ(formatTickLabel(-0.0001, 2), "0.00");
    EXPECT_EQ(formatTickLabel(3e6, 0), "3000000");

    // A single value still needs an axis with width: 500 is widened by a tenth of itself on both
    // sides, while 0, whose tenth is nothing, gets -1 to 1.
    const AxisRange single = automaticRange(500, 500);
    EXPECT_DOUBLE_EQ(single.lo, 450);
    EXPECT_DOUBLE_EQ(single.hi, 550);
    const AxisRange zero = automaticRange(0, 0);
    EXPECT_DOUBLE_EQ(zero.lo, -1);
    EXPECT_DOUBLE_EQ(zero.hi, 1);
}

TEST_F(ChartLayoutTest, SeriesRunsLeftToRightInsideThePlotArea) {
    LineSeries series;
    // Largest x first, in minimum/maximum pairs of equal x.
    std::vector<SeriesPoint> points;
    // x falls from 1200 to 404 in steps of 4, so the series has to reverse the order of the pairs
    // while keeping the two points of a pair as they came.
    for (int i = 0; i < 200; ++i) {
        const double x = 1200.0 - 4.0 * i;
        points.push_back({x, 10.0 + (i % 7)});
        points.push_back({x, 100.0 + 5.0 * (i % 11)});
    }
    series.addXYs(points);
    const ChartScene scene = layoutChart(ChartSettings{}, series, QSizeF(758, 426));
    const auto lines = seriesLines(scene, series);
    ASSERT_EQ(lines.size(), 1u);
    const std::vector<QPointF>& p = lines[0]->points;
    // The layout neither drops nor merges points when the whole series is in view.
    ASSERT_EQ(p.size(), points.size());
    int vertical = 0;
    for (std::size_t i = 1; i < p.size(); ++i) {
        EXPECT_GE(p[i].x(), p[i - 1].x());
        if (p[i].x() == p[i - 1].x())
            ++vertical;
    }
    EXPECT_EQ(vertical, 200); // every pair draws a vertical stroke
    const QRectF area = scene.plotArea.adjusted(-1e-9, -1e-9, 1e-9, 1e-9);
    // The automatic range ends exactly at the data's smallest and largest x, so the line touches
    // both sides of the plot area.
    EXPECT_NEAR(p.front().x(), scene.plotArea.left(), 1e-9);
    EXPECT_NEAR(p.back().x(), scene.plotArea.right(), 1e-9);
    for (const QPointF& q : p)
        EXPECT_TRUE(area.contains(q));

    // Axis titles and tick labels are there; the left title reads upwards.
    int upright = 0;
    bool bottomTitle = false;
    for (const SceneItem& item : scene.items) {
        if (item.kind != SceneItem::Kind::Text)
            continue;
        if (item.text.text == "m/z")
            bottomTitle = item.text.angle == 0 && item.text.font.height == 20 && item.text.font.bold;
        if (item.text.text == "Abundance")
            upright += item.text.angle == 90 ? 1 : 0;
    }
    EXPECT_TRUE(bottomTitle);
    EXPECT_EQ(upright, 1);
}

TEST_F(ChartLayoutTest, PannedSeriesIsCutAtThePlotAreaAndTheGapsOfNonFiniteValues) {
    LineSeries series;
    for (int i = 0; i <= 100; ++i)
        series.addXY(i, std::sin(i * 0.3));
    // The infinite y sits between x 50 and 51, left of the panned view that starts at 60. The cut
    // series is therefore one line, while the whole one falls into two.
    series.addXY(50.5, std::numeric_limits<double>::infinity());
    const ChartScene scene = layoutChart(ChartSettings{}, series, QSizeF(600, 400), AxisRange{60, 160});
    const auto lines = seriesLines(scene, series);
    ASSERT_EQ(lines.size(), 1u);
    const QRectF area = scene.plotArea.adjusted(-1e-6, -1e-6, 1e-6, 1e-6);
    for (const QPointF& q : lines[0]->points)
        EXPECT_TRUE(area.contains(q)) << q.x() << "," << q.y();
    // A data point lies at x 60, the start of the view, so the line begins right at the left edge.
    EXPECT_NEAR(lines[0]->points.front().x(), scene.plotArea.left(), 1e-6);

    const ChartScene whole = layoutChart(ChartSettings{}, series, QSizeF(600, 400));
    EXPECT_EQ(seriesLines(whole, series).size(), 2u); // broken at the infinite value
}

TEST_F(ChartLayoutTest, PrintLaysOutAtOneAndThreeQuartersTheScreenSizeThenScalesIntoThePage) {
    PlotChart chart;
    chart.resize(758, 426);
    EXPECT_EQ(chart.printCanvas(), QSizeF(758, 426));
    chart.setPrintResolution(-75);
    EXPECT_EQ(chart.printCanvas(), QSizeF(758 * 1.75, 426 * 1.75));

    // Fonts keep their pixel size on the larger canvas, so they print
    // smaller relative to the chart.
    const ChartScene screen = chart.scene();
    const ChartScene print = chart.scene(chart.printCanvas());
    // The margins for titles and labels keep their pixels while the canvas grows, leaving the plot
    // area a larger share.
    EXPECT_GT(print.plotArea.width() / print.size.width(), screen.plotArea.width() / screen.size.width());

    struct Case {
        QSizeF canvas;
        QRectF area;
        QRectF target;
    };
    // The canvas is scaled by the smaller of the two side ratios and centred in the area. In the
    // last case 100 by 100 goes into 50 by 80 at scale 0.5, and half of the 30 left over moves the
    // top from 20 to 35.
    const Case cases[] = {
        {{200, 100}, {0, 0, 400, 400}, {0, 100, 400, 200}},
        {{100, 200}, {0, 0, 400, 400}, {100, 0, 200, 400}},
        {{100, 100}, {10, 20, 50, 80}, {10, 35, 50, 50}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(placeOnPage(c.canvas, c.area).target, c.target);
    // A canvas with no width has no ratio to scale by; the result is scale 0.
    EXPECT_EQ(placeOnPage(QSizeF(0, 10), QRectF(0, 0, 10, 10)).scale, 0.0);
}

} // namespace
