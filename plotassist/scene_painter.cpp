/*
 * Draws a scene's items in list order, so later ones cover earlier ones, and leaves the painter's
 * state as it found it. Images go through the same drawing as any other painter.
 */
#include "plotassist/scene_painter.h"

#include <cmath>

#include <QFontMetricsF>
#include <QPen>

namespace plotassist {

void paintScene(QPainter& painter, const ChartScene& scene) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    for (const SceneItem& item : scene.items) {
        switch (item.kind) {
        case SceneItem::Kind::Fill:
            painter.fillRect(item.fill.rect, item.fill.color);
            break;
        case SceneItem::Kind::Polyline: {
            QPen pen(item.polyline.pen.color, item.polyline.pen.width, Qt::SolidLine, Qt::RoundCap,
                     Qt::RoundJoin);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            const std::vector<QPointF>& points = item.polyline.points;
            painter.drawPolyline(points.data(), static_cast<int>(points.size()));
            break;
        }
        case SceneItem::Kind::Text: {
            const SceneText& t = item.text;
            const QFont font = sceneFont(t.font);
            painter.setFont(font);
            painter.setPen(t.font.color);
            // Keeps this text's shift and rotation from reaching the items after it.
            painter.save();
            painter.translate(t.anchor);
            // QPainter turns clockwise for positive angles; negated, 90 reads upwards.
            if (t.angle != 0)
                painter.rotate(-t.angle);
            // drawText takes the baseline, so the ascent moves the text's top to the anchor.
            painter.drawText(QPointF(0.0, QFontMetricsF(font).ascent()), t.text);
            painter.restore();
            break;
        }
        }
    }
    painter.restore();
}

QImage renderSceneImage(const ChartScene& scene) {
    // Rounds up so a fractional edge is not cut off; an empty canvas still gives a paintable
    // one-pixel image.
    const int w = std::max(1, static_cast<int>(std::ceil(scene.size.width())));
    const int h = std::max(1, static_cast<int>(std::ceil(scene.size.height())));
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    // A new QImage's pixels are uninitialized.
    image.fill(Qt::white);
    QPainter painter(&image);
    paintScene(painter, scene);
    painter.end();
    return image;
}

} // namespace plotassist
