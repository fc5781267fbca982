// The open commands (File > Open, the recent-files entries) and File > Close: which window
// is current after them, what a recent-files entry draws, and what Close ends.
#include "spectrum/commands/commands.h"
#include "spectrum/commands/tests/menu_window_test.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "panels/panel_resources.h"
#include "panels/plotting.h"
#include "panels/roroziri.h"
#include "platform/os/folders.h"
#include "platform/ui/event_loop.h"
#include "platform/ui/graph.h"
#include "platform/ui/menus.h"
#include "platform/ui/panels.h"
#include "platform/ui/testing.h"
#include "platform/ui/user_input.h"
#include "program/program_handles.h"
#include "program/program_state.h"
#include "program/recent_files.h"
#include "program/spectrum_state.h"
#include "spectrum/dat_reader.h"
#include "spectrum/freq_files.h"
#include "spectrum/tests/data_file_fixture.h"
#include "windows/spectrum_window.h"

namespace {

using fixture::bytesOf;
using fixture::datFile;
using fixture::writeBytes;

// A transient of the program's own kind with count samples.
std::string transientBytes(int count, int announced) {
    return datFile("Trevalon Data File v4.00",
                   {"Data Points: " + std::to_string(announced), "Storage Type: float", "bandwidth: 1000000"},
                   bytesOf(fixture::rampSamples(static_cast<std::size_t>(count))), "Data:", "\r\n");
}

class OpenCommands : public spectrum_commands_test::MenuWindowTest {
protected:
    void SetUp() override {
        MenuWindowTest::SetUp();
        // The recent-files entries open their files through this opener.
        setRecentFileOpener(openRecentFileInNewWindow);
        FileList();
        writeBytes(good, transientBytes(256, 256));
    }
    void TearDown() override {
        setRecentFileOpener(nullptr);
        MenuWindowTest::TearDown();
    }

    static void makeCurrent(int index) {
        gCurrentSlot = index;
        gCurrentRecord = &slot(index).spectrum;
    }

    // File > Open > DAT file on path; then the popups of the read, when given.
    void openThroughMenu(const std::string& path, const std::function<void()>& readPopups = {}) {
        popups().expectFileSelect("Open ORVEX Data File", ui::VAL_EXISTING_FILE_SELECTED, path);
        if (readPopups)
            readPopups();
        openDataFileCommand(nullptr, gMainPanel);
    }
    // File > Open > QFD file on path.
    void openFrequencyFileThroughMenu(const std::string& path, const std::function<void()>& readPopups) {
        popups().expectFileSelect("Open ORVEX QFD File", ui::VAL_EXISTING_FILE_SELECTED, path);
        readPopups();
        openFrequencyFileCommand(false, nullptr, gMainPanel);
    }
    // The recent-files entry of path, chosen from the File menu.
    void openThroughRecentEntry(const std::string& path, const std::function<void()>& readPopups = {}) {
        updateFileList(path);
        ASSERT_GT(gRecentItemCount, 0);
        ASSERT_EQ(gRecentPaths[0], path);
        if (readPopups)
            readPopups();
        ui::userSelectMenuItem(gMainMenuBar, gRecentItemIds[0]);
    }

    const std::string good = folder / "good.dat";
};

// A read that fails leaves its slot free and the window that was current current, so the
// spectrum on screen keeps answering the commands without a click.
TEST_F(OpenCommands, AFailedReadKeepsThePreviousWindowCurrent) {
    struct File {
        const char* name;
        std::string bytes;
        const char* text;
    };
    const File broken[] = {
        {"random.dat", std::string("\x13\x9a\x01\xff\x7f random bytes\x00\x02", 20), kNotValidFormatText},
        {"truncated.dat", transientBytes(100, 4096), kTruncatedBlockText},
    };
    using Open = std::function<void(const std::string&, const std::function<void()>&)>;
    const std::pair<const char*, Open> opens[] = {
        {"File > Open > DAT file", [&](const std::string& p, const auto& r) { openThroughMenu(p, r); }},
        {"File > Open > QFD file",
         [&](const std::string& p, const auto& r) { openFrequencyFileThroughMenu(p, r); }},
        {"recent-files entry", [&](const std::string& p, const auto& r) { openThroughRecentEntry(p, r); }},
    };
    ASSERT_EQ(openDataFileInNewWindow(good), 0);
    ASSERT_EQ(openDataFileInNewWindow(good), 0);
    for (const auto& [command, open] : opens) {
        for (const File& file : broken) {
            SCOPED_TRACE(std::string(command) + ", " + file.name);
            writeBytes(folder / file.name, file.bytes);
            makeCurrent(0);
            gCurrentRecord = &slot(1).spectrum; // a record pointer that lags behind, as it may
            open(folder / file.name, [&] {
                popups().expectMessage(kFileInputErrorTitle, file.text + std::string("\n") + file.name);
            });
            EXPECT_EQ(slot(2).inUse, 0);
            EXPECT_EQ(gCurrentSlot, 0);
            EXPECT_EQ(gCurrentRecord, &slot(0).spectrum);
            EXPECT_EQ(slot(0).spectrum.pointCount, 256);
        }
    }

    // With no window open, nothing is current afterwards.
    for (int i : {0, 1}) {
        makeCurrent(i);
        closeWindowCommand();
    }
    ASSERT_EQ(gCurrentSlot, -1);
    openThroughMenu(folder / "random.dat", [&] {
        popups().expectMessage(kFileInputErrorTitle, std::string(kNotValidFormatText) + "\nrandom.dat");
    });
    EXPECT_EQ(slot(0).inUse, 0);
    EXPECT_EQ(gCurrentSlot, -1);
    EXPECT_EQ(gCurrentRecord, nullptr);
}

TEST_F(OpenCommands, ARecentFilesEntryOpensItsFileWithoutChangingTheAxis) {
    openThroughRecentEntry(good);
    ASSERT_EQ(slot(0).inUse, 1);
    EXPECT_EQ(gCurrentSlot, 0);
    EXPECT_EQ(slot(0).spectrum.path, good);
    EXPECT_EQ(slot(0).spectrum.pointCount, 256);
    EXPECT_EQ(slot(0).xAxisMode, kAxisTime);
    EXPECT_EQ(slot(0).spectrum.hzppt, 0.0) << "the entry does not fill in the Hz per point";
    EXPECT_EQ(gRecentPaths[0], good);
    EXPECT_FALSE(ui::getWaitCursor());

    // File > Open fills it in; the entry of a file opened there stays one entry.
    openThroughMenu(good);
    EXPECT_DOUBLE_EQ(slot(1).spectrum.hzppt, 1000000.0 / 256);
    EXPECT_EQ(gRecentItemCount, 1);
}

TEST_F(OpenCommands, ARecentFrequencyFileIsDrawnOnItsOwnAxis) {
    SpectrumRecord r = fixture::spectrum(4096);
    ASSERT_EQ(writeQfdFile(r, folder / "run.qfd", good, 0, ReaderSettings{}, 0), 0);
    openThroughRecentEntry(folder / "run.qfd");
    ASSERT_EQ(slot(0).inUse, 1);
    EXPECT_EQ(slot(0).spectrum.domain, kDomainFrequencyFile);
    EXPECT_EQ(slot(0).xAxisMode, kAxisMz);
    std::string name;
    ui::getAxisName(slot(0).panel, PLOTPANEL_GRAPH, ui::AxisId::X, name);
    EXPECT_NE(name, "Time (msec)");
}

TEST_F(OpenCommands, CloseEndsPhasingModeWhicheverWindowCloses) {
    ASSERT_EQ(openDataFileInNewWindow(good), 0);
    ASSERT_EQ(openDataFileInNewWindow(good), 0);
    gPhaseSlot = 0;
    gPhasingMode = 1;
    slot(0).spectrum.phaseCurve = sig::DoubleArray::zeros(8);
    makeCurrent(1);
    closeWindowCommand();
    EXPECT_EQ(gPhasingMode, 0);
    EXPECT_EQ(gCurrentSlot, 0);
    EXPECT_EQ(gPhaseSlot, 0) << "the phasing set keeps its window";
    EXPECT_TRUE(slot(0).spectrum.phaseCurve);
}

} // namespace
