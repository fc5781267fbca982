// The bound that the FFT library alone puts on a batch run's speed-up: N one-thread transforms
// of a file's length at once, as a batch run's N workers run them, each on its own thread with
// its own buffer, in a fresh process. A file of P points (zero-filled once to 2P) goes through
// the complex transform of P values in place (the real transform of 2P values as the program
// runs it), on a buffer allocated as the program allocates its work buffers and refilled before
// every transform as the preparation refills it. The time of one transform is the median over
// all threads and transforms; the bound on N workers is N times the one-thread time over the
// N-thread time, the speed-up that N workers doing nothing but their transforms would reach.
//
//   concurrent_fft_bench [rounds] [--counts "1 2 4 8 15"]   (default 3 rounds; counts 1, 2,
//                                                            4, 8 and all processors given)
//   concurrent_fft_bench --once N                           one fresh process: prints
//                                                            "<median ms> <wall ms>"
//
// QV_BATCH_POINTS=262144 (say) sets the file's length instead of 1,048,576 points, as for
// bench/batch_run_bench. Each count runs on the first N of the processors the program was given.
#include <fftw3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "batch_points.h"
#include "cold_run.h"
#include "platform/signal/inplace_fft.h"

namespace {

constexpr int kTransformsPerThread = 30;

// One fresh process: n threads, each transforming its own buffer kTransformsPerThread times
// after one untimed transform, all starting together. Prints the median time of one transform
// and the wall time of the timed transforms, ms.
int onceMain(int n) {
    const std::size_t count = static_cast<std::size_t>(bench::batchPointsPerFile()); // complex values
    sig::AlignedFloats planBuffer = sig::allocateAlignedFloats(2 * count);
    if (!planBuffer)
        return 1;
    auto* planData = reinterpret_cast<fftwf_complex*>(planBuffer.get());
    const fftwf_plan plan =
        fftwf_plan_dft_1d(static_cast<int>(count), planData, planData, FFTW_FORWARD, FFTW_ESTIMATE);
    if (plan == nullptr)
        return 1;
    std::vector<std::vector<double>> times(static_cast<std::size_t>(n));
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::chrono::steady_clock::time_point start;
    std::vector<std::chrono::steady_clock::time_point> ends(static_cast<std::size_t>(n));
    std::vector<std::thread> threads;
    for (int t = 0; t < n; ++t)
        threads.emplace_back([&, t] {
            std::vector<float> source(2 * count);
            std::uint64_t s = 12345u + 977u * static_cast<std::uint64_t>(t);
            for (float& v : source) {
                s = s * 6364136223846793005ULL + 1442695040888963407ULL;
                v = static_cast<float>((s >> 40) & 0xffff) / 65536.0f - 0.5f;
            }
            sig::AlignedFloats buffer = sig::allocateAlignedFloats(2 * count);
            auto* data = reinterpret_cast<fftwf_complex*>(buffer.get());
            std::vector<double>& mine = times[static_cast<std::size_t>(t)];
            for (int k = 0; k <= kTransformsPerThread; ++k) {
                std::memcpy(buffer.get(), source.data(), source.size() * sizeof(float));
                if (k == 1) {
                    // The first transform took the fresh pages; the timed ones start together.
                    ready.fetch_add(1);
                    while (!go.load())
                        std::this_thread::yield();
                }
                const auto t0 = std::chrono::steady_clock::now();
                fftwf_execute_dft(plan, data, data);
                const auto t1 = std::chrono::steady_clock::now();
                if (k > 0)
                    mine.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
            }
            ends[static_cast<std::size_t>(t)] = std::chrono::steady_clock::now();
        });
    while (ready.load() < n)
        std::this_thread::yield();
    start = std::chrono::steady_clock::now();
    go.store(true);
    for (std::thread& t : threads)
        t.join();
    fftwf_destroy_plan(plan);
    std::vector<double> all;
    for (const std::vector<double>& v : times)
        all.insert(all.end(), v.begin(), v.end());
    std::chrono::steady_clock::time_point last = start;
    for (const auto& e : ends)
        last = std::max(last, e);
    std::printf("%.3f %.1f\n", bench::median(all),
                std::chrono::duration<double, std::milli>(last - start).count());
    return 0;
}

std::vector<int> countsFrom(const std::string& text) {
    std::vector<int> counts;
    std::istringstream in(text);
    for (int n; in >> n;)
        if (n > 0)
            counts.push_back(n);
    return counts;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--once") == 0)
        return onceMain(std::max(1, std::atoi(argv[2])));
    int rounds = 3;
    std::vector<int> counts = bench::scalingCounts();
    for (int a = 1; a < argc; ++a) {
        if (std::strcmp(argv[a], "--counts") == 0 && a + 1 < argc)
            counts = countsFrom(argv[++a]);
        else
            rounds = std::max(1, std::atoi(argv[a]));
    }
    if (counts.empty() || counts.front() != 1)
        counts.insert(counts.begin(), 1);
    const int points = bench::batchPointsPerFile();
    std::printf("processors: %s\n", bench::givenProcessorsText().c_str());
    std::printf("%d one-thread complex transforms of %d values at once (the transform of a %d-point file), "
                "%d each, a fresh process per count, %d rounds\n",
                counts.back(), points, points, kTransformsPerThread, rounds);
    std::vector<std::vector<double>> ms(counts.size());
    for (int r = 0; r < rounds; ++r)
        for (std::size_t c = 0; c < counts.size(); ++c) {
            std::string line;
            if (!bench::runSelfOnce({argv[0], "--once", std::to_string(counts[c])}, line, counts[c])) {
                std::fprintf(stderr, "run failed\n");
                return 1;
            }
            double median = 0.0, wall = 0.0;
            std::sscanf(line.c_str(), "%lf %lf", &median, &wall);
            ms[c].push_back(median);
            std::printf("round %d, %d at once on processors %s: %.3f ms a transform (%.1f ms in all)\n",
                        r + 1, counts[c], bench::processorList(bench::firstProcessors(counts[c])).c_str(),
                        median, wall);
            std::fflush(stdout);
        }
    const double one = bench::median(ms[0]);
    std::printf("%-10s %-16s %-10s\n", "at once", "ms a transform", "bound on the speed-up");
    for (std::size_t c = 0; c < counts.size(); ++c) {
        const double t = bench::median(ms[c]);
        std::printf("%-10d %-16.3f %.2f\n", counts[c], t, counts[c] * one / t);
    }
    return 0;
}
