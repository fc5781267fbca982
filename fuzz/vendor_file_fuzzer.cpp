// The readers of other instruments' data: with QV_FUZZ_BRUKER the input is a
// Bruker experiment folder, its acqus text and its fid bytes split at the first
// byte 0x01; otherwise it is an Odyssey file.
#include "fuzz/fuzz_support.h"
#include "fuzz/record_check.h"

#include "spectrum/bruker_folder.h"
#include "spectrum/odyssey_file.h"
#include "spectrum/report_sink.h"
#include "spectrum/spectrum_record.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::answerPopupsQuietly();
    SpectrumRecord record;
    SilentSink sink;
#ifdef QV_FUZZ_BRUKER
    const std::string folder = fuzz::scratchFolder() + "/exp";
    std::filesystem::create_directories(folder);
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t cut = bytes.find('\x01');
    const std::string acqus = cut == std::string::npos ? bytes : bytes.substr(0, cut);
    const std::string fid = cut == std::string::npos ? std::string() : bytes.substr(cut + 1);
    if (!fuzz::writeFile(folder + "/acqus", reinterpret_cast<const std::uint8_t*>(acqus.data()),
                         acqus.size()) ||
        !fuzz::writeFile(folder + "/fid", reinterpret_cast<const std::uint8_t*>(fid.data()), fid.size()))
        return 0;
    if (readBrukerData(folder, record, sink) == 0)
        fuzz::checkRecord(record);
#else
    const std::string path = fuzz::scratchFolder() + "/input.odyssey";
    if (!fuzz::writeFile(path, data, size))
        return 0;
    if (readOdysseyData(path, record, ReaderSettings{}, sink) == 0)
        fuzz::checkRecord(record);
#endif
    return 0;
}
