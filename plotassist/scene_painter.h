// Drawing a laid-out chart with QPainter: on screen, on the printer and into
// images.
#pragma once

#include <QImage>
#include <QPainter>

#include "plotassist/chart_scene.h"

namespace plotassist {

// Draws scene in the painter's current coordinates (one unit per canvas pixel).
void paintScene(QPainter& painter, const ChartScene& scene);

// The scene as an image of its canvas size.
QImage renderSceneImage(const ChartScene& scene);

} // namespace plotassist
