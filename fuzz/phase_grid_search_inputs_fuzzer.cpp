// The phase grid search's two input files, chosen by the first byte: even, the
// reference masses of its "Load" (m/z regions); odd, the grid limits of its "Load Thermo".
// Both parsers are small line readers over the same capped text, so one target serves both.
#include "batch/phase_grid_search_inputs.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    if (data[0] % 2 == 0) {
        // Every mass comes from a line of its own: never more masses than lines.
        const std::size_t lines = static_cast<std::size_t>(std::count(data + 1, data + size, '\n')) + 1;
        const std::vector<double> masses = readReferenceMasses(in);
        if (masses.size() > lines + (size - 1) / 255)
            std::abort();
        for (const double mass : masses)
            if (!(mass >= 0.0))
                std::abort();
    } else {
        readThermoPhaseLimits(in);
    }
    return 0;
}
