// One recalculation of the manual phasing panel on an 8,388,608-point phasing set, as a knob
// move triggers it: the terms read from the panel, the absorption and phase-difference traces
// over every point, and both windows redrawn. The split: the per-point pass alone
// (manualPhaseTraces) and the two redraws alone. For the one-thread figure run the program on
// one processor (taskset -c 0): the per-point pass follows the processors the process may use.
#include "phasing_bench_support.h"

#include "transform/commands/manual_phase_panel.h"
#include "transform/commands/transform_callbacks.h"
#include "transform/manual_phasing.h"

#include "program/program_handles.h"
#include "program/stand_ins.h"
#include "windows/spectrum_window.h"

#include "program/spectrum_state.h"
#include "spectrum/spectrum_record.h"

#include "platform/threads/thread_pool.h"
#include "platform/ui/controls.h"
#include "platform/ui/events.h"
#include "platform/ui/panels.h"

#include "panels/phase.h"

#include <benchmark/benchmark.h>

#include <cstddef>

namespace {

using phasing_bench::kBandwidth;
using phasing_bench::kPoints;
using phasing_bench::peakResidentMb;
using phasing_bench::QuietStdout;

constexpr int kPhased = 0;
constexpr int kCompanion = 1;

SpectrumRecord spectrumRecord() {
    SpectrumRecord r;
    Set_Default_Parameters(r);
    r.pointCount = kPoints;
    r.domain = kDomainFrequency;
    r.bandwidth = kBandwidth;
    r.parentSlot = -1;
    r.samples = sig::FloatArray::zeros(kPoints);
    return r;
}

// The phasing set of two open windows, the phased one holding both halves of a transform,
// and the panel with the terms of an 80 kHz to 900 kHz chirp at 150 Hz/us. Once.
void setUpPhasingSet() {
    static bool done = false;
    if (done)
        return;
    done = true;
    phasing_bench::setUpWindows(registerTransformCallbacks);
    bindStandInCallbacks("phase.uir");
    gManualPhasePanel = ui::loadPanel(0, "phase.uir", MPHASE);
    SpectrumRecord phased = spectrumRecord();
    phased.phasedRe = sig::FloatArray::uninitialized(kPoints);
    phased.phasedIm = sig::FloatArray::uninitialized(kPoints);
    for (std::size_t i = 0; i < kPoints; ++i) {
        phased.phasedRe[i] = static_cast<float>((i * 37) % 1001) - 500.0f;
        phased.phasedIm[i] = static_cast<float>((i * 53) % 997) - 498.0f;
    }
    for (const int index : {kPhased, kCompanion}) {
        SpectrumSlot& slot = gSpectrumSlots[static_cast<std::size_t>(index)];
        slot.spectrum = index == kPhased ? phased : spectrumRecord();
        slot.xAxisMode = kAxisFrequency;
        Initialize_Display(slot, 0, index);
        Update_Display(slot, index);
    }
    gPhaseSlot = kPhased;
    gPhaseCompanionSlot = kCompanion;
    gPhasingMode = 1;
    gCurrentSlot = kPhased;
    gCurrentRecord = &gSpectrumSlots[kPhased].spectrum;
    const int panel = gManualPhasePanel;
    ui::setCtrlVal(panel, MPHASE_SECOND, 2.094);
    ui::setCtrlVal(panel, MPHASE_EXP_2, -8);
    ui::setCtrlVal(panel, MPHASE_FIRST, 3.54);
    ui::setCtrlVal(panel, MPHASE_EXP, -2);
    ui::setCtrlVal(panel, MPHASE_FINALFREQ, 900.0);
    ui::setCtrlVal(panel, MPHASE_MODE, 3);
}

// The whole knob move: what the analyst waits for between two events.
void BM_ManualPhaseKnobMove(benchmark::State& state) {
    setUpPhasingSet();
    double constant = 0.0;
    for (auto _ : state) {
        const QuietStdout quiet;
        constant = constant > 3.0 ? -3.0 : constant + 0.01;
        ui::setCtrlVal(gManualPhasePanel, MPHASE_ZERO, constant);
        ManualPhase_Callback(gManualPhasePanel, MPHASE_ZERO, ui::EVENT_VAL_CHANGED, nullptr, 0, 0);
    }
    benchmark::DoNotOptimize(gSpectrumSlots[kPhased].spectrum.samples.data());
    state.counters["threads"] = thr::processorCount();
    state.counters["peak_MB"] = peakResidentMb();
}
BENCHMARK(BM_ManualPhaseKnobMove)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// The per-point pass alone: phase curve, absorption and differences.
void BM_ManualPhaseTraces(benchmark::State& state) {
    setUpPhasingSet();
    SpectrumRecord& phased = gSpectrumSlots[kPhased].spectrum;
    SpectrumRecord& companion = gSpectrumSlots[kCompanion].spectrum;
    ManualPhaseSettings s;
    s.secondOrder = 2.094e-8;
    s.firstOrder = 3.54e-2;
    s.constant = 0.5;
    s.mode = 3;
    s.finalFrequency = 900.0e3;
    for (auto _ : state)
        manualPhaseTraces(s, kBandwidth, phased.phasedRe.data(), phased.phasedIm.data(), kPoints,
                          phased.samples.data(), companion.samples.data(), kPoints);
    state.counters["threads"] = thr::processorCount();
}
BENCHMARK(BM_ManualPhaseTraces)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// The two redraws alone.
void BM_ManualPhaseRedraws(benchmark::State& state) {
    setUpPhasingSet();
    for (auto _ : state) {
        Update_Display(gSpectrumSlots[kPhased], kPhased);
        Update_Display(gSpectrumSlots[kCompanion], kCompanion);
    }
}
BENCHMARK(BM_ManualPhaseRedraws)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

} // namespace
