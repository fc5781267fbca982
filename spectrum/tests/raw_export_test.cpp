// Whole-spectrum exports for other programs: the CSV text byte for byte, the raw float32
// file, the binary XY file with its m/z axis, and the float32 appender.
#include "spectrum/raw_export.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/os/c_locale.h"
#include "spectrum/calibration_law.h"
#include "spectrum/tests/data_file_fixture.h"

namespace {

using fixture::bytesOf;
using fixture::readBytes;

// Without samples the record gets the ramp 1.0, 1.5, 2.0 and so on, which for 8 points ends at
// 4.5. Distinct values make a swapped or skipped sample visible in the output.
SpectrumRecord record(int n, std::int32_t domain, std::vector<float> samples = {}) {
    SpectrumRecord r;
    // The defaults come first, because setting them after the fields below could overwrite the
    // values a test asks for.
    Set_Default_Parameters(r);
    r.pointCount = n;
    r.domain = domain;
    r.bandwidth = 1000000.0;
    if (samples.empty())
        for (int i = 0; i < n; ++i)
            samples.push_back(0.5f * static_cast<float>(i) + 1.0f);
    r.samples = sig::FloatArray::copyOf(samples.data(), samples.size());
    return r;
}

// The text lines of a file (each must end in CR LF).
std::vector<std::string> lines(const std::string& bytes) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t end = bytes.find("\r\n", start);
        // A last piece without CR LF fails the test and ends the loop. Going on would compute the
        // next start from npos.
        if (end == std::string::npos) {
            ADD_FAILURE() << "line without CR LF: " << bytes.substr(start);
            break;
        }
        out.push_back(bytes.substr(start, end - start));
        start = end + 2;
    }
    return out;
}

class RawExport : public ::testing::Test {
protected:
    // The write is checked with EXPECT because the ASSERT macros return without a value and so
    // cannot be used in a function that returns a string.
    std::string csv(const SpectrumRecord& r) {
        const std::string path = folder / "out.csv";
        const FileWriteResult result = writeCsvSpectrum(r, path);
        EXPECT_TRUE(result.ok()) << result.text;
        return readBytes(path);
    }
    fixture::ScratchFolder folder;
};

TEST_F(RawExport, CsvTextByDomain) {
    SpectrumRecord quad = record(8, kDomainFrequency);
    // In this mode the 8 samples become 4 rows of two: row i holds samples 2i and 2i + 1, so the
    // ramp gives "1.000, 1.500" first and "4.000, 4.500" last, and the point count in the header
    // is halved too.
    quad.detectMode = 2;
    struct Case {
        const char* name;
        SpectrumRecord r;
        std::string text;
    };
    // The first column depends on the domain. A transient steps by 1 / (2 * bandwidth) = 5e-07 s,
    // a frequency spectrum by bandwidth / points = 250000 Hz. The frequency case also pins that
    // the first row is written as 0.000 although its sample is 9.0, and the mass list that its
    // text ends before a "Data:" line.
    const Case cases[] = {
        {"transient of 4 points at 1 MHz", record(4, kDomainTransient, {1.0f, -2.5f, 3.25f, 0.0f}),
         "Number of Points: 4\r\nBandwidth: 1000000.000000000000000\r\nData:\r\n"
         "0.000000e+00,1.000\r\n5.000000e-07,-2.500\r\n1.000000e-06,3.250\r\n1.500000e-06,0.000\r\n"},
        {"frequency spectrum", record(4, kDomainFrequency, {9.0f, 2.0f, 3.0f, 4.0f}),
         "Number of Points: 4\r\nBandwidth: 1000000.000000000000000\r\nData:\r\n"
         "0.000000,0.000\r\n250000.000000,2.000\r\n500000.000000,3.000\r\n750000.000000,4.000\r\n"},
        {"detect mode 2 with 8 points", quad,
         "Number of Points: 4\r\nBandwidth: 1000000.000000000000000\r\nData:\r\n"
         "1.000, 1.500\r\n2.000, 2.500\r\n3.000, 3.500\r\n4.000, 4.500\r\n"},
        {"vendor mass list", record(4, kDomainMassList),
         "Number of Points: 4\r\nBandwidth: 1000000.000000000000000\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(csv(c.r), c.text);
    }
}

TEST_F(RawExport, FrequencyFileSpectrumWritesTheMassOfEachPoint) {
    // A million points over a bandwidth of 1000000 Hz make one point equal to 1 Hz, so a row's
    // index is its frequency.
    const int n = 1000000;
    SpectrumRecord r = record(n, kDomainFrequencyFile, std::vector<float>(n, 2.0f));
    r.calA = 1.0e8;
    r.calB = 0.0;
    const std::vector<std::string> rows = lines(csv(r));
    // Five header lines come before the rows: point count, bandwidth, two coefficients and
    // "Data:". Point p is therefore found at rows[5 + p].
    ASSERT_EQ(rows.size(), 5u + n);
    EXPECT_EQ(rows[2], "Coeff 0 = 100000000.000000");
    EXPECT_EQ(rows[3], "Coeff 1 = 0.000000");
    EXPECT_EQ(rows[4], "Data:");
    // Frequency 0 has no m/z: the row holds the stand-in value of the binary export.
    EXPECT_EQ(rows[5], "100000.000000,2.000");
    // With calB at 0 the mass is calA / frequency: 1.0e8 / 2000 = 50000.
    EXPECT_EQ(rows[5 + 2000], "50000.000000,2.000");
}

// The m/z column is the one the window shows: the calibration law with |V|, whatever the
// sign of the trap voltage and the calibration type.
TEST_F(RawExport, MassColumnFollowsTheCalibrationLaw) {
    struct Case {
        const char* name;
        std::int32_t calType;
        double trapVoltage;
    };
    for (const Case& c :
         {Case{"negative ions", kCalTwoTerm, -1.5}, Case{"three terms", kCalThreeTerm, 1.5}}) {
        SCOPED_TRACE(c.name);
        SpectrumRecord r = record(1000, kDomainFrequencyFile);
        r.calType = c.calType;
        r.calA = 107374182.25;
        r.calB = -3379711463.5;
        r.calC = 2.0e11;
        r.trapVoltage = c.trapVoltage;
        const std::vector<std::string> rows = lines(csv(r));
        // Point 0 is left out because frequency 0 has no m/z to compare with. The others run from
        // near the start to the last point of the 1000.
        for (int point : {1, 10, 400, 999}) {
            double p = point;
            double mz = 0.0;
            Pt_tomass(&p, &mz, 1, r);
            const std::string row = rows[static_cast<std::size_t>(5 + point)];
            // Both sides are compared as text with six decimals, so the file's rounding needs no
            // tolerance.
            EXPECT_EQ(row.substr(0, row.find(',')), os::formatC("%.6f", mz)) << "point " << point;
        }
    }
}

TEST_F(RawExport, BinaryXYFile) {
    SpectrumRecord r = record(4, kDomainFrequency, {1.0f, 2.0f, 3.0f, 4.0f});
    r.calA = 1.0e8;
    r.calB = 0.0;
    r.trapVoltage = -2.0;
    const std::string path = folder / "xy.bin";
    ASSERT_TRUE(writeBinaryXY(r, path).ok());
    const std::string bytes = readBytes(path);
    // The layout is five int32 (the point count, then four zeros), all the x values, then all the
    // y values: 20 + 16 + 16 = 52 bytes for 4 points.
    ASSERT_EQ(bytes.size(), 20u + 2 * 4 * sizeof(float));
    EXPECT_EQ(bytes.substr(0, 20), bytesOf(std::vector<std::int32_t>{4, 0, 0, 0, 0}));
    std::vector<float> axis(4);
    std::memcpy(axis.data(), bytes.data() + 20, 16);
    // The points lie 250000 Hz apart, so the axis is 1.0e8 / 250000 = 400, then 200 and about
    // 133.33. Frequency 0 would divide by zero and holds 100000 instead.
    EXPECT_EQ(axis, (std::vector<float>{100000.0f, 400.0f, 200.0f, static_cast<float>(1.0e8 / 750000.0)}));
    // The y block starts at 20 + 4 * 4 = 36. The two columns are stored one after the other, not
    // interleaved.
    EXPECT_EQ(bytes.substr(36), bytesOf(std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));

    // A name that already ends in ".bin", in either case, is kept. Otherwise the ending is
    // appended: one in the middle does not count, nor does "bin" without its dot.
    for (const auto& [chosen, written] :
         std::vector<std::pair<std::string, std::string>>{{"spectrum", "spectrum.bin"},
                                                          {"a.BIN", "a.BIN"},
                                                          {"a.bin.txt", "a.bin.txt.bin"},
                                                          {"bin", "bin.bin"}})
        EXPECT_EQ(binaryXYFileName(chosen), written);
}

TEST_F(RawExport, RawFileHoldsTheScaledSamples) {
    const SpectrumRecord r = record(3, kDomainFrequency, {1.0f, -2.0f, 0.5f});
    ASSERT_TRUE(writeRawSpectrum(r, folder / "r.bin", 2.5).ok());
    // The file is bare float32 without a header. The products of 2.5 are exact in binary, so
    // comparing bytes is sound.
    EXPECT_EQ(readBytes(folder / "r.bin"), bytesOf(std::vector<float>{2.5f, -5.0f, 1.25f}));
}

TEST_F(RawExport, FilesThatCannotBeCreatedAreReportedWithTheirPath) {
    // A regular file stands where the path needs a folder, so opening fails with "Not a directory"
    // whatever rights the user running the test has.
    fixture::writeBytes(folder / "plain", "x");
    const std::string path = folder / "plain/out.csv";
    const SpectrumRecord r = record(4, kDomainTransient);
    // The four writers all run while the list is built, before the first result is checked.
    for (const FileWriteResult& result : {writeCsvSpectrum(r, path), writeRawSpectrum(r, path, 1.0),
                                          writeBinaryXY(r, path), writeWaveFile(r, path)}) {
        EXPECT_FALSE(result.ok());
        EXPECT_EQ(result.title, kFileWriteErrorTitle);
        EXPECT_EQ(result.text, "Could not write the file " + path + ": Not a directory");
        EXPECT_EQ(result.cause, "Not a directory");
    }
    EXPECT_EQ(folder.entryCount(), 1u);
}

TEST_F(RawExport, StoreNewDataAppends) {
    const std::string path = folder / "append.bin";
    const std::vector<float> a = {1.0f, 2.0f};
    const std::vector<float> b = {3.0f};
    EXPECT_EQ(StoreNewData(a.data(), 2, path), 0);
    EXPECT_EQ(StoreNewData(b.data(), 1, path), 0);
    EXPECT_EQ(readBytes(path), bytesOf(std::vector<float>{1.0f, 2.0f, 3.0f}));
    // Appending creates a missing file but not a missing folder.
    EXPECT_EQ(StoreNewData(a.data(), 2, folder / "missing/x.bin"), -1);
}

TEST_F(RawExport, WaveFilePlaceholder) {
    const SpectrumRecord r = record(2, kDomainTransient, {1.0f, 2.0f});
    ASSERT_TRUE(writeWaveFile(r, folder / "w.wav").ok());
    EXPECT_EQ(readBytes(folder / "w.wav"), "RIFFWAVEfmt factdata" + bytesOf(std::vector<float>{1.0f, 2.0f}));
}

} // namespace
