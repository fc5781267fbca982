// The look of the plot assistant's chart: what the chart editor changes.
#pragma once

#include <QColor>
#include <QString>

namespace plotassist {

// A font as the chart keeps it: family, character height in pixels (the
// height of the letters without the leading above them), weight and colour.
struct ChartFont {
    QString family = QStringLiteral("Arial");
    int height = 17;
    bool bold = true;
    QColor color = Qt::black;
};

struct ChartMargins {
    int left = 12;
    int top = 18;
    int right = 24;
    int bottom = 12;
};

struct ChartSettings {
    // Chart background and the plot area behind the series.
    QColor background = Qt::white;

    // Axes: line width, tick marks and minor tick marks.
    int axisLineWidth = 3;
    QColor axisColor = Qt::black;
    int tickWidth = 2;
    QColor tickColor = Qt::black;
    int tickLength = 6;      // outer major ticks
    int innerTickLength = 6; // inner major ticks, bottom axis only
    int minorTickLength = 3;
    int minorTickCount = 3; // minor ticks between two major ticks

    ChartFont labelFont{QStringLiteral("Arial"), 17, true, Qt::black};
    ChartFont titleFont{QStringLiteral("Arial"), 20, true, Qt::black};
    QString bottomTitle = QStringLiteral("m/z");
    QString leftTitle = QStringLiteral("Abundance");

    ChartMargins margins;
};

} // namespace plotassist
