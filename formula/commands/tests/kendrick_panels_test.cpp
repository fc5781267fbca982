// The Kendrick panel's layout and search callbacks and the PETRO buttons that hand their work
// to the Kendrick panel's commands.
#include "formula/commands/kendrick_panels.h"
#include "formula/commands/tests/formula_ui_test.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formula/commands/commands.h"
#include "formula/commands/kendrick_commands.h"
#include "panels/panel_resources.h"
#include "platform/ui/testing.h"
#include "platform/ui/ui.h"
#include "program/program_handles.h"
#include "program/program_state.h"
#include "program/spectrum_state.h"
#include "spectrum/spectrum_record.h"

#include "panels/petro.h"
#include "panels/plotting.h"
#include "panels/roroziri.h"

namespace {

// Drives the Kendrick and PETRO panels as a user would, by resizing, moving, closing, typing and
// pressing, and then reads the effect back from the controls, the global handles and the spectrum
// record. Both panels are loaded and shown before each test. Slot 0 is made current only by the
// tests that need a spectrum, which lets the move test cover the case without one. Several PETRO
// buttons are checked by what they change on the Kendrick panel, since that is where their work is
// done.
class KendrickPanels : public formula_test::FormulaUiTest {
protected:
    void SetUp() override {
        FormulaUiTest::SetUp();
        gKendrickPanel = ui::loadPanel(0, "roroziri.uir", KENDRICK);
        gPetroPanel = ui::loadPanel(0, "petro.uir", PETRO);
        ASSERT_GT(gKendrickPanel, 0);
        ASSERT_GT(gPetroPanel, 0);
        ui::displayPanel(gKendrickPanel);
        ui::displayPanel(gPetroPanel);
    }

    // Slot 0 in use and current, its record returned.
    static SpectrumRecord& currentSpectrum() {
        SpectrumSlot& slot = gSpectrumSlots[0];
        slot.inUse = 1;
        gCurrentSlot = 0;
        gCurrentRecord = &slot.spectrum;
        return slot.spectrum;
    }

    // Appends the lines in order and gives each item its own index as value, so item 0 carries 0,
    // item 1 carries 1 and so on.
    static void fillList(int panel, int control, const std::vector<std::string>& lines) {
        for (std::size_t i = 0; i < lines.size(); ++i)
            ui::insertListItem(panel, control, -1, lines[i], static_cast<int>(i));
    }

    static int top(int control) {
        int value = 0;
        ui::getCtrlTop(gKendrickPanel, control, value);
        return value;
    }
    static bool visible(int panel, int control) {
        bool value = false;
        ui::getCtrlVisible(panel, control, value);
        return value;
    }
    static bool dimmed(int panel, int control) {
        bool value = false;
        ui::getCtrlDimmed(panel, control, value);
        return value;
    }
};

// Heights on both sides of the 497 limit, plus two well above it. 300 is raised to 497, while 498
// is kept as asked although the list still has room for just 27 lines.
TEST_F(KendrickPanels, SizeEventShows27LinesUpTo497PixelsAndFollowsTheHeightAbove) {
    const struct {
        int height;
        int laidOut;    // the panel's height afterwards
        // The product is cut to whole pixels: 27 x 13.5 = 364.5 gives 364, 35 x 13.5 = 472.5 gives
        // 472, and 64 x 13.5 = 864 exactly.
        int listHeight; // 13.5 pixels a line: 27, 27, 27, 35 and 64 lines
    } cases[] = {{300, 497, 364}, {497, 497, 364}, {498, 498, 364}, {600, 600, 472}, {1000, 1000, 864}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        // The width asked for is 700 in every case, yet the panel ends at 864: the layout fixes
        // the width and lets only the height vary.
        ASSERT_EQ(ui::userResizePanel(gKendrickPanel, c.height, 700), ui::UIE_OK);
        int width = 0, height = 0, list = 0;
        ui::getPanelWidth(gKendrickPanel, width);
        ui::getPanelHeight(gKendrickPanel, height);
        ui::getCtrlHeight(gKendrickPanel, KENDRICK_NUMBER, list);
        EXPECT_EQ(width, 864);
        EXPECT_EQ(height, c.laidOut);
        EXPECT_EQ(list, c.listHeight);
        // The three rows of controls hang from the bottom edge, so their tops follow the laid-out
        // height, not the requested one. At 600 they stand at 565, 528 and 532; a request for 300
        // puts them at 462, 425 and 429.
        for (int control : {KENDRICK_CLOSE, KENDRICK_SAVE, KENDRICK_CALIBRATE, KENDRICK_ACALIBRATE,
                            KENDRICK_FORMULA_CALCULATOR, KENDRICK_LOCATE, KENDRICK_STRING, KENDRICK_K_SEARCH})
            EXPECT_EQ(top(control), c.laidOut - 35) << control;
        for (int control : {KENDRICK_LABEL, KENDRICK_KILL_LABEL, KENDRICK_CHECKFORMULA, KENDRICK_SEARCHED})
            EXPECT_EQ(top(control), c.laidOut - 72) << control;
        for (int control : {KENDRICK_RMS, KENDRICK_RMS_OUTLIER, KENDRICK_PERCENT, KENDRICK_PERCENT2})
            EXPECT_EQ(top(control), c.laidOut - 68) << control;
    }
}

TEST_F(KendrickPanels, MoveEventKeepsThePositionInTheCurrentRecordOnly) {
    // Taken straight from the slot, without currentSpectrum(), so that no spectrum is current
    // during the first move.
    SpectrumRecord& record = gSpectrumSlots[0].spectrum;
    record.kendrickPanelTop = -1;
    record.kendrickPanelLeft = -1;
    ASSERT_EQ(ui::userMovePanel(gKendrickPanel, 120, 45), ui::UIE_OK); // no current spectrum
    EXPECT_EQ(record.kendrickPanelTop, -1);
    EXPECT_EQ(record.kendrickPanelLeft, -1);

    currentSpectrum();
    // Other coordinates than in the first move, so a position stored late from that move could not
    // pass for this one.
    ASSERT_EQ(ui::userMovePanel(gKendrickPanel, 130, 55), ui::UIE_OK);
    EXPECT_EQ(record.kendrickPanelTop, 130);
    EXPECT_EQ(record.kendrickPanelLeft, 55);
}

// Exit takes the PETRO panel down together with the Kendrick panel and leaves both handles at -1.
TEST_F(KendrickPanels, CloseBoxRunsExit) {
    ASSERT_EQ(ui::userClosePanel(gKendrickPanel), ui::UIE_OK);
    EXPECT_EQ(gKendrickPanel, -1);
    EXPECT_EQ(gPetroPanel, -1);
}

TEST_F(KendrickPanels, SearchWalksTheMatchingLinesAndDimsItsButtonAfterTheLast) {
    const int k = gKendrickPanel;
    // The search reads the raw text, column codes included.
    const std::string coded = ui::listColumnCode(18, 'c') + "3" + ui::listColumnCode(80, 'c') + "500.1234";
    fillList(k, KENDRICK_NUMBER, {"Alpha", "", "beta ALPHA", "gamma", coded, "alphabet"});
    ASSERT_EQ(ui::userSetCtrlVal(k, KENDRICK_STRING, std::string("alpha")), ui::UIE_OK);
    for (int expected : {0, 2, 5}) {
        ASSERT_EQ(ui::userPressButton(k, KENDRICK_K_SEARCH), ui::UIE_OK);
        int index = -1;
        ui::getCtrlIndex(k, KENDRICK_NUMBER, index);
        EXPECT_EQ(index, expected);
        EXPECT_EQ(ui::ctrlInt(k, KENDRICK_SEARCHED), expected);
        EXPECT_FALSE(dimmed(k, KENDRICK_K_SEARCH));
    }
    ASSERT_EQ(ui::userPressButton(k, KENDRICK_K_SEARCH), ui::UIE_OK); // no further line
    EXPECT_TRUE(dimmed(k, KENDRICK_K_SEARCH));
    EXPECT_EQ(ui::ctrlInt(k, KENDRICK_SEARCHED), 5);

    // A new text starts over at the first line.
    ASSERT_EQ(ui::userSetCtrlVal(k, KENDRICK_STRING, std::string("p80c500.12")), ui::UIE_OK);
    EXPECT_EQ(ui::ctrlInt(k, KENDRICK_SEARCHED), -1);
    EXPECT_FALSE(dimmed(k, KENDRICK_K_SEARCH));
    ASSERT_EQ(ui::userPressButton(k, KENDRICK_K_SEARCH), ui::UIE_OK);
    EXPECT_EQ(ui::ctrlInt(k, KENDRICK_SEARCHED), 4);
}

// With no lines to look at, the first press already dims the button and the index stays at -1.
TEST_F(KendrickPanels, SearchInAnEmptyListDimsTheButton) {
    ASSERT_EQ(ui::userPressButton(gKendrickPanel, KENDRICK_K_SEARCH), ui::UIE_OK);
    EXPECT_TRUE(dimmed(gKendrickPanel, KENDRICK_K_SEARCH));
    EXPECT_EQ(ui::ctrlInt(gKendrickPanel, KENDRICK_SEARCHED), -1);
}

TEST_F(KendrickPanels, ANewMassRangeDimsAndHidesNextAbund) {
    for (int control : {KENDRICK_LOWMASS, KENDRICK_HIMASS}) {
        SCOPED_TRACE(control);
        // Shown and enabled again on every pass, because the pass for the low mass leaves the
        // button hidden and dimmed and would make the check for the high mass pass by itself.
        ui::setCtrlVisible(gKendrickPanel, KENDRICK_NEXTMAX, true);
        ui::setCtrlDimmed(gKendrickPanel, KENDRICK_NEXTMAX, false);
        ASSERT_EQ(ui::userSetCtrlVal(gKendrickPanel, control, 300.0), ui::UIE_OK);
        EXPECT_TRUE(dimmed(gKendrickPanel, KENDRICK_NEXTMAX));
        EXPECT_FALSE(visible(gKendrickPanel, KENDRICK_NEXTMAX));
    }
}

// The same end state as the close box of the Kendrick panel, reached from the PETRO side.
TEST_F(KendrickPanels, PetroExitClosesTheKendrickPanels) {
    ASSERT_EQ(ui::userPressButton(gPetroPanel, PETRO_CLOSE), ui::UIE_OK);
    EXPECT_EQ(gKendrickPanel, -1);
    EXPECT_EQ(gPetroPanel, -1);
}

TEST_F(KendrickPanels, PetroLabelLabelsThroughTheKendrickPanel) {
    SpectrumRecord& record = currentSpectrum();
    // The labels belong to the spectrum's plot window, so the slot needs a loaded plot panel
    // before the button is pressed.
    gSpectrumSlots[0].panel = ui::loadPanel(0, "plotting.uir", PLOTPANEL);
    ASSERT_GT(gSpectrumSlots[0].panel, 0);
    record.kendrickOdd = sig::Array<KendrickRecord>::zeros(1);
    record.kendrickOddCount = 1;
    record.kendrickOdd[0].mz = 501.0;
    record.kendrickOdd[0].abundance = 10.0;

    ASSERT_EQ(ui::userPressButton(gPetroPanel, PETRO_LABEL), ui::UIE_OK);
    // Labelling swaps the two buttons: the one that sets labels gives way to the one that removes
    // them. A positive annotation id shows that the peak itself was labelled.
    EXPECT_FALSE(visible(gKendrickPanel, KENDRICK_LABEL));
    EXPECT_TRUE(visible(gKendrickPanel, KENDRICK_KILL_LABEL));
    EXPECT_GT(record.kendrickOdd[0].annotationId, 0);
}

TEST_F(KendrickPanels, PetroCalibrateHandsTheCheckedPeaksOnAndCalibrateRefFileDoesNothing) {
    SpectrumRecord& record = currentSpectrum();
    record.peaks = sig::Array<PeakRecord>::zeros(2);
    record.peakCount = 2;
    gCalibrationPanel = ui::loadPanel(0, "roroziri.uir", CALIBRATE);
    gPeakList2Panel = ui::loadPanel(0, "roroziri.uir", PEAKLIST2);
    // Both lists hold the two peaks in the same order with the values 0 and 1, which ties a line
    // of the Kendrick list to its line in the peak list.
    fillList(gPeakList2Panel, PEAKLIST2_NUMBER, {"peak 0", "peak 1"});
    fillList(gKendrickPanel, KENDRICK_NUMBER, {"series 0 peak 0", "series 0 peak 1"});
    ui::checkListItem(gKendrickPanel, KENDRICK_NUMBER, 0, true);
    ui::checkListItem(gKendrickPanel, KENDRICK_NUMBER, 1, true);
    const auto tableRows = [] {
        int rows = 0;
        ui::getNumTableRows(gCalibrationPanel, CALIBRATE_TABLE, rows);
        return rows;
    };

    // Dimmed on the panel; its callback does nothing when it is called (no reference file is
    // asked for: the scripted popups expect none).
    EXPECT_EQ(PetroKendrickCallback(gPetroPanel, PETRO_ACALIBRATE, ui::EVENT_COMMIT, nullptr, 0, 0), 0);
    // Checked while both peaks are already ticked and before the working button is pressed, so a
    // row added by this callback would show up here.
    EXPECT_EQ(tableRows(), 0);

    ASSERT_EQ(ui::userPressButton(gPetroPanel, PETRO_CALIBRATE), ui::UIE_OK);
    EXPECT_EQ(tableRows(), 2);
    bool checked = false;
    // The ticks were set in the Kendrick list alone; finding one in the second peak list shows
    // that the selection was carried over.
    ui::isListItemChecked(gPeakList2Panel, PEAKLIST2_NUMBER, 1, checked);
    EXPECT_TRUE(checked);
}

TEST_F(KendrickPanels, PetroCheckShowsControl3WhileOn) {
    // A small panel made for this test. The controls are numbered from 2 in the order given, so
    // the check box is 2 and the hidden button is 3, the control that the callback shows and
    // hides.
    ui::addResource("check_test.uir", R"({"panels": [{"constant": "CHECKS", "id": 1, "controls": [
        {"constant": "ON", "kind": "checkBox", "label": "On", "callback": "PetroCheckCallback"},
        {"constant": "SHOWN", "kind": "command", "label": "Shown", "visible": false}]}]})");
    const int panel = ui::loadPanel(0, "check_test.uir", 1);
    ASSERT_GT(panel, 0);
    ui::displayPanel(panel);
    // The button starts hidden, so the first 1 already has to change something; the second 1 shows
    // that it comes back after being hidden.
    for (int on : {1, 0, 1}) {
        ASSERT_EQ(ui::userSetCtrlVal(panel, 2, on), ui::UIE_OK);
        EXPECT_EQ(visible(panel, 3), on == 1) << on;
    }
}

} // namespace
