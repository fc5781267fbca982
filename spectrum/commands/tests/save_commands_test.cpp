// The File > "Save As ..." commands of the current spectrum: what they ask, what they
// refuse, and what a cancelled question leaves.
#include "spectrum/commands/save_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/os/testing.h"
#include "platform/ui/testing.h"
#include "program/program_state.h"
#include "program/spectrum_state.h"
#include "spectrum/dat_reader.h"
#include "spectrum/dat_writer.h"
#include "spectrum/report_sink.h"
#include "spectrum/tests/data_file_fixture.h"
#include "spectrum/zip_container.h"

namespace {

namespace fs = std::filesystem;
using fixture::bytesOf;
using fixture::readBytes;

// Runs the save commands without a window: a small source file is read straight into slot 0, and
// the command is then called with its dialogs answered in advance. The scratch folder starts with
// run.dat alone, so an entry count tells whether a command left anything behind.
class SaveCommands : public ui::testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        resetProgramState();
        source = folder / "run.dat";
        // Four float samples, 1 to 4, under a text header with CRLF line ends. The expected sizes
        // and values in the export tests follow from these four.
        fixture::writeBytes(
            source, fixture::datFile("Trevalon Data File v4.00", {"Data Points: 4", "Storage Type: float"},
                                     bytesOf(std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}), "Data:", "\r\n"));
    }
    void TearDown() override {
        resetProgramState();
        UiTest::TearDown();
    }

    // The source transient read into slot 0, made current.
    SpectrumRecord& openSource() {
        // The slot flag, the current slot and the current record are set together, because no
        // window command does it here. The returned reference is the live record, so a test that
        // edits it changes what the next save sees.
        SpectrumSlot& slot = gSpectrumSlots[0];
        DataFileExtras extras;
        RecordingSink sink;
        EXPECT_EQ(readOrvexData(source, slot.spectrum, ReaderSettings{}, extras, sink), 0);
        slot.inUse = 1;
        gCurrentSlot = 0;
        gCurrentRecord = &slot.spectrum;
        return slot.spectrum;
    }

    // With 0 and an empty name the command asks for the file. gCurrentSlot is read at the time of
    // the call, so saving before openSource tests the case with no spectrum.
    void saveDat(int mode = 0) { SaveasORVEX(0, {}, SpectrumRecord{}, gCurrentSlot, mode); }

    fixture::ScratchFolder folder;
    std::string source;
};

TEST_F(SaveCommands, SaveAsDatAsksForTheFileAndWritesTheCopy) {
    openSource();
    const std::string output = folder / "copy.dat";
    popups().expectFileSelect(kSaveDatDialogTitle, ui::VAL_NEW_FILE_SELECTED, output);
    saveDat();
    EXPECT_EQ(popups().shown().back().defaultFileSpec, "*.dat");
    // An unchanged transient is written back byte for byte, header included.
    EXPECT_EQ(readBytes(output), readBytes(source));

    // A dialog closed without a file writes nothing.
    popups().expectFileSelect(kSaveDatDialogTitle, ui::VAL_NO_FILE_SELECTED);
    saveDat();
    // The two entries are run.dat and the first copy.dat.
    EXPECT_EQ(folder.entryCount(), 2u);
}

// CopyHeader reads a ".Z" source as the WINZIP setting says.
TEST_F(SaveCommands, CopyHeaderUnpacksAContainerWhileZipIsOn) {
    fs::create_directory(folder / "packed");
    ASSERT_EQ(zip1(source, folder / "packed"), 0);
    const std::string container = folder / "packed/run.dat.Z";
    SpectrumRecord r;
    Set_Default_Parameters(r);
    const std::string output = folder / "header.dat";
    EXPECT_FALSE(CopyHeader(container, output, 0, r, 4, 1).ok()); // no DAT magic in the archive
    gZipEnabled = 1;
    // The temporary folder is set to the scratch folder before the container is unpacked. The call
    // below has the same arguments as the refused one, so only these settings make the difference.
    gTempFolder = folder.path();
    ASSERT_TRUE(CopyHeader(container, output, 0, r, 4, 1).ok());
    // With a start position of 0, rfind can match only at the very beginning, so this checks what
    // the file starts with.
    EXPECT_EQ(readBytes(output).rfind("Trevalon Data File v4.00\r\n", 0), 0u);
}

TEST_F(SaveCommands, SaveAsDatRefusals) {
    // No current slot.
    popups().expectMessage(kWriteErrorTitle, kNoFileOpenText);
    saveDat();

    SpectrumRecord& r = openSource();
    r.domain = kDomainFrequency;
    popups().expectMessage(kWriteErrorTitle, "Only a time domain file can be processed.");
    saveDat();
    // The domain is put back before the file type is changed, so that each refusal has a single
    // cause.
    r.domain = kDomainTransient;
    r.fileType = kFileTypeOdyssey;
    popups().expectMessage(kWriteErrorTitle, "Only ORVEX file type can be processed.");
    saveDat();
    r.fileType = kFileTypeNative;

    // The source itself, spelled through a symbolic link.
    fs::create_symlink(source, folder / "again.dat");
    popups()
        .expectFileSelect(kSaveDatDialogTitle, ui::VAL_EXISTING_FILE_SELECTED, folder / "again.dat")
        .expectMessage("Input file and output file can not be the same file.",
                       "Please choose a different output file name.");
    // The link has another name than the source, so comparing the names as text would not find
    // that they are the same file. Writing through it would replace the data being read.
    saveDat(1);
    EXPECT_EQ(folder.entryCount(), 2u);
}

TEST_F(SaveCommands, ExportsRefuseWithoutASpectrum) {
    for (int format : {0, 1, 2}) {
        // Only the message is expected, so the refusal has to come before any file dialog, in all
        // three export formats.
        popups().expectMessage(kWriteErrorTitle, kNoFileOpenText);
        SaveRawSpectrum(0, {}, format);
    }
}

TEST_F(SaveCommands, CsvExportAsksForTheFileUnlessGiven) {
    openSource();
    popups().expectFileSelect(kSaveAsciiDialogTitle, ui::VAL_NEW_FILE_SELECTED, folder / "a.csv");
    SaveRawSpectrum(0, {}, 0);
    EXPECT_EQ(popups().shown().back().defaultFileSpec, "*.csv");
    // The first line is 19 characters plus CR and LF, which makes 21.
    EXPECT_EQ(readBytes(folder / "a.csv").substr(0, 21), "Number of Points: 4\r\n");
    // A first argument of 1 takes the given name and skips the dialog; the bytes must match those
    // of the export that asked.
    SaveRawSpectrum(1, folder / "b.csv", 0);
    EXPECT_EQ(readBytes(folder / "b.csv"), readBytes(folder / "a.csv"));
}

TEST_F(SaveCommands, RawExportAsksForTheScaleFactor) {
    openSource();
    const std::string output = folder / "raw.bin";
    // A cancelled prompt writes nothing and says nothing.
    popups()
        .expectFileSelect(kSaveBinaryDialogTitle, ui::VAL_NEW_FILE_SELECTED, output)
        .expectPromptCancelled(kScaleFactorTitle, kScaleFactorText);
    SaveRawSpectrum(0, {}, 1);
    EXPECT_EQ(popups().shown().back().initialText, "1.0");
    EXPECT_FALSE(fs::exists(output));

    // An answer that is not a finite number is reported and writes nothing.
    for (const std::string answer : {"abc", "", "1e400", "2.5x"}) {
        SCOPED_TRACE(answer);
        // These answers fail in different ways: no number at all, nothing entered, a number too
        // large for a double, and a number with text after it. The message repeats the answer as
        // it was typed.
        popups()
            .expectFileSelect(kSaveBinaryDialogTitle, ui::VAL_NEW_FILE_SELECTED, output)
            .expectPrompt(kScaleFactorTitle, kScaleFactorText, answer)
            .expectMessage(kScaleFactorTitle, "Not a number: " + answer);
        SaveRawSpectrum(0, {}, 1);
        EXPECT_FALSE(fs::exists(output));
    }

    // Blanks around the number are accepted, and each sample is multiplied by it: 1 becomes 2.5
    // and 4 becomes 10. The file is just the four floats, with nothing before or after them.
    popups()
        .expectFileSelect(kSaveBinaryDialogTitle, ui::VAL_NEW_FILE_SELECTED, output)
        .expectPrompt(kScaleFactorTitle, kScaleFactorText, " 2.5 ");
    SaveRawSpectrum(0, {}, 1);
    EXPECT_EQ(readBytes(output), bytesOf(std::vector<float>{2.5f, 5.0f, 7.5f, 10.0f}));
}

TEST_F(SaveCommands, BinaryXYAppendsBinAndAsksBeforeReplacing) {
    openSource();
    const std::string chosen = folder / "spectrum";
    const std::string written = chosen + ".bin";
    popups().expectFileSelect(kSaveBinaryDialogTitle, ui::VAL_NEW_FILE_SELECTED, chosen);
    SaveRawSpectrum(0, {}, 2);
    ASSERT_TRUE(fs::exists(written));
    EXPECT_FALSE(fs::exists(chosen));

    // The short text makes it plain whether the file was touched. The question has to name the
    // file with .bin added, since that is the one that would be lost, and not the name chosen.
    fixture::writeBytes(written, "keep");
    const std::string question = "The file " + written + " exists. Overwrite this file?";
    popups()
        .expectFileSelect(kSaveBinaryDialogTitle, ui::VAL_NEW_FILE_SELECTED, chosen)
        .expectConfirm(kFileExistsTitle, question, false);
    SaveRawSpectrum(0, {}, 2);
    EXPECT_EQ(readBytes(written), "keep");

    // This time the chosen name already ends in .bin and the question stays the same, so the
    // ending is not added twice.
    popups()
        .expectFileSelect(kSaveBinaryDialogTitle, ui::VAL_EXISTING_FILE_SELECTED, written)
        .expectConfirm(kFileExistsTitle, question, true);
    SaveRawSpectrum(0, {}, 2);
    // Four points of two floats take 32 bytes, and with the 20 bytes besides them the file has 52.
    EXPECT_EQ(readBytes(written).size(), 20u + 2 * 4 * sizeof(float));
}

TEST_F(SaveCommands, AFileThatCannotBeCreatedIsReported) {
    openSource();
    // A regular file used as a folder makes the create fail for any user, even the superuser, whom
    // file permissions would not stop.
    fixture::writeBytes(folder / "plain", "x");
    const std::string output = folder / "plain/a.csv";
    popups()
        .expectFileSelect(kSaveAsciiDialogTitle, ui::VAL_NEW_FILE_SELECTED, output)
        .expectMessage("File Error", "Could not write the file " + output + ": Not a directory");
    SaveRawSpectrum(0, {}, 0);
}

// "NEW file no phasing no walking cal" on a disk that is full or read-only: the message
// names the file and the cause, the old file stays byte for byte, and no temporary is left.
TEST_F(SaveCommands, NewDatFileOnABrokenDiskKeepsTheOldFile) {
    openSource();
    for (const os::testing::BrokenDisk& broken : os::testing::kBrokenDisks) {
        SCOPED_TRACE(broken.name);
        // Each kind of failure gets a disk of its own, so one can't affect the next. The source
        // stays in the scratch folder, and only the output meets the broken disk.
        os::testing::SmallDisk disk;
        if (!disk.mounted())
            GTEST_SKIP() << "a small disk needs the superuser and mount";
        const std::string output = disk / "copy.dat";
        // The old file must be written before the disk is broken, as it could not be written
        // afterwards.
        fixture::writeBytes(output, "the old file");
        ASSERT_TRUE(disk.breakAs(broken));
        // The names are taken after the disk is broken, so anything that breaking it added is not
        // mistaken for a leftover of the save.
        const std::set<std::string> before = os::testing::entryNames(disk.path());
        popups()
            .expectFileSelect(kSaveDatDialogTitle, ui::VAL_EXISTING_FILE_SELECTED, output)
            .expectMessage("File Error", "Could not write the file " + output + ": " + broken.cause);
        saveDat(1);
        // The expected dialogs are checked off inside the loop, while the trace still names the
        // disk they belong to.
        popups().finish();
        EXPECT_EQ(readBytes(output), "the old file");
        EXPECT_EQ(os::testing::entryNames(disk.path()), before) << "no temporary left";
    }
}

} // namespace
