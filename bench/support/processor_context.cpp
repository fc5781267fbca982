// Every benchmark program's header names the processors it runs on: the line "processors:"
// beside the library's own "Run on (N X ...)", which counts the machine's.
#include <benchmark/benchmark.h>

#include "bench/processors.h"

namespace {

[[maybe_unused]] const bool kProcessorsNamed =
    (benchmark::AddCustomContext("processors", bench::givenProcessorsText()), true);

} // namespace
