// The averagine table file of Mass Determination, and the model on what it read.
#include "fuzz/fuzz_support.h"

#include "deconv/averagine.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Passes the input through a scratch file because the reader takes a path, then runs the model
// only on a table whose read status is Read.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::scratchFolder() + "/averagine_lookup2.txt";
    if (!fuzz::writeFile(path, data, size))
        return 0;
    AveragineTable table;
    if (readAveragineTableFile(path, table).status != AveragineReadStatus::Read)
        return 0;
    // One d serves all eight calls, so each after the first starts with what the previous one left
    // there.
    IsotopeDistribution d{};
    for (double mz : {100.0, 1000.0, 2846.0, 80000.0}) {
        distrib_calculation(mz, 1, d, 1, table, IsotopeModelOptions{}, 1.0);
        distrib_calculation(mz, 3, d, 2, table, IsotopeModelOptions{}, -1.0);
    }
    return 0;
}
