// The plot assistant's chart: one line series on two axes, drawn with
// QPainter, panned horizontally with the right mouse button.
#pragma once

#include <optional>

#include <QPoint>
#include <QSizeF>
#include <QWidget>

#include "plotassist/chart_layout.h"
#include "plotassist/chart_scene.h"
#include "plotassist/chart_settings.h"
#include "plotassist/line_series.h"

namespace plotassist {

class PlotChart : public QWidget {
public:
    explicit PlotChart(QWidget* parent = nullptr);

    LineSeries& series() { return series_; }
    const LineSeries& series() const { return series_; }
    ChartSettings& settings() { return settings_; }
    const ChartSettings& settings() const { return settings_; }

    // The print resolution: a chart is laid out for printing on a canvas
    // whose sides are the on-screen sides minus side x resolution / 100.
    int printResolution() const { return printResolution_; }
    void setPrintResolution(int resolution) { printResolution_ = resolution; }
    // The canvas a printout is laid out for.
    QSizeF printCanvas() const;

    // The chart laid out on a canvas of the given size, or of its present
    // size on screen.
    ChartScene scene(QSizeF canvas) const;
    ChartScene scene() const { return scene(QSizeF(size())); }

    // Moves the bottom axis by a number of pixels of the plot area (positive
    // shows larger x); the axis keeps that range until restored.
    void panBy(double pixels);
    // The x range shown: the data's, unless the chart was panned.
    AxisRange xRange() const;
    bool panned() const { return xView_.has_value(); }
    // Both axes follow the data again.
    void restoreAutomaticAxes() { xView_.reset(); }

    // Redraws the chart.
    void refresh() { update(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    LineSeries series_;
    ChartSettings settings_;
    int printResolution_ = 0;
    std::optional<AxisRange> xView_;
    std::optional<QPoint> panFrom_;
};

} // namespace plotassist
