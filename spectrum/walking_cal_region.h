#pragma once
// One walking-calibration region: the two-term law between two neighbouring calibrants.
#include <cstdint>

struct WalkingCalRegion {
    double termA = 0.0;         // the region's calibration term A
    double termB = 0.0;         // the region's calibration term B
    double freq1 = 0.0;         // frequency of the higher-frequency calibrant, Hz
    double freq2 = 0.0;         // frequency of the lower-frequency calibrant, Hz
    double upperFreq = 0.0;     // upper bound of the region (1e99 for the first region)
    double lowerFreq = 0.0;     // lower bound of the region (0.1 for the last region)
    double mz1 = 0.0;           // theoretical m/z of the calibrant at freq1
    double mz2 = 0.0;           // theoretical m/z of the calibrant at freq2
    std::int32_t calIndex1 = 0; // indexes of the two calibrants in the calibrant list
    std::int32_t calIndex2 = 0;
    std::int32_t terms = 0;   // number of terms (2)
    double trapVoltage = 0.0; // trap voltage used for the region
};
