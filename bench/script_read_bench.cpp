// Reading a large experiment script and checking its waveform memory: 16 major loops of 16
// event tables of 64 events each (16 384 events, every fourth with an excitation and every
// eighth with a detection), in a version 4 data file's header. The file is in the page cache.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "scriptview/script_reader.h"
#include "scriptview/wave_memory.h"

#include "platform/os/testing.h"

namespace {

// The three sizes multiply: 16 * 16 = 256 tables, and 256 * 64 = 16384 event bodies. Changing one
// changes the file's size and both timings.
constexpr int kLoops = 16;
constexpr int kTables = 16;
constexpr int kEvents = 64;

// Owns the scratch folder: the constructor writes the script into it and the destructor removes
// it. The size in bytes is kept for the throughput figure.
struct ScriptFile {
    std::string folder;
    std::string path;
    std::uintmax_t bytes = 0;

    // Writes the script from the top down: the experiment names the loops, each loop names its
    // tables, each table names its events, and the event bodies follow in one flat run.
    ScriptFile() {
        folder = os::testing::makeScratchFolder("qv-script-bench");
        if (folder.empty())
            std::abort();
        path = folder + "/big_script.dat";
        std::ofstream out(path, std::ios::binary);
        out << "Trevalon Data File v4.00\r\nBegin Experiment Sequence\r\nexpcount: 1\r\nexperiment:bench\r\n";
        for (int l = 0; l < kLoops; ++l)
            out << "Loop" << l << ":1\r\n";
        out << "endexperiment:\r\n";
        for (int l = 0; l < kLoops; ++l) {
            out << "loop:\r\n";
            for (int t = 0; t < kTables; ++t)
                out << "Table" << l << "_" << t << ":2\r\n";
            out << "endloop:\r\n";
        }
        for (int t = 0; t < kLoops * kTables; ++t) {
            out << "table:\r\n";
            // Event names restart at event0 in each table, while the labels of the bodies below
            // run on from 0 to 16383.
            for (int e = 0; e < kEvents; ++e)
                out << "event" << e << "\r\n";
            out << "endtable:\r\n";
        }
        for (int e = 0; e < kLoops * kTables * kEvents; ++e) {
            // Channels cycle from 1: event 13 sets volt 14 and event 14 is back at volt 1;
            // triggers wrap after 24.
            out << "label:Event " << e << "\r\ntime:0.001\r\nvolt:" << (e % 14) + 1
                << "=2.5\r\ntrig:" << (e % 24) + 1 << ",1\r\n";
            if (e % 4 == 1)
                out << "excite:\r\nemode: chirp\r\nlowfreq:100000\r\nhighfreq:600000\r\nsweeprate:1000\r\n";
            // An event never has both blocks: 3, 11, 19 and so on leave 3 when divided by 4, not
            // the 1 an excitation needs.
            if (e % 8 == 3)
                out << "detect:\r\ndmode: direct\r\ndatacount:262144\r\n";
            out << "endevent:\r\n";
        }
        out << "[Voltage Labels]\r\n";
        for (int i = 1; i <= 8; ++i)
            out << "Voltage " << i << ": \"V" << i << "\"\r\n";
        out << "[Trigger Labels]\r\n";
        for (int i = 1; i <= 16; ++i)
            out << "Trigger " << i << ": \"T" << i << "\"\r\n";
        out << "Data:\r\n";
        // Closed before the size is taken, since text still in the stream's buffer would not be
        // counted.
        out.close();
        bytes = std::filesystem::file_size(path);
    }
    ~ScriptFile() {
        // The error code overload keeps a failed removal from throwing out of the destructor,
        // which would end the process.
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

ScriptFile& scriptFile() {
    // Built at the first call, shared by both benchmarks, and destroyed at normal exit.
    static ScriptFile f;
    return f;
}

void BM_ReadLargeScript(benchmark::State& state) {
    SilentSink sink;
    ScriptReadContext context{sink, nullptr, {}};
    for (auto _ : state) {
        const ScriptReadResult result = readScript(scriptFile().path, 4.0, 0, context);
        if (result.status != 0)
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(result.script.get());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(scriptFile().bytes));
}
BENCHMARK(BM_ReadLargeScript)->Unit(benchmark::kMillisecond);

// The memory check as the viewer runs it at every excitation event shown (its warnings of
// adjacent excitations and overruns dropped).
void BM_CheckWaveMemory(benchmark::State& state) {
    SilentSink sink;
    ScriptReadContext context{sink, nullptr, {}};
    // Read once, ahead of the timed loop, so that only the check is measured.
    ScriptReadResult result = readScript(scriptFile().path, 4.0, 0, context);
    if (result.status != 0 || !result.script) {
        state.SkipWithError("read failed");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(Check_Total_Mem_Use(*result.script, sink).available);
}
BENCHMARK(BM_CheckWaveMemory)->Unit(benchmark::kMicrosecond);

} // namespace
