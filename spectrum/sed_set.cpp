#include "spectrum/sed_set.h"

#include "spectrum/spectrum_state.h"

// SED sets are not read yet: the file is refused, and nothing is left in a phasing state.
int readSedSet(hdr::FileHandle file, SpectrumRecord& first, const SedSetHeader& /*header*/,
               ReportSink& sink) {
    file.reset();
    gPhasingMode = 0;
    first.phased = 0;
    sink.message("File Input Error", "SED Data Files Are Not Supported Yet");
    return -1;
}
