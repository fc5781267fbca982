// Co-adding ten 8,388,608-point transients as File > Add Spectra > "Trevalon Files..." does
// (read each file into the record of the one further slot, add it weighted into the sum,
// release it) against reading the same ten files alone. The files are in the page cache.
// The goal: the co-add within 1.5 times the reads, and no more than the sum and one file
// held at a time (the peak resident size is printed as a counter).
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "platform/os/testing.h"
#include "spectrum/dat_reader.h"
#include "spectrum/report_sink.h"
#include "transform/coadd.h"

namespace {

constexpr int kPoints = 8388608;
constexpr int kFiles = 10;

struct Files {
    std::string folder;
    std::vector<std::string> paths;
    Files() {
        folder = os::testing::makeScratchFolder("qv-coadd-bench");
        if (folder.empty())
            std::abort();
        std::vector<float> samples(kPoints);
        for (int k = 0; k < kFiles; ++k) {
            const std::string path = folder + "/t" + std::to_string(k) + ".dat";
            std::ofstream out(path, std::ios::binary);
            out << "Trevalon Data File v4.00\r\nexpcount: " << (k + 1) << "\r\nData Points: " << kPoints
                << "\r\nStorage Type: float\r\nData:\r\n";
            for (int i = 0; i < kPoints; ++i)
                samples[static_cast<std::size_t>(i)] = static_cast<float>((i * (k + 7)) % 1013) - 506.0f;
            out.write(reinterpret_cast<const char*>(samples.data()),
                      static_cast<std::streamsize>(samples.size() * sizeof(float)));
            paths.push_back(path);
        }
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

bool read(const std::string& path, SpectrumRecord& record) {
    Set_Default_Parameters(record);
    DataFileExtras extras;
    SilentSink sink;
    return readOrvexData(path, record, ReaderSettings{}, extras, sink) == 0;
}

double peakResidentMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_ReadTenTransients(benchmark::State& state) {
    Files& f = files();
    for (auto _ : state) {
        for (const std::string& path : f.paths) {
            SpectrumRecord record;
            if (!read(path, record))
                state.SkipWithError("read failed");
            benchmark::DoNotOptimize(record.samples.data());
        }
    }
    state.counters["peak_rss_MB"] = peakResidentMb();
}
BENCHMARK(BM_ReadTenTransients)->Unit(benchmark::kMillisecond);

void BM_CoAddTenTransients(benchmark::State& state) {
    Files& f = files();
    for (auto _ : state) {
        SpectrumRecord sum;
        SpectrumRecord file;
        if (!read(f.paths[0], sum))
            state.SkipWithError("read failed");
        double weight = scanWeight(sum);
        scaleSamples(sum, static_cast<float>(weight));
        for (std::size_t k = 1; k < f.paths.size(); ++k) {
            if (read(f.paths[k], file) && canAddToSum(sum, file)) {
                weight += scanWeight(file);
                addScaledSamples(sum, file, static_cast<float>(scanWeight(file)));
            }
            file.samples.reset();
        }
        scaleSamples(sum, static_cast<float>(1.0 / weight));
        benchmark::DoNotOptimize(sum.samples.data());
    }
    state.counters["peak_rss_MB"] = peakResidentMb();
}
BENCHMARK(BM_CoAddTenTransients)->Unit(benchmark::kMillisecond);

} // namespace
