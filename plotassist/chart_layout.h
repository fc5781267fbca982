// Laying the chart out on a canvas: axes, ticks, labels, titles and the
// series line, as a list of drawing operations.
#pragma once

#include <optional>
#include <vector>

#include <QSizeF>
#include <QString>

#include "plotassist/chart_scene.h"
#include "plotassist/chart_settings.h"
#include "plotassist/line_series.h"

namespace plotassist {

struct AxisRange {
    double lo = 0.0;
    double hi = 1.0;
};

struct AxisTicks {
    std::vector<double> major;
    std::vector<double> minor;
    int decimals = 0; // decimals of the labels
};

// The range an axis shows for data from lo to hi: the data range itself, or
// around a single value when lo equals hi.
AxisRange automaticRange(double lo, double hi);

// Major ticks at a round step (1, 2 or 5 times a power of ten) no closer than
// minSpacing pixels on an axis pixelLength pixels long, and minorCount minor
// ticks between two major ones.
AxisTicks computeTicks(const AxisRange& range, double pixelLength, double minSpacing, int minorCount);

// A tick label: the value in fixed-point with the given decimals.
QString formatTickLabel(double value, int decimals);

// The chart on a canvas of the given size. xView, when given, is the x range
// shown (a panned chart); otherwise x and y follow the data.
ChartScene layoutChart(const ChartSettings& settings, const LineSeries& series, QSizeF canvas,
                       const std::optional<AxisRange>& xView = std::nullopt);

} // namespace plotassist
