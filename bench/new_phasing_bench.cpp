// Absorption-mode phasing from the panel (NewPhasing2) with the panel's defaults (DC removal,
// half Hann, one zero fill, constant search, roll correction with gap filling, zoom to the
// excitation band) on an 8,388,608-point transient whose data file carries a chirp script of
// the data station: the whole command, window and zoom included, and the split by stage of
// the numeric work underneath. Peak resident memory is reported as a counter (MB). For the
// one-thread figure run the program on one processor (taskset -c 0): the worker count, the
// per-point loops and the transform all follow the processors the process may use.
#include "phasing_bench_support.h"

#include "program/transform_state.h"
#include "transform/absorption_phasing.h"
#include "transform/commands/absorption_phasing_commands.h"
#include "transform/excitation_script.h"
#include "transform/phase_search.h"

#include "program/program_handles.h"
#include "windows/float_menu.h"
#include "windows/spectrum_window.h"

#include "program/spectrum_state.h"
#include "spectrum/spectrum_record.h"

#include "platform/threads/parallel_ranges.h"
#include "platform/threads/thread_pool.h"
#include "platform/threads/ui_queue.h"
#include "platform/ui/callbacks.h"
#include "platform/ui/menus.h"
#include "platform/ui/panels.h"

#include "panels/panel_resources.h"
#include "panels/plotting.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <string>

namespace {

using phasing_bench::fixture;
using phasing_bench::Fixture;
using phasing_bench::kPoints;
using phasing_bench::peakResidentMb;
using phasing_bench::QuietStdout;

void setUpWindows() {
    phasing_bench::setUpWindows();
    gWorkerCount = defaultWorkerCount();
}

void BM_NewPhasing2Defaults(benchmark::State& state) {
    setUpWindows();
    const Fixture& f = fixture();
    SpectrumSlot& slot = gSpectrumSlots[0];
    slot.spectrum = f.record();
    gCurrentSlot = 0;
    gCurrentRecord = &slot.spectrum;
    Initialize_Display(slot, 0, 0);
    gPhaseSlot = 0;
    for (auto _ : state) {
        const QuietStdout quiet;
        state.PauseTiming();
        slot.spectrum = f.record();
        slot.xAxisMode = kAxisTime;
        state.ResumeTiming();
        const int rc = NewPhasing2(1, 1, kPhaseByConstantSearch, 1, kHalfHann, 1, 0, 1.0, 0, 0, 0, 0.0);
        benchmark::DoNotOptimize(rc);
    }
    state.counters["threads"] = thr::processorCount();
    state.counters["peak_MB"] = peakResidentMb();
}
BENCHMARK(BM_NewPhasing2Defaults)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The engine's stages one by one on the same data as phaseTransientToAbsorption runs them with
// the panel's defaults, in ms per run: DC removal, the half window, the transform (the zero fill
// left to its padding), the band's threshold, the constant search, the absorption and the roll
// correction. Argument: the threads of the per-point loops and transforms (thr::ScopedThreadCap),
// 0 = all processors; a stage that takes as long on all as on one runs on one thread.
void BM_NewPhasing2Stages(benchmark::State& state) {
    const Fixture& f = fixture();
    const int threads = static_cast<int>(state.range(0));
    const std::unique_ptr<thr::ScopedThreadCap> cap =
        threads > 0 ? std::make_unique<thr::ScopedThreadCap>(threads) : nullptr;
    AbsorptionPhasingOptions options;
    options.workerCount = threads > 0 ? std::min(threads, defaultWorkerCount()) : defaultWorkerCount();
    SilentSink sink;
    PhasingExcitation excitation;
    excitation.highFrequency = 900000.0;
    excitation.lowFrequency = 80000.0;
    excitation.sweepRate = 150.0;
    excitation.delay = 0.0001;
    excitation.exciteTime = 0.00547;
    using Clock = std::chrono::steady_clock;
    double dc = 0, window = 0, transform = 0, threshold = 0, search = 0, absorption = 0, roll = 0;
    for (auto _ : state) {
        const QuietStdout quiet;
        state.PauseTiming();
        SpectrumRecord r = f.record();
        state.ResumeTiming();
        const auto ms = [](Clock::time_point a, Clock::time_point b) {
            return std::chrono::duration<double, std::milli>(b - a).count();
        };
        AbsorptionPhasingOptions dcOnly = options;
        dcOnly.apodization = Apodization::None;
        dcOnly.zeroFills = 0;
        AbsorptionPhasingOptions windowOnly = options;
        windowOnly.removeDc = false;
        windowOnly.zeroFills = 0;
        auto t0 = Clock::now();
        prepareTransientForPhasing(r, dcOnly, sink);
        auto t1 = Clock::now();
        prepareTransientForPhasing(r, windowOnly, sink);
        auto t2 = Clock::now();
        // One zero fill, as the pass leaves it to the transform: the point count doubled.
        r.pointCount *= 2;
        const int n = transformForAbsorption(r, false);
        auto t3 = Clock::now();
        const double df = r.bandwidth / n;
        const PhasingBand band = excitationBand(excitation, 1.0, df, n);
        const double bandThreshold = phaseSearchThreshold(
            r.phasedRe.data() + band.start, r.phasedIm.data() + band.start, band.end - band.start);
        auto t4 = Clock::now();
        StartReferencedPhase model;
        model.hzPerPoint = df;
        model.lowFrequency = excitation.lowFrequency;
        model.signedSweepRate = band.signedSweepRate;
        model.delay = excitation.delay + excitation.exciteTime;
        const PhaseSearchResult found =
            searchStartReferencedConstant(model, r.phasedRe.data(), r.phasedIm.data(), band, bandThreshold,
                                          options.workerCount, gPhaseSearchWorkspace);
        auto t5 = Clock::now();
        formStartReferencedAbsorption(model, found.constant, r.phasedRe.data(), r.phasedIm.data(),
                                      static_cast<std::size_t>(n), r.samples.data());
        auto t6 = Clock::now();
        correctAbsorptionRoll(r, true);
        auto t7 = Clock::now();
        dc += ms(t0, t1);
        window += ms(t1, t2);
        transform += ms(t2, t3);
        threshold += ms(t3, t4);
        search += ms(t4, t5);
        absorption += ms(t5, t6);
        roll += ms(t6, t7);
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["dc_ms"] = dc / runs;
    state.counters["half_window_ms"] = window / runs;
    state.counters["transform_ms"] = transform / runs;
    state.counters["threshold_ms"] = threshold / runs;
    state.counters["search_ms"] = search / runs;
    state.counters["absorption_ms"] = absorption / runs;
    state.counters["roll_ms"] = roll / runs;
    state.counters["peak_MB"] = peakResidentMb();
}
BENCHMARK(BM_NewPhasing2Stages)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace
