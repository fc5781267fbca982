// Reading a large transient: an 8,388,608-point float32 file, plain and in a ".Z" container.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "spectrum/dat_reader.h"
#include "spectrum/report_sink.h"
#include "spectrum/spectrum_state.h"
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

    Files() {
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
        if (zip1(plain, folder) != 0)
            std::abort();
        zipped = plain + ".Z";
        gZipEnabled = 1;
        gTempFolder = folder;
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
        if (readOrvexData(path, record, extras, sink) != 0)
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

BENCHMARK(BM_ReadFloat32Transient)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadZippedFloat32Transient)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
