// The pointer file preference.ini and the preference sets.
#include "settings_test_env.h"

#include "program/preference_files.h"
#include "program/preference_state.h"
#include "program/settings_text.h"

#include "platform/os/testing.h"
#include "platform/ui/event_loop.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

using settings_test::crlf;
using settings_test::readFile;
using settings_test::SettingsTest;
using settings_test::writeFile;

namespace {

// Second line of the pointer file and of a saved set. The default set has a different wording
// there, without "Warning!", so defaultSetLines() spells its own.
const char* const kWarning = "[Warning! DO NOT attempt to change this file manually. Changes made here could "
                             "result error(s) in Trevalon Analysis.]";

// The default set, line by line, as a first start writes it.
std::vector<std::string> defaultSetLines() {
    // The list is compared byte for byte, so the order and the blank in "SULFURMAX2= 1" count.
    // Here the two element limit sets alternate key by key, whereas a saved set writes the whole
    // first set before the second.
    return {
        "[Trevalon Analysis User Preferences File]",
        "[DO NOT attempt to change this file manually. Changes made here could result error(s) in Trevalon "
        "Analysis.]",
        "COLOR=16711680",
        "LINESTYLE=0",
        "LINETHICK=1",
        "BGCOLOR=16777215",
        "ZOOMPAN=1",
        "PREVIEW=1",
        "GRID=0",
        "ADDCURSOR=0",
        "CHECKFFT=0",
        "DISABLERIGHTZOOM=0",
        "PROCESSORVEX=0",
        "THRASHWINDOW=0",
        "DOMASSRANGE=0",
        "LEFTRANGE=0.0",
        "RIGHTRANGE=0.0",
        "TEXTFONT=0",
        "TEXTSIZE=3",
        "PEAKMZ=5",
        "PEAKABUN=1",
        "CARBONMAX1=-1",
        "CARBONMAX2=-1",
        "HYDROGENMAX1=-1",
        "HYDROGENMAX2=-1",
        "NITROGENMAX1=1",
        "NITROGENMAX2=1",
        "OXYGENMAX1=30",
        "OXYGENMAX2=30",
        "SULFURMAX1=1",
        "SULFURMAX2= 1",
        "PHOSPHOROUSMAX1=0",
        "PHOSPHOROUSMAX2=0",
        "USER1MAX1=1",
        "USER1MAX2=1",
        "USER2MAX1=1",
        "USER2MAX2=1",
        "USER3MAX1=0",
        "USER3MAX2=0",
        "USER4MAX1=0",
        "USER4MAX2=0",
        "USER5MAX1=0",
        "USER5MAX2=0",
        "USER6MAX1=0",
        "USER6MAX2=0",
        "ALLOWRADS1=1",
        "ALLOWRADS2=1",
        "MASSACCURACY1=10",
        "MASSACCURACY2=10",
        "POSMODE1=0",
        "POSMODE2=0",
        "NEGMODE1=1",
        "NEGMODE2=1",
        "NEUMODE1=0",
        "NEUMODE2=0",
        "DECIMALSMZ=7",
        "DECIMALSFREQ=6",
        "DECIMALSERR=4",
        "DECIMALSABUN=3",
    };
}

class PreferenceFilesTest : public SettingsTest {
protected:
    std::string setPath(const std::string& name) const { return root_ + "/" + name; }

    // A valid set made of the given key lines.
    std::string writeSet(const std::string& name, const std::vector<std::string>& keyLines) {
        // The loader compares the first line exactly, so without this header the key lines would
        // never be looked at.
        std::vector<std::string> lines{"[Trevalon Analysis User Preferences File]", kWarning};
        lines.insert(lines.end(), keyLines.begin(), keyLines.end());
        writeFile(setPath(name), crlf(lines));
        return setPath(name);
    }
};

TEST_F(PreferenceFilesTest, FirstStartWritesPointerFileAndDefaultSetAndReadsThemBack) {
    // The folder name ends in a separator, since file names are appended to it directly. It must
    // not exist yet, so that OpenPreferenceINI() is seen to create it along with the pointer file.
    const std::string folder = prefFolder();
    ASSERT_FALSE(std::filesystem::exists(folder));

    // The start-up sequence of a first run.
    EXPECT_EQ(OpenPreferenceINI(folder), 1);
    const std::string setFile = folder + "default.txt";
    const std::string tool = programDir_ + "/graphyte";
    EXPECT_EQ(gPrefSetPath, setFile);
    EXPECT_EQ(gToolPath, tool);
    EXPECT_EQ(gAutoLoad, 0); // the new file says 1; this run keeps 0
    EXPECT_EQ(gAutoSave, 0);
    // The pointer file written by OpenPreferenceINI() has a first line ending in "]." and naming
    // the user preferences; the one CreatePreferenceINI() writes further down has another first
    // line. The keys are the same in both.
    EXPECT_EQ(readFile(folder + "preference.ini"),
              crlf({"[Trevalon Analysis User Preferences File].", kWarning, "AUTOLOAD=1", "AUTOSAVE=1",
                    "DRAGNDROPTYPE=0", "FILE=" + setFile, "TOOL=" + tool}));

    // Opening only names the default set in the pointer file. The set itself appears when
    // CreatePreferenceFileTXT() is called.
    ASSERT_FALSE(std::filesystem::exists(gPrefSetPath));
    CreatePreferenceFileTXT(folder);
    gAutoLoad = 1;
    gAutoSave = 1;
    gDragDropType = 0;
    CreatePreferenceINI(folder);
    EXPECT_EQ(readFile(setFile), crlf(defaultSetLines()));
    EXPECT_EQ(readFile(folder + "preference.ini"),
              crlf({"[Trevalon Preference File]", kWarning, "AUTOLOAD=1", "AUTOSAVE=1", "DRAGNDROPTYPE=0",
                    "FILE=" + setFile, "TOOL=" + tool}));

    // The next run reads them.
    resetPreferenceSettings();
    // A value other than the 0 in the file, so that the 0 expected below can only come from
    // reading it.
    gDragDropType = 2;
    EXPECT_EQ(OpenPreferenceINI(folder), 1);
    EXPECT_EQ(gAutoLoad, 1);
    EXPECT_EQ(gAutoSave, 1);
    EXPECT_EQ(gDragDropType, 0);
    EXPECT_EQ(gPrefSetPath, setFile);
    EXPECT_EQ(gToolPath, tool);

    ASSERT_EQ(LoadPreferenceFileTXT(gPrefSetPath), 1);
    // Colours are stored in decimal: COLOR=16711680 is 0xFF0000 and BGCOLOR=16777215 is 0xFFFFFF.
    EXPECT_EQ(gTraceColor, 0xFF0000);
    EXPECT_EQ(gPlotBgColor, 0xFFFFFF);
    EXPECT_EQ(gZoomPan, 1);
    EXPECT_EQ(gPreview, 1);
    EXPECT_EQ(gThrashWindow, 0);
    EXPECT_EQ(gTextSizeIndex, 3);
    EXPECT_EQ(gMassRangeLeft, 0.0);
    EXPECT_EQ(gElementLimits1.carbonMax, -1);
    EXPECT_EQ(gElementLimits2.sulfurMax, 1); // "SULFURMAX2= 1"
    EXPECT_EQ(gElementLimits2.massAccuracy, 10.0);
    EXPECT_EQ(gElementLimits1.userMax, (std::array<int, 6>{1, 1, 0, 0, 0, 0}));
    EXPECT_EQ(gElementLimits2.negMode, 1);
    EXPECT_EQ(gDecimalsMz, 7);
    EXPECT_EQ(gDecimalsFreq, 6);
    EXPECT_EQ(gDecimalsErr, 4);
    EXPECT_EQ(gDecimalsAbun, 3);
}

TEST_F(PreferenceFilesTest, PointerFileKeysAreReadExactlyAndLaterLinesWin) {
    const std::string folder = prefFolder();
    std::filesystem::create_directories(folder);
    // The lines end in LF alone. "AUTOSAVE=0 " still reads as 0 despite the trailing blank, a tool
    // path may contain a blank, and of the two FILE lines the later one, /sets/b.txt, is kept.
    writeFile(folder + "preference.ini",
              "[Trevalon Preference File]\nAUTOLOAD=1\nAUTOSAVE=0 \nDRAGNDROPTYPE=2\n"
              "FILE=/sets/a.txt\nTOOL =/bin/other\nTOOL=/opt/plot tool\nFILE=/sets/b.txt\n");
    EXPECT_EQ(OpenPreferenceINI(folder), 1);
    EXPECT_EQ(gAutoLoad, 1);
    EXPECT_EQ(gAutoSave, 0);
    EXPECT_EQ(gDragDropType, 2);
    EXPECT_EQ(gPrefSetPath, "/sets/b.txt");
    EXPECT_EQ(gToolPath, "/opt/plot tool");
}

// A pointer file that is there but gives no set says why: it could not be read (nothing of it
// is taken) or it names no set; a file naming one says nothing.
TEST_F(PreferenceFilesTest, APointerFileThatGivesNoSetSaysWhy) {
    const std::string folder = prefFolder();
    std::filesystem::create_directories(folder);
    const std::string path = folder + "preference.ini";
    struct Case {
        const char* name;
        std::string text; // written unless a FIFO
        off_t size;       // grown to this (sparse) when set
        const char* damage;
    };
    // In the third case the later, empty FILE line wins over the earlier path, so the file names
    // no set. The fourth case is grown to 2 MiB, twice the limit, although its first line alone
    // would be valid.
    const Case cases[] = {
        {"empty", "", 0, kPointerFileNamesNoSet},
        {"without a FILE line", "AUTOLOAD=0\r\nTOOL=/opt/g\r\n", 0, kPointerFileNamesNoSet},
        {"an empty FILE line", "FILE=/a/set.txt\r\nFILE=\r\n", 0, kPointerFileNamesNoSet},
        {"too large", "FILE=/a/set.txt\r\n", off_t{2} << 20, "The file is larger than 1 MiB"},
        {"a FIFO", "", -1, "Not a regular file"},
        {"naming a set", "FILE=/a/set.txt\r\n", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one path, and mkfifo() fails on a name that exists, so the previous
        // case's file goes first.
        std::filesystem::remove(path);
        if (c.size < 0) {
            ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        } else {
            writeFile(path, c.text);
        }
        if (c.size > 0) {
            // truncate() extends the file with zero bytes, so the valid FILE line stays at its
            // start and must still not be taken.
            ASSERT_EQ(truncate(path.c_str(), c.size), 0);
        }
        // 7 stands for "not touched". Only the case with an AUTOLOAD line may change it, to 0; the
        // refused files and those without that key leave it at 7.
        gAutoLoad = 7;
        // The "?" must be replaced in every case, also by the empty text when the file names a
        // set. The return value is 1 for all of them, so only this text tells a caller that
        // something was wrong.
        std::string damage = "?";
        EXPECT_EQ(OpenPreferenceINI(folder, damage), 1);
        EXPECT_EQ(damage, c.damage);
        EXPECT_EQ(gAutoLoad, std::string(c.name) == "without a FILE line" ? 0 : 7);
    }
    // The message is three lines: the pointer file, the cause as a sentence, and the set used
    // instead.
    EXPECT_EQ(pointerFileRepairedText("/p/preference.ini", kPointerFileNamesNoSet, "/p/default.txt"),
              "The preference file /p/preference.ini was damaged and has been rewritten.\n"
              "It names no preference set.\nThe preferences are read from /p/default.txt.");
}

TEST_F(PreferenceFilesTest, MissingSetIsReportedAndChangesNothing) {
    // The popup is announced before the call because the load shows it from inside. The colour 123
    // is a marker that a failed load must leave alone.
    popups().expectMessage("ERROR!", "Sorry! Trevalon preference file not found.");
    gTraceColor = 123;
    EXPECT_EQ(LoadPreferenceFileTXT(setPath("absent.txt")), 0);
    EXPECT_EQ(gTraceColor, 123);
}

// A device, a FIFO, a folder, a set over 1 MiB or with a line over 64 KiB is refused at once
// with the reader's message, and nothing changes.
TEST_F(PreferenceFilesTest, WhatIsNoSmallRegularFileIsRefusedAndChangesNothing) {
    // Each path would hurt a naive reader differently: /dev/zero never ends, opening a FIFO for
    // reading waits for a writer, and a folder has no text. The 300 MiB file is made by
    // truncate(), so it needs hardly any disk space.
    const std::string fifo = setPath("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string huge = setPath("huge.txt");
    writeFile(huge, "");
    ASSERT_EQ(truncate(huge.c_str(), off_t{300} << 20), 0);
    // The key line is 12 + 70000 = 70012 characters long, over the limit of 65536, while the file
    // as a whole stays far below 1 MiB. Only the line limit can refuse it.
    const std::string longLine = writeSet("long.txt", {"TRACECOLOR=1" + std::string(70000, '1')});
    for (const std::string& path : {std::string("/dev/zero"), fifo, root_, huge, longLine}) {
        SCOPED_TRACE(path);
        // Checks the line reader by itself before the load that builds on it: on refusal it
        // returns false and empties the list, so the old entry must not survive.
        std::vector<std::string> lines = {"kept?"};
        EXPECT_FALSE(settings::readLines(path, lines));
        EXPECT_TRUE(lines.empty());
        popups().expectMessage("ERROR!", "Sorry! Trevalon preference file not found.");
        gTraceColor = 123;
        EXPECT_EQ(LoadPreferenceFileTXT(path), 0);
        EXPECT_EQ(gTraceColor, 123);
    }
}

TEST_F(PreferenceFilesTest, WrongFirstLineIsRefusedAndChangesNothing) {
    // Near misses of the right header: one trailing blank, one trailing full stop, the pointer
    // file's header, and an empty line. The comparison allows none of them.
    const char* const firstLines[] = {
        "[Trevalon Analysis User Preferences File] ",
        "[Trevalon Analysis User Preferences File].",
        "[Trevalon Preference File]",
        "",
    };
    for (const char* first : firstLines) {
        SCOPED_TRACE(std::string("first line '") + first + "'");
        // The lines after the header are valid settings, so a loader that went on reading would
        // change the colour to 255 and the decimals to 2.
        writeFile(setPath("bad.txt"), crlf({first, "COLOR=255", "DECIMALSMZ=2"}));
        popups().expectMessage("Invalid File", "Sorry! Invalid preference file.");
        // Switched on beforehand so that the last check of the loop shows the refusal path turning
        // it off; otherwise the cursor would stay busy after the message.
        ui::setWaitCursor(true);
        gTraceColor = 77;
        EXPECT_EQ(LoadPreferenceFileTXT(setPath("bad.txt")), 0);
        EXPECT_EQ(gTraceColor, 77);
        EXPECT_EQ(gDecimalsMz, 7);
        EXPECT_FALSE(ui::getWaitCursor());
    }
}

TEST_F(PreferenceFilesTest, ThicknessBelowOneLoadsAsOne) {
    // 0 and -3 are raised to 1, 1 and 4 are kept, and the blank before the 2 is skipped.
    const std::pair<const char*, int> cases[] = {{"0", 1}, {"-3", 1}, {"1", 1}, {"4", 4}, {" 2", 2}};
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(value);
        // 9 is not an expected result, so a value left over from the previous pass cannot be taken
        // for a loaded one. The gPrev copy must follow the corrected value, not the number in the
        // file.
        gTraceThickness = 9;
        ASSERT_EQ(LoadPreferenceFileTXT(writeSet("thick.txt", {std::string("LINETHICK=") + value})), 1);
        EXPECT_EQ(gTraceThickness, expected);
        EXPECT_EQ(gPrevTraceThickness, expected);
    }
}

TEST_F(PreferenceFilesTest, ASetWithCrOnlyLineEndsLoads) {
    // If a lone CR did not end a line, the whole file would be one line and the header comparison
    // would refuse it.
    gTraceColor = 77;
    ASSERT_EQ(LoadPreferenceFileTXT(std::string(QV_TEST_DATA) + "/preference_cr_only.txt"), 1);
    EXPECT_EQ(gTraceColor, 255);
    EXPECT_EQ(gTraceThickness, 3);
    EXPECT_EQ(gDecimalsMz, 4);
}

TEST_F(PreferenceFilesTest, ValuesOutOfRangeAreReadAsTheirKeysInvalidCase) {
    // A thickness beyond the page's range loads as 1, like one below 1; decimals beyond
    // 0 to 15 change nothing; numbers that are not finite read as no number (0).
    gDecimalsMz = 9;
    // Every starting value differs from what a bad number would give. Three of the decimals keep
    // theirs (9, 8 and 6), the fourth takes 15, the highest value allowed, and the masses drop
    // from non-zero values to 0.
    gDecimalsFreq = 8;
    gDecimalsAbun = 6;
    gMassRangeLeft = 5.0;
    gMassRangeRight = 6.0;
    gElementLimits1.massAccuracy = 3.0;
    ASSERT_EQ(LoadPreferenceFileTXT(std::string(QV_TEST_DATA) + "/preference_out_of_range.txt"), 1);
    EXPECT_EQ(gTraceThickness, 1);
    EXPECT_EQ(gPrevTraceThickness, 1);
    EXPECT_EQ(gDecimalsMz, 9);
    EXPECT_EQ(gDecimalsFreq, 8);
    EXPECT_EQ(gDecimalsErr, 15);
    EXPECT_EQ(gDecimalsAbun, 6);
    EXPECT_EQ(gMassRangeLeft, 0.0);
    EXPECT_EQ(gMassRangeRight, 0.0);
    EXPECT_EQ(gElementLimits1.massAccuracy, 0.0);

    // The upper bound from both sides: 10 is accepted, while 11 falls back to 1 and is not cut
    // down to 10.
    ASSERT_EQ(LoadPreferenceFileTXT(writeSet("thick.txt", {"LINETHICK=10"})), 1);
    EXPECT_EQ(gTraceThickness, 10);
    ASSERT_EQ(LoadPreferenceFileTXT(writeSet("thick.txt", {"LINETHICK=11"})), 1);
    EXPECT_EQ(gTraceThickness, 1);
}

TEST_F(PreferenceFilesTest, LoadSkipsOddLinesIgnoresWrittenOnlyKeysAndKeepsWhatIsMissing) {
    // The set below has no DECIMALS lines, so 11 and 12 must survive. They also show that PEAKMZ=1
    // and PEAKABUN=0, which are written but not read back, do not reach these variables.
    gDecimalsMz = 11;
    gDecimalsAbun = 12;
    // "[COLOR=1]" and "color=2" come after COLOR=255, so taking either would change the colour:
    // bracketed lines are skipped and keys are case-sensitive. "12 atoms" gives its leading
    // number, 12. BGCOLOR appears twice and the later 16776960, which is 0xFFFF00, wins.
    const std::string path = writeSet("partial.txt", {
                                                         "COLOR=255",
                                                         "[COLOR=1]",
                                                         "a line without equals",
                                                         "",
                                                         "color=2",
                                                         "PEAKMZ=1",
                                                         "PEAKABUN=0",
                                                         "GRID=1",
                                                         "LEFTRANGE=150.5",
                                                         "RIGHTRANGE=2000",
                                                         "MASSACCURACY1=2.5",
                                                         "OXYGENMAX2=12 atoms",
                                                         "NEUMODE2=1",
                                                         "USER6MAX1=4",
                                                         "BGCOLOR=65280",
                                                         "BGCOLOR=16776960",
                                                     });
    // LF line ends are read as well as CR LF.
    std::string text = readFile(path);
    // writeSet() produced CR LF; removing every CR leaves the same lines ended by LF alone.
    std::erase(text, '\r');
    writeFile(path, text);

    ASSERT_EQ(LoadPreferenceFileTXT(path), 1);
    EXPECT_EQ(gTraceColor, 255);
    EXPECT_EQ(gGridOn, 1);
    EXPECT_EQ(gPlotBgColor, 0xFFFF00);
    EXPECT_EQ(gMassRangeLeft, 150.5);
    EXPECT_EQ(gMassRangeRight, 2000.0);
    EXPECT_EQ(gElementLimits1.massAccuracy, 2.5);
    EXPECT_EQ(gElementLimits2.oxygenMax, 12);
    EXPECT_EQ(gElementLimits2.neuMode, 1);
    EXPECT_EQ(gElementLimits1.userMax[5], 4);
    EXPECT_EQ(gElementLimits1.oxygenMax, 30); // the other set is untouched
    EXPECT_EQ(gDecimalsMz, 11);
    EXPECT_EQ(gDecimalsAbun, 12);
    EXPECT_EQ(gPrevTraceColor, 255);
    EXPECT_EQ(gPrevPlotBgColor, 0xFFFF00);
    EXPECT_EQ(gPrevGridOn, 1);
}

TEST_F(PreferenceFilesTest, SavedSetLoadsBackToTheSameValuesTwice) {
    // Most values differ from those of the default set, so that a key missing from the writer or
    // the loader shows up as a default after the reset.
    gTraceColor = 0x123456;
    gTraceStyle = 6;
    gTraceThickness = 3;
    gPlotBgColor = 0x000000;
    gZoomPan = 1;
    gPreview = 1;
    gGridOn = 1;
    gAddCursor = 1;
    gCheckFft = 1;
    gDisableRightZoom = 1;
    gProcessOrvexAuto = 1;
    gThrashWindow = 0;
    gDoMassRange = 1;
    gMassRangeLeft = 212.125;
    gMassRangeRight = 1750.5;
    gTextFontIndex = 12;
    gTextSizeIndex = 13;
    gElementLimits1.carbonMax = 60;
    gElementLimits1.userMax = {2, 3, 4, 5, 6, 7};
    gElementLimits1.massAccuracy = 0.75;
    gElementLimits2.hydrogenMax = 120;
    gElementLimits2.posMode = 1;
    gElementLimits2.negMode = 0;
    gDecimalsMz = 6;
    gDecimalsFreq = 3;
    gDecimalsErr = 2;
    gDecimalsAbun = 1;
    // Copies are needed because resetPreferenceSettings() wipes the globals before the loaded
    // values are compared.
    const ElementLimitSet set1 = gElementLimits1;
    const ElementLimitSet set2 = gElementLimits2;

    const std::string path = setPath("mine.txt");
    ASSERT_EQ(SavePreferenceTXT(path), 1);
    const std::string text = readFile(path);
    // rfind() with position 0 can match only at the very start, so a result of 0 means the text
    // begins with these lines. 0x123456 is written in decimal as 1193046.
    EXPECT_EQ(text.rfind(std::string("[Trevalon Analysis User Preferences File]\r\n") + kWarning +
                             "\r\nCOLOR=1193046\r\n",
                         0),
              0u);
    // Real numbers are written with six decimals, so 212.125 becomes 212.125000.
    EXPECT_NE(text.find("\r\nLEFTRANGE=212.125000\r\n"), std::string::npos);
    // HYDROGENMAX1 directly after CARBONMAX1 shows that the first limit set is written in one
    // block. PEAKMZ and PEAKABUN hold 6 and 1, the same numbers as gDecimalsMz and gDecimalsAbun
    // above.
    EXPECT_NE(text.find("\r\nPEAKMZ=6\r\nPEAKABUN=1\r\nCARBONMAX1=60\r\nHYDROGENMAX1=-1\r\n"),
              std::string::npos);
    EXPECT_NE(text.find("\r\nMASSACCURACY1=0.750000\r\nPOSMODE1=0\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nNEUMODE2=0\r\nDECIMALSMZ=6\r\n"), std::string::npos);

    // The second pass reads the same file after another reset, so loading must neither alter the
    // file nor depend on what an earlier load left behind.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        resetPreferenceSettings();
        // The saved value is 0. Starting from 1 proves that the 0 is read from the file.
        gThrashWindow = 1;
        ASSERT_EQ(LoadPreferenceFileTXT(path), 1);
        EXPECT_EQ(gTraceColor, 0x123456);
        EXPECT_EQ(gTraceStyle, 6);
        EXPECT_EQ(gTraceThickness, 3);
        EXPECT_EQ(gPlotBgColor, 0);
        // Eight switches were saved as 1, so their sum is 8; one that was lost would bring it down
        // to 7.
        EXPECT_EQ(gZoomPan + gPreview + gGridOn + gAddCursor + gCheckFft + gDisableRightZoom +
                      gProcessOrvexAuto + gDoMassRange,
                  8);
        EXPECT_EQ(gThrashWindow, 0);
        EXPECT_EQ(gMassRangeLeft, 212.125);
        EXPECT_EQ(gMassRangeRight, 1750.5);
        EXPECT_EQ(gTextFontIndex, 12);
        EXPECT_EQ(gTextSizeIndex, 13);
        EXPECT_EQ(gElementLimits1.carbonMax, set1.carbonMax);
        EXPECT_EQ(gElementLimits1.userMax, set1.userMax);
        EXPECT_EQ(gElementLimits1.massAccuracy, set1.massAccuracy);
        EXPECT_EQ(gElementLimits2.hydrogenMax, set2.hydrogenMax);
        EXPECT_EQ(gElementLimits2.posMode, 1);
        EXPECT_EQ(gElementLimits2.negMode, 0);
        EXPECT_EQ(gDecimalsMz, 6);
        EXPECT_EQ(gDecimalsFreq, 3);
        EXPECT_EQ(gDecimalsErr, 2);
        EXPECT_EQ(gDecimalsAbun, 1);
        EXPECT_EQ(gPrevTraceColor, gTraceColor);
        EXPECT_EQ(gPrevTraceStyle, gTraceStyle);
        EXPECT_EQ(gPrevTraceThickness, gTraceThickness);
        EXPECT_EQ(gPrevPlotBgColor, gPlotBgColor);
        EXPECT_EQ(gPrevGridOn, gGridOn);
    }
}

// On a disk that is full or read-only the preference set and the switches name the file
// and the cause, the old file stays byte for byte, and no temporary is left beside it.
TEST_F(PreferenceFilesTest, PreferencesOnABrokenDiskKeepTheOldFile) {
    for (const os::testing::BrokenDisk& broken : os::testing::kBrokenDisks) {
        // Both writers are tried on every kind of broken disk, each time on a newly created disk.
        for (const bool set : {true, false}) {
            SCOPED_TRACE(std::string(broken.name) + (set ? ", preference set" : ", preference.ini"));
            os::testing::SmallDisk disk;
            if (!disk.mounted())
                GTEST_SKIP() << "a small disk needs the superuser and mount";
            const std::string path = disk / (set ? "mine.txt" : "preference.ini");
            // The old file has to be written before breakAs(), while the disk still accepts it.
            // The directory listing is taken after that, as the state to compare with.
            writeFile(path, "the old file");
            ASSERT_TRUE(disk.breakAs(broken));
            const std::set<std::string> before = os::testing::entryNames(disk.path());
            popups().expectMessage("File Error", "Could not write the file " + path + ": " + broken.cause);
            // SavePreferenceTXT() takes the full file name, but writePreferenceIni() takes the
            // folder and appends preference.ini itself, hence the trailing separator.
            if (set)
                SavePreferenceTXT(path);
            else
                writePreferenceIni(disk.path() + "/");
            popups().finish();
            std::ifstream in(path, std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the old file");
            EXPECT_EQ(os::testing::entryNames(disk.path()), before) << "no temporary left";
        }
    }
}

TEST_F(PreferenceFilesTest, FilesThatCannotBeWrittenAreReported) {
    // A regular file is used as if it were a folder, so nothing can be created beneath it. Unlike
    // missing write permission, this also fails for the superuser.
    writeFile(root_ + "/plainfile", "x");
    const std::string blocked = root_ + "/plainfile/";

    popups().expectMessage("File Error", ui::containing(blocked + "mine.txt"));
    EXPECT_EQ(SavePreferenceTXT(blocked + "mine.txt"), 0);

    popups().expectMessage("File Error", ui::containing(blocked + "preference.ini"));
    // The two Create functions are checked through their message alone; SavePreferenceTXT() and
    // writePreferenceIni() must also return 0.
    CreatePreferenceINI(blocked);
    popups().expectMessage("File Error", ui::containing(blocked + "default.txt"));
    CreatePreferenceFileTXT(blocked);
    popups().expectMessage("File Error", ui::containing(blocked + "preference.ini"));
    EXPECT_EQ(writePreferenceIni(blocked), 0);
}

// A set saved to what is no regular file (a FIFO standing for a device) is refused with the
// file and the cause, and nothing changes; a set saved through a link to a file replaces that
// file, the link and the file's permissions kept.
TEST_F(PreferenceFilesTest, ASetIsSavedOnlyIntoARegularFileAndThroughALinkToOne) {
    gTraceColor = 255;
    for (const os::testing::WriteTarget& target : os::testing::kRefusedWriteTargets) {
        SCOPED_TRACE(target.name);
        // All targets use the same name in turn, which is why each is removed at the end of its
        // pass.
        const std::string path = setPath("mine.txt");
        ASSERT_TRUE(os::testing::makeWriteTarget(target.kind, path));
        const std::set<std::string> before = os::testing::entryNames(root_);
        popups().expectMessage("File Error", "Could not write the file " + path + ": Not a regular file");
        EXPECT_EQ(SavePreferenceTXT(path), 0);
        popups().finish();
        // The target must still be what it was, and the folder must list the same names, so
        // neither a replacement nor a temporary file may appear.
        EXPECT_TRUE(os::testing::writeTargetKept(target.kind, path));
        EXPECT_EQ(os::testing::entryNames(root_), before);
        os::testing::removeWriteTarget(path);
    }
    const std::string link = setPath("linked.txt");
    ASSERT_TRUE(os::testing::makeLinkToRegularFile(link, "the old set"));
    ASSERT_EQ(SavePreferenceTXT(link), 1);
    EXPECT_TRUE(os::testing::linkAndModeKept(link));
    // Cleared so that the 255 can only come from the set just saved, read back through the link.
    gTraceColor = 0;
    ASSERT_EQ(LoadPreferenceFileTXT(link), 1);
    EXPECT_EQ(gTraceColor, 255);
}

TEST_F(PreferenceFilesTest, SavingOverAnExistingSetReplacesItWhole) {
    // The EXTRA line is not a key the writer knows. It must disappear, which shows that the old
    // content is replaced and not merged.
    const std::string path = writeSet("over.txt", {"COLOR=1", "EXTRA=line that goes"});
    gTraceColor = 2;
    ASSERT_EQ(SavePreferenceTXT(path), 1);
    const std::string text = readFile(path);
    EXPECT_EQ(text.find("EXTRA"), std::string::npos);
    EXPECT_NE(text.find("\r\nCOLOR=2\r\n"), std::string::npos);
    // Nothing is left behind beside it.
    int files = 0;
    // Only the entries directly in the test folder are counted. over.txt gives 1; a temporary file
    // left there would make it 2.
    for (const auto& entry : std::filesystem::directory_iterator(root_))
        files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1);
}

TEST_F(PreferenceFilesTest, ApplyWritesThePointerFileWithTheCurrentValues) {
    // The folder is not made here first, so writing the pointer file has to create it.
    const std::string folder = prefFolder();
    gAutoLoad = 0;
    gAutoSave = 1;
    gDragDropType = 2;
    // The set named here is never created: the pointer file just records the path, and writing it
    // does not check for the set.
    gPrefSetPath = "/home/me/sets/night.txt";
    gToolPath = "/opt/graphyte/graphyte";
    EXPECT_EQ(writePreferenceIni(folder), 1);
    EXPECT_EQ(readFile(folder + "preference.ini"),
              crlf({"[Trevalon Preference File]", kWarning, "AUTOLOAD=0", "AUTOSAVE=1", "DRAGNDROPTYPE=2",
                    "FILE=/home/me/sets/night.txt", "TOOL=/opt/graphyte/graphyte"}));
}

} // namespace
