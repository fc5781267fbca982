// The batch run over transient files as the "Process" button of BATCH runs it: distinct
// synthetic 1,048,576-point transients (40 by default, each its own file with its own lines)
// read, processed (FFT magnitude), peak-picked and written as peak lists, on 1, 2, 4, 8 and
// all of the processors the program was given (taskset), each run pinned to the first N of
// them with as many workers. Each run is a
// fresh process (the memory figure is that process's peak resident size); the configurations
// alternate, and the median of each is reported with the transients per minute and the
// speed-up over one worker, and with two figures that do not depend on what else the machine
// runs: the minor page faults (fresh pages) and the processor time of the process, per file, and the
// processor time of the user-interface thread (the run's in-order commit) per file. With --cold the
// page cache is dropped before every run (root only); otherwise the files are read warm. The bare processing
// chain of one transient on this thread is measured in the same program for comparison.
//
//   batch_run_bench [runs] [files] [--cold]       (defaults 3 and 40)
//
// QV_BATCH_POINTS=262144 (say) sets the transients' length instead of 1,048,576 points, for the
// table by length and processors (the fresh runs inherit it).
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "batch/commands/batch_panels.h"
#include "batch/commands/batch_run.h"
#include "batch_points.h"
#include "cold_run.h"
#include "panels/panel_resources.h"
#include "platform/os/c_locale.h"
#include "platform/threads/ui_queue.h"
#include "platform/ui/controls.h"
#include "platform/ui/events.h"
#include "platform/ui/panels.h"
#include "platform/ui/popups.h"
#include "platform/ui/testing.h"
#include "program/batch_state.h"
#include "program/program_handles.h"
#include "program/program_state.h"
#include "program/transform_state.h"
#include "spectrum/dat_reader.h"
#include "transform/processing_chain.h"

#include "panels/batch.h"

namespace {

constexpr double kBandwidth = 1000000.0;
constexpr double kCalA = 47536770.867829;
constexpr double kCalB = -3379711463.376564;

// Every popup answered at once (the run's only one is "Batch Finished").
class AnswerAll final : public ui::PopupBackend {
public:
    ui::PopupAnswer answer(const ui::PopupRequest&) override { return {}; }
};

// A version 4 transient of 60 decaying lines between 300 and 1500 m/z over noise, the lines
// and the noise drawn from seed, made with rotating phasors (no per-sample cosine).
void writeTransient(const std::string& path, std::uint64_t seed) {
    const int points = bench::batchPointsPerFile();
    std::vector<float> y(static_cast<std::size_t>(points));
    std::uint64_t s = 7 + 1000003ULL * seed;
    auto uniform = [&s]() {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        return (static_cast<double>(s >> 11) + 0.5) / 9007199254740992.0;
    };
    const double dt = 1.0 / (2.0 * kBandwidth);
    for (int k = 0; k < 60; ++k) {
        const double mz = 300.0 + 1200.0 * uniform();
        const double f = (kCalA + std::sqrt(kCalA * kCalA + 4.0 * mz * kCalB)) / (2.0 * mz);
        const double amp = 1.0 + 4.0 * uniform();
        const double decay = std::exp(-1.0 / 300000.0);
        const double c = std::cos(2.0 * M_PI * f * dt), sn = std::sin(2.0 * M_PI * f * dt);
        double re = amp, im = 0.0;
        for (int n = 0; n < points; ++n) {
            y[static_cast<std::size_t>(n)] += static_cast<float>(re);
            const double r = (re * c - im * sn) * decay;
            im = (re * sn + im * c) * decay;
            re = r;
        }
    }
    for (float& v : y)
        v += static_cast<float>(0.2 * (uniform() - 0.5));
    std::string text = "Trevalon Data File v4.00\r\nData Parameters:\r\n";
    text += "Data Points: " + std::to_string(points) + "\r\n";
    text += os::formatC("Bandwidth: %.1f\r\n", kBandwidth);
    text += os::formatC("Source Coeff0: %.6f\r\nSource Coeff1: %.6f\r\n", kCalA, kCalB);
    text += "Trap Voltage: 1.0\r\nDetect Mode: 0\r\nStorage Type: float\r\nData:\r\n";
    text.append(reinterpret_cast<const char*>(y.data()), y.size() * sizeof(float));
    std::ofstream(path, std::ios::binary) << text;
}

std::string folderFor(int files) {
    const std::string points = bench::batchPointsPerFile() == bench::kDefaultBatchPoints
                                   ? ""
                                   : "_" + std::to_string(bench::batchPointsPerFile());
    return (std::filesystem::temp_directory_path() / ("qv_batch_run_bench_" + std::to_string(files) + points))
        .string();
}

// The folder of files distinct transients, written once (a folder of an earlier run is
// reused when its files are there and none is a link).
std::vector<std::string> prepareFiles(int files) {
    const std::string folder = folderFor(files);
    std::filesystem::create_directories(folder);
    std::vector<std::string> paths;
    for (int i = 0; i < files; ++i) {
        const std::string path = folder + "/" + os::formatC("t_%04d.dat", i);
        if (!std::filesystem::exists(path) || std::filesystem::hard_link_count(path) > 1) {
            std::filesystem::remove(path);
            writeTransient(path, static_cast<std::uint64_t>(i));
        }
        paths.push_back(path);
    }
    return paths;
}

// Writes the dirty pages and drops the page cache; false when this process may not.
bool dropPageCache() {
    sync();
    std::ofstream drop("/proc/sys/vm/drop_caches");
    drop << "3\n";
    drop.flush();
    return static_cast<bool>(drop);
}

void prepareProgram() {
    thr::markUiThread();
    panels::registerPanelResources();
    registerBatchPanelCallbacks();
    registerBatchRunCallbacks();
    for (const auto& name : panels::panelResourceNames())
        ui::testing::registerStubCallbacks(name);
    resetProgramState();
}

// One run over the files with the given workers; milliseconds.
double runOnce(int workers, const std::vector<std::string>& paths) {
    gBatchWorkerCount = workers;
    gBatchPanel = ui::loadPanel(0, "batch.uir", BATCH);
    gBatchFileLists[gBatchPanel] = paths;
    ui::setCtrlVal(gBatchPanel, BATCH_NUMFILES, static_cast<int>(paths.size()));
    ui::setCtrlRange(gBatchPanel, BATCH_FINISHED, 0, static_cast<int>(paths.size()));
    ui::setCtrlVal(gBatchPanel, BATCH_FPSTART, 300.0);
    ui::setCtrlVal(gBatchPanel, BATCH_FPEND, 1500.0);
    ui::setCtrlVal(gBatchPanel, BATCH_FPRELATIVE, 1);
    ui::setCtrlVal(gBatchPanel, BATCH_FPTHRESD, 2.0);
    ui::setCtrlVal(gBatchPanel, BATCH_FPNOISETHRESD, 1.0);
    ui::setCtrlVal(gBatchPanel, BATCH_FPMINWIDTH, 3);
    ui::setCtrlVal(gBatchPanel, BATCH_FINDPEAKS, 1);
    ui::setCtrlVal(gBatchPanel, BATCH_PRECISION, 5);
    const auto start = std::chrono::steady_clock::now();
    StartBatch(gBatchPanel, BATCH_OK, ui::EVENT_COMMIT, nullptr, 0, 0);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// What the process used so far: its peak resident size, its minor page faults and its processor
// time (user and system).
struct ProcessUse {
    long peakKb = 0;
    long minorFaults = 0;
    double cpuMs = 0.0;
    double uiCpuMs = 0.0; // this (the user-interface) thread's
};

ProcessUse processUse() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    rusage thread{};
    getrusage(RUSAGE_THREAD, &thread);
    auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1000.0 + t.tv_usec / 1000.0; };
    return {usage.ru_maxrss, usage.ru_minflt, ms(usage.ru_utime) + ms(usage.ru_stime),
            ms(thread.ru_utime) + ms(thread.ru_stime)};
}

// The bare chain (processTransient) on one transient, median of 9, ms.
double bareProcessMs(const std::string& path) {
    SpectrumRecord source;
    DataFileExtras extras;
    SilentSink sink;
    if (readOrvexData(path, source, ReaderSettings{}, extras, sink) != 0)
        return -1.0;
    std::vector<double> times;
    for (int k = 0; k < 9; ++k) {
        SpectrumRecord r = source;
        const auto start = std::chrono::steady_clock::now();
        processTransient(r, currentProcessingOptions(), sink);
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return bench::median(times);
}

} // namespace

int main(int argc, char** argv) {
    // --once workers files: one run in this fresh process; prints "ms peak-kB faults cpu-ms
    // ui-cpu-ms", the faults and processor times those of the run alone.
    if (argc == 4 && std::strcmp(argv[1], "--once") == 0) {
        const int workers = std::atoi(argv[2]);
        const int files = std::atoi(argv[3]);
        prepareProgram();
        AnswerAll answers;
        ui::setPopupBackend(&answers);
        const std::vector<std::string> paths = prepareFiles(files);
        const ProcessUse before = processUse();
        const double ms = runOnce(workers, paths);
        const ProcessUse after = processUse();
        std::printf("%.1f %ld %ld %.1f %.1f\n", ms, after.peakKb, after.minorFaults - before.minorFaults,
                    after.cpuMs - before.cpuMs, after.uiCpuMs - before.uiCpuMs);
        return 0;
    }
    int runs = 3;
    int files = 40;
    bool cold = false;
    int positional = 0;
    for (int a = 1; a < argc; ++a) {
        if (std::strcmp(argv[a], "--cold") == 0)
            cold = true;
        else if (positional++ == 0)
            runs = std::max(1, std::atoi(argv[a]));
        else
            files = std::max(1, std::atoi(argv[a]));
    }
    prepareProgram();
    std::printf("processors: %s\n", bench::givenProcessorsText().c_str());
    const std::vector<std::string> paths = prepareFiles(files);
    std::printf("bare processing chain of one transient (this thread): %.2f ms\n", bareProcessMs(paths[0]));
    const std::vector<int> configs = bench::scalingCounts();
    std::vector<std::vector<double>> ms(configs.size());
    std::vector<std::vector<long>> kb(configs.size());
    std::vector<std::vector<double>> faults(configs.size());
    std::vector<std::vector<double>> cpu(configs.size());
    std::vector<std::vector<double>> uiCpu(configs.size());
    for (int r = 0; r < runs; ++r)
        for (std::size_t c = 0; c < configs.size(); ++c) {
            if (cold && !dropPageCache()) {
                std::fprintf(stderr, "the page cache cannot be dropped (root only)\n");
                return 1;
            }
            std::string line;
            if (!bench::runSelfOnce({argv[0], "--once", std::to_string(configs[c]), std::to_string(files)},
                                    line, configs[c])) {
                std::fprintf(stderr, "run failed\n");
                return 1;
            }
            double t = 0.0;
            long k = 0;
            long f = 0;
            double u = 0.0;
            double ui = 0.0;
            std::sscanf(line.c_str(), "%lf %ld %ld %lf %lf", &t, &k, &f, &u, &ui);
            ms[c].push_back(t);
            kb[c].push_back(k);
            faults[c].push_back(static_cast<double>(f) / files);
            cpu[c].push_back(u / files);
            uiCpu[c].push_back(ui / files);
            std::printf("run %d, %d worker(s) on processors %s%s: %.1f ms, peak %ld MB, %.0f minor faults "
                        "and %.1f ms processor time a file (%.2f ms on the interface thread)\n",
                        r + 1, configs[c], bench::processorList(bench::firstProcessors(configs[c])).c_str(),
                        cold ? ", cold" : "", t, k / 1024, static_cast<double>(f) / files, u / files,
                        ui / files);
            std::fflush(stdout);
        }
    const double one = bench::median(ms[0]);
    for (std::size_t c = 0; c < configs.size(); ++c) {
        const double t = bench::median(ms[c]);
        std::printf(
            "%2d worker(s): median %8.1f ms for %d transients = %6.0f transients/min, speed-up %5.2f, "
            "peak memory %ld MB, %.0f minor faults and %.1f ms processor time a file (%.2f ms on the "
            "interface thread)\n",
            configs[c], t, files, files * 60000.0 / t, one / t, bench::median(kb[c]) / 1024,
            bench::median(faults[c]), bench::median(cpu[c]), bench::median(uiCpu[c]));
    }
    return 0;
}
