// Peak-list files written by hand in the two forms the program writes: the batch's
// ("There were ..." with the window line " Center of Mass ..." and rows of
// " %10.4f       %9.4f       %14.7f              %d         %14.6f") and the reader's own
// layout without a window line.
#pragma once

#include <string>
#include <vector>

#include "platform/os/c_locale.h"

namespace fixture {

struct PeakRow {
    double mz = 0.0;
    double height = 0.0;    // relative abundance column
    double abundance = 0.0; // abundance column
    int resolvingPower = 0;
    double frequency = 0.0;
};

// The batch's form. announced < 0 announces rows.size(); detectTime 0 writes an empty line 4.
inline std::string batchPeakList(const std::vector<PeakRow>& rows, double start, double end,
                                 double detectTime = 0.0, int announced = -1, const std::string& eol = "\n") {
    const int n = announced < 0 ? static_cast<int>(rows.size()) : announced;
    std::string text =
        os::formatC("There were %d Peaks found from m/z= %8.2f    to m/z= %8.2f.", n, start, end) + eol;
    text += "POSITIVE ION MODE" + eol;
    text += "Noise threshold: 0.100000        Peak threshold: 1.000000" + eol;
    text +=
        (detectTime != 0.0 ? os::formatC("Data Detected at (seconds): %f", detectTime) : std::string()) + eol;
    text += " Center of Mass for the Assigned Window is   " + os::formatC("%9.4f", 500.0) + eol + eol;
    text += " Peak Location    Peak Height           Abundance         Resolving Power      Frequency" + eol +
            eol;
    for (const PeakRow& r : rows)
        text += os::formatC(" %10.4f       %9.4f       %14.7f              %d         %14.6f", r.mz, r.height,
                            r.abundance, r.resolvingPower, r.frequency) +
                eol;
    return text;
}

// A scan file without the window line: the rows begin at line 6, the height at character
// 15, read as the abundance of the scan.
inline std::string plainScanList(const std::vector<PeakRow>& rows, double detectTime) {
    std::string text = os::formatC("There were %d Peaks found from m/z= %8.2f    to m/z= %8.2f.\n",
                                   static_cast<int>(rows.size()), 100.0, 1000.0);
    text += "POSITIVE ION MODE\nthresholds\n";
    text += os::formatC("Data Detected at (seconds): %f\n", detectTime);
    text += "no window here\n";
    for (const PeakRow& r : rows)
        text += os::formatC("%10.4f %14.4f %14.4f\n", r.mz, r.height, r.abundance);
    return text;
}

} // namespace fixture
