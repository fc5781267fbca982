// "__Label" of the peak list: "m/z, abundance" texts of the checked peaks on the current
// window's graph, their rounding, the raised y axis, and the pass that stops at a peak
// labelled before.
#include "peaks/commands/peak_labels.h"

#include <gtest/gtest.h>

#include <string>

#include "peaks_ui_test.h"
#include "platform/ui/graph.h"
#include "program/annotation_table.h"
#include "program/preference_state.h"

#include "panels/plotting.h"
#include "panels/textlist.h"

namespace {

// Fixture whose two list panels share row numbers: rows are ticked in gPeakList2Panel, while the
// texts come from the label columns of gPeakListPanel. Tests tick rows with check(), call
// LabelPeaks and read the outcome back from gTextAnnotations and the graph in window.
class PeakLabels : public peaks_test::PeaksUiTest {
protected:
    void SetUp() override {
        PeaksUiTest::SetUp();
        ASSERT_TRUE(ui::testing::registerStubCallbacks("textlist.uir"));
        ASSERT_TRUE(ui::testing::registerStubCallbacks("plotting.uir"));
        gTextListPanel = ui::loadPanel(0, "textlist.uir", TEXTLIST);
        gTextList2Panel = ui::loadPanel(0, "textlist.uir", TEXTLIST_2);
        SpectrumRecord r;
        makeCurrent(std::move(r));
        window = ui::loadPanel(0, "plotting.uir", PLOTPANEL);
        ASSERT_GT(window, 0);
        gSpectrumSlots[0].panel = window;
        // A fixed y range makes the raise predictable: a label above 1000 / 1.1 = 909.09 lifts the
        // axis, which 950.12 does, while 120.46 stays below.
        ui::setAxisScalingMode(window, PLOTPANEL_GRAPH, ui::AxisId::Y, ui::ScaleMode::Manual, 0.0, 1000.0);
        loadListPanels();
        // Three peaks: m/z and scaled abundance labels as the searches write them.
        const char* mz[] = {"400.123456", "450.987654", "500.5"};
        const char* scaled[] = {"120.456", "950.123456", "77.777"};
        for (int i = 0; i < 3; ++i) {
            // The item values 400, 401 and 402 differ from the label numbers, so an expected text
            // such as 450.988 has to come from the label.
            ui::insertListItem(gPeakListPanel, PEAKLIST_MZ, -1, mz[i], ui::Value(400.0 + i));
            ui::insertListItem(gPeakListPanel, PEAKLIST_SCALED_ABUNDANCE, -1, scaled[i], ui::Value(1.0));
            ui::insertListItem(gPeakList2Panel, PEAKLIST2_NUMBER, -1, "row", ui::Value(i + 1));
        }
        gDecimalsMz = 3;
        gDecimalsAbun = 2;
        resetAnnotationState();
    }
    void TearDown() override {
        // The annotations are global and a peak labelled before ends a later pass, so leftovers
        // would change the next test.
        resetAnnotationState();
        PeaksUiTest::TearDown();
    }
    int plots() const {
        int n = 0;
        ui::getNumPlots(window, PLOTPANEL_GRAPH, n);
        return n;
    }
    double yMax() const {
        ui::ScaleMode mode = ui::ScaleMode::Auto;
        double lo = 0.0, hi = 0.0;
        ui::getAxisScalingMode(window, PLOTPANEL_GRAPH, ui::AxisId::Y, mode, lo, hi);
        return hi;
    }
    static void check(int row) { ui::checkListItem(gPeakList2Panel, PEAKLIST2_NUMBER, row, true); }

    int window = 0;
};

TEST_F(PeakLabels, NoCheckedRowDrawsNothingAndOpensNoListing) {
    LabelPeaks(3);
    EXPECT_EQ(plots(), 0);
    EXPECT_TRUE(gTextAnnotations.empty());
    // Starts as true so that the check below fails if the call leaves it unwritten.
    bool shown = true;
    ui::getPanelVisible(gTextListPanel, shown);
    EXPECT_FALSE(shown);
}

TEST_F(PeakLabels, CheckedPeaksGetRoundedTextsAndRaiseTheAxis) {
    check(0);
    check(1);
    LabelPeaks(3);
    ASSERT_EQ(gTextAnnotations.size(), 2u);
    // Rounding comes first, then six decimals are printed: 400.123456 at 3 decimals becomes
    // 400.123 and is shown as 400.123000.
    EXPECT_EQ(gTextAnnotations[0].text, "400.123000, 120.460000");
    EXPECT_EQ(gTextAnnotations[1].text, "450.988000, 950.120000");
    EXPECT_EQ(plots(), 2);
    // 950.12 lies above 1000 / 1.1: the axis goes up to 1.1 times it.
    EXPECT_DOUBLE_EQ(yMax(), 1.1 * 950.12);
    bool shown = false;
    ui::getPanelVisible(gTextListPanel, shown);
    EXPECT_TRUE(shown);
}

TEST_F(PeakLabels, DecimalsOutsideTheirRangeRoundToWholeNumbers) {
    // The cases sit on both sides of the upper limits: 8 decimals for m/z and 4 for abundance are
    // honoured, while 9 and 5 fall back to none, so 120.456 becomes 120.
    const struct {
        int mzDecimals;
        int abundanceDecimals;
        const char* text;
    } cases[] = {
        {0, 5, "400.000000, 120.000000"}, {9, 0, "400.000000, 120.000000"}, {8, 4, "400.123456, 120.456000"}};
    for (const auto& c : cases) {
        // Row 0 is labelled in each case; without this reset the annotation of the previous case
        // would end the pass at once.
        resetAnnotationState();
        gDecimalsMz = c.mzDecimals;
        gDecimalsAbun = c.abundanceDecimals;
        check(0);
        LabelPeaks(1);
        ASSERT_EQ(gTextAnnotations.size(), 1u) << c.text;
        EXPECT_EQ(gTextAnnotations[0].text, c.text);
    }
}

TEST_F(PeakLabels, ASecondPassStopsAtThePeakLabelledBefore) {
    check(1);
    LabelPeaks(3);
    ASSERT_EQ(gTextAnnotations.size(), 1u);
    check(0);
    check(2);
    LabelPeaks(3); // row 0 is new, row 1 is there already: the pass ends before row 2
    ASSERT_EQ(gTextAnnotations.size(), 2u);
    // New annotations are appended, so index 1 belongs to row 0; row 2 stays ticked but
    // unlabelled.
    EXPECT_EQ(gTextAnnotations[1].text, "400.123000, 120.460000");
    EXPECT_EQ(plots(), 2);
}

} // namespace
