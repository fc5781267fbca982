// The main-menu items that save the current spectrum (File > "Save As ..." > " .CSV File",
// "Binary File", "Binary File (XY)", "Trevalon File" > "DAT File" and "NEW file no phasing
// no walking cal") and Plot, reached as a user reaches them: through MenuCallback after
// start-up.
#include "program_test_env.h"

#include "spectrum/commands/save_commands.h"
#include "windows/text_export.h"

#include "spectrum/dat_reader.h"
#include "spectrum/report_sink.h"

#include "platform/ui/menus.h"

#include "panels/roroziri.h"

#include <algorithm>
#include <fstream>
#include <iterator>

using program_test::ProgramTest;
using program_test::writeTransient;

namespace {

// Drives each save item through MenuCallback and judges the result by the files left in the test's
// folder. The fixture starts the program on top of the shared set-up; a test then queues the popup
// answers an item will need before calling menu, since the dialogs come up inside that call. Files
// are read back in binary, so that CR LF pairs stay visible to the checks.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

constexpr int kSaveItems[] = {PARENTMENU_FILE_SAVE_CSV,       PARENTMENU_FILE_SAVE_BINARY,
                              PARENTMENU_FILE_SAVE_BINARY2,   PARENTMENU_FILE_SAVE_ORVEX_DAT,
                              PARENTMENU_FILE_SAVE_ORVEX_NEW, PARENTMENU_PLOT};

class SaveMenuTest : public ProgramTest {
protected:
    // Start-up comes after the base set-up, which has by then written the settings file and
    // registered the callbacks.
    void SetUp() override {
        ProgramTest::SetUp();
        start();
    }
    void menu(int item) { MenuCallback(gMainMenuBar, item, nullptr, gMainPanel); }

    // A 64-point transient opened through File > Open > DAT file.
    std::string openTransient() {
        const std::string path = root_ + "/run.dat";
        writeTransient(path, 64);
        popups().expectFileSelect("Open ORVEX Data File", ui::VAL_EXISTING_FILE_SELECTED, path);
        menu(PARENTMENU_FILE_OPEN_ORVEX_DAT);
        // Holds for the first file a test opens. EXPECT is used because gtest's ASSERT macros need
        // a function returning void.
        EXPECT_EQ(gCurrentSlot, 0);
        return path;
    }
};

TEST_F(SaveMenuTest, ItemsAreOfferedAndRefuseWithoutASpectrum) {
    for (int item : kSaveItems) {
        // Starts as true, so a lookup that leaves it unwritten fails the check below.
        bool dimmed = true;
        ui::getMenuItemDimmed(gMainMenuBar, item, dimmed);
        EXPECT_FALSE(dimmed) << item;
    }
    for (int item : kSaveItems) {
        if (item == PARENTMENU_PLOT)
            popups().expectMessage("Operator Error", "No Spectrum Chosen");
        else
            popups().expectMessage("Error saving file.", "No file is currently opened.");
        menu(item);
    }
}

TEST_F(SaveMenuTest, DatCopyOfAnOpenedTransientOpensBesideTheOriginal) {
    const std::string source = openTransient();
    const std::string copy = root_ + "/copy.dat";
    popups().expectFileSelect(kSaveDatDialogTitle, ui::VAL_NEW_FILE_SELECTED, copy);
    menu(PARENTMENU_FILE_SAVE_ORVEX_DAT);
    // An unopened file reads as an empty string; the source has a header and 64 samples, so a
    // missing copy cannot match it.
    EXPECT_EQ(readAll(copy), readAll(source));

    popups().expectFileSelect("Open ORVEX Data File", ui::VAL_EXISTING_FILE_SELECTED, copy);
    menu(PARENTMENU_FILE_OPEN_ORVEX_DAT);
    ASSERT_EQ(gCurrentSlot, 1);
    const SpectrumRecord& a = gSpectrumSlots[0].spectrum;
    const SpectrumRecord& b = gSpectrumSlots[1].spectrum;
    // Stops the test on unequal counts, as the comparison below reads a.pointCount samples from
    // both records.
    ASSERT_EQ(b.pointCount, a.pointCount);
    EXPECT_TRUE(std::equal(a.samples.data(), a.samples.data() + a.pointCount, b.samples.data()));
}

TEST_F(SaveMenuTest, PlotShowsTheCheckGraphThenAsksForTheFile) {
    openTransient();
    const std::string path = root_ + "/trace.csv";
    popups()
        .expectGraph(kCheckPopupTitle)
        .expectFileSelect(kTextExportDialogTitle, ui::VAL_NEW_FILE_SELECTED, path);
    menu(PARENTMENU_PLOT);
    const std::string text = readAll(path);
    EXPECT_FALSE(text.empty());
    // The first line must end in CR LF: with "\r\n" at 10, '\n' is first found at 11. A bare '\n'
    // earlier, or no line end at all, fails.
    EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1);
}

TEST_F(SaveMenuTest, CsvExportOfTheCurrentTransient) {
    openTransient();
    const std::string path = root_ + "/t.csv";
    popups().expectFileSelect(kSaveAsciiDialogTitle, ui::VAL_NEW_FILE_SELECTED, path);
    menu(PARENTMENU_FILE_SAVE_CSV);
    const std::string head = "Number of Points: 64\r\nBandwidth: 1000000.000000000000000\r\nData:\r\n";
    // substr stops at the end of a shorter file, so a truncated export fails as a mismatch without
    // throwing.
    EXPECT_EQ(readAll(path).substr(0, head.size()), head);
}

} // namespace
