// Reading a large transient: an 8,388,608-point float32 file, plain and in a ".Z" container.
//
// The timed loops read a file that is in the page cache, into a process that has read it
// before. The first read in a fresh process of a file from disk is measured apart:
//   build/bench/dat_read_bench --cold [runs]
// writes the file, then for each run starts this program afresh three times (fork and
// exec): once to read the file with readOrvexData, and twice to read the same bytes with
// one read() into a newly allocated buffer, as it comes from malloc and with its pages
// taken first (huge where they fit), as the reader takes them. Each child first drops the
// file from the page cache (fsync, posix_fadvise DONTNEED; a page still cached elsewhere
// stays, so "from disk" is as cold as an unprivileged process can make it), times its one
// read and prints it with its peak resident size. The parent prints every run and the
// medians.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cold_run.h"
#include "platform/os/memory.h"
#include "spectrum/dat_reader.h"
#include "spectrum/report_sink.h"
#include "spectrum/zip_container.h"

#include "platform/os/testing.h"

namespace {

constexpr int kPoints = 8388608;

// The two files, made once in a scratch folder that goes at exit.
struct Files {
    std::string folder;
    std::string plain;
    std::string zipped;
    std::uintmax_t bytes = 0;
    ReaderSettings settings; // ".Z" unpacked into the scratch folder

    Files() {
        make();
        settings.zipEnabled = 1;
        settings.tempFolder = folder;
    }
    explicit Files(bool plainOnly) { make(plainOnly); }
    void make(bool plainOnly = false) {
        folder = os::testing::makeScratchFolder("qv-dat-bench");
        if (folder.empty())
            std::abort();
        plain = folder + "/big.dat";
        {
            std::ofstream out(plain, std::ios::binary);
            out << "Trevalon Data File v4.00\r\nData Parameters:\r\nData Points: " << kPoints
                << "\r\nBandwidth: 2000000\r\nStorage Type: float\r\nData:\r\n";
            std::vector<float> samples(kPoints);
            for (int i = 0; i < kPoints; ++i)
                samples[static_cast<std::size_t>(i)] = static_cast<float>((i * 7) % 1013) - 506.0f;
            out.write(reinterpret_cast<const char*>(samples.data()),
                      static_cast<std::streamsize>(samples.size() * 4));
        }
        bytes = std::filesystem::file_size(plain);
        if (plainOnly)
            return;
        if (zip1(plain, folder) != 0)
            std::abort();
        zipped = plain + ".Z";
    }
    ~Files() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

Files& files() {
    static Files f;
    return f;
}

void readFile(benchmark::State& state, const std::string& path) {
    for (auto _ : state) {
        SpectrumRecord record;
        DataFileExtras extras;
        SilentSink sink;
        if (readOrvexData(path, record, files().settings, extras, sink) != 0)
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(record.samples.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(files().bytes));
}

void BM_ReadFloat32Transient(benchmark::State& state) {
    readFile(state, files().plain);
}

void BM_ReadZippedFloat32Transient(benchmark::State& state) {
    readFile(state, files().zipped);
}

// The same bytes with one read() into a buffer allocated once (its pages taken by the
// first iteration): the floor the reader is compared with.
void BM_BareReadSameBytes(benchmark::State& state) {
    const std::string& path = files().plain;
    const auto size = static_cast<std::size_t>(files().bytes);
    std::vector<char> buffer(size);
    for (auto _ : state) {
        const int fd = open(path.c_str(), O_RDONLY);
        if (fd < 0 || read(fd, buffer.data(), size) != static_cast<ssize_t>(size))
            state.SkipWithError("read failed");
        if (fd >= 0)
            close(fd);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(size));
}

BENCHMARK(BM_ReadFloat32Transient)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadZippedFloat32Transient)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareReadSameBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

// Drops the file's pages from the page cache as far as this process can.
void evict(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0)
        std::abort();
    fdatasync(fd);
    posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    close(fd);
}

// One cold read in this (fresh) process; prints "<ms> <peak RSS KiB>".
int coldOnce(const std::string& mode, const std::string& path) {
    evict(path);
    const auto start = std::chrono::steady_clock::now();
    if (mode == "reader") {
        SpectrumRecord record;
        DataFileExtras extras;
        SilentSink sink;
        if (readOrvexData(path, record, ReaderSettings{}, extras, sink) != 0)
            return 1;
        benchmark::DoNotOptimize(record.samples.data());
    } else {
        const int fd = open(path.c_str(), O_RDONLY);
        if (fd < 0)
            return 1;
        const auto size = static_cast<std::size_t>(std::filesystem::file_size(path));
        char* buffer = static_cast<char*>(std::malloc(size));
        if (mode == "bare-populated") {
            // The same read with the buffer's pages taken in one call first, as the reader does.
            os::prepareForWrite(buffer, size);
        }
        std::size_t done = 0;
        while (done < size) {
            const ssize_t n = read(fd, buffer + done, size - done);
            if (n <= 0)
                return 1;
            done += static_cast<std::size_t>(n);
        }
        close(fd);
        benchmark::DoNotOptimize(buffer);
        std::free(buffer);
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%.2f %ld\n", ms, usage.ru_maxrss);
    return 0;
}

// Runs this program with --cold-once and reads back its line.
bool runChild(const std::string& mode, const std::string& path, double& ms, long& rssKb) {
    std::string line;
    return bench::runSelfOnce({"dat_read_bench", "--cold-once", mode, path}, line) &&
           std::sscanf(line.c_str(), "%lf %ld", &ms, &rssKb) == 2;
}

int coldMain(int runs) {
    Files plainFile(true);
    std::printf("cold first read of %s (%ju bytes), %d runs\n", plainFile.plain.c_str(), plainFile.bytes,
                runs);
    std::vector<double> reader;
    std::vector<double> bare;
    std::vector<double> populated;
    for (int i = 0; i < runs; ++i) {
        double ms = 0;
        long rss = 0;
        if (!runChild("bare", plainFile.plain, ms, rss))
            return 1;
        bare.push_back(ms);
        std::printf("  bare read()     %8.2f ms  peak RSS %ld KiB\n", ms, rss);
        if (!runChild("bare-populated", plainFile.plain, ms, rss))
            return 1;
        populated.push_back(ms);
        std::printf("  bare read(), pages taken first %8.2f ms  peak RSS %ld KiB\n", ms, rss);
        if (!runChild("reader", plainFile.plain, ms, rss))
            return 1;
        reader.push_back(ms);
        std::printf("  readOrvexData   %8.2f ms  peak RSS %ld KiB\n", ms, rss);
    }
    const double r = bench::median(reader);
    const double b = bench::median(bare);
    const double p = bench::median(populated);
    std::printf(
        "median: readOrvexData %.2f ms, bare read() %.2f ms (ratio %.2f), bare read() with pages taken "
        "first %.2f ms (ratio %.2f)\n",
        r, b, b > 0 ? r / b : 0.0, p, p > 0 ? r / p : 0.0);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    return bench::benchmarkMain(
        argc, argv, 2, [](char** a) { return coldOnce(a[0], a[1]); }, [](int runs) { return coldMain(runs); },
        5);
}
