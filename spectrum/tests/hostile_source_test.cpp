// Sources that are no files to read (a FIFO, a link to /dev/zero, a folder, a 2 GB sparse
// file), given to Change Calibration, its Odyssey twin, the Odyssey reader and the re-phasing
// reader: each is refused at once with the file and the true cause, and a missing file keeps
// the program's own words. And the bounded copies of a source's header.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "platform/os/testing.h"
#include "spectrum/calibration_copy.h"
#include "spectrum/dat_reader.h"
#include "spectrum/freq_files.h"
#include "spectrum/header_copy.h"
#include "spectrum/header_text.h"
#include "spectrum/odyssey_file.h"
#include "spectrum/process_data.h"
#include "spectrum/rephase_output.h"
#include "spectrum/report_sink.h"
#include "spectrum/trevalon_reader.h"

namespace {

namespace fs = std::filesystem;

struct Expected {
    std::string title;
    std::string text;
};

// One message, as expected, and no copy left.
void expectRefused(const RecordingSink& sink, const Expected& want, const std::string& copy) {
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_EQ(sink.messages[0].title, want.title);
    EXPECT_EQ(sink.messages[0].text, want.text);
    EXPECT_FALSE(fs::exists(copy));
}

class HostileSource : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(files.ok());
        settings.zipEnabled = 0;
        settings.tempFolder = files.folder();
    }
    std::string refusal(const std::string& path) const {
        return "Could not read the file " + path + ": Not a regular file";
    }
    os::testing::HostileFiles files{"qv-hostile-source"};
    ReaderSettings settings;
};

TEST_F(HostileSource, ChangeCalibrationNamesTheCause) {
    const std::string copy = files / "copy.new";
    for (const auto& file : files.notRegular()) {
        SCOPED_TRACE(file.name);
        RecordingSink dat;
        EXPECT_EQ(changeOrvexCalibration(file.path, copy, 1.0, 2.0, settings, dat), -1);
        expectRefused(
            dat, {"File Input Error", "Not Valid ORVEX Data File Format\n" + file.path + ": " + file.cause},
            copy);
        RecordingSink odyssey;
        EXPECT_EQ(changeOdysseyCalibration(file.path, copy, 1.0, 2.0, settings, odyssey), -1);
        expectRefused(odyssey, {"Error", refusal(file.path)}, copy);
    }
    // A 2 GB file of nothing is no data file: its first line is read as far as the line cap.
    const std::string huge = files.oversized().path;
    RecordingSink dat;
    EXPECT_EQ(changeOrvexCalibration(huge, copy, 1.0, 2.0, settings, dat), -1);
    expectRefused(dat, {"File Input Error", "Not Valid ORVEX Data File Format"}, copy);
    RecordingSink odyssey;
    EXPECT_EQ(changeOdysseyCalibration(huge, copy, 1.0, 2.0, settings, odyssey), -1);
    expectRefused(odyssey, {"Open Odyssey File Error", "This is NOT an Odyssey Data File"}, copy);
    // A missing source keeps the program's words.
    const std::string missing = files / "missing.dat";
    RecordingSink gone;
    EXPECT_EQ(changeOrvexCalibration(missing, copy, 1.0, 2.0, settings, gone), -1);
    expectRefused(gone, {"File Input Error", "Not Valid ORVEX Data File Format"}, copy);
    RecordingSink goneOdyssey;
    EXPECT_EQ(changeOdysseyCalibration(missing, copy, 1.0, 2.0, settings, goneOdyssey), -1);
    expectRefused(goneOdyssey, {"Error", "Can not find the file!"}, copy);
}

TEST_F(HostileSource, ReadersNameTheCauseAndKeepTheirWordsForAMissingFile) {
    auto cases = files.notRegular();
    cases.push_back({"a missing file", files / "missing.dat", nullptr});
    for (const auto& file : cases) {
        SCOPED_TRACE(file.name);
        const bool missing = file.cause == nullptr;
        RecordingSink odyssey;
        SpectrumRecord record;
        EXPECT_EQ(readOdysseyData(file.path, record, settings, odyssey), -1);
        ASSERT_EQ(odyssey.messages.size(), 1u);
        EXPECT_EQ(odyssey.messages[0].title, "Error");
        EXPECT_EQ(odyssey.messages[0].text, missing ? "Can not find the file!" : refusal(file.path));
        RecordingSink trevalon;
        ProcessData data;
        EXPECT_EQ(OpenTrevalonFile(file.path, data, 0, trevalon), -1);
        ASSERT_EQ(trevalon.messages.size(), 1u);
        EXPECT_EQ(trevalon.messages[0].title, "File Input Error");
        EXPECT_EQ(trevalon.messages[0].text, missing ? "No Data Marker Found" : refusal(file.path));
        // The data-file reader: its format message, and the file and the true cause of one
        // that is there.
        RecordingSink dat;
        DataFileExtras extras;
        EXPECT_EQ(readOrvexData(file.path, record, settings, extras, dat), -1);
        ASSERT_EQ(dat.messages.size(), 1u);
        EXPECT_EQ(dat.messages[0].title, "File Input Error");
        EXPECT_EQ(dat.messages[0].text,
                  missing ? std::string("Not Valid ORVEX Data File Format")
                          : "Not Valid ORVEX Data File Format\n" + file.path + ": " + file.cause);
    }
}

// A header line is read to its line end only up to the raw line cap: a 2 GB file of zeros
// without one is refused after 16 MiB, as having no header, and a long but reasonable line is
// read whole, its first kMaxLineLength bytes kept. The readers that scan a header for a marker
// (the re-phasing reader here) so say "No Data Marker Found" at once.
TEST_F(HostileSource, AHeaderLineWithoutEndIsReadOnlyUpToTheRawLineCap) {
    const std::string sparse = files.oversized().path;
    hdr::FileHandle zeros = hdr::openForReading(sparse);
    ASSERT_TRUE(zeros);
    std::string line;
    EXPECT_EQ(hdr::readRawLine(zeros.get(), line), hdr::kReadError);
    EXPECT_LE(std::ftell(zeros.get()), static_cast<long>(hdr::kMaxRawLineBytes) + 1);

    const std::string longLine = (files / "long.dat");
    {
        std::FILE* out = std::fopen(longLine.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        const std::string text(std::size_t{1} << 20, 'x');
        std::fwrite(text.data(), 1, text.size(), out);
        std::fputs("\r\nData:\n", out);
        std::fclose(out);
    }
    hdr::FileHandle lines = hdr::openForReading(longLine);
    ASSERT_TRUE(lines);
    EXPECT_EQ(hdr::readRawLine(lines.get(), line), static_cast<int>(hdr::kMaxLineLength));
    EXPECT_EQ(hdr::readRawLine(lines.get(), line), 5);
    EXPECT_EQ(line, "Data:");

    RecordingSink trevalon;
    ProcessData data;
    EXPECT_EQ(OpenTrevalonFile(sparse, data, 0, trevalon), -1);
    ASSERT_EQ(trevalon.messages.size(), 1u);
    EXPECT_EQ(trevalon.messages[0].text, "No Data Marker Found");
}

// A header line longer than the line cap is read and copied in pieces: the copy is byte for
// byte. A header that runs on past the header cap without a marker has none.
TEST_F(HostileSource, ChangeCalibrationReadsHeadersUnderItsCaps) {
    const std::string comment = "Comment: " + std::string(3 * kMaxHeaderLineBytes + 17, 'c') + "\r\n";
    const std::string block(8, '\x01');
    const std::string source =
        "ORVEX Data File v4.0\r\n" + comment + "Source Coeff0: 1\r\nData Points: 2\r\nData:\r\n" + block;
    const std::string path = files / "long.dat";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(source.data(), 1, source.size(), f);
    std::fclose(f);
    RecordingSink sink;
    ASSERT_EQ(changeOrvexCalibration(path, path + ".new", 3.0, 4.0, settings, sink), 0);
    EXPECT_EQ(os::testing::readAll(path + ".new"), "ORVEX Data File v4.0\r\n" + comment +
                                                       "Source Coeff0:3\r\nData Points: 2\r\nData:\r\n" +
                                                       block);

    // The magic line and then zeros to 2 GB: no line end and no marker within the cap.
    const std::string endless = files / "endless.dat";
    f = std::fopen(endless.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("ORVEX Data File v4.0\r\n", f);
    std::fclose(f);
    ASSERT_EQ(truncate(endless.c_str(), off_t{2} << 30), 0);
    RecordingSink noMarker;
    EXPECT_EQ(changeOrvexCalibration(endless, endless + ".new", 3.0, 4.0, settings, noMarker), -1);
    expectRefused(noMarker, {"File Input Error", "No Data Marker Found"}, endless + ".new");
}

using FileHandle = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

FileHandle sourceOf(const std::string& text) {
    FileHandle file(std::tmpfile(), &std::fclose);
    std::fwrite(text.data(), 1, text.size(), file.get());
    std::rewind(file.get());
    return file;
}

// Both copies of a previous header go through the one bounded copy: the lines they copy, and
// a write that fails is reported, not taken for a copy.
TEST(SourceHeaderCopy, CopiesItsLinesAndReportsAFailedWrite) {
    const std::string header = "\nORVEX Data File v4.0\nA: 1\r\n\r\nRephased: 1\nB: 2\nData:\nxx";
    struct Case {
        const char* name;
        int (*copy)(std::FILE*, std::FILE*);
        std::string copied;
    };
    const Case cases[] = {
        {"CopyExperimentScript", [](std::FILE* s, std::FILE* o) { return CopyExperimentScript(s, o, 0); },
         "ORVEX Data File v4.0\r\nA: 1\r\n\r\nRephased: 1\r\n"},
        {"CopyExperimentScript_RP", [](std::FILE* s, std::FILE* o) { return CopyExperimentScript_RP(s, o); },
         "ORVEX Data File v4.0\r\nA: 1\r\n\r\nRephased: 1\r\nB: 2\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileHandle out(std::tmpfile(), &std::fclose);
        EXPECT_EQ(c.copy(sourceOf(header).get(), out.get()), 0);
        std::rewind(out.get());
        std::string written(256, '\0');
        written.resize(std::fread(written.data(), 1, written.size(), out.get()));
        EXPECT_EQ(written, c.copied);

        FileHandle full(std::fopen("/dev/full", "wb"), &std::fclose);
        ASSERT_NE(full, nullptr);
        EXPECT_EQ(c.copy(sourceOf(header).get(), full.get()), -1);
    }
}

TEST(SourceHeaderCopy, AHeaderWithoutEndIsReadOnlyUpToTheCap) {
    os::testing::HostileFiles files("qv-header-copy");
    ASSERT_TRUE(files.ok());
    FileHandle source(std::fopen(files.oversized().path.c_str(), "rb"), &std::fclose);
    ASSERT_NE(source, nullptr);
    FileHandle out(std::tmpfile(), &std::fclose);
    EXPECT_EQ(copySourceHeader(source.get(), out.get()), HeaderCopyEnd::TooLong);
    EXPECT_EQ(ftello(source.get()), static_cast<off_t>(kMaxHeaderCopyBytes));
    EXPECT_EQ(ftello(out.get()), 0);
}

} // namespace
