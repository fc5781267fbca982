/*
 * Checks a graph control through the ui calls: plots, axis scaling, cursors, pixel mapping, the
 * plot area and annotations. The tests share a fixture whose base supplies the panel, and they
 * address the graph by panel handle and control id. Most steps write through one call and read
 * back through another; a few look straight into the control's model with findControl. Plots and
 * annotations are separate collections, each with its own numbering and its own delete-all with
 * -1.
 */
#include "platform/ui/testing.h"
#include "platform/ui/ui.h"

#include "test_resource.h"

#include <gtest/gtest.h>

#include <span>
#include <string>

namespace {

class Graphs : public uitest::BetaTest {
protected:
    // This is a control id, which means something only together with a panel handle, so the calls
    // below pass both.
    const int graph = uitest::BETA_GRAPH;
};

TEST_F(Graphs, APlotSharesTheCallersArrays) {
    auto x = sig::DoubleArray::zeros(1000);
    auto y = sig::FloatArray::zeros(1000);
    const int plot = ui::plotXY(panel, graph, x, y, 1000);
    ASSERT_GT(plot, 0);
    // The reference points into the graph's own plot list, so it is read before the plot is
    // deleted further down.
    const ui::Plot& p = ui::findControl(panel, graph)->graph.plots.at(0);
    // Sharing means that the plot refers to the caller's storage instead of a copy, so 1000 points
    // are held once.
    EXPECT_TRUE(p.x.sharesWith(x));
    EXPECT_TRUE(p.yFloat.sharesWith(y));
    EXPECT_EQ(p.count, 1000u);
    EXPECT_EQ(ui::deleteGraphPlot(panel, graph, plot), ui::UIE_OK);
    EXPECT_EQ(x.useCount(), 1); // the graph let go of them
    // The handle died with the first delete, so a second delete is refused and cannot hit another
    // plot.
    EXPECT_EQ(ui::deleteGraphPlot(panel, graph, plot), ui::UIE_BAD_PLOT);
}

TEST_F(Graphs, AutomaticScalingShowsTheRangeOfThePoints) {
    const double x[] = {10.0, 20.0, 30.0};
    const float y[] = {-1.0f, 5.0f, 2.0f};
    ui::plotXYCopy(panel, graph, std::span(x), std::span(y));
    // The text lies at 100, 100, outside the data on both axes. The limits below still come out as
    // 10 to 30 and -1 to 5, so a text plot does not widen the automatic range.
    ui::plotText(panel, graph, 100.0, 100.0, "label", ui::Font{"Wingdings 3", 20});
    ui::ScaleMode mode;
    double lo = 0, hi = 0;
    ASSERT_EQ(ui::getAxisScalingMode(panel, graph, ui::AxisId::X, mode, lo, hi), ui::UIE_OK);
    EXPECT_EQ(mode, ui::ScaleMode::Auto);
    EXPECT_EQ(lo, 10.0);
    EXPECT_EQ(hi, 30.0);
    ASSERT_EQ(ui::getAxisScalingMode(panel, graph, ui::AxisId::Y, mode, lo, hi), ui::UIE_OK);
    EXPECT_EQ(lo, -1.0);
    EXPECT_EQ(hi, 5.0);
    // Manual limits replace the data range even where points fall outside: the point at y 5 is now
    // above the upper limit of 1.
    EXPECT_EQ(ui::setAxisScalingMode(panel, graph, ui::AxisId::Y, ui::ScaleMode::Manual, -1.0, 1.0),
              ui::UIE_OK);
    ASSERT_EQ(ui::getAxisScalingMode(panel, graph, ui::AxisId::Y, mode, lo, hi), ui::UIE_OK);
    EXPECT_EQ(mode, ui::ScaleMode::Manual);
    EXPECT_EQ(hi, 1.0);
    // Equal limits would leave an axis of zero length, with nothing to divide by when a value is
    // mapped to a pixel, so they are refused.
    EXPECT_EQ(ui::setAxisScalingMode(panel, graph, ui::AxisId::Y, ui::ScaleMode::Manual, 1.0, 1.0),
              ui::UIE_BAD_VALUE);
    // A handle of -1 deletes the data plot and the text plot together.
    EXPECT_EQ(ui::deleteGraphPlot(panel, graph, -1), ui::UIE_OK);
    // Starting at -1 shows that the call really wrote the 0.
    int n = -1;
    EXPECT_EQ(ui::getNumPlots(panel, graph, n), ui::UIE_OK);
    EXPECT_EQ(n, 0);
}

TEST_F(Graphs, ASnapCursorSitsOnAPointAndGivesItsIndex) {
    const double x[] = {100.0, 200.0, 300.0, 400.0};
    const double y[] = {1.0, 4.0, 9.0, 16.0};
    const int plot = ui::plotXYCopy(panel, graph, std::span(x), std::span(y));
    // Cursor 1 is free, cursor 2 snaps.
    ASSERT_EQ(ui::setGraphCursor(panel, graph, 1, 240.0, 0.5), ui::UIE_OK);
    // The x of 240 is 40 away from the point at 200 and 60 away from the one at 300, so the cursor
    // lands on index 1, the point 200, 4. The y of 0.5 is replaced as well.
    ASSERT_EQ(ui::setGraphCursor(panel, graph, 2, 240.0, 0.5), ui::UIE_OK);
    double cx = 0, cy = 0;
    ui::getGraphCursor(panel, graph, 1, cx, cy);
    EXPECT_EQ(cx, 240.0);
    EXPECT_EQ(cy, 0.5);
    ui::getGraphCursor(panel, graph, 2, cx, cy);
    EXPECT_EQ(cx, 200.0);
    EXPECT_EQ(cy, 4.0);
    int handle = 0, index = -1;
    // A free cursor keeps its own position, yet it can be asked for a point: cursor 1 still stands
    // at 240 and reports index 1 of the plot.
    EXPECT_EQ(ui::getGraphCursorIndex(panel, graph, 1, handle, index), ui::UIE_OK);
    EXPECT_EQ(handle, plot);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(ui::setGraphCursor(panel, graph, 3, 0.0, 0.0), ui::UIE_BAD_INDEX);
    ui::deleteGraphPlot(panel, graph, -1);
    // With the plots gone there is no point to refer to, so the call reports a bad plot and not an
    // index.
    EXPECT_EQ(ui::getGraphCursorIndex(panel, graph, 2, handle, index), ui::UIE_BAD_PLOT);
}

TEST_F(Graphs, AMouseXBecomesTheAxisValueUnderIt) {
    ASSERT_EQ(ui::setAxisScalingMode(panel, graph, ui::AxisId::X, ui::ScaleMode::Manual, 1000.0, 2000.0),
              ui::UIE_OK);
    // The second field is the left offset of 50 within the graph and the third the width of 400,
    // so the area spans panel x 70 to 470.
    ASSERT_EQ(ui::setGraphPlotArea(panel, graph, ui::PlotArea{10, 50, 400, 200}), ui::UIE_OK);
    // The graph sits at left 20: the plot area starts at panel x 70.
    struct Case {
        int x;
        double value;
    };
    // Pixel 270 is 200 of 400 pixels into the area, half way, which gives 1000 + 0.5 * 1000 =
    // 1500. Pixels 10 and 900 lie outside the area and are held at the nearer axis limit.
    for (const Case c :
         {Case{70, 1000.0}, Case{270, 1500.0}, Case{470, 2000.0}, Case{10, 1000.0}, Case{900, 2000.0}}) {
        double v = 0;
        ASSERT_EQ(ui::graphXFromPanelPixel(panel, graph, c.x, v), ui::UIE_OK);
        EXPECT_EQ(v, c.value) << c.x;
    }
}

TEST_F(Graphs, ThePlotAreaFollowsTheGraphsSize) {
    ui::PlotArea before;
    ASSERT_EQ(ui::getGraphPlotArea(panel, graph, before), ui::UIE_OK);
    ASSERT_EQ(ui::setCtrlWidth(panel, graph, 660), ui::UIE_OK);
    ui::PlotArea after;
    ASSERT_EQ(ui::getGraphPlotArea(panel, graph, after), ui::UIE_OK);
    // The margins around the plot area keep their size, so the plot area takes up the whole change
    // in the graph's width.
    EXPECT_EQ(after.width, before.width + 200);
}

TEST_F(Graphs, AnnotationsCountFromOneAndCloseUpWhenOneIsDeleted) {
    EXPECT_EQ(ui::addGraphAnnotation(panel, graph, 500.0, 10.0, "No Hit"), 1);
    EXPECT_EQ(ui::addGraphAnnotation(panel, graph, 514.0, 8.0, "C36H70", ui::VAL_RED, 10, 10), 2);
    EXPECT_EQ(ui::addGraphAnnotation(panel, graph, 528.0, 6.0, "Single", 0xFF00FF, 10, 0), 3);
    // Deleting number 1 moves the others down: "C36H70" goes from 2 to 1 and "Single" from 3 to 2.
    // A number kept by a caller is therefore stale after a delete.
    ASSERT_EQ(ui::deleteGraphAnnotation(panel, graph, 1), ui::UIE_OK);
    int n = 0;
    ASSERT_EQ(ui::getNumGraphAnnotations(panel, graph, n), ui::UIE_OK);
    EXPECT_EQ(n, 2);
    std::string caption;
    double x = 0, y = 0;
    int dx = 0, dy = 0, color = 0;
    ASSERT_EQ(ui::getGraphAnnotationCaption(panel, graph, 1, caption), ui::UIE_OK);
    EXPECT_EQ(caption, "C36H70");
    ASSERT_EQ(ui::getGraphAnnotationPoint(panel, graph, 2, x, y), ui::UIE_OK);
    EXPECT_EQ(x, 528.0);
    EXPECT_EQ(y, 6.0);
    ASSERT_EQ(ui::getGraphAnnotationOffset(panel, graph, 2, dx, dy), ui::UIE_OK);
    EXPECT_EQ(dx, 10);
    EXPECT_EQ(dy, 0);
    ASSERT_EQ(ui::getGraphAnnotationColor(panel, graph, 2, color), ui::UIE_OK);
    EXPECT_EQ(color, 0xFF00FF);

    EXPECT_EQ(ui::setGraphAnnotationCaption(panel, graph, 2, "Multiple"), ui::UIE_OK);
    EXPECT_EQ(ui::setGraphAnnotationOffset(panel, graph, 2, -5, -20), ui::UIE_OK);
    EXPECT_EQ(ui::setGraphAnnotationColor(panel, graph, 2, ui::VAL_BLUE), ui::UIE_OK);
    EXPECT_EQ(ui::setGraphAnnotationPoint(panel, graph, 2, 1.0, 2.0), ui::UIE_OK);
    // The model's list counts from 0, so annotation 2 is element 1 here.
    const ui::GraphAnnotation& a = ui::findControl(panel, graph)->graph.annotations.at(1);
    EXPECT_EQ(a.caption, "Multiple");
    EXPECT_EQ(a.offsetX, -5);
    EXPECT_EQ(a.offsetY, -20);
    EXPECT_EQ(a.color, ui::VAL_BLUE);
    EXPECT_EQ(a.x, 1.0);

    // Two annotations are left, so 0 and 3 fall just outside the valid numbers 1 and 2. The
    // negative case is -2 because -1 means all of them when deleting.
    for (int bad : {0, 3, -2}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(ui::getGraphAnnotationCaption(panel, graph, bad, caption), ui::UIE_BAD_INDEX);
        EXPECT_EQ(ui::setGraphAnnotationColor(panel, graph, bad, 0), ui::UIE_BAD_INDEX);
        EXPECT_EQ(ui::deleteGraphAnnotation(panel, graph, bad), ui::UIE_BAD_INDEX);
    }
    EXPECT_EQ(ui::addGraphAnnotation(panel, uitest::BETA_TABLE, 1.0, 1.0, "x"), ui::UIE_WRONG_KIND);
}

TEST_F(Graphs, AnnotationsAreNotPlotsAndIndexMinusOneDeletesThemAll) {
    const double x[] = {10.0, 20.0};
    const double y[] = {1.0, 2.0};
    ui::plotXYCopy(panel, graph, std::span(x), std::span(y));
    ui::plotText(panel, graph, 15.0, 1.5, "text plot", ui::Font{});
    ui::addGraphAnnotation(panel, graph, 1000.0, 1000.0, "far away");
    ui::addGraphAnnotation(panel, graph, 15.0, 1.5, "near");
    int n = 0;
    ui::getNumPlots(panel, graph, n);
    // A text plot counts as a plot, an annotation does not.
    EXPECT_EQ(n, 2);
    // Automatic scaling follows the plots only.
    ui::ScaleMode mode;
    double lo = 0, hi = 0;
    ui::getAxisScalingMode(panel, graph, ui::AxisId::X, mode, lo, hi);
    // The annotation at x 1000 would have pushed the upper limit far beyond 20 had it counted.
    EXPECT_EQ(hi, 20.0);
    ASSERT_EQ(ui::deleteGraphPlot(panel, graph, -1), ui::UIE_OK);
    ui::getNumGraphAnnotations(panel, graph, n);
    // Deleting all plots leaves both annotations in place; they need their own delete call.
    EXPECT_EQ(n, 2);
    ASSERT_EQ(ui::deleteGraphAnnotation(panel, graph, -1), ui::UIE_OK);
    ui::getNumGraphAnnotations(panel, graph, n);
    EXPECT_EQ(n, 0);
    // The next annotation is number 1 again.
    EXPECT_EQ(ui::addGraphAnnotation(panel, graph, 1.0, 1.0, "again"), 1);
}

} // namespace
