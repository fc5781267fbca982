/*
 * Checks that a calibration change writes a new file with the new terms and leaves the source
 * bytes as they were. The fixture supplies a scratch folder and reader settings with zip handling
 * off. The copy tests write a source file there, run the change with kA and kB, then compare the
 * copy's bytes or read the copy back through the ordinary reader. Results are judged on the return
 * value (0 or -1), on the messages gathered by a RecordingSink, and on which files exist
 * afterwards.
 */
#include <gtest/gtest.h>

#include "spectrum/calibration_copy.h"
#include "spectrum/dat_reader.h"
#include "spectrum/odyssey_file.h"
#include "spectrum/zip_container.h"

#include "spectrum/tests/vendor_file_fixture.h"

namespace {

namespace fs = std::filesystem;

// Both terms have a short decimal form that reads back to the same double, so the tests can
// compare header text and record values exactly, without a tolerance.
constexpr double kA = 47536770.867829;
constexpr double kB = -3379711463.376564;

class CalibrationCopyTest : public ::testing::Test {
protected:
    // TEMP is the scratch folder itself, so unpacked leftovers would show up in its entry count.
    // The container test switches zip handling on for itself.
    void SetUp() override {
        settings.zipEnabled = 0;
        settings.zipToolPath.clear();
        settings.tempFolder = folder.path();
    }
    std::string write(const std::string& name, const std::string& bytes) {
        const std::string path = folder / name;
        fixture::writeBytes(path, bytes);
        return path;
    }
    fixture::ScratchFolder folder;
    ReaderSettings settings;
};

// Gives n float32 samples as raw bytes, 4 bytes per sample, so blockOf(2) is an 8-byte block.
std::string blockOf(std::size_t n) {
    return fixture::bytesOf(fixture::rampSamples(n));
}

// The limit is 1e-5, inclusive, and is tested on each term's signed value: -3.0e9 does not count
// despite its size. The terms are not added together either, since 9e-6 twice is refused although
// the sum is 1.8e-5.
TEST(CalibrationTerms, RunStartsOnlyWithATermOfAtLeastTheMinimum) {
    EXPECT_FALSE(calibrationTermsGiven(0.0, -3.0e9));
    EXPECT_FALSE(calibrationTermsGiven(0.0, 0.0));
    EXPECT_FALSE(calibrationTermsGiven(9e-6, 9e-6));
    EXPECT_TRUE(calibrationTermsGiven(1e-5, -3.0e9));
    EXPECT_TRUE(calibrationTermsGiven(-1.0, 1e-5));
}

// The rewritten header holds the terms as text, so a digit lost here would change the calibration
// of the copy.
TEST(CalibrationTerms, ShortestDecimalReadsBackExactly) {
    for (double v : {kA, kB, 0.1, 1.0e8, -2.5e-7, 123456789.123456789}) {
        const std::string text = shortestDecimal(v);
        EXPECT_EQ(hdr::parseReal(text), v) << text;
    }
    EXPECT_EQ(shortestDecimal(kA), "47536770.867829");
    EXPECT_EQ(shortestDecimal(kB), "-3379711463.376564");
}

// The coefficient keys match in any letter case and are written back in one spelling, the rest of
// the old line is dropped, and a repeated key is rewritten at both places. The empty first line
// and the CRLF ends survive. The data stops after 16 points of 4 bytes, 64 bytes in all, which is
// why "trailing bytes" is missing from the copy.
TEST_F(CalibrationCopyTest, HeaderLinesRewrittenAndDataCopiedByteForByte) {
    const std::string block = blockOf(16);
    const std::string source = "\r\nORVEX Data File v4.0\r\n"
                               "Source Coeff0: 1.5 old text\r\n"
                               "Data Points: 16\r\n"
                               "source coeff1: -2\r\n"
                               "Source Coeff0: 7\r\n"
                               "\r\n"
                               "Data:\r\n" +
                               block + "trailing bytes";
    const std::string path = write("run.dat", source);
    RecordingSink sink;
    ASSERT_EQ(changeOrvexCalibration(path, path + ".new", kA, kB, settings, sink), 0);
    EXPECT_TRUE(sink.messages.empty());
    const std::string copy = fixture::readBytes(path + ".new");
    EXPECT_EQ(copy, "\r\nORVEX Data File v4.0\r\n"
                    "Source Coeff0:47536770.867829\r\n"
                    "Data Points: 16\r\n"
                    "Source Coeff1:-3379711463.376564\r\n"
                    "Source Coeff0:47536770.867829\r\n"
                    "\r\n"
                    "Data:\r\n" +
                        block);
    EXPECT_EQ(fixture::readBytes(path), source) << "the source is never modified";
}

// Exact equality holds here because the terms pass through their shortest exact decimals on the
// way into the header and back.
TEST_F(CalibrationCopyTest, CopyReadsBackWithTheNewTerms) {
    const std::string path = write("run.dat", fixture::datFile("ORVEX Data File v4.0",
                                                               {"Data Points: 8", "Bandwidth: 1000000",
                                                                "Source Coeff0: 1", "Source Coeff1: 2"},
                                                               blockOf(8)));
    RecordingSink sink;
    ASSERT_EQ(changeOrvexCalibration(path, path + ".new", kA, kB, settings, sink), 0);
    SpectrumRecord record;
    DataFileExtras extras;
    ASSERT_EQ(readOrvexData(path + ".new", record, settings, extras, sink), 0);
    EXPECT_EQ(record.calA, kA);
    EXPECT_EQ(record.calB, kB);
    EXPECT_EQ(record.pointCount, 8);
}

// Data not laid out as "Data Points:" float32 values keep everything after the marker.
TEST_F(CalibrationCopyTest, OtherDataLayoutsKeepEverythingAfterTheMarker) {
    // The tail contains a second marker line and more than the 16 bytes that 4 float32 points
    // would take. A copy that cut the data by the count, or looked for the marker again, would
    // lose part of it.
    const std::string tail = blockOf(8) + "\nData:\n" + blockOf(8) + "more";
    const std::vector<std::pair<const char*, std::string>> lines = {
        {"int16 storage", "Storage Type: int"},
        {"float64 storage", "Storage Type: double"},
        {"several scans", "expcount: 3"},
        {"SED set", "Collection Mode: SED"},
        {"large count", "Data Points: 16000000"}};
    for (const auto& [what, line] : lines) {
        SCOPED_TRACE(what);
        const std::string header = "ORVEX Data File v4.0\nData Points: 4\n" + line + "\nData:\n";
        const std::string path = write("layout.dat", header + tail);
        RecordingSink sink;
        ASSERT_EQ(changeOrvexCalibration(path, path + ".new", kA, kB, settings, sink), 0);
        const std::string copy = fixture::readBytes(path + ".new");
        // The sizes are unsigned, so a copy shorter than the tail would make the subtraction below
        // wrap around; the test has to stop first.
        ASSERT_GE(copy.size(), tail.size());
        EXPECT_EQ(copy.substr(copy.size() - tail.size()), tail);
    }
}

// A refused change returns -1, reports exactly one message and creates no file. In the "short
// block" case 20 points need 80 bytes and 8 are present.
TEST_F(CalibrationCopyTest, RefusalsLeaveNoCopy) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"not a data file", "Something else\nData Points: 2\nData:\n" + blockOf(2),
         "Not Valid ORVEX Data File Format"},
        {"no marker", "Trevalon Data File v4\nData Points: 2\n", "No Data Marker Found"},
        {"no count", "ORVEX SWIFT File\nData:\n" + blockOf(2), "No Data Count Specified"},
        {"short block", "ORVEX Data File v3\nData Points: 20\nData:\n" + blockOf(2),
         "Data Block Shorter Than Data Count"},
    };
    // The cases share one source name and one copy name, so a copy left behind by one case would
    // also fail the next. The sink is new for each case, which keeps the message count at 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = write("bad.dat", c.bytes);
        RecordingSink sink;
        EXPECT_EQ(changeOrvexCalibration(path, path + ".new", kA, kB, settings, sink), -1);
        ASSERT_EQ(sink.messages.size(), 1u);
        EXPECT_EQ(sink.messages[0].title, "File Input Error");
        EXPECT_EQ(sink.messages[0].text, c.text);
        EXPECT_FALSE(fs::exists(path + ".new"));
        EXPECT_EQ(fixture::readBytes(path), c.bytes);
    }
}

// Source and target are the same path, so writing the target would destroy the input; the
// unchanged bytes show that the refusal comes before any write.
TEST_F(CalibrationCopyTest, CopyOverItsOwnSourceIsRefused) {
    const std::string bytes = fixture::datFile("ORVEX Data File v4.0", {"Data Points: 2"}, blockOf(2));
    const std::string path = write("same.dat", bytes);
    RecordingSink sink;
    EXPECT_EQ(changeOrvexCalibration(path, path, kA, kB, settings, sink), -1);
    EXPECT_EQ(fixture::readBytes(path), bytes);
}

TEST_F(CalibrationCopyTest, ContainerSourceGivesTheContainerOfItsNewCopy) {
    const std::string block = blockOf(4);
    const std::string path =
        write("run", fixture::datFile("ORVEX Data File v4.0", {"Data Points: 4", "Source Coeff0: 1"}, block));
    // The archive is named after the file with ".Z" added. The plain file is then removed so that
    // the change has nothing but the container to read.
    ASSERT_EQ(zip1(path, folder.path()), 0);
    fs::remove(path);
    settings.zipEnabled = 1;
    const std::string archive = path + ".Z";
    const std::string archiveBytes = fixture::readBytes(archive);
    RecordingSink sink;
    // The requested name is "run.Z.new", but the result is "run.new.Z": the suffix goes on the
    // unpacked name and the container extension comes last.
    ASSERT_EQ(changeOrvexCalibration(archive, archive + ".new", kA, kB, settings, sink), 0);
    EXPECT_TRUE(sink.messages.empty());
    EXPECT_FALSE(fs::exists(archive + ".new"));
    EXPECT_FALSE(fs::exists(folder / "run.new")) << "the unpacked copy is removed";
    ASSERT_TRUE(fs::exists(folder / "run.new.Z"));
    EXPECT_EQ(fixture::readBytes(archive), archiveBytes);
    ASSERT_EQ(unzip1(folder / "run.new.Z", folder.path(), "check"), 0);
    const std::string copy = fixture::readBytes(folder / "check");
    EXPECT_NE(copy.find("Source Coeff0:47536770.867829\n"), std::string::npos);
    EXPECT_EQ(copy.substr(copy.size() - block.size()), block);
    // The folder holds the source container, its copy's container and the check file only.
    EXPECT_EQ(folder.entryCount(), 3u);
}

// The source holds type 3 and five coefficients of 9. After the change the type is two-term, the
// first two coefficients are the new terms and C and E read as 0, so no old value mixes with the
// new law.
TEST_F(CalibrationCopyTest, OdysseyTwinSetsTypeAndCoefficients) {
    fixture::OdysseyFile file;
    file.data = fixture::OdysseyFile::samples({1.0f, 2.0f});
    file.params = {fixture::odysseyInt("Calib_Type", 3), fixture::odysseyCalibration({9, 9, 9, 9, 9})};
    const std::string bytes = file.build();
    const std::string path = write("run.odyssey", bytes);
    RecordingSink sink;
    ASSERT_EQ(changeOdysseyCalibration(path, path + ".new", kA, kB, settings, sink), 0);
    EXPECT_EQ(fixture::readBytes(path), bytes);
    SpectrumRecord record;
    ASSERT_EQ(readOdysseyData(path + ".new", record, settings, sink), 0);
    EXPECT_EQ(record.calType, kCalTwoTerm);
    EXPECT_EQ(record.calA, kA);
    EXPECT_EQ(record.calB, kB);
    EXPECT_EQ(record.calC, 0.0);
    EXPECT_EQ(record.calE, 0.0);
    EXPECT_EQ(record.samples[1], 2.0f);

    const std::string notOdyssey = write("plain.odyssey", "plain text");
    // The same sink is used again, hence the check on its last message.
    EXPECT_EQ(changeOdysseyCalibration(notOdyssey, notOdyssey + ".new", kA, kB, settings, sink), -1);
    EXPECT_EQ(sink.messages.back().text, "This is NOT an Odyssey Data File");
    EXPECT_FALSE(fs::exists(notOdyssey + ".new"));
}

} // namespace
