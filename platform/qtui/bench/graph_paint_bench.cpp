// Painting a spectrum trace of 4,000 points (the most a spectrum window
// plots) into a window-sized picture: layout, background, grid, trace and
// cursors, as one paint event does.
#include "platform/qtui/graph_painter.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

namespace {

// The curve is a peak of height 100 at m/z 800 over a ripple from 0 to just under 1. At m/z 800.5,
// d is 1 and the peak has fallen to 50.
ui::GraphData trace(std::size_t n, int style) {
    ui::GraphData g;
    g.plotAreaColor = ui::VAL_WHITE;
    g.xAxis.grid = true;
    g.yAxis.grid = true;
    g.xAxis.name = "m/z";
    g.yAxis.name = "Abundance";
    ui::Plot p;
    p.handle = 1;
    // Both arrays start without values, so the loop has to set all n elements.
    p.x = sig::DoubleArray::uninitialized(n);
    p.yFloat = sig::FloatArray::uninitialized(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double mz = 400.0 + 800.0 * static_cast<double>(i) / static_cast<double>(n);
        const double d = (mz - 800.0) / 0.5;
        p.x[i] = mz;
        p.yFloat[i] = static_cast<float>(100.0 / (1.0 + d * d) + std::fmod(i * 0.618, 1.0));
    }
    p.count = n;
    p.style = style;
    g.plots.push_back(p);
    g.cursors.resize(4);
    g.cursors[0].x = 600.0;
    g.cursors[1].x = 1000.0;
    return g;
}

void paintTrace(benchmark::State& state) {
    // Data, picture and buffers are made outside the timed loop and shared by its iterations.
    const ui::GraphData g = trace(static_cast<std::size_t>(state.range(0)), static_cast<int>(state.range(1)));
    QImage image(760, 361, QImage::Format_ARGB32_Premultiplied);
    qtui::GraphStyle style;
    style.labelFont = qtui::graphLabelFont();
    qtui::PaintBuffers buffers;
    for (auto _ : state) {
        QPainter painter(&image);
        const qtui::GraphLayout layout = qtui::layoutGraph(g, image.size(), style.labelFont);
        qtui::paintGraph(painter, g, layout, style, buffers);
        painter.end();
        // Makes the compiler take the pixels as read, so the painting cannot be optimised away.
        benchmark::ClobberMemory();
    }
    // An item is one point: ten iterations of 4,000 points count as 40,000.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(paintTrace)
    ->Args({4000, ui::VAL_THIN_LINE})
    ->Args({4000, ui::VAL_FAT_LINE})
    ->Args({4000, ui::VAL_VERTICAL_BAR})
    ->Args({100000, ui::VAL_THIN_LINE})
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    // Must come before QApplication, which picks its platform when built. The last argument, 0,
    // keeps a platform that the environment already names.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
