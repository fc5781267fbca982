// The batch peak pick of a 4,194,304-point magnitude spectrum with 20,000 peaks (the spectrum
// of peak_pick_bench.cpp), as the batch run calls it: BatchFindPeaks reads the batch panel,
// picks in the search range and fills the hidden peak-list panel. Without and with the
// baseline option (a noise estimate in a 5-m/z window around every peak); the engine alone
// for comparison.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "batch/batch_peaks.h"
#include "batch/commands/batch_peak_commands.h"
#include "panels/panel_resources.h"
#include "platform/threads/ui_queue.h"
#include "platform/ui/controls.h"
#include "platform/ui/panels.h"
#include "platform/ui/testing.h"
#include "program/peaks_state.h"
#include "program/program_handles.h"
#include "spectrum/calibration_law.h"
#include "spectrum/spectrum_record.h"

#include "panels/batch.h"
#include "panels/roroziri.h"

namespace {

constexpr int kPoints = 4194304;
constexpr int kLines = 20000;
constexpr double kLowMz = 50.0;
constexpr double kHighMz = 2000.0;

class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    double uniform() {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return (static_cast<double>(state_ >> 11) + 0.5) / 9007199254740992.0;
    }

private:
    std::uint64_t state_;
};

const SpectrumRecord& spectrum() {
    static const SpectrumRecord record = [] {
        SpectrumRecord r;
        Set_Default_Parameters(r);
        r.domain = kDomainFrequency;
        r.pointCount = kPoints;
        r.bandwidth = 1000000.0;
        r.hzppt = r.bandwidth / kPoints;
        r.calType = kCalTwoTerm;
        r.calA = kDefaultCalA;
        r.calB = kDefaultCalB;
        r.trapVoltage = 1.0;
        std::vector<double> y(kPoints);
        Random random(12345);
        for (double& v : y)
            v = std::sqrt(-2.0 * std::log(random.uniform())); // Rayleigh, sigma 1
        const double first = twoTermFrequency(r, kHighMz) / r.hzppt;
        const double last = twoTermFrequency(r, kLowMz) / r.hzppt;
        const double spacing = (last - first) / (kLines + 1);
        for (int k = 1; k <= kLines; ++k) {
            const double centre = first + spacing * k + (random.uniform() - 0.5);
            const double half = 2.0 + 2.0 * random.uniform(); // half width at half height
            const double height = 30.0 * std::pow(100.0, random.uniform());
            const auto from = static_cast<std::int64_t>(centre - 8 * half);
            const auto to = static_cast<std::int64_t>(centre + 8 * half);
            for (std::int64_t i = from; i <= to; ++i) {
                const double x = (static_cast<double>(i) - centre) / half;
                y[static_cast<std::size_t>(i)] += height * std::exp(-std::log(2.0) * x * x);
            }
        }
        r.samples = sig::FloatArray::uninitialized(kPoints);
        for (int i = 0; i < kPoints; ++i)
            r.samples[static_cast<std::size_t>(i)] = static_cast<float>(y[static_cast<std::size_t>(i)]);
        return r;
    }();
    return record;
}

// The batch panel and the search settings of a run with absolute thresholds 20 and 10.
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
    gPeakSearchStart = static_cast<float>(kLowMz);
    gPeakSearchEnd = static_cast<float>(kHighMz);
    gPeakNoiseThreshold = 10.0f;
    gPeakRelative = 0;
    gPeakMinWidth = 3.0f;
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
