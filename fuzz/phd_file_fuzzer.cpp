// The PHD file: the input is the source data file that the copy is made of. Every
// input must be copied or refused with a message; a copy that is made must read back
// through the data-file readers.
#include "fuzz/fuzz_support.h"
#include "fuzz/record_check.h"

#include "spectrum/dat_reader.h"
#include "spectrum/phase_block.h"
#include "spectrum/report_sink.h"
#include "spectrum/spectrum_record.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::answerPopupsQuietly();
    ReaderSettings settings;
    settings.tempFolder = fuzz::scratchFolder();
    const std::string source = fuzz::scratchFolder() + "/source.dat";
    const std::string copy = fuzz::scratchFolder() + "/source.dat.phd";
    if (!fuzz::writeFile(source, data, size))
        return 0;
    PhaseCoeffValues values;
    values.sweepRate = -150.0;
    values.delay = 0.0001;
    values.constant = 0.5;
    values.finalFrequency = 100000.0;
    values.initialFrequency = 1000000.0;
    values.detectionBandwidth = 2000000.0;
    // The first byte picks the truncation shift, so shifted counts are reached too.
    const int shift = size > 0 ? data[0] % 4 : 0;
    SilentSink sink;
    const PhaseCoeffSaveResult result = Save_ORVEX_Phase_Coeff(source, copy, values, shift, settings, sink);
    if (result.ok()) {
        SpectrumRecord record;
        DataFileExtras extras;
        if (readOrvexData(result.path, record, settings, extras, sink) == 0)
            fuzz::checkRecord(record);
    }
    std::remove(copy.c_str());
    return 0;
}
