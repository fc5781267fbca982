// Spectrum > Process on an open phasing set (the absorption-mode pipeline, PhasingCallback)
// with the panel's defaults: DC removal, half Hann, one zero fill, the phased transform, the
// phase parameters from the data file's chirp script, the constant search, absorption and
// dispersion, the roll correction, the zoom to the excitation band; on an 8,388,608-point
// transient with a companion window of the same size (the dispersion window of "Single with
// Dispersion").
//
//   BM_ProcessAbsorption  the whole command, warm (plans made, pages taken), in ms per run;
//                         peak_MB is the peak resident size of the process.
//   BM_AbsorptionStages   the engine's stages one by one on the same data, warm, in ms per run.
//   --cold [runs]         the same split for the first run in a fresh process (fork and
//                         exec per run, median of the runs), and the whole command's first
//                         run; each child prints its peak resident size.
//
// For the one-thread figures run the program on one processor (taskset -c 0): the search's
// worker count, the per-point loops and the transform follow the processors the process may
// use.
#include "cold_run.h"

#include "transform/absorption_pipeline.h"
#include "transform/commands/commands.h"
#include "transform/commands/transform_callbacks.h"
#include "transform/excitation_script.h"
#include "transform/processing_options.h"

#include "program/program_handles.h"
#include "program/stand_ins.h"
#include "windows/spectrum_window.h"

#include "spectrum/spectrum_record.h"
#include "spectrum/spectrum_state.h"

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

constexpr int kPoints = 8388608;
constexpr double kBandwidth = 1.0e6;
constexpr int kPhased = 0;
constexpr int kCompanion = 1;

void stubMenu(int, int, void*, int) {}

// A data-station header: a chirp from 80 kHz to 900 kHz at 150 Hz/us, 0.1 ms to detection.
const char* const kHeader = "ORVEX Data File v3\n"
                            "Data Points: 8388608\n"
                            "Storage Type: float\n"
                            "bandwidth: 1000000\n"
                            "time: 0.01\n"
                            "quench:\n"
                            "time: 0.00547\n"
                            "excite:\n"
                            "emode: chirp\n"
                            "lowfreq: 80000\n"
                            "highfreq: 900000\n"
                            "sweeprate: 150\n"
                            "time: 0.0001\n"
                            "delay:\n"
                            "time: 4.194304\n"
                            "detect:\n"
                            "dbandwidth: 1000000\n"
                            "Data:\n";

// 60 decaying ion signals inside the band plus a small offset.
sig::FloatArray transient() {
    sig::FloatArray x = sig::FloatArray::zeros(kPoints);
    for (int line = 0; line < 60; ++line) {
        const double f = 90000.0 + line * 13417.0;
        const std::complex<double> step =
            std::polar(1.0 - 2.0e-7, 2.0 * std::numbers::pi * f / (2.0 * kBandwidth));
        std::complex<double> z = std::polar(100.0 + line, 0.7 * line);
        for (std::size_t i = 0; i < kPoints; ++i) {
            x[i] += static_cast<float>(z.real());
            z *= step;
        }
    }
    for (std::size_t i = 0; i < kPoints; ++i)
        x[i] += 3.0f;
    return x;
}

struct Fixture {
    std::string path;
    sig::FloatArray samples;

    Fixture() {
        path = (std::filesystem::temp_directory_path() /
                ("qv_absorption_pipeline_bench_" + std::to_string(getpid()) + ".dat"))
                   .string();
        samples = transient();
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << kHeader;
        out.write(reinterpret_cast<const char*>(samples.data()),
                  static_cast<std::streamsize>(samples.size() * sizeof(float)));
    }
    ~Fixture() {
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }

    SpectrumRecord record() const {
        SpectrumRecord r;
        Set_Default_Parameters(r);
        r.pointCount = kPoints;
        r.domain = kDomainTransient;
        r.bandwidth = kBandwidth;
        r.parentSlot = -1;
        r.path = path;
        r.samples = samples.clone();
        return r;
    }
};

const Fixture& fixture() {
    static const Fixture f;
    return f;
}

// Trace lines go to /dev/null while it lives.
class QuietStdout {
public:
    QuietStdout() {
        std::fflush(stdout);
        saved_ = dup(STDOUT_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        close(null);
    }
    ~QuietStdout() {
        std::fflush(stdout);
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
    }
    QuietStdout(const QuietStdout&) = delete;
    QuietStdout& operator=(const QuietStdout&) = delete;

private:
    int saved_ = -1;
};

double peakResidentMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

double msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void setUpProgram() {
    static bool done = false;
    if (done)
        return;
    done = true;
    thr::markUiThread();
    panels::registerPanelResources();
    registerSpectrumWindowCallbacks();
    registerTransformCallbacks();
    for (const char* name : {"SplitComplexData", "PlotSpectrumZdetCallback", "PlotSpectrumDeconvCallback",
                             "PlotSpectrumDeconOptionCallback", "SpectrumCallback",
                             "PlotSpectrumAnalysisCallback", "PlotSpectrumSaveCallback"})
        if (!ui::findMenuCallback(name))
            ui::registerMenuCallback(name, stubMenu);
    bindStandInCallbacks("phase.uir");
    gWorkerCount = defaultWorkerCount();
    gManualZoomPanel = ui::loadPanel(0, "plotting.uir", MANUALZOOM);
    gFloatMenuBar = ui::loadMenuBar(0, "plotting.uir", FLOAT);
    gPhasePanel = ui::loadPanel(0, "phase.uir", PHASE2);
    gPhaseOptionsPanel = ui::loadPanel(0, "phase.uir", PHASE);
}

// The phasing set of the data window and its dispersion window, both fresh transients.
void freshSet() {
    const Fixture& f = fixture();
    for (const int index : {kPhased, kCompanion}) {
        SpectrumSlot& slot = gSpectrumSlots[index];
        slot.spectrum = f.record();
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
    // As the command does: the companion only receives the dispersion.
    preparePipelineTransients(data, nullptr, options, sink);
    t.prepare = msSince(t0);
    t0 = std::chrono::steady_clock::now();
    phasedTransformPair(data, &companion, 0, false);
    t.transform = msSince(t0);
    t0 = std::chrono::steady_clock::now();
    const AbsorptionOutcome out = phaseAbsorption(data, &companion, params, options, gWorkerCount);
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

void BM_AbsorptionStages(benchmark::State& state) {
    setUpProgram();
    freshSet();
    stagesOnce();
    StageTimes sum;
    for (auto _ : state) {
        state.PauseTiming();
        freshSet();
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
BENCHMARK(BM_AbsorptionStages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// One cold run in this fresh process: "process" prints "<ms> <peak KiB>", "stages" prints the
// five stage times and the peak.
int coldOnce(const std::string& mode) {
    setUpProgram();
    freshSet();
    rusage usage{};
    if (mode == "process") {
        const double ms = processOnce();
        getrusage(RUSAGE_SELF, &usage);
        std::printf("%.2f %ld\n", ms, usage.ru_maxrss);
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
    std::vector<long> peakProcess, peakStages;
    for (int run = 0; run < runs; ++run) {
        std::string line;
        double ms = 0;
        long kb = 0;
        if (!bench::runSelfOnce({"absorption_pipeline_bench", "--cold-once", "process"}, line) ||
            std::sscanf(line.c_str(), "%lf %ld", &ms, &kb) != 2)
            return 1;
        total.push_back(ms);
        peakProcess.push_back(kb);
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
    if (argc == 3 && std::strcmp(argv[1], "--cold-once") == 0)
        return coldOnce(argv[2]);
    if (argc >= 2 && std::strcmp(argv[1], "--cold") == 0)
        return coldMain(argc >= 3 ? std::max(1, std::atoi(argv[2])) : 3);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
