// The petroleomics commands: "__Process Petro" fills the four tables of "Petro Panels" with
// their decoration; the three plot buttons open their windows; the save buttons write the
// error tables.
#include "formula/commands/petro_commands.h"
#include "formula/commands/tests/formula_ui_test.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "formula/commands/kendrick_commands.h"
#include "formula/element_table.h"
#include "formula/tests/petro_fixture.h"
#include "platform/os/testing.h"
#include "platform/ui/controls.h"
#include "platform/ui/events.h"
#include "platform/ui/graph.h"
#include "platform/ui/panels.h"
#include "platform/ui/status_codes.h"
#include "program/program_handles.h"
#include "program/spectrum_state.h"

#include "panels/petro.h"

namespace fs = std::filesystem;

namespace {

// Presses the petroleomics buttons on a fixed set of records and checks the tables, plot windows
// and files that come out. Each test starts from the same fixture in slot 0, made current through
// the global slot number and record pointer, with the four result pages hidden. Processing fills
// those pages; the plot buttons are pressed without processing first, and the save callbacks run
// on a plot window that is already open. File and message dialogs are scripted beforehand, so an
// expected dialog must be queued before the callback that raises it.
class PetroCommands : public formula_test::FormulaUiTest {
protected:
    void SetUp() override {
        FormulaUiTest::SetUp();
        LoadElementValues();
        registerPetroCallbacks();
        gPetroPanel = ui::loadPanel(0, "petro.uir", PETRO);
        ASSERT_GT(gPetroPanel, 0);
        // The order of the handles is the order of the tabs: index i of this array receives the
        // page of tab i.
        int* pages[] = {&gCarbonNumPage, &gClassPage, &gDbeNumPage, &gProcessedPage, &gKendrickTablePage};
        for (int i = 0; i < 5; ++i)
            ui::getPanelHandleFromTabPage(gPetroPanel, PETRO_TAB, i, *pages[i]);
        for (int i = 0; i < 4; ++i)
            ui::setTabPageVisible(gPetroPanel, PETRO_TAB, i, false);

        SpectrumSlot& slot = gSpectrumSlots[0];
        slot.inUse = 1;
        slot.spectrum = petro_test::fixture();
        SpectrumRecord& r = slot.spectrum;
        gCurrentSlot = 0;
        gCurrentRecord = &r;

        // The process id and the test name in the folder name keep tests that run at the same time
        // out of each other's files.
        folder =
            fs::temp_directory_path() / ("qv_petro_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override {
        // The screen area is not tied to a panel, so the size set by the placement test is cleared
        // here and does not carry over into later tests.
        ui::setScreenArea(0, 0, 0, 0);
        fs::remove_all(folder);
        FormulaUiTest::TearDown();
    }

    // Calls the button's callback directly, so it takes effect whether or not the button is dimmed
    // or visible.
    static void press(int control) { ui::callCtrlCallback(gPetroPanel, control, ui::EVENT_COMMIT); }

    static int rows(int page, int table) {
        int n = 0;
        ui::getNumTableRows(page, table, n);
        return n;
    }
    // Cells hold either a double or an int, and reading one as the wrong type fails. The double is
    // tried first, then the int; a cell that is neither fails the test with its row and column.
    static double number(int page, int table, int row, int column) {
        double v = 0.0;
        if (ui::getTableCellVal(page, table, row, column, v) != ui::UIE_OK) {
            int i = 0;
            EXPECT_EQ(ui::getTableCellVal(page, table, row, column, i), ui::UIE_OK) << row << "," << column;
            v = i;
        }
        return v;
    }
    static std::string text(int page, int table, int row, int column) {
        std::string v;
        EXPECT_EQ(ui::getTableCellVal(page, table, row, column, v), ui::UIE_OK) << row << "," << column;
        return v;
    }
    static int height(int page, int table, int row) {
        // Starting at -1 keeps a failed read from looking like the height 0 that one row is
        // expected to have.
        int h = -1;
        ui::getTableRowHeight(page, table, row, h);
        return h;
    }
    static bool dimmed(int panel, int control) {
        bool d = false;
        ui::getCtrlDimmed(panel, control, d);
        return d;
    }
    static bool visible(int panel, int control) {
        bool v = false;
        ui::getCtrlVisible(panel, control, v);
        return v;
    }
    static std::string readAll(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path folder;
};

constexpr double kTotal = petro_test::kFixtureTotal;

TEST_F(PetroCommands, ProcessPetroFillsTheFourTablesAndShowsThem) {
    press(PETRO_PROCESS);

    EXPECT_TRUE(dimmed(gPetroPanel, PETRO_PROCESS));
    for (int page = 0; page < 4; ++page) {
        bool shown = false;
        ui::getTabPageVisible(gPetroPanel, PETRO_TAB, page, shown);
        EXPECT_TRUE(shown) << page;
    }
    EXPECT_EQ(ui::getActivePanel(), gPetroPanel);
    EXPECT_TRUE(visible(gPetroPanel, PETRO_MAKEEYECHART));
    EXPECT_TRUE(dimmed(gPetroPanel, PETRO_MAKEEYECHART)); // no command behind it
    EXPECT_TRUE(dimmed(gPetroPanel, PETRO_SAVE));

    // Processed: one row per record in the processed order, the 29 columns of row 1.
    const int p = gProcessedPage;
    ASSERT_EQ(rows(p, PROCESSED_TABLE), 11);
    // Element c - 1 is the expected value of column c. Columns 13 and 14 are shares of the total:
    // 100 + 50 = 150 for the series, and 175 for the whole O2 class with the further 25 outside
    // this series.
    const double row1[] = {0, 256.24, 100, 50, 500000, 256.24 / 1.0011177, -10,
                           1, 256,    250, 0,  1,      150 / kTotal,       175 / kTotal};
    for (int c = 1; c <= 14; ++c)
        EXPECT_NEAR(number(p, PROCESSED_TABLE, 1, c), row1[c - 1], 1e-12) << c;
    EXPECT_EQ(text(p, PROCESSED_TABLE, 1, 15), ",O2 ");
    // The atom counts behind ",O2 ": C16 H32 O2 adds up to 192 + 32.25 + 31.99 = 256.24, the m/z
    // in column 2.
    const int counts[] = {16, 32, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int c = 16; c <= 27; ++c)
        EXPECT_EQ(number(p, PROCESSED_TABLE, 1, c), counts[c - 16]) << c;
    EXPECT_DOUBLE_EQ(number(p, PROCESSED_TABLE, 1, 28), 0.25);
    // The class share with its isotope class added: 175 + 17 = 192.
    EXPECT_DOUBLE_EQ(number(p, PROCESSED_TABLE, 1, 29), 192 / kTotal);
    EXPECT_EQ(text(p, PROCESSED_TABLE, 4, 15), ",O2 13C1 ");
    EXPECT_EQ(text(p, PROCESSED_TABLE, 11, 15), "No Hit");

    // Taller rows where the series or the block changes; bold series shares.
    EXPECT_EQ(height(p, PROCESSED_TABLE, 2), 0);
    for (int row = 3; row <= 11; ++row)
        EXPECT_EQ(height(p, PROCESSED_TABLE, row), 45) << row;
    bool bold = false;
    ui::getTableCellBold(p, PROCESSED_TABLE, 1, 13, bold);
    EXPECT_TRUE(bold);
    ui::getTableCellBold(p, PROCESSED_TABLE, 2, 13, bold); // share 0: not the series' first row
    EXPECT_FALSE(bold);

    // Class: six classes with a grey 25-pixel row between each two.
    const int c = gClassPage;
    // Six classes and five dividers make 11 rows, so class i stands in row 1 + 2 * i and the
    // dividers take the even rows. The 13C class has no row of its own here.
    ASSERT_EQ(rows(c, CLASS_TABLE), 11);
    const char* classes[] = {",O2 ", ",HC", ",N1 O2 ", ",O2 S1 ", ",O2 34S1 ", "No Hit"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(text(c, CLASS_TABLE, 1 + 2 * i, 1), classes[i]);
    EXPECT_DOUBLE_EQ(number(c, CLASS_TABLE, 1, 2), 175 / kTotal);
    for (int row = 2; row <= 10; row += 2) {
        int color = 0;
        ui::getTableCellBackColor(c, CLASS_TABLE, row, 2, color);
        EXPECT_EQ(color, 0xC0C0C0) << row;
        EXPECT_EQ(height(c, CLASS_TABLE, row), 25) << row;
        EXPECT_EQ(text(c, CLASS_TABLE, row, 1), "");
    }

    // DBE: seven rows, dividers before each class but the first.
    const int d = gDbeNumPage;
    // Seven data rows and five dividers. The O2 class takes rows 1 and 2, so the first divider is
    // row 3 and the next class starts in row 4.
    ASSERT_EQ(rows(d, DBENUM_TABLE), 12);
    EXPECT_EQ(text(d, DBENUM_TABLE, 1, 4), ",O2 ");
    // The isotope class is shown beside its parent in the same row, with its own share of 17 and
    // the combined share of 192.
    EXPECT_EQ(text(d, DBENUM_TABLE, 1, 7), ",O2 13C1 ");
    EXPECT_DOUBLE_EQ(number(d, DBENUM_TABLE, 1, 6), 17 / kTotal);
    EXPECT_DOUBLE_EQ(number(d, DBENUM_TABLE, 1, 14), 192 / kTotal);
    EXPECT_DOUBLE_EQ(number(d, DBENUM_TABLE, 2, 1), 2.0);
    EXPECT_DOUBLE_EQ(number(d, DBENUM_TABLE, 2, 5), 17 / kTotal);
    EXPECT_EQ(height(d, DBENUM_TABLE, 3), 25);
    EXPECT_EQ(text(d, DBENUM_TABLE, 4, 4), ",HC");

    // Carbon number: no 13C or 34S rows; column 8 empty.
    const int n = gCarbonNumPage;
    ASSERT_EQ(rows(n, CARBONNUM_TABLE), 8);
    EXPECT_DOUBLE_EQ(number(n, CARBONNUM_TABLE, 1, 2), 256.24);
    EXPECT_DOUBLE_EQ(number(n, CARBONNUM_TABLE, 1, 5), 150 / kTotal);
    EXPECT_EQ(text(n, CARBONNUM_TABLE, 1, 7), ",O2 ");
    EXPECT_EQ(number(n, CARBONNUM_TABLE, 1, 9), 16);
    for (int row = 1; row <= 8; ++row) {
        EXPECT_EQ(text(n, CARBONNUM_TABLE, row, 8), "");
        // Columns 15 and 16 hold the 13C and 34S counts; zeros in all eight rows show that no
        // isotope record got in.
        EXPECT_EQ(number(n, CARBONNUM_TABLE, row, 15), 0);
        EXPECT_EQ(number(n, CARBONNUM_TABLE, row, 16), 0);
    }
    EXPECT_EQ(text(n, CARBONNUM_TABLE, 4, 7), ",HC");
}

// One panel layout serves the three plots; title, axis names and the visible save button tell them
// apart. The mass error button opens a further window at each press, while the histogram button
// replaces the one it opened before.
TEST_F(PetroCommands, PlotWindows) {
    press(PETRO_MASSERROR);
    const int first = gMassErrorPlotPanel;
    press(PETRO_MASSERROR);
    const int second = gMassErrorPlotPanel;
    ASSERT_GT(first, 0);
    // The global handle follows the newest window, so the first one has to be remembered here to
    // be checked at all.
    EXPECT_NE(first, second);
    EXPECT_NE(ui::findPanel(first), nullptr); // both windows stay open

    std::string title;
    ui::getPanelTitle(second, title);
    EXPECT_EQ(title, "Mass to Charge Ratio vs.PPM Error");
    std::string name;
    ui::getAxisName(second, PPLOTPANEL_GRAPH, ui::AxisId::X, name);
    EXPECT_EQ(name, "Mass to Charge Ratio (m/z)");
    EXPECT_TRUE(visible(second, PPLOTPANEL_SAVEMZ));
    EXPECT_FALSE(visible(second, PPLOTPANEL_SAVESN));
    // Every assigned record, isotope assignments included: 9 points in blue solid circles.
    const ui::Panel* panel = ui::findPanel(second);
    ASSERT_NE(panel, nullptr);
    int plots = 0;
    ui::getNumPlots(second, PPLOTPANEL_GRAPH, plots);
    // All points go into a single plot rather than one plot per point.
    ASSERT_EQ(plots, 1);

    press(PETRO_SNERROR);
    ui::getPanelTitle(gSnErrorPlotPanel, title);
    EXPECT_EQ(title, "Signal to Noise vs.PPM Error");
    EXPECT_FALSE(visible(gSnErrorPlotPanel, PPLOTPANEL_SAVEMZ));
    EXPECT_TRUE(visible(gSnErrorPlotPanel, PPLOTPANEL_SAVESN));

    press(PETRO_NUMBERDENSITY);
    const int histogram = gNumberDensityPlotPanel;
    press(PETRO_NUMBERDENSITY);
    EXPECT_EQ(ui::findPanel(histogram), nullptr); // replaced
    ui::getPanelTitle(gNumberDensityPlotPanel, title);
    EXPECT_EQ(title, "PPM Error vs. Counts per Bin");
    ui::getAxisName(gNumberDensityPlotPanel, PPLOTPANEL_GRAPH, ui::AxisId::Y, name);
    EXPECT_EQ(name, "Counts per Bin");

    // The close box discards its window.
    const int sn = gSnErrorPlotPanel;
    ui::callPanelCallback(sn, ui::EVENT_CLOSE);
    EXPECT_EQ(ui::findPanel(sn), nullptr);
    EXPECT_LE(gSnErrorPlotPanel, 0);
}

TEST_F(PetroCommands, TheThreeErrorPlotsOpenAtThreeDifferentPlacesOneTitleBarApart) {
    press(PETRO_MASSERROR);
    press(PETRO_SNERROR);
    press(PETRO_NUMBERDENSITY);
    std::vector<std::pair<int, int>> places;
    for (int panel : {gMassErrorPlotPanel, gSnErrorPlotPanel, gNumberDensityPlotPanel}) {
        int top = 0, left = 0;
        ui::getPanelTop(panel, top);
        ui::getPanelLeft(panel, left);
        places.emplace_back(top, left);
    }
    int step = 0;
    // The offset is one title bar, read from a window instead of being fixed in the test. With a
    // bar of t pixels the three windows stand at 80, 80 + t and 80 + 2t, both down and across.
    ui::getPanelTitleBarThickness(gSnErrorPlotPanel, step);
    ASSERT_GT(step, 0);
    EXPECT_EQ(places[0], std::make_pair(80, 80));
    EXPECT_EQ(places[1], std::make_pair(80 + step, 80 + step));
    EXPECT_EQ(places[2], std::make_pair(80 + 2 * step, 80 + 2 * step));
}

// On a 1600 x 1000 and a 1280 x 800 screen the three error plots stand at three different
// places, each window (title bar and frame included) inside the screen.
TEST_F(PetroCommands, TheThreeErrorPlotsStayInsideTheScreenAtThreePlaces) {
    // Height comes first in each pair, as in setScreenArea.
    for (const auto& [height, width] : {std::pair{1000, 1600}, std::pair{800, 1280}}) {
        SCOPED_TRACE(width);
        ui::setScreenArea(0, 0, height, width);
        press(PETRO_MASSERROR);
        press(PETRO_SNERROR);
        press(PETRO_NUMBERDENSITY);
        // A set drops duplicates, so a size of 3 proves that no two windows share a place.
        std::set<std::pair<int, int>> places;
        for (int panel : {gMassErrorPlotPanel, gSnErrorPlotPanel, gNumberDensityPlotPanel}) {
            const ui::Panel* p = ui::findPanel(panel);
            ASSERT_NE(p, nullptr);
            places.emplace(p->top, p->left);
            // A panel's top and left give its inner area. The title bar lies above it and the
            // frame around it, so both have to be added before comparing with the screen edges.
            EXPECT_GE(p->top - p->titleBarThickness, 0);
            EXPECT_GE(p->left - p->frameThickness, 0);
            EXPECT_LE(p->top + p->height + p->frameThickness, height);
            EXPECT_LE(p->left + p->width + p->frameThickness, width);
        }
        EXPECT_EQ(places.size(), 3u);
        for (int* panel : {&gMassErrorPlotPanel, &gSnErrorPlotPanel, &gNumberDensityPlotPanel}) {
            // The mass error windows would otherwise stay open, so all three are discarded and
            // their handles cleared before the next screen size.
            ui::discardPanel(*panel);
            *panel = 0;
        }
    }
}

TEST_F(PetroCommands, SaveButtonsWriteTheErrorTables) {
    press(PETRO_MASSERROR);
    const fs::path mz = folder / "mz.csv";
    // The file exists already; the exact comparison below fails if any of the old text survives.
    std::ofstream(mz) << "old contents";
    // An answer of 2 hands back the given path, and 0 further down stands for a cancelled dialog.
    popups().expectFileSelect("Pick a file to save results", 2, mz.string());
    ui::callCtrlCallback(gMassErrorPlotPanel, PPLOTPANEL_SAVEMZ, ui::EVENT_COMMIT);
    // The full table: a header, six decimals, CRLF line ends and nine rows for the nine assigned
    // records. The rows keep the order of the records and are not sorted by m/z.
    EXPECT_EQ(readAll(mz), "Mass to charge, ppm error\r\n"
                           "256.240000, 0.250000\r\n270.260000, -0.500000\r\n282.330000, 0.750000\r\n"
                           "257.240000, 1.000000\r\n283.330000, 0.100000\r\n271.250000, -0.200000\r\n"
                           "288.200000, 0.300000\r\n290.200000, 0.400000\r\n284.270000, 0.050000\r\n");

    const fs::path sn = folder / "sn.csv";
    popups().expectFileSelect("Pick a file to save results", 2, sn.string());
    // The signal to noise button is hidden on this window, but its callback can still be called
    // and writes its own table.
    ui::callCtrlCallback(gMassErrorPlotPanel, PPLOTPANEL_SAVESN, ui::EVENT_COMMIT);
    const std::string table = readAll(sn);
    // The header is 26 characters long and its line end takes positions 26 and 27. Searching from
    // 30 therefore finds the end of the first data row, and + 2 takes that line end along.
    EXPECT_EQ(table.substr(0, table.find("\r\n", 30) + 2),
              "Signal to noise, ppm error\r\n300.000000, 0.250000\r\n");

    // Cancelled: nothing written.
    popups().expectFileSelect("Pick a file to save results", 0);
    ui::callCtrlCallback(gMassErrorPlotPanel, PPLOTPANEL_SAVEMZ, ui::EVENT_COMMIT);

    // A place that cannot be written is told; nothing is left there.
    std::ofstream(folder / "plain.txt") << "x";
    // Two ways to fail: a folder that does not exist, and a path that runs through an ordinary
    // file. The text after the colon differs by cause, so only the part before it is compared.
    for (const fs::path& path : {folder / "missing" / "e.csv", folder / "plain.txt" / "e.csv"}) {
        popups().expectFileSelect("Pick a file to save results", 2, path.string());
        popups().expectMessage("File Error",
                               ui::containing("Could not write the file " + path.string() + ": "));
        ui::callCtrlCallback(gMassErrorPlotPanel, PPLOTPANEL_SAVEMZ, ui::EVENT_COMMIT);
        EXPECT_FALSE(fs::exists(path));
    }
    // The ordinary file used as a folder must come through with its contents untouched.
    EXPECT_EQ(readAll(folder / "plain.txt"), "x");
}

// On a disk that is full or read-only each error table names the file and the cause, the
// old file stays byte for byte, and no temporary is left beside it.
TEST_F(PetroCommands, ErrorTablesOnABrokenDiskKeepTheOldFile) {
    press(PETRO_MASSERROR);
    for (const os::testing::BrokenDisk& broken : os::testing::kBrokenDisks) {
        for (const int control : {PPLOTPANEL_SAVEMZ, PPLOTPANEL_SAVESN}) {
            SCOPED_TRACE(std::string(broken.name) + ", " + std::to_string(control));
            // Made anew for each pair of fault and button, so a disk broken in one round is not
            // used again in the next.
            os::testing::SmallDisk disk;
            if (!disk.mounted())
                GTEST_SKIP() << "a small disk needs the superuser and mount";
            const std::string path = disk / "e.csv";
            // Written while the disk still works; after breakAs() the old file could no longer be
            // put there.
            std::ofstream(path, std::ios::binary) << "the old table";
            ASSERT_TRUE(disk.breakAs(broken));
            // Listed after the disk is broken, so whatever breakAs() itself leaves there counts as
            // present before the save.
            const std::set<std::string> before = os::testing::entryNames(disk.path());
            popups().expectFileSelect("Pick a file to save results", 2, path);
            popups().expectMessage("File Error", "Could not write the file " + path + ": " + broken.cause);
            ui::callCtrlCallback(gMassErrorPlotPanel, control, ui::EVENT_COMMIT);
            // Settles the scripted dialogs inside the loop, so one left unanswered is reported
            // under its own disk and button.
            popups().finish();
            EXPECT_EQ(readAll(path), "the old table");
            EXPECT_EQ(os::testing::entryNames(disk.path()), before) << "no temporary left";
        }
    }
}

} // namespace
