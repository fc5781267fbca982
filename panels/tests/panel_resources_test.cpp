#include "panels/panel_resources.h"
#include "platform/ui/testing.h"
#include "platform/ui/ui.h"

#include "panels/plotting.h"
#include "panels/roroziri.h"

#include <gtest/gtest.h>

namespace {

class PanelResources : public ui::testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        panels::registerPanelResources();
        for (const auto& name : panels::panelResourceNames())
            ASSERT_TRUE(ui::testing::registerStubCallbacks(name)) << name;
    }

    std::string itemText(int bar, int item) {
        std::string text;
        EXPECT_EQ(ui::getMenuItemText(bar, item, text), ui::UIE_OK) << item;
        return text;
    }
};

TEST_F(PanelResources, EveryPanelAndMenuBarOfEveryResourceLoads) {
    for (const auto& name : panels::panelResourceNames()) {
        const ui::ResourceDef* def = ui::findResource(name);
        ASSERT_NE(def, nullptr) << name;
        for (const auto& p : def->panels)
            EXPECT_GT(ui::loadPanel(0, name, p.proto.resourceId), 0) << name << " " << p.proto.constant;
        for (const auto& b : def->menuBars)
            EXPECT_GT(ui::loadMenuBar(0, name, b.proto.resourceId), 0) << name << " " << b.proto.constant;
    }
}

TEST_F(PanelResources, TheMainPanelComesWithItsMenuBar) {
    const int main = ui::loadPanel(0, "roroziri.uir", PARENT);
    ASSERT_GT(main, 0);
    std::string title;
    ui::getPanelTitle(main, title);
    EXPECT_EQ(title, "Trevalon Analysis");
    int bar = 0;
    ASSERT_EQ(ui::getPanelMenuBar(main, bar), ui::UIE_OK);
    ASSERT_GT(bar, 0);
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
    ui::getMenuItemShortcut(bar, PARENTMENU_HELP_ABOUT, shortcut);
    EXPECT_EQ(shortcut, "F1");
    for (int dimmed : {PARENTMENU_FILE_BATCH_REPHASE_SAVEASQFD, PARENTMENU_FILE_BATCH_REPHASE_SAVEASNEW,
                       PARENTMENU_ANALYZE_CALIBRATE}) {
        bool d = false;
        ui::getMenuItemDimmed(bar, dimmed, d);
        EXPECT_TRUE(d) << dimmed;
    }
    const ui::MenuBar* mb = ui::findMenuBar(bar);
    EXPECT_EQ(mb->nodes.at(PARENTMENU_FILE_OPEN_ORVEX_DAT).callbackName, "MenuCallback");
    EXPECT_EQ(mb->nodes.at(PARENTMENU_VIEW_PAGE_4X3).callbackName, "FourByThree_callback");
    EXPECT_EQ(mb->nodes.at(PARENTMENU_CALSTDDEV).callbackName, "StdDev_callback");
    EXPECT_EQ(mb->nodes.at(PARENTMENU_FILE_BATCH_REPHASE_SAVEASNEW).callbackName, "");
    EXPECT_EQ(mb->menus,
              (std::vector<int>{PARENTMENU_FILE, PARENTMENU_PLOT, PARENTMENU_VIEW, PARENTMENU_PROCESS,
                                PARENTMENU_ANALYZE, PARENTMENU_RUN, PARENTMENU_CALSTDDEV, PARENTMENU_HELP}));
}

TEST_F(PanelResources, TheSpectrumWindowMenusCarryTheirCheckMarks) {
    const int plot = ui::loadMenuBar(0, "plotting.uir", PLOTMENU);
    const int floating = ui::loadMenuBar(0, "plotting.uir", FLOAT);
    ASSERT_GT(plot, 0);
    ASSERT_GT(floating, 0);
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
        bool c = !m.checked;
        ui::getMenuItemChecked(m.bar, m.item, c);
        EXPECT_EQ(c, m.checked) << m.item;
    }
    EXPECT_EQ(itemText(plot, PLOTMENU_ZOOM_IN), "__In");
    EXPECT_EQ(itemText(plot, PLOTMENU_ATTRIB_XUNITS_MZ), "m/z");
    EXPECT_EQ(itemText(floating, FLOAT_MENU_XUNITS_MZ), "m/z");
    EXPECT_EQ(itemText(floating, FLOAT_MENU_HIDE_TEXTLIST), "Hide Text Listings");
    EXPECT_EQ(ui::findMenuNode(plot, PLOTMENU_SPECTRUM_SPLIT)->callbackName, "SplitComplexData");
    EXPECT_EQ(ui::findMenuNode(floating, FLOAT_MENU_SEPARATOR_7)->kind, ui::MenuNodeKind::Separator);
}

TEST_F(PanelResources, TheSpectrumWindowAndTheZoomPanelStartAsTheResourceHasThem) {
    const int zoom = ui::loadPanel(0, "plotting.uir", MANUALZOOM);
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
    std::string text;
    ui::getCtrlVal(window, PLOTPANEL_CROSS, text);
    EXPECT_EQ(text, "0000.000 , 0000.000");
    ui::getCtrlVal(window, PLOTPANEL_ZOOM, text);
    EXPECT_EQ(text, "0000.000 - infinity");
    ui::getCtrlVal(window, PLOTPANEL_HEIGHT, text);
    EXPECT_EQ(text, "0000.000 ");
    bool visible = true;
    ui::getCtrlVisible(window, PLOTPANEL_HEIGHT, visible);
    EXPECT_FALSE(visible);
    std::string name;
    ui::getAxisName(window, PLOTPANEL_GRAPH, ui::AxisId::X, name);
    EXPECT_EQ(name, "data point");
    ui::getAxisName(window, PLOTPANEL_GRAPH, ui::AxisId::Y, name);
    EXPECT_EQ(name, "Abundance");
    int cursors = 0;
    ui::getNumGraphCursors(window, PLOTPANEL_GRAPH, cursors);
    EXPECT_EQ(cursors, 4);

    const int layout = ui::loadPanel(0, "roroziri.uir", PAGELAYOUT);
    ui::getCtrlLabel(layout, PAGELAYOUT_APPLY, text);
    EXPECT_EQ(text, "__Apply");
    ui::getCtrlLabel(layout, PAGELAYOUT_FOURBYTWO, text);
    EXPECT_EQ(text, "4 x 2");
}

} // namespace
