// The experiment script of a data file's header as the transform reads it: the excitation
// duration, sweep, delay and bandwidth (GetExciteTime and its variants), the excitation band
// as m/z, and the phase constant search's scan of the excitation band (readExciteBand). All read
// the same header lines, so one target drives them all on each input.
#include "fuzz/fuzz_support.h"

#include "spectrum/report_sink.h"
#include "spectrum/spectrum_record.h"
#include "transform/excitation_script.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::scratchFolder() + "/script.dat";
    if (!fuzz::writeFile(path, data, size))
        return 0;
    SpectrumRecord record;
    Set_Default_Parameters(record);
    record.path = path;
    record.bandwidth = 1.0e6;
    record.pointCount = 1024;
    SilentSink sink;
    ExcitationSource source;
    source.useManual = false; // the script, not typed values
    double high = 0.0;
    double low = 0.0;
    double rate = 0.0;
    double delay = 0.0;
    double bandwidth = 0.0;
    GetExciteTimeFrom(&record, &high, &low, &rate, &delay, &bandwidth, 1, 1, source, sink);
    GetExciteTime2From(&record, &high, &low, &rate, &delay, &bandwidth, source, sink);
    GetExciteTime4From(&record, &high, &low, &rate, &delay, &bandwidth, 0, sink);
    GetExciteTime3From(record, source, sink);
    double larger = 0.0;
    double smaller = 0.0;
    GetExciteMaxMinfromScriptFrom(&larger, &smaller, &record, 0, 0.0, 0.0, sink);
    int openError = 0;
    readExciteBand(path, openError);
    return 0;
}
