// Peak lists read back: a saved list of 100,000 peaks opened as a stick spectrum, and the
// selected-ion chromatogram of an LC run of 2,000 scan peak lists of 500 rows each (the
// files in the page cache after the first iteration).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/os/c_locale.h"
#include "platform/os/testing.h"
#include "spectrum/peak_list_reader.h"

namespace {

// Writes synthetic peak list files to a scratch folder and times two ways of reading them back.
// Both benchmarks take their paths from files(), which builds the whole set on its first call,
// before either timing loop starts. Text from peakList depends only on the row count and the time,
// so each run parses the same input.
std::string peakList(int rows, double time) {
    std::string text =
        os::formatC("There were %d Peaks found from m/z= %8.2f    to m/z= %8.2f.\n", rows, 100.0, 3000.0);
    text += "POSITIVE ION MODE\nNoise threshold: 0.100000        Peak threshold: 1.000000\n";
    text += os::formatC("Data Detected at (seconds): %f\n", time);
    text += " Center of Mass for the Assigned Window is   1000.0000\n\n";
    text += " Peak Location    Peak Height           Abundance         Resolving Power      Frequency\n\n";
    // Rows step by 0.029 m/z, so 100,000 rows end at 2999.971, within the header's range, while a
    // 500-row scan ends at 114.471.
    for (int k = 0; k < rows; ++k)
        text += os::formatC(" %10.4f       %9.4f       %14.7f              %d         %14.6f\n",
                            100.0 + 0.029 * k, (k * 37 % 1000) / 10.0, 1000.0 + (k * 53 % 9973), 80000,
                            900000.0 - k);
    return text;
}

struct Files {
    std::string folder;
    std::string bigList;
    std::vector<std::string> scans;
    Files() {
        folder = os::testing::makeScratchFolder("qv-peak-list-bench");
        if (folder.empty())
            std::abort();
        bigList = folder + "/big.pks";
        // The temporary stream closes at the end of the statement, so the list is on file before a
        // benchmark opens it.
        std::ofstream(bigList) << peakList(100000, 0.0);
        for (int s = 0; s < 2000; ++s) {
            scans.push_back(folder + os::formatC("/scan%04d_Z.pks", s));
            // Times rise by 0.5 s per scan, from 1.0 to 1000.5.
            std::ofstream(scans.back()) << peakList(500, 0.5 * s + 1.0);
        }
    }
    ~Files() {
        // With an error code the removal reports failure without throwing, which in a destructor
        // would end the process.
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

Files& files() {
    static Files f;
    return f;
}

void BM_OpenPeakList100k(benchmark::State& state) {
    Files& f = files();
    for (auto _ : state) {
        SpectrumRecord r;
        std::string path = f.bigList;
        Get_Orvex_Peak_List(path, r);
        benchmark::DoNotOptimize(r.peaks.data());
    }
}
BENCHMARK(BM_OpenPeakList100k)->Unit(benchmark::kMillisecond);

void BM_ShowSic2000Scans(benchmark::State& state) {
    Files& f = files();
    SpectrumRecord r;
    // The run is loaded once, outside the timing; the loop measures only the chromatogram.
    Get_Orvex_Lcms_Data(static_cast<int>(f.scans.size()), f.scans, r);
    for (auto _ : state) {
        // In each scan 172 of the 500 rows lie in this range, k = 173 (105.017) to 344 (109.976).
        chromatogramSic(r, 105.0, 110.0);
        benchmark::DoNotOptimize(r.samples.data());
    }
}
BENCHMARK(BM_ShowSic2000Scans)->Unit(benchmark::kMillisecond);

} // namespace
