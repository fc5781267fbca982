// The experiment script of a data file, probed and then read in full.
#include "fuzz/fuzz_support.h"

#include "scriptview/script_reader.h"
#include "spectrum/report_sink.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::scratchFolder() + "/run.dat";
    if (!fuzz::writeFile(path, data, size))
        return 0;
    SilentSink sink;
    ScriptReadContext context{sink, nullptr, {}};
    const ScriptReadResult probed = readScript(path, 4.0, 1, context);
    context.flags = probed.flags;
    (void)readScript(path, probed.version, 0, context);
    return 0;
}
