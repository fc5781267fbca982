// The screen area: top-level panels the program places or shows stay inside it, title bar
// and frame included; positions that fit hold; the user's own moves are taken as they are;
// windows opened at one place cascade by the title bar's height.
#include "platform/ui/testing.h"
#include "platform/ui/ui.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

namespace {

// The headless measures of a window: title bar 24 pixels, frame 4.
constexpr int kTitleBar = 24;
constexpr int kFrame = 4;

struct Area {
    int top, left, height, width;
};

class ScreenArea : public ui::testing::UiTest {
protected:
    void TearDown() override {
        ui::setScreenArea(0, 0, 0, 0);
        UiTest::TearDown();
    }

    static void use(const Area& a) {
        ASSERT_EQ(ui::setScreenArea(a.top, a.left, a.height, a.width), ui::UIE_OK);
    }

    static std::pair<int, int> placeOf(int panel) {
        int top = 0, left = 0;
        ui::getPanelTop(panel, top);
        ui::getPanelLeft(panel, left);
        return {top, left};
    }
};

struct PlaceCase {
    const char* what;
    Area area;
    int height, width; // of the client area
    int top, left;     // asked for
    int wantTop, wantLeft;
};

// Area 1600 x 1000 at the origin unless a case says otherwise; a 400 x 300 panel's window
// spans from 24 above to 4 below and 4 either side of its client area.
const PlaceCase kPlaces[] = {
    {"fits: holds", {0, 0, 1000, 1600}, 300, 400, 100, 200, 100, 200},
    {"fits exactly at the far corner", {0, 0, 1000, 1600}, 300, 400, 696, 1196, 696, 1196},
    {"past the right edge: left just enough", {0, 0, 1000, 1600}, 300, 400, 100, 1400, 100, 1196},
    {"past the bottom edge: up just enough", {0, 0, 1000, 1600}, 300, 400, 900, 200, 696, 200},
    {"past both", {0, 0, 800, 1280}, 300, 400, 700, 1200, 496, 876},
    {"above and left of the area: down and right", {0, 0, 1000, 1600}, 300, 400, -50, -30, kTitleBar, kFrame},
    {"larger than the area: at its corner", {0, 0, 800, 1280}, 1200, 2000, 100, 100, kTitleBar, kFrame},
    {"taller only: top at the corner, left holds", {0, 0, 800, 1280}, 900, 400, 50, 300, kTitleBar, 300},
    {"area beside a task bar", {30, 100, 770, 1180}, 300, 400, 0, 0, 30 + kTitleBar, 100 + kFrame},
    {"area beside a task bar, past its far edges", {30, 100, 770, 1180}, 300, 400, 700, 1200, 496, 876},
    {"unknown area: holds", {0, 0, 0, 0}, 300, 400, 5000, -20, 5000, -20},
};

TEST_F(ScreenArea, TheProgramsPlacementsStayInsideTheArea) {
    for (const PlaceCase& c : kPlaces) {
        SCOPED_TRACE(c.what);
        use(c.area);
        const int panel = ui::newPanel(0, "P", 10, 10, c.height, c.width);
        ASSERT_GT(panel, 0);
        ASSERT_EQ(ui::setPanelPos(panel, c.top, c.left), ui::UIE_OK);
        EXPECT_EQ(placeOf(panel), std::make_pair(c.wantTop, c.wantLeft));
        // Each axis alone keeps its own edge only.
        ASSERT_EQ(ui::setPanelPos(panel, 10, 10), ui::UIE_OK);
        const auto start = placeOf(panel);
        ui::setPanelTop(panel, c.top);
        EXPECT_EQ(placeOf(panel), std::make_pair(c.wantTop, start.second));
        ui::setPanelLeft(panel, c.left);
        EXPECT_EQ(placeOf(panel), std::make_pair(c.wantTop, c.wantLeft));
        ui::discardPanel(panel);
    }
}

TEST_F(ScreenArea, ShowingAPanelKeepsItInsideAndTheUsersMovesAreTakenAsTheyAre) {
    use({0, 0, 800, 1280});
    const int panel = ui::newPanel(0, "P", 100, 100, 300, 400);
    ASSERT_GT(panel, 0);
    // Grown while hidden past the bottom edge: shown inside.
    ASSERT_EQ(ui::setPanelSize(panel, 700, 400), ui::UIE_OK);
    EXPECT_EQ(placeOf(panel), std::make_pair(100, 100));
    ASSERT_EQ(ui::displayPanel(panel), ui::UIE_OK);
    EXPECT_EQ(placeOf(panel), std::make_pair(800 - kFrame - 700, 100));
    // The user may drag a window partly off the screen.
    ASSERT_EQ(ui::userMovePanel(panel, 500, 1100), ui::UIE_OK);
    EXPECT_EQ(placeOf(panel), std::make_pair(500, 1100));
    // Shown again while shown: it stays where the user left it.
    ASSERT_EQ(ui::displayPanel(panel), ui::UIE_OK);
    EXPECT_EQ(placeOf(panel), std::make_pair(500, 1100));
}

TEST_F(ScreenArea, ChildPanelsStandWhereTheyArePut) {
    use({0, 0, 800, 1280});
    const int parent = ui::newPanel(0, "Main", 30, 10, 700, 1200);
    const int child = ui::newPanel(parent, "Child", 10, 10, 300, 400);
    ASSERT_GT(child, 0);
    ASSERT_EQ(ui::setPanelPos(child, 2000, 3000), ui::UIE_OK);
    ASSERT_EQ(ui::displayPanel(child), ui::UIE_OK);
    EXPECT_EQ(placeOf(child), std::make_pair(2000, 3000));
}

TEST_F(ScreenArea, NegativeSizesAreRefusedAndTheAreaKept) {
    use({10, 20, 800, 1280});
    EXPECT_EQ(ui::setScreenArea(0, 0, -1, 100), ui::UIE_BAD_VALUE);
    EXPECT_EQ(ui::setScreenArea(0, 0, 100, -1), ui::UIE_BAD_VALUE);
    int top = 0, left = 0, height = 0, width = 0;
    ui::getScreenArea(top, left, height, width);
    EXPECT_EQ(top, 10);
    EXPECT_EQ(left, 20);
    EXPECT_EQ(height, 800);
    EXPECT_EQ(width, 1280);
}

// Three windows opened at one place stand at three places, each inside the area, also where
// the place itself lies past the area's far corner.
TEST_F(ScreenArea, WindowsOpenedAtOnePlaceCascadeInsideTheArea) {
    struct Case {
        const char* what;
        Area area;
        int top, left;
        std::pair<int, int> first;
    };
    const Case cases[] = {
        {"place inside", {0, 0, 1000, 1600}, 80, 80, {80, 80}},
        // The first stands at the far corner, the next ones from the area's near corner on.
        {"place past the far corner",
         {0, 0, 800, 1280},
         700,
         1200,
         {800 - kFrame - 480, 1280 - kFrame - 760}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        use(c.area);
        std::set<std::pair<int, int>> places;
        std::vector<int> panels;
        for (int i = 0; i < 3; ++i) {
            const int panel = ui::newPanel(0, "Plot", c.top, c.left, 480, 760);
            ASSERT_GT(panel, 0);
            ASSERT_EQ(ui::cascadePanel(panel), ui::UIE_OK);
            ui::displayPanel(panel);
            panels.push_back(panel);
            places.insert(placeOf(panel));
            if (i == 0) {
                EXPECT_EQ(placeOf(panel), c.first);
            }
            const auto [top, left] = placeOf(panel);
            EXPECT_GE(top - kTitleBar, c.area.top);
            EXPECT_GE(left - kFrame, c.area.left);
            EXPECT_LE(top + 480 + kFrame, c.area.top + c.area.height);
            EXPECT_LE(left + 760 + kFrame, c.area.left + c.area.width);
        }
        EXPECT_EQ(places.size(), 3u);
        for (int panel : panels)
            ui::discardPanel(panel);
    }
}

TEST_F(ScreenArea, CascadeOfAWindowAsLargeAsTheAreaStopsAtItsCorner) {
    use({0, 0, 800, 1280});
    const int first = ui::newPanel(0, "Big", 0, 0, 800, 1280);
    ui::displayPanel(first);
    const int second = ui::newPanel(0, "Big", 0, 0, 800, 1280);
    ASSERT_EQ(ui::cascadePanel(second), ui::UIE_OK);
    EXPECT_EQ(placeOf(second), std::make_pair(kTitleBar, kFrame));
}

} // namespace
