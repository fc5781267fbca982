// Files of other instruments dropped on the main panel (DRAGNDROPFTYPE), and the main-menu
// items that open them or change the calibration of data files.
#include "program_test_env.h"

#include "program/settings_state.h"
#include "spectrum/bruker_folder.h"

#include "platform/ui/ui.h"

#include "panels/roroziri.h"

#include <cstring>
#include <filesystem>

namespace {

using program_test::ProgramTest;

// The shift falls from 24 to 0 in steps of 8, so the most significant byte comes first: big32(128)
// gives the bytes 00 00 00 80.
std::string big32(std::uint32_t value) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[static_cast<std::size_t>(i)] = static_cast<char>(value >> (24 - 8 * i));
    return bytes;
}

// An Odyssey file of count samples 1, 2, 3, ... and no parameters.
std::string odysseyFile(std::uint32_t count) {
    // The text starts mid-word because the header's last 12 bytes end in "inst"; the file reads
    // "Odyssey instrument control script" across the border at byte 64.
    const std::string section1 = "rument control script\n";
    std::string header(64, '\0');
    // Offset 8 takes the length of the text, 22 bytes, and offset 16 that of the data, 128 bytes
    // for 32 samples. Both must match what is appended below; the other header fields stay zero.
    header.replace(8, 4, big32(static_cast<std::uint32_t>(section1.size())));
    header.replace(16, 4, big32(count * 4));
    header.replace(52, 12, "Odyssey inst");
    std::string data;
    for (std::uint32_t i = 0; i < count; ++i) {
        const float v = static_cast<float>(i + 1);
        std::uint32_t bits;
        std::memcpy(&bits, &v, 4);
        data += big32(bits);
    }
    return header + section1 + data;
}

class VendorDropTest : public ProgramTest {
protected:
    static bool dimmedItem(int item) {
        // Starts as true, so that a query that sets nothing counts as dimmed and fails the test.
        bool dimmed = true;
        ui::getMenuItemDimmed(gMainMenuBar, item, dimmed);
        return dimmed;
    }
};

TEST_F(VendorDropTest, OdysseyFilesDroppedOpenInWindows) {
    start();
    gDragDropType = 1; // DRAGNDROPFTYPE=ODYSSEY
    const std::string path = root_ + "/scan.odyssey";
    program_test::writeText(path, odysseyFile(32));
    ASSERT_EQ(ui::userDropFiles(gMainPanel, {path}), ui::UIE_OK);
    const SpectrumSlot& slot = gSpectrumSlots[0];
    ASSERT_EQ(slot.inUse, 1);
    EXPECT_GT(slot.panel, 0);
    EXPECT_EQ(slot.spectrum.fileType, kFileTypeOdyssey);
    EXPECT_EQ(slot.spectrum.pointCount, 32);
    // Sample i holds i + 1, so the last of 32 is 32.0; a wrong byte order or data offset would
    // show here.
    EXPECT_EQ(slot.spectrum.samples[31], 32.0f);
    EXPECT_EQ(slot.spectrum.path, path);

    // A file that is no Odyssey file: the message, and no window.
    const std::string other = root_ + "/other.odyssey";
    // 100 bytes are more than the 64-byte header of odysseyFile, so the file is not just too short
    // for a header.
    program_test::writeText(other, std::string(100, 'x'));
    // Announced before the drop, because the message comes up while the drop is handled.
    popups().expectMessage("Open Odyssey File Error", "This is NOT an Odyssey Data File");
    ui::userDropFiles(gMainPanel, {other});
    EXPECT_EQ(gSpectrumSlots[1].inUse, 0);
    EXPECT_EQ(gCurrentSlot, 0);
}

TEST_F(VendorDropTest, BrukerFoldersDroppedOpenWithTheBrukerLaw) {
    start();
    gDragDropType = 2; // DRAGNDROPFTYPE=BRUKER
    SpectrumRecord source;
    Set_Default_Parameters(source);
    source.pointCount = 16;
    source.samples = sig::FloatArray::zeros(16);
    RecordingSink sink;
    // The writer makes the fixture: "exp.dat" loses its extension and the experiment lands in
    // exp/1, with the acqus and fid that the drop needs. No exp.dat has to exist.
    ASSERT_EQ(storeDataXmass(root_ + "/exp.dat", source, sink), 0);
    const std::string folder = root_ + "/exp/1";
    ASSERT_EQ(ui::userDropFiles(gMainPanel, {folder}), ui::UIE_OK);
    const SpectrumSlot& slot = gSpectrumSlots[0];
    ASSERT_EQ(slot.inUse, 1);
    EXPECT_EQ(slot.spectrum.fileType, kFileTypeBruker);
    EXPECT_EQ(slot.spectrum.pointCount, 16);
    EXPECT_EQ(slot.spectrum.path, folder);

    popups().expectMessage("Error Opening Bruker Data File", "Parameter File (acqus) not found.");
    // The root folder holds only the exp tree, with acqus two levels down, so the drop fails on
    // the missing parameter file.
    ui::userDropFiles(gMainPanel, {root_});
    EXPECT_EQ(gSpectrumSlots[1].inUse, 0);
}

TEST_F(VendorDropTest, TheOpenAndChangeCalibrationItemsAreOffered) {
    start();
    for (int item :
         {PARENTMENU_FILE_OPEN_XCALIBUR, PARENTMENU_FILE_OPEN_BRUKER, PARENTMENU_FILE_CHANGECAL_ORVEX})
        EXPECT_FALSE(dimmedItem(item)) << item;

    ui::userSelectMenuItem(gMainMenuBar, PARENTMENU_FILE_CHANGECAL_ORVEX);
    // The panel is looked up by its title among the open panels, and it must be visible as well as
    // loaded.
    bool found = false;
    for (int handle : ui::panelHandles()) {
        std::string title;
        ui::getPanelTitle(handle, title);
        if (title == "Change ORVEX Calibration") {
            found = true;
            bool shown = false;
            ui::getPanelVisible(handle, shown);
            EXPECT_TRUE(shown);
        }
    }
    EXPECT_TRUE(found);
}

} // namespace
