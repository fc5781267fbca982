/*
 * Reads and changes graph controls in the user-interface model: plots, annotations, axes, fonts,
 * cursors and the plot area. The int that comes back is a status, or a handle or index from the
 * calls that add something, while values read travel through reference parameters. Lookups go
 * through withGraph and the helpers built on it, which find the control, check its kind and hand
 * its data to a lambda. Lambdas that change the model call notify once the new value is in place.
 * Automatic axis ranges and cursor snapping are worked out from the plots' points at each call, so
 * no cached range has to be kept in step.
 */
#include "platform/ui/graph.h"

#include "platform/ui/backends.h"
#include "platform/ui/model_state.h"
#include "platform/ui/status_codes.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

namespace ui {

using detail::notify;

namespace {

// Runs f only on a control that exists and is a graph, and returns f's result as the result of the
// whole call. When the lookup fails f never runs, so the caller's output parameters keep their old
// values.
template <class F> int withGraph(int panel, int control, F&& f) {
    int status = UIE_OK;
    Control* c = detail::control(panel, control, &status);
    if (!c)
        return status;
    // The graph member can be reached on a control of another kind as well, so without this test a
    // call would quietly edit data that does not belong to a graph.
    if (c->kind != ControlKind::Graph)
        return UIE_WRONG_KIND;
    return f(*c, c->graph);
}

// Finds the plot by handle with a linear search in this one graph. The reference given to f is
// meant for the length of the call, since adding or deleting plots can move or destroy the
// element. The handle -1 has no special meaning here, only in deleteGraphPlot.
template <class F> int withPlot(int panel, int control, int plotHandle, F&& f) {
    return withGraph(panel, control, [&](Control&, GraphData& g) {
        auto it = std::find_if(g.plots.begin(), g.plots.end(),
                               [&](const Plot& p) { return p.handle == plotHandle; });
        if (it == g.plots.end())
            return UIE_BAD_PLOT;
        return f(*it);
    });
}

// Passes the control along with the cursor because snapping needs the graph's plots as well.
template <class F> int withCursor(int panel, int control, int cursor, F&& f) {
    return withGraph(panel, control, [&](Control& c, GraphData& g) {
        // Cursor 1 is element 0. The test has to come before the subtraction and cast, since
        // cursor 0 would turn into a huge unsigned index.
        if (cursor < 1 || cursor > static_cast<int>(g.cursors.size()))
            return UIE_BAD_INDEX;
        return f(c, g.cursors[static_cast<std::size_t>(cursor - 1)]);
    });
}

Axis& axisOf(GraphData& g, AxisId axis) {
    return axis == AxisId::X ? g.xAxis : g.yAxis;
}

// Takes the plot by value so that callers can move their arrays in. A failed lookup uses up no
// handle and returns the lookup's status instead.
int addPlot(int panel, int control, Plot plot) {
    return withGraph(panel, control, [&](Control&, GraphData& g) {
        // The counter is shared by all graphs, so a handle made for one graph does not match a
        // plot added to another. The number is copied out before the plot is moved into the list.
        plot.handle = detail::state().nextPlot++;
        const int handle = plot.handle;
        g.plots.push_back(std::move(plot));
        notify(Change::GraphPlots, panel, control);
        return handle;
    });
}

// Fills what float, double and index plots have in common and leaves the arrays to the caller. The
// count must already be cut to the array lengths, because the loops over points index up to it
// without a further check.
Plot xyPlot(std::size_t count, int style, int pointStyle, int lineStyle, int color) {
    Plot p;
    p.kind = PlotKind::Xy;
    p.count = count;
    p.style = style;
    p.pointStyle = pointStyle;
    p.lineStyle = lineStyle;
    p.color = color;
    return p;
}

// x of point i; a plot without x array is drawn against the index.
double xOf(const Plot& p, std::size_t i) {
    // plotY leaves x unset, so its point 3 lies at 3.0.
    return p.x ? p.x[i] : static_cast<double>(i);
}

// The extent of the visible points along an axis; false when there are none.
bool dataRange(const GraphData& g, AxisId axis, double& lo, double& hi) {
    // The range starts inside out, so the first number replaces both ends: points 4 and -1 give lo
    // = -1 and hi = 4. With no number at all lo stays above hi, which is what the final comparison
    // reports as false.
    lo = std::numeric_limits<double>::infinity();
    hi = -std::numeric_limits<double>::infinity();
    for (const auto& p : g.plots) {
        // Hidden plots and text plots do not stretch an automatic axis.
        if (!p.visible || p.kind != PlotKind::Xy)
            continue;
        for (std::size_t i = 0; i < p.count; ++i) {
            const double v = axis == AxisId::X ? xOf(p, i) : p.yAt(i);
            // A NaN has no place on the axis. Skipping it keeps the result from resting on the
            // argument order of std::min and std::max.
            if (std::isnan(v))
                continue;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    }
    return lo <= hi;
}

// A manual axis returns its stored range without looking at the points. An automatic one walks
// through the points of the visible XY plots on each call, which counts for long traces.
void shownRange(const GraphData& g, const Axis& a, AxisId axis, double& lo, double& hi) {
    if (a.mode == ScaleMode::Auto && dataRange(g, axis, lo, hi))
        return;
    // Also overwrites the infinities that dataRange leaves in lo and hi when it finds no point.
    lo = a.min;
    hi = a.max;
}

// The visible point nearest to x; false when the graph shows none.
bool nearestPoint(const GraphData& g, double x, int& plotHandle, std::size_t& index) {
    double best = std::numeric_limits<double>::infinity();
    bool found = false;
    for (const auto& p : g.plots) {
        if (!p.visible || p.kind != PlotKind::Xy)
            continue;
        for (std::size_t i = 0; i < p.count; ++i) {
            const double d = std::fabs(xOf(p, i) - x);
            // The strict comparison keeps the first of equally near points: for x = 2.5 and points
            // at 2 and 3, both 0.5 away, the point at 2 wins. A NaN distance compares false, so
            // such a point is not chosen. If nothing is found, plotHandle and index stay as the
            // caller set them.
            if (d < best) {
                best = d;
                plotHandle = p.handle;
                index = i;
                found = true;
            }
        }
    }
    return found;
}

} // namespace

// ---------------------------------------------------------------- plots

int plotXY(int panel, int control, sig::DoubleArray x, sig::FloatArray y, std::size_t count, int style,
           int pointStyle, int lineStyle, int color) {
    // The shortest of the three lengths wins: a count of 1000 with 800 x and 900 y values plots
    // 800 points. The sizes must be read before the arrays are moved away below. A count of 0
    // still adds a plot and returns its handle.
    Plot p = xyPlot(std::min({count, x.size(), y.size()}), style, pointStyle, lineStyle, color);
    p.x = std::move(x);
    p.yFloat = std::move(y);
    return addPlot(panel, control, std::move(p));
}

// Here y goes into yDouble and yFloat stays unset. The code that reads points goes through
// Plot::yAt and need not know which of the two is in use.
int plotXY(int panel, int control, sig::DoubleArray x, sig::DoubleArray y, std::size_t count, int style,
           int pointStyle, int lineStyle, int color) {
    Plot p = xyPlot(std::min({count, x.size(), y.size()}), style, pointStyle, lineStyle, color);
    p.x = std::move(x);
    p.yDouble = std::move(y);
    return addPlot(panel, control, std::move(p));
}

// Cuts both spans to the shorter length before copying, so surplus points cost nothing. The plot
// holds its own copies, and the caller may reuse its buffers after the call.
int plotXYCopy(int panel, int control, std::span<const double> x, std::span<const float> y, int style,
               int pointStyle, int lineStyle, int color) {
    const std::size_t n = std::min(x.size(), y.size());
    return plotXY(panel, control, sig::DoubleArray::copyOf(x.first(n)), sig::FloatArray::copyOf(y.first(n)),
                  n, style, pointStyle, lineStyle, color);
}

int plotXYCopy(int panel, int control, std::span<const double> x, std::span<const double> y, int style,
               int pointStyle, int lineStyle, int color) {
    const std::size_t n = std::min(x.size(), y.size());
    return plotXY(panel, control, sig::DoubleArray::copyOf(x.first(n)), sig::DoubleArray::copyOf(y.first(n)),
                  n, style, pointStyle, lineStyle, color);
}

// Leaving x unset is what makes this an index plot, as xOf then returns the point's number.
int plotY(int panel, int control, sig::FloatArray y, std::size_t count, int style, int pointStyle,
          int lineStyle, int color) {
    Plot p = xyPlot(std::min(count, y.size()), style, pointStyle, lineStyle, color);
    p.yFloat = std::move(y);
    return addPlot(panel, control, std::move(p));
}

int plotY(int panel, int control, sig::DoubleArray y, std::size_t count, int style, int pointStyle,
          int lineStyle, int color) {
    Plot p = xyPlot(std::min(count, y.size()), style, pointStyle, lineStyle, color);
    p.yDouble = std::move(y);
    return addPlot(panel, control, std::move(p));
}

int plotText(int panel, int control, double x, double y, std::string_view text, const Font& font,
             int textColor, int backColor) {
    Plot p;
    // The Text kind keeps this entry out of automatic scaling and out of the search for the
    // nearest point, though it is still counted and deleted like other plots.
    p.kind = PlotKind::Text;
    p.text = std::string(text);
    p.font = font;
    p.textX = x;
    p.textY = y;
    // The colour is held in two fields, and getPlotColor reads only this one. setPlotColor writes
    // both as well, so they stay equal.
    p.color = textColor;
    p.textColor = textColor;
    p.backColor = backColor;
    return addPlot(panel, control, std::move(p));
}

// ---------------------------------------------------------------- annotations

namespace {

// Annotations are found by position, not by a lasting handle: index 1 is element 0 and the last
// valid index equals the size. Here -1 is refused; only deleteGraphAnnotation gives it a meaning.
template <class F> int withAnnotation(int panel, int control, int index, F&& f) {
    return withGraph(panel, control, [&](Control&, GraphData& g) {
        if (index < 1 || index > static_cast<int>(g.annotations.size()))
            return UIE_BAD_INDEX;
        return f(g.annotations[static_cast<std::size_t>(index - 1)]);
    });
}

// Changes one annotation and tells the view.
template <class F> int changeAnnotation(int panel, int control, int index, F&& f) {
    // Whatever f returns is ignored and the result is UIE_OK, so a setter that has to refuse a
    // value cannot be built on this helper.
    return withAnnotation(panel, control, index, [&](GraphAnnotation& a) {
        f(a);
        notify(Change::GraphPlots, panel, control);
        return UIE_OK;
    });
}

} // namespace

int addGraphAnnotation(int panel, int control, double x, double y, std::string_view caption, int color,
                       int offsetX, int offsetY) {
    return withGraph(panel, control, [&](Control&, GraphData& g) {
        // The values follow the field order of GraphAnnotation. The last three are all int, so
        // swapping them would still compile.
        g.annotations.push_back(GraphAnnotation{x, y, std::string(caption), color, offsetX, offsetY});
        notify(Change::GraphPlots, panel, control);
        // The size after adding is the new index counted from 1: with two annotations present, the
        // third returns 3.
        return static_cast<int>(g.annotations.size());
    });
}

int deleteGraphAnnotation(int panel, int control, int index) {
    return withGraph(panel, control, [&](Control&, GraphData& g) {
        // Clearing a graph that has no annotations also succeeds and still notifies the view.
        if (index == -1) {
            g.annotations.clear();
        } else {
            if (index < 1 || index > static_cast<int>(g.annotations.size()))
                return UIE_BAD_INDEX;
            // Deleting index 2 of 3 makes the old index 3 the new 2. Code that deletes several by
            // index should therefore go from the highest down.
            g.annotations.erase(g.annotations.begin() + (index - 1));
        }
        notify(Change::GraphPlots, panel, control);
        return UIE_OK;
    });
}

int getNumGraphAnnotations(int panel, int control, int& count) {
    return withGraph(panel, control, [&](Control&, GraphData& g) {
        count = static_cast<int>(g.annotations.size());
        return UIE_OK;
    });
}

int getGraphAnnotationCaption(int panel, int control, int index, std::string& caption) {
    return withAnnotation(panel, control, index, [&](GraphAnnotation& a) {
        caption = a.caption;
        return UIE_OK;
    });
}

int setGraphAnnotationCaption(int panel, int control, int index, std::string_view caption) {
    return changeAnnotation(panel, control, index,
                            [&](GraphAnnotation& a) { a.caption = std::string(caption); });
}

int getGraphAnnotationPoint(int panel, int control, int index, double& x, double& y) {
    return withAnnotation(panel, control, index, [&](GraphAnnotation& a) {
        x = a.x;
        y = a.y;
        return UIE_OK;
    });
}

int setGraphAnnotationPoint(int panel, int control, int index, double x, double y) {
    return changeAnnotation(panel, control, index, [&](GraphAnnotation& a) {
        a.x = x;
        a.y = y;
    });
}

int getGraphAnnotationOffset(int panel, int control, int index, int& offsetX, int& offsetY) {
    return withAnnotation(panel, control, index, [&](GraphAnnotation& a) {
        offsetX = a.offsetX;
        offsetY = a.offsetY;
        return UIE_OK;
    });
}

int setGraphAnnotationOffset(int panel, int control, int index, int offsetX, int offsetY) {
    return changeAnnotation(panel, control, index, [&](GraphAnnotation& a) {
        a.offsetX = offsetX;
        a.offsetY = offsetY;
    });
}

int getGraphAnnotationColor(int panel, int control, int index, int& color) {
    return withAnnotation(panel, control, index, [&](GraphAnnotation& a) {
        color = a.color;
        return UIE_OK;
    });
}

int setGraphAnnotationColor(int panel, int control, int index, int color) {
    return changeAnnotation(panel, control, index, [&](GraphAnnotation& a) { a.color = color; });
}

// Searches the list itself, not through withPlot, because erasing needs the iterator and the list.
// Cursors are left alone: one that had snapped to a deleted plot keeps its position until it is
// set again.
int deleteGraphPlot(int panel, int control, int plotHandle) {
    return withGraph(panel, control, [&](Control&, GraphData& g) {
        if (plotHandle == -1) {
            g.plots.clear();
        } else {
            auto it = std::find_if(g.plots.begin(), g.plots.end(),
                                   [&](const Plot& p) { return p.handle == plotHandle; });
            if (it == g.plots.end())
                return UIE_BAD_PLOT;
            g.plots.erase(it);
        }
        notify(Change::GraphPlots, panel, control);
        return UIE_OK;
    });
}

int getNumPlots(int panel, int control, int& count) {
    return withGraph(panel, control, [&](Control&, GraphData& g) {
        // Hidden plots and text plots are counted too.
        count = static_cast<int>(g.plots.size());
        return UIE_OK;
    });
}

namespace {

// The member pointer picks the field. T is deduced from both the field and the output, so the two
// types must match exactly or the call does not compile.
template <class T> int getPlotField(int panel, int control, int plotHandle, T Plot::*field, T& out) {
    return withPlot(panel, control, plotHandle, [&](Plot& p) {
        out = p.*field;
        return UIE_OK;
    });
}

// Stores the value unchecked, so a setter with a limited range tests it before calling this. The
// view is notified even when the value is the same as before.
template <class T> int setPlotField(int panel, int control, int plotHandle, T Plot::*field, T value) {
    return withPlot(panel, control, plotHandle, [&](Plot& p) {
        p.*field = value;
        notify(Change::GraphPlots, panel, control);
        return UIE_OK;
    });
}

} // namespace

int getPlotColor(int panel, int control, int h, int& v) {
    return getPlotField(panel, control, h, &Plot::color, v);
}
int getPlotStyle(int panel, int control, int h, int& v) {
    return getPlotField(panel, control, h, &Plot::style, v);
}
int getPlotThickness(int panel, int control, int h, int& v) {
    return getPlotField(panel, control, h, &Plot::thickness, v);
}
int getPlotPointStyle(int panel, int control, int h, int& v) {
    return getPlotField(panel, control, h, &Plot::pointStyle, v);
}
int getPlotLineStyle(int panel, int control, int h, int& v) {
    return getPlotField(panel, control, h, &Plot::lineStyle, v);
}
int getPlotVisible(int panel, int control, int h, bool& v) {
    return getPlotField(panel, control, h, &Plot::visible, v);
}
int getPlotText(int panel, int control, int h, std::string& v) {
    return getPlotField(panel, control, h, &Plot::text, v);
}
int getPlotFont(int panel, int control, int h, Font& v) {
    return getPlotField(panel, control, h, &Plot::font, v);
}

// Does not use setPlotField because two fields have to change under one notification.
int setPlotColor(int panel, int control, int h, int v) {
    return withPlot(panel, control, h, [&](Plot& p) {
        p.color = v;
        p.textColor = v;
        notify(Change::GraphPlots, panel, control);
        return UIE_OK;
    });
}

int setPlotStyle(int panel, int control, int h, int v) {
    // The range test relies on the style constants running without a gap from VAL_THIN_LINE to
    // VAL_FAT_STEP. Going through withPlot just to return the error lets a bad panel, control or
    // plot be reported ahead of the bad value.
    if (v < VAL_THIN_LINE || v > VAL_FAT_STEP)
        return withPlot(panel, control, h, [](Plot&) { return UIE_BAD_VALUE; });
    return setPlotField(panel, control, h, &Plot::style, v);
}

int setPlotThickness(int panel, int control, int h, int v) {
    // The smallest thickness is 1; as with the style, a lookup error takes precedence over the bad
    // value.
    if (v < 1)
        return withPlot(panel, control, h, [](Plot&) { return UIE_BAD_VALUE; });
    return setPlotField(panel, control, h, &Plot::thickness, v);
}

int setPlotPointStyle(int panel, int control, int h, int v) {
    return setPlotField(panel, control, h, &Plot::pointStyle, v);
}
int setPlotLineStyle(int panel, int control, int h, int v) {
    return setPlotField(panel, control, h, &Plot::lineStyle, v);
}
// Hiding a plot also takes its points out of automatic scaling and cursor snapping, so the range
// shown can change with it.
int setPlotVisible(int panel, int control, int h, bool v) {
    return setPlotField(panel, control, h, &Plot::visible, v);
}
int setPlotFont(int panel, int control, int h, const Font& v) {
    return setPlotField(panel, control, h, &Plot::font, v);
}

// ---------------------------------------------------------------- axes

int setAxisScalingMode(int panel, int control, AxisId axis, ScaleMode mode, double min, double max) {
    return withGraph(panel, control, [&](Control&, GraphData& g) {
        Axis& a = axisOf(g, axis);
        // Only manual mode uses min and max. Automatic mode leaves the stored range as it was, and
        // shownRange falls back on it when no point is visible.
        if (mode == ScaleMode::Manual) {
            // Written as a negated comparison so that NaN is refused along with equal or reversed
            // limits. Manual mode with the default arguments 0 and 0 is therefore UIE_BAD_VALUE,
            // and the axis keeps its old mode and range.
            if (!(min < max) || !std::isfinite(min) || !std::isfinite(max))
                return UIE_BAD_VALUE;
            a.min = min;
            a.max = max;
        }
        a.mode = mode;
        notify(Change::GraphAttribute, panel, control);
        return UIE_OK;
    });
}

int getAxisScalingMode(int panel, int control, AxisId axis, ScaleMode& mode, double& min, double& max) {
    return withGraph(panel, control, [&](Control&, GraphData& g) {
        const Axis& a = axisOf(g, axis);
        mode = a.mode;
        // In automatic mode this range is computed from the points now and is not written back to
        // the axis.
        shownRange(g, a, axis, min, max);
        return UIE_OK;
    });
}

int getAxisName(int panel, int control, AxisId axis, std::string& name) {
    return withGraph(panel, control, [&](Control&, GraphData& g) {
        name = axisOf(g, axis).name;
        return UIE_OK;
    });
}

int setAxisName(int panel, int control, AxisId axis, std::string_view name) {
    return withGraph(panel, control, [&](Control&, GraphData& g) {
        axisOf(g, axis).name = std::string(name);
        notify(Change::GraphAttribute, panel, control);
        return UIE_OK;
    });
}

int getAxisGrid(int panel, int control, AxisId axis, bool& grid) {
    return withGraph(panel, control, [&](Control&, GraphData& g) {
        grid = axisOf(g, axis).grid;
        return UIE_OK;
    });
}

int setAxisGrid(int panel, int control, AxisId axis, bool grid) {
    return withGraph(panel, control, [&](Control&, GraphData& g) {
        axisOf(g, axis).grid = grid;
        notify(Change::GraphAttribute, panel, control);
        return UIE_OK;
    });
}

int getAxisFormat(int panel, int control, AxisId axis, AxisFormat& format, int& precision) {
    return withGraph(panel, control, [&](Control&, GraphData& g) {
        format = axisOf(g, axis).format;
        precision = axisOf(g, axis).precision;
        return UIE_OK;
    });
}

int setAxisFormat(int panel, int control, AxisId axis, AxisFormat format, int precision) {
    return withGraph(panel, control, [&](Control&, GraphData& g) {
        // Tested before either field is written, so a refused precision leaves the old format in
        // place too.
        if (precision < 0 || precision > 15)
            return UIE_BAD_VALUE;
        axisOf(g, axis).format = format;
        axisOf(g, axis).precision = precision;
        notify(Change::GraphAttribute, panel, control);
        return UIE_OK;
    });
}

// ---------------------------------------------------------------- graph attributes

int getPlotAreaColor(int panel, int control, int& color) {
    return withGraph(panel, control, [&](Control&, GraphData& g) {
        color = g.plotAreaColor;
        return UIE_OK;
    });
}

int setPlotAreaColor(int panel, int control, int color) {
    return withGraph(panel, control, [&](Control&, GraphData& g) {
        g.plotAreaColor = color;
        notify(Change::GraphAttribute, panel, control);
        return UIE_OK;
    });
}

int getGridColor(int panel, int control, int& color) {
    return withGraph(panel, control, [&](Control&, GraphData& g) {
        color = g.gridColor;
        return UIE_OK;
    });
}

int setGridColor(int panel, int control, int color) {
    return withGraph(panel, control, [&](Control&, GraphData& g) {
        g.gridColor = color;
        notify(Change::GraphAttribute, panel, control);
        return UIE_OK;
    });
}

int getGraphZoomAndPan(int panel, int control, bool& enabled) {
    return withGraph(panel, control, [&](Control&, GraphData& g) {
        enabled = g.zoomAndPan;
        return UIE_OK;
    });
}

int setGraphZoomAndPan(int panel, int control, bool enabled) {
    return withGraph(panel, control, [&](Control&, GraphData& g) {
        g.zoomAndPan = enabled;
        notify(Change::GraphAttribute, panel, control);
        return UIE_OK;
    });
}

int getGraphMargins(int panel, int control, PlotMargins& margins) {
    return withGraph(panel, control, [&](Control&, GraphData& g) {
        margins = g.margins;
        return UIE_OK;
    });
}

int setGraphMargins(int panel, int control, const PlotMargins& margins) {
    return withGraph(panel, control, [&](Control&, GraphData& g) {
        // The fractions are checked only when set is true. Opposite margins must add up to less
        // than 1 so that some plot area remains: 0.5 and 0.5 are refused, 0.5 and 0.25 leave a
        // quarter of the control.
        if (margins.set &&
            (margins.left < 0.0 || margins.right < 0.0 || margins.top < 0.0 || margins.bottom < 0.0 ||
             margins.left + margins.right >= 1.0 || margins.top + margins.bottom >= 1.0))
            return UIE_BAD_VALUE;
        g.margins = margins;
        notify(Change::GraphAttribute, panel, control);
        return UIE_OK;
    });
}

namespace {

Font& graphFont(GraphData& g, GraphFont which) {
    switch (which) {
    case GraphFont::Label:
        return g.labelFont;
    case GraphFont::AxisName:
        return g.axisNameFont;
    // Leaves the switch for the return below, which also gives any value outside the enumeration a
    // valid font. With no default case, a compiler can warn when a new enumerator is not handled.
    case GraphFont::AxisLabel:
        break;
    }
    return g.axisLabelFont;
}

bool sameFace(std::string_view a, std::string_view b) {
    // The lengths must be compared first: this form of std::equal reads as many characters from b
    // as a has. The casts are needed because std::tolower is undefined for negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Stops at the first pair that matches, so replacements do not chain: with the pairs A to B and B
// to A, a font with face A ends as B. A face that matches no pair stays.
void replaceFace(Font& font, const FontPairs& pairs) {
    for (const auto& [from, to] : pairs)
        if (sameFace(font.face, from)) {
            font.face = to;
            return;
        }
}

// The pixel height of a font as the view draws it; headless, an estimate from its size.
int measuredHeight(const Font& font) {
    int pixels = 0;
    if (fontPixelHeight(font, pixels) == UIE_OK && pixels > 0)
        return pixels;
    // Four thirds of the point size, rounded up: size 9 gives 38 / 3 = 12 and size 10 gives 42 / 3
    // = 14. A font without a positive size counts as 14 pixels high.
    return font.size > 0 ? (font.size * 4 + 2) / 3 : 14;
}

} // namespace

int getGraphFont(int panel, int control, GraphFont which, Font& font) {
    return withGraph(panel, control, [&](Control&, GraphData& g) {
        font = graphFont(g, which);
        return UIE_OK;
    });
}

int setGraphFont(int panel, int control, GraphFont which, const Font& font) {
    return withGraph(panel, control, [&](Control&, GraphData& g) {
        // Size 0 is accepted; measuredHeight and fitFontSize each have a branch for fonts without
        // a positive size.
        if (font.size < 0 || font.size > 255)
            return UIE_BAD_VALUE;
        graphFont(g, which) = font;
        notify(Change::GraphAttribute, panel, control);
        return UIE_OK;
    });
}

// Traced with the headless estimate of measuredHeight: size 10 is 14 pixels high, so factor 2
// gives a target of 28 and a start at 20. Size 21 is still 28 high and is taken, 22 would be 30,
// and the result is 21.
int fitFontSize(const Font& font, double factor, const std::function<int(const Font&)>& heightOf) {
    const double target = heightOf(font) * factor;
    Font f = font;
    // Without a point size the start comes from the target height, three quarters of a point per
    // pixel, the reverse of the estimate in measuredHeight.
    const double start = font.size > 0 ? font.size * factor : target * 0.75;
    // The cap at 1000 comes before the rounding so that a huge factor cannot overflow the int; the
    // clamp then brings the start into 1 to 255.
    int size = std::clamp(static_cast<int>(std::lround(std::min(start, 1000.0))), 1, 255);
    const auto heightAt = [&](int points) {
        f.size = points;
        return heightOf(f);
    };
    while (size < 255 && heightAt(size + 1) <= target)
        ++size;
    // Steps down when the rounded start is too high. Size 9 at factor 0.5 has a target of 6 and
    // starts at 5, which the headless estimate puts at 7 pixels, so 4 is returned. Size 1 is
    // returned even if it is still too high.
    while (size > 1 && heightAt(size) > target)
        --size;
    return size;
}

int copyGraphScaled(int panel, int control, int toPanel, double horizontal, double vertical,
                    const FontPairs& fontPairs, int& copy) {
    int status = UIE_OK;
    const Control* src = detail::control(panel, control, &status);
    if (!src)
        return status;
    if (src->kind != ControlKind::Graph)
        return UIE_WRONG_KIND;
    // The negated form refuses NaN as well as zero and negative factors.
    if (!(horizontal > 0.0) || !(vertical > 0.0))
        return UIE_BAD_VALUE;
    Panel* dst = detail::panel(toPanel, &status);
    if (!dst)
        return status;

    // Works on a separate copy, so the source stays unchanged and the target panel gets nothing
    // until the copy is complete. The copied plots keep their handles; lookups search one control
    // at a time, so the two graphs do not get in each other's way.
    Control c = *src;
    // The copy must not call the source's callback or raise its mouse events.
    c.callbackName.clear();
    c.callback = nullptr;
    c.callbackData = nullptr;
    c.extendedMouseEvents = false;
    c.top = 0;
    c.left = 0;
    // A very small factor still leaves one pixel: 3 pixels at 0.1 round to 0 and become 1.
    c.width = std::max(1, static_cast<int>(std::lround(src->width * horizontal)));
    c.height = std::max(1, static_cast<int>(std::lround(src->height * vertical)));
    GraphData& g = c.graph;

    // The plot area keeps its place as fractions of the control.
    const PlotArea& a = src->graph.plotArea;
    // Margins already set are fractions and hold at any scale. Otherwise they are derived from the
    // source's pixel area, and the size tests keep the divisions below away from zero.
    if (!g.margins.set && a.width > 0 && a.height > 0 && src->width > 0 && src->height > 0) {
        const double w = src->width;
        const double h = src->height;
        g.margins.set = true;
        // For a control 400 wide with a plot area at left 40 and 340 wide, left becomes 40 / 400 =
        // 0.1 and right (400 - 40 - 340) / 400 = 0.05. The clamp covers an area that reaches past
        // the control's edge.
        g.margins.left = std::clamp(a.left / w, 0.0, 1.0);
        g.margins.top = std::clamp(a.top / h, 0.0, 1.0);
        g.margins.right = std::clamp((w - a.left - a.width) / w, 0.0, 1.0);
        g.margins.bottom = std::clamp((h - a.top - a.height) / h, 0.0, 1.0);
    }
    // The pixel area is scaled as well, since getGraphPlotArea and graphXFromPanelPixel read it
    // and would otherwise answer with the source's pixels.
    g.plotArea.top = static_cast<int>(std::lround(a.top * vertical));
    g.plotArea.left = static_cast<int>(std::lround(a.left * horizontal));
    g.plotArea.width = static_cast<int>(std::lround(a.width * horizontal));
    g.plotArea.height = static_cast<int>(std::lround(a.height * vertical));

    // With factors 2 and 1.5 the text grows by 1.5, so it does not outgrow the tighter direction.
    const double smaller = std::min(horizontal, vertical);
    for (GraphFont which : {GraphFont::Label, GraphFont::AxisName, GraphFont::AxisLabel}) {
        Font& f = graphFont(g, which);
        // The face is replaced before fitting because the measured height depends on it.
        replaceFace(f, fontPairs);
        f.size = fitFontSize(f, smaller, measuredHeight);
    }
    for (Plot& p : g.plots) {
        if (p.kind != PlotKind::Text)
            continue;
        replaceFace(p.font, fontPairs);
        // Text plots are scaled by arithmetic alone, without measuring: size 10 at 1.5 becomes 15.
        p.font.size = std::clamp(static_cast<int>(std::lround(p.font.size * smaller)), 1, 255);
    }

    // One more than the highest id on the target panel, or 1 when it is empty: ids 1, 2 and 7 give
    // 8. This relies on the controls being ordered by id.
    int id = 1;
    if (!dst->controls.empty())
        id = dst->controls.rbegin()->first + 1;
    // The copy still carries the source's id, which has to be replaced to agree with its key in
    // the map.
    c.id = id;
    // Printed from the model alone: the view needs no widget for the copy.
    dst->controls.emplace(id, std::move(c));
    copy = id;
    return UIE_OK;
}

int getGraphPlotArea(int panel, int control, PlotArea& area) {
    return withGraph(panel, control, [&](Control&, GraphData& g) {
        area = g.plotArea;
        return UIE_OK;
    });
}

int setGraphPlotArea(int panel, int control, const PlotArea& area) {
    return withGraph(panel, control, [&](Control&, GraphData& g) {
        // Only the size is checked, and the margins are not touched. graphXFromPanelPixel divides
        // by this width.
        if (area.width < 1 || area.height < 1)
            return UIE_BAD_VALUE;
        g.plotArea = area;
        notify(Change::GraphAttribute, panel, control);
        return UIE_OK;
    });
}

// ---------------------------------------------------------------- cursors

int getNumGraphCursors(int panel, int control, int& count) {
    return withGraph(panel, control, [&](Control&, GraphData& g) {
        count = static_cast<int>(g.cursors.size());
        return UIE_OK;
    });
}

int setGraphCursor(int panel, int control, int cursor, double x, double y) {
    return withCursor(panel, control, cursor, [&](Control& c, GraphCursor& cur) {
        // When a point is found its x and y replace both arguments, so the y passed in has no
        // effect: x = 2.4 with points at 2 and 3 moves to 2 and that point's y. With no visible
        // point the position is stored as given.
        if (cur.mode == CursorMode::SnapToPoint) {
            int plot = 0;
            std::size_t index = 0;
            if (nearestPoint(c.graph, x, plot, index)) {
                // The search result needs no test against end, because nearestPoint has just taken
                // the handle from this same list.
                const Plot& p = *std::find_if(c.graph.plots.begin(), c.graph.plots.end(),
                                              [&](const Plot& q) { return q.handle == plot; });
                x = xOf(p, index);
                y = p.yAt(index);
            }
        }
        cur.x = x;
        cur.y = y;
        notify(Change::GraphCursor, panel, control);
        return UIE_OK;
    });
}

int getGraphCursor(int panel, int control, int cursor, double& x, double& y) {
    return withCursor(panel, control, cursor, [&](Control&, GraphCursor& cur) {
        x = cur.x;
        y = cur.y;
        return UIE_OK;
    });
}

int getGraphCursorIndex(int panel, int control, int cursor, int& plotHandle, int& pointIndex) {
    return withCursor(panel, control, cursor, [&](Control& c, GraphCursor& cur) {
        int plot = 0;
        std::size_t index = 0;
        // Worked out from the cursor's present x, not remembered from the last snap, so it also
        // serves free cursors and can change when plots do. The point index counts from 0, unlike
        // the cursor number.
        if (!nearestPoint(c.graph, cur.x, plot, index))
            return UIE_BAD_PLOT;
        plotHandle = plot;
        pointIndex = static_cast<int>(index);
        return UIE_OK;
    });
}

int getCursorEnabled(int panel, int control, int cursor, bool& enabled) {
    return withCursor(panel, control, cursor, [&](Control&, GraphCursor& cur) {
        enabled = cur.enabled;
        return UIE_OK;
    });
}

int setCursorEnabled(int panel, int control, int cursor, bool enabled) {
    return withCursor(panel, control, cursor, [&](Control&, GraphCursor& cur) {
        // The flag is only stored; the calls here still read and move a cursor that is turned off.
        cur.enabled = enabled;
        notify(Change::GraphCursor, panel, control);
        return UIE_OK;
    });
}

int getCursorColor(int panel, int control, int cursor, int& color) {
    return withCursor(panel, control, cursor, [&](Control&, GraphCursor& cur) {
        color = cur.color;
        return UIE_OK;
    });
}

int setCursorColor(int panel, int control, int cursor, int color) {
    return withCursor(panel, control, cursor, [&](Control&, GraphCursor& cur) {
        cur.color = color;
        notify(Change::GraphCursor, panel, control);
        return UIE_OK;
    });
}

int getCursorMode(int panel, int control, int cursor, CursorMode& mode) {
    return withCursor(panel, control, cursor, [&](Control&, GraphCursor& cur) {
        mode = cur.mode;
        return UIE_OK;
    });
}

int setCursorMode(int panel, int control, int cursor, CursorMode mode) {
    return withCursor(panel, control, cursor, [&](Control&, GraphCursor& cur) {
        // Switching to SnapToPoint does not move the cursor; it snaps at the next setGraphCursor.
        cur.mode = mode;
        notify(Change::GraphCursor, panel, control);
        return UIE_OK;
    });
}

// ---------------------------------------------------------------- mouse

int enableExtendedMouseEvents(int panel, int control, double minInterval) {
    int status = UIE_OK;
    Control* c = detail::control(panel, control, &status);
    if (!c)
        return status;
    c->extendedMouseEvents = true;
    // A negative interval becomes 0, which sets no minimum time between move events.
    c->mouseEventInterval = std::max(0.0, minInterval);
    notify(Change::ControlAttribute, panel, control);
    return UIE_OK;
}

int disableExtendedMouseEvents(int panel, int control) {
    int status = UIE_OK;
    Control* c = detail::control(panel, control, &status);
    if (!c)
        return status;
    // Only the flag is cleared and the interval stays stored. Calling this when the events are
    // already off does no harm.
    c->extendedMouseEvents = false;
    notify(Change::ControlAttribute, panel, control);
    return UIE_OK;
}

int graphXFromPanelPixel(int panel, int control, int panelX, double& value) {
    return withGraph(panel, control, [&](Control& c, GraphData& g) {
        double lo = 0.0;
        double hi = 0.0;
        shownRange(g, g.xAxis, AxisId::X, lo, hi);
        // Keeps the division below away from zero when the plot area has no width yet.
        const int width = std::max(1, g.plotArea.width);
        const int offset = std::clamp(panelX - (c.left + g.plotArea.left), 0, width);
        // With the control at 10, the plot area at 40 inside it, a width of 200 and an axis from 0
        // to 50, panel pixel 150 gives offset 100 and the value 25. Pixel 20 lies left of the
        // area, is limited to offset 0 and gives 0. The range is a double, so the division is not
        // cut to whole numbers.
        value = lo + std::fabs(hi - lo) * offset / width;
        return UIE_OK;
    });
}

} // namespace ui
