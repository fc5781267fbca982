/*
 * Prints by laying the chart out for its own print canvas, fitting that canvas into the printable
 * area and painting the scene through the resulting shift and scale.
 */
#include "plotassist/chart_print.h"

#include <algorithm>

#include <QPainter>

#include "plotassist/scene_painter.h"

namespace plotassist {

PrintPlacement placeOnPage(QSizeF canvas, const QRectF& area) {
    PrintPlacement placement;
    // An empty canvas or area gives scale 0, which avoids a division by zero and tells printChart
    // to paint nothing.
    if (canvas.width() <= 0.0 || canvas.height() <= 0.0 || area.width() <= 0.0 || area.height() <= 0.0) {
        placement.target = QRectF(area.topLeft(), QSizeF(0, 0));
        placement.scale = 0.0;
        return placement;
    }
    // A 400 by 200 canvas in a 1000 by 1000 area at the origin gets scale 2.5 and a 1000 by 500
    // target starting at y 250.
    placement.scale = std::min(area.width() / canvas.width(), area.height() / canvas.height());
    const QSizeF size(canvas.width() * placement.scale, canvas.height() * placement.scale);
    placement.target = QRectF(
        QPointF(area.center().x() - size.width() / 2.0, area.center().y() - size.height() / 2.0), size);
    return placement;
}

bool printChart(QPrinter& printer, const PlotChart& chart) {
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    // The page's margins are the chart's print margins: the chart fills what
    // is inside them.
    const QRectF area(QPointF(0.0, 0.0), printer.pageLayout().paintRectPixels(printer.resolution()).size());
    const ChartScene scene = chart.scene(chart.printCanvas());
    const PrintPlacement placement = placeOnPage(scene.size, area);
    if (placement.scale > 0.0) {
        // Shift before scaling: the target is in page pixels and must not be scaled itself.
        painter.translate(placement.target.topLeft());
        painter.scale(placement.scale, placement.scale);
        paintScene(painter, scene);
    }
    return painter.end();
}

} // namespace plotassist
