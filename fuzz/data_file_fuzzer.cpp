// The data-file readers: every DAT version, the unversioned layout, SED sets,
// FTD files, QFD and WCD frequency files, through the dispatcher of File > Open and the
// one of the Dual command; with QV_FUZZ_CONTAINER the input is a ".Z"
// container that the dispatcher unpacks first.
#include "fuzz/fuzz_support.h"
#include "fuzz/record_check.h"

#include "spectrum/dat_reader.h"
#include "spectrum/report_sink.h"
#include "spectrum/spectrum_record.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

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
        if (readOrvexData(path, record, settings, extras, sink) == 0)
            fuzz::checkRecord(record);
    }
#ifndef QV_FUZZ_CONTAINER
    {
        SpectrumRecord record;
        DataFileExtras extras;
        SilentSink sink;
        if (readOrvexDataSed(path, record, "SED Data:", settings, extras, sink) == 0)
            fuzz::checkRecord(record);
    }
#endif
    return 0;
}
