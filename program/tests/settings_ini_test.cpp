// Reading the installation settings file roroziri.ini.
#include "settings_test_env.h"

#include "program/program_settings.h"
#include "program/settings_state.h"

#include "platform/ui/event_loop.h"
#include "platform/ui/panels.h"
#include "platform/ui/resource_registry.h"
#include "program/spectrum_state.h"
#include "program/transform_state.h"

#include <filesystem>

using settings_test::crlf;
using settings_test::readFile;
using settings_test::SettingsTest;
using settings_test::writeFile;

namespace {

// Each test puts a roroziri.ini in the program folder, calls ReadINI() and checks the globals it
// filled. Those globals outlive a call, so a test that calls ReadINI() more than once presets them
// to tell a fresh value from an old one. Popup answers are registered before the call, because
// ReadINI() asks while it reads.
class ReadIniTest : public SettingsTest {
protected:
    void writeIni(const std::string& text) { writeFile(programDir_ + "/roroziri.ini", text); }
};

// A missing file is not a failure: the user gets one message and ReadINI() still returns 0. The
// defaults are not all zero: the error limit, its units, gThrashWindow and gQuickZoom start at 1.
TEST_F(ReadIniTest, MissingFileShowsOneMessageAndKeepsDefaults) {
    popups().expectMessage("Roroziri.ini not found.", "Unable to locate roroziri.ini.");
    EXPECT_EQ(ReadINI(), 0);
    EXPECT_EQ(gZipEnabled, 0);
    EXPECT_EQ(gZipToolPath, "");
    EXPECT_EQ(gTempFolder, "");
    EXPECT_EQ(gHighMass, 0.0);
    EXPECT_EQ(gDragDropType, 0);
    EXPECT_EQ(gAutoCalMassErrorLimit, 1.0);
    EXPECT_EQ(gAutoCalUnits, 1);
    EXPECT_EQ(gThrashWindow, 1);
    EXPECT_EQ(gQuickZoom, 1);
    EXPECT_EQ(gFftSpeed, 0);
    EXPECT_EQ(gTempFolderRefused, 0);
}

TEST_F(ReadIniTest, ReadsEveryKeySkipsOtherLinesAndLaterLineWins) {
    writeIni(crlf({
        "[Settings]",
        "; a comment without an equals sign",
        "",
        "GRAPHYTE=C:\\old\\graphyte.exe",
        "WINZIP=/usr/bin/archiver",
        "HIGHMASS=1500.25",
        "DRAGNDROPFTYPE=ODYSSEY",
        "AUTOCALMASSERRORLIMIT=2.5 ppm",
        "AUTOCALUNITS=0",
        "HIGHMASS =9999", // a blank before "=": not the key
        "highmass=8888",  // keys are compared with their case
        "[HIGHMASS=7777]",
        "AUTOCALUNITS=abc",
        "HIGHMASS=1800",
    }));
    EXPECT_EQ(ReadINI(), 0);
    EXPECT_EQ(gZipEnabled, 1);
    EXPECT_EQ(gZipToolPath, "/usr/bin/archiver");
    // Two lines carry the exact key HIGHMASS, first 1500.25 and then 1800, and the later one
    // stays.
    EXPECT_EQ(gHighMass, 1800.0);
    EXPECT_EQ(gDragDropType, 1);
    // The number is taken from the front of "2.5 ppm" and the text after it is ignored.
    EXPECT_EQ(gAutoCalMassErrorLimit, 2.5);
    EXPECT_EQ(gAutoCalUnits, 0); // a non-number reads as 0
}

// The path and the limit both differ from their defaults ("" and 1.0). If the text were not split
// at LF, the WINZIP value would swallow the lines after it.
TEST_F(ReadIniTest, LinesEndingInLfOnlyAreReadToo) {
    writeIni("WINZIP=/bin/zipper\nAUTOCALMASSERRORLIMIT=0.75\nFFTSPEED=off");
    EXPECT_EQ(ReadINI(), 0);
    EXPECT_EQ(gZipToolPath, "/bin/zipper");
    EXPECT_EQ(gAutoCalMassErrorLimit, 0.75);
    EXPECT_EQ(gFftSpeed, 0);
}

TEST_F(ReadIniTest, LinesEndingInCrOnlyAreReadToo) {
    writeIni(readFile(std::string(QV_TEST_DATA) + "/roroziri_cr_only.ini"));
    EXPECT_EQ(ReadINI(), 0);
    EXPECT_EQ(gZipToolPath, "/bin/zipper");
    EXPECT_EQ(gHighMass, 1500.5);
    EXPECT_EQ(gAutoCalUnits, 0);
    EXPECT_EQ(gFftSpeed, 0);
}

TEST_F(ReadIniTest, NonFiniteNumbersReadAsNoNumberAndAnEmptyTempAsNone) {
    // Start-up goes on without a question: an empty TEMP names no folder to make.
    writeIni(readFile(std::string(QV_TEST_DATA) + "/roroziri_odd_values.ini"));
    EXPECT_EQ(ReadINI(), 0);
    EXPECT_TRUE(popups().shown().empty());
    EXPECT_EQ(gTempFolder, "");
    EXPECT_EQ(gTempFolderRefused, 0);
    EXPECT_EQ(gHighMass, 0.0);
    // The default is 1.0, so 0.0 shows that a key with an unusable number overwrites the default,
    // whereas an absent key leaves it alone.
    EXPECT_EQ(gAutoCalMassErrorLimit, 0.0);
    EXPECT_EQ(gZipToolPath, "/bin/zipper"); // the lines after are read
}

TEST_F(ReadIniTest, SwitchesAreOffOnlyForOffInUpperOrLowerCase) {
    struct Case {
        const char* value;
        int expected;
    };
    // Just the two spellings "OFF" and "off" give 0. "OFF " gives 1 because the trailing blank
    // counts as part of the value, and an empty value also means on.
    const Case cases[] = {{"OFF", 0}, {"off", 0}, {"Off", 1}, {"", 1}, {"ON", 1}, {"0", 1}, {"OFF ", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("value '") + c.value + "'");
        // -7 is neither 0 nor 1, so a switch that ReadINI() left untouched would fail whichever
        // result the case expects.
        gThrashWindow = gQuickZoom = gFftSpeed = -7;
        writeIni(crlf({std::string("THRASHWINDOW=") + c.value, std::string("QUICKZOOM=") + c.value,
                       std::string("FFTSPEED=") + c.value}));
        ReadINI();
        EXPECT_EQ(gThrashWindow, c.expected);
        EXPECT_EQ(gQuickZoom, c.expected);
        EXPECT_EQ(gFftSpeed, c.expected);
    }
}

TEST_F(ReadIniTest, DropReaderNamesAreExact) {
    struct Case {
        const char* value;
        int expected;
    };
    // An empty value selects 0, the same as ORVEX. A name in another case matches nothing and
    // leaves the variable as it was, which shows as the 5 set before each call.
    const Case cases[] = {{"ORVEX", 0}, {"ODYSSEY", 1}, {"BRUKER", 2}, {"", 0}, {"orvex", 5}, {"Bruker", 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("value '") + c.value + "'");
        gDragDropType = 5;
        writeIni(crlf({std::string("DRAGNDROPFTYPE=") + c.value}));
        ReadINI();
        EXPECT_EQ(gDragDropType, c.expected);
    }
}

// The first line sets the path and the second, empty one clears just gZipEnabled. A non-empty
// gZipToolPath therefore does not mean that unpacking is on; gZipEnabled has to be checked.
TEST_F(ReadIniTest, EmptyArchiverSwitchesUnpackingOffAndKeepsThePath) {
    writeIni(crlf({"WINZIP=/opt/zip/zip", "WINZIP="}));
    ReadINI();
    EXPECT_EQ(gZipEnabled, 0);
    EXPECT_EQ(gZipToolPath, "/opt/zip/zip");
}

TEST_F(ReadIniTest, EmptyHighMassAsksForOne) {
    const char* title = "There was no Highest Mass value found in your ROROZIRI.INI file ";
    const char* question = "Do you want to select a highest mass to be viewed when opening the mass domain";
    writeIni(crlf({"HIGHMASS="}));

    popups().expectPrompt(title, question, "");
    // Starting from 5.0 shows that an empty answer stores 0.0 and does not keep the earlier value.
    gHighMass = 5.0;
    ReadINI();
    EXPECT_EQ(gHighMass, 0.0);

    popups().expectPrompt(title, question, "1234.5");
    ReadINI();
    EXPECT_EQ(gHighMass, 1234.5);

    // The value is 1234.5 from the call before, so the 0.0 below shows that cancelling resets it
    // too.
    popups().expectPromptCancelled(title, question);
    ReadINI();
    EXPECT_EQ(gHighMass, 0.0);
    // back() on an empty container is undefined, so the test stops here if no popup was recorded.
    ASSERT_FALSE(popups().shown().empty());
    EXPECT_EQ(popups().shown().back().maxLength, 32);
}

TEST_F(ReadIniTest, WithoutTempLineNothingIsProbed) {
    writeIni(crlf({"HIGHMASS=100"}));
    EXPECT_EQ(ReadINI(), 0);
    EXPECT_EQ(gTempFolder, "");
    EXPECT_TRUE(popups().shown().empty());
}

// Checking that the folder can be used must neither overwrite a file already there, even one
// called "test", nor leave a new one behind.
TEST_F(ReadIniTest, WritableTempFolderLeavesItsFilesAlone) {
    const std::string temp = root_ + "/temp";
    std::filesystem::create_directories(temp);
    writeFile(temp + "/test", "the user's own file");
    writeIni(crlf({"TEMP=" + temp}));
    EXPECT_EQ(ReadINI(), 0);
    EXPECT_EQ(gTempFolder, temp);
    EXPECT_EQ(gTempFolderRefused, 0);
    EXPECT_EQ(readFile(temp + "/test"), "the user's own file");
    // A default-constructed directory_iterator is the end marker, so the distance is the number of
    // entries: 1, the user's file alone.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp), std::filesystem::directory_iterator()),
              1);
}

// The folder goes into the question twice, both times spelled as in the TEMP line.
std::string tempQuestion(const std::string& folder) {
    return "Temp Folder '" + folder +
           "' not found.\nPlease create the folder -OR-\nChange the folder setting by editting roroziri.INI "
           "file.\n\n"
           "Do you want to create this folder ('" +
           folder + "')?";
}

TEST_F(ReadIniTest, MissingTempFolderIsCreatedOnYes) {
    // Neither "new" nor "temp" is made by this test, so a yes has to create the parent folder as
    // well.
    const std::string temp = root_ + "/new/temp";
    writeIni(crlf({"TEMP=" + temp, "HIGHMASS=200"}));
    popups().expectConfirm("Error in roroziri.INI file", tempQuestion(temp), true);
    EXPECT_EQ(ReadINI(), 0);
    EXPECT_TRUE(std::filesystem::is_directory(temp));
    EXPECT_EQ(gTempFolderRefused, 0);
    EXPECT_EQ(gHighMass, 200.0);
}

TEST_F(ReadIniTest, RefusedTempFolderEndsTheProgramWithAFailureStatus) {
    const std::string temp = root_ + "/missing";
    writeIni(crlf({"TEMP=" + temp, "HIGHMASS=300"}));
    ui::addResource("settingssplash.uir",
                    R"({"panels": [{"constant": "TITLE", "id": 1, "title": "Quorvane", "controls": []}]})");
    gSettingsSplashPanel = ui::loadPanel(0, "settingssplash.uir", 1);
    ASSERT_GT(gSettingsSplashPanel, 0);
    ui::displayPanel(gSettingsSplashPanel);
    popups().expectConfirm("Error in roroziri.INI file", tempQuestion(temp), false);
    EXPECT_EQ(ReadINI(), -1);
    EXPECT_EQ(gTempFolderRefused, 1);
    EXPECT_FALSE(std::filesystem::exists(temp));
    EXPECT_EQ(gHighMass, 300.0); // reading goes on after the question
    // Starts as true so that the check below passes only if the call really reports the panel as
    // hidden.
    bool visible = true;
    ui::getPanelVisible(gSettingsSplashPanel, visible);
    EXPECT_FALSE(visible); // the splash made room for the question
    // The handle is a global, so it is cleared to keep later code from using this test's panel.
    gSettingsSplashPanel = 0;
    // The end of the event loop was asked for with -1: the loop returns at once.
    EXPECT_EQ(ui::runUserInterface(), -1);
}

TEST_F(ReadIniTest, FailedCreationOfTempFolderIsReported) {
    // A regular file stands where the parent folder should be, so creating the folder fails
    // whatever rights the test runs with.
    writeFile(root_ + "/plainfile", "x");
    const std::string temp = root_ + "/plainfile/temp";
    writeIni(crlf({"TEMP=" + temp}));
    popups().expectConfirm("Error in roroziri.INI file", tempQuestion(temp), true);
    popups().expectMessage("", "Create Temp Folder Failed.");
    EXPECT_EQ(ReadINI(), -1);
    // The flag is set although the user said yes: a failed creation ends the program just as a
    // refusal does.
    EXPECT_EQ(gTempFolderRefused, 1);
    EXPECT_EQ(ui::runUserInterface(), -1);
}

// An installed program's folder (no build marker; root may write it all the same) is not the
// user's to change: a roroziri.ini in the preference folder changes the keys it holds, line by
// line as the program folder's file is read. A build tree keeps its one file.
TEST_F(ReadIniTest, AnInstalledProgramTakesTheUsersOwnSettingsKeyByKey) {
    const std::string installed = root_ + "/installed";
    std::filesystem::create_directories(installed);
    const std::string programFile = crlf(
        {"WINZIP=/usr/bin/archiver", "HIGHMASS=1500.25", "DRAGNDROPFTYPE=ODYSSEY",
         "AUTOCALMASSERRORLIMIT=2.5", "AUTOCALUNITS=1", "THRASHWINDOW=OFF", "QUICKZOOM=ON", "FFTSPEED=off"});
    struct Case {
        const char* name;
        std::string programFolder;
        std::string userFile;
        double limit;
        int units;
        int quickZoom;
    };
    // The program file gives limit 2.5, units 1 and quick zoom on. The first user file raises the
    // limit to 5.0; in a build tree the same file changes nothing. In the malformed one the limit
    // lines do not count, so 2.5 stays, while "abc" turns units to 0 and OFF turns quick zoom to
    // 0.
    const Case cases[] = {
        {"installed", installed, crlf({"AUTOCALMASSERRORLIMIT=5.0"}), 5.0, 1, 1},
        {"build tree", programDir_, crlf({"AUTOCALMASSERRORLIMIT=5.0"}), 2.5, 1, 1},
        // Lines that are no setting are passed over; a value that is no number reads as 0.
        {"installed, malformed", installed,
         crlf({"AUTOCALMASSERRORLIMIT 5.0", "[AUTOCALMASSERRORLIMIT=9]", "HIGHMASS =7", "AUTOCALUNITS=abc",
               "QUICKZOOM=OFF", "\x01\x02="}),
         2.5, 0, 0},
    };
    std::filesystem::create_directories(prefFolder());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The globals carry over between cases, so without a reset a value from the previous case
        // could pass for one just read.
        resetProgramState();
        os::overrideProgramFolder(c.programFolder);
        writeFile(c.programFolder + "/roroziri.ini", programFile);
        // Written for the build tree case too, to show that it is ignored there. prefFolder() is
        // joined without a slash, unlike the program folder above, so it must end in its own
        // separator.
        writeFile(prefFolder() + "roroziri.ini", c.userFile);
        EXPECT_EQ(ReadINI(), 0);
        EXPECT_EQ(gAutoCalMassErrorLimit, c.limit);
        EXPECT_EQ(gAutoCalUnits, c.units);
        EXPECT_EQ(gQuickZoom, c.quickZoom);
        EXPECT_EQ(gZipToolPath, "/usr/bin/archiver");
        EXPECT_EQ(gZipEnabled, 1);
        // "HIGHMASS =7" in the malformed user file is not the key, so the program file's value
        // survives.
        EXPECT_EQ(gHighMass, 1500.25);
        EXPECT_EQ(gDragDropType, 1);
        EXPECT_EQ(gThrashWindow, 0);
        EXPECT_EQ(gFftSpeed, 0);
        EXPECT_TRUE(popups().shown().empty());
    }
}

} // namespace
