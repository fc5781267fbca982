// Speed and memory of the processing chain (Spectrum > Process with the default options:
// DC removal, Hann window, one zero fill, real FFT and magnitude) on float32 transients of
// 262,144 to 16,777,216 points (run it under taskset -c 0-N for the table by processors), beside a bare FFTW
// real-to-complex transform of the same padded length (twice the transient) with the same planner flags, each
// at one thread and at every processor (threads/0).
//
// Counters of BM_ProcessData:
//   vs_bare_fft  the chain's time over the bare transform's time, both measured in the
//                same iterations (the bare transform in place on a ready buffer);
//   peak_memory  the most memory the chain held at once (the transient included), over the
//                transient's own size, from the peak resident size of one run in a child
//                process whose large blocks come straight from the system (fixed mmap
//                threshold), so that freed memory leaves the resident size at once. The
//                timings run with the allocator's ordinary behaviour.
//   fftw_exec_kb the working memory (KiB) that FFTW itself takes while executing the bare
//                transform of the padded length, measured the same way; the chain's peak
//                includes it too.
//
// The timed loops run warm (plans made, pages taken). The first Process in a fresh process
// is measured apart:
//   build/bench/process_bench --cold [runs]
// (QV_COLD_POINTS=262144,1048576 sets the lengths; QV_COLD_ALL_ONLY=1 runs only at every
// processor, for a table by processors under taskset)
// writes float32 DAT files of 1,048,576 and 8,388,608 points, then for each size and run
// starts this program afresh (fork and exec) twice: once to drop the file from the page
// cache (fsync, posix_fadvise DONTNEED), read it with readOrvexData and run the first
// processTransient with the default options (its plan made in that call), and once to
// run a bare FFTW r2c of the padded length on a newly allocated buffer (plan with the
// same flags and thread count as the chain's, plus one execute), at one thread and at every
// processor; and a bare FFTW complex transform of half the padded length in place, the
// transform that the chain's real transform runs on. Each child prints its times
// and its peak resident size (getrusage ru_maxrss); the parent prints the medians.
// The program's every-day first Process is measured as well: a child that, as the program
// does at start, uses an FFT wisdom file written by an earlier session (one child processes
// the transient once with that file and the planner program in use and waits for the
// background planner to save the measured plan), beside the warm bare r2c (plan made, buffer warm, median of
// 7 executes) at the same thread count.
#include "cold_run.h"
#include "platform/signal/inplace_fft.h"
#include "platform/signal/work_buffer.h"
#include "platform/threads/thread_pool.h"
#include "program/transform_state.h"
#include "spectrum/dat_reader.h"
#include "spectrum/report_sink.h"
#include "spectrum/spectrum_record.h"
#include "transform/fourier_transform.h"
#include "transform/processing_chain.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <fftw3.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

sig::FloatArray makeTransient(std::size_t n) {
    sig::FloatArray x = sig::FloatArray::uninitialized(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i);
        x[i] =
            static_cast<float>(0.01 + std::sin(0.0123 * t) * std::exp(-t / (0.5 * static_cast<double>(n))) +
                               0.3 * std::sin(0.377 * t));
    }
    return x;
}

SpectrumRecord recordOf(const sig::FloatArray& transient) {
    SpectrumRecord r;
    r.samples = transient.clone();
    r.pointCount = static_cast<std::int32_t>(transient.size());
    r.domain = kDomainTransient;
    r.bandwidth = 1.0e6;
    return r;
}

// A benchmark's thread argument: 0 stands for every processor.
int threadsOf(std::int64_t arg) {
    return arg > 0 ? static_cast<int>(arg) : thr::processorCount();
}

// The bare in-place r2c plan of the padded length with the given threads (the chain's
// planner flags). Made while nothing else plans.
fftwf_plan barePlan(std::size_t padded, float* buffer, int threads) {
    fftwf_plan_with_nthreads(threads);
    fftwf_plan plan = fftwf_plan_dft_r2c_1d(static_cast<int>(padded), buffer,
                                            reinterpret_cast<fftwf_complex*>(buffer), FFTW_ESTIMATE);
    fftwf_plan_with_nthreads(1);
    return plan;
}

// The bare in-place complex plan of half the padded length, the transform the chain's real
// transform runs on.
fftwf_plan bareHalfPlan(std::size_t padded, float* buffer, int threads) {
    fftwf_plan_with_nthreads(threads);
    auto* cplx = reinterpret_cast<fftwf_complex*>(buffer);
    fftwf_plan plan =
        fftwf_plan_dft_1d(static_cast<int>(padded / 2), cplx, cplx, FFTW_FORWARD, FFTW_ESTIMATE);
    fftwf_plan_with_nthreads(1);
    return plan;
}

// A field of /proc/self/status in kB; -1 when not there.
long statusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0) {
            return std::stol(line.substr(key.size()));
        }
    }
    return -1;
}

// The most memory, in KiB, that `run` holds above what the process held before it, measured
// in a child process: large blocks come straight from the system there (fixed mmap
// threshold, free heap pages returned) so that the peak resident size follows the live
// memory. -1 when it cannot be measured on this system.
long childPeakExtraKb(const std::function<void()>& run) {
    int channel[2];
    if (pipe(channel) != 0) {
        return -1;
    }
    const pid_t child = fork();
    if (child < 0) {
        close(channel[0]);
        close(channel[1]);
        return -1;
    }
    if (child == 0) {
        close(channel[0]);
        mallopt(M_MMAP_THRESHOLD, 1 << 20);
        malloc_trim(0);
        long extra = -1;
        const long before = statusKb("VmRSS");
        std::ofstream reset("/proc/self/clear_refs");
        reset << "5";
        if (reset.flush()) {
            run();
            const long peak = statusKb("VmHWM");
            if (before >= 0 && peak >= 0) {
                extra = peak - before;
            }
        }
        [[maybe_unused]] const ssize_t written = write(channel[1], &extra, sizeof extra);
        _exit(0);
    }
    close(channel[1]);
    long extra = -1;
    if (read(channel[0], &extra, sizeof extra) != static_cast<ssize_t>(sizeof extra)) {
        extra = -1;
    }
    close(channel[0]);
    waitpid(child, nullptr, 0);
    return extra;
}

void BM_ProcessData(benchmark::State& state) {
    setDefaultProcessingOptions();
    const ProcessingOptions options = currentProcessingOptions();
    SilentSink sink;
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    const int threads = threadsOf(state.range(1));
    const sig::ScopedFftThreads cap(threads);
    const sig::FloatArray transient = makeTransient(n);

    // The bare transform of the same padded length at the chain's thread count, on a ready
    // buffer, for the ratio.
    const std::size_t padded = 2 * n;
    sig::AlignedFloats bare = sig::allocateAlignedFloats(padded + 2);
    fftwf_plan plan = barePlan(padded, bare.get(), threads);

    { // Warm-up: plans made, pages of the allocator's first use taken.
        SpectrumRecord r = recordOf(transient);
        processTransient(r, options, sink);
    }
    double chainSeconds = 0.0, bareSeconds = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        SpectrumRecord r = recordOf(transient);
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        processTransient(r, options, sink);
        const auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(r.samples.data());
        state.PauseTiming();
        r = SpectrumRecord{};
        std::copy(transient.begin(), transient.end(), bare.get());
        std::fill(bare.get() + n, bare.get() + padded + 2, 0.0f);
        const auto t2 = std::chrono::steady_clock::now();
        fftwf_execute(plan);
        const auto t3 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(bare.get());
        chainSeconds += std::chrono::duration<double>(t1 - t0).count();
        bareSeconds += std::chrono::duration<double>(t3 - t2).count();
        state.ResumeTiming();
    }
    state.counters["vs_bare_fft"] = bareSeconds > 0.0 ? chainSeconds / bareSeconds : 0.0;

    // Memory is measured in a forked child, which has none of FFTW's worker threads: only the
    // one-thread runs measure it (the threaded chain's peak is the cold mode's figure).
    if (threads == 1) {
        // The record is made before the measurement starts, so the transient counts as held
        // before; the chain's peak is the transient plus what it took beyond.
        SpectrumRecord measured = recordOf(transient);
        sig::releaseKeptWorkBuffer(); // the child starts without a work buffer from the timed runs
        const double transientKb = static_cast<double>(n * sizeof(float)) / 1024.0;
        const long chainKb = childPeakExtraKb([&] { processTransient(measured, options, sink); });
        measured = SpectrumRecord{};
        // The bare transform's own working memory during execution, on a buffer already held.
        const long bareKb = childPeakExtraKb([&] { fftwf_execute(plan); });
        state.counters["peak_memory"] =
            chainKb >= 0 ? (transientKb + static_cast<double>(chainKb)) / transientKb : 0.0;
        state.counters["fftw_exec_kb"] = static_cast<double>(bareKb);
    }
    fftwf_destroy_plan(plan);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n));
}
BENCHMARK(BM_ProcessData)
    ->ArgsProduct({{1 << 18, 1 << 20, 1 << 21, 1 << 22, 1 << 23, 1 << 24}, {1, 0}})
    ->ArgNames({"points", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The bare FFTW transform alone: real to complex in place over the padded length.
void BM_BareFftwR2c(benchmark::State& state) {
    const std::size_t padded = static_cast<std::size_t>(state.range(0));
    const sig::FloatArray transient = makeTransient(padded / 2);
    sig::AlignedFloats buf = sig::allocateAlignedFloats(padded + 2);
    fftwf_plan plan = barePlan(padded, buf.get(), threadsOf(state.range(1)));
    for (auto _ : state) {
        state.PauseTiming();
        std::copy(transient.begin(), transient.end(), buf.get());
        std::fill(buf.get() + padded / 2, buf.get() + padded + 2, 0.0f);
        state.ResumeTiming();
        fftwf_execute(plan);
        benchmark::DoNotOptimize(buf.get());
    }
    fftwf_destroy_plan(plan);
}
BENCHMARK(BM_BareFftwR2c)
    ->ArgsProduct({{1 << 21, 1 << 24}, {1, 0}})
    ->ArgNames({"length", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

double msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

long peakRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// One cold run in this fresh process; prints "<read ms> <work ms> <peak RSS KiB>".
int coldOnce(const std::string& mode, std::size_t n, const std::string& path) {
    // mode: "process", "wisdom" (the Process with the wisdom file beside the transient),
    // "prepare" (writes that file), "bare", "half" or "warm", then the thread count
    // ("process1", "bare8").
    const auto prefix = [&](const char* p) { return mode.rfind(p, 0) == 0; };
    const bool withWisdom = prefix("wisdom") || prefix("prepare");
    const bool process = prefix("process") || withWisdom;
    const bool complexHalf = prefix("half");
    const std::size_t digits = mode.find_first_of("0123456789");
    const int threads = std::max(1, digits == std::string::npos ? 1 : std::atoi(mode.c_str() + digits));
    if (withWisdom) {
        sig::useFftMeasureHelper(QV_FFT_PLAN_HELPER);
        sig::useFftWisdomFile(path + ".wisdom");
    }
    if (prefix("warm")) {
        const sig::FloatArray transient = makeTransient(n);
        const std::size_t padded = 2 * n;
        sig::AlignedFloats buf = sig::allocateAlignedFloats(padded + 2);
        fftwf_plan plan = barePlan(padded, buf.get(), threads);
        std::vector<double> times;
        for (int i = 0; i < 8; ++i) {
            std::copy(transient.begin(), transient.end(), buf.get());
            std::fill(buf.get() + n, buf.get() + padded + 2, 0.0f);
            const auto t0 = std::chrono::steady_clock::now();
            fftwf_execute(plan);
            if (i > 0)
                times.push_back(msSince(t0));
        }
        benchmark::DoNotOptimize(buf.get());
        fftwf_destroy_plan(plan);
        std::printf("0 %.2f %ld\n", bench::median(times), peakRssKb());
        return 0;
    }
    if (process) {
        const sig::ScopedFftThreads cap(threads);
        const int fd = open(path.c_str(), O_RDONLY);
        if (fd < 0)
            return 1;
        fdatasync(fd);
        posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        close(fd);
        setDefaultProcessingOptions();
        const ProcessingOptions options = currentProcessingOptions();
        SilentSink sink;
        SpectrumRecord record;
        DataFileExtras extras;
        const auto t0 = std::chrono::steady_clock::now();
        if (readOrvexData(path, record, ReaderSettings{}, extras, sink) != 0 || record.samples.size() != n)
            return 1;
        const double readMs = msSince(t0);
        const auto t1 = std::chrono::steady_clock::now();
        processTransient(record, options, sink);
        const double processMs = msSince(t1);
        benchmark::DoNotOptimize(record.samples.data());
        if (prefix("prepare"))
            sig::waitForBackgroundFftPlans();
        std::printf("%.2f %.2f %ld\n", readMs, processMs, peakRssKb());
        return 0;
    }
    const sig::FloatArray transient = makeTransient(n);
    const std::size_t padded = 2 * n;
    const auto t0 = std::chrono::steady_clock::now();
    sig::AlignedFloats buf = sig::allocateAlignedFloats(padded + 2);
    fftwf_plan plan =
        complexHalf ? bareHalfPlan(padded, buf.get(), threads) : barePlan(padded, buf.get(), threads);
    std::copy(transient.begin(), transient.end(), buf.get());
    std::fill(buf.get() + n, buf.get() + padded + 2, 0.0f);
    fftwf_execute(plan);
    const double ms = msSince(t0);
    benchmark::DoNotOptimize(buf.get());
    fftwf_destroy_plan(plan);
    std::printf("0 %.2f %ld\n", ms, peakRssKb());
    return 0;
}

bool runChild(const std::string& mode, std::size_t n, const std::string& path, double& readMs, double& ms,
              long& rssKb) {
    std::string line;
    return bench::runSelfOnce({"process_bench", "--cold-once", mode, std::to_string(n), path}, line) &&
           std::sscanf(line.c_str(), "%lf %lf %ld", &readMs, &ms, &rssKb) == 3;
}

// The transient lengths of the cold runs: QV_COLD_POINTS (lengths separated by commas), else
// 1,048,576 and 8,388,608.
std::vector<std::size_t> coldLengths() {
    std::vector<std::size_t> lengths;
    if (const char* list = std::getenv("QV_COLD_POINTS")) {
        for (const char* p = list; *p != '\0';) {
            char* end = nullptr;
            const unsigned long long n = std::strtoull(p, &end, 10);
            if (end == p)
                break;
            if (n >= 2)
                lengths.push_back(static_cast<std::size_t>(n));
            p = *end == ',' ? end + 1 : end;
        }
    }
    if (lengths.empty())
        lengths = {std::size_t{1} << 20, std::size_t{1} << 23};
    return lengths;
}

int coldMain(int runs) {
    char folderTemplate[] = "/tmp/qv-process-bench-XXXXXX";
    if (mkdtemp(folderTemplate) == nullptr)
        return 1;
    const std::string folder = folderTemplate;
    int result = 0;
    for (const std::size_t n : coldLengths()) {
        const std::string path = folder + "/t" + std::to_string(n) + ".dat";
        {
            const sig::FloatArray transient = makeTransient(n);
            std::ofstream out(path, std::ios::binary);
            out << "Trevalon Data File v4.00\r\nData Parameters:\r\nData Points: " << n
                << "\r\nBandwidth: 1000000\r\nStorage Type: float\r\nData:\r\n";
            out.write(reinterpret_cast<const char*>(transient.data()),
                      static_cast<std::streamsize>(n * sizeof(float)));
        }
        // QV_COLD_ALL_ONLY=1 leaves out the one-thread row (a table by processors, under taskset).
        const int all = thr::processorCount();
        std::vector<int> threadCounts = {1, all};
        if (const char* only = std::getenv("QV_COLD_ALL_ONLY"); only && std::string(only) == "1")
            threadCounts = {all};
        for (const int threads : threadCounts) {
            std::vector<double> reads, processes, bares, halves;
            std::vector<long> processRss, bareRss, halfRss;
            for (int i = 0; i < runs && result == 0; ++i) {
                double readMs = 0, ms = 0;
                long rss = 0;
                if (!runChild("process" + std::to_string(threads), n, path, readMs, ms, rss)) {
                    result = 1;
                    break;
                }
                reads.push_back(readMs);
                processes.push_back(ms);
                processRss.push_back(rss);
                if (!runChild("bare" + std::to_string(threads), n, path, readMs, ms, rss)) {
                    result = 1;
                    break;
                }
                bares.push_back(ms);
                bareRss.push_back(rss);
                if (!runChild("half" + std::to_string(threads), n, path, readMs, ms, rss)) {
                    result = 1;
                    break;
                }
                halves.push_back(ms);
                halfRss.push_back(rss);
            }
            if (result != 0)
                break;
            std::printf("%zu points, %d thread(s), cold, median of %d fresh processes:\n", n, threads, runs);
            std::printf(
                "  readOrvexData %.2f ms, first processTransient %.2f ms, peak RSS %ld KiB (%.2fx the "
                "transient)\n",
                bench::median(reads), bench::median(processes), bench::median(processRss),
                static_cast<double>(bench::median(processRss)) * 1024.0 /
                    static_cast<double>(n * sizeof(float)));
            std::printf("  bare FFTW r2c of %zu (plan + one execute) %.2f ms, peak RSS %ld KiB; "
                        "chain/bare %.2f\n",
                        2 * n, bench::median(bares), bench::median(bareRss),
                        bench::median(processes) / bench::median(bares));
            std::printf("  bare FFTW complex of %zu (plan + one execute) %.2f ms, peak RSS %ld KiB; "
                        "chain/bare %.2f\n",
                        n, bench::median(halves), bench::median(halfRss),
                        bench::median(processes) / bench::median(halves));

            // The every-day first Process: the wisdom of an earlier session in use.
            double readMs = 0, ms = 0;
            long rss = 0;
            if (!runChild("prepare" + std::to_string(threads), n, path, readMs, ms, rss)) {
                result = 1;
                break;
            }
            std::vector<double> wise, warm;
            for (int i = 0; i < runs; ++i) {
                if (!runChild("wisdom" + std::to_string(threads), n, path, readMs, ms, rss)) {
                    result = 1;
                    break;
                }
                wise.push_back(ms);
                if (!runChild("warm" + std::to_string(threads), n, path, readMs, ms, rss)) {
                    result = 1;
                    break;
                }
                warm.push_back(ms);
            }
            if (result != 0)
                break;
            std::printf("  with an earlier session's FFT wisdom: first processTransient %.2f ms; warm bare "
                        "FFTW r2c of %zu %.2f ms; chain/warm bare %.2f\n",
                        bench::median(wise), 2 * n, bench::median(warm),
                        bench::median(wise) / bench::median(warm));
            std::filesystem::remove(path + ".wisdom");
        }
        if (result != 0)
            break;
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return result;
}

} // namespace

int main(int argc, char** argv) {
    return bench::benchmarkMain(
        argc, argv, 3,
        [](char** a) {
            return coldOnce(a[0], static_cast<std::size_t>(std::strtoull(a[1], nullptr, 10)), a[2]);
        },
        [](int runs) { return coldMain(runs); }, 5);
}
