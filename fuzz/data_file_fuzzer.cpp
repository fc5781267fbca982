// The data-file readers: every DAT version, the unversioned layout, SED sets,
// FTD files, QFD and WCD frequency files, through the dispatcher of File > Open and the
// one of the Dual command; with QV_FUZZ_CONTAINER the input is a ".Z"
// container that the dispatcher unpacks first. Both read with room for a whole SED set, so
// the second and third signals of a set and the imaginary half of an FTD file are read too.
#include "fuzz/fuzz_support.h"
#include "fuzz/record_check.h"

#include "spectrum/dat_reader.h"
#include "spectrum/report_sink.h"
#include "spectrum/spectrum_options.h"
#include "spectrum/spectrum_record.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// The record, and each further signal of a set as long as the first.
void checkRead(const SpectrumRecord& record, const DataFileExtras& extras) {
    fuzz::checkRecord(record);
    if (!extras.sedSet)
        return;
    const SedSetResult& set = *extras.sedSet;
    if (set.count < 0 || set.count > 1 + kMaxSedSetRoom)
        std::abort();
    for (int i = 0; i + 1 < set.count; ++i)
        if (set.furtherSamples[static_cast<std::size_t>(i)].size() != record.samples.size())
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::answerPopupsQuietly();
    ReaderSettings settings;
#ifdef QV_FUZZ_CONTAINER
    settings.zipEnabled = 1;
    settings.tempFolder = fuzz::scratchFolder();
    const std::string path = fuzz::scratchFolder() + "/input.dat.Z";
#else
    const std::string path = fuzz::scratchFolder() + "/input.dat";
#endif
    if (!fuzz::writeFile(path, data, size))
        return 0;
    {
        SpectrumRecord record;
        DataFileExtras extras;
        SilentSink sink;
        if (readOrvexData(path, record, settings, extras, sink, kMaxSedSetRoom) == 0)
            checkRead(record, extras);
    }
#ifndef QV_FUZZ_CONTAINER
    {
        SpectrumRecord record;
        DataFileExtras extras;
        SilentSink sink;
        if (readOrvexDataSed(path, record, "SED Data:", settings, extras, sink, kMaxSedSetRoom) == 0)
            checkRead(record, extras);
    }
#endif
    return 0;
}
