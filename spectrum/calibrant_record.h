#pragma once
// One calibrant of the last calibration fit.
#include <cstdint>

struct CalibrantRecord {
    double frequency = 0.0;     // frequency of the calibrant peak, Hz
    double theoreticalMz = 0.0; // theoretical m/z
    double measuredMz = 0.0;    // measured m/z; 0 when built from the calibration table
    std::int32_t peakIndex =
        0; // the calibrant's peak (table Number, from 1; the Kendrick calibration stores it from 0)
};
