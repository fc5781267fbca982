/*
 * Checks the data file reader from the header text to the samples in the record: header fields,
 * storage types, format versions, zip containers, refusals and the extras returned beside the
 * record. Most tests build a file from header lines and a binary block, write it to a scratch
 * folder, read it through the fixture and compare the record with values worked out in the test.
 * Messages go to a RecordingSink that has to be empty when a test ends, so an expected message
 * must be taken out with expectOneMessage. The last tests call the line reader and the number
 * parsers directly.
 */
#include "spectrum/dat_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/folders.h"
#include "spectrum/report_sink.h"
#include "spectrum/tests/data_file_fixture.h"
#include "spectrum/zip_container.h"

namespace {

using fixture::bytesOf;
using fixture::datFile;
using fixture::writeBytes;

// The readers report to a recording sink; a test expects the messages it names and no other.
class DatReaderTest : public ::testing::Test {
protected:
    // The record is replaced before the read, so a value left from an earlier file cannot satisfy
    // an expectation. The extras and the sink are carried over: the reader has to reset the extras
    // itself, and the test has to consume the messages.
    int read(const std::string& name) {
        record = SpectrumRecord{};
        return readOrvexData(folder / name, record, settings, extras, sink);
    }
    void write(const std::string& name, const std::string& bytes) { writeBytes(folder / name, bytes); }
    // The one message the sink holds; fails the test when it holds another count.
    void expectOneMessage(const std::string& title, const std::string& text) {
        // A failed ASSERT leaves this helper but not the calling test. The messages are then not
        // cleared, so TearDown reports them as well.
        ASSERT_EQ(sink.messages.size(), 1u);
        EXPECT_EQ(sink.messages[0].title, title);
        EXPECT_EQ(sink.messages[0].text, text);
        // Emptying the sink lets a test expect several messages one after another and lets
        // TearDown pass.
        sink.messages.clear();
    }
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    void TearDown() override { EXPECT_TRUE(sink.messages.empty()) << sink.messages.front().text; }

    fixture::ScratchFolder folder;
    ReaderSettings settings;
    SpectrumRecord record;
    DataFileExtras extras;
    RecordingSink sink;
};

// Header lines common to the round trips.
std::vector<std::string> acquisitionLines(const std::string& storage, int points) {
    // The order matters: "expcount: 8" stands before "Data Detected at". In the round trips that
    // follow, version 2.0 files keep the 8 while version 3 and 4 files end with 1.
    std::vector<std::string> lines = {"Data Parameters:",
                                      "Data Points: " + std::to_string(points),
                                      "Bandwidth: 2000000.0",
                                      "Source Coeff0: 107374182.4",
                                      "Source Coeff1: -12345.5",
                                      "Trap Voltage: 1.5",
                                      "Detect Mode: 1",
                                      "Reference Frequency: 250000.0",
                                      "expcount: 8",
                                      "Data Detected at (seconds): 2.5"};
    // Without this line the reader falls back on the default of the version: float32 for 2.0 and
    // int16 for 3 and 4.
    if (!storage.empty())
        lines.push_back("Storage Type: " + storage);
    return lines;
}

// One file layout. The blockType has to agree with the storage text or, where that is empty, with
// the default of the version named in firstLine, because the block is built from blockType while
// the reader goes by the header.
struct RoundTrip {
    const char* name;
    const char* firstLine;
    const char* storage; // "" for no Storage Type line
    int blockType;       // 0 float32, 1 int16, 2 float64
    const char* eol;
    bool zipped;
    int expcount; // after "Data Detected at" following "expcount: 8"
};

class DatRoundTrip : public DatReaderTest, public ::testing::WithParamInterface<RoundTrip> {};

// Builds the block and the expected samples side by side, then reads the file either plain or from
// a container. The header expectations are the same for all layouts apart from expcount.
TEST_P(DatRoundTrip, ReadsHeaderCalibrationAndSamples) {
    const RoundTrip& c = GetParam();
    // 257 is one more than a power of two, so a count rounded up to the next power would show at
    // once in pointCount.
    constexpr int n = 257;
    std::vector<std::string> lines = acquisitionLines(c.storage, n);
    // The scale applies to int16 data alone. The first raw value, -4000, has to come back as
    // -2000, while the float32 and float64 blocks are expected unscaled although their headers
    // carry the same line.
    lines.push_back("Voltage Scale: 0.5");
    std::vector<float> expected(n);
    std::string block;
    if (c.blockType == 1) {
        std::vector<std::int16_t> raw(n);
        for (int i = 0; i < n; ++i)
            raw[i] = static_cast<std::int16_t>(i * 37 - 4000);
        for (int i = 0; i < n; ++i)
            expected[i] = static_cast<float>(raw[i]) * 0.5f;
        block = bytesOf(raw);
    } else if (c.blockType == 2) {
        // These values are exact in float32 too, so the narrowed samples can be compared for
        // equality; the doubles themselves are kept in data64.
        std::vector<double> raw(n);
        for (int i = 0; i < n; ++i)
            raw[i] = 0.125 * i - 3.0;
        for (int i = 0; i < n; ++i)
            expected[i] = static_cast<float>(raw[i]);
        block = bytesOf(raw);
    } else {
        expected = fixture::rampSamples(n, 0.25f);
        block = bytesOf(expected);
    }
    write("run.dat", datFile(c.firstLine, lines, block, "Data:", c.eol));
    std::string name = "run.dat";
    if (c.zipped) {
        // TEMP is the scratch folder and the plain file is deleted after zipping, so the container
        // is the one entry there before the read, and has to be again after it.
        settings.zipEnabled = 1;
        settings.tempFolder = folder.path();
        ASSERT_EQ(zip1(folder / "run.dat", folder.path()), 0);
        std::filesystem::remove(folder / "run.dat");
        name = "run.dat.Z";
    }

    ASSERT_EQ(read(name), 0);
    // For a container the record keeps the path that was asked for, ending in ".Z", and not that
    // of the unpacked copy.
    EXPECT_EQ(record.path, folder / name);
    EXPECT_EQ(record.domain, kDomainTransient);
    EXPECT_EQ(record.pointCount, n);
    EXPECT_DOUBLE_EQ(record.bandwidth, 2000000.0);
    EXPECT_DOUBLE_EQ(record.calA, 107374182.4);
    EXPECT_DOUBLE_EQ(record.calB, -12345.5);
    EXPECT_DOUBLE_EQ(record.trapVoltage, 1.5);
    EXPECT_EQ(record.detectMode, 1);
    EXPECT_DOUBLE_EQ(record.referenceFrequency, 250000.0);
    EXPECT_DOUBLE_EQ(record.detectTime, 2.5);
    EXPECT_EQ(record.expcount, c.expcount);
    EXPECT_EQ(record.magnitudeData, 1);
    // The size is asserted before the loop because the loop indexes up to n - 1.
    ASSERT_EQ(record.samples.size(), static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        ASSERT_EQ(record.samples[i], expected[i]) << "sample " << i;
    }
    if (c.blockType == 2) {
        ASSERT_EQ(record.data64.size(), static_cast<std::size_t>(n));
        EXPECT_DOUBLE_EQ(record.data64[5], 0.125 * 5 - 3.0);
    }
    if (c.zipped) {
        EXPECT_EQ(folder.entryCount(), 1u) << "the unpacked copy must be gone";
    }
}

// The last column is the expected expcount. The first column becomes part of the test name, so it
// has to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Layouts, DatRoundTrip,
    ::testing::Values(RoundTrip{"v20_float32", "ORVEX Data File v2.0", "", 0, "\n", false, 8},
                      RoundTrip{"v3_int16_default", "ORVEX Data File v3.1", "", 1, "\r\n", false, 1},
                      RoundTrip{"v3_float32", "ORVEX Data File v3", "float", 0, "\n", false, 1},
                      RoundTrip{"v3_float64", "ORVEX Data File v3", "double", 2, "\n", false, 1},
                      RoundTrip{"v4_int16", "ORVEX Data File v4", "int", 1, "\r\n", false, 1},
                      RoundTrip{"v4_float32_copy", "Trevalon Data File v4.00", "float", 0, "\r\n", false, 1},
                      RoundTrip{"v4_float64", "Trevalon Data File v4.00", "double", 2, "\n", false, 1},
                      RoundTrip{"swift_int16", "ORVEX SWIFT File", "int", 1, "\n", false, 1},
                      RoundTrip{"v20_zipped", "ORVEX Data File v2.0", "", 0, "\r\n", true, 8},
                      RoundTrip{"v3_zipped", "ORVEX Data File v3", "int", 1, "\n", true, 1},
                      RoundTrip{"v4_zipped", "Trevalon Data File v4.00", "float", 0, "\r\n", true, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Covers text limits, keys that override one another and values that version 4 ignores. Line order
// matters here: "lowfreq: 120000" is followed by "Initial Frequency: 110000", and both record
// fields end with 110000.
TEST_F(DatReaderTest, Version4HeaderFieldsAndExcitationKeys) {
    const std::string longText(150, 'x');
    write("v4.dat", datFile("Trevalon Data File v4.00",
                            {"Data Collected on " + longText, "Project Code = ABCDEFGHIJKLM",
                             "Data Collected by " + longText, "Date: 20240317", "Data Storage Mode: 2",
                             "RelativeX: 0.0015", "lowfreq: 120000", "hifreq: 480000", "sweeprate: 0.25",
                             "Initial Frequency: 110000", "Final Frequency: -5", "Parent Mass: 922.01",
                             "Calibration Type: 3", "Data Points: 4", "Storage Type: float",
                             "bandwidth: 500000", "DOMAIN=1", "Detect Mode: 3"},
                            bytesOf(std::vector<float>{1, 2, 3, 4})));
    ASSERT_EQ(read("v4.dat"), 0);
    // The three texts are cut at different lengths: 150 characters become 99 here and 101 for
    // collectedBy, and the 13 characters of the project code become 9.
    EXPECT_EQ(record.collectedOn, std::string(99, 'x'));
    EXPECT_EQ(record.projectCode, "ABCDEFGHI");
    EXPECT_EQ(record.collectedBy, std::string(101, 'x'));
    EXPECT_EQ(record.date, 20240317);
    EXPECT_EQ(record.dataStorageMode, 2);
    EXPECT_DOUBLE_EQ(record.relativeX, 0.0015);
    EXPECT_DOUBLE_EQ(record.initialFrequency, 110000.0); // the later line wins
    EXPECT_DOUBLE_EQ(record.lowFreq, 110000.0);
    EXPECT_DOUBLE_EQ(record.finalFrequency, 480000.0); // a negative value is not taken
    EXPECT_DOUBLE_EQ(record.highFreq, 480000.0);
    EXPECT_DOUBLE_EQ(record.sweepRate, 0.25);
    EXPECT_DOUBLE_EQ(record.parentMass, 922.01);
    // The record is expected to hold the two-term type although the header line says 3.
    EXPECT_EQ(record.calType, kCalTwoTerm);
    EXPECT_DOUBLE_EQ(record.bandwidth, 1000000.0); // lower-case key ignored in version 4
    EXPECT_EQ(record.domain, kDomainFrequency);    // "DOMAIN=1"
    EXPECT_EQ(record.detectMode, 0);               // only 1 and 2 kept in version 4
    EXPECT_EQ(record.dataLoaded, 1);
}

// Keys whose reading differs between the versions, one line each.
struct VersionCase {
    // The line under test. The remaining fields give the record after the read, where a bandwidth
    // of 1000000, a detect mode of 0 and an initial frequency of -1 are the defaults that stay
    // when the line is not taken.
    const char* line;
    const char* firstLine;
    double bandwidth;
    int detectMode;
    double initialFrequency;
};

// The same line is read under different first lines. Version 4 ignores the lower-case bandwidth
// key, version 3 alone keeps detect mode 3, and version 4 takes the initial frequency where
// version 3 does not. A bandwidth of 0.5 is not accepted, so the default stays.
TEST_F(DatReaderTest, KeysDifferBetweenVersions) {
    const VersionCase cases[] = {
        {"bandwidth: 500000", "ORVEX Data File v2.0", 500000.0, 0, -1.0},
        {"bandwidth: 500000", "ORVEX Data File v3", 500000.0, 0, -1.0},
        {"bandwidth: 500000", "ORVEX Data File v4", 1000000.0, 0, -1.0},
        {"Bandwidth: 0.5", "ORVEX Data File v3", 1000000.0, 0, -1.0},
        {"Detect Mode: 3", "ORVEX Data File v2.0", 1000000.0, 0, -1.0},
        {"Detect Mode: 3", "ORVEX Data File v3", 1000000.0, 3, -1.0},
        {"Detect Mode: 3", "ORVEX Data File v4", 1000000.0, 0, -1.0},
        {"Initial Frequency: 150000", "ORVEX Data File v3", 1000000.0, 0, -1.0},
        {"Initial Frequency: 150000", "ORVEX Data File v4", 1000000.0, 0, 150000.0},
    };
    for (const VersionCase& c : cases) {
        SCOPED_TRACE(std::string(c.firstLine) + " / " + c.line);
        // The storage type is stated because versions 3 and 4 would otherwise take these 8 bytes
        // as int16 values.
        write("k.dat", datFile(c.firstLine, {c.line, "Data Points: 2", "Storage Type: float"},
                               bytesOf(std::vector<float>{1, 2})));
        ASSERT_EQ(read("k.dat"), 0);
        EXPECT_DOUBLE_EQ(record.bandwidth, c.bandwidth);
        EXPECT_EQ(record.detectMode, c.detectMode);
        EXPECT_DOUBLE_EQ(record.initialFrequency, c.initialFrequency);
    }
}

// Inside the block the sweep rate also becomes the second-order phase and the delay the
// first-order phase. An initial frequency in the block does not set lowFreq, unlike one outside
// it, so lowFreq stays at -1.
TEST_F(DatReaderTest, PhaseParameterBlockAddsConstantsInVersion4Only) {
    const std::vector<std::string> block = {"Optimized Sweep Rate: 0.5", // before the block: not taken
                                            "Phase Parameters:",
                                            "Optimized Sweep Rate:-125.5",
                                            "Optimized Delay:0.00123",
                                            "Optimized Constant:0.25",
                                            "Final Frequency:90000",
                                            "Initial Frequency:-40",
                                            "Initial Constant:0.5",
                                            "Detection BW:500000.7",
                                            "Use Phase Delay F:0",
                                            "Excite Duration:0.002",
                                            "",
                                            "Data Parameters:",
                                            "Data Points: 2",
                                            "Storage Type: float"};
    // Version 3 takes the optimized constant alone as zero-order phase, 0.25 rad = 14.3 degrees,
    // stored as 14. Version 4 adds the initial constant: 0.25 + 0.5 = 0.75 rad = 42.97 degrees,
    // stored as 43, so the degrees are rounded and not cut off. The excite duration is read in
    // version 4 and stays at -1 in version 3.
    struct Expect {
        const char* firstLine;
        double zero;
        int degrees;
        double exciteDuration;
    };
    for (const Expect& e :
         {Expect{"ORVEX Data File v3", 0.25, 14, -1.0}, Expect{"ORVEX Data File v4", 0.75, 43, 0.002}}) {
        SCOPED_TRACE(e.firstLine);
        write("p.dat", datFile(e.firstLine, block, bytesOf(std::vector<float>{1, 2})));
        ASSERT_EQ(read("p.dat"), 0);
        EXPECT_EQ(record.hasPhaseParameters, 1);
        EXPECT_DOUBLE_EQ(record.sweepRate, -125.5);
        EXPECT_DOUBLE_EQ(record.secondOrderPhase, -125.5);
        EXPECT_DOUBLE_EQ(record.phaseDelay, 0.00123);
        EXPECT_DOUBLE_EQ(record.firstOrderPhase, 0.00123);
        EXPECT_DOUBLE_EQ(record.optimizedConstant, 0.25);
        EXPECT_DOUBLE_EQ(record.initialConstant, 0.5);
        EXPECT_DOUBLE_EQ(record.zeroOrderPhase, e.zero);
        EXPECT_EQ(record.zeroOrderDegrees, e.degrees);
        EXPECT_DOUBLE_EQ(record.finalFrequency, 90000.0);
        EXPECT_DOUBLE_EQ(record.initialFrequency, -40.0); // taken unchanged inside the block
        EXPECT_DOUBLE_EQ(record.lowFreq, -1.0);
        // The header gives 500000.7; the fraction is dropped.
        EXPECT_DOUBLE_EQ(record.detectionBw, 500000.0);
        EXPECT_EQ(record.usePhaseDelayF, 0);
        EXPECT_DOUBLE_EQ(record.exciteDuration, e.exciteDuration);
    }
}

// The line "SED Data: none" contains the marker text but does not start with it, and the two
// versions judge such a line differently.
TEST_F(DatReaderTest, Version4HeaderEndsOnlyAtLineStartingWithDataMarker) {
    const std::vector<float> samples = {5, 6, 7};
    write("v4.dat", datFile("ORVEX Data File v4", {"Data Points: 3", "Storage Type: float", "SED Data: none"},
                            bytesOf(samples)));
    ASSERT_EQ(read("v4.dat"), 0);
    EXPECT_EQ(record.samples[2], 7.0f);

    // In version 3 the same line ends the header, so the real marker line is read as samples.
    write("v3.dat", datFile("ORVEX Data File v3", {"Data Points: 3", "Storage Type: float", "SED Data: none"},
                            bytesOf(samples)));
    // The read still succeeds: 3 floats need 12 bytes, and the real marker line adds 6 bytes to
    // the 12 of the block.
    ASSERT_EQ(read("v3.dat"), 0);
    // The first sample is now made of the four letters "Data", so it cannot be 5.
    EXPECT_NE(record.samples[0], 5.0f);
}

// Blocks of several megabytes (past the size at which the reader prepares the array's
// pages before reading into it) come back value for value in every storage type.
TEST_F(DatReaderTest, MegabyteBlocksAreReadValueForValue) {
    // 1048579 points make slightly more than 2 MiB of int16, 4 MiB of float32 or 8 MiB of float64.
    // The 3 extra points leave an uneven tail, so code that works in whole pages or chunks has to
    // handle a remainder.
    constexpr int n = (1 << 20) + 3;
    for (const int type : {kStorageFloat32, kStorageInt16, kStorageFloat64}) {
        SCOPED_TRACE(type);
        std::vector<float> expected(n);
        std::vector<double> wide;
        std::string block;
        if (type == kStorageInt16) {
            // 7919 is odd, so stepping by it modulo 65536 passes through all int16 values, and a
            // million points repeat them several times. The product exceeds 32 bits for large i;
            // the unsigned type makes it wrap in a defined way, and as 65536 divides 2^32 the
            // remainder stays right.
            std::vector<std::int16_t> raw(n);
            for (int i = 0; i < n; ++i)
                raw[i] = static_cast<std::int16_t>(
                    static_cast<int>((static_cast<unsigned>(i) * 7919u) % 65536u) - 32768);
            for (int i = 0; i < n; ++i)
                expected[i] = static_cast<float>(raw[i]) * 0.75f;
            block = bytesOf(raw);
        } else if (type == kStorageFloat64) {
            // Most of these doubles have no exact float32 form, so the samples are compared with
            // the narrowed values and data64 with the full ones.
            wide.resize(n);
            for (int i = 0; i < n; ++i)
                wide[i] = std::sin(0.001 * i) * 1.0e5 + 1.0 / (i + 1.0);
            for (int i = 0; i < n; ++i)
                expected[i] = static_cast<float>(wide[i]);
            block = bytesOf(wide);
        } else {
            for (int i = 0; i < n; ++i)
                expected[i] = static_cast<float>(std::cos(0.003 * i)) * static_cast<float>(i % 977);
            block = bytesOf(expected);
        }
        const char* storage = type == kStorageInt16 ? "int" : type == kStorageFloat64 ? "double" : "float";
        write("mb.dat", datFile("Trevalon Data File v4.00",
                                {"Data Points: " + std::to_string(n), std::string("Storage Type: ") + storage,
                                 "Voltage Scale: 0.75"},
                                block));
        ASSERT_EQ(read("mb.dat"), 0);
        ASSERT_EQ(record.samples.size(), static_cast<std::size_t>(n));
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), record.samples.data()));
        // The voltage scale of 0.75 in the header leaves both float storage types unchanged; the
        // expected int16 values alone contain it.
        if (type == kStorageFloat64) {
            ASSERT_EQ(record.data64.size(), static_cast<std::size_t>(n));
            EXPECT_TRUE(std::equal(wide.begin(), wide.end(), record.data64.data()));
        }
    }
}

// With this count the record is padded to a power of two: 16000000 acquired points become 16777216
// (2^24), so 777216 zeros follow the data. No storage type is given, so the block is int16,
// 32000000 bytes.
TEST_F(DatReaderTest, LargeCountStoresAcquiredValuesAndZeroFillsTheRest) {
    constexpr int acquired = 16000000;
    std::vector<std::int16_t> raw(acquired, 3);
    // A distinct last value marks the border between data and padding: -7 times the scale of 2
    // gives -14 at index 15999999, and the next sample has to be 0.
    raw.back() = -7;
    write("big.dat",
          datFile("ORVEX Data File v4", {"Data Points: 16000000", "Voltage Scale: 2"}, bytesOf(raw)));
    ASSERT_EQ(read("big.dat"), 0);
    EXPECT_EQ(record.pointCount, 16777216);
    EXPECT_EQ(record.acquiredCount, acquired);
    ASSERT_EQ(record.samples.size(), 16777216u);
    EXPECT_EQ(record.samples[0], 6.0f);
    EXPECT_EQ(record.samples[acquired - 1], -14.0f);
    EXPECT_EQ(record.samples[acquired], 0.0f);
    EXPECT_EQ(record.samples[16777215], 0.0f);
}

// A scale of 0 would turn all samples into zeros. The reader warns, uses 1 instead and still
// returns 0, so this message does not mean that the read failed.
TEST_F(DatReaderTest, ZeroVoltageScaleWarnsAndReadsWithScaleOne) {
    write("v.dat", datFile("ORVEX Data File v3", {"Data Points: 2", "Voltage Scale: 0"},
                           bytesOf(std::vector<std::int16_t>{10, -20})));
    ASSERT_EQ(read("v.dat"), 0);
    expectOneMessage(kVoltageScaleTitle, kVoltageScaleText);
    EXPECT_EQ(record.samples[0], 10.0f);
    EXPECT_EQ(record.samples[1], -20.0f);
}

// One file to be refused, with the title and text of the single message it has to cause.
struct Refusal {
    const char* name;
    std::string bytes;
    const char* title;
    const char* text;
};

// The cases separate a count that is absent or not positive, a count too large to accept, and a
// count that is acceptable but asks for more bytes than the file holds.
TEST_F(DatReaderTest, BadFilesAreRefusedWithTheirMessage) {
    // 16 bytes, exactly 4 float32 points. The truncated case keeps 13 of them, which is 3 whole
    // samples and one stray byte.
    const std::string four = bytesOf(std::vector<float>{1, 2, 3, 4});
    const Refusal cases[] = {
        {"no_marker", datFile("ORVEX Data File v4", {"Data Points: 4"}, "", "Data Parameters:"),
         kFileInputErrorTitle, kNoDataMarkerText},
        {"count_not_a_number",
         datFile("ORVEX Data File v3", {"Data Points: none", "Storage Type: float"}, four),
         kFileInputErrorTitle, kNoDataCountText},
        {"zero_count", datFile("ORVEX Data File v2.0", {"Data Points: 0"}, four), kFileInputErrorTitle,
         kNoDataCountText},
        {"negative_count", datFile("ORVEX Data File v4", {"Data Points: -4"}, four), kFileInputErrorTitle,
         kNoDataCountText},
        {"unknown_first_line", datFile("Some Other File", {"Data Points: 4"}, four), kFileInputErrorTitle,
         kNotValidFormatText},
        {"empty_file", "", kFileInputErrorTitle, kNotValidFormatText},
        {"truncated_block",
         datFile("ORVEX Data File v4", {"Data Points: 4", "Storage Type: float"}, four.substr(0, 13)),
         kFileInputErrorTitle, kTruncatedBlockText},
        {"absurd_count",
         datFile("ORVEX Data File v3", {"Data Points: 2147483647", "Storage Type: float"}, four),
         kFileInputErrorTitle, kCountTooLargeText},
        {"huge_count_digits", datFile("ORVEX Data File v2.0", {"Data Points: 99999999999999999999"}, four),
         kFileInputErrorTitle, kCountTooLargeText},
        {"count_beyond_file",
         datFile("ORVEX Data File v4", {"Data Points: 1000000", "Storage Type: int"}, four),
         kFileInputErrorTitle, kTruncatedBlockText},
        {"large_count_rule_short", datFile("ORVEX Data File v4", {"Data Points: 32000000"}, four),
         kFileInputErrorTitle, kTruncatedBlockText},
        {"walking_count_absurd",
         datFile("ORVEX Data File v4", {"Walking Calibration Regions = 100000", "Data Points: 1"}, four),
         kFileInputErrorTitle, kBadBlockCountText},
        {"walking_count_negative",
         datFile("ORVEX Data File v4", {"Walking Calibration Regions = -3", "Data Points: 1"}, four),
         kFileInputErrorTitle, kBadBlockCountText},
        {"comment_without_end", datFile("ORVEX Data File v3", {"Comment :", "text", "Data Points: 4"}, four),
         kFileInputErrorTitle, kNoDataMarkerText},
        {"sed_truncated",
         datFile("ORVEX Data File v3", {"Collection Mode: SED", "Data Points: 100", "Storage Type: float"},
                 four),
         kFileInputErrorTitle, kTruncatedBlockText},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        write("bad.dat", c.bytes);
        // This array stands for data loaded earlier. read() would discard it with the old record,
        // so the loop resets the record itself, puts the array in and calls the reader directly.
        const sig::FloatArray before = sig::FloatArray::zeros(3);
        record = SpectrumRecord{};
        record.samples = before;
        EXPECT_EQ(readOrvexData(folder / "bad.dat", record, settings, extras, sink), -1);
        expectOneMessage(c.title, c.text);
        // Checks identity and not just equal content: the record still has to share storage with
        // the array it was given before the refused read.
        EXPECT_TRUE(record.samples.sharesWith(before)) << "the arrays stay as they were";
        EXPECT_EQ(extras.phasingMode, 0);
    }
    // A file that does not exist gives the same message as one whose first line is not recognised.
    EXPECT_EQ(read("missing.dat"), -1);
    expectOneMessage(kFileInputErrorTitle, kNotValidFormatText);
}

// The format a read reports tells the caller what to do after it: ask for the detect
// mode of an unversioned file, end a quiet batch run for a file that is no data file.
TEST_F(DatReaderTest, TheFormatOfTheFileIsReported) {
    // A first line and the format it has to be recognised as. A version suffix such as ".1" or
    // ".00" does not change the format.
    struct Case {
        const char* firstLine;
        DataFileFormat format;
    };
    const std::string two = bytesOf(std::vector<float>{1, 2});
    const Case cases[] = {
        {"ORVEX Data File v2.0", DataFileFormat::Version20},
        {"ORVEX Data File v3.1", DataFileFormat::Version30},
        {"ORVEX SWIFT File", DataFileFormat::Version30},
        {"ORVEX Data File v4", DataFileFormat::Version40},
        {"Trevalon Data File v4.00", DataFileFormat::Version40},
        {"ORVEX Data File", DataFileFormat::Unversioned},
        {"Trevalon Frequency Datafile v1.1", DataFileFormat::Frequency},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firstLine);
        // The header carries both spellings of the count line and names the storage type, so one
        // set of lines serves all the first lines in the table.
        write("f.dat", datFile(c.firstLine, {"Data Points: 2", "Datacount: 2", "Storage Type: float"}, two));
        ASSERT_EQ(read("f.dat"), 0);
        EXPECT_EQ(extras.format, c.format);
        EXPECT_EQ(record.samples[1], 2.0f);
    }
    write("f.dat", "no data file\n");
    EXPECT_EQ(read("f.dat"), -1);
    // The format is set even though the read returned -1, so a caller can tell a foreign file from
    // a damaged data file.
    EXPECT_EQ(extras.format, DataFileFormat::NotDataFile);
    expectOneMessage(kFileInputErrorTitle, kNotValidFormatText);
    // A refusal after the first line keeps the format.
    write("f.dat", datFile("ORVEX Data File v4", {"Data Points: 0"}, two));
    EXPECT_EQ(read("f.dat"), -1);
    EXPECT_EQ(extras.format, DataFileFormat::Version40);
    expectOneMessage(kFileInputErrorTitle, kNoDataCountText);
}

TEST_F(DatReaderTest, ContainersAreCheckedBeforeTheyAreUnpacked) {
    // TEMP gets a folder of its own here, so that is_empty can prove that a refused container left
    // nothing unpacked.
    const std::string temp = folder / "temp";
    std::filesystem::create_directory(temp);
    settings.tempFolder = temp;
    settings.zipEnabled = 1;
    // The containers are ready-made fixtures in the test data directory, not built by the test,
    // and the expected messages contain their full path.
    const std::string data = QV_TEST_DATA;

    // An entry whose sizes are in its zip64 field (as archivers write entries of 2 GiB
    // and more) is read with its true sizes.
    ASSERT_EQ(readOrvexData(data + "/container_zip64_sizes.dat.Z", record, settings, extras, sink), 0);
    EXPECT_EQ(record.pointCount, 4);
    EXPECT_EQ(record.samples[3], 4.0f);

    // Too large to be a data file, or more than the TEMP folder can take: refused with
    // the reason, and nothing is left in TEMP.
    const struct {
        // The second field is the free space the reader is made to see. With nullopt the override
        // stays off, so that refusal has to come from the declared size alone; 75 bytes are too
        // few for the container that was read successfully above.
        const char* fixture;
        std::optional<std::uint64_t> freeBytes;
        std::string text;
    } cases[] = {
        {"container_declares_3gib.dat.Z", std::nullopt,
         "Cannot unzip " + data +
             "/container_declares_3gib.dat.Z: it unpacks to more than the largest data file the program "
             "reads."},
        {"container_zip64_sizes.dat.Z", 75,
         "Cannot unzip " + data + "/container_zip64_sizes.dat.Z: not enough free space in the TEMP folder " +
             temp + "."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        os::overrideFreeSpace(c.freeBytes);
        EXPECT_EQ(readOrvexData(data + "/" + c.fixture, record, settings, extras, sink), -1);
        // The override is not tied to an object that would end it, so it is taken back directly
        // after the read; otherwise later reads would see 75 free bytes too.
        os::overrideFreeSpace(std::nullopt);
        expectOneMessage(kUnzipErrorTitle, c.text);
        EXPECT_TRUE(std::filesystem::is_empty(temp));
    }
}

// The same bytes fail in two ways: as a container that does not unpack, with the unzip message,
// and, with zip handling off, as a plain file whose first line is not recognised.
TEST_F(DatReaderTest, ContainerFailures) {
    settings.tempFolder = folder.path();
    write("run.dat.Z", "this is no zip archive");
    settings.zipEnabled = 1;
    EXPECT_EQ(read("run.dat.Z"), -1);
    expectOneMessage(kUnzipErrorTitle, kUnzipErrorText);
    EXPECT_EQ(extras.format, DataFileFormat::None) << "a container that does not unpack is not judged";
    // With ".Z" handling off the container is read as it is and has no magic.
    settings.zipEnabled = 0;
    EXPECT_EQ(read("run.dat.Z"), -1);
    expectOneMessage(kFileInputErrorTitle, kNotValidFormatText);
    // TEMP is the scratch folder, so a count of 1 means that neither attempt left a file beside
    // "run.dat.Z".
    EXPECT_EQ(folder.entryCount(), 1u);
}

// The comment and the stored phase come back beside the record, also from a file whose
// read fails after them (the caller shows what was read up to the failure).
TEST_F(DatReaderTest, CommentAndStoredPhaseComeBackBesideTheRecord) {
    // The comment lines are joined without a separator and the empty line adds nothing, so the
    // space after "First part," has to come from the line itself. There is no "Data Points" line:
    // the count of 2 comes from "Phased_Datacount".
    const std::vector<std::string> header = {"Comment :",
                                             "First part, ",
                                             "",
                                             "second part.",
                                             "end of comment",
                                             "Phased_Zero=0.5",
                                             "Phased_First=0.00123",
                                             "Phased_Intercept=42",
                                             "Phased_Datacount=2",
                                             "Storage Type: float"};
    // The block holds one float, 4 bytes, while the count of 2 needs 8. The read therefore fails
    // after the header was taken, which is the state the extras are checked in.
    write("c.dat", datFile("ORVEX Data File v3", header, bytesOf(std::vector<float>{1})));
    ASSERT_EQ(read("c.dat"), -1);
    expectOneMessage(kFileInputErrorTitle, kTruncatedBlockText);
    ASSERT_TRUE(extras.comment.has_value());
    EXPECT_EQ(*extras.comment, "First part, second part.");
    EXPECT_EQ(extras.phasedZero, 0.5);
    EXPECT_EQ(extras.phasedFirst, 0.00123);
    EXPECT_EQ(extras.phasedIntercept, 42);

    // Version 2.0 takes none of them; a comment without its end is not kept.
    write("c.dat", datFile("ORVEX Data File v2.0", {"Phased_Zero=0.5", "Data Points: 1"},
                           bytesOf(std::vector<float>{1})));
    ASSERT_EQ(read("c.dat"), 0);
    // The previous read set this value and the fixture does not clear the extras, so an empty
    // value shows that the reader starts each read with fresh ones.
    EXPECT_FALSE(extras.phasedZero.has_value());
    write("c.dat", datFile("ORVEX Data File v4", {"Comment :", "words", "Data Points: 1"}, ""));
    EXPECT_EQ(read("c.dat"), -1);
    expectOneMessage(kFileInputErrorTitle, kNoDataMarkerText);
    EXPECT_FALSE(extras.comment.has_value());
}

TEST_F(DatReaderTest, WalkingBlockOfATransientGivesRegionsWithCalibrantMasses) {
    // Each row is one region of four doubles in file order: term A, upper calibrant frequency,
    // term B, lower calibrant frequency.
    const std::vector<double> regions = {1.0e8, 300000.0, -2.0e9, 200000.0,
                                         1.1e8, 200000.0, -2.1e9, 100000.0};
    // The header is put together by hand because the region doubles are binary and stand between
    // header lines, directly after the line with the region count. The text goes on with a line
    // end after them.
    const std::string header =
        "Trevalon Data File v4.00\nTrap Voltage: -2\nWalking Calibration Number of Terms = 2\n"
        "Walking Calibration Regions = 2\n";
    write("w.dat", header + bytesOf(regions) + "\nData Points: 2\nStorage Type: float\nData:\n" +
                       bytesOf(std::vector<float>{1, 2}));
    ASSERT_EQ(read("w.dat"), 0);
    ASSERT_EQ(record.walkRegionCount, 2);
    EXPECT_EQ(record.walkRegionCountCopy, 2);
    EXPECT_EQ(record.walkTerms, 2);
    ASSERT_EQ(record.walkRegions.size(), 2u);
    const WalkingCalRegion& r = record.walkRegions[1];
    EXPECT_EQ(r.termA, 1.1e8);
    EXPECT_EQ(r.freq1, 200000.0);
    EXPECT_EQ(r.termB, -2.1e9);
    EXPECT_EQ(r.freq2, 100000.0);
    EXPECT_EQ(r.calIndex1, -1);
    EXPECT_EQ(r.terms, 2);
    // The masses are not in the file; they follow from the region's terms and the absolute trap
    // voltage, 2 for the -2 in the header. Here (-2.1e9 * 2 / 200000 + 1.1e8) / 200000 = 549.895,
    // and at 100000 Hz the same law gives 1099.58.
    EXPECT_DOUBLE_EQ(r.mz1, (r.termB * 2.0 / r.freq1 + r.termA) / r.freq1);
    EXPECT_DOUBLE_EQ(r.mz2, (r.termB * 2.0 / r.freq2 + r.termA) / r.freq2);
    // The regions are loaded, yet the calibration type stays two-term: their presence in a
    // transient does not select the walking law.
    EXPECT_EQ(record.calType, kCalTwoTerm);
}

// The return value is the length of the line without its end, CRLF or LF, and the skipped count is
// the number of empty lines passed before it. Two stand before "first" and three before "second".
TEST(GetNextLine, SkipsEmptyLinesAndAcceptsBothLineEnds) {
    fixture::ScratchFolder folder;
    writeBytes(folder / "lines.txt", "\r\n\nfirst\r\n\n\n\nsecond\nlast");
    hdr::FileHandle file = hdr::openForReading(folder / "lines.txt");
    ASSERT_TRUE(file);
    std::string line;
    int skipped = -1;
    EXPECT_EQ(Get_Next_LineExt(file.get(), line, skipped), 5);
    EXPECT_EQ(line, "first");
    EXPECT_EQ(skipped, 2);
    EXPECT_EQ(Get_Next_LineExt(file.get(), line, skipped), 6);
    EXPECT_EQ(line, "second");
    EXPECT_EQ(skipped, 3);
    // "last" has no line end and still counts as a full line; the end of the file is reported by
    // the call after it.
    EXPECT_EQ(Get_Next_Line(file.get(), line), 4);
    EXPECT_EQ(line, "last");
    EXPECT_EQ(Get_Next_Line(file.get(), line), hdr::kEndOfFile);
}

// Parsing skips leading blanks and stops at the first character that does not fit, so "-42abc"
// gives -42 and "x42" gives 0. Integers beyond the int range are held at its limits, whereas a
// real that overflows or is not a number becomes 0.
TEST(HeaderValues, NumbersAreReadInTheCLocaleAndHeldInRange) {
    EXPECT_EQ(hdr::parseInt("  -42abc"), -42);
    EXPECT_EQ(hdr::parseInt("x42"), 0);
    EXPECT_EQ(hdr::parseInt("99999999999999"), 2147483647);
    // The smallest int is written as a difference because 2147483648 alone does not fit an int
    // literal.
    EXPECT_EQ(hdr::parseInt("-99999999999999"), -2147483647 - 1);
    // The comma ends the number and is not taken as a decimal sign: 1.5e3 is read and ",7" is
    // left.
    EXPECT_DOUBLE_EQ(hdr::parseReal(" 1.5e3,7"), 1500.0);
    EXPECT_DOUBLE_EQ(hdr::parseReal("-.25"), -0.25);
    EXPECT_DOUBLE_EQ(hdr::parseReal("1e999"), 0.0);
    EXPECT_DOUBLE_EQ(hdr::parseReal("nan"), 0.0);
    // An exponent without digits is ignored, so the part before it still counts.
    EXPECT_DOUBLE_EQ(hdr::parseReal("2e"), 2.0);
    // Converting NaN or an out-of-range double to int is undefined in C++, so roundToInt has to
    // settle both cases itself: 0 for NaN and the int limit for 1e300.
    EXPECT_EQ(hdr::roundToInt(std::nan("")), 0);
    EXPECT_EQ(hdr::roundToInt(1e300), 2147483647);
}

} // namespace
