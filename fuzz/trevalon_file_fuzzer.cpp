// The re-phasing batch's reader of a data file (header keys and the sample block), with each
// of its key sets: DAT, the skinny DAT and QFD.
#include "fuzz/fuzz_support.h"

#include "spectrum/process_data.h"
#include "spectrum/report_sink.h"
#include "spectrum/trevalon_reader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void check(const ProcessData& record) {
    if (record.rawTransient.size() != 0 &&
        record.rawTransient.size() != static_cast<std::size_t>(record.pointCount))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::answerPopupsQuietly();
    const std::string path = fuzz::scratchFolder() + "/rephase.dat";
    if (!fuzz::writeFile(path, data, size))
        return 0;
    SilentSink sink;
    {
        ProcessData record;
        if (OpenTrevalonFile(path, record, 0, sink) == 0)
            check(record);
    }
    {
        ProcessData record;
        if (OpenTrevalonFileSkinny(path, record, sink) == 0)
            check(record);
    }
    {
        ProcessData record;
        if (OpenTrevalonQFD(path, record, 0, sink) == 0)
            check(record);
    }
    return 0;
}
