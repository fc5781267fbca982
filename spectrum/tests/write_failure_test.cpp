// Every writer of the program's data files, on a disk that is full or read-only: the message
// names the file and the cause, the old file stays byte for byte, and no temporary is left.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/os/atomic_file.h"
#include "platform/os/testing.h"
#include "spectrum/calibration_copy.h"
#include "spectrum/dat_reader.h"
#include "spectrum/dat_writer.h"
#include "spectrum/file_write_result.h"
#include "spectrum/freq_files.h"
#include "spectrum/phase_block.h"
#include "spectrum/raw_export.h"
#include "spectrum/report_sink.h"
#include "spectrum/tests/data_file_fixture.h"

namespace {

namespace fs = std::filesystem;
using fixture::bytesOf;
using fixture::datFile;
using fixture::readBytes;
using fixture::writeBytes;

std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

// What a writer reports: the title and text of the message the user would see.
struct Shown {
    std::string title;
    std::string text;
};

Shown shownBy(const FileWriteResult& result) {
    return {result.title, result.text};
}

// A writer that returns only a status: the command shows the program's write-failure
// message with the cause the write left.
Shown shownByStatus(int status, const std::string& path) {
    if (status == 0)
        return {};
    return {kFileWriteErrorTitle, fileWriteErrorText(path, os::lastWriteFailureCause())};
}

TEST(WriterFailures, EveryWriterNamesThePathAndTheCauseAndKeepsTheOldFile) {
    fixture::ScratchFolder folder;
    const std::string source = folder / "run.dat";
    const std::size_t points = 32768; // more than a stream buffers before it writes
    writeBytes(source, datFile("Trevalon Data File v4.00", {"Data Points: " + std::to_string(points)},
                               bytesOf(fixture::rampSamples(points)), "Data:", "\r\n"));
    ReaderSettings settings;
    settings.tempFolder = folder.path();
    SpectrumRecord transient;
    {
        Set_Default_Parameters(transient);
        DataFileExtras extras;
        RecordingSink sink;
        ASSERT_EQ(readOrvexData(source, transient, settings, extras, sink), 0);
    }
    SpectrumRecord frequency = fixture::spectrum(static_cast<int>(points));
    frequency.path = source;

    struct Writer {
        const char* name;
        std::function<Shown(const std::string& path)> write;
    };
    const Writer writers[] = {
        {"Save As DAT",
         [&](const std::string& p) {
             return shownBy(saveTransientAsDat(transient, p, kSaveDatWithMarker, settings));
         }},
        {"CSV", [&](const std::string& p) { return shownBy(writeCsvSpectrum(transient, p)); }},
        {"Binary", [&](const std::string& p) { return shownBy(writeRawSpectrum(transient, p, 1.0)); }},
        {"Binary (XY)", [&](const std::string& p) { return shownBy(writeBinaryXY(transient, p)); }},
        {"QFD",
         [&](const std::string& p) {
             return shownByStatus(writeQfdFile(frequency, p, source, 0, settings, 0), p);
         }},
        {"re-phase QFD",
         [&](const std::string& p) { return shownByStatus(writeVersion10QfdFile(frequency, p, 0), p); }},
        {"Change Calibration",
         [&](const std::string& p) {
             RecordingSink sink;
             changeOrvexCalibration(source, p, 1.0e8, -3.0e9, settings, sink);
             return sink.messages.empty() ? Shown{} : Shown{sink.messages[0].title, sink.messages[0].text};
         }},
        {"PHD file",
         [&](const std::string& p) {
             RecordingSink sink;
             Save_ORVEX_Phase_Coeff(source, p, PhaseCoeffValues{}, 0, settings, sink);
             return sink.messages.empty() ? Shown{} : Shown{sink.messages[0].title, sink.messages[0].text};
         }},
    };
    struct Disk {
        const char* name;
        bool readOnly;
        std::string cause;
    };
    const Disk disks[] = {{"full disk", false, "No space left on device"},
                          {"read-only file system", true, "Read-only file system"}};
    // A folder without write permission binds no superuser; its cause is checked in os.
    for (const Disk& d : disks) {
        for (const Writer& w : writers) {
            SCOPED_TRACE(std::string(d.name) + ", " + w.name);
            os::testing::SmallDisk disk;
            if (!disk.mounted())
                GTEST_SKIP() << "a small disk needs the superuser and mount";
            const std::string target = disk / "out.file";
            writeBytes(target, "the old file");
            ASSERT_TRUE(d.readOnly ? disk.makeReadOnly() : disk.fill());
            const std::vector<std::string> before = namesIn(disk.path());
            const Shown shown = w.write(target);
            EXPECT_EQ(shown.title, kFileWriteErrorTitle);
            EXPECT_EQ(shown.text, "Could not write the file " + target + ": " + d.cause);
            EXPECT_EQ(readBytes(target), "the old file");
            EXPECT_EQ(namesIn(disk.path()), before) << "no temporary left";
        }
    }
}

// A short input stays the input's fault; a write that fails is the output's.
TEST(WriterFailures, ChangeCalibrationTellsAShortInputFromAFailedWrite) {
    fixture::ScratchFolder folder;
    const std::string shortSource = folder / "short.dat";
    writeBytes(shortSource,
               datFile("ORVEX Data File v4.0", {"Data Points: 64"}, bytesOf(fixture::rampSamples(8))));
    ReaderSettings settings;
    settings.tempFolder = folder.path();
    RecordingSink sink;
    EXPECT_EQ(changeOrvexCalibration(shortSource, folder / "short.new", 1.0e8, -3.0e9, settings, sink), -1);
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_EQ(sink.messages[0].text, "Data Block Shorter Than Data Count");
    EXPECT_FALSE(fs::exists(folder / "short.new"));
}

} // namespace
