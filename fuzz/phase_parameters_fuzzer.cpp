// A Thermo phase-parameter file (phase panel, "Load Thermo").
#include "transform/phase_parameters.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)parseThermoPhaseParameters(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
