// Graph controls: plots, axes, cursors, the plot area and extended mouse events.
//
// Plots keep the arrays they are given (sig::Array shares, it does not copy):
// a trace of millions of points costs no copy. Plot
// handles are positive and unique over the run; deleting plot -1 deletes all.
// plotXYCopy copies the points it is given instead.
// Cursors count from 1. Axis ranges are in axis units.
//
// All calls: user-interface thread only (model.h).
#pragma once

#include "platform/signal/array.h"
#include "platform/ui/model.h"

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ui {

// ---------------------------------------------------------------- plots

// Plots count points of x against y (count is cut to the shorter array).
// Returns the plot handle or a negative status.
int plotXY(int panel, int control, sig::DoubleArray x, sig::FloatArray y, std::size_t count,
           int style = VAL_THIN_LINE, int pointStyle = VAL_NO_POINT, int lineStyle = VAL_SOLID,
           int color = VAL_RED);
int plotXY(int panel, int control, sig::DoubleArray x, sig::DoubleArray y, std::size_t count,
           int style = VAL_THIN_LINE, int pointStyle = VAL_NO_POINT, int lineStyle = VAL_SOLID,
           int color = VAL_RED);
int plotXYCopy(int panel, int control, std::span<const double> x, std::span<const float> y,
               int style = VAL_THIN_LINE, int pointStyle = VAL_NO_POINT, int lineStyle = VAL_SOLID,
               int color = VAL_RED);
int plotXYCopy(int panel, int control, std::span<const double> x, std::span<const double> y,
               int style = VAL_THIN_LINE, int pointStyle = VAL_NO_POINT, int lineStyle = VAL_SOLID,
               int color = VAL_RED);
// Plots y against its index 0, 1, ...
int plotY(int panel, int control, sig::FloatArray y, std::size_t count, int style = VAL_THIN_LINE,
          int pointStyle = VAL_NO_POINT, int lineStyle = VAL_SOLID, int color = VAL_RED);
int plotY(int panel, int control, sig::DoubleArray y, std::size_t count, int style = VAL_THIN_LINE,
          int pointStyle = VAL_NO_POINT, int lineStyle = VAL_SOLID, int color = VAL_RED);
// Draws text at (x, y) in axis units; backColor VAL_TRANSPARENT draws no background.
int plotText(int panel, int control, double x, double y, std::string_view text, const Font& font,
             int textColor = VAL_BLACK, int backColor = VAL_TRANSPARENT);

// Deletes one plot, or every plot with plotHandle -1.
int deleteGraphPlot(int panel, int control, int plotHandle);
int getNumPlots(int panel, int control, int& count);

int getPlotColor(int panel, int control, int plotHandle, int& color);
int setPlotColor(int panel, int control, int plotHandle, int color);
int getPlotStyle(int panel, int control, int plotHandle, int& style);
int setPlotStyle(int panel, int control, int plotHandle, int style);
int getPlotThickness(int panel, int control, int plotHandle, int& thickness);
int setPlotThickness(int panel, int control, int plotHandle, int thickness);
int getPlotPointStyle(int panel, int control, int plotHandle, int& pointStyle);
int setPlotPointStyle(int panel, int control, int plotHandle, int pointStyle);
int getPlotLineStyle(int panel, int control, int plotHandle, int& lineStyle);
int setPlotLineStyle(int panel, int control, int plotHandle, int lineStyle);
int getPlotVisible(int panel, int control, int plotHandle, bool& visible);
int setPlotVisible(int panel, int control, int plotHandle, bool visible);
// Text plots: the text colour is the plot's colour attribute.
int getPlotText(int panel, int control, int plotHandle, std::string& text);
int getPlotFont(int panel, int control, int plotHandle, Font& font);
int setPlotFont(int panel, int control, int plotHandle, const Font& font);

// ---------------------------------------------------------------- annotations
// An annotation is a caption tied to a point (x, y) in axis units: the view
// draws the caption offset from the point by offsetX pixels to the right and
// offsetY pixels up, with a line from the point to the caption, both in the
// annotation's colour (0xRRGGBB). Annotations are not plots: deleting plots
// leaves them, and they do not count in getNumPlots or automatic scaling.
// Indexes count from 1 in the order of adding; deleting an annotation moves
// the ones after it down by one.

// Adds an annotation after the others; returns its index or a negative status.
int addGraphAnnotation(int panel, int control, double x, double y, std::string_view caption,
                       int color = VAL_BLACK, int offsetX = 0, int offsetY = 0);
// Deletes one annotation, or every annotation of the graph with index -1.
int deleteGraphAnnotation(int panel, int control, int index);
int getNumGraphAnnotations(int panel, int control, int& count);
int getGraphAnnotationCaption(int panel, int control, int index, std::string& caption);
int setGraphAnnotationCaption(int panel, int control, int index, std::string_view caption);
int getGraphAnnotationPoint(int panel, int control, int index, double& x, double& y);
int setGraphAnnotationPoint(int panel, int control, int index, double x, double y);
// Pixels to the right (offsetX) and up (offsetY) from the point; negative: left, down.
int getGraphAnnotationOffset(int panel, int control, int index, int& offsetX, int& offsetY);
int setGraphAnnotationOffset(int panel, int control, int index, int offsetX, int offsetY);
int getGraphAnnotationColor(int panel, int control, int index, int& color);
int setGraphAnnotationColor(int panel, int control, int index, int color);

// ---------------------------------------------------------------- axes

// Manual scaling shows [min, max]; automatic scaling fits the plots.
int setAxisScalingMode(int panel, int control, AxisId axis, ScaleMode mode, double min = 0.0,
                       double max = 0.0);
// The mode and the range now shown: the manual range, or with automatic
// scaling the range of the visible plots' points (the last range when there
// are none).
int getAxisScalingMode(int panel, int control, AxisId axis, ScaleMode& mode, double& min, double& max);
int getAxisName(int panel, int control, AxisId axis, std::string& name);
int setAxisName(int panel, int control, AxisId axis, std::string_view name);
int getAxisGrid(int panel, int control, AxisId axis, bool& grid);
int setAxisGrid(int panel, int control, AxisId axis, bool grid);
int getAxisFormat(int panel, int control, AxisId axis, AxisFormat& format, int& precision);
int setAxisFormat(int panel, int control, AxisId axis, AxisFormat format, int precision);

// ---------------------------------------------------------------- graph attributes

int getPlotAreaColor(int panel, int control, int& color);
int setPlotAreaColor(int panel, int control, int color);
int getGridColor(int panel, int control, int& color);
int setGridColor(int panel, int control, int color);
// The graph's own zoom and pan by the user (the view reports the new ranges).
int getGraphZoomAndPan(int panel, int control, bool& enabled);
int setGraphZoomAndPan(int panel, int control, bool enabled);
// The plot area in pixels from the control's top left. Headless it follows
// the control's size; an attached view reports the drawn one.
int getGraphPlotArea(int panel, int control, PlotArea& area);
int setGraphPlotArea(int panel, int control, const PlotArea& area);
// The plot area's margins as fractions of the control (model.h: PlotMargins).
int getGraphMargins(int panel, int control, PlotMargins& margins);
int setGraphMargins(int panel, int control, const PlotMargins& margins);
// The fonts of the label, the axis names and the tick labels (model.h: viewGraphFont).
int getGraphFont(int panel, int control, GraphFont which, Font& font);
int setGraphFont(int panel, int control, GraphFont which, const Font& font);

// ---------------------------------------------------------------- copies for printing

// A face name and the face that replaces it (names compared without letter case).
using FontPairs = std::vector<std::pair<std::string, std::string>>;

// The point size, within 1 to 255, at which font's text is as high as `pixels` scaled by
// factor: from the size scaled by factor, one point at a time up while the next size still
// fits and down while it does not. heightOf gives the pixel height of a font.
int fitFontSize(const Font& font, double factor, const std::function<int(const Font&)>& heightOf);

// Copies graph control `control` of `panel` onto `toPanel` at horizontal and vertical
// factors: geometry scaled; label, axis-name and axis-label fonts and text plots whose face
// is the first name of a pair take the second; text plots scaled by the smaller factor;
// axis-name and label fonts fitted to the scaled size (fitFontSize, the view measuring);
// the plot area keeps its margins as the same fractions of the control. copy receives the
// new control's id. Returns 0 or a negative status (UIE_WRONG_KIND for other controls).
int copyGraphScaled(int panel, int control, int toPanel, double horizontal, double vertical,
                    const FontPairs& fontPairs, int& copy);

// ---------------------------------------------------------------- cursors

int getNumGraphCursors(int panel, int control, int& count);
// A snap-to-point cursor moves to the plotted point nearest in x.
int setGraphCursor(int panel, int control, int cursor, double x, double y);
int getGraphCursor(int panel, int control, int cursor, double& x, double& y);
// The visible plot and point nearest to the cursor in x (first plot on ties);
// UIE_BAD_PLOT when the graph shows no points.
int getGraphCursorIndex(int panel, int control, int cursor, int& plotHandle, int& pointIndex);
int getCursorEnabled(int panel, int control, int cursor, bool& enabled);
int setCursorEnabled(int panel, int control, int cursor, bool enabled);
int getCursorColor(int panel, int control, int cursor, int& color);
int setCursorColor(int panel, int control, int cursor, int color);
int getCursorMode(int panel, int control, int cursor, CursorMode& mode);
int setCursorMode(int panel, int control, int cursor, CursorMode mode);

// ---------------------------------------------------------------- mouse

// Extended mouse events: while enabled, the view raises EVENT_LEFT_MOUSE_UP,
// EVENT_RIGHT_MOUSE_UP and (at most every minInterval seconds)
// EVENT_MOUSE_MOVE on the control.
int enableExtendedMouseEvents(int panel, int control, double minInterval);
int disableExtendedMouseEvents(int panel, int control);

// The x-axis value under a mouse position given in panel pixels:
// x_min + |x_max - x_min| * c / W, with c the position less the plot area's
// left edge, limited to [0, W], and W the plot area's width.
int graphXFromPanelPixel(int panel, int control, int panelX, double& value);

} // namespace ui
