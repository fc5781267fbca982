/*
 * Checks the graph painter and the graph widget. The first group paints hand-made graph data into
 * an image and counts or samples its pixels, or calls the painter's text functions directly. The
 * second group works on the graph of a loaded form: it changes the model or simulates the mouse,
 * then compares the widget's layout and picture, the model's values and the recorded events with
 * one another. Points given in axis units are turned into pixels by the graph's own layout, and
 * tests of events clear the recorded calls right before the input they check.
 */
#include "view_fixture.h"

#include "platform/qtui/graph_painter.h"
#include "platform/qtui/graph_widget.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

using namespace qtuitest;

// ---------------------------------------------------------------- painting

ui::GraphData fivePoints(int style, int color) {
    // Both axes are manual, 0 to 100 and 0 to 10, so the five points lie well inside and their
    // pixels do not depend on automatic scaling. The y values are floats here, whereas StaticGraph
    // supplies doubles.
    ui::GraphData g;
    g.xAxis.mode = ui::ScaleMode::Manual;
    g.xAxis.min = 0.0;
    g.xAxis.max = 100.0;
    g.yAxis.mode = ui::ScaleMode::Manual;
    g.yAxis.min = 0.0;
    g.yAxis.max = 10.0;
    g.plotAreaColor = ui::VAL_WHITE;
    ui::Plot p;
    p.handle = 1;
    const double xs[] = {10, 30, 50, 70, 90};
    const float ys[] = {2, 8, 4, 9, 3};
    p.x = sig::DoubleArray::copyOf(xs, 5);
    p.yFloat = sig::FloatArray::copyOf(ys, 5);
    p.count = 5;
    p.style = style;
    p.color = color;
    g.plots.push_back(p);
    return g;
}

// Counts exact matches, so antialiased edge pixels, which mix the colour with the background, are
// left out.
int pixelsOf(const QImage& image, QRgb color) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) == color;
    return n;
}

// The layout gets the same font and size as the painting, as in the widget. The painter is ended
// before the image is returned, since an image should not be handed on while it is still being
// painted on.
QImage paint(const ui::GraphData& g) {
    QImage image(320, 220, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    qtui::GraphStyle style;
    style.labelFont = qtui::graphLabelFont();
    qtui::PaintBuffers buffers;
    paintGraph(painter, g, qtui::layoutGraph(g, image.size(), style.labelFont), style, buffers);
    painter.end();
    return image;
}

TEST(GraphPainting, EachOfTheEightPlotStylesDrawsInThePlotsColour) {
    application();
    const QRgb blue = qRgb(0, 0, 255);
    int thinLine = 0;
    // The loop relies on the thin line coming before the fat line in the numbering of the styles,
    // because thinLine must be measured by the time the fat line is compared with it.
    for (int style = ui::VAL_THIN_LINE; style <= ui::VAL_FAT_STEP; ++style) {
        const int drawn = pixelsOf(paint(fivePoints(style, ui::VAL_BLUE)), blue);
        EXPECT_GT(drawn, 0) << "style " << style;
        if (style == ui::VAL_THIN_LINE)
            thinLine = drawn;
        if (style == ui::VAL_FAT_LINE) {
            EXPECT_GT(drawn, 2 * thinLine);
        }
    }
    // With a transparent plot no blue is left, which shows that the pixels counted above came from
    // the plot and not from the frame, grid or labels.
    EXPECT_EQ(pixelsOf(paint(fivePoints(ui::VAL_THIN_LINE, ui::VAL_TRANSPARENT)), blue), 0);
}

// The points at the ends of an automatic range are marked whole inside the frame: as many
// marker pixels as with a range that holds every point well inside (the rasterizer may round a
// marker a few pixels differently where it stands; a cut one loses a quarter to a half).
TEST(GraphPainting, AutomaticScalingKeepsEveryMarkerWholeInsideThePlotArea) {
    application();
    const QRgb blue = qRgb(0, 0, 255);
    for (const int marker : {ui::VAL_SOLID_CIRCLE, ui::VAL_SOLID_SQUARE, ui::VAL_SIMPLE_DOT}) {
        ui::GraphData inside = fivePoints(ui::VAL_SCATTER, ui::VAL_BLUE);
        inside.plots[0].pointStyle = marker;
        // The points' y values run from 2 to 9, so a range from -10 to 20 keeps each marker far
        // from the frame and gives the full count to compare with.
        inside.yAxis.min = -10.0;
        inside.yAxis.max = 20.0;
        ui::GraphData automatic = inside;
        automatic.xAxis.mode = ui::ScaleMode::Auto;
        automatic.yAxis.mode = ui::ScaleMode::Auto;
        const int whole = pixelsOf(paint(inside), blue);
        EXPECT_GT(whole, 0) << "marker " << marker;
        // The tolerance is 5 percent in whole numbers: of 200 pixels at least 200 * 95 / 100 = 190
        // must remain. The outermost points are (10, 2) at the left and bottom, (90, 3) at the
        // right and (70, 9) at the top, so clipping at any side would show.
        EXPECT_GE(pixelsOf(paint(automatic), blue), whole * 95 / 100) << "marker " << marker;
    }
}

TEST(GraphPainting, AnAnnotationIsDrawnAtItsPointWithItsCaptionOffset) {
    application(); // the caption's font
    const QRgb blue = qRgb(0, 0, 255);
    ui::GraphData g = fivePoints(ui::VAL_THIN_LINE, ui::VAL_TRANSPARENT);
    // Checked before the annotation is added, so that blue found later can come from nothing else.
    ASSERT_EQ(pixelsOf(paint(g), blue), 0);
    g.annotations.push_back(ui::GraphAnnotation{50.0, 5.0, "Isotope", ui::VAL_BLUE, 40, 30});
    const QImage image = paint(g);
    // Computed from the same graph, size and font as inside paint(), so its pixels are those of
    // the image.
    const qtui::GraphLayout layout = qtui::layoutGraph(g, image.size(), qtui::graphLabelFont());
    const QPoint point(static_cast<int>(std::lround(layout.xToPixel(50.0))),
                       static_cast<int>(std::lround(layout.yToPixel(5.0))));
    EXPECT_EQ(image.pixel(point), blue); // the marker
    // The caption stands right of and above the point by the offset: its ink
    // lies in the box that starts there, and none lies left of the point.
    int caption = 0;
    int left = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // Blue ink, antialiased edges included.
            const QColor c = image.pixelColor(x, y);
            // Half-covered blue on white, about (128, 128, 255), passes because 128 is not above
            // 255 - 60 = 195. A faint tint such as (220, 220, 255) is skipped, as are white, black
            // and greys.
            if (c.blue() < 200 || c.red() > c.blue() - 60 || c.green() > c.blue() - 60)
                continue;
            // For a point at y = 100 this takes the rows 51 to 71, just above the offset of 30
            // with two rows of slack below it, and the columns more than 40 to the right.
            if (x > point.x() + 40 && y < point.y() - 30 + 2 && y > point.y() - 30 - 20)
                ++caption;
            // Three columns of slack leave room for the marker, which is centred on the point and
            // so reaches a little to its left.
            if (x < point.x() - 3)
                ++left;
        }
    EXPECT_GT(caption, 10);
    EXPECT_EQ(left, 0);
    // A transparent annotation draws nothing.
    g.annotations.back().color = ui::VAL_TRANSPARENT;
    EXPECT_EQ(pixelsOf(paint(g), blue), 0);
}

TEST(GraphPainting, AxisLabelsFollowTheLabelFormat) {
    struct Case {
        double value;
        ui::AxisFormat format;
        int precision;
        double step;
        const char* text;
    };
    // In the first three formats precision is the number of digits after the point. Engineering
    // keeps the exponent a multiple of three, so 0.00042 becomes 420e-06 and 12345 becomes
    // 12.3e+03. The automatic cases show no padding to the precision of 2: 1.5 stays "1.5", and
    // 2.5e8 changes to an exponent.
    const Case cases[] = {
        {1234.5, ui::AxisFormat::Decimal, 2, 100.0, "1234.50"},
        {12345.0, ui::AxisFormat::Scientific, 2, 1000.0, "1.23e+04"},
        {12345.0, ui::AxisFormat::Engineering, 1, 1000.0, "12.3e+03"},
        {0.00042, ui::AxisFormat::Engineering, 0, 0.0001, "420e-06"},
        {1.5, ui::AxisFormat::Automatic, 2, 0.5, "1.5"},
        {1500.0, ui::AxisFormat::Automatic, 2, 500.0, "1500"},
        {2.5e8, ui::AxisFormat::Automatic, 2, 5e7, "2.5e+08"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qtui::formatAxisValue(c.value, c.format, c.precision, c.step), QString::fromLatin1(c.text))
            << c.text;
}

// In this face the letters h, i, l and m stand for the arrows up, down, left and right. With
// another face the same letters must come through unchanged.
TEST(GraphPainting, ArrowsOfTheSymbolFaceBecomeArrows) {
    application();
    ui::Plot p;
    p.kind = ui::PlotKind::Text;
    p.font.face = "Wingdings 3";
    p.text = "hilm";
    EXPECT_EQ(qtui::textPlotText(p), QString::fromUtf8("\u2191\u2193\u2190\u2192"));
    p.font.face = "Arial";
    EXPECT_EQ(qtui::textPlotText(p), QStringLiteral("hilm"));
}

// ---------------------------------------------------------------- the widget

class Graphs : public ViewTest {
protected:
    qtui::GraphWidget* graph(int form) { return widget<qtui::GraphWidget>(form, FORM_GRAPH); }
    // Uses the layout at the time of the call, so a pixel must be asked for again after the
    // graph's size or axes change.
    QPoint pixelAt(qtui::GraphWidget* g, double x, double y) {
        return QPoint(static_cast<int>(std::lround(g->layout().xToPixel(x))),
                      static_cast<int>(std::lround(g->layout().yToPixel(y))));
    }
};

TEST_F(Graphs, TheModelsPlotAreaIsThePaintedOneAlsoForAHiddenPanel) {
    const int form = ui::loadPanel(0, "qtview.uir", FORM); // never displayed
    qtui::GraphWidget* g = graph(form);
    ASSERT_NE(g, nullptr);
    // Reads the model's area and the widget's layout afresh at each call, so the same check serves
    // before and after the changes below.
    auto same = [&] {
        ui::PlotArea a;
        ui::getGraphPlotArea(form, FORM_GRAPH, a);
        const QRect r = g->layout().plotArea;
        return a.top == r.top() && a.left == r.left() && a.width == r.width() && a.height == r.height();
    };
    EXPECT_TRUE(same());
    ui::setCtrlWidth(form, FORM_GRAPH, 500);
    // Limits of a million change the text of the axis labels and so the room they may need, which
    // makes this a harder case than the width alone.
    ui::setAxisScalingMode(form, FORM_GRAPH, ui::AxisId::Y, ui::ScaleMode::Manual, -1.0e6, 1.0e6);
    EXPECT_TRUE(same());
    EXPECT_EQ(g->layout().size, QSize(500, 240));
    // The model's pixel conversion agrees with the painted axis.
    double x = 0.0;
    // The graph starts at column 290 of the panel. The model takes panel pixels and the layout
    // takes the widget's own, so 290 is added for the one and subtracted for the other. The column
    // tested lies a quarter of the way into the plot area.
    const int panelX = 290 + g->layout().plotArea.left() + g->layout().plotArea.width() / 4;
    ui::graphXFromPanelPixel(form, FORM_GRAPH, panelX, x);
    EXPECT_NEAR(x, g->layout().pixelToX(panelX - 290), 1e-9);
}

TEST_F(Graphs, AnnotationsAddedAndDeletedShowOnTheGraph) {
    const int form = showForm();
    qtui::GraphWidget* g = graph(form);
    ASSERT_NE(g, nullptr);
    const QColor magenta(255, 0, 255);
    // Grabs a new picture at each call, so it shows the widget's present state.
    auto marker = [&] { return g->grab().toImage().pixelColor(pixelAt(g, 40.0, 5.0)); };
    // Were the pixel magenta from the start, the check after adding the annotation would prove
    // nothing.
    ASSERT_NE(marker(), magenta);
    ASSERT_EQ(ui::addGraphAnnotation(form, FORM_GRAPH, 40.0, 5.0, "Multiple", 0xFF00FF, 10, 10), 1);
    settle();
    EXPECT_EQ(marker(), magenta);
    ui::deleteGraphAnnotation(form, FORM_GRAPH, -1);
    settle();
    EXPECT_NE(marker(), magenta);
}

TEST_F(Graphs, DraggingMovesTheNearestCursorWithValueChangedThenCommit) {
    const int form = showForm();
    ui::setGraphCursor(form, FORM_GRAPH, 1, 20.0, 5.0);
    ui::setGraphCursor(form, FORM_GRAPH, 2, 80.0, 5.0);
    settle();
    calls().clear();
    qtui::GraphWidget* g = graph(form);
    // At 75 the press is 5 units from cursor 2 and 55 from cursor 1, so cursor 2 is the one to be
    // dragged. The drop differs in both x and y, which shows that both coordinates follow.
    const QPoint press = pixelAt(g, 75.0, 5.0);
    const QPoint drop = pixelAt(g, 60.0, 3.0);
    QTest::mousePress(g, Qt::LeftButton, Qt::NoModifier, press);
    QTest::mouseMove(g, drop);
    QTest::mouseRelease(g, Qt::LeftButton, Qt::NoModifier, drop);

    double x = 0.0;
    double y = 0.0;
    ui::getGraphCursor(form, FORM_GRAPH, 2, x, y);
    // The same layout converts the drop pixel back, so this comparison is nearly exact. The value
    // 60.0 holds less closely, because pixelAt rounded to a whole pixel.
    EXPECT_NEAR(x, g->layout().pixelToX(drop.x()), 1e-9);
    EXPECT_NEAR(y, g->layout().pixelToY(drop.y()), 1e-9);
    EXPECT_NEAR(x, 60.0, 0.5);
    ui::getGraphCursor(form, FORM_GRAPH, 1, x, y);
    EXPECT_EQ(x, 20.0); // the other cursor stays

    // The number of change events during a drag is left open, so the test looks at the first two
    // and the last. The commit carries 2, the same as the number of the cursor dragged.
    const auto events = eventsOf(form, FORM_GRAPH);
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events.front(), ui::EVENT_LEFT_CLICK);
    EXPECT_EQ(events[1], ui::EVENT_VAL_CHANGED);
    EXPECT_EQ(calls().back(), (Call{form, FORM_GRAPH, ui::EVENT_COMMIT, 2, 0}));
}

TEST_F(Graphs, RightButtonPressAndReleaseRaiseTheirEventsWithPanelPixels) {
    const int form = showForm();
    ui::enableExtendedMouseEvents(form, FORM_GRAPH, 10.0); // no move events in between
    settle();
    calls().clear();
    qtui::GraphWidget* g = graph(form);
    // These are the graph's own pixels. The events report the panel's, the row before the column:
    // the press at (100, 60) becomes 250 and 390, and the release at (140, 60) becomes 250 and
    // 430.
    const QPoint press(100, 60);
    const QPoint release(140, 60);
    QTest::mousePress(g, Qt::RightButton, Qt::NoModifier, press);
    EXPECT_TRUE(ui::getGlobalMouseState().rightButton);
    QTest::mouseRelease(g, Qt::RightButton, Qt::NoModifier, release);
    // The graph sits at top 190, left 290 of the panel.
    EXPECT_EQ(calls(),
              (std::vector<Call>{{form, FORM_GRAPH, ui::EVENT_RIGHT_CLICK, 190 + 60, 290 + 100},
                                 {form, FORM_GRAPH, ui::EVENT_RIGHT_MOUSE_UP, 190 + 60, 290 + 140}}));
    // Without extended mouse events a release raises nothing.
    ui::disableExtendedMouseEvents(form, FORM_GRAPH);
    calls().clear();
    QTest::mousePress(g, Qt::RightButton, Qt::NoModifier, press);
    QTest::mouseRelease(g, Qt::RightButton, Qt::NoModifier, release);
    EXPECT_EQ(eventsOf(form, FORM_GRAPH), (std::vector<int>{ui::EVENT_RIGHT_CLICK}));
}

TEST_F(Graphs, ARightDragShowsTheBandItSelectsUntilTheRelease) {
    const int form = showForm();
    qtui::GraphWidget* g = graph(form);
    const QRect area = g->layout().plotArea;
    // 45 lies between 20 and 70 and 85 lies outside, for both directions of the drag. Both samples
    // stand at 8.0 while the mouse moves at 5.0, so they also show that the band reaches beyond
    // the mouse's own height.
    const QPoint inside = pixelAt(g, 45.0, 8.0);
    const QPoint outside = pixelAt(g, 85.0, 8.0);
    const QImage before = g->grab().toImage();
    struct Case {
        double from, to;
    };
    // Dragging to the left must give the same kind of rectangle as dragging to the right, which is
    // why the expected band takes the smaller and the larger column.
    for (const Case c : {Case{20.0, 70.0}, Case{70.0, 20.0}}) {
        SCOPED_TRACE(c.from);
        const QPoint press = pixelAt(g, c.from, 5.0);
        const QPoint drag = pixelAt(g, c.to, 5.0);
        calls().clear();
        QTest::mousePress(g, Qt::RightButton, Qt::NoModifier, press);
        EXPECT_TRUE(g->rightDragBand().isEmpty()); // a click shows no band
        QTest::mouseMove(g, drag);
        EXPECT_EQ(g->rightDragBand(), QRect(QPoint(std::min(press.x(), drag.x()), area.top()),
                                            QPoint(std::max(press.x(), drag.x()), area.bottom())));
        const QImage during = g->grab().toImage();
        EXPECT_NE(during.pixel(inside), before.pixel(inside));
        EXPECT_EQ(during.pixel(outside), before.pixel(outside));

        // Past the plot area the band stops at its edge.
        QTest::mouseMove(g, QPoint(c.to > c.from ? g->width() - 1 : 0, drag.y()));
        const QRect band = g->rightDragBand();
        EXPECT_EQ(c.to > c.from ? band.right() : band.left(), c.to > c.from ? area.right() : area.left());

        // Extended mouse events are not enabled in this test, so the release ends the band but
        // adds no event of its own to the right click.
        QTest::mouseRelease(g, Qt::RightButton, Qt::NoModifier, drag);
        EXPECT_TRUE(g->rightDragBand().isEmpty());
        EXPECT_EQ(g->grab().toImage().pixel(inside), before.pixel(inside));
        // The graph's events are those of any right click.
        EXPECT_EQ(eventsOf(form, FORM_GRAPH), (std::vector<int>{ui::EVENT_RIGHT_CLICK}));
    }
}

TEST_F(Graphs, TheRightDragBandShowsFromTheTwentyPixelsThatZoom) {
    // 19 pixels across opens the right-click menu, 20 zoom: only a drag that zooms shows a band.
    const int form = showForm();
    ui::enableExtendedMouseEvents(form, FORM_GRAPH, 10.0); // no move events in between
    settle();
    qtui::GraphWidget* g = graph(form);
    const QPoint press = pixelAt(g, 45.0, 5.0);
    // Both sides of the limit are tried in both directions, so the distance has to be taken
    // without its sign.
    for (const int dx : {19, -19, 20, -20}) {
        SCOPED_TRACE(dx);
        const QPoint to = press + QPoint(dx, 0);
        calls().clear();
        QTest::mousePress(g, Qt::RightButton, Qt::NoModifier, press);
        QTest::mouseMove(g, to);
        EXPECT_EQ(g->rightDragBand().isEmpty(), std::abs(dx) < 20);
        if (std::abs(dx) >= 20) {
            // The band includes the pixel of the press and that of the mouse, so a drag of 20 is
            // 21 wide.
            EXPECT_EQ(g->rightDragBand().width(), std::abs(dx) + 1);
        }
        QTest::mouseRelease(g, Qt::RightButton, Qt::NoModifier, to);
        EXPECT_TRUE(g->rightDragBand().isEmpty());
        // The release tells the window the same distance it decides menu or zoom on.
        int pressX = 0;
        int releaseX = 0;
        // Both events carry the panel's column in data2, so the graph's offset cancels out in the
        // difference. Should neither event arrive, the difference stays 0, which matches none of
        // the four distances.
        for (const ui::testing::Call& c : calls()) {
            if (c.event == ui::EVENT_RIGHT_CLICK)
                pressX = c.data2;
            if (c.event == ui::EVENT_RIGHT_MOUSE_UP)
                releaseX = c.data2;
        }
        EXPECT_EQ(releaseX - pressX, dx);
    }
}

TEST_F(Graphs, ACtrlDragZoomsAGraphWithZoomAndPan) {
    const int form = showForm();
    ui::setGraphZoomAndPan(form, FORM_GRAPH, true);
    // A cursor is present because a plain left drag would move it. With Ctrl held it must stay at
    // 20, and no change or commit event may follow the click.
    ui::setGraphCursor(form, FORM_GRAPH, 1, 20.0, 5.0);
    settle();
    calls().clear();
    qtui::GraphWidget* g = graph(form);
    // A copy taken before the zoom. Afterwards the axis has new limits and the same pixels stand
    // for other values, so the expected limits have to come from the old layout.
    const qtui::GraphLayout before = g->layout();
    const QPoint from = pixelAt(g, 40.0, 8.0);
    const QPoint to = pixelAt(g, 60.0, 2.0);
    QTest::mousePress(g, Qt::LeftButton, Qt::ControlModifier, from);
    EXPECT_TRUE(ui::getGlobalMouseState().ctrlKey);
    QTest::mouseMove(g, to);
    QTest::mouseRelease(g, Qt::LeftButton, Qt::ControlModifier, to);
    ui::ScaleMode mode;
    double min = 0.0;
    double max = 0.0;
    // The new limits are the values under the two ends of the drag, about 40 and 60, and the axis
    // must have become manual to hold them.
    ui::getAxisScalingMode(form, FORM_GRAPH, ui::AxisId::X, mode, min, max);
    EXPECT_EQ(mode, ui::ScaleMode::Manual);
    EXPECT_NEAR(min, before.pixelToX(from.x()), 1e-9);
    EXPECT_NEAR(max, before.pixelToX(to.x()), 1e-9);
    double x = 0.0;
    double y = 0.0;
    ui::getGraphCursor(form, FORM_GRAPH, 1, x, y);
    EXPECT_EQ(x, 20.0);
    EXPECT_EQ(eventsOf(form, FORM_GRAPH), (std::vector<int>{ui::EVENT_LEFT_CLICK}));
}

} // namespace
