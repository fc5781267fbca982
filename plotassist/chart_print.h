// Printing the chart: one page, laid out for the print canvas of the chart's
// print resolution and scaled into the page inside its margins.
#pragma once

#include <QPrinter>
#include <QRectF>
#include <QSizeF>

#include "plotassist/plot_chart.h"

namespace plotassist {

// Where a chart laid out on canvas goes inside area: scaled by the same
// factor both ways, as large as fits, centred.
struct PrintPlacement {
    QRectF target;
    double scale = 1.0;
};
PrintPlacement placeOnPage(QSizeF canvas, const QRectF& area);

// Prints chart as one page on printer. False when the printer cannot be
// drawn on.
bool printChart(QPrinter& printer, const PlotChart& chart);

} // namespace plotassist
