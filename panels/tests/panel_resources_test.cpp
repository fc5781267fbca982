/*
 * Loads the compiled-in panels and menu bars through the user-interface run-time and compares them
 * with the texts, values, marks and callback names expected of them. The fixture registers the
 * resources and stub callbacks before every test, and each test then loads the panels or bars it
 * needs. What a user would see is read through the loaded handles, while most callback names come
 * from the resource definitions. One test sweeps over everything that is registered; the others
 * pin down chosen panels in detail.
 */
#include "panels/panel_resources.h"
#include "panels/tests/resource_lookup.h"
#include "platform/ui/testing.h"
#include "platform/ui/ui.h"

#include "panels/petro.h"
#include "panels/plotting.h"
#include "panels/roroziri.h"

#include <gtest/gtest.h>

namespace {

using panels_test::callbackOf;

// Holds two readers used by several tests, one for menu texts and one for table headings, on top
// of the shared preparation.
class PanelResources : public ui::testing::UiTest {
protected:
    // Order matters: the run-time from the base class, then the resources, then a stub for the
    // callbacks of each named resource.
    void SetUp() override {
        UiTest::SetUp();
        panels::registerPanelResources();
        // Being fatal, a failure here keeps the test body from running and prints the resource
        // whose stubs could not be registered.
        for (const auto& name : panels::panelResourceNames())
            ASSERT_TRUE(ui::testing::registerStubCallbacks(name)) << name;
    }

    // A failed lookup is recorded with the item's id and yields whatever the text holds, normally
    // empty, so the caller's comparison still runs and the test goes on to its other items.
    std::string itemText(int bar, int item) {
        std::string text;
        EXPECT_EQ(ui::getMenuItemText(bar, item, text), ui::UIE_OK) << item;
        return text;
    }

    // Returns the headings from left to right; a table without columns gives an empty vector.
    static std::vector<std::string> columnLabels(int panel, int control) {
        int n = 0;
        ui::getNumTableColumns(panel, control, n);
        std::vector<std::string> labels(static_cast<std::size_t>(n));
        // The run-time counts columns from 1 and the vector from 0, so column 3 lands in
        // labels[2]. The tests below index by the vector's count.
        for (int c = 1; c <= n; ++c)
            ui::getTableColumnLabel(panel, control, c, labels[static_cast<std::size_t>(c - 1)]);
        return labels;
    }
};

// Goes by the definitions and not by a fixed list, so a newly added resource, panel or menu bar is
// covered without a change here. Load failures are not fatal, and one run therefore names every
// panel and bar that does not load.
TEST_F(PanelResources, EveryPanelAndMenuBarOfEveryResourceLoads) {
    for (const auto& name : panels::panelResourceNames()) {
        const ui::ResourceDef* def = ui::findResource(name);
        // Fatal because the loops below dereference the definition.
        ASSERT_NE(def, nullptr) << name;
        for (const auto& p : def->panels)
            EXPECT_GT(ui::loadPanel(0, name, p.proto.resourceId), 0) << name << " " << p.proto.constant;
        for (const auto& b : def->menuBars)
            EXPECT_GT(ui::loadMenuBar(0, name, b.proto.resourceId), 0) << name << " " << b.proto.constant;
    }
}

// The menu bar is never loaded by hand here: loading the panel must bring it along, and the test
// asks the panel for its handle.
TEST_F(PanelResources, TheMainPanelComesWithItsMenuBar) {
    const int main = ui::loadPanel(0, "roroziri.uir", PARENT);
    ASSERT_GT(main, 0);
    std::string title;
    ui::getPanelTitle(main, title);
    EXPECT_EQ(title, "Trevalon Analysis");
    // Starts at 0, which the second assertion rejects, so a successful call that found no bar
    // still fails.
    int bar = 0;
    ASSERT_EQ(ui::getPanelMenuBar(main, bar), ui::UIE_OK);
    ASSERT_GT(bar, 0);
    // Texts are matched character for character, including the underscores, the trailing blank of
    // "Dispersion " and the leading one of " .CSV File". Tidying such a text in the resource needs
    // the same change here.
    EXPECT_EQ(itemText(bar, PARENTMENU_FILE), "__File");
    EXPECT_EQ(itemText(bar, PARENTMENU_FILE_OPEN_ORVEX_DAT), "DAT file (no Phasing no walking cal)");
    EXPECT_EQ(itemText(bar, PARENTMENU_FILE_OPEN_XCALIBUR), "Thermo Raw FIle");
    EXPECT_EQ(itemText(bar, PARENTMENU_FILE_PHASE_PHASEFIXBATCH), "Dispersion ");
    EXPECT_EQ(itemText(bar, PARENTMENU_FILE_SAVE_CSV), " .CSV File");
    EXPECT_EQ(itemText(bar, PARENTMENU_FILE_CLOSE), "Close");
    EXPECT_EQ(itemText(bar, PARENTMENU_FILE_EXIT), "E__xit");
    EXPECT_EQ(itemText(bar, PARENTMENU_ANALYZE), "Anal__yze");
    EXPECT_EQ(itemText(bar, PARENTMENU_VIEW_PAGE_X2), "2 x 2");
    std::string shortcut;
    ui::getMenuItemShortcut(bar, PARENTMENU_FILE_CLOSE, shortcut);
    EXPECT_EQ(shortcut, "Ctrl+W");
    // The variable still holds "Ctrl+W" from the read before; as the next expected text differs, a
    // call that writes nothing is caught.
    ui::getMenuItemShortcut(bar, PARENTMENU_HELP_ABOUT, shortcut);
    EXPECT_EQ(shortcut, "F1");
    // These items must start dimmed. The flag is reset to false for each one, so an earlier item's
    // result cannot carry over.
    for (int dimmed : {PARENTMENU_FILE_BATCH_REPHASE_SAVEASQFD, PARENTMENU_FILE_BATCH_REPHASE_SAVEASNEW,
                       PARENTMENU_ANALYZE_CALIBRATE}) {
        bool d = false;
        ui::getMenuItemDimmed(bar, dimmed, d);
        EXPECT_TRUE(d) << dimmed;
    }
    // Callback names and the order of the menus have no getter in use here, so the test looks into
    // the loaded bar itself. An id that is missing from nodes makes at() throw, which googletest
    // reports as a failure.
    const ui::MenuBar* mb = ui::findMenuBar(bar);
    EXPECT_EQ(mb->nodes.at(PARENTMENU_FILE_OPEN_ORVEX_DAT).callbackName, "MenuCallback");
    EXPECT_EQ(mb->nodes.at(PARENTMENU_VIEW_PAGE_4X3).callbackName, "FourByThree_callback");
    EXPECT_EQ(mb->nodes.at(PARENTMENU_CALSTDDEV).callbackName, "StdDev_callback");
    // An empty name means the item binds no callback; it is also one of the items found dimmed
    // above.
    EXPECT_EQ(mb->nodes.at(PARENTMENU_FILE_BATCH_REPHASE_SAVEASNEW).callbackName, "");
    // Compares whole vectors, so a menu that is missing, added or out of order fails, not just a
    // wrong id.
    EXPECT_EQ(mb->menus,
              (std::vector<int>{PARENTMENU_FILE, PARENTMENU_PLOT, PARENTMENU_VIEW, PARENTMENU_PROCESS,
                                PARENTMENU_ANALYZE, PARENTMENU_RUN, PARENTMENU_CALSTDDEV, PARENTMENU_HELP}));
}

// The window's menu bar and the floating one repeat the same unit and axis choices under different
// ids, so both are loaded and must open with the same marks: point, absolute and local checked.
TEST_F(PanelResources, TheSpectrumWindowMenusCarryTheirCheckMarks) {
    const int plot = ui::loadMenuBar(0, "plotting.uir", PLOTMENU);
    const int floating = ui::loadMenuBar(0, "plotting.uir", FLOAT);
    ASSERT_GT(plot, 0);
    ASSERT_GT(floating, 0);
    // Carries the bar's handle with the item, which lets one loop check items of both bars.
    struct Mark {
        int bar;
        int item;
        bool checked;
    };
    for (const Mark m :
         {Mark{plot, PLOTMENU_ATTRIB_XUNITS_POINT, true}, Mark{plot, PLOTMENU_ATTRIB_XUNITS_TIME, false},
          Mark{plot, PLOTMENU_ATTRIB_YUNITS_ABSOLUTE, true}, Mark{plot, PLOTMENU_ATTRIB_YAXIS_LOCAL, true},
          Mark{floating, FLOAT_MENU_XUNITS_POINT, true}, Mark{floating, FLOAT_MENU_YUNITS_ABSOLUTE, true},
          Mark{floating, FLOAT_MENU_YAXIS_LOCAL, true}, Mark{floating, FLOAT_MENU_XUNITS_MZ, false}}) {
        // Begins as the opposite of what is expected: an item that should be checked starts from
        // false. A call that writes nothing then fails for either state.
        bool c = !m.checked;
        ui::getMenuItemChecked(m.bar, m.item, c);
        EXPECT_EQ(c, m.checked) << m.item;
    }
    EXPECT_EQ(itemText(plot, PLOTMENU_ZOOM_IN), "__In");
    EXPECT_EQ(itemText(plot, PLOTMENU_ATTRIB_XUNITS_MZ), "m/z");
    EXPECT_EQ(itemText(floating, FLOAT_MENU_XUNITS_MZ), "m/z");
    EXPECT_EQ(itemText(floating, FLOAT_MENU_HIDE_TEXTLIST), "Hide Text Listings");
    EXPECT_EQ(ui::findMenuNode(plot, PLOTMENU_SPECTRUM_SPLIT)->callbackName, "SplitComplexData");
    // Separators have ids and nodes like other entries, and are told apart by their kind.
    EXPECT_EQ(ui::findMenuNode(floating, FLOAT_MENU_SEPARATOR_7)->kind, ui::MenuNodeKind::Separator);
}

TEST_F(PanelResources, TheSpectrumWindowAndTheZoomPanelStartAsTheResourceHasThem) {
    const int zoom = ui::loadPanel(0, "plotting.uir", MANUALZOOM);
    // Zero differs from both expected cursor values, so the comparisons pass only if the calls
    // deliver 1234 and 1235.
    double left = 0, right = 0;
    ui::getCtrlVal(zoom, MANUALZOOM_LEFT_CURSOR, left);
    ui::getCtrlVal(zoom, MANUALZOOM_RIGHT_CURSOR, right);
    EXPECT_EQ(left, 1234.0);
    EXPECT_EQ(right, 1235.0);
    std::string title;
    ui::getPanelTitle(zoom, title);
    EXPECT_EQ(title, "Zoom Range");
    ui::ControlKind kind;
    ui::getCtrlKind(zoom, MANUALZOOM_CURRENT, kind);
    EXPECT_EQ(kind, ui::ControlKind::PictureButton);

    const int window = ui::loadPanel(0, "plotting.uir", PLOTPANEL);
    // Reused for several reads. Neighbouring reads expect different texts, so one left over from
    // the previous control cannot satisfy the next check.
    std::string text;
    ui::getCtrlVal(window, PLOTPANEL_CROSS, text);
    EXPECT_EQ(text, "0000.000 , 0000.000");
    ui::getCtrlVal(window, PLOTPANEL_ZOOM, text);
    EXPECT_EQ(text, "0000.000 - infinity");
    ui::getCtrlVal(window, PLOTPANEL_HEIGHT, text);
    EXPECT_EQ(text, "0000.000 ");
    // Set to the opposite of the expected state before the call. The control holds its text even
    // though it starts hidden.
    bool visible = true;
    ui::getCtrlVisible(window, PLOTPANEL_HEIGHT, visible);
    EXPECT_FALSE(visible);
    // Shared by both axes; the second expected name differs from the first, so the Y check cannot
    // pass on the X axis's name.
    std::string name;
    ui::getAxisName(window, PLOTPANEL_GRAPH, ui::AxisId::X, name);
    EXPECT_EQ(name, "data point");
    ui::getAxisName(window, PLOTPANEL_GRAPH, ui::AxisId::Y, name);
    EXPECT_EQ(name, "Abundance");
    int cursors = 0;
    ui::getNumGraphCursors(window, PLOTPANEL_GRAPH, cursors);
    EXPECT_EQ(cursors, 4);

    // This panel lives in another resource than the two above, but its ids come from the included
    // roroziri.h in the same way.
    const int layout = ui::loadPanel(0, "roroziri.uir", PAGELAYOUT);
    ui::getCtrlLabel(layout, PAGELAYOUT_APPLY, text);
    EXPECT_EQ(text, "__Apply");
    ui::getCtrlLabel(layout, PAGELAYOUT_FOURBYTWO, text);
    EXPECT_EQ(text, "4 x 2");
}

// The table below covers 24 controls with one loop; the starting values and the two controls that
// wait for another action are checked after it.
TEST_F(PanelResources, TheKendrickPanelStartsAsTheResourceHasIt) {
    const int k = ui::loadPanel(0, "roroziri.uir", KENDRICK);
    ASSERT_GT(k, 0);
    std::string text;
    ui::getPanelTitle(k, text);
    EXPECT_EQ(text, "Kendrick Peaks Found");
    EXPECT_EQ(ui::findResource("roroziri.uir")->panel(KENDRICK)->proto.callbackName, "Kendrick_Callback");
    // One row per control. An empty callback states that none is bound, which is checked like any
    // other name. In the first row the neighbouring string pieces join into a single label before
    // it is compared.
    const struct {
        int control;
        const char* label;
        const char* callback;
        bool dimmed;
    } controls[] = {
        // The list's label heads its columns, at the places of the row fields.
        {KENDRICK_NUMBER,
         "\x1bp18cNo.\x1bp80cm/z\x1bp145cAbundance\x1bp220cKM\x1bp280cNom "
         "KM\x1bp325cOdd\x1bp370cZ*\x1bp422cKMD"
         "\x1bp465cSeries",
         "KendrickCallback", false},
        {KENDRICK_KILL_LABEL, "Labels Off", "KendrickCallback", false},
        {KENDRICK_LABEL, "Label", "KendrickCallback", false},
        {KENDRICK_CLOSE, "__Exit", "KendrickCallback", false},
        {KENDRICK_ACALIBRATE, "Calibrate __Ref File", "KendrickCallback", false},
        {KENDRICK_QUICKCAL, "__Quick Calibrate Series", "KendrickCallback", false},
        {KENDRICK_FINDMAX, "__Find Abund Kendrick", "KendrickCallback", false},
        {KENDRICK_LOCATE, "__Locate", "KendrickCallback", false},
        {KENDRICK_CALIBRATE, "__Calibrate", "KendrickCallback", false},
        {KENDRICK_SAVE2, "Save __Absolute", "KendrickCallback", false},
        {KENDRICK_SAVE, "__Save. Relative", "KendrickCallback", false},
        {KENDRICK_SAVE3, "Save 3", "KendrickCallback", false},
        {KENDRICK_MINSERIES, "MinNum", "", false},
        {KENDRICK_LOWMASS, "Low Mass", "KendrickMassRange_callback", false},
        {KENDRICK_HIMASS, "High Mass", "KendrickMassRange_callback", false},
        {KENDRICK_CHECKFORMULA, "CheckFormula", "CheckFormulaCallback", false},
        {KENDRICK_FORMULA_CALCULATOR, "__Formula Calculator", "formulacal_callback", false},
        {KENDRICK_K_SEARCH, "__Table Search", "k_search_callback", false},
        {KENDRICK_STRING, "", "k_string_callback", false},
        {KENDRICK_SEARCHED, "Search Start Index", "", false},
        {KENDRICK_RMS, "RMS error - assigned", "", false},
        {KENDRICK_RMS_OUTLIER, "RMS outlier", "", false},
        {KENDRICK_PERCENT, "% abun assigned", "", false},
        {KENDRICK_PERCENT2, "% abun assigned (series)", "", false},
    };
    // Mismatches are not fatal and print the control's id, so one run shows every row that
    // differs.
    for (const auto& c : controls) {
        // The text keeps the previous row's label until it is overwritten, so the row expecting an
        // empty label proves that the call wrote one.
        ui::getCtrlLabel(k, c.control, text);
        EXPECT_EQ(text, c.label) << c.control;
        // Read from the definition by panel and control id, whereas the label and dimming come
        // from the loaded handle.
        EXPECT_EQ(callbackOf("roroziri.uir", KENDRICK, c.control), c.callback) << c.control;
        bool dimmed = false;
        ui::getCtrlDimmed(k, c.control, dimmed);
        EXPECT_EQ(dimmed, c.dimmed) << c.control;
    }
    // The reader follows the type of the control: whole numbers for the series minimum and the
    // search index, doubles for the two mass limits. Three of the four start at -1.
    EXPECT_EQ(ui::ctrlInt(k, KENDRICK_MINSERIES), 4);
    EXPECT_EQ(ui::ctrlDouble(k, KENDRICK_LOWMASS), -1.0);
    EXPECT_EQ(ui::ctrlDouble(k, KENDRICK_HIMASS), -1.0);
    EXPECT_EQ(ui::ctrlInt(k, KENDRICK_SEARCHED), -1);
    // "Next Abund Kendrick" waits for a first "Find Abund Kendrick"; "Labels Off" for "Label".
    bool dimmed = false, visible = true;
    // Both flags begin as the opposite of what is expected, so each call has to write its result
    // for the checks to pass. Dimmed and hidden are separate states: "Labels Off" is listed above
    // as not dimmed and is hidden here.
    ui::getCtrlDimmed(k, KENDRICK_NEXTMAX, dimmed);
    ui::getCtrlVisible(k, KENDRICK_KILL_LABEL, visible);
    EXPECT_TRUE(dimmed);
    EXPECT_FALSE(visible);
}

// The tables sit on the pages of a tab control, and every page is a panel with its own handle. The
// test therefore fetches the page handles first and reads the tables through them, not through the
// outer panel.
TEST_F(PanelResources, ThePetroPanelHasItsFivePagesAndTables) {
    const int petro = ui::loadPanel(0, "petro.uir", PETRO);
    ASSERT_GT(petro, 0);
    std::string text;
    ui::getPanelTitle(petro, text);
    EXPECT_EQ(text, "Petro Panels");
    int pages = 0;
    ui::getNumTabPages(petro, PETRO_TAB, pages);
    // Fatal, because the loop below asks for exactly five pages.
    ASSERT_EQ(pages, 5);
    // Row i describes the table on page i, so the rows must follow the order of the tabs.
    const struct {
        int table;
        std::size_t columns;
    } tables[] = {{CARBONNUM_TABLE, 20},
                  {CLASS_TABLE, 2},
                  {DBENUM_TABLE, 14},
                  {PROCESSED_TABLE, 29},
                  {KENDRICK2_TABLE, 16}};
    int page[5] = {};
    for (int i = 0; i < 5; ++i) {
        // Pages are counted from 0, unlike table columns, which start at 1.
        ui::getPanelHandleFromTabPage(petro, PETRO_TAB, i, page[i]);
        EXPECT_EQ(columnLabels(page[i], tables[i].table).size(), tables[i].columns) << i;
    }
    // Lists all 16 headings, agreeing with the count checked for this page; a new column needs
    // both places changed.
    EXPECT_EQ(columnLabels(page[4], KENDRICK2_TABLE),
              (std::vector<std::string>{"Number", "m/z", "Relative Abundance", "RP", "Kendrick Mass",
                                        "Nom Kendrick", "Odd/Even", "Nom Z", "KMD", "Group Fit", "DBE",
                                        "Class", "Molecular Formula", "Peaklist Num", "S/N", "ppm Error"}));
    EXPECT_EQ(columnLabels(page[1], CLASS_TABLE), (std::vector<std::string>{"Class", "Summed Abundance"}));
    // Only some headings of this wide table are checked. The indices start at 0: [2] is the third
    // column and [28] the last of the 29.
    const auto processed = columnLabels(page[3], PROCESSED_TABLE);
    EXPECT_EQ(processed[2], "Abund");
    EXPECT_EQ(processed[15], "Carbon");
    EXPECT_EQ(processed[26], "User 6");
    EXPECT_EQ(processed[28], "Group + Iso Sum ");
    EXPECT_EQ(columnLabels(page[2], DBENUM_TABLE)[2], "Abun  - Group");

    // Same layout as the table for the Kendrick panel, but here the last field varies: saving, the
    // eye chart and calibrating from the reference file must start dimmed, the rest not. "Labels
    // Off" binds KendrickCallback, while its neighbour "Label" binds PetroKendrickCallback.
    const struct {
        int control;
        const char* label;
        const char* callback;
        bool dimmed;
    } controls[] = {
        {PETRO_PROCESS, "__Process Petro", "ProcessPetro_Callback", false},
        {PETRO_MASSERROR, "Plo__t Error vs. Mass", "MassError_Callback", false},
        {PETRO_SNERROR, "Pl__ot Error vs SN", "SNError_Callback", false},
        {PETRO_NUMBERDENSITY, "Plot Number vs. Error", "NumberDensity_Callback", false},
        {PETRO_SAVE, "__Save...", "SavePetroCallback", true},
        {PETRO_MAKEEYECHART, "__Make Eye Chart", "CallEyePanel_Callback", true},
        {PETRO_LABEL, "Label", "PetroKendrickCallback", false},
        {PETRO_CLOSE, "__Exit", "PetroKendrickCallback", false},
        {PETRO_CALIBRATE, "__Calibrate", "PetroKendrickCallback", false},
        {PETRO_ACALIBRATE, "Calibrate __Ref File", "PetroKendrickCallback", true},
        {PETRO_KILL_LABEL, "Labels Off", "KendrickCallback", false},
        {PETRO_FORMULA_CALCULATOR, "__Formula Calculator", "formulacal_callback", false},
        {PETRO_CHECKFORMULA, "CheckFormula", "CheckFormulaCallback", false},
        {PETRO_FIXNOHITMAN, "Fix No Hits Manual", "FixNoHitManualCallback", false},
        {PETRO_FIXNOHITAUTO, "Fix No Hits Auto", "FixNoHitAutoCallback", false},
        {PETRO_MINLIMIT, "Min Number", "", false},
        {PETRO_RMS, "RMS error - assigned", "", false},
        {PETRO_PERCENT, "% abun assigned", "", false},
        {PETRO_PERCENT2, "% abun assigned (series)", "", false},
        {PETRO_RMS_OUTLIER, "RMS outlier", "", false},
        {PETRO_ASSIGNED, "Number Assigned", "", false},
    };
    for (const auto& c : controls) {
        ui::getCtrlLabel(petro, c.control, text);
        EXPECT_EQ(text, c.label) << c.control;
        EXPECT_EQ(callbackOf("petro.uir", PETRO, c.control), c.callback) << c.control;
        // Declared inside the loop so that a dimmed row cannot lend its state to the next one.
        bool dimmed = false;
        ui::getCtrlDimmed(petro, c.control, dimmed);
        EXPECT_EQ(dimmed, c.dimmed) << c.control;
    }
    // Read as a whole number; the matching minimum on the Kendrick panel starts at 4 instead.
    EXPECT_EQ(ui::ctrlInt(petro, PETRO_MINLIMIT), 2);

    // A second panel of the same resource, loaded on its own and not as a page of the first.
    const int plot = ui::loadPanel(0, "petro.uir", PPLOTPANEL);
    ASSERT_GT(plot, 0);
    ui::getPanelTitle(plot, text);
    EXPECT_EQ(text, "New Plot Panel");
    // The first name belongs to the panel itself and is read from its definition. The three after
    // it belong to controls, which callbackOf finds by this panel's id, not PETRO, together with
    // the control's.
    EXPECT_EQ(ui::findResource("petro.uir")->panel(PPLOTPANEL)->proto.callbackName, "Petro_Panel_Callback");
    EXPECT_EQ(callbackOf("petro.uir", PPLOTPANEL, PPLOTPANEL_GRAPH), "GraphCallback");
    EXPECT_EQ(callbackOf("petro.uir", PPLOTPANEL, PPLOTPANEL_SAVEMZ), "SaveMassError_Callback");
    EXPECT_EQ(callbackOf("petro.uir", PPLOTPANEL, PPLOTPANEL_SAVESN), "SaveSNError_Callback");
}

} // namespace
