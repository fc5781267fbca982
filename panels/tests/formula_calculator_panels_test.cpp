// The two formula calculator panels as loaded: every search control's label and default,
// the buttons' callbacks and the controls a calculation shows.
#include "panels/panel_resources.h"
#include "panels/tests/resource_lookup.h"
#include "platform/ui/testing.h"
#include "platform/ui/ui.h"

#include "panels/Formula Calculator.h"
#include "panels/Formula Calculator2.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace {

// What a control must hold after loading. The kind of value counts as well as its amount: 0 is
// stored as a whole number and 50.0 as a double, and expectControls chooses its comparison by
// that, so a row written with the wrong kind of literal fails even when the numbers agree.
struct Expected {
    int control;
    const char* label;
    ui::Value value;
};

// A button: its label, the callback the resource binds and whether it starts visible.
struct Button {
    int control;
    const char* label;
    const char* callback;
    bool visible;
};

// Gives the tests a run-time with the resources and stub callbacks in place. Its helpers read the
// loaded panel through its handle, and go back to the resource definition for callback names.
class FormulaCalculatorPanels : public ui::testing::UiTest {
protected:
    void SetUp() override {
        // The base fixture goes first, then the resources, then their stubs, because
        // registerStubCallbacks is told only a resource's name.
        UiTest::SetUp();
        panels::registerPanelResources();
        // A failed assertion here ends SetUp, and googletest then skips the test body, so no test
        // runs on a partly prepared set of callbacks.
        for (const auto& name : panels::panelResourceNames())
            ASSERT_TRUE(ui::testing::registerStubCallbacks(name)) << name;
    }

    // Checks label and value for one row after another. A wrong label or amount is recorded and
    // the loop goes on, but a value of the wrong kind, where a double is expected, leaves the
    // function at once; the rows after it go unchecked while the calling test continues.
    static void expectControls(int panel, const std::vector<Expected>& expected) {
        for (const auto& e : expected) {
            std::string label;
            EXPECT_EQ(ui::getCtrlLabel(panel, e.control, label), ui::UIE_OK) << e.control;
            EXPECT_EQ(label, e.label) << e.control;
            ui::Value value;
            ui::getCtrlValue(panel, e.control, value);
            // Doubles are compared with the few units of rounding that EXPECT_DOUBLE_EQ allows.
            // Whole numbers and texts use the variant's own equality, which demands the same
            // alternative too, so the text "0" does not match the number 0.
            if (std::holds_alternative<double>(e.value)) {
                // Must come before the std::get below, which throws when the variant holds
                // something other than a double.
                ASSERT_TRUE(std::holds_alternative<double>(value)) << e.control;
                EXPECT_DOUBLE_EQ(std::get<double>(value), std::get<double>(e.value)) << e.control;
            } else {
                EXPECT_EQ(value, e.value) << e.control << " " << label;
            }
        }
    }

    static bool visible(int panel, int control) {
        // Stays false, which reads as hidden, unless the run-time writes to it.
        bool v = false;
        ui::getCtrlVisible(panel, control, v);
        return v;
    }

    // Takes both the loaded handle and the resource name with its panel id, since labels and
    // visibility come from the loaded panel and callback names from the definition. The two must
    // describe the same panel, or the comparison mixes controls.
    static void expectButtons(int panel, const char* resource, int panelId,
                              const std::vector<Button>& buttons) {
        for (const auto& b : buttons) {
            std::string label;
            ui::getCtrlLabel(panel, b.control, label);
            EXPECT_EQ(label, b.label);
            EXPECT_EQ(panels_test::callbackOf(resource, panelId, b.control), b.callback) << b.label;
            // Compared in both directions: a button that should start hidden fails when it shows,
            // just as a missing one does.
            EXPECT_EQ(visible(panel, b.control), b.visible) << b.label;
        }
    }
};

// The user-element rows: symbol, mass, min, max, valence, isotope box.
void addUserRows(std::vector<Expected>& out, const int (&ids)[6][6], const char* const (&symbols)[6],
                 const double (&masses)[6], const int (&maxima)[6], const int (&valences)[6],
                 const int (&isotopes)[6]) {
    // Position k joins one row of ids to the k-th entry of the other arrays, and within a row the
    // ids must stand in the order text, mass, minimum, maximum, valence, isotope. Six rows of six
    // controls append 36 entries to what the caller has already listed.
    for (int k = 0; k < 6; ++k) {
        // Wrapped in std::string so that the row holds text, as the control does; an unused row
        // expects an empty string.
        out.push_back({ids[k][0], "Element", std::string(symbols[k])});
        // The array's element type turns a plain 0 in the caller's list into 0.0, so unused rows
        // still expect a double.
        out.push_back({ids[k][1], "Exact Mass", masses[k]});
        // The minimum is 0 in every row of both panels, so callers do not pass it.
        out.push_back({ids[k][2], "Min#", 0});
        out.push_back({ids[k][3], "Max#", maxima[k]});
        out.push_back({ids[k][4], "Valence", valences[k]});
        out.push_back({ids[k][5], "Isotope", isotopes[k]});
    }
}

// Covers 27 controls listed here plus 36 from the user-element rows, 63 in all. Of the three
// charge choices only MOLECAL_NEG starts at 1, so the panel opens set to negative.
TEST_F(FormulaCalculatorPanels, SeriesCalculatorDefaults) {
    const int panel = ui::loadPanel(0, "Formula Calculator.uir", MOLECAL);
    // Fatal, because the handle is used by all the checks that follow.
    ASSERT_GT(panel, 0);
    std::vector<Expected> expected = {
        {MOLECAL_C_MIN, "Min#", 0},
        {MOLECAL_C_MAX, "Max#", -1},
        {MOLECAL_H_MIN, "Min#", 0},
        {MOLECAL_H_MAX, "Max#", -1},
        {MOLECAL_N_MIN, "Min#", 0},
        {MOLECAL_N_MAX, "Max#", 5},
        {MOLECAL_O_MIN, "Min#", 0},
        {MOLECAL_O_MAX, "Max#", 25},
        {MOLECAL_S_MIN, "Min#", 0},
        {MOLECAL_S_MAX, "Max#", 3},
        {MOLECAL_P_MIN, "Min#", 0},
        {MOLECAL_P_MAX, "Max#", 0},
        {MOLECAL_DBE, "Max DBE", 100},
        {MOLECAL_MAX_ITER, "Max Iterations", 1000},
        {MOLECAL_RADICALS, "Allow Radicals", 0},
        {MOLECAL_SHOW_ALL, "Show All Combos", 0},
        {MOLECAL_MULTI_USR_ELEMENTS, "Only 1 isotope per structure", 0},
        {MOLECAL_TOPDOWN, "Isotope assigned top down only", 1},
        {MOLECAL_POS, "+", 0},
        {MOLECAL_NEU, "Neu", 0},
        {MOLECAL_NEG, "-", 1},
        {MOLECAL_A, "Mass Error Constant", 50.0},
        {MOLECAL_B, "Hetero Constant", 80.0},
        {MOLECAL_C, "Isotope Constant", 70.0},
        {MOLECAL_MASS_ACCURACY, "Mass Accuracy (ppm)", 1.0},
        {MOLECAL_ASSIGN_SN, "Assignment SN", 10.0},
        {MOLECAL_SAVEELEMENTS, "Save panel settings", 1},
    };
    // The row order decides which mass, maximum, valence and isotope value from the call below
    // belongs to which controls.
    const int ids[6][6] = {
        {MOLECAL_USER_TEXT_1, MOLECAL_USER_MASS_1, MOLECAL_USER_MIN_1, MOLECAL_USER_MAX_1,
         MOLECAL_USER1_VALENCE, MOLECAL_ISOTOPE_1},
        {MOLECAL_USER_TEXT_2, MOLECAL_USER_MASS_2, MOLECAL_USER_MIN_2, MOLECAL_USER_MAX_2,
         MOLECAL_USER2_VALENCE, MOLECAL_ISOTOPE_2},
        {MOLECAL_USER_TEXT_3, MOLECAL_USER_MASS_3, MOLECAL_USER_MIN_3, MOLECAL_USER_MAX_3,
         MOLECAL_USER3_VALENCE, MOLECAL_ISOTOPE_3},
        {MOLECAL_USER_TEXT_4, MOLECAL_USER_MASS_4, MOLECAL_USER_MIN_4, MOLECAL_USER_MAX_4,
         MOLECAL_USER4_VALENCE, MOLECAL_ISOTOPE_4},
        {MOLECAL_USER_TEXT_5, MOLECAL_USER_MASS_5, MOLECAL_USER_MIN_5, MOLECAL_USER_MAX_5,
         MOLECAL_USER5_VALENCE, MOLECAL_ISOTOPE_5},
        {MOLECAL_USER_TEXT_6, MOLECAL_USER_MASS_6, MOLECAL_USER_MIN_6, MOLECAL_USER_MAX_6,
         MOLECAL_USER6_VALENCE, MOLECAL_ISOTOPE_6},
    };
    // Reading down the lists, the first row expects 13C with mass 13.003354838, maximum 2, valence
    // 4 and isotope 1. The last three rows have no symbol and mass 0, yet the fourth and fifth
    // still expect valence 1 and only the sixth expects 0.
    addUserRows(expected, ids, {"13C", "34S", "Na", "", "", ""},
                {13.003354838, 33.967866831, 22.989769, 0, 0, 0}, {2, 1, 0, 0, 0, 0}, {4, 2, 1, 1, 1, 0},
                {1, 1, 0, 0, 0, 0});
    expectControls(panel, expected);

    // The double underscores belong to the label text and are compared with it. The charge choices
    // appear here as well as in the list above: there for their values, here for their callback
    // and visibility.
    expectButtons(
        panel, "Formula Calculator.uir", MOLECAL,
        {
            {MOLECAL_CALC_FORM, "__Calculate Formula", "calc_form", true},
            {MOLECAL_CALC_NOHITS, "__Calculate No Hits Formula", "calc_form_nohits", false},
            {MOLECAL_CONTINUE, "__Continue Batch Petro Analysis", "ContinueBatchPetro_callback", false},
            {MOLECAL_QUIT, "__Quit", "quit_callback", true},
            {MOLECAL_POS, "+", "set_charge", true},
            {MOLECAL_NEU, "Neu", "set_charge", true},
            {MOLECAL_NEG, "-", "set_charge", true},
        });
    // This callback belongs to the panel and not to a control, so callbackOf is no help and the
    // name is read from the panel's definition.
    EXPECT_EQ(ui::findResource("Formula Calculator.uir")->panel(MOLECAL)->proto.callbackName,
              "molepanel_callback");
}

// Covers 51 controls listed here plus the 36 user-element ones, 87 in all. The six element masses
// are texts and not numbers, so they are compared digit for digit: "12.000000000" must keep its
// trailing zeros. Each of those masses is also its control's label.
TEST_F(FormulaCalculatorPanels, SinglePeakCalculatorDefaults) {
    const int panel = ui::loadPanel(0, "Formula Calculator2.uir", MOLECALUNO);
    ASSERT_GT(panel, 0);
    std::vector<Expected> expected = {
        {MOLECALUNO_MZ, "m/z", 0.0},
        {MOLECALUNO_MASS_ACCURACY, "Mass Accuracy (ppm)", 1.0},
        {MOLECALUNO_C_MIN, "Min#", 0},
        {MOLECALUNO_C_MAX, "Max#", -1},
        {MOLECALUNO_H_MIN, "Min#", 0},
        {MOLECALUNO_H_MAX, "Max#", -1},
        {MOLECALUNO_N_MIN, "Min#", 0},
        {MOLECALUNO_N_MAX, "Max#", 1},
        {MOLECALUNO_O_MIN, "Min#", 0},
        {MOLECALUNO_O_MAX, "Max#", 30},
        {MOLECALUNO_S_MIN, "Min#", 0},
        {MOLECALUNO_S_MAX, "Max#", 1},
        {MOLECALUNO_P_MIN, "Min#", 0},
        {MOLECALUNO_P_MAX, "Max#", 0},
        {MOLECALUNO_C_VALENCE, "Valence", 4},
        {MOLECALUNO_H_VALENCE, "Valence", 1},
        {MOLECALUNO_N_VALENCE, "Valence", 3},
        {MOLECALUNO_O_VALENCE, "Valence", 2},
        {MOLECALUNO_S_VALENCE, "Valence", 2},
        {MOLECALUNO_P_VALENCE, "Valence", 3},
        {MOLECALUNO_C_MASS, "12.000000000", std::string("12.000000000")},
        {MOLECALUNO_H_MASS, "1.007825032", std::string("1.007825032")},
        {MOLECALUNO_N_MASS, "14.003074005", std::string("14.003074005")},
        {MOLECALUNO_O_MASS, "15.994914622", std::string("15.994914622")},
        {MOLECALUNO_S_MASS, "31.972070690", std::string("31.972070690")},
        {MOLECALUNO_P_MASS, "30.973761512", std::string("30.973761512")},
        {MOLECALUNO_DBE, "Max DBE", 100},
        {MOLECALUNO_MAX_ITER, "Max Iterations", 1000},
        {MOLECALUNO_RADICALS, "Allow Radicals", 0},
        {MOLECALUNO_SHOW_ALL, "Show All Combos", 0},
        {MOLECALUNO_MULTI_USR_ELEMENTS, "Only 1 isotope per structure", 0},
        {MOLECALUNO_POS, "+", 0},
        {MOLECALUNO_NEU, "Neu", 0},
        {MOLECALUNO_NEG, "-", 1},
        {MOLECALUNO_A, "Mass Error Constant", 50.0},
        {MOLECALUNO_B, "Hetero Constant", 80.0},
        {MOLECALUNO_C, "Isotope Constant", 70.0},
        {MOLECALUNO_SORT, "Sort", 1},
        {MOLECALUNO_SAVEELEMENTS, "Save panel settings", 1},
        {MOLECALUNO_IGNOREOVERS, "Ignore Overlimit", 1},
        {MOLECALUNO_THEORMASS, "Theoretical Mass", -1.0},
        {MOLECALUNO_ODDEVEN, "O/E", 0},
        {MOLECALUNO_KENINDEX, "K-Index", 0},
        {MOLECALUNO_OP_INDEX, "Op-Index", 0},
        {MOLECALUNO_HIDE, "Hide updates", 0},
        {MOLECALUNO_PROCESSED, "Processed", 0},
        {MOLECALUNO_PROCESS, "Processed Tabs", 0},
        {MOLECALUNO_QUICK, "Quick", 0},
        {MOLECALUNO_UPMASS, "Upper Mass for Recal", 2000.0},
        {MOLECALUNO_CLS, "Cls", 0},
        {MOLECALUNO_FINDNEXT, "Next", 0},
    };
    // Same column order as for the series panel, but with this panel's own ids; mixing the two
    // sets would address controls of the other resource.
    const int ids[6][6] = {
        {MOLECALUNO_USER_TEXT_1, MOLECALUNO_USER_MASS_1, MOLECALUNO_USER_MIN_1, MOLECALUNO_USER_MAX_1,
         MOLECALUNO_USER1_VALENCE, MOLECALUNO_ISOTOPE_1},
        {MOLECALUNO_USER_TEXT_2, MOLECALUNO_USER_MASS_2, MOLECALUNO_USER_MIN_2, MOLECALUNO_USER_MAX_2,
         MOLECALUNO_USER2_VALENCE, MOLECALUNO_ISOTOPE_2},
        {MOLECALUNO_USER_TEXT_3, MOLECALUNO_USER_MASS_3, MOLECALUNO_USER_MIN_3, MOLECALUNO_USER_MAX_3,
         MOLECALUNO_USER3_VALENCE, MOLECALUNO_ISOTOPE_3},
        {MOLECALUNO_USER_TEXT_4, MOLECALUNO_USER_MASS_4, MOLECALUNO_USER_MIN_4, MOLECALUNO_USER_MAX_4,
         MOLECALUNO_USER4_VALENCE, MOLECALUNO_ISOTOPE_4},
        {MOLECALUNO_USER_TEXT_5, MOLECALUNO_USER_MASS_5, MOLECALUNO_USER_MIN_5, MOLECALUNO_USER_MAX_5,
         MOLECALUNO_USER5_VALENCE, MOLECALUNO_ISOTOPE_5},
        {MOLECALUNO_USER_TEXT_6, MOLECALUNO_USER_MASS_6, MOLECALUNO_USER_MIN_6, MOLECALUNO_USER_MAX_6,
         MOLECALUNO_USER6_VALENCE, MOLECALUNO_ISOTOPE_6},
    };
    // These figures are not shared with the series panel. Its 34S mass is 33.967866831 and this
    // one 33.967867004, a gap of about 0.00000017, far beyond what EXPECT_DOUBLE_EQ forgives. Here
    // all six rows carry a symbol, while all the maxima are 0.
    addUserRows(expected, ids, {"13C", "34S", "Na", "Cl", "37Cl", "F"},
                {13.00335483507, 33.967867004, 22.989769282, 34.968852682, 36.965902602, 18.99840316273},
                {0, 0, 0, 0, 0, 0}, {4, 2, 1, 1, 1, 1}, {1, 1, 0, 0, 0, 0});
    expectControls(panel, expected);

    // Starts at -1 so that a call which writes nothing cannot pass for an empty list.
    int lines = -1;
    ui::getNumListItems(panel, MOLECALUNO_FORMULA, lines);
    EXPECT_EQ(lines, 0);

    // Two of the recalibration buttons share RecalKendrick_callback, so the name alone does not
    // tell them apart. The charge choices bind set_charge2, where the series panel binds
    // set_charge.
    expectButtons(
        panel, "Formula Calculator2.uir", MOLECALUNO,
        {
            {MOLECALUNO_CALC_FORM, "__Calculate Formula", "calc_form_single", true},
            {MOLECALUNO_UPDATE_KENDRICK, "__Update  Assignment", "update_kendrick_callback", false},
            {MOLECALUNO_ASSIGN_NOHIT, "Assign __No Hit", "nohit_kendrick_callback", false},
            {MOLECALUNO_CLOSE, "__Exit", "Close_calc_form_single", true},
            {MOLECALUNO_RECAL, "Replace CalTable with Series", "RecalKendrick_callback", false},
            {MOLECALUNO_RECAL_2, "__Make Cal List, Recal, & Apply", "RecalKendrick_callback", false},
            {MOLECALUNO_RECAL_3, "Add Series to CalTable", "AddKendrickSeries_callback", false},
            {MOLECALUNO_POS, "+", "set_charge2", true},
            {MOLECALUNO_NEU, "Neu", "set_charge2", true},
            {MOLECALUNO_NEG, "-", "set_charge2", true},
        });
    // This is a number field and has no row among the buttons, so its hidden start is checked
    // apart from its value of 2000.
    EXPECT_FALSE(visible(panel, MOLECALUNO_UPMASS));
    // Points into the registered definition, not the loaded panel, so the two checks below show
    // what the resource says.
    const ui::PanelDef* def = ui::findResource("Formula Calculator2.uir")->panel(MOLECALUNO);
    EXPECT_EQ(def->proto.callbackName, "molepanel_single_callback");
    EXPECT_EQ(def->proto.title, "Molecular Formula Calculator");
}

} // namespace
