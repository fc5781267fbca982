// The callbacks of the isotope pattern viewer and the body filter, bound by a panel of the
// test's own (the program holds no resource that names them).
#include "formula/commands/isotope_filter_commands.h"
#include "formula/commands/tests/formula_ui_test.h"

#include <gtest/gtest.h>

#include "formula/class_filter.h"
#include "platform/ui/ui.h"
#include "program/formula_state.h"

namespace {

// Drives the body filter and viewer callbacks through two small panels, whose text names the
// callbacks by which simulated events reach the handlers. A commit on a filter control carries the
// panel's limits to the shared gBodyFilter, and UseBodyFilter then judges class strings against
// that state. Closing the viewer discards its panel and asks the event loop to end. The base
// set-up has to come first, since it registers the callbacks and resets the program state.
constexpr const char* kFilterResource = R"({"panels": [
  {"constant": "BODY", "id": 1, "title": "Body Filter",
   "controls": [
    {"constant": "NITROGEN", "kind": "numeric", "dataType": "int", "callback": "Body_callback"},
    {"constant": "OXYGEN", "kind": "numeric", "dataType": "int", "callback": "Body_callback"},
    {"constant": "SULFUR", "kind": "numeric", "dataType": "int", "callback": "Body_callback"},
    {"constant": "VANADIUM", "kind": "checkBox", "callback": "Vanadium_callback"},
    {"constant": "NICKEL", "kind": "checkBox", "callback": "Nickel_callback"}]},
  {"constant": "VIEWER", "id": 2, "title": "Isotopes", "callback": "QuitCallback", "controls": []}],
  "menuBars": []})";

class IsotopeFilterCommands : public formula_test::FormulaUiTest {
protected:
    void SetUp() override {
        FormulaUiTest::SetUp();
        // The name given here is the one loadPanel looks up; ids 1 and 2 then pick BODY and
        // VIEWER.
        ui::addResource("bodyfilter.uir", kFilterResource);
    }
};

TEST_F(IsotopeFilterCommands, BodyFilterCallbacksSetTheLimitsTheClassFilterUses) {
    const int panel = ui::loadPanel(0, "bodyfilter.uir", 1);
    ASSERT_GT(panel, 0);
    ui::setCtrlVal(panel, kBodyFilterNitrogen, 1);
    ui::setCtrlVal(panel, kBodyFilterOxygen, 2);
    ui::setCtrlVal(panel, kBodyFilterSulfur, -3); // a negative limit counts as 0
    // One commit on the oxygen box brings over the three numeric limits together: nitrogen becomes
    // 1 and sulfur 0 without an event of their own.
    ui::callCtrlCallback(panel, kBodyFilterOxygen, ui::EVENT_COMMIT);
    EXPECT_EQ(gBodyFilter.nitrogen, 1);
    EXPECT_EQ(gBodyFilter.oxygen, 2);
    EXPECT_EQ(gBodyFilter.sulfur, 0);
    EXPECT_FALSE(gBodyFilter.vanadium);
    EXPECT_FALSE(gBodyFilter.nickel);
    // The limits are inclusive: N1 O2 meets 1 and 2 exactly and passes, while a single S fails
    // against the limit of 0.
    EXPECT_TRUE(UseBodyFilter("N1 O2", gBodyFilter));
    EXPECT_FALSE(UseBodyFilter("N1 O2 S1", gBodyFilter));
    EXPECT_FALSE(UseBodyFilter("V1", gBodyFilter));

    ui::setCtrlVal(panel, kBodyFilterVanadium, 1);
    ui::callCtrlCallback(panel, kBodyFilterVanadium, ui::EVENT_COMMIT);
    EXPECT_TRUE(gBodyFilter.vanadium);
    EXPECT_TRUE(UseBodyFilter("V1", gBodyFilter));
    EXPECT_FALSE(UseBodyFilter("Ni1", gBodyFilter));
    ui::setCtrlVal(panel, kBodyFilterNickel, 1);
    ui::callCtrlCallback(panel, kBodyFilterNickel, ui::EVENT_VAL_CHANGED); // not a commit
    EXPECT_FALSE(gBodyFilter.nickel);
    ui::callCtrlCallback(panel, kBodyFilterNickel, ui::EVENT_COMMIT);
    EXPECT_TRUE(gBodyFilter.nickel);

    // Without the panel nothing is read and nothing changes.
    ui::discardPanel(panel);
    EXPECT_EQ(BodyFilterSetup(panel), 0);
    EXPECT_EQ(gBodyFilter.nitrogen, 1);
    EXPECT_TRUE(gBodyFilter.nickel);
}

TEST_F(IsotopeFilterCommands, QuitCallbackDiscardsItsPanelAndEndsTheLoopOnClose) {
    const int panel = ui::loadPanel(0, "bodyfilter.uir", 2);
    ASSERT_GT(panel, 0);
    ui::callPanelCallback(panel, ui::EVENT_COMMIT);
    bool visible = false;
    // The result code serves as the probe: it is negative once the handle no longer names a panel.
    EXPECT_GE(ui::getPanelVisible(panel, visible), 0); // other events leave it
    ui::callPanelCallback(panel, ui::EVENT_CLOSE);
    EXPECT_LT(ui::getPanelVisible(panel, visible), 0);
    EXPECT_EQ(ui::runUserInterface(), 0); // the quit asked for makes the loop return at once
}

} // namespace
