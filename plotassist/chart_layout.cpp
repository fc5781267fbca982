/*
 * Turns chart settings and a data series into a ChartScene of fills, lines and text in canvas
 * pixels. layoutChart() fixes the data ranges, then the plot's height, the y ticks, the width left
 * beside their labels, and last the x ticks, as each step needs the one before. computeTicks()
 * picks round tick values and formatTickLabel() writes them, both for measuring and for drawing,
 * so the space reserved fits the text. The series is cut to the plot area before it enters the
 * scene. Later items are meant to lie over earlier ones, so the order of the add calls matters.
 */
#include "plotassist/chart_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <QFontMetricsF>

namespace plotassist {

namespace {

constexpr double kLabelGap = 3.0; // between a tick and its label
constexpr double kTitleGap = 4.0; // between the labels and the axis title
// Bounds the tick loop, and computeTicks() widens its step until the range needs no more intervals
// than this.
constexpr int kMaxTicks = 1000;

// The smallest of 1, 2 or 5 times a power of ten that is not below raw.
double niceStep(double raw) {
    // raw must be above 0 for the logarithm. For raw 0.03 the power is 0.01; 0.01 and 0.02 are too
    // small, so the step is 0.05.
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0}) {
        // The small slack keeps a raw value that rounding left a hair above 0.2 from jumping to
        // 0.5.
        if (m * power >= raw * (1.0 - 1e-9))
            return m * power;
    }
    return 10.0 * power;
}

// Where the segment a-b lies inside rect (Liang-Barsky); false when it
// misses the rectangle.
bool clipSegment(const QRectF& rect, QPointF& a, QPointF& b) {
    // Points on the segment are a + t * (b - a) with t from 0 to 1. Each side of the rectangle
    // narrows that span to t0..t1. For a rectangle from 0 to 100 and a segment from (-50, 50) to
    // (150, 50), the left side gives t0 = 0.25 and the right side t1 = 0.75, so the ends become
    // (0, 50) and (100, 50).
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    double t0 = 0.0;
    double t1 = 1.0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x() - rect.left(), rect.right() - a.x(), a.y() - rect.top(),
                         rect.bottom() - a.y()};
    for (int i = 0; i < 4; ++i) {
        // The segment runs parallel to this side: it is either wholly outside it or not limited by
        // it, and dividing by p would fail.
        if (p[i] == 0.0) {
            if (q[i] < 0.0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        // A negative p means the segment enters across this side, so it can only raise t0; a
        // positive one means it leaves, so it can only lower t1. If the two would cross, no part
        // lies inside.
        if (p[i] < 0.0) {
            if (t > t1)
                return false;
            t0 = std::max(t0, t);
        } else {
            if (t < t0)
                return false;
            t1 = std::min(t1, t);
        }
    }
    // Both ends are computed before either is stored, and a and b stay unchanged when the segment
    // misses.
    const QPointF start(a.x() + t0 * dx, a.y() + t0 * dy);
    const QPointF end(a.x() + t1 * dx, a.y() + t1 * dy);
    a = start;
    b = end;
    return true;
}

// The series as polylines in canvas pixels, cut at the plot area's edges and
// at points that are not finite.
void addSeriesLines(ChartScene& scene, const LineSeries& series, const AxisRange& xr, const AxisRange& yr,
                    const QRectF& area, const ScenePen& pen) {
    // Both ranges must have hi above lo, or the scale is infinite or flips the axis. Canvas y
    // grows downwards, so values are measured up from the area's bottom.
    const double xScale = area.width() / (xr.hi - xr.lo);
    const double yScale = area.height() / (yr.hi - yr.lo);
    auto toCanvas = [&](const SeriesPoint& p) {
        return QPointF(area.left() + (p.x - xr.lo) * xScale, area.bottom() - (p.y - yr.lo) * yScale);
    };
    std::vector<QPointF> line;
    auto flush = [&] {
        if (line.size() >= 2)
            scene.addPolyline(pen, std::move(line));
        // The clear is needed after the move too, since a moved-from vector has no promised
        // content and line is used again.
        line.clear();
    };
    const std::vector<SeriesPoint>& points = series.points();
    const auto finite = [](const SeriesPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); };
    // Written as i + 1 < size() because size() - 1 would wrap around for an empty series.
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        if (!finite(points[i]) || !finite(points[i + 1])) {
            flush();
            continue;
        }
        QPointF a = toCanvas(points[i]);
        QPointF b = toCanvas(points[i + 1]);
        // The uncut ends are kept to see whether clipping moved them. QPointF compares
        // approximately, which absorbs the rounding from clipSegment() recomputing an end.
        const QPointF fullA = a;
        const QPointF fullB = b;
        if (!clipSegment(area, a, b)) {
            flush();
            continue;
        }
        // A cut start means the line comes in from outside, so it must not be joined to what was
        // drawn before. Otherwise a is already the last point of line and only b is added.
        if (line.empty() || a != fullA)
            flush();
        if (line.empty())
            line.push_back(a);
        line.push_back(b);
        // The line left the area here. A series that goes inside, outside and inside again
        // therefore gives two polylines, with no stroke along the edge between them.
        if (b != fullB)
            flush();
    }
    flush();
    // A single point inside the area still shows, as a dot.
    if (points.size() == 1 && finite(points[0])) {
        const QPointF p = toCanvas(points[0]);
        // The half-pixel length gives the pen something to draw, as a line of no length might not
        // show.
        if (area.contains(p))
            scene.addLine(pen, p, p + QPointF(0.5, 0.0));
    }
}

} // namespace

// Gives a flat range some width, so that later divisions by hi - lo work. A constant 50 becomes 45
// to 55, and a constant 0 becomes -1 to 1. The absolute value keeps lo below hi for negative data.
AxisRange automaticRange(double lo, double hi) {
    if (lo < hi)
        return {lo, hi};
    const double half = lo == 0.0 ? 1.0 : std::abs(lo) * 0.1;
    return {lo - half, lo + half};
}

// For 0 to 10 over 400 pixels with at least 60 between ticks, 6 intervals fit, 10 / 6 rounds up to
// a step of 2, and the major ticks are 0, 2, 4, 6, 8 and 10. With a minorCount of 1 the minor
// ticks are 1, 3, 5, 7 and 9.
AxisTicks computeTicks(const AxisRange& range, double pixelLength, double minSpacing, int minorCount) {
    AxisTicks ticks;
    const double span = range.hi - range.lo;
    // The negated comparison also catches NaN. Unusable input gives empty tick lists, which
    // callers must expect.
    if (!(span > 0.0) || !std::isfinite(span) || pixelLength < 1.0 || minSpacing <= 0.0)
        return ticks;
    // At least one interval, so that a plot shorter than minSpacing does not divide by zero.
    const double intervals = std::max(1.0, std::floor(pixelLength / minSpacing));
    double step = niceStep(span / intervals);
    if (!(step > 0.0) || !std::isfinite(step))
        return ticks;
    // The factor 1.5 moves to the next round step each time: 1 to 2, 2 to 5, 5 to 10.
    while (span / step > kMaxTicks)
        step = niceStep(step * 1.5);

    // Decimals follow the step's leading digit: 0.05 gives exponent -2 and two decimals, 20 gives
    // none. The slack guards powers of ten whose logarithm comes out just under a whole number.
    const int exponent = static_cast<int>(std::floor(std::log10(step) + 1e-9));
    ticks.decimals = std::clamp(-exponent, 0, 15);

    // The first multiple of step at or above lo. The slack keeps a multiple that lies on lo from
    // being skipped through rounding.
    const double first = std::ceil(range.lo / step - 1e-9) * step;
    const double tolerance = step * 1e-9;
    for (int i = 0; i <= kMaxTicks; ++i) {
        // Computed from the index and not by repeated adding, so rounding errors do not pile up
        // along the axis.
        double v = first + i * step;
        if (v > range.hi + tolerance)
            break;
        if (std::abs(v) < tolerance)
            v = 0.0;
        ticks.major.push_back(v);
    }
    if (minorCount > 0) {
        const double minorStep = step / (minorCount + 1);
        // Starts one step before the first major tick to fill the part of the range below it. For
        // 1 to 9 with step 2 the first major is 2, and the minor tick at 1 comes from i = -1.
        for (int i = -1; i <= static_cast<int>(ticks.major.size()); ++i) {
            const double base = first + i * step;
            for (int k = 1; k <= minorCount; ++k) {
                const double v = base + k * minorStep;
                if (v >= range.lo - tolerance && v <= range.hi + tolerance)
                    ticks.minor.push_back(v);
            }
        }
    }
    return ticks;
}

QString formatTickLabel(double value, int decimals) {
    decimals = std::clamp(decimals, 0, 15);
    // A value that rounds to zero is written without a sign.
    if (std::abs(value) < 0.5 * std::pow(10.0, -decimals))
        value = 0.0;
    // The largest double has 309 digits before the point; with sign, point, 15 decimals and the
    // end mark that still fits.
    char text[400];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return QString::fromLatin1(text);
}

ChartScene layoutChart(const ChartSettings& settings, const LineSeries& series, QSizeF canvas,
                       const std::optional<AxisRange>& xView) {
    ChartScene scene;
    scene.size = canvas;
    // Added first so that it lies behind everything else.
    scene.addFill(QRectF(QPointF(0, 0), canvas), settings.background);

    const QFontMetricsF labelMetrics(sceneFont(settings.labelFont));
    const QFontMetricsF titleMetrics(sceneFont(settings.titleFont));
    const double labelHeight = labelMetrics.height();
    const double titleHeight =
        settings.bottomTitle.isEmpty() && settings.leftTitle.isEmpty() ? 0.0 : titleMetrics.height();
    const ChartMargins& m = settings.margins;
    const double axisHalf = settings.axisLineWidth / 2.0;

    // Ranges: x follows the data unless the chart was panned; y always
    // follows the data.
    double lo = 0.0;
    double hi = 0.0;
    const bool hasData = series.xRange(lo, hi);
    AxisRange xr = xView ? *xView : (hasData ? automaticRange(lo, hi) : AxisRange{});
    AxisRange yr;
    if (hasData && series.yRange(lo, hi))
        yr = automaticRange(lo, hi);
    // A view or default range without width is widened around its lower end, because the x mapping
    // divides by hi - lo.
    if (!(xr.hi > xr.lo))
        xr = automaticRange(xr.lo, xr.lo);

    // Vertical extent: the bottom axis takes ticks, labels and its title.
    const double top = m.top + labelHeight / 2.0;
    // The sum of what is stacked below the plot, in the order it is drawn further down. A change
    // to the spacing there must be made here as well, or the title runs into the margin.
    const double bottomSpace = axisHalf + settings.tickLength + kLabelGap + labelHeight +
                               (settings.bottomTitle.isEmpty() ? 0.0 : kTitleGap + titleHeight);
    double bottom = canvas.height() - m.bottom - bottomSpace;
    // On a very small canvas the plot keeps one pixel of height, and the axis parts then reach
    // past the margin.
    if (bottom < top + 1.0)
        bottom = top + 1.0;

    // Needs the final height. The spacing of 1.6 label heights leaves a gap between labels stacked
    // one above the other.
    const AxisTicks yTicks =
        hasData ? computeTicks(yr, bottom - top, labelHeight * 1.6, settings.minorTickCount) : AxisTicks{};
    double labelWidth = 0.0;
    for (double v : yTicks.major)
        labelWidth =
            std::max(labelWidth, labelMetrics.horizontalAdvance(formatTickLabel(v, yTicks.decimals)));
    // Uses the widest y label, so the left edge moves with the data and with the number of
    // decimals.
    const double leftSpace = axisHalf + settings.tickLength + kLabelGap + labelWidth +
                             (settings.leftTitle.isEmpty() ? 0.0 : kTitleGap + titleHeight);
    const double left = m.left + leftSpace;
    double right = canvas.width() - m.right;
    if (right < left + 1.0)
        right = left + 1.0;
    const QRectF area(QPointF(left, top), QPointF(right, bottom));
    scene.plotArea = area;

    // Bottom-axis ticks: widen the spacing until the labels do not touch.
    AxisTicks xTicks;
    if (hasData) {
        // A first guess of five digits. Label width depends on the ticks and the ticks on the
        // spacing, so the loop tries again with the measured width. If labels need 50 pixels but
        // ticks are 40 apart, the next spacing is 52.5. After eight tries the last ticks are kept.
        double spacing = labelMetrics.horizontalAdvance(QStringLiteral("00000"));
        for (int attempt = 0; attempt < 8; ++attempt) {
            xTicks = computeTicks(xr, area.width(), spacing, settings.minorTickCount);
            double widest = 0.0;
            for (double v : xTicks.major)
                widest =
                    std::max(widest, labelMetrics.horizontalAdvance(formatTickLabel(v, xTicks.decimals)));
            const double needed = widest + labelMetrics.horizontalAdvance(QStringLiteral("  "));
            // Fewer than two labels cannot touch, and the distance below needs two ticks.
            if (xTicks.major.size() < 2)
                break;
            const double actual = area.width() * (xTicks.major[1] - xTicks.major[0]) / (xr.hi - xr.lo);
            if (actual >= needed)
                break;
            spacing = needed * 1.05;
        }
    }

    auto xToCanvas = [&](double v) { return area.left() + (v - xr.lo) / (xr.hi - xr.lo) * area.width(); };
    // Used only for y ticks, which are empty without data, so the default yr is never divided by
    // then.
    auto yToCanvas = [&](double v) { return area.bottom() - (v - yr.lo) / (yr.hi - yr.lo) * area.height(); };

    // The series first, so the axes draw over its ends.
    addSeriesLines(scene, series, xr, yr, area,
                   ScenePen{series.color(), static_cast<double>(series.lineWidth())});

    const ScenePen axisPen{settings.axisColor, static_cast<double>(settings.axisLineWidth)};
    const ScenePen tickPen{settings.tickColor, static_cast<double>(settings.tickWidth)};
    // The axis lines are centred on the area's edges, so half their width lies on each side. Ticks
    // start from axisHalf outside the edge to meet the line's outer border.
    scene.addLine(axisPen, QPointF(area.left(), area.top()), QPointF(area.left(), area.bottom()));
    scene.addLine(axisPen, QPointF(area.left(), area.bottom()), QPointF(area.right(), area.bottom()));

    // Left axis: outer ticks only.
    const double leftOuter = area.left() - axisHalf;
    for (double v : yTicks.minor)
        scene.addLine(tickPen, QPointF(leftOuter - settings.minorTickLength, yToCanvas(v)),
                      QPointF(leftOuter, yToCanvas(v)));
    for (double v : yTicks.major) {
        const double y = yToCanvas(v);
        scene.addLine(tickPen, QPointF(leftOuter - settings.tickLength, y), QPointF(leftOuter, y));
        const QString label = formatTickLabel(v, yTicks.decimals);
        const double w = labelMetrics.horizontalAdvance(label);
        // Subtracting the label's width lines up the right ends of all labels beside the ticks;
        // half the height centres each on its tick.
        scene.addText(QPointF(leftOuter - settings.tickLength - kLabelGap - w, y - labelHeight / 2.0), label,
                      settings.labelFont);
    }

    // Bottom axis: outer and inner ticks.
    const double bottomOuter = area.bottom() + axisHalf;
    const double bottomInner = area.bottom() - axisHalf;
    for (double v : xTicks.minor)
        scene.addLine(tickPen, QPointF(xToCanvas(v), bottomOuter),
                      QPointF(xToCanvas(v), bottomOuter + settings.minorTickLength));
    for (double v : xTicks.major) {
        const double x = xToCanvas(v);
        scene.addLine(tickPen, QPointF(x, bottomOuter), QPointF(x, bottomOuter + settings.tickLength));
        // An inner tick length of 0 or less switches these off. They start at the inner border of
        // the axis line and point up into the plot.
        if (settings.innerTickLength > 0)
            scene.addLine(tickPen, QPointF(x, bottomInner - settings.innerTickLength),
                          QPointF(x, bottomInner));
        const QString label = formatTickLabel(v, xTicks.decimals);
        const double w = labelMetrics.horizontalAdvance(label);
        scene.addText(QPointF(x - w / 2.0, bottomOuter + settings.tickLength + kLabelGap), label,
                      settings.labelFont);
    }

    // Axis titles: the bottom one centred below the labels, the left one
    // reading upwards, centred beside the labels.
    if (!settings.bottomTitle.isEmpty()) {
        const double w = titleMetrics.horizontalAdvance(settings.bottomTitle);
        const double y = bottomOuter + settings.tickLength + kLabelGap + labelHeight + kTitleGap;
        scene.addText(QPointF(area.center().x() - w / 2.0, y), settings.bottomTitle, settings.titleFont);
    }
    if (!settings.leftTitle.isEmpty()) {
        const double w = titleMetrics.horizontalAdvance(settings.leftTitle);
        // Turned by 90 degrees, the text starts at its lower end and runs upwards, so half its
        // width is added to the centre's y to centre it.
        scene.addText(QPointF(m.left, area.center().y() + w / 2.0), settings.leftTitle, settings.titleFont,
                      90);
    }
    return scene;
}

} // namespace plotassist
