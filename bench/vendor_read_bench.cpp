// Reading the other instruments' transients of 8,388,608 samples: an Odyssey file
// (big-endian float32) and a Bruker experiment folder (big-endian int32 `fid`), each beside
// one read() of the same bytes into a buffer allocated once, the floor the readers are
// compared with, and one read() into a new sample array made as the readers make theirs
// (fresh memory for every file). The files are in the page cache after the first iteration.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "spectrum/bruker_folder.h"
#include "spectrum/odyssey_file.h"
#include "spectrum/report_sink.h"

#include "platform/os/testing.h"
#include "platform/signal/array.h"

namespace {

constexpr std::uint32_t kSamples = 8388608;

void putBig32(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (24 - 8 * i));
}

struct Files {
    std::string folder;
    std::string odyssey;
    std::string bruker;
    std::uintmax_t odysseyBytes = 0;
    std::uintmax_t fidBytes = 0;

    Files() {
        folder = os::testing::makeScratchFolder("qv-vendor-bench");
        if (folder.empty())
            std::abort();
        std::string samples(std::size_t{kSamples} * 4, '\0');
        for (std::uint32_t i = 0; i < kSamples; ++i) {
            const float v = static_cast<float>((i * 7) % 1013) - 506.0f;
            std::uint32_t bits;
            std::memcpy(&bits, &v, 4);
            putBig32(samples, std::size_t{i} * 4, bits);
        }
        // Odyssey: header, the signature line as section 1, the transient, no parameters.
        const std::string section1 = "rument control script\n";
        std::string header(64, '\0');
        putBig32(header, 8, static_cast<std::uint32_t>(section1.size()));
        putBig32(header, 16, kSamples * 4);
        header.replace(52, 12, "Odyssey inst");
        odyssey = folder + "/big.odyssey";
        {
            std::ofstream out(odyssey, std::ios::binary);
            out << header << section1 << samples;
        }
        odysseyBytes = std::filesystem::file_size(odyssey);

        bruker = folder + "/exp";
        std::filesystem::create_directories(bruker);
        {
            std::ofstream acqus(bruker + "/acqus", std::ios::binary);
            acqus
                << "##TITLE= XMASS Parameter file\n##$BYTORDA= 1 \n##$Calmet= 0 \n##$SW_h= 1000000 \n##$TD= "
                << kSamples << " \n##END=\n";
            std::ofstream fid(bruker + "/fid", std::ios::binary);
            for (std::uint32_t i = 0; i < kSamples; ++i)
                putBig32(samples, std::size_t{i} * 4, (i * 7919u) % 100003u);
            fid << samples;
        }
        fidBytes = std::filesystem::file_size(bruker + "/fid");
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

void BM_ReadOdysseyFile(benchmark::State& state) {
    for (auto _ : state) {
        SpectrumRecord record;
        SilentSink sink;
        if (readOdysseyData(files().odyssey, record, ReaderSettings{}, sink) != 0)
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(record.samples.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * files().odysseyBytes));
}

void BM_ReadBrukerFolder(benchmark::State& state) {
    for (auto _ : state) {
        SpectrumRecord record;
        SilentSink sink;
        if (readBrukerData(files().bruker, record, sink) != 0)
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(record.samples.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * files().fidBytes));
}

// One read() of the file into a buffer allocated once (its pages taken by the first
// iteration): the floor of copying the bytes from the page cache.
void bulkRead(benchmark::State& state, const std::string& path, std::uintmax_t bytes) {
    const auto size = static_cast<std::size_t>(bytes);
    std::unique_ptr<char[]> buffer(new char[size]);
    for (auto _ : state) {
        const int fd = open(path.c_str(), O_RDONLY);
        if (fd < 0 || read(fd, buffer.get(), size) != static_cast<ssize_t>(size))
            state.SkipWithError("read failed");
        if (fd >= 0)
            close(fd);
        benchmark::DoNotOptimize(buffer.get());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

// One read() of the file into a new sample array made as the readers make theirs: the floor
// of a read that, like the readers, takes fresh memory for every file.
void bulkReadIntoNewArray(benchmark::State& state, const std::string& path, std::uintmax_t bytes) {
    const auto size = static_cast<std::size_t>(bytes);
    for (auto _ : state) {
        sig::FloatArray samples = sig::FloatArray::uninitialized((size + 3) / 4);
        const int fd = open(path.c_str(), O_RDONLY);
        if (fd < 0 || read(fd, samples.data(), size) != static_cast<ssize_t>(size))
            state.SkipWithError("read failed");
        if (fd >= 0)
            close(fd);
        benchmark::DoNotOptimize(samples.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void BM_BulkReadOdysseyBytes(benchmark::State& state) {
    bulkRead(state, files().odyssey, files().odysseyBytes);
}

void BM_BulkReadFidBytes(benchmark::State& state) {
    bulkRead(state, files().bruker + "/fid", files().fidBytes);
}

void BM_BulkReadOdysseyBytesIntoNewArray(benchmark::State& state) {
    bulkReadIntoNewArray(state, files().odyssey, files().odysseyBytes);
}

void BM_BulkReadFidBytesIntoNewArray(benchmark::State& state) {
    bulkReadIntoNewArray(state, files().bruker + "/fid", files().fidBytes);
}

BENCHMARK(BM_ReadOdysseyFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BulkReadOdysseyBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BulkReadOdysseyBytesIntoNewArray)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBrukerFolder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BulkReadFidBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BulkReadFidBytesIntoNewArray)->Unit(benchmark::kMillisecond);

} // namespace
