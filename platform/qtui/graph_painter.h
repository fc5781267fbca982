// Layout and painting of a graph of the user-interface model with QPainter.
//
// The same code draws a graph control on screen, on a printer page and in the
// graph popup, so that what is printed is what is shown. The layout gives the
// plot area (the rectangle the model reports as the graph's plot area), the
// ranges shown on both axes and their tick labels; the painter draws the
// background, the plot area, the grid, the plots in their eight styles, the
// text plots, the annotations, the axes and the four cursors.
#pragma once

#include "platform/ui/model.h"

#include <QFont>
#include <QFontMetrics>
#include <QLineF>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QString>

#include <vector>

class QPainter;

namespace qtui {

struct AxisScale {
    double min = 0.0; // the range shown
    double max = 1.0;
    std::vector<double> ticks;   // tick positions in axis units, inside [min, max]
    std::vector<QString> labels; // one per tick
};

struct GraphLayout {
    QSize size;     // the control
    QRect plotArea; // in pixels from the control's top left
    AxisScale x;
    AxisScale y;

    double xToPixel(double v) const;
    double yToPixel(double v) const;
    double pixelToX(double px) const;
    double pixelToY(double py) const;
};

// The range an axis shows: the manual range, or with automatic scaling the
// extent of the visible plots' points (the manual range when there are none).
// An empty extent is widened so that it can be drawn.
void shownAxisRange(const ui::GraphData& graph, ui::AxisId axis, double& min, double& max);

// The font of tick labels and axis names.
QFont graphLabelFont();

// The font of a text plot: the face when the system knows it, else the
// default face, in the model's size and attributes.
QFont textPlotFont(const ui::Font& font);
// The text drawn for a text plot: symbol faces this system does not have are
// turned into the characters they stand for (the arrows of "Wingdings 3").
QString textPlotText(const ui::Plot& plot);

// The font of the model when it sets one (a size above 0), else the view's font.
QFont graphFontOr(const ui::Font& font, const QFont& viewFont);

// Lays out a graph of the given size: the axes' tick labels in the graph's axis-label font
// (labelFont when it sets none); the plot area at the graph's margins when it sets them.
GraphLayout layoutGraph(const ui::GraphData& graph, QSize size, const QFont& labelFont);

// Where the label of x tick i stands, in the graph's pixels: centred under its tick, moved in
// just as far as needed to stay inside the control (the labels at the axis's ends).
QRect xTickLabelRect(const GraphLayout& layout, const QFontMetrics& fm, std::size_t i);

// Reusable buffers: drawing keeps them between paints, so that a trace of
// thousands of points is mapped without allocating per paint.
struct PaintBuffers {
    std::vector<QPointF> points;
    std::vector<QLineF> lines;
    std::vector<QRectF> rects;
};

struct GraphStyle {
    int backColor = ui::VAL_PANEL_GRAY; // the control's background
    int textColor = ui::VAL_BLACK;      // axis labels and names
    QFont labelFont;
};

// Paints the graph with its top left at the painter's origin.
void paintGraph(QPainter& painter, const ui::GraphData& graph, const GraphLayout& layout,
                const GraphStyle& style, PaintBuffers& buffers);

// Formats a tick value as the axis's label format says.
QString formatAxisValue(double value, ui::AxisFormat format, int precision, double step);

} // namespace qtui
