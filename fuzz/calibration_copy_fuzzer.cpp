// Change Calibration's copies of a source with new terms, chosen by the first byte: even,
// the DAT copy (header parse, rewrite and the block after the marker); odd, its Odyssey
// twin (layout, entries and the coefficient block).
#include "fuzz/fuzz_support.h"

#include "spectrum/calibration_copy.h"
#include "spectrum/report_sink.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::string path = fuzz::scratchFolder() + "/source.dat";
    const std::string copy = fuzz::scratchFolder() + "/source.dat.new";
    if (!fuzz::writeFile(path, data + 1, size - 1))
        return 0;
    ReaderSettings settings;
    settings.zipEnabled = 0;
    settings.tempFolder = fuzz::scratchFolder();
    SilentSink sink;
    if (data[0] % 2 == 0)
        changeOrvexCalibration(path, copy, 47536770.867829, -3379711463.376564, settings, sink);
    else
        changeOdysseyCalibration(path, copy, 47536770.867829, -3379711463.376564, settings, sink);
    std::remove(copy.c_str());
    return 0;
}
