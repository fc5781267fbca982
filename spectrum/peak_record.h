#pragma once
// One picked peak of a spectrum's peak list.
#include <cstdint>

struct PeakRecord {
    double abundance = 0.0; // peak height in sample units (vertex of the apex parabola)
    double position =
        0.0; // fractional data-point index of the apex; m/z for a list read back from a peak-list file
    double frequency = 0.0;    // frequency of the apex, Hz
    double fwhm = 0.0;         // full width at half height in m/z; 1000.0 until computed, 0 when it cannot be
    double mz = 0.0;           // measured m/z of the apex
    double sn = 0.0;           // signal-to-noise ratio; -1.0 until computed
    double relAbundance = 0.0; // abundance in percent of the largest peak of the same list
    double resolvingPower = 0.0;      // mz / fwhm; -1.0 when it cannot be computed
    std::int32_t calibrantFlag = 0;   // 1 while the peak serves as a calibrant
    std::int32_t calibrantNumber = 0; // calibrant this peak stands for, -1 for none
    double theoreticalMz = 0.0;       // reference m/z assigned to the peak, -1.0 for none
    double baseline = 0.0;            // batch peak lists: the noise level under the peak, 0 without
};
