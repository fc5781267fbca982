#pragma once

// The lengths of the timing tables by processor count (bench/process_scaling_table.sh):
// 262,144 to 16,777,216 points, as the benchmark's "points" argument.

#include <benchmark/benchmark.h>

namespace bench {

inline void tableLengths(benchmark::internal::Benchmark* b) {
    b->ArgName("points");
    for (const int shift : {18, 20, 21, 22, 23, 24})
        b->Arg(1 << shift);
}

} // namespace bench
