// The writers' copies of a source's header: the shared bounded copy behind the frequency-file
// writers (CopyExperimentScript) and the re-phasing writers (CopyExperimentScript_RP), and
// the DAT writers' copy with its rewrites (copyHeaderText), its mode chosen by the first byte.
#include "fuzz/fuzz_support.h"

#include "spectrum/dat_writer.h"
#include "spectrum/freq_files.h"
#include "spectrum/header_copy.h"
#include "spectrum/rephase_output.h"
#include "spectrum/spectrum_record.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using FileHandle = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// Copies the source at path into a scratch stream; the copy holds no more lines than it read.
void copyInto(const std::string& path, int (*copy)(std::FILE*, std::FILE*)) {
    FileHandle source(std::fopen(path.c_str(), "rb"), &std::fclose);
    FileHandle out(std::tmpfile(), &std::fclose);
    if (!source || !out)
        return;
    if (copy(source.get(), out.get()) != 0)
        std::abort(); // a scratch stream takes every write
    if (ftello(out.get()) > static_cast<off_t>(2 * kMaxHeaderCopyBytes))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::string path = fuzz::scratchFolder() + "/header.dat";
    if (!fuzz::writeFile(path, data + 1, size - 1))
        return 0;
    copyInto(path, [](std::FILE* s, std::FILE* o) { return CopyExperimentScript(s, o, 0); });
    copyInto(path, [](std::FILE* s, std::FILE* o) { return CopyExperimentScript_RP(s, o); });
    SpectrumRecord record;
    Set_Default_Parameters(record);
    record.expcount = data[0] >> 4;
    ReaderSettings settings;
    settings.zipEnabled = 0;
    std::string header;
    copyHeaderText(path, fuzz::scratchFolder() + "/copy.dat", data[0] & 1, record, 1024, (data[0] >> 1) & 1,
                   settings, header);
    return 0;
}
