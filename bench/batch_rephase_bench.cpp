// The per-file steps of the batch re-phasing worker (DC removal, the zoom windows, the magnitude
// transform and its noise, the automatic phasing, the zoom copies, the section re-phasing, the
// baseline removal and the release) on a synthetic 1,048,576-point transient (twelve decaying
// lines, one zero fill, four sections), warm.
//
//   BM_OneFileOneThread    one file on the calling thread: s per file, files per minute.
//   BM_SixFilesSixThreads  six such files at once on a pool of six threads, as the batch runs
//                          them: s per file (the wall time of the six), files per minute, and
//                          the ratio of the wall time to one file alone.
// cpu_s_per_file is the CPU time a worker spends on a file: when it stays that of one file alone
// while the wall time grows, the workers waited for processors (other programs), not for each
// other.
// Counters: record_MB is the largest total of the arrays one worker's record holds between
// steps (the worker's own memory, to which a step adds its transform buffer for the length of
// the transform); peak_MB is the peak resident size of the process so far.
#include "peaks/magnitude_noise.h"
#include "platform/threads/thread_pool.h"
#include "transform/process_record_steps.h"
#include "transform/record_auto_phasing.h"
#include "transform/record_baseline.h"
#include "transform/section_rephasing.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <random>
#include <vector>

namespace {

constexpr std::int32_t kPoints = 1048576;

// The worker's steps in order, up to the saver.
int (*const kWorkerSteps[])(ProcessData*) = {
    BaselineCorrectMagnitude,          SetZoomSpace,           MagnitudeCalculate,
    FindMagnitudeNoiseThreaded_RP,     simple_phase2_threaded, CopyAbsDatatoZoomArr,
    CopyPhaseDataToZoomArr64f,         SetZoomSpace,           RephaseDataThreaded64f,
    BaseLineRemoveZoomRephaseThreaded,
};

int runWorkerSteps(ProcessData& r) {
    int number = 1;
    for (auto step : kWorkerSteps) {
        if (step(&r) != 0) {
            return number;
        }
        ++number;
    }
    return 0;
}

// A transient as the reader leaves it: twelve decaying lines between 200 and 800 kHz whose
// starting phases follow the automatic phasing's model with the constant 40 degrees, Gaussian
// noise and a DC offset; 1 MHz bandwidth, one zero fill, four sections.
ProcessData syntheticFile(unsigned seed) {
    ProcessData r;
    r.bandwidth = 1000000.0;
    r.lowFreq = 200000.0;
    r.highFreq = 800000.0;
    r.sweepRate = 1500.0;
    r.pretriggerDelay = 0.0002;
    r.pointCount = kPoints;
    r.zerofills = 1;
    r.rephaseSections = 4;
    r.rephaseSnThreshold = 3.0;
    r.baselineScaler = 3.0;
    const double h = r.bandwidth / kPoints;
    const double t = r.pretriggerDelay - 1.0 / r.bandwidth;
    const double dt = 1.0 / (2.0 * r.bandwidth);
    const double tau = kPoints * dt / 3.0;
    std::vector<double> x(static_cast<std::size_t>(kPoints), 0.5);
    for (int j = 0; j < 12; ++j) {
        const double f = static_cast<int>(kPoints * (0.232 + 0.045 * j)) * h;
        const double phi = std::numbers::pi * (f - r.highFreq) * (f - r.highFreq) / (r.sweepRate * 1.0e6) -
                           2.0 * std::numbers::pi * f * t;
        const double theta = -(phi + 40.0 * std::numbers::pi / 180.0);
        const double a = 1.0 + 0.3 * (j % 4);
        double re = a * std::cos(theta);
        double im = a * std::sin(theta);
        const double d = std::exp(-dt / tau);
        const double cw = std::cos(2.0 * std::numbers::pi * f * dt) * d;
        const double sw = std::sin(2.0 * std::numbers::pi * f * dt) * d;
        for (double& v : x) {
            v += re;
            const double next = re * cw - im * sw;
            im = re * sw + im * cw;
            re = next;
        }
    }
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, 0.02);
    r.rawTransient = sig::FloatArray::uninitialized(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        r.rawTransient[i] = static_cast<float>(x[i] + noise(rng));
    }
    return r;
}

// CPU seconds of the calling thread so far.
double threadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

double peakResidentMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

std::size_t heldBytes(const ProcessData& r) {
    std::size_t bytes = 0;
    for (const sig::FloatArray* a :
         {&r.rawTransient, &r.workTransient, &r.zoomMagnitude, &r.fftRe, &r.fftIm, &r.zoomRe, &r.zoomIm,
          &r.phaseFull32, &r.phaseZoom32, &r.absorption, &r.absorptionZoom, &r.rephasedFull, &r.rephasedZoom,
          &r.truncMagnitude}) {
        bytes += a->size() * sizeof(float);
    }
    for (const sig::DoubleArray* a : {&r.phaseFull, &r.phaseZoom, &r.rephaseDTerms}) {
        bytes += a->size() * sizeof(double);
    }
    return bytes + (r.rephaseStarts.size() + r.rephaseEnds.size()) * sizeof(std::int32_t);
}

const ProcessData& sourceFile(unsigned seed) {
    static std::array<ProcessData, 6> files;
    static std::array<bool, 6> made{};
    if (!made[seed]) {
        files[seed] = syntheticFile(seed + 1);
        made[seed] = true;
    }
    return files[seed];
}

// The record a worker starts from: the file's values with a transient of its own (the steps
// change the transient in place).
ProcessData freshRecord(unsigned seed) {
    ProcessData r = sourceFile(seed);
    r.rawTransient = r.rawTransient.clone();
    return r;
}

// The worker's steps on r, then the release; the largest total held between steps in held.
int processFile(ProcessData& r, std::size_t& held, double& cpuSeconds) {
    const double cpu = threadCpuSeconds();
    held = std::max(held, heldBytes(r));
    const int failed = runWorkerSteps(r);
    held = std::max(held, heldBytes(r));
    CleanupProcessDataMemoryThreaded(&r);
    cpuSeconds += threadCpuSeconds() - cpu;
    return failed;
}

double oneFileSeconds = 0.0;

void BM_OneFileOneThread(benchmark::State& state) {
    std::size_t held = 0;
    // Between-step totals: run the steps one at a time once, outside the timing.
    {
        ProcessData r = freshRecord(0);
        for (auto step : kWorkerSteps) {
            held = std::max(held, heldBytes(r));
            step(&r);
        }
        held = std::max(held, heldBytes(r));
    }
    double seconds = 0.0;
    double cpu = 0.0;
    std::int64_t files = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ProcessData r = freshRecord(0);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        std::size_t ignored = 0;
        if (processFile(r, ignored, cpu) != 0) {
            state.SkipWithError("a step failed");
            return;
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++files;
    }
    oneFileSeconds = seconds / static_cast<double>(files);
    state.counters["s_per_file"] = oneFileSeconds;
    state.counters["files_per_min"] = 60.0 / oneFileSeconds;
    state.counters["cpu_s_per_file"] = cpu / static_cast<double>(files);
    state.counters["record_MB"] = static_cast<double>(held) / 1048576.0;
    state.counters["peak_MB"] = peakResidentMb();
}
BENCHMARK(BM_OneFileOneThread)->Unit(benchmark::kMillisecond)->Iterations(8)->UseRealTime();

void BM_SixFilesSixThreads(benchmark::State& state) {
    for (unsigned k = 0; k < 6; ++k) {
        sourceFile(k);
    }
    thr::ThreadPool pool(6);
    double seconds = 0.0;
    std::int64_t rounds = 0;
    std::array<std::size_t, 6> held{};
    std::array<double, 6> cpu{};
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<ProcessData> records;
        for (unsigned k = 0; k < 6; ++k) {
            records.push_back(freshRecord(k));
        }
        std::array<int, 6> failed{};
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        for (std::size_t k = 0; k < 6; ++k) {
            pool.schedule([&records, &failed, &held, &cpu, k] {
                failed[k] = processFile(records[k], held[k], cpu[k]);
            });
        }
        pool.waitAll(thr::WaitMode::Block);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++rounds;
        if (std::any_of(failed.begin(), failed.end(), [](int f) { return f != 0; })) {
            state.SkipWithError("a step failed");
            return;
        }
    }
    const double wall = seconds / static_cast<double>(rounds);
    state.counters["s_per_file"] = wall / 6.0;
    state.counters["files_per_min"] = 6.0 * 60.0 / wall;
    double cpuTotal = 0.0;
    for (double c : cpu) {
        cpuTotal += c;
    }
    state.counters["cpu_s_per_file"] = cpuTotal / (6.0 * static_cast<double>(rounds));
    state.counters["wall_over_one_file"] = oneFileSeconds > 0.0 ? wall / oneFileSeconds : 0.0;
    state.counters["record_MB"] =
        static_cast<double>(*std::max_element(held.begin(), held.end())) / 1048576.0;
    state.counters["peak_MB"] = peakResidentMb();
}
BENCHMARK(BM_SixFilesSixThreads)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace
