// One redraw of a spectrum window showing a whole 8,388,608-point spectrum in
// each x-axis mode that reduces the trace: m/z (2000 bins of equal m/z width, two
// conversions and one minimum/maximum each), frequency (2000 bins of equal width
// in points) and data point (one bin per pixel column of the 760-pixel graph);
// each with the displayed range's extremes, the y range and the plot. A second
// benchmark redraws views of 0.5M to 8M points in m/z mode on one thread and on
// all, which is how the view size from which the redraw uses two threads was chosen.
#include "program/program_handles.h"
#include "program/screen_data.h"
#include "windows/spectrum_window.h"

#include "program/spectrum_state.h"
#include "spectrum/spectrum_record.h"

#include "platform/threads/parallel_ranges.h"
#include "platform/threads/ui_queue.h"
#include "platform/ui/callbacks.h"
#include "platform/ui/model.h"
#include "platform/ui/panels.h"

#include "panels/panel_resources.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <cstdio>

namespace {

constexpr int kPoints = 8388608;

void stubMenu(int, int, void*, int) {}

// A magnitude spectrum of Lorentzian lines on a low baseline, with the
// default calibration of a record.
SpectrumRecord spectrum() {
    SpectrumRecord r;
    Set_Default_Parameters(r);
    r.pointCount = kPoints;
    r.domain = kDomainFrequency;
    r.bandwidth = 2.0e6;
    r.magnitudeData = 1;
    r.path = "synthetic spectrum";
    r.samples = sig::FloatArray::uninitialized(kPoints);
    for (std::size_t i = 0; i < kPoints; ++i)
        r.samples[i] = 1.0f + static_cast<float>((i * 7919u) % 1000u) * 1e-3f;
    for (int line = 1; line < 400; ++line) {
        const double centre = line * (kPoints / 400.0);
        for (int k = -200; k <= 200; ++k) {
            const auto i = static_cast<std::size_t>(centre + k);
            r.samples[i] += static_cast<float>(1000.0 / (1.0 + (k / 3.0) * (k / 3.0)));
        }
    }
    return r;
}

SpectrumSlot& prepareSlot(int mode) {
    thr::markUiThread();
    panels::registerPanelResources();
    registerSpectrumWindowCallbacks();
    for (const char* name : {"SplitComplexData", "PlotSpectrumZdetCallback", "PlotSpectrumDeconvCallback",
                             "PlotSpectrumDeconOptionCallback", "SpectrumCallback",
                             "PlotSpectrumAnalysisCallback", "PlotSpectrumSaveCallback"})
        if (!ui::findMenuCallback(name))
            ui::registerMenuCallback(name, stubMenu);

    SpectrumSlot& slot = gSpectrumSlots[0];
    slot.spectrum = spectrum();
    gCurrentSlot = 0;
    gCurrentRecord = &slot.spectrum;
    Initialize_Display(slot, 0, 0);
    slot.xAxisMode = mode;
    slot.viewStart = 1.0;
    slot.viewEnd = kPoints - 2.0;
    return slot;
}

void BM_UpdateDisplayFullView(benchmark::State& state) {
    SpectrumSlot& slot = prepareSlot(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        slot.viewStart = 1.0;
        slot.viewEnd = kPoints - 2.0;
        Update_Display(slot, 0);
        benchmark::DoNotOptimize(gScreenY.data());
    }
    state.counters["points"] = static_cast<double>(gScreenCount);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kPoints));
    ui::resetModel();
}

// A view of range(0) points in the middle of the spectrum, m/z mode, on one
// thread (range(1) == 1) or on every processor (range(1) == 0).
void BM_UpdateDisplayView(benchmark::State& state) {
    SpectrumSlot& slot = prepareSlot(2);
    const double view = static_cast<double>(state.range(0));
    const double start = (kPoints - view) / 2.0;
    const thr::ScopedThreadCap cap(state.range(1) == 1 ? 1 : 64);
    for (auto _ : state) {
        slot.viewStart = start;
        slot.viewEnd = start + view - 1.0;
        Update_Display(slot, 0);
        benchmark::DoNotOptimize(gScreenY.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    ui::resetModel();
}

} // namespace

// Arguments: the x-axis mode (2 m/z, 3 frequency, 0 data point).
BENCHMARK(BM_UpdateDisplayFullView)->ArgName("mode")->Arg(2)->Arg(3)->Arg(0)->Unit(benchmark::kMillisecond);
// Arguments: the view's points, and 1 for one thread or 0 for all processors.
BENCHMARK(BM_UpdateDisplayView)
    ->ArgNames({"points", "one"})
    ->ArgsProduct({{524288, 1048576, 2097152, 4194304}, {1, 0}})
    ->Unit(benchmark::kMillisecond);
