/*
 * Checks the text that peakListFileText builds for a record with one peak. The first pass looks at
 * the title line and at columns rounded to the decimals of the format. The second marks the same
 * record as a vendor RAW file, where the m/z and abundance columns depend on further format
 * values.
 */
#include "peaks/peak_list_file.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One peak; m/z of a position is the position itself (1 Hz per point, m/z = frequency).
SpectrumRecord onePeak() {
    SpectrumRecord r;
    Set_Default_Parameters(r);
    r.pointCount = 1000;
    r.bandwidth = 1000.0;
    r.detectMode = 0;
    r.calType = kCalNone;
    r.trapVoltage = 1.0;
    r.detectTime = 0.0;
    r.peaks = sig::Array<PeakRecord>::zeros(1);
    r.peakCount = 1;
    r.peaks[0] = PeakRecord{1000.5, 100.25, 123456.789, 0.0, 400.123456, 12.3456, 50.0, 12345.9, 1, 4, 401.0};
    return r;
}

TEST(PeakListFile, TakesRangeAndDecimalsFromItsFormat) {
    SpectrumRecord r = onePeak();
    PeakListFileFormat format;
    format.searchStart = 123.0;
    format.searchEnd = 456.0;
    format.mzDecimals = 2;
    format.abundanceDecimals = 1;
    format.frequencyDecimals = 0;
    const std::string text = peakListFileText(r, false, format);
    // A search limited to position 0 finds the title only at the very start of the text.
    EXPECT_EQ(
        text.rfind("Trevalon Analysis Peaklist V2.0 - There were 1 Peaks found from m/z=   123.00    to "
                   "m/z=   456.00.\r\n",
                   0),
        0u);
    EXPECT_NE(text.find("     400.12         "), std::string::npos) << text;
    EXPECT_NE(text.find("     50.0         "), std::string::npos) << text;
    // 123456.789 rounds to 123457 at no decimals, and the line break right after it makes this the
    // last column.
    EXPECT_NE(text.find("  123457\r\n"), std::string::npos) << text;

    // A vendor RAW spectrum shows the m/z its list gives, relative to the reference maximum.
    r.fileType = kFileTypeThermoRaw;
    // Differs from the record's own 400.123456, so the output shows which of the two was used.
    format.listedMz = {410.5};
    format.referenceMaximum = 2000.0;
    format.scaleFactor = 3.0;
    const std::string thermo = peakListFileText(r, false, format);
    EXPECT_NE(thermo.find("Center of Mass for the Assigned Window is   410.5000"), std::string::npos)
        << thermo;
    EXPECT_NE(thermo.find("     410.50         "), std::string::npos) << thermo;
    EXPECT_NE(thermo.find("      50.0         "), std::string::npos) << thermo; // 1000.5 / 20
    EXPECT_NE(thermo.find("         3001.5"), std::string::npos) << thermo;     // 3 x 1000.5
}

} // namespace
