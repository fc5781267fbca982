/*
 * Turns a graph's plots, axes, annotations and cursors into painted pixels. layoutGraph comes
 * first: it takes the shown ranges from shownAxisRange, widens automatic ones for markers, makes
 * the ticks and fixes the plot area. paintGraph then draws everything from that layout, so the
 * layout must have been made from the same graph. All conversions between values and pixels go
 * through GraphLayout, which needs ranges with max above min. PaintBuffers is scratch storage
 * shared by the drawing helpers; whoever fills one of its vectors empties it first. Points that
 * are not finite are left out, and they break a line in two.
 */
#include "platform/qtui/graph_painter.h"

#include "platform/qtui/qt_conversions.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <limits>

namespace qtui {

namespace {

// Pixel coordinates far outside the widget are brought in so that the raster
// engine never sees values it cannot hold; lines keep their direction well
// enough for points that lie off the plot area anyway.
constexpr double kPixelLimit = 1.0e6;

// Pixels the last x tick label keeps clear of the graph's right edge: tiled windows share their
// frames' borders, and where the area makes them give way a neighbour's frame lies up to about
// one and a half frames over a window's right edge.
constexpr int kLabelEdgeClearance = 8;

double clampPixel(double v) {
    return std::clamp(v, -kPixelLimit, kPixelLimit);
}

// A plot without an x array uses the point's index as its x value, so its points lie at 0, 1, 2
// and so on.
double xOf(const ui::Plot& p, std::size_t i) {
    return p.x ? p.x[i] : static_cast<double>(i);
}

// The float array wins when both are there. The index must lie below pointCount, which is 0 when
// there is no y array at all, so yDouble is not read in that case.
double yOf(const ui::Plot& p, std::size_t i) {
    return p.yFloat ? static_cast<double>(p.yFloat[i]) : p.yDouble[i];
}

// The number of points a plot really holds: its count, cut to its arrays.
std::size_t pointCount(const ui::Plot& p) {
    // The smallest of the count and the array lengths wins: a count of 100 with 80 x values and 90
    // y values gives 80. Loops bounded by this number can index the arrays without a further
    // check.
    std::size_t n = p.count;
    if (p.x)
        n = std::min(n, p.x.size());
    if (p.yFloat)
        n = std::min(n, p.yFloat.size());
    else if (p.yDouble)
        n = std::min(n, p.yDouble.size());
    else
        n = 0;
    return n;
}

// Finds the smallest and largest finite value of the visible xy plots on one axis. Without such a
// value lo stays at plus infinity and hi at minus infinity, and the result is false; the caller
// must then replace both.
bool dataExtent(const ui::GraphData& g, ui::AxisId axis, double& lo, double& hi) {
    lo = std::numeric_limits<double>::infinity();
    hi = -std::numeric_limits<double>::infinity();
    for (const auto& p : g.plots) {
        if (!p.visible || p.kind != ui::PlotKind::Xy)
            continue;
        const std::size_t n = pointCount(p);
        for (std::size_t i = 0; i < n; ++i) {
            const double v = axis == ui::AxisId::X ? xOf(p, i) : yOf(p, i);
            if (!std::isfinite(v))
                continue;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    }
    return lo <= hi;
}

// A step of 1, 2 or 5 times a power of ten that cuts span into about `target` parts.
double niceStep(double span, int target) {
    // An empty, negative or NaN span has no usable logarithm, so the step falls back to 1.
    if (!(span > 0.0) || !std::isfinite(span))
        return 1.0;
    const double raw = span / std::max(1, target);
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    // f is the raw step's leading part, from 1 up to 10, and is rounded to a neighbouring nice
    // number. A span of 10 with target 4 gives raw 2.5 and power 1, so the step is 2 and the span
    // gets 5 parts, not exactly 4.
    const double f = raw / power;
    const double nice = f < 1.5 ? 1.0 : f < 3.5 ? 2.0 : f < 7.5 ? 5.0 : 10.0;
    return nice * power;
}

// Fills ticks and labels in pairs, so both lists have the same length and share their index.
// spacing is the wanted distance between ticks in pixels: 300 pixels at a spacing of 100 ask
// niceStep for about 3 parts.
void makeTicks(AxisScale& a, const ui::Axis& axis, int pixels, int spacing) {
    a.ticks.clear();
    a.labels.clear();
    const double span = a.max - a.min;
    const double step = niceStep(span, std::max(1, pixels / std::max(1, spacing)));
    // Both lists are already empty here, so an axis that would be cut into more than 1000 parts is
    // shown without ticks.
    if (!(step > 0.0) || !std::isfinite(step) || span / step > 1000.0)
        return;
    // The first multiple of step at or above the minimum: a minimum of 0.3 with step 0.5 starts at
    // 0.5. The small allowance keeps a minimum that is itself a multiple from being lost to
    // rounding.
    const double first = std::ceil(a.min / step - 1e-9) * step;
    for (int k = 0;; ++k) {
        // Each tick is computed from first rather than by adding step repeatedly, so rounding
        // errors do not pile up along the axis.
        double v = first + k * step;
        if (v > a.max + step * 1e-9)
            break;
        // A tick that should be zero can come out as a tiny remainder, which would be labelled as
        // such or as minus zero.
        if (std::fabs(v) < step * 1e-9)
            v = 0.0;
        a.ticks.push_back(v);
        a.labels.push_back(formatAxisValue(v, axis.format, axis.precision, step));
    }
}

int widestLabel(const AxisScale& a, const QFontMetrics& fm) {
    int w = 0;
    for (const auto& l : a.labels)
        w = std::max(w, fm.horizontalAdvance(l));
    return w;
}

Qt::PenStyle penStyle(int lineStyle) {
    switch (lineStyle) {
    case ui::VAL_DASH:
        return Qt::DashLine;
    case ui::VAL_DOT:
        return Qt::DotLine;
    default:
        return Qt::SolidLine;
    }
}

bool isFat(int style) {
    return style == ui::VAL_FAT_LINE || style == ui::VAL_FAT_STEP;
}

// Draws the points gathered in buffers.points as one polyline and starts
// again. A wide pen draws the segments one by one: stroking the outline of a
// long wide polyline as one shape costs far more than its segments.
void flushPolyline(QPainter& painter, PaintBuffers& buffers) {
    // Uses the painter's current pen, so the caller sets it beforehand. A run of one point is
    // drawn as a dot; otherwise a lone value between two gaps would vanish.
    auto& pts = buffers.points;
    if (pts.size() == 1) {
        painter.drawPoint(pts.front());
    } else if (pts.size() > 1) {
        if (painter.pen().widthF() > 1.0) {
            auto& lines = buffers.lines;
            lines.clear();
            for (std::size_t i = 1; i < pts.size(); ++i)
                lines.emplace_back(pts[i - 1], pts[i]);
            painter.drawLines(lines.data(), static_cast<int>(lines.size()));
        } else {
            painter.drawPolyline(pts.data(), static_cast<int>(pts.size()));
        }
    }
    pts.clear();
}

// The marker a plot draws on each of its points (VAL_NO_POINT for none).
int markerStyle(const ui::Plot& p) {
    // An explicit point style goes first. A scatter plot has no line to show it, so without a
    // point style it still gets simple dots.
    if (p.pointStyle != ui::VAL_NO_POINT)
        return p.pointStyle;
    return p.style == ui::VAL_SCATTER ? ui::VAL_SIMPLE_DOT : ui::VAL_NO_POINT;
}

// The marker's half size: a circle's radius, a square's half side, a dot's half width.
double markerHalfSize(int style, int thickness) {
    // drawMarkers and markerReach both depend on these sizes, so a change here moves the drawn
    // marker and the room kept for it together. At thickness 1 a square is 3 pixels wide, a circle
    // has radius 3 and a dot is 2 pixels wide; the dot's width is repeated as the pen width in
    // drawMarkers.
    switch (style) {
    case ui::VAL_NO_POINT:
        return 0.0;
    case ui::VAL_SOLID_SQUARE:
        return 1.5 + (thickness - 1) * 0.5;
    case ui::VAL_EMPTY_CIRCLE:
    case ui::VAL_SOLID_CIRCLE:
        return 3.0 + (thickness - 1) * 0.5;
    default:
        return std::max(2, thickness + 1) / 2.0;
    }
}

// How far the markers of the graph's visible plots reach from their points, their outline
// and the antialiased edge pixel included; 0 when none draws markers.
double markerReach(const ui::GraphData& g) {
    // Plots in a transparent colour are passed over because drawXyPlot draws nothing for them. A
    // circle at thickness 1 reaches 3 + 1.5 = 4.5 pixels.
    double reach = 0.0;
    for (const auto& p : g.plots)
        if (p.visible && p.kind == ui::PlotKind::Xy && !isTransparent(p.color))
            if (const double half = markerHalfSize(markerStyle(p), p.thickness); half > 0.0)
                reach = std::max(reach, half + 1.5);
    return reach;
}

// An automatically scaled range over `pixels` pixels, widened so that a marker reaching
// `reach` pixels from a point at either end of the range lies whole inside them.
void widenForMarkers(const ui::Axis& axis, double reach, int pixels, double& min, double& max) {
    // A range set by hand is left exactly as given. The last test keeps the divisor below positive
    // and the padding under half the range at each end, so a tiny plot is not taken up by its
    // margins.
    if (axis.mode != ui::ScaleMode::Auto || reach <= 0.0 || pixels <= 4.0 * reach)
        return;
    // The padding is sized for the widened range, not the old one. For 0 to 100 over 220 pixels
    // with reach 10 it is 100 * 10 / 200 = 5; the new range of -5 to 105 has half a unit per
    // pixel, so 5 units are the 10 pixels needed.
    const double pad = (max - min) * reach / (pixels - 2.0 * reach);
    min -= pad;
    max += pad;
}

void drawMarkers(QPainter& painter, const ui::Plot& p, const GraphLayout& layout, const QColor& color,
                 PaintBuffers& buffers) {
    const std::size_t n = pointCount(p);
    const int style = markerStyle(p);
    if (style == ui::VAL_NO_POINT)
        return;
    // Takes over the shared points buffer, so a polyline gathered there must have been flushed
    // before this is called.
    auto& pts = buffers.points;
    pts.clear();
    for (std::size_t i = 0; i < n; ++i) {
        const double x = xOf(p, i);
        const double y = yOf(p, i);
        if (!std::isfinite(x) || !std::isfinite(y))
            continue;
        pts.emplace_back(clampPixel(layout.xToPixel(x)), clampPixel(layout.yToPixel(y)));
    }
    if (pts.empty())
        return;
    switch (style) {
    case ui::VAL_SOLID_SQUARE: {
        auto& rects = buffers.rects;
        rects.clear();
        const double half = markerHalfSize(style, p.thickness);
        for (const auto& q : pts)
            rects.emplace_back(q.x() - half, q.y() - half, 2 * half, 2 * half);
        // Without a pen the squares keep the size worked out above; an outline would make them
        // larger.
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawRects(rects.data(), static_cast<int>(rects.size()));
        // The brush goes back to none because later shapes on the same painter, such as the
        // outlined circles, rely on not being filled.
        painter.setBrush(Qt::NoBrush);
        break;
    }
    case ui::VAL_EMPTY_CIRCLE:
    case ui::VAL_SOLID_CIRCLE: {
        const bool solid = style == ui::VAL_SOLID_CIRCLE;
        painter.setPen(QPen(color, 1));
        painter.setBrush(solid ? QBrush(color) : QBrush(Qt::NoBrush));
        const double r = markerHalfSize(style, p.thickness);
        for (const auto& q : pts)
            painter.drawEllipse(q, r, r);
        painter.setBrush(Qt::NoBrush);
        break;
    }
    default: {
        // With square caps each point becomes a square as wide as the pen, which is twice the half
        // size that markerHalfSize gives for dots.
        QPen pen(color, std::max(2, p.thickness + 1));
        pen.setCapStyle(Qt::SquareCap);
        painter.setPen(pen);
        painter.drawPoints(pts.data(), static_cast<int>(pts.size()));
        break;
    }
    }
}

void drawXyPlot(QPainter& painter, const ui::Plot& p, const GraphLayout& layout, PaintBuffers& buffers) {
    if (isTransparent(p.color))
        return;
    const QColor color = toQColor(p.color);
    const std::size_t n = pointCount(p);
    if (n == 0)
        return;
    const int thickness = std::max(1, p.thickness);
    // Fat styles are two pixels wider than the plot's thickness, so thickness 1 draws a 3 pixel
    // line.
    QPen pen(color, isFat(p.style) ? thickness + 2 : thickness);
    pen.setStyle(penStyle(p.lineStyle));
    // Square caps close the joints of wide lines drawn segment by segment.
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::MiterJoin);
    // A cosmetic pen stays one pixel wide whatever transformation the painter has.
    if (pen.width() == 1)
        pen.setCosmetic(true);
    auto& pts = buffers.points;

    switch (p.style) {
    case ui::VAL_SCATTER:
        drawMarkers(painter, p, layout, color, buffers);
        return;
    case ui::VAL_VERTICAL_BAR:
    case ui::VAL_HORIZONTAL_BAR: {
        auto& lines = buffers.lines;
        lines.clear();
        const bool vertical = p.style == ui::VAL_VERTICAL_BAR;
        // Bars stand on the zero line, or on the edge of the axis nearest to it.
        const double base = vertical ? layout.yToPixel(std::clamp(0.0, layout.y.min, layout.y.max))
                                     : layout.xToPixel(std::clamp(0.0, layout.x.min, layout.x.max));
        for (std::size_t i = 0; i < n; ++i) {
            const double x = xOf(p, i);
            const double y = yOf(p, i);
            if (!std::isfinite(x) || !std::isfinite(y))
                continue;
            const double px = clampPixel(layout.xToPixel(x));
            const double py = clampPixel(layout.yToPixel(y));
            if (vertical)
                lines.emplace_back(px, base, px, py);
            else
                lines.emplace_back(base, py, px, py);
        }
        painter.setPen(pen);
        if (!lines.empty())
            painter.drawLines(lines.data(), static_cast<int>(lines.size()));
        break;
    }
    case ui::VAL_THIN_STEP:
    case ui::VAL_FAT_STEP: {
        painter.setPen(pen);
        pts.clear();
        double lastY = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            const double x = xOf(p, i);
            const double y = yOf(p, i);
            if (!std::isfinite(x) || !std::isfinite(y)) {
                // A point that is not finite ends the run, so the line shows a gap there. The
                // buffer is empty afterwards, and the next point starts anew without a step from
                // lastY.
                flushPolyline(painter, buffers);
                continue;
            }
            const double px = clampPixel(layout.xToPixel(x));
            const double py = clampPixel(layout.yToPixel(y));
            // The level is held up to the new x and changes there: the values (0,1) and (1,3) give
            // the corners (0,1), (1,1) and (1,3).
            if (!pts.empty())
                pts.emplace_back(px, lastY);
            pts.emplace_back(px, py);
            lastY = py;
        }
        flushPolyline(painter, buffers);
        break;
    }
    default: { // thin line, fat line, connected points
        painter.setPen(pen);
        pts.clear();
        for (std::size_t i = 0; i < n; ++i) {
            const double x = xOf(p, i);
            const double y = yOf(p, i);
            if (!std::isfinite(x) || !std::isfinite(y)) {
                flushPolyline(painter, buffers);
                continue;
            }
            pts.emplace_back(clampPixel(layout.xToPixel(x)), clampPixel(layout.yToPixel(y)));
        }
        // Flushing before the markers puts them on top of the line and frees the points buffer
        // that drawMarkers fills again.
        flushPolyline(painter, buffers);
        if (p.style == ui::VAL_CONNECTED_POINTS)
            drawMarkers(painter, p, layout, color, buffers);
        break;
    }
    }
    // Scatter and connected points have had their markers drawn in the switch above; this adds
    // them to lines, steps and bars that have a point style.
    if (p.style != ui::VAL_SCATTER && p.style != ui::VAL_CONNECTED_POINTS && p.pointStyle != ui::VAL_NO_POINT)
        drawMarkers(painter, p, layout, color, buffers);
}

void drawTextPlot(QPainter& painter, const ui::Plot& p, const GraphLayout& layout) {
    if (!std::isfinite(p.textX) || !std::isfinite(p.textY))
        return;
    const QFont font = textPlotFont(p.font);
    const QString text = textPlotText(p);
    const QFontMetricsF fm(font);
    // The point given is the lower left corner of the text.
    const QPointF anchor(clampPixel(layout.xToPixel(p.textX)), clampPixel(layout.yToPixel(p.textY)));
    // The box stands on the anchor, and pixel y grows downwards, so its top is one text height
    // less. The background is filled even when the text itself is transparent.
    const QRectF box(anchor.x(), anchor.y() - fm.height(), fm.horizontalAdvance(text), fm.height());
    if (!isTransparent(p.backColor))
        painter.fillRect(box, toQColor(p.backColor));
    if (isTransparent(p.textColor))
        return;
    painter.setFont(font);
    painter.setPen(toQColor(p.textColor));
    // drawText takes the baseline, which lies one ascent below the top of the box.
    painter.drawText(QPointF(box.left(), box.top() + fm.ascent()), text);
}

// An annotation: a small square on its point and its caption offset from the
// point (right, up), its lower left corner joined to the point by a line.
void drawAnnotation(QPainter& painter, const ui::GraphAnnotation& a, const GraphLayout& layout,
                    const QFont& font) {
    if (!std::isfinite(a.x) || !std::isfinite(a.y) || isTransparent(a.color))
        return;
    const QColor color = toQColor(a.color);
    const QPointF point(clampPixel(layout.xToPixel(a.x)), clampPixel(layout.yToPixel(a.y)));
    // A positive offsetY moves the caption up, hence the subtraction from a pixel coordinate that
    // grows downwards.
    const QPointF anchor(point.x() + a.offsetX, point.y() - a.offsetY);
    QPen pen(color, 1);
    pen.setCosmetic(true);
    painter.setPen(pen);
    painter.fillRect(QRectF(point.x() - 2.0, point.y() - 2.0, 5.0, 5.0), color);
    if (a.offsetX != 0 || a.offsetY != 0)
        painter.drawLine(point, anchor);
    const QFontMetricsF fm(font);
    painter.setFont(font);
    // The baseline is raised by the descent so that the caption's lower edge, not its baseline,
    // rests on the anchor.
    painter.drawText(QPointF(anchor.x() + 1.0, anchor.y() - fm.descent()), toQString(a.caption));
}

} // namespace

// Maps the range linearly onto the plot area: with left 50, width 200 and a range of 0 to 10, the
// value 2.5 lies at pixel 100. Values outside the range give pixels outside the area, which
// callers clamp or clip. The span must not be zero.
double GraphLayout::xToPixel(double v) const {
    const double span = x.max - x.min;
    return plotArea.left() + (v - x.min) / span * plotArea.width();
}

// Mirrored against x, since larger values lie higher: max is at the top of the plot area, min one
// full height below it.
double GraphLayout::yToPixel(double v) const {
    const double span = y.max - y.min;
    return plotArea.top() + (y.max - v) / span * plotArea.height();
}

// The inverse of xToPixel. A pixel beside the plot area gives a value beyond the range, and an
// area without width is taken as one pixel wide to avoid dividing by zero.
double GraphLayout::pixelToX(double px) const {
    return x.min + (px - plotArea.left()) / std::max(1, plotArea.width()) * (x.max - x.min);
}

double GraphLayout::pixelToY(double py) const {
    return y.max - (py - plotArea.top()) / std::max(1, plotArea.height()) * (y.max - y.min);
}

// Settles the range in steps whose order matters: data or set limits, then finite values, then
// ascending order, then a width that is not zero. The conversions to pixels divide by that width.
void shownAxisRange(const ui::GraphData& graph, ui::AxisId axis, double& min, double& max) {
    const ui::Axis& a = axis == ui::AxisId::X ? graph.xAxis : graph.yAxis;
    // dataExtent overwrites min and max even when it finds nothing, so the axis's own limits must
    // be put in on that path too.
    if (!(a.mode == ui::ScaleMode::Auto && dataExtent(graph, axis, min, max))) {
        min = a.min;
        max = a.max;
    }
    if (!std::isfinite(min) || !std::isfinite(max)) {
        min = 0.0;
        max = 1.0;
    }
    if (min > max)
        std::swap(min, max);
    // A range that is empty, or too narrow beside its values, is opened on both sides: 5 to 5
    // becomes 4.5 to 5.5, and 0 to 0 becomes -1 to 1.
    if (!(max - min > std::fabs(max) * 1e-12)) {
        const double pad = min == 0.0 ? 1.0 : std::fabs(min) * 0.1;
        min -= pad;
        max += pad;
    }
}

QFont graphLabelFont() {
    QFont f = QGuiApplication::font();
    f.setPixelSize(11);
    return f;
}

QFont textPlotFont(const ui::Font& font) {
    QFont f = QGuiApplication::font();
    const QString face = toQString(font.face);
    // Only an installed face is used; otherwise the application's own family stays. textPlotText
    // relies on this fallback when it replaces symbol letters.
    if (!face.isEmpty() && face != QLatin1String("NIAppMetaFont") && QFontDatabase::hasFamily(face))
        f.setFamily(face);
    f.setPointSize(std::clamp(font.size, 1, 255));
    f.setBold(font.bold);
    f.setItalic(font.italic);
    f.setUnderline(font.underline);
    f.setStrikeOut(font.strikeout);
    return f;
}

QString textPlotText(const ui::Plot& plot) {
    QString text = toQString(plot.text);
    const QString face = toQString(plot.font.face);
    // Letters are replaced only when the symbol face is missing, because textPlotFont then falls
    // back to an ordinary font that would show them as plain letters. With the face installed the
    // text must stay as it is.
    if (face.compare(QLatin1String("Wingdings 3"), Qt::CaseInsensitive) == 0 &&
        !QFontDatabase::hasFamily(face)) {
        // The arrows of the symbol face, as Unicode arrows.
        QString mapped;
        for (QChar c : text) {
            switch (c.unicode()) {
            case 'h':
                mapped += QChar(0x2191);
                break; // up
            case 'i':
                mapped += QChar(0x2193);
                break; // down
            case 'l':
                mapped += QChar(0x2190);
                break; // left
            case 'm':
                mapped += QChar(0x2192);
                break; // right
            default:
                mapped += c;
                break;
            }
        }
        text = mapped;
    }
    return text;
}

QString formatAxisValue(double value, ui::AxisFormat format, int precision, double step) {
    precision = std::clamp(precision, 0, 15);
    switch (format) {
    case ui::AxisFormat::Decimal:
        return QString::number(value, 'f', precision);
    case ui::AxisFormat::Scientific:
        return QString::number(value, 'e', precision);
    case ui::AxisFormat::Engineering: {
        // Zero has no logarithm to take an exponent from, so it is written without one.
        if (value == 0.0 || !std::isfinite(value))
            return QString::number(value, 'f', precision);
        int exponent = static_cast<int>(std::floor(std::log10(std::fabs(value))));
        // Rounds the exponent down to a multiple of three. Integer division cuts towards zero, so
        // negative exponents are handled by size: 0.05 has exponent -2, which becomes -3 with
        // mantissa 50, and 45000 has 4, which becomes 3 with mantissa 45.
        exponent = exponent >= 0 ? exponent / 3 * 3 : -((-exponent + 2) / 3 * 3);
        const double mantissa = value / std::pow(10.0, exponent);
        QString e = QString::number(std::abs(exponent));
        if (e.size() < 2)
            e.prepend(QLatin1Char('0'));
        return QString::number(mantissa, 'f', precision) +
               (exponent < 0 ? QStringLiteral("e-") : QStringLiteral("e+")) + e;
    }
    case ui::AxisFormat::Automatic:
        break;
    }
    // Automatic: as many decimals as the tick step needs; very large and very
    // small magnitudes in scientific notation.
    const double magnitude = std::max(std::fabs(value), std::fabs(step));
    const double safeStep = step > 0.0 && std::isfinite(step) ? step : 1.0;
    if (magnitude >= 1e7 || (magnitude > 0.0 && magnitude < 1e-3)) {
        // Enough digits to tell neighbouring ticks apart: 2.5e7 with a step of 5e6 gives 7 - 6 = 1
        // digit, written 2.5e+07.
        const int digits = std::clamp(static_cast<int>(std::floor(std::log10(std::max(magnitude, 1e-300))) -
                                                       std::floor(std::log10(safeStep))),
                                      0, 10);
        return QString::number(value, 'e', digits);
    }
    // A step of 0.05 needs 2 decimals, and a step of 20 is clamped to none. The small addition
    // keeps an exact power of ten such as 0.01 from being rounded down to one decimal more.
    const int decimals = std::clamp(static_cast<int>(-std::floor(std::log10(safeStep) + 1e-9)), 0, 10);
    return QString::number(value, 'f', decimals);
}

QFont graphFontOr(const ui::Font& font, const QFont& viewFont) {
    // A size of zero or less means that the graph has no font of its own here.
    return font.size > 0 ? textPlotFont(font) : viewFont;
}

GraphLayout layoutGraph(const ui::GraphData& graph, QSize size, const QFont& labelFont) {
    GraphLayout layout;
    layout.size = size;
    shownAxisRange(graph, ui::AxisId::X, layout.x.min, layout.x.max);
    shownAxisRange(graph, ui::AxisId::Y, layout.y.min, layout.y.max);

    const QFontMetrics fm(graphFontOr(graph.axisLabelFont, labelFont));
    // Points drawn with markers lie whole inside the plot area, also those at the ends of an
    // automatic range.
    const double reach = markerReach(graph);
    if (graph.margins.set) {
        // The plot area stands at fixed fractions of the control.
        const ui::PlotMargins& m = graph.margins;
        const int left = static_cast<int>(std::lround(m.left * size.width()));
        const int top = static_cast<int>(std::lround(m.top * size.height()));
        const int width =
            std::max(1, size.width() - left - static_cast<int>(std::lround(m.right * size.width())));
        const int height =
            std::max(1, size.height() - top - static_cast<int>(std::lround(m.bottom * size.height())));
        widenForMarkers(graph.yAxis, reach, height, layout.y.min, layout.y.max);
        widenForMarkers(graph.xAxis, reach, width, layout.x.min, layout.x.max);
        makeTicks(layout.y, graph.yAxis, height, 3 * fm.height());
        // The spacing grows with the font so that larger labels do not collide: a 13 pixel high
        // font gives 100 pixels, a 26 pixel one 200.
        makeTicks(layout.x, graph.xAxis, width, 100 * std::max(1, fm.height()) / 13);
        layout.plotArea = QRect(left, top, width, height);
        return layout;
    }
    const int lineHeight = fm.height();
    // The top y label is centred on its tick, so half a line must fit above the plot area.
    const int top = std::max(10, lineHeight / 2 + 2);
    // Room for the tick labels and, when there is one, the axis name below them. A line height of
    // 14 gives 20 pixels without a name and 36 with one. paintGraph's text positions must keep to
    // this.
    const int bottom = lineHeight + 6 + (graph.xAxis.name.empty() ? 0 : lineHeight + 2);
    const int plotHeight = std::max(1, size.height() - top - bottom);
    widenForMarkers(graph.yAxis, reach, plotHeight, layout.y.min, layout.y.max);
    // The y ticks have to come before the left margin, since the width of their labels decides it;
    // the x ticks in turn need the width that remains.
    makeTicks(layout.y, graph.yAxis, plotHeight, 3 * lineHeight);

    const int nameWidth = graph.yAxis.name.empty() ? 0 : lineHeight + 4;
    const int left = std::max(50, widestLabel(layout.y, fm) + 8 + nameWidth);
    int right = 10;
    int plotWidth = std::max(1, size.width() - left - right);
    // The right margin may still grow below. Reckoning with 20 pixels less makes the padding
    // somewhat larger, so markers still fit if the plot area loses up to 20 pixels.
    widenForMarkers(graph.xAxis, reach, plotWidth - 20, layout.x.min, layout.x.max);
    makeTicks(layout.x, graph.xAxis, plotWidth, 100);
    if (!layout.x.labels.empty()) {
        // The last label is centred on its tick and must fit on the right.
        const double lastPx =
            (layout.x.ticks.back() - layout.x.min) / (layout.x.max - layout.x.min) * plotWidth;
        // How far half the label extends past the plot area. A 40 pixel label on a tick at the
        // very end overhangs by 20, which makes the right margin 28. The ticks stay valid after
        // the width changes because they are values, not pixels.
        const int overhang =
            fm.horizontalAdvance(layout.x.labels.back()) / 2 - static_cast<int>(plotWidth - lastPx);
        right = std::max(right, overhang + kLabelEdgeClearance);
        plotWidth = std::max(1, size.width() - left - right);
    }
    layout.plotArea = QRect(left, top, plotWidth, plotHeight);
    return layout;
}

QRect xTickLabelRect(const GraphLayout& layout, const QFontMetrics& fm, std::size_t i) {
    if (i >= layout.x.ticks.size() || i >= layout.x.labels.size())
        return {};
    const int w = fm.horizontalAdvance(layout.x.labels[i]);
    const double px = std::round(layout.xToPixel(layout.x.ticks[i]));
    int left = static_cast<int>(std::lround(px - w / 2.0));
    // Moves a label that would leave the graph back inside. The left edge has the last word, so a
    // label wider than the graph starts at 0 and is cut on the right.
    left = std::max(0, std::min(left, layout.size.width() - w));
    return QRect(left, layout.plotArea.bottom() + 5, w, fm.height());
}

void paintGraph(QPainter& painter, const ui::GraphData& graph, const GraphLayout& layout,
                const GraphStyle& style, PaintBuffers& buffers) {
    painter.save();
    const QRect whole(QPoint(0, 0), layout.size);
    const QRect area = layout.plotArea;
    if (!isTransparent(style.backColor))
        painter.fillRect(whole, toQColor(style.backColor));
    if (!isTransparent(graph.plotAreaColor))
        painter.fillRect(area, toQColor(graph.plotAreaColor));

    const QColor textColor = isTransparent(style.textColor) ? QColor(Qt::black) : toQColor(style.textColor);
    const QFont tickFont = graphFontOr(graph.axisLabelFont, style.labelFont);
    const QFont nameFont = graphFontOr(graph.axisNameFont, style.labelFont);
    const QFontMetrics fm(tickFont);
    const QFontMetrics nameMetrics(nameFont);
    // Has to be set before the inner save below, which brings this font back for the tick labels.
    painter.setFont(tickFont);

    // Grid.
    painter.setRenderHint(QPainter::Antialiasing, false);
    if (!isTransparent(graph.gridColor)) {
        QPen grid(toQColor(graph.gridColor), 1, Qt::DotLine);
        grid.setCosmetic(true);
        painter.setPen(grid);
        if (graph.xAxis.grid)
            for (double t : layout.x.ticks) {
                const double px = std::round(layout.xToPixel(t));
                painter.drawLine(QPointF(px, area.top()), QPointF(px, area.bottom()));
            }
        if (graph.yAxis.grid)
            for (double t : layout.y.ticks) {
                const double py = std::round(layout.yToPixel(t));
                painter.drawLine(QPointF(area.left(), py), QPointF(area.right(), py));
            }
    }

    // Plots, inside the plot area.
    painter.save();
    painter.setClipRect(area);
    // Plots are painted in list order, later ones over earlier ones, with annotations and then
    // cursors on top.
    for (const auto& p : graph.plots) {
        if (!p.visible)
            continue;
        if (p.kind == ui::PlotKind::Xy)
            drawXyPlot(painter, p, layout, buffers);
        else
            drawTextPlot(painter, p, layout);
    }
    for (const auto& a : graph.annotations)
        drawAnnotation(painter, a, layout, style.labelFont);
    // Cursors: a cross over the whole plot area at the cursor's point.
    for (const auto& c : graph.cursors) {
        if (isTransparent(c.color) || !std::isfinite(c.x) || !std::isfinite(c.y))
            continue;
        QPen pen(toQColor(c.color), 1);
        pen.setCosmetic(true);
        painter.setPen(pen);
        const double px = std::round(clampPixel(layout.xToPixel(c.x)));
        const double py = std::round(clampPixel(layout.yToPixel(c.y)));
        painter.drawLine(QPointF(px, area.top()), QPointF(px, area.bottom()));
        painter.drawLine(QPointF(area.left(), py), QPointF(area.right(), py));
    }
    // Removes the clip and also brings back the tick font, which text plots and annotations
    // replace with their own.
    painter.restore();

    // Frame, ticks and labels.
    QPen axisPen(textColor, 1);
    axisPen.setCosmetic(true);
    painter.setPen(axisPen);
    painter.setBrush(Qt::NoBrush);
    // A one pixel outline covers one pixel more than the rectangle's size, so the rectangle is
    // made smaller to keep the frame on the area's last column and row.
    painter.drawRect(area.adjusted(0, 0, -1, -1));
    for (std::size_t i = 0; i < layout.x.ticks.size(); ++i) {
        const double px = std::round(layout.xToPixel(layout.x.ticks[i]));
        painter.drawLine(QPointF(px, area.bottom()), QPointF(px, area.bottom() + 4));
        const QRect label = xTickLabelRect(layout, fm, i);
        painter.drawText(QPointF(label.left(), label.top() + fm.ascent()), layout.x.labels[i]);
    }
    for (std::size_t i = 0; i < layout.y.ticks.size(); ++i) {
        const double py = std::round(layout.yToPixel(layout.y.ticks[i]));
        painter.drawLine(QPointF(area.left() - 4, py), QPointF(area.left(), py));
        const QString& label = layout.y.labels[i];
        const int w = fm.horizontalAdvance(label);
        // Right aligned to end 6 pixels left of the plot area, 2 clear of the tick mark, and
        // lowered by about half the ascent so that the digits are centred on the tick.
        painter.drawText(QPointF(area.left() - 6 - w, py + fm.ascent() / 2.0 - 1), label);
    }
    painter.setFont(nameFont);
    if (!graph.xAxis.name.empty()) {
        const QString name = toQString(graph.xAxis.name);
        const int w = nameMetrics.horizontalAdvance(name);
        // Centred under the plot area, 2 pixels below the row of tick labels, which starts 5
        // pixels under the area and is one tick font line high.
        painter.drawText(QPointF(area.left() + (area.width() - w) / 2.0,
                                 area.bottom() + 7 + fm.height() + nameMetrics.ascent()),
                         name);
    }
    if (!graph.yAxis.name.empty()) {
        const QString name = toQString(graph.yAxis.name);
        const int w = nameMetrics.horizontalAdvance(name);
        painter.save();
        // After the quarter turn the text runs upwards, so it starts half its width below the
        // area's middle. With top 10, height 200 and a 60 pixel name it runs from 140 up to 80,
        // around the middle at 110.
        painter.translate(2 + nameMetrics.ascent(), area.top() + (area.height() + w) / 2.0);
        painter.rotate(-90.0);
        painter.drawText(QPointF(0, 0), name);
        painter.restore();
    }
    painter.restore();
}

} // namespace qtui
