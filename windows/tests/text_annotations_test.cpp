// Text annotations: the table of texts and arrows over every window, the listing beside the
// windows, and the right-click commands that add and remove them.
#include "window_test_env.h"

#include "program/annotation_table.h"
#include "windows/text_annotations.h"

#include "platform/os/c_locale.h"

#include "panels/text.h"
#include "panels/textlist.h"

using window_test::WindowTest;

namespace {

// Exercises the table of placed texts and arrows, first directly and then through the callbacks a
// user would trigger. The fixture tests put a cross cursor on a graph, run a right-click command,
// and compare three views of the result: the rows in gTextAnnotations with their handles in
// gTextAnnotationPlots, the text plots of the graph, and the rows of the listing panel. The table,
// the handles and gTextAnnotationCount are globals that run in step, so an entry and its handle
// have to share one index. The direct test that fills them resets them before and after.
TEST(AnnotationTable, RepeatsAreSameTextWithinATolerance) {
    const std::vector<TextAnnotation> table{{1, "Peak", 500.0, 10.0, 0}};
    // Both offsets are 5e-6 and still count as the same place, while 2e-5 on a single axis, as
    // below, is enough to make a separate entry.
    EXPECT_TRUE(isRepeatedAnnotation(table, "Peak", 500.0 + 5e-6, 10.0 - 5e-6));
    EXPECT_FALSE(isRepeatedAnnotation(table, "peak", 500.0, 10.0)); // letter case counts
    EXPECT_FALSE(isRepeatedAnnotation(table, "Peak", 500.0 + 2e-5, 10.0));
    EXPECT_FALSE(isRepeatedAnnotation(table, "Peak", 500.0, 10.0 + 2e-5));
}

TEST(AnnotationTable, GrowsPastAHundredAndDropsTheRowsOfOneWindow) {
    resetAnnotationState();
    for (int i = 0; i < 150; ++i) {
        // The handle goes in before the row because the row takes its number from
        // gTextAnnotationCount, which this call has raised by then. Handle 1000 + i ends up at
        // index i, so index 120 holds 1120.
        recordAnnotationPlot(1000 + i);
        // The slot alternates with i % 2, which gives 75 rows to slot 0 and 75 to slot 1,
        // interleaved, so dropping one slot has to close gaps all through the table.
        gTextAnnotations.push_back({gTextAnnotationCount, std::to_string(i), i * 1.0, 0.0, i % 2});
    }
    EXPECT_EQ(gTextAnnotationCount, 150);
    EXPECT_EQ(gTextAnnotationPlots[120], 1120);
    dropSlotAnnotations(1);
    ASSERT_EQ(gTextAnnotations.size(), 75u);
    EXPECT_EQ(gTextAnnotationCount, 75);
    for (std::size_t i = 0; i < gTextAnnotations.size(); ++i) {
        EXPECT_EQ(gTextAnnotations[i].slot, 0);
        // Survivor i was row 2 * i before the drop: row 10 was row 20 and must still carry handle
        // 1020. A handle list cut at the end instead of row by row would fail here.
        EXPECT_EQ(gTextAnnotationPlots[i], 1000 + 2 * static_cast<int>(i)); // handles stay with their rows
    }
    // The globals outlive this test, so the 75 rows left must not reach the next one.
    resetAnnotationState();
}

// Adds the two listing panels and the text dialog to the window environment, with helpers that act
// as the user and read back what the graph and the listing hold.
class TextAnnotationTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_TRUE(ui::testing::registerStubCallbacks("textlist.uir"));
        ASSERT_TRUE(ui::testing::registerStubCallbacks("text.uir"));
        gTextListPanel = ui::loadPanel(gMainPanel, "textlist.uir", TEXTLIST);
        gTextList2Panel = ui::loadPanel(gMainPanel, "textlist.uir", TEXTLIST_2);
        gPlotTextPanel = ui::loadPanel(0, "text.uir", PLOTTEXT);
        // A fatal failure in SetUp keeps the test body from running, so no callback is handed a
        // panel that did not load.
        ASSERT_GT(gTextListPanel, 0);
        ASSERT_GT(gTextList2Panel, 0);
        ASSERT_GT(gPlotTextPanel, 0);
    }

    // Puts the cross cursor of the window at (x, y), free of the trace.
    static void crossAt(const SpectrumSlot& slot, double x, double y) {
        // Cursor 3 is the one whose position the text and arrow commands take. It is freed first
        // so that it can rest at any point, such as (2, 40), whatever the trace does there.
        ui::setCursorMode(slot.panel, PLOTPANEL_GRAPH, 3, ui::CursorMode::Free);
        ui::setGraphCursor(slot.panel, PLOTPANEL_GRAPH, 3, x, y);
    }

    // Add Text from the window's right-click menu, then OK in the dialog.
    static void addText(const SpectrumSlot& slot, const std::string& text, double x, double y) {
        crossAt(slot, x, y);
        // The order matters: the OK callback below receives only the dialog's handle, so the
        // window to draw in has to be settled by this command beforehand.
        FloatMenuCallback(0, FLOAT_MENU_ADD_TEXT_PLOT, nullptr, slot.panel);
        ui::setCtrlVal(gPlotTextPanel, PLOTTEXT_TEXT, text);
        plottingTextCB(gPlotTextPanel, PLOTTEXT_OK, ui::EVENT_COMMIT, nullptr, 0, 0);
    }

    // Counts plots of kind Text only, so the spectrum trace in the same graph does not add to the
    // number.
    static int textPlots(const SpectrumSlot& slot) {
        const ui::Control* c = ui::findControl(slot.panel, PLOTPANEL_GRAPH);
        int n = 0;
        for (const ui::Plot& p : c->graph.plots)
            n += p.kind == ui::PlotKind::Text ? 1 : 0;
        return n;
    }

    // The listing's rows, each as its five columns.
    static std::vector<std::vector<std::string>> listing() {
        int n = 0;
        ui::getNumListItems(gTextListPanel, TEXTLIST_LIST, n);
        std::vector<std::vector<std::string>> rows;
        for (int i = 0; i < n; ++i) {
            std::string label;
            // Cells are compared as text, so their format counts too: an x of 2.0 has to read
            // "2.000000".
            ui::getLabelFromIndex(gTextListPanel, TEXTLIST_LIST, i, label);
            std::vector<std::string> fields;
            for (const ui::ListColumn& column : ui::splitListColumns(label))
                fields.push_back(column.text);
            rows.push_back(fields);
        }
        return rows;
    }

    static int mainWidth() {
        int w = 0;
        ui::getPanelWidth(gMainPanel, w);
        return w;
    }
};

TEST_F(TextAnnotationTest, TheSameTextTwiceAtOnePlaceLeavesOneRowEvenInAnotherWindow) {
    SpectrumSlot& first = open(0, window_test::magnitudeSpectrum());
    addText(first, "Peak A", 2.0, 40.0);
    addText(first, "Peak A", 2.0, 40.0);
    EXPECT_EQ(textPlots(first), 1);
    EXPECT_EQ(gTextAnnotationCount, 1);

    SpectrumSlot& second = open(1, window_test::magnitudeSpectrum());
    // The repeat check looks at text and place but not at the window: slot 0 already holds this
    // entry, so slot 1 gets neither a plot nor a row.
    addText(second, "Peak A", 2.0, 40.0);
    EXPECT_EQ(textPlots(second), 0);
    addText(second, "Peak a", 2.0, 40.0);
    EXPECT_EQ(textPlots(second), 1);

    const auto rows = listing();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"1", "Peak A", "2.000000", "40.000000", "1"}));
    EXPECT_EQ(rows[1][1], "Peak a");
    EXPECT_EQ(rows[1][4], "2"); // the window number is slot + 1
    EXPECT_EQ(gTextAnnotationCount, 2);
}

TEST_F(TextAnnotationTest, ACrossCursorOutsideThePlotPutsTextAndArrowsAtTheCentreOfTheView) {
    SpectrumSlot& slot = open(0, window_test::magnitudeSpectrum());
    double xLo = 0.0, xHi = 0.0, yLo = 0.0, yHi = 0.0;
    xRange(slot, xLo, xHi);
    yRange(slot, yLo, yHi);
    // The expected cells are built with the same "%f" format as the listing's, independent of the
    // decimal sign of the user's locale.
    const std::string centreX = os::formatC("%f", (xLo + xHi) / 2.0);
    const std::string centreY = os::formatC("%f", (yLo + yHi) / 2.0);
    // Right of the view, above it, and inside it.
    addText(slot, "right", xHi + 1000.0, (yLo + yHi) / 2.0);
    // Only y is meant to be out of range here, yet centreX is expected as well: the position is
    // replaced as a whole, not one coordinate at a time. The three entries that land on the centre
    // all stay, because their texts differ.
    addText(slot, "above", (xLo + xHi) / 4.0, yHi * 2.0 + 1.0);
    crossAt(slot, xHi * 2.0 + 1.0, yLo);
    FloatMenuCallback(0, FLOAT_MENU_INSERTARROW_RIGHTARRO, nullptr, slot.panel);
    // A quarter of the way in on both axes lies inside the view and away from the centre, so a
    // position that was wrongly replaced would show.
    addText(slot, "inside", xLo + (xHi - xLo) / 4.0, yLo + (yHi - yLo) / 4.0);

    const auto rows = listing();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"1", "right", centreX, centreY, "1"}));
    EXPECT_EQ(rows[1], (std::vector<std::string>{"2", "above", centreX, centreY, "1"}));
    EXPECT_EQ(rows[2], (std::vector<std::string>{"3", "Right Arrow", centreX, centreY, "1"}));
    EXPECT_EQ(rows[3][2], os::formatC("%f", xLo + (xHi - xLo) / 4.0));
    EXPECT_EQ(rows[3][3], os::formatC("%f", yLo + (yHi - yLo) / 4.0));
}

TEST_F(TextAnnotationTest, RemovingTheSecondOfThreeRenumbersTheRowsButNotTheEntries) {
    SpectrumSlot& slot = open(0, window_test::magnitudeSpectrum());
    addText(slot, "one", 1000.0, 10.0);
    addText(slot, "two", 2000.0, 10.0);
    addText(slot, "three", 3000.0, 10.0);
    // Read before the removal, since index 1 belongs to "three" afterwards.
    const int secondPlot = gTextAnnotationPlots[1];

    // List indexes start at 0, so this selects "two". No row is checked, and Remove then takes the
    // selected one.
    ui::setCtrlIndex(gTextListPanel, TEXTLIST_LIST, 1);
    textListingCB(gTextListPanel, TEXTLIST_REMOVE, ui::EVENT_COMMIT, nullptr, 0, 0);

    const auto rows = listing();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0], "1");
    EXPECT_EQ(rows[0][1], "one");
    EXPECT_EQ(rows[1][0], "2");
    EXPECT_EQ(rows[1][1], "three");
    ASSERT_EQ(gTextAnnotations.size(), 2u);
    EXPECT_EQ(gTextAnnotations[0].number, 1);
    // The listing numbers its rows by position, 1 and 2, while the entry keeps the number it was
    // given when added, so "three" is still 3.
    EXPECT_EQ(gTextAnnotations[1].number, 3);
    EXPECT_EQ(textPlots(slot), 2);
    std::string text;
    EXPECT_LT(ui::getPlotText(slot.panel, PLOTPANEL_GRAPH, secondPlot, text), 0); // that plot is gone
    // The hidden columns follow the table.
    int hidden = 0;
    ui::getNumListItems(gTextList2Panel, TEXTLIST_2_ID, hidden);
    EXPECT_EQ(hidden, 2);

    // Checked rows are removed together.
    ui::checkListItem(gTextListPanel, TEXTLIST_LIST, 0, true);
    // With both rows checked, taking out the first moves the second up; the removal has to reach
    // it all the same.
    ui::checkListItem(gTextListPanel, TEXTLIST_LIST, 1, true);
    textListingCB(gTextListPanel, TEXTLIST_REMOVE, ui::EVENT_COMMIT, nullptr, 0, 0);
    EXPECT_TRUE(listing().empty());
    EXPECT_EQ(textPlots(slot), 0);
}

TEST_F(TextAnnotationTest, RemoveAllTextClearsEveryWindowAndRemovePreviousTakesTheLast) {
    SpectrumSlot& a = open(0, window_test::magnitudeSpectrum());
    addText(a, "a1", 1000.0, 1.0);
    addText(a, "a2", 1500.0, 1.0);
    SpectrumSlot& b = open(1, window_test::magnitudeSpectrum());
    addText(b, "b1", 1000.0, 1.0);

    // The table holds a1, a2, b1 in order of adding, so the last entry is b1 and the two rows of
    // the other window stay.
    FloatMenuCallback(0, FLOAT_MENU_REMOVE_TEXT_PLOT, nullptr, b.panel);
    EXPECT_EQ(textPlots(b), 0);
    EXPECT_EQ(listing().size(), 2u);

    // The command comes from the second window but clears the first one's plots as well.
    FloatMenuCallback(0, FLOAT_MENU_REMOVE_ALL_TEXT, nullptr, b.panel);
    EXPECT_EQ(textPlots(a), 0);
    EXPECT_TRUE(listing().empty());
    EXPECT_EQ(gTextAnnotationCount, 0);
    // With the table empty both do nothing.
    FloatMenuCallback(0, FLOAT_MENU_REMOVE_TEXT_PLOT, nullptr, b.panel);
    FloatMenuCallback(0, FLOAT_MENU_REMOVE_ALL_TEXT, nullptr, b.panel);
}

TEST_F(TextAnnotationTest, AnArrowIsListedByItsName) {
    SpectrumSlot& slot = open(0, window_test::magnitudeSpectrum());
    crossAt(slot, 2500.0, 30.0);
    FloatMenuCallback(0, FLOAT_MENU_INSERTARROW_UPARROW, nullptr, slot.panel);
    const auto rows = listing();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][1], "Up Arrow");
    std::string glyph;
    ui::getPlotText(slot.panel, PLOTPANEL_GRAPH, gTextAnnotationPlots[0], glyph);
    // The graph shows a single arrow character, while the listing shows the name "Up Arrow"; the
    // two strings are kept apart.
    EXPECT_EQ(glyph, "\u2191");
    ui::Font font;
    ui::getPlotFont(slot.panel, PLOTPANEL_GRAPH, gTextAnnotationPlots[0], font);
    EXPECT_EQ(font.size, 20);
    int color = -1;
    ui::getPlotColor(slot.panel, PLOTPANEL_GRAPH, gTextAnnotationPlots[0], color);
    EXPECT_EQ(color, ui::VAL_BLACK);
}

TEST_F(TextAnnotationTest, TheListingWidensTheMainPanelOnceUntilHidden) {
    SpectrumSlot& slot = open(0, window_test::magnitudeSpectrum());
    ui::setPanelSize(gMainPanel, 700, 900);
    ui::setPanelSize(slot.panel, 400, 700);
    int listWidth = 0;
    ui::getPanelWidth(gTextListPanel, listWidth);

    FloatMenuCallback(0, FLOAT_MENU_SHOW_TEXTLIST, nullptr, slot.panel);
    EXPECT_EQ(mainWidth(), 900 + listWidth);
    int left = 0;
    ui::getPanelLeft(gTextListPanel, left);
    // 720 is 20 more than the width of 700 given to the spectrum window above.
    EXPECT_EQ(left, 720);
    FloatMenuCallback(0, FLOAT_MENU_SHOW_TEXTLIST, nullptr, slot.panel);
    // Showing a listing that is already visible must not add its width again, which would give 900
    // + 2 * listWidth.
    EXPECT_EQ(mainWidth(), 900 + listWidth);

    FloatMenuCallback(0, FLOAT_MENU_HIDE_TEXTLIST, nullptr, slot.panel);
    EXPECT_EQ(mainWidth(), 900);
    bool visible = true;
    ui::getPanelVisible(gTextListPanel, visible);
    EXPECT_FALSE(visible);
    FloatMenuCallback(0, FLOAT_MENU_SHOW_TEXTLIST, nullptr, slot.panel);
    // Hiding took the extra width back, so the next show has to widen the panel anew.
    EXPECT_EQ(mainWidth(), 900 + listWidth);
}

TEST_F(TextAnnotationTest, ClosingAWindowRemovesItsRows) {
    SpectrumSlot& a = open(0, window_test::magnitudeSpectrum());
    addText(a, "a", 1000.0, 1.0);
    SpectrumSlot& b = open(1, window_test::magnitudeSpectrum());
    addText(b, "b", 1000.0, 2.0);
    addText(b, "b2", 1100.0, 2.0);
    // Kept to prove later that the surviving row still points at its own plot.
    const int plotOfA = gTextAnnotationPlots[0];

    // Takes the slot index, so 1 means the second window and both of its rows go.
    dropWindowAnnotations(1);
    const auto rows = listing();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][1], "a");
    ASSERT_EQ(gTextAnnotationPlots.size(), 1u);
    EXPECT_EQ(gTextAnnotationPlots[0], plotOfA);
    // The remaining row still removes its own plot.
    FloatMenuCallback(0, FLOAT_MENU_REMOVE_ALL_TEXT, nullptr, a.panel);
    EXPECT_EQ(textPlots(a), 0);
}

TEST_F(TextAnnotationTest, CancelDrawsNothing) {
    SpectrumSlot& slot = open(0, window_test::magnitudeSpectrum());
    crossAt(slot, 1000.0, 1.0);
    FloatMenuCallback(0, FLOAT_MENU_ADD_TEXT_PLOT, nullptr, slot.panel);
    bool visible = false;
    ui::getPanelVisible(gPlotTextPanel, visible);
    EXPECT_TRUE(visible);
    // Add Text only opens the dialog; nothing is drawn or listed until OK, so Cancel has nothing
    // to undo.
    plottingTextCB(gPlotTextPanel, PLOTTEXT_CANCEL, ui::EVENT_COMMIT, nullptr, 0, 0);
    ui::getPanelVisible(gPlotTextPanel, visible);
    EXPECT_FALSE(visible);
    EXPECT_EQ(textPlots(slot), 0);
    EXPECT_TRUE(listing().empty());
}

} // namespace
