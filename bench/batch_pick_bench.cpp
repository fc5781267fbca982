// The batch peak pick of a 4,194,304-point magnitude spectrum with 20,000 peaks (the shared
// spectrum of pick_bench_spectrum.h), as the batch run calls it: BatchFindPeaks reads the
// batch panel, picks in the search range and fills the hidden peak-list panel. Without and
// with the baseline option (a noise estimate in a 5-m/z window around every peak); the
// engine alone for comparison.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "batch/batch_peaks.h"
#include "batch/commands/batch_peak_commands.h"
#include "panels/panel_resources.h"
#include "pick_bench_spectrum.h"
#include "platform/threads/ui_queue.h"
#include "platform/ui/controls.h"
#include "platform/ui/panels.h"
#include "platform/ui/testing.h"
#include "program/program_handles.h"
#include "spectrum/calibration_law.h"
#include "spectrum/spectrum_record.h"

#include "panels/batch.h"
#include "panels/roroziri.h"

namespace {

using pick_bench::kHighMz;
using pick_bench::kLowMz;
using pick_bench::spectrum;

// The batch panel of a run with absolute thresholds 20 and 10 over the spectrum's range.
void prepareRun() {
    static bool done = false;
    if (done)
        return;
    done = true;
    thr::markUiThread();
    panels::registerPanelResources();
    for (const auto& name : panels::panelResourceNames())
        ui::testing::registerStubCallbacks(name);
    gBatchPanel = ui::loadPanel(0, "batch.uir", BATCH);
    ui::setCtrlVal(gBatchPanel, BATCH_FPSTART, kLowMz);
    ui::setCtrlVal(gBatchPanel, BATCH_FPEND, kHighMz);
    ui::setCtrlVal(gBatchPanel, BATCH_FPNOISETHRESD, 10.0);
    ui::setCtrlVal(gBatchPanel, BATCH_FPRELATIVE, 0);
    ui::setCtrlVal(gBatchPanel, BATCH_FPMINWIDTH, 3);
}

void batchFindPeaks(benchmark::State& state, int baselineOption) {
    prepareRun();
    SpectrumRecord r = spectrum();
    int found = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const int list = ui::loadPanel(0, "roroziri.uir", PEAKLIST);
        state.ResumeTiming();
        float maximum = 0.0f;
        found = BatchFindPeaks(r, &maximum, list, 0, baselineOption, 0, 20.0f);
        benchmark::DoNotOptimize(r.peaks.data());
        state.PauseTiming();
        ui::discardPanel(list);
        state.ResumeTiming();
    }
    state.counters["peaks"] = found;
}

void BM_BatchFindPeaks(benchmark::State& state) {
    batchFindPeaks(state, 0);
}
BENCHMARK(BM_BatchFindPeaks)->Unit(benchmark::kMillisecond);

void BM_BatchFindPeaksWithBaseline(benchmark::State& state) {
    batchFindPeaks(state, 1);
}
BENCHMARK(BM_BatchFindPeaksWithBaseline)->Unit(benchmark::kMillisecond);

// The engine alone: no panel, no lists.
void BM_BatchPickEngine(benchmark::State& state) {
    const SpectrumRecord& r = spectrum();
    BatchPickOptions o;
    o.searchStart = kLowMz;
    o.searchEnd = kHighMz;
    o.relative = false;
    o.peakThreshold = 20.0;
    o.noiseThreshold = 10.0;
    std::size_t found = 0;
    for (auto _ : state) {
        SilentSink sink;
        found = batchPickPeaks(r, o, sink).peaks.size();
    }
    state.counters["peaks"] = static_cast<double>(found);
}
BENCHMARK(BM_BatchPickEngine)->Unit(benchmark::kMillisecond);

} // namespace
