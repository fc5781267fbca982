#pragma once
// The length of the transients of the batch benchmarks (bench/batch_run_bench and the bare
// transforms beside it, bench/concurrent_fft_bench): 1,048,576 points, or QV_BATCH_POINTS when
// it holds a power of two from 2^10 to 2^25 (fresh runs of the programs inherit it).
#include <cstdlib>

namespace bench {

inline constexpr int kDefaultBatchPoints = 1048576;

inline int batchPointsPerFile() {
    static const int points = [] {
        const char* text = std::getenv("QV_BATCH_POINTS");
        const long value = text ? std::strtol(text, nullptr, 10) : 0;
        return value >= (1L << 10) && value <= (1L << 25) && (value & (value - 1)) == 0
                   ? static_cast<int>(value)
                   : kDefaultBatchPoints;
    }();
    return points;
}

} // namespace bench
