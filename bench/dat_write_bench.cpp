// Saving a large transient as a DAT copy: an 8,388,608-point float32 transient, its header
// copied from the source file and its samples appended, against one bulk write of the same
// bytes to a new file with the same durability (written, synced, closed).
//
// The copy must take at most twice the bulk write: the header copy reads a handful of lines
// and everything else is one write of the samples. Both write into the same scratch folder
// and replace their previous output each iteration.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/os/testing.h"
#include "spectrum/dat_reader.h"
#include "spectrum/dat_writer.h"
#include "spectrum/report_sink.h"

namespace {

constexpr int kPoints = 8388608;

struct Source {
    std::string folder;
    std::string path;
    SpectrumRecord record;
    std::string bytes; // the whole source file, which a copy reproduces

    Source() {
        folder = os::testing::makeScratchFolder("qv-dat-write-bench");
        if (folder.empty())
            std::abort();
        path = folder + "/big.dat";
        bytes = "Trevalon Data File v4.00\r\nData Parameters:\r\nData Points: " + std::to_string(kPoints) +
                "\r\nBandwidth: 2000000\r\nStorage Type: float\r\nData:\r\n";
        std::vector<float> samples(kPoints);
        for (int i = 0; i < kPoints; ++i)
            samples[static_cast<std::size_t>(i)] = static_cast<float>((i * 7) % 1013) - 506.0f;
        bytes.append(reinterpret_cast<const char*>(samples.data()), samples.size() * sizeof(float));
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        Set_Default_Parameters(record);
        DataFileExtras extras;
        SilentSink sink;
        if (readOrvexData(path, record, ReaderSettings{}, extras, sink) != 0)
            std::abort();
    }
    ~Source() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

Source& source() {
    static Source s;
    return s;
}

void BM_SaveTransientAsDat(benchmark::State& state) {
    Source& s = source();
    const std::string output = s.folder + "/copy.dat";
    for (auto _ : state) {
        const FileWriteResult result =
            saveTransientAsDat(s.record, output, kSaveDatWithMarker, ReaderSettings{});
        if (!result.ok())
            state.SkipWithError(result.text.c_str());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(s.bytes.size()));
}
BENCHMARK(BM_SaveTransientAsDat)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BulkWriteOfTheSameBytes(benchmark::State& state) {
    Source& s = source();
    const std::string output = s.folder + "/bulk.dat";
    for (auto _ : state) {
        const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const bool ok = fd >= 0 &&
                        ::write(fd, s.bytes.data(), s.bytes.size()) == static_cast<ssize_t>(s.bytes.size()) &&
                        ::fsync(fd) == 0;
        if (fd >= 0)
            ::close(fd);
        if (!ok)
            state.SkipWithError("bulk write failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(s.bytes.size()));
}
BENCHMARK(BM_BulkWriteOfTheSameBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
