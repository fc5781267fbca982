// The chart's line series: points kept in ascending order of x.
//
// Each added point goes to its place by x; a point whose x equals that of
// points already held goes after them, so equal-x pairs keep the order in
// which they arrived and draw as vertical strokes. The y values are not
// ordered.
#pragma once

#include <cstddef>
#include <vector>

#include <QColor>

namespace plotassist {

struct SeriesPoint {
    double x = 0.0;
    double y = 0.0;
};

class LineSeries {
public:
    // Adds one point at its place by x.
    void addXY(double x, double y);
    // Adds the points in the given order, each at its place by x; the same
    // result as calling addXY for each, without its quadratic cost.
    void addXYs(const std::vector<SeriesPoint>& points);
    void clear() { points_.clear(); }

    std::size_t count() const { return points_.size(); }
    const std::vector<SeriesPoint>& points() const { return points_; }

    // Smallest and largest finite x and y; false when no point is finite.
    bool xRange(double& lo, double& hi) const;
    bool yRange(double& lo, double& hi) const;

    QColor color() const { return color_; }
    void setColor(const QColor& c) { color_ = c; }
    int lineWidth() const { return lineWidth_; }
    void setLineWidth(int w) { lineWidth_ = w < 1 ? 1 : w; }

private:
    std::vector<SeriesPoint> points_;
    QColor color_ = Qt::black;
    int lineWidth_ = 1;
};

} // namespace plotassist
