// Closing a spectrum window with File > Close takes its texts out of the annotation table and
// the listing; the texts of the other windows stay and still remove their own plots.
#include "program_test_env.h"

#include "program/annotation_table.h"
#include "windows/float_menu.h"
#include "windows/text_annotations.h"

#include "platform/ui/controls.h"
#include "platform/ui/events.h"
#include "platform/ui/graph.h"

#include "panels/plotting.h"
#include "panels/roroziri.h"
#include "panels/text.h"
#include "panels/textlist.h"

using program_test::ProgramTest;

namespace {

class AnnotationCloseTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        start();
    }

    int openWindow(const std::string& name) {
        const std::string path = root_ + "/" + name + ".dat";
        program_test::writeTransient(path, 2048);
        EXPECT_EQ(openDataFileInNewWindow(path), 0);
        return gCurrentSlot;
    }

    // Add Text on the current window with the cross cursor at (x, y).
    static void addText(const std::string& text, double x, double y) {
        const SpectrumSlot& slot = gSpectrumSlots[static_cast<std::size_t>(gCurrentSlot)];
        ui::setCursorMode(slot.panel, PLOTPANEL_GRAPH, 3, ui::CursorMode::Free);
        ui::setGraphCursor(slot.panel, PLOTPANEL_GRAPH, 3, x, y);
        FloatMenuCallback(0, FLOAT_MENU_ADD_TEXT_PLOT, nullptr, slot.panel);
        ui::setCtrlVal(gPlotTextPanel, PLOTTEXT_TEXT, text);
        ui::callCtrlCallback(gPlotTextPanel, PLOTTEXT_OK, ui::EVENT_COMMIT);
    }

    static int rows() {
        int n = 0;
        ui::getNumListItems(gTextListPanel, TEXTLIST_LIST, n);
        return n;
    }
};

TEST_F(AnnotationCloseTest, FileCloseDropsTheClosedWindowsRows) {
    const int first = openWindow("first");
    addText("kept", 0.5, 1.0);
    const int second = openWindow("second");
    ASSERT_NE(first, second);
    addText("dropped", 0.5, 2.0);
    addText("dropped too", 0.6, 2.0);
    EXPECT_EQ(rows(), 3);

    MenuCallback(gMainMenuBar, PARENTMENU_FILE_CLOSE, nullptr, gMainPanel);
    ASSERT_EQ(gTextAnnotations.size(), 1u);
    EXPECT_EQ(gTextAnnotations[0].text, "kept");
    EXPECT_EQ(gTextAnnotations[0].slot, first);
    EXPECT_EQ(gTextAnnotationCount, 1);
    EXPECT_EQ(rows(), 1);

    // The slot taken again by other data has no rows of the closed window to lose a plot to.
    const int again = openWindow("again");
    EXPECT_EQ(again, second);
    addText("new", 0.5, 2.0);
    const SpectrumSlot& firstSlot = gSpectrumSlots[static_cast<std::size_t>(first)];
    const SpectrumSlot& againSlot = gSpectrumSlots[static_cast<std::size_t>(again)];
    const int keptPlot = gTextAnnotationPlots[0];
    const int newPlot = gTextAnnotationPlots[1];
    ui::setCtrlIndex(gTextListPanel, TEXTLIST_LIST, 0);
    ui::callCtrlCallback(gTextListPanel, TEXTLIST_REMOVE, ui::EVENT_COMMIT);
    ASSERT_EQ(gTextAnnotations.size(), 1u);
    EXPECT_EQ(gTextAnnotations[0].text, "new");
    std::string text;
    EXPECT_LT(ui::getPlotText(firstSlot.panel, PLOTPANEL_GRAPH, keptPlot, text), 0);
    EXPECT_EQ(ui::getPlotText(againSlot.panel, PLOTPANEL_GRAPH, newPlot, text), 0);
    EXPECT_EQ(text, "new");
}

} // namespace
