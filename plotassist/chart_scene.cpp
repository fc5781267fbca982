/*
 * Collects drawing operations in the order they are added, dropping those that would draw nothing,
 * and gives the font and metafile scale used to draw them.
 */
#include "plotassist/chart_scene.h"

#include <algorithm>
#include <utility>

namespace plotassist {

QFont sceneFont(const ChartFont& font) {
    QFont f(font.family);
    // Qt wants a pixel size above 0.
    f.setPixelSize(font.height < 1 ? 1 : font.height);
    f.setBold(font.bold);
    return f;
}

int metafileUnitsPerPixel(QSizeF canvas) {
    // The 1.0 keeps an empty canvas from dividing by zero.
    const double side = std::max({canvas.width(), canvas.height(), 1.0});
    // A longest side of 5000 gives 6.55, cut to 6; one of 2000 gives 16, held at 10.
    return std::clamp(static_cast<int>(32767.0 / side), 1, 10);
}

void ChartScene::addFill(const QRectF& rect, const QColor& color) {
    SceneItem item;
    item.kind = SceneItem::Kind::Fill;
    item.fill = {rect, color};
    items.push_back(std::move(item));
}

void ChartScene::addPolyline(const ScenePen& pen, std::vector<QPointF> points) {
    // One point makes no line.
    if (points.size() < 2)
        return;
    SceneItem item;
    item.kind = SceneItem::Kind::Polyline;
    item.polyline.pen = pen;
    item.polyline.points = std::move(points);
    items.push_back(std::move(item));
}

void ChartScene::addLine(const ScenePen& pen, QPointF a, QPointF b) {
    addPolyline(pen, {a, b});
}

void ChartScene::addText(QPointF anchor, const QString& text, const ChartFont& font, int angle) {
    if (text.isEmpty())
        return;
    SceneItem item;
    item.kind = SceneItem::Kind::Text;
    item.text = {anchor, text, font, angle};
    items.push_back(std::move(item));
}

} // namespace plotassist
