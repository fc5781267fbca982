// Spectrum > Process on an open phasing set (the absorption-mode pipeline, PhasingCallback)
// with the panel's defaults: DC removal, half Hann, one zero fill, the phased transform, the
// phase parameters from the data file's chirp script, the constant search, absorption and
// dispersion, the roll correction, the zoom to the excitation band; on an 8,388,608-point
// transient with a companion window of the same size (the dispersion window of "Single with
// Dispersion").
//
//   BM_ProcessAbsorption  the whole command, warm (plans made, pages taken), in ms per run;
//                         peak_MB is the peak resident size of the process.
//   BM_ProcessAbsorptionPoints  the whole command, warm, at 256k to 16M points.
//   BM_AbsorptionStages   the engine's stages one by one on the same data, warm, in ms per run
//                         (at the fixture's length and at 262,144 points).
//   --cold [runs]         the same split for the first run in a fresh process (fork and
//                         exec per run, median of the runs), and the whole command's first
//                         run; each child prints its peak resident size.
//
// For the one-thread figures run the program on one processor (taskset -c 0): the search's
// worker count, the per-point loops and the transform follow the processors the process may
// use.
#include "cold_run.h"
#include "phasing_bench_support.h"
#include "table_lengths.h"

#include "program/transform_state.h"
#include "transform/absorption_pipeline.h"
#include "transform/commands/commands.h"
#include "transform/commands/excitation_commands.h"
#include "transform/commands/transform_callbacks.h"

#include "program/program_handles.h"
#include "program/stand_ins.h"
#include "windows/spectrum_window.h"

#include "program/spectrum_state.h"
#include "spectrum/spectrum_record.h"

#include "platform/signal/inplace_fft.h"
#include "platform/threads/thread_pool.h"
#include "platform/threads/ui_queue.h"
#include "platform/ui/callbacks.h"
#include "platform/ui/controls.h"
#include "platform/ui/menus.h"
#include "platform/ui/panels.h"

#include "panels/panel_resources.h"
#include "panels/phase.h"
#include "panels/plotting.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace {

using phasing_bench::fixture;
using phasing_bench::Fixture;
using phasing_bench::kBandwidth;
using phasing_bench::kPoints;
using phasing_bench::msSince;
using phasing_bench::peakResidentMb;
using phasing_bench::QuietStdout;

constexpr int kPhased = 0;
constexpr int kCompanion = 1;

void setUpProgram() {
    static bool done = false;
    if (done)
        return;
    done = true;
    phasing_bench::setUpWindows(registerTransformCallbacks);
    bindStandInCallbacks("phase.uir");
    gWorkerCount = defaultWorkerCount();
    gPhasePanel = ui::loadPanel(0, "phase.uir", PHASE2);
    gPhaseOptionsPanel = ui::loadPanel(0, "phase.uir", PHASE);
}

// The fixture's transient at another length: its first points, or the transient repeated.
const sig::FloatArray& transientOf(std::size_t points) {
    static std::size_t length = 0;
    static sig::FloatArray samples;
    if (length != points) {
        const sig::FloatArray& x = fixture().samples;
        samples = sig::FloatArray::uninitialized(points);
        for (std::size_t i = 0; i < points; ++i)
            samples[i] = x[i % x.size()];
        length = points;
    }
    return samples;
}

// The phasing set of the data window and its dispersion window, both fresh transients (of
// `points` points; the fixture's length by default).
void freshSet(std::size_t points = kPoints) {
    const Fixture& f = fixture();
    for (const int index : {kPhased, kCompanion}) {
        SpectrumSlot& slot = gSpectrumSlots[index];
        slot.spectrum = f.record();
        if (points != static_cast<std::size_t>(kPoints)) {
            slot.spectrum.samples = transientOf(points).clone();
            slot.spectrum.pointCount = static_cast<std::int32_t>(points);
        }
        slot.xAxisMode = kAxisTime;
        slot.initialZoomPending = 1;
        if (slot.inUse == 0)
            Initialize_Display(slot, 0, index);
    }
    gPhaseSlot = kPhased;
    gPhaseCompanionSlot = kCompanion;
    gPhasingMode = 1;
    gCurrentSlot = kPhased;
    gCurrentRecord = &gSpectrumSlots[kPhased].spectrum;
}

// Spectrum > Process once; ms.
double processOnce() {
    const QuietStdout quiet;
    const auto t0 = std::chrono::steady_clock::now();
    processCommand(nullptr, 0);
    return msSince(t0);
}

struct StageTimes {
    double script = 0, prepare = 0, transform = 0, phase = 0, roll = 0;
};

// The engine's stages in the command's order, on the set's records.
StageTimes stagesOnce() {
    const QuietStdout quiet;
    SpectrumRecord& data = gSpectrumSlots[kPhased].spectrum;
    SpectrumRecord& companion = gSpectrumSlots[kCompanion].spectrum;
    const PipelineOptions options;
    SilentSink sink;
    StageTimes t;
    auto t0 = std::chrono::steady_clock::now();
    PhaseParameters params;
    double detectionBandwidth = 0.0;
    params.exciteTime = GetExciteTime(kPhased, &params.finalFrequency, &params.initialFrequency,
                                      &params.sweepRate, &params.delay, &detectionBandwidth, 1, 1, sink);
    params.jobSweepRate = params.sweepRate;
    params.jobDelay = params.delay;
    t.script = msSince(t0);
    t0 = std::chrono::steady_clock::now();
    // As the command does: the transform's plan is made meanwhile, the companion only receives
    // the dispersion, and the transform reads the data as zero filled.
    const std::size_t length = phasedTransformLength(data, options);
    const sig::FftPlanAhead planning(length / 2, sig::fftThreadsFor(length));
    PipelineOptions prepared = options;
    prepared.zeroFills = 0;
    preparePipelineTransients(data, nullptr, prepared, HalfWindowExcitation{});
    t.prepare = msSince(t0);
    t0 = std::chrono::steady_clock::now();
    phasedTransformPair(data, &companion, 0, false, options.timeFft, phasedTransformZeroFills(options));
    t.transform = msSince(t0);
    t0 = std::chrono::steady_clock::now();
    const AbsorptionOutcome out =
        phaseAbsorption(data, &companion, params, options, gWorkerCount, gPhaseSearchWorkspace);
    benchmark::DoNotOptimize(out.score);
    t.phase = msSince(t0);
    t0 = std::chrono::steady_clock::now();
    correctPipelineRoll(data, true);
    t.roll = msSince(t0);
    return t;
}

void BM_ProcessAbsorption(benchmark::State& state) {
    setUpProgram();
    // Warm: the transform's plans made and the kept work buffer taken by a first run.
    freshSet();
    processOnce();
    for (auto _ : state) {
        state.PauseTiming();
        freshSet();
        state.ResumeTiming();
        benchmark::DoNotOptimize(processOnce());
    }
    state.counters["threads"] = thr::processorCount();
    state.counters["peak_MB"] = peakResidentMb();
}
BENCHMARK(BM_ProcessAbsorption)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The whole command, warm, on transients of 262,144 to 16,777,216 points (the fixture's
// transient cut short or repeated, with its data file's header), for the table by processors.
void BM_ProcessAbsorptionPoints(benchmark::State& state) {
    setUpProgram();
    const auto points = static_cast<std::size_t>(state.range(0));
    freshSet(points);
    processOnce();
    for (auto _ : state) {
        state.PauseTiming();
        freshSet(points);
        state.ResumeTiming();
        benchmark::DoNotOptimize(processOnce());
    }
    state.counters["threads"] = thr::processorCount();
}
BENCHMARK(BM_ProcessAbsorptionPoints)
    ->Apply(bench::tableLengths)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

// The engine's stages one by one, warm, on the fixture's transient (points:0) and on one of
// 262,144 points, where each stage's own cost shows beside the hand-over between threads.
void BM_AbsorptionStages(benchmark::State& state) {
    setUpProgram();
    const auto points =
        state.range(0) > 0 ? static_cast<std::size_t>(state.range(0)) : static_cast<std::size_t>(kPoints);
    freshSet(points);
    stagesOnce();
    StageTimes sum;
    for (auto _ : state) {
        state.PauseTiming();
        freshSet(points);
        state.ResumeTiming();
        const StageTimes t = stagesOnce();
        sum.script += t.script;
        sum.prepare += t.prepare;
        sum.transform += t.transform;
        sum.phase += t.phase;
        sum.roll += t.roll;
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["script_ms"] = sum.script / runs;
    state.counters["prepare_ms"] = sum.prepare / runs;
    state.counters["transform_ms"] = sum.transform / runs;
    state.counters["phase_search_output_ms"] = sum.phase / runs;
    state.counters["roll_ms"] = sum.roll / runs;
    state.counters["peak_MB"] = peakResidentMb();
}
BENCHMARK(BM_AbsorptionStages)
    ->ArgName("points")
    ->Arg(0)
    ->Arg(1 << 18)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

// A field of /proc/self/status in KiB; -1 when not there.
long statusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(key.size()));
    }
    return -1;
}

// One cold run in this fresh process: "process" prints "<ms> <peak KiB> <resident KiB before
// the command> <peak KiB during the command>" (the peak of the command alone, from the
// resident high-water mark reset just before it: the fixture's making and the program's start
// are left out), "stages" prints the five stage times and the peak.
int coldOnce(const std::string& mode) {
    setUpProgram();
    freshSet();
    rusage usage{};
    if (mode == "process") {
        const long before = statusKb("VmRSS");
        {
            std::ofstream reset("/proc/self/clear_refs");
            reset << "5";
        }
        const double ms = processOnce();
        const long during = statusKb("VmHWM");
        getrusage(RUSAGE_SELF, &usage);
        std::printf("%.2f %ld %ld %ld\n", ms, usage.ru_maxrss, before, during);
        return 0;
    }
    const StageTimes t = stagesOnce();
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%.2f %.2f %.2f %.2f %.2f %ld\n", t.script, t.prepare, t.transform, t.phase, t.roll,
                usage.ru_maxrss);
    return 0;
}

int coldMain(int runs) {
    std::vector<double> total, script, prepare, transform, phase, roll;
    std::vector<long> peakProcess, peakStages, residentBefore, peakCommand;
    for (int run = 0; run < runs; ++run) {
        std::string line;
        double ms = 0;
        long kb = 0, beforeKb = 0, commandKb = 0;
        if (!bench::runSelfOnce({"absorption_pipeline_bench", "--cold-once", "process"}, line) ||
            std::sscanf(line.c_str(), "%lf %ld %ld %ld", &ms, &kb, &beforeKb, &commandKb) != 4)
            return 1;
        total.push_back(ms);
        peakProcess.push_back(kb);
        residentBefore.push_back(beforeKb);
        peakCommand.push_back(commandKb);
        StageTimes t;
        if (!bench::runSelfOnce({"absorption_pipeline_bench", "--cold-once", "stages"}, line) ||
            std::sscanf(line.c_str(), "%lf %lf %lf %lf %lf %ld", &t.script, &t.prepare, &t.transform,
                        &t.phase, &t.roll, &kb) != 6)
            return 1;
        script.push_back(t.script);
        prepare.push_back(t.prepare);
        transform.push_back(t.transform);
        phase.push_back(t.phase);
        roll.push_back(t.roll);
        peakStages.push_back(kb);
    }
    std::printf("cold, %d processor(s), median of %d fresh processes:\n", thr::processorCount(), runs);
    std::printf("  Process (whole command)  %8.1f ms   peak %ld MiB\n", bench::median(total),
                bench::median(peakProcess) / 1024);
    std::printf("  resident before the command %ld MiB (the set's two transients and the fixture's), "
                "peak during the command %ld MiB\n",
                bench::median(residentBefore) / 1024, bench::median(peakCommand) / 1024);
    std::printf("  script                   %8.1f ms\n", bench::median(script));
    std::printf("  prepare (DC, window, fill)%7.1f ms\n", bench::median(prepare));
    std::printf("  phased transform         %8.1f ms\n", bench::median(transform));
    std::printf("  phase, search, output    %8.1f ms\n", bench::median(phase));
    std::printf("  roll correction          %8.1f ms   peak %ld MiB\n", bench::median(roll),
                bench::median(peakStages) / 1024);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    return bench::benchmarkMain(
        argc, argv, 1, [](char** a) { return coldOnce(a[0]); }, [](int runs) { return coldMain(runs); }, 3);
}
