// The frequency-file saves of the File menu and of the re-phasing front end, on the
// current window, and the recall panel shown before a walking block is written.
#include "spectrum/commands/frequency_file_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/os/atomic_file.h"
#include "platform/os/trace.h"
#include "platform/ui/callbacks.h"
#include "platform/ui/testing.h"
#include "program/program_state.h"
#include "program/spectrum_state.h"
#include "spectrum/dat_reader.h"
#include "spectrum/report_sink.h"
#include "spectrum/tests/data_file_fixture.h"

namespace {

namespace fs = std::filesystem;
using fixture::readBytes;
using fixture::spectrum;
using fixture::writeSourceTransient;

// Runs the commands against the program's real globals. The state is reset both before and after
// each test, so slots, current window and phasing mode set by one test cannot reach the next.
class FrequencyFileCommands : public ui::testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        resetProgramState();
    }
    void TearDown() override {
        resetProgramState();
        ui::clearCallbackRegistry(); // the recall panel a test registered
        UiTest::TearDown();
    }
    // Reads a saved file with the program's own reader. Starting from an empty record keeps values
    // of an earlier read from passing as fresh ones, and a message from the reader fails the test
    // even when the status is 0.
    int read(const std::string& path) {
        back = SpectrumRecord{};
        DataFileExtras extras;
        RecordingSink sink;
        const int rc = readOrvexData(path, back, ReaderSettings{}, extras, sink);
        EXPECT_TRUE(sink.messages.empty());
        return rc;
    }
    // Makes slot 0 the current window with a copy of r, so later changes have to go to
    // gSpectrumSlots[0].spectrum, not to r. gCurrentRecord is left alone because the commands
    // tested here find their record through gCurrentSlot.
    void useSlot(const SpectrumRecord& r) {
        gSpectrumSlots[0].inUse = 1;
        gSpectrumSlots[0].spectrum = r;
        gCurrentSlot = 0;
    }

    fixture::ScratchFolder folder;
    SpectrumRecord back;
};

TEST_F(FrequencyFileCommands, WalkingCalibrationFileRoundTrip) {
    writeSourceTransient(folder / "run.dat");
    SpectrumRecord r = spectrum(8192);
    r.walkTerms = 2;
    // Two regions are the fewest the walking-calibration save accepts.
    r.walkRegionCount = 2;
    r.walkRegions = sig::Array<WalkingCalRegion>::zeros(2);
    r.walkRegions[0] = WalkingCalRegion{1.0e8, -2.0e9, 300000.0, 200000.0, 0, 0, 333.3, 500.1, 0, 1, 2, 1.5};
    r.walkRegions[1] = WalkingCalRegion{1.1e8, -2.1e9, 200000.0, 100000.0, 0, 0, 500.1, 1000.2, 1, 2, 2, 1.5};
    r.pickStartMz = 200.0;
    r.pickEndMz = 1500.5;
    useSlot(r);
    // The recall panel as the peak commands give it, recording what it is shown.
    static int recallShown;
    // Statics, because the recall function is a plain function pointer and a lambda converted to
    // one cannot capture locals.
    static int shownRegions;
    static int shownMatches;
    // Set again here since statics keep their values if the test is repeated in one process. The
    // -1 tells "not called" apart from the 0 that is expected.
    recallShown = 0;
    shownRegions = 0;
    shownMatches = -1;
    setWalkingCalibrationRecallPanel([](SpectrumRecord record, int showMatches) {
        ++recallShown;
        shownRegions = record.walkRegionCount;
        shownMatches = showMatches;
        return 0;
    });
    // Set on the slot because useSlot has already copied r; the output folder and name are derived
    // from this path.
    gSpectrumSlots[0].spectrum.path = folder / "run.dat";
    PrephaseFrequency2_callback(0, 0, nullptr, 0);
    // The registered pointer is a global that outlives this scope, so it is taken back once the
    // command has run.
    setWalkingCalibrationRecallPanel(nullptr);
    EXPECT_EQ(recallShown, 1);
    EXPECT_EQ(shownRegions, 2);
    // showWalkingCalibrationRecallPanel passes 0 for showMatches, which asks for no matched-points
    // count.
    EXPECT_EQ(shownMatches, 0);

    const std::string wcd = folder / "Walking Calibrated QFD/run.wcd";
    const std::string bytes = readBytes(wcd);
    EXPECT_NE(
        bytes.find("\n\nPeakPick Parameters\nPeakPick Startmz = 200.000000\nPeakPick Endmz = 1500.500000\n"),
        std::string::npos);
    EXPECT_NE(bytes.find("\n\nWalking Calibration Parameters\nWalking Calibration Number of Terms = 2\n"
                         "Walking Calibration Regions = 2\n"),
              std::string::npos);

    ASSERT_EQ(read(wcd), 0);
    ASSERT_EQ(back.walkRegionCount, 2);
    EXPECT_EQ(back.walkRegionCountCopy, 2);
    EXPECT_EQ(back.dataLoaded, 3);
    EXPECT_EQ(back.calType, kCalTwoTerm);
    ASSERT_EQ(back.walkRegions.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const WalkingCalRegion& got = back.walkRegions[i];
        const WalkingCalRegion& want = r.walkRegions[i];
        // Terms and frequencies are compared exactly: the file has to keep enough digits to give
        // back the same doubles.
        EXPECT_EQ(got.termA, want.termA);
        EXPECT_EQ(got.freq1, want.freq1);
        EXPECT_EQ(got.termB, want.termB);
        EXPECT_EQ(got.freq2, want.freq2);
        // These two are checked against fixed values, not against the region that was saved.
        EXPECT_EQ(got.upperFreq, 1.0);
        EXPECT_EQ(got.trapVoltage, 200.0);
        // The masses are recomputed from the terms, not taken from the saved region. For region 0,
        // mz1 is (-2.0e9 * 1.5 / 300000 + 1.0e8) / 300000 = 99990000 / 300000 = 333.3, while mz2
        // comes to 99985000 / 200000 = 499.925 although 500.1 was saved.
        EXPECT_DOUBLE_EQ(got.mz1, (want.termB * 1.5 / want.freq1 + want.termA) / want.freq1);
        EXPECT_DOUBLE_EQ(got.mz2, (want.termB * 1.5 / want.freq2 + want.termA) / want.freq2);
    }
    EXPECT_EQ(back.samples[4000], r.samples[4000]);
}

TEST_F(FrequencyFileCommands, SaveCommandsOnTheCurrentWindow) {
    // The upper-case extension checks that it is replaced, giving run.qfd, whatever its case.
    writeSourceTransient(folder / "run.DAT");
    SpectrumRecord r = spectrum(1024);
    r.path = folder / "run.DAT";
    // One region is the largest count that is still refused.
    r.walkRegionCount = 1;
    r.walkRegions = sig::Array<WalkingCalRegion>::zeros(1);
    useSlot(r);

    PrephaseFrequency_callback(0, 0, nullptr, 0);
    EXPECT_TRUE(fs::exists(folder / "run.qfd"));

    popups().expectMessage("Walking Calibration Table is not present.",
                           "Walking Calibration File Save was Aborted");
    PrephaseFrequency2_callback(0, 0, nullptr, 0);
    // The table check comes before the folder is made, so a refused save leaves no empty folder
    // behind.
    EXPECT_FALSE(fs::exists(folder / "Walking Calibrated QFD"));

    // The source moves into "Completed" only after its output was written.
    fs::create_directories(folder / "Rephased/run.qfd"); // a folder where the file should go
    popups().expectMessage("File Error", ui::containing("Could not write the file " +
                                                        std::string(folder / "Rephased/run.qfd") + ": "));
    EXPECT_EQ(PrephaseFrequency_callback3(), -1);
    EXPECT_TRUE(fs::exists(folder / "run.DAT"));
    // The obstacle is an empty folder, so a plain remove is enough, and the same call can then
    // succeed with nothing else changed.
    fs::remove(folder / "Rephased/run.qfd");
    EXPECT_EQ(PrephaseFrequency_callback3(), 0);
    EXPECT_TRUE(fs::is_regular_file(folder / "Rephased/run.qfd"));
    EXPECT_TRUE(fs::exists(folder / "Completed/run.DAT"));
    EXPECT_FALSE(fs::exists(folder / "run.DAT"));

    gSpectrumSlots[0].inUse = 0;
    // An unused slot gives -1 before any message, so no popup is expected here.
    EXPECT_EQ(PrephaseFrequency_callback3(), -1);
}

// The older layout is written with the program's phasing mode.
TEST_F(FrequencyFileCommands, OlderLayoutStatesThePhasingMode) {
    // No slot is filled: StoreQFDFileRephase gets its record as an argument and takes only
    // gPhasingMode from the program.
    SpectrumRecord r = spectrum(256);
    for (int mode : {0, 1}) {
        gPhasingMode = mode;
        const std::string output = folder / ("old" + std::to_string(mode) + ".qfd");
        ASSERT_EQ(StoreQFDFileRephase(r, output), 0);
        EXPECT_NE(readBytes(output).find("Phased: " + std::to_string(mode) + "\r\n"), std::string::npos);
    }
}

TEST_F(FrequencyFileCommands, PhasedSaveGoesIntoThePhasedFolder) {
    writeSourceTransient(folder / "run.dat");
    SpectrumRecord r = spectrum(2048);
    // The folder "Phased" is not made here, so the test also covers the command making it.
    r.path = folder / "run.dat";
    useSlot(r);
    std::string printed;
    {
        // The capture covers just the command, and its text has to be fetched before the block
        // ends.
        const os::TraceCapture trace;
        PrephaseFrequency_callback2(0, 0, nullptr, 0);
        printed = trace.text();
    }
    const std::string output = folder / "Phased/run.qfd";
    // Compared as a whole, so any further trace output during the save would fail the test.
    EXPECT_EQ(printed, "Storing Phased Data Results in file location " + output + "\n");
    ASSERT_EQ(read(output), 0);
    EXPECT_EQ(back.pointCount, 2048);
    EXPECT_EQ(back.samples[1500], r.samples[1500]);
    // The command is looked up by name, since its registration is the only way for a panel or menu
    // to bind it.
    registerFrequencyFileCallbacks();
    EXPECT_EQ(ui::findMenuCallback("PrephaseFrequency_callback2"), &PrephaseFrequency_callback2);
}

// Every save of the File menu tells the user when it wrote nothing, naming the file. The
// source lies "inside" a regular file, so no output beside it can be made, whoever runs.
TEST_F(FrequencyFileCommands, SavesThatWriteNothingSaySo) {
    fixture::writeBytes(folder / "blocker", "a file, not a folder");
    SpectrumRecord r = spectrum(1024);
    r.path = folder / "blocker/run.dat";
    // Two regions let the walking-calibration save pass its table check and get as far as the
    // failing write.
    r.walkRegionCount = 2;
    r.walkRegions = sig::Array<WalkingCalRegion>::zeros(2);
    useSlot(r);
    struct Case {
        void (*command)(int, int, void*, int);
        std::string output;
    };
    const Case cases[] = {
        {PrephaseFrequency_callback, folder / "blocker/run.qfd"},
        {PrephaseFrequency2_callback, folder / "blocker/Walking Calibrated QFD/run.wcd"},
        {PrephaseFrequency_callback2, folder / "blocker/Phased/run.qfd"},
    };
    const os::TraceSilence quiet; // the phased save's trace line
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        // makeFolder drops its own error, so for the two commands that use a subfolder the cause
        // shown is still that of the failed write.
        popups().expectMessage("File Error", "Could not write the file " + c.output + ": Not a directory");
        c.command(0, 0, nullptr, 0);
        EXPECT_FALSE(fs::exists(c.output));
    }

    // The re-phasing save into a folder that cannot be made: one under the plain file, and
    // one whose name is longer than any folder's may be.
    const std::string tooLong = std::string(folder / std::string(300, 'x'));
    const std::string rephased[][2] = {
        {folder / "blocker/run.dat", folder / "blocker/Rephased/run.qfd"},
        {tooLong + "/run.dat", tooLong + "/Rephased/run.qfd"},
    };
    const std::string causes[] = {"Not a directory", "File name too long"};
    for (std::size_t k = 0; k < 2; ++k) {
        SCOPED_TRACE(rephased[k][1]);
        // Only the path changes between the rounds; the record stays a valid spectrum, so the
        // write is what fails.
        gSpectrumSlots[0].spectrum.path = rephased[k][0];
        popups().expectMessage("File Error", "Could not write the file " + rephased[k][1] + ": " + causes[k]);
        EXPECT_EQ(PrephaseFrequency_callback3(), -1);
        // For a name that is too long, exists without an error_code would throw instead of
        // answering false.
        std::error_code ec;
        EXPECT_FALSE(fs::exists(rephased[k][1], ec));
    }
    EXPECT_EQ(folder.entryCount(), 1u); // the blocker alone: no file, no folder left

    // A window without a frequency-domain spectrum is not saved either.
    gSpectrumSlots[0].spectrum.domain = kDomainTransient;
    // The path now lies in a writable folder, which leaves the domain as the only reason for the
    // refusal. This is the -2 result, told under kSaveErrorTitle and not as a file error.
    gSpectrumSlots[0].spectrum.path = folder / "run.dat";
    popups().expectMessage(kSaveErrorTitle, "Only a processed Frequency domain file can be processed.");
    PrephaseFrequency_callback(0, 0, nullptr, 0);
    EXPECT_EQ(folder.entryCount(), 1u);
}

// On a full disk every save of the File menu says so and leaves the file it would have
// replaced as it was; so does the walking block added to an existing file.
TEST_F(FrequencyFileCommands, SavesOnAFullDiskSaySoAndKeepTheOldFile) {
    // The source is in place and the record is valid, so the limited disk space is the only thing
    // that can stop the saves.
    writeSourceTransient(folder / "run.dat");
    SpectrumRecord r = spectrum(1024);
    r.path = folder / "run.dat";
    r.walkTerms = 2;
    r.walkRegionCount = 2;
    r.walkRegions = sig::Array<WalkingCalRegion>::zeros(2);
    useSlot(r);
    // Made beforehand because the old files must lie in these folders before the commands run.
    fs::create_directories(folder / "Walking Calibrated QFD");
    fs::create_directories(folder / "Phased");
    struct Case {
        void (*command)(int, int, void*, int);
        std::string output;
    };
    const Case cases[] = {
        {PrephaseFrequency_callback, folder / "run.qfd"},
        {PrephaseFrequency2_callback, folder / "Walking Calibrated QFD/run.wcd"},
        {PrephaseFrequency_callback2, folder / "Phased/run.qfd"},
    };
    const os::TraceSilence quiet; // the phased save's trace line
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        fixture::writeBytes(c.output, "the old file");
        os::setDiskSpaceForTesting(40); // the first line fits, the rest does not
        popups().expectMessage("File Error",
                               "Could not write the file " + c.output + ": No space left on device");
        c.command(0, 0, nullptr, 0);
        // Lifted right after the command, so the limit does not reach the next round, which puts
        // its own old file in place.
        os::setDiskSpaceForTesting(std::nullopt);
        EXPECT_EQ(readBytes(c.output), "the old file");
        // A leftover temporary would show by the leading dot of its name; none of the entries the
        // test makes starts with one.
        for (const auto& entry : fs::directory_iterator(fs::path(c.output).parent_path()))
            EXPECT_NE(entry.path().filename().string()[0], '.') << "a temporary file is left";
    }

    const std::string wcd = folder / "Walking Calibrated QFD/run.wcd";
    // The block's first heading with its line breaks already takes 22 bytes, so 16 cannot hold it.
    os::setDiskSpaceForTesting(16);
    // This writer reports by its return value alone, so no popup is expected, unlike for the menu
    // commands above.
    EXPECT_EQ(StoreWalkingCalibration(r, wcd), -1);
    os::setDiskSpaceForTesting(std::nullopt);
    EXPECT_EQ(readBytes(wcd), "the old file");
    // The same call with the limit lifted shows that the failed attempt left the file fit for
    // appending.
    ASSERT_EQ(StoreWalkingCalibration(r, wcd), 0);
    const std::string grown = readBytes(wcd);
    // "the old file" is 12 characters long: bytes 0 to 11 must be unchanged and the block must
    // begin at offset 12.
    EXPECT_EQ(grown.substr(0, 12), "the old file");
    EXPECT_EQ(grown.find("\n\nPeakPick Parameters\n"), 12u) << "the block follows the old bytes";
    EXPECT_NE(grown.find("Walking Calibration Regions = 2\n"), std::string::npos);
}

} // namespace
