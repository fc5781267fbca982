#include "spectrum/sed_set.h"

int gPhaseSlot = -1;
int gPhaseCompanionSlot = -1;
int gPhasingMode = 0;

// SED sets are not read yet: the file is refused, and nothing is left in a phasing state.
int readSedSet(hdr::FileHandle file, SpectrumRecord& first, const SedSetHeader& /*header*/, ReportSink& sink) {
    file.reset();
    gPhasingMode = 0;
    first.phased = 0;
    sink.message("File Input Error", "SED Data Files Are Not Supported Yet");
    return -1;
}
