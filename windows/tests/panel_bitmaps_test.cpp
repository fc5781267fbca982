// Help > "Save panels as BMP" and the high-resolution graph print, with the Qt view attached
// on the offscreen platform so that pictures and prints are real files.
#include "window_test_env.h"

#include "program/program_handles.h"
#include "windows/panel_bitmaps.h"

#include "platform/os/atomic_file.h"
#include "platform/os/testing.h"
#include "platform/ui/event_loop.h"
#include "platform/ui/graph.h"
#include "platform/ui/panels.h"

#include "platform/qtui/tests/test_application.h"
#include "platform/qtui/view.h"

#include "panels/PrintSave.h"
#include "panels/roroziri.h"

#include <QApplication>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>

using qtuitest::application;
using window_test::WindowTest;

namespace {

// Reads four bytes as a little-endian number by starting at the highest one: 36 10 00 00 in
// hexadecimal gives 0x1036, or 4150. The cast to unsigned char keeps bytes of 0x80 and above from
// being sign-extended. The range is not checked, so the caller makes sure that four bytes exist
// from the given position.
std::uint32_t le32(const std::string& bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return v;
}

// Opens in binary mode so that bytes arrive unchanged. A file that cannot be opened gives an empty
// string, which then fails the comparison in the test.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Adds a Qt view and a folder for real output files to WindowTest. The popups are still answered
// from the queue of expected ones.
class PanelBitmapTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        application();
        // The callbacks that the two resources name need an entry before their panels are loaded,
        // so stubs are registered here.
        ASSERT_TRUE(ui::testing::registerStubCallbacks("PrintSave.uir"));
        ASSERT_TRUE(ui::testing::registerStubCallbacks("roroziri.uir"));
        qtui::ViewOptions options;
        options.dialogs = false;
        qtui::attachView(application(), options);
        // The process number in the folder name keeps test programs that run at the same time
        // apart.
        folder_ = std::filesystem::temp_directory_path() / ("qv-bitmaps-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
    }

    void TearDown() override {
        // The view goes first, while the panels still exist, and the base tear-down comes last.
        qtui::detachView();
        QCoreApplication::processEvents();
        // Objects given to deleteLater wait for a deferred-delete event, which processEvents may
        // leave in the queue when no event loop is running. Sending those events here frees them
        // before the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        std::error_code ec;
        // The overload with an error code does not throw, so a failed removal cannot cut the
        // tear-down short.
        std::filesystem::remove_all(folder_, ec);
        WindowTest::TearDown();
    }

    // Goes through the Help menu command and returns the handle it left in gPrintSavePanel. Each
    // call loads another copy, and the global then names the newest.
    static int openPrintPanel() {
        OpenPrintsave_Callback(gMainMenuBar, PARENTMENU_HELP_PRINTSAVE, nullptr, gMainPanel);
        return gPrintSavePanel;
    }

    // Queues the answer to the file dialog and then presses the button, as the dialog is asked for
    // inside the callback.
    void pressWithFile(int panel, int control, const std::string& path) {
        popups().expectFileSelect("Select File to Save Panel Bitmap", ui::VAL_NEW_FILE_SELECTED, path);
        ui::callCtrlCallback(panel, control, ui::EVENT_COMMIT);
    }

    std::string file(const std::string& name) const { return (folder_ / name).string(); }

    std::filesystem::path folder_;
};

// The content must be a bitmap even when the chosen name ends in .png, because the extension does
// not select the format.
TEST_F(PanelBitmapTest, MainSavesTheCurrentWindowAsABitmapWhateverTheExtension) {
    const SpectrumSlot& slot = open(0, window_test::magnitudeSpectrum());
    const int print = openPrintPanel();
    ASSERT_GT(print, 0);
    for (const char* name : {"window.bmp", "window.png"}) {
        SCOPED_TRACE(name);
        pressWithFile(print, PRINT_MAIN, file(name));
        const std::string bytes = readAll(file(name));
        // A bitmap starts with a file header of 14 bytes and an information header of 40, 54
        // together. The test stops here if there are fewer, as the reads below do not check the
        // length.
        ASSERT_GE(bytes.size(), 54u);
        EXPECT_EQ(bytes.substr(0, 2), "BM");
        EXPECT_EQ(le32(bytes, 2), bytes.size()); // the header's file size
        int width = 0;
        int height = 0;
        ui::getPanelWidth(slot.panel, width);
        ui::getPanelHeight(slot.panel, height);
        // Width and height are at offsets 18 and 22 of the file. The height must be positive, so a
        // bitmap stored from the top down, which has a negative height, would fail here.
        EXPECT_EQ(static_cast<int>(le32(bytes, 18)), width);
        EXPECT_EQ(static_cast<int>(le32(bytes, 22)), height);
    }
}

TEST_F(PanelBitmapTest, ButtonsWithoutALoadedPanelAskButWriteNothing) {
    open(0, window_test::magnitudeSpectrum());
    const int print = openPrintPanel();
    // Marks the Kendrick panel as not loaded. Its button still shows the file dialog, but there is
    // nothing to draw.
    gKendrickPanel = -1;
    for (int control : {PRINT_KENDRICK, PRINT_THRASHSETUP, PRINT_HDHELP, PRINT_STEALTH}) {
        SCOPED_TRACE(control);
        pressWithFile(print, control, file("none.bmp"));
        EXPECT_FALSE(std::filesystem::exists(file("none.bmp")));
    }
    // Cancelling the dialog writes nothing either.
    popups().expectFileSelect("Select File to Save Panel Bitmap", ui::VAL_NO_FILE_SELECTED);
    ui::callCtrlCallback(print, PRINT_MAIN, ui::EVENT_COMMIT);
    // Checks the whole folder, so a file written under another name would be noticed too.
    EXPECT_TRUE(std::filesystem::is_empty(folder_));
}

TEST_F(PanelBitmapTest, AFailedSaveIsReportedWithItsPath) {
    open(0, window_test::magnitudeSpectrum());
    const int print = openPrintPanel();
    // A folder that cannot be made: its parent is a plain file.
    std::ofstream(file("plain")) << "x";
    // The path treats the plain file as a folder, so the save fails with the system's "Not a
    // directory", and the message has to pass on that cause with the full path.
    const std::string path = file("plain") + "/main.bmp";
    popups().expectFileSelect("Select File to Save Panel Bitmap", ui::VAL_NEW_FILE_SELECTED, path);
    popups().expectMessage("File Error", "Could not write the file " + path + ": Not a directory");
    ui::callCtrlCallback(print, PRINT_MAIN, ui::EVENT_COMMIT);
}

TEST_F(PanelBitmapTest, ClosingOneCopyLeavesTheOtherWorking) {
    open(0, window_test::magnitudeSpectrum());
    const int first = openPrintPanel();
    const int second = openPrintPanel();
    ASSERT_NE(first, second);
    // Closes the older copy while the global already names the newer one. The callback has to
    // discard the panel it was called for; going by gPrintSavePanel would remove the wrong copy.
    EXPECT_EQ(PRINT_CALLBACK(first, ui::EVENT_CLOSE, nullptr, 0, 0), 0);
    EXPECT_EQ(ui::findPanel(first), nullptr);
    ASSERT_NE(ui::findPanel(second), nullptr);
    EXPECT_EQ(gPrintSavePanel, second);
    pressWithFile(second, PRINT_MAIN, file("second.bmp"));
    EXPECT_TRUE(std::filesystem::exists(file("second.bmp")));
}

TEST_F(PanelBitmapTest, TheTitleIsLoadedForThePictureWhenNotLoaded) {
    const int print = openPrintPanel();
    // With the handle at 0 the title panel has to be loaded just for the picture. The handle is 0
    // again afterwards, so other code does not take the title as loaded.
    gTitlePanel = 0;
    pressWithFile(print, PRINT_TITLE, file("title.bmp"));
    EXPECT_EQ(readAll(file("title.bmp")).substr(0, 2), "BM");
    EXPECT_EQ(gTitlePanel, 0);
}

TEST_F(PanelBitmapTest, TheHighResolutionPrintReplacesFontsOnlyForThePrint) {
    const SpectrumSlot& slot = open(0, window_test::magnitudeSpectrum());
    ui::Font font;
    font.face = "Arial";
    const int text = ui::plotText(slot.panel, PLOTPANEL_GRAPH, 1000.0, 10.0, "label", font);
    const std::string pdf = file("graph.pdf");
    // The face to replace is matched without regard to case: "ARIAL" applies to the label set in
    // "Arial". The label on screen keeps its own face, as checked below.
    EXPECT_EQ(PrintGraphHiRes(slot.panel, PLOTPANEL_GRAPH, pdf, {{"ARIAL", "Courier New"}}), 0);
    EXPECT_GT(std::filesystem::file_size(pdf), 0u);
    ui::Font after;
    ui::getPlotFont(slot.panel, PLOTPANEL_GRAPH, text, after);
    EXPECT_EQ(after.face, "Arial");
    // A control that is not a graph is refused with -10.
    EXPECT_EQ(PrintGraphHiRes(slot.panel, PLOTPANEL_DPS, pdf), -10);
}

// On a disk that is full or read-only the panel picture and the graph's PDF print name the
// file and the cause, the old file stays byte for byte, and no temporary is left beside it.
TEST_F(PanelBitmapTest, PicturesAndPrintsOnABrokenDiskKeepTheOldFile) {
    const SpectrumSlot& slot = open(0, window_test::magnitudeSpectrum());
    const int print = openPrintPanel();
    for (const os::testing::BrokenDisk& broken : os::testing::kBrokenDisks) {
        for (const bool pdf : {false, true}) {
            SCOPED_TRACE(std::string(broken.name) + (pdf ? ", graph PDF" : ", panel BMP"));
            // Declared inside the loop, so each combination of fault and output gets a new disk.
            os::testing::SmallDisk disk;
            // The skip leaves the whole test, not just this round.
            if (!disk.mounted())
                GTEST_SKIP() << "a small disk needs the superuser and mount";
            const std::string path = disk / (pdf ? "graph.pdf" : "main.bmp");
            std::ofstream(path, std::ios::binary) << "the old file";
            // The old file is written while the disk still works. The list of names is taken after
            // the fault is set, so anything the fault itself puts there is not mistaken for a
            // leftover.
            ASSERT_TRUE(disk.breakAs(broken));
            const std::set<std::string> before = os::testing::entryNames(disk.path());
            if (pdf) {
                // The print Print Graph makes once its file is chosen; the command shows the
                // write-failure message with the cause the print left.
                os::clearWriteFailureCause();
                // The cause was cleared just above, so the one read next must come from this print
                // and not from an earlier round.
                EXPECT_LT(PrintGraphHiRes(slot.panel, PLOTPANEL_GRAPH, path), 0);
                EXPECT_EQ(os::lastWriteFailureCause(), broken.cause);
            } else {
                // The file exists already, so the dialog answers with the status for an existing
                // file.
                popups().expectFileSelect("Select File to Save Panel Bitmap", ui::VAL_EXISTING_FILE_SELECTED,
                                          path);
                popups().expectMessage("File Error",
                                       "Could not write the file " + path + ": " + broken.cause);
                ui::callCtrlCallback(print, PRINT_MAIN, ui::EVENT_COMMIT);
                // Settles the popups in each round, so a missing message is reported for the fault
                // and output it belongs to.
                popups().finish();
            }
            EXPECT_EQ(readAll(path), "the old file");
            EXPECT_EQ(os::testing::entryNames(disk.path()), before) << "no temporary left";
        }
    }
}

// The panels loaded now, counted by handle.
int loadedPanelCount() {
    int n = 0;
    // Tries the handles from 1 to 4999 and adds one for each that finds a panel. A panel with a
    // higher handle would not be counted.
    for (int handle = 1; handle < 5000; ++handle)
        n += ui::findPanel(handle) != nullptr;
    return n;
}

// The print works on a copy, so the graph's fonts and the number of loaded panels must be the same
// afterwards, whether the print succeeds or is refused.
TEST_F(PanelBitmapTest, TheHighResolutionPrintPrintsAScaledCopyAndDiscardsIt) {
    const SpectrumSlot& slot = open(0, window_test::magnitudeSpectrum());
    ui::Font arial;
    arial.face = "Arial";
    arial.size = 10;
    for (ui::GraphFont which : {ui::GraphFont::Label, ui::GraphFont::AxisName, ui::GraphFont::AxisLabel})
        ASSERT_EQ(ui::setGraphFont(slot.panel, PLOTPANEL_GRAPH, which, arial), 0);
    ui::setAxisName(slot.panel, PLOTPANEL_GRAPH, ui::AxisId::X, "m/z");
    // printed tells whether a file must exist afterwards, and secondFace whether the replacement
    // face must appear in it. The refused control must leave no file at all.
    const struct {
        const char* name;
        int control;
        ui::FontPairs pairs;
        int status;
        bool printed;
        bool secondFace;
    } cases[] = {
        {"font pair", PLOTPANEL_GRAPH, {{"ARIAL", "Liberation Sans"}}, 0, true, true},
        {"no pair", PLOTPANEL_GRAPH, {}, 0, true, false},
        {"numeric control", PLOTPANEL_DPS, {{"Arial", "Liberation Sans"}}, -10, false, false},
    };
    const int panelsBefore = loadedPanelCount();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string pdf = file(std::string(c.name) + ".pdf");
        EXPECT_EQ(PrintGraphHiRes(slot.panel, c.control, pdf, c.pairs), c.status);
        EXPECT_EQ(std::filesystem::exists(pdf), c.printed);
        if (c.printed) {
            // The face is looked for without its space, the form in which a PDF names an embedded
            // font. Without a pair it must not appear.
            EXPECT_EQ(readAll(pdf).find("LiberationSans") != std::string::npos, c.secondFace);
        }
    }
    ui::Font after;
    ui::getGraphFont(slot.panel, PLOTPANEL_GRAPH, ui::GraphFont::AxisName, after);
    EXPECT_EQ(after, arial);
    // Ten more prints make a leak plain: one panel left behind by each would raise the count by
    // ten.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(PrintGraphHiRes(slot.panel, PLOTPANEL_GRAPH, file("again.pdf")), 0);
    EXPECT_EQ(loadedPanelCount(), panelsBefore);
}

TEST_F(PanelBitmapTest, TheScaledCopyKeepsItsMarginsAndFitsItsFonts) {
    const SpectrumSlot& slot = open(0, window_test::magnitudeSpectrum());
    // Lets the pending drawing finish first, so that the plot area has its real size when it is
    // read.
    ui::processDrawEvents();
    ui::PlotArea area;
    ASSERT_EQ(ui::getGraphPlotArea(slot.panel, PLOTPANEL_GRAPH, area), 0);
    ASSERT_GT(area.width, 0);
    ui::Font big;
    // At factor 4 a size of 200 would become 800, far above the limit of 255, so the copy has to
    // reduce it.
    big.size = 200;
    ui::setGraphFont(slot.panel, PLOTPANEL_GRAPH, ui::GraphFont::AxisName, big);
    const int sheet = ui::newPanel(0, "", 0, 0, 100, 100);
    ASSERT_GT(sheet, 0);
    ui::PlotMargins atOne;
    // Factor 1 has to come first, because its margins are the reference that the copy at factor 4
    // is compared with. The margins must come out equal at both factors.
    for (double factor : {1.0, 4.0}) {
        SCOPED_TRACE(factor);
        int copy = 0;
        ASSERT_EQ(ui::copyGraphScaled(slot.panel, PLOTPANEL_GRAPH, sheet, factor, factor, {}, copy), 0);
        ui::PlotMargins m;
        ui::getGraphMargins(sheet, copy, m);
        ASSERT_TRUE(m.set);
        if (factor == 1.0)
            atOne = m;
        EXPECT_EQ(m, atOne);
        ui::Font name;
        ui::getGraphFont(sheet, copy, ui::GraphFont::AxisName, name);
        EXPECT_GE(name.size, 1);
        EXPECT_LE(name.size, 255);
    }
    // Discards the sheet and, with it, both copies of the graph.
    ui::discardPanel(sheet);

    // A size that would not fit steps down to one that does, within 1 to 255.
    const auto height = [](const ui::Font& f) { return f.size; };
    ui::Font f;
    f.size = 12;
    // The measure here is the size itself, so the wanted height is 12 times the factor: 48 fits as
    // it is, 1200 is cut to 255, and 0.12 is raised to 1.
    EXPECT_EQ(ui::fitFontSize(f, 4.0, height), 48);
    EXPECT_EQ(ui::fitFontSize(f, 100.0, height), 255);
    EXPECT_EQ(ui::fitFontSize(f, 0.01, height), 1);
    // Above 12 points this face's lines are far higher than their size.
    const auto jumps = [](const ui::Font& g) { return g.size > 12 ? 1000 : g.size; };
    // The limit is again 48, but every size from 13 up measures 1000. The search therefore steps
    // down from 48 to 12, the first size that fits.
    EXPECT_EQ(ui::fitFontSize(f, 4.0, jumps), 12);
}

} // namespace
