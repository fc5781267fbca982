#pragma once
// The spectrum of the processing-road tests: the CnH2nNO2 negative-ion series over noise,
// whose calibration reads every m/z kSeriesOffPpm too high.
#include <vector>

#include "peaks/tests/peaks_test_support.h"
#include "spectrum/spectrum_record.h"

namespace road_test {

inline constexpr int kSeriesPoints = 1 << 19;
inline constexpr double kSeriesOffPpm = 5.0;

// CnH2nNO2 with one added electron (negative mode).
inline double anionMz(int n) {
    constexpr double kH = 1.00782503207;
    constexpr double kN = 14.0030740048;
    constexpr double kO = 15.9949146196;
    constexpr double kElectron = 0.00054858;
    return 12.0 * n + kH * 2 * n + kN + 2 * kO + kElectron;
}

// The series n = first .. last (14 <= first <= last <= 22) over noise of mean 10 and
// deviation 1, the law kSeriesOffPpm off.
inline SpectrumRecord seriesSpectrum(int first, int last) {
    static const double shape[] = {60, 75, 90, 100, 95, 85, 70, 55, 45};
    std::vector<peaks_test::Line> lines;
    for (int n = first; n <= last; ++n)
        lines.push_back({anionMz(n), 5.0, 3.0 * shape[n - 14], false});
    SpectrumRecord r = peaks_test::syntheticSpectrum(kSeriesPoints, 10.0, 1.0, lines);
    r.trapVoltage = -1.0;
    r.calA *= 1.0 + kSeriesOffPpm * 1e-6;
    r.calB *= 1.0 + kSeriesOffPpm * 1e-6;
    return r;
}

} // namespace road_test
