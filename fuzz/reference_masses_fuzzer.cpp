// A reference-mass file (calibration panel, "Load").
#include "fuzz/fuzz_support.h"

#include "peaks/calibration.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Passes the input through a scratch file, since the reader takes a path; the masses read are not
// checked, only that reading ends.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::scratchFolder() + "/masses.ref";
    if (!fuzz::writeFile(path, data, size))
        return 0;
    ReferenceMasses masses;
    readReferenceMassFile(path, 64, masses);
    return 0;
}
