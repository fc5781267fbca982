// The threaded batch re-phasing over whole files: 24 synthetic 1,048,576-point transients
// (float32 DAT files) read, processed and written as phased and re-phased frequency files, the
// sources moved into "Completed", on a pool of 1 and of 6 worker threads, each worker on its own
// record with one FFT thread, as the coordinator runs them. The files are written afresh before
// each timed run (not timed).
//
// Counters: files_per_min (wall time), and peak_MB, the peak resident size of the process so far
// (a worker holds about 60 MB of arrays for one such file at its peak).
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "batch/rephase_batch.h"
#include "platform/threads/thread_pool.h"

namespace {

constexpr int kFiles = 24;
constexpr int kPoints = 1048576;
constexpr double kBandwidth = 1000000.0;

// Twelve decaying lines of phase -40 degrees at whole bins of the phased spectrum (one zero
// fill), with a little noise, as a float32 DAT file.
void writeTransient(const std::string& path, std::uint32_t seed) {
    std::vector<float> x(kPoints);
    const double dt = 1.0 / (2.0 * kBandwidth);
    const double h = kBandwidth / kPoints;
    const double theta = -40.0 * std::numbers::pi / 180.0;
    const double tau = kPoints * dt / 3.0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double time = static_cast<double>(i) * dt;
        double v = 0.0;
        for (int line = 0; line < 12; ++line)
            v += 1000.0 * std::cos(2.0 * std::numbers::pi * (250000 + line * 25000) * h * time + theta) *
                 std::exp(-time / tau);
        seed = seed * 1664525U + 1013904223U;
        x[i] = static_cast<float>(v + (static_cast<double>(seed >> 8) / 16777216.0 - 0.5) * 2.0);
    }
    char header[512];
    std::snprintf(header, sizeof header,
                  "Data Points: %d\nStorage Type: float\nBandwidth: %.1f\nPretriggerDelay: %.12f\n"
                  "lowfreq: 100000.0\nhighfreq: 600000.0\nsweeprate: 1000000000.0\nData:\n",
                  kPoints, kBandwidth, 1.0 / kBandwidth);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fputs(header, f);
    std::fwrite(x.data(), sizeof(float), x.size(), f);
    std::fclose(f);
}

std::vector<std::string> writeFiles(const std::string& folder) {
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::vector<std::string> list;
    for (int i = 0; i < kFiles; ++i) {
        std::string name = folder + "/t";
        name += std::to_string(i);
        name += ".dat";
        list.push_back(name);
        writeTransient(name, 77u + static_cast<unsigned>(i));
    }
    return list;
}

void BM_RephaseFiles(benchmark::State& state) {
    const int workers = static_cast<int>(state.range(0));
    const std::string folder = std::filesystem::temp_directory_path().string() + "/qv-rephase-bench";
    std::vector<ProcessData> records(static_cast<std::size_t>(workers));
    std::vector<std::atomic<int>> busy(static_cast<std::size_t>(workers));
    for (auto _ : state) {
        state.PauseTiming();
        const std::vector<std::string> list = writeFiles(folder);
        state.ResumeTiming();
        RephaseDoneCounter done;
        thr::ThreadSafe<std::vector<RephaseFailure>> failures;
        SilentSink sink;
        RephaseOptions options;
        thr::ThreadPool pool(workers);
        std::size_t next = 0;
        // Each slot takes the next file when its worker has finished, as the coordinator does.
        while (done.get() < kFiles) {
            for (int k = 0; k < workers && next < list.size(); ++k) {
                if (busy[static_cast<std::size_t>(k)].load(std::memory_order_acquire) != 0)
                    continue;
                busy[static_cast<std::size_t>(k)].store(1);
                ProcessData* record = &records[static_cast<std::size_t>(k)];
                setRephaseRecordOptions(*record, options, k + 1, 0);
                record->path = list[next++];
                const RephaseWorkerLinks links{&done, &busy[static_cast<std::size_t>(k)], &failures, &sink};
                pool.schedule([record, links] { ProcessFile4Threaded(record, links); });
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        pool.waitAll(thr::WaitMode::Block);
        if (!failures.get().empty())
            state.SkipWithError("a file failed");
    }
    state.counters["files_per_min"] =
        benchmark::Counter(static_cast<double>(kFiles) * 60.0 * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    std::filesystem::remove_all(folder);
}

BENCHMARK(BM_RephaseFiles)->Arg(1)->Arg(6)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

} // namespace
