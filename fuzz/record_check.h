// What every record a data-file reader accepted must hold.
#pragma once

#include "spectrum/spectrum_record.h"

#include <cstddef>
#include <cstdlib>

namespace fuzz {

// As many samples as points; aborts (a finding) otherwise.
inline void checkRecord(const SpectrumRecord& record) {
    if (record.pointCount < 0 || record.samples.size() != static_cast<std::size_t>(record.pointCount))
        std::abort();
}

} // namespace fuzz
