// A rendered chart as a list of drawing operations in canvas pixels.
//
// The chart is laid out once into this list; the screen, the printer, the
// PNG image and both metafile writers draw the same list, so every output
// shows the same picture.
#pragma once

#include <vector>

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include "plotassist/chart_settings.h"

namespace plotassist {

struct ScenePen {
    QColor color = Qt::black;
    double width = 1.0;
    bool operator==(const ScenePen&) const = default;
};

// A filled rectangle without outline.
struct SceneFill {
    QRectF rect;
    QColor color;
};

// An open line through points, in one pen.
struct ScenePolyline {
    ScenePen pen;
    std::vector<QPointF> points;
};

// A text. anchor is the top-left corner of the text as it reads: for a
// horizontal text the top-left of its box; for a text turned by 90 degrees
// (reading upwards) the point where its first letter's top edge begins,
// which is the box's top-left corner before the turn.
struct SceneText {
    QPointF anchor;
    QString text;
    ChartFont font;
    int angle = 0; // degrees counter-clockwise: 0 or 90
};

struct SceneItem {
    enum class Kind { Fill, Polyline, Text };
    Kind kind = Kind::Fill;
    SceneFill fill;
    ScenePolyline polyline;
    SceneText text;
};

// The Qt font of a chart font: the family, the character height as the
// pixel size, bold or normal.
QFont sceneFont(const ChartFont& font);

// Logical units per canvas pixel in the metafiles: 10, or fewer when a side
// of the canvas would not fit 16-bit coordinates; at least 1.
int metafileUnitsPerPixel(QSizeF canvas);

struct ChartScene {
    QSizeF size;     // the canvas the chart was laid out for
    QRectF plotArea; // where the series is drawn
    std::vector<SceneItem> items;

    void addFill(const QRectF& rect, const QColor& color);
    void addPolyline(const ScenePen& pen, std::vector<QPointF> points);
    void addLine(const ScenePen& pen, QPointF a, QPointF b);
    void addText(QPointF anchor, const QString& text, const ChartFont& font, int angle = 0);
};

} // namespace plotassist
