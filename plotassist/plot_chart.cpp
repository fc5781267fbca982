/*
 * Shows one series as a widget, laid out anew from settings, series and widget size at each paint.
 * A right-button drag goes through panBy, which stores a range in xView_; scene and xRange use it
 * instead of the data's range until it is reset.
 */
#include "plotassist/plot_chart.h"

#include <QMouseEvent>
#include <QPainter>

#include "plotassist/scene_painter.h"

namespace plotassist {

PlotChart::PlotChart(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QSizeF PlotChart::printCanvas() const {
    // Resolution -75 gives factor 1.75, a larger canvas; 100 or more leaves no positive size, so
    // the screen size stands in.
    const double factor = 1.0 - printResolution_ / 100.0;
    const QSizeF screen(size());
    if (factor <= 0.0)
        return screen;
    return QSizeF(screen.width() * factor, screen.height() * factor);
}

ChartScene PlotChart::scene(QSizeF canvas) const {
    return layoutChart(settings_, series_, canvas, xView_);
}

AxisRange PlotChart::xRange() const {
    if (xView_)
        return *xView_;
    double lo = 0.0;
    double hi = 0.0;
    if (series_.xRange(lo, hi))
        return automaticRange(lo, hi);
    return AxisRange{};
}

void PlotChart::panBy(double pixels) {
    const ChartScene laidOut = scene();
    const double width = laidOut.plotArea.width();
    if (width <= 0.0)
        return;
    // The first pan starts from the automatic range. Both ends shift equally: 50 pixels on a
    // 500-pixel plot showing 0 to 100 gives 10 to 110.
    AxisRange r = xRange();
    const double shift = pixels * (r.hi - r.lo) / width;
    r.lo += shift;
    r.hi += shift;
    xView_ = r;
    update();
}

void PlotChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintScene(painter, scene());
}

void PlotChart::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton && series_.count() > 0)
        panFrom_ = event->position().toPoint();
    else
        QWidget::mousePressEvent(event);
}

void PlotChart::mouseMoveEvent(QMouseEvent* event) {
    if (!panFrom_) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const QPoint at = event->position().toPoint();
    // Dragging to the right brings smaller x into view.
    const int dx = at.x() - panFrom_->x();
    if (dx != 0) {
        panBy(-dx);
        // Moves the anchor along, so the next event pans only by the new distance.
        panFrom_ = at;
    }
}

void PlotChart::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton && panFrom_)
        panFrom_.reset();
    else
        QWidget::mouseReleaseEvent(event);
}

} // namespace plotassist
