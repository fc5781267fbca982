/*
 * Feeds JSON text to ui::parseResource and checks the ResourceDef or the error message that comes
 * back. One group of tests parses the shared resource of test_resource.h and compares the
 * numbering with the constants stated there by hand, so the two must be changed together. Another
 * runs a table of faulty resources, where the call has to return false and the message has to name
 * the fault. The rest covers the nesting limit, the filling in of missing positions and panel ids
 * given in the file.
 */
#include "platform/ui/resource_def.h"

#include "test_resource.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Copies the list of name and id pairs into a map, which gives up file order for lookup by name. A
// name that is absent makes at() throw, which fails the test, while count() can ask about it
// without throwing.
std::map<std::string, int> constantsOf(const ui::ResourceDef& def) {
    return {def.constants.begin(), def.constants.end()};
}

TEST(ResourceDef, NumbersPanelsControlsAndMenusAsTheHeaderSays) {
    ui::ResourceDef def;
    std::string error;
    ASSERT_TRUE(ui::parseResource("test.uir", uitest::kTestResource, def, error)) << error;
    const auto c = constantsOf(def);
    // Panels alphabetically from 1, controls from 2 in file order, tab-page controls from 2 per page.
    EXPECT_EQ(c.at("ALPHA"), uitest::ALPHA);
    // BETA stands first in the JSON but takes 2, because ALPHA sorts before it.
    EXPECT_EQ(c.at("BETA"), uitest::BETA);
    EXPECT_EQ(c.at("BETA_NUM"), uitest::BETA_NUM);
    // Eleven controls numbered from 2 end at 12; the tab takes one number and its page's controls
    // take none of BETA's.
    EXPECT_EQ(c.at("BETA_TEXT"), uitest::BETA_TEXT);
    // The numbering starts again inside the page, and the prefix is the page's constant, not BETA.
    EXPECT_EQ(c.at("PAGEONE_FIELD"), 2);
    EXPECT_EQ(c.count("PAGEONE"), 0u); // a tab page is no panel of the resource
    // Menu nodes in pre-order from 2: an item that opens a submenu takes N, the submenu N + 1.
    EXPECT_EQ(c.at("BAR"), uitest::BAR);
    EXPECT_EQ(c.at("BAR_FILE"), uitest::BAR_FILE);
    EXPECT_EQ(c.at("BAR_FILE_OPEN"), uitest::BAR_FILE_OPEN);
    EXPECT_EQ(c.at("BAR_FILE_RECENT"), uitest::BAR_FILE_RECENT);
    // RECENT is 4, so its submenu is 5 and ONE inside it 6; the separator then takes 7 like any
    // other node.
    EXPECT_EQ(c.at("BAR_FILE_RECENT_SUBMENU"), uitest::BAR_FILE_RECENT_SUBMENU);
    EXPECT_EQ(c.at("BAR_FILE_RECENT_ONE"), uitest::BAR_FILE_RECENT_ONE);
    EXPECT_EQ(c.at("BAR_FILE_SEPARATOR"), uitest::BAR_FILE_SEPARATOR);
    EXPECT_EQ(c.at("BAR_FILE_EXIT"), uitest::BAR_FILE_EXIT);
    EXPECT_EQ(c.at("BAR_HELP"), uitest::BAR_HELP);
    // Four menu nodes name RecordMenu, yet it is listed once; callbacks of panels and controls do
    // not appear here.
    EXPECT_EQ(def.menuCallbacks, std::vector<std::string>{"RecordMenu"});
}

TEST(ResourceDef, PlacesControlsWithoutGeometryInAColumn) {
    ui::ResourceDef def;
    std::string error;
    ASSERT_TRUE(ui::parseResource("test.uir", uitest::kTestResource, def, error)) << error;
    const ui::PanelDef* beta = def.panel(uitest::BETA);
    ASSERT_NE(beta, nullptr);
    // Starting from 0 also requires the first control to stand below the panel's top edge.
    int previousBottom = 0;
    for (const auto& cd : beta->controls) {
        if (cd.proto.constant == "GRAPH") {
            EXPECT_EQ(cd.proto.top, 300); // given positions are kept
            // Leaves previousBottom alone, so TEXT, which follows the graph in the file, is
            // compared with the bottom of TAB.
            continue;
        }
        EXPECT_EQ(cd.proto.left, 12);
        EXPECT_GT(cd.proto.top, previousBottom) << cd.proto.constant;
        previousBottom = cd.proto.top + cd.proto.height;
    }
    // previousBottom now belongs to TEXT, the last control of the column, and the panel has to
    // reach at least that far down.
    EXPECT_GE(beta->proto.height, previousBottom);
}

// One faulty resource. The name becomes part of the test's name, so it has to be unique and made
// of letters, digits and underscores.
struct BadResource {
    const char* name;
    const char* json;
    const char* fault; // part of the message
};

class ResourceFaults : public ::testing::TestWithParam<BadResource> {};

TEST_P(ResourceFaults, AreRefusedWithTheirPlace) {
    ui::ResourceDef def;
    std::string error;
    EXPECT_FALSE(ui::parseResource("bad.uir", GetParam().json, def, error));
    // Searches for the fault as a substring, so the wording around it may change without breaking
    // the case.
    EXPECT_NE(error.find(GetParam().fault), std::string::npos) << error;
}

// The stated ids are checked against the computed ones. In the first case M takes 2, A 3 and the
// separator S 4, so C has to be 5 and the stated 4 is refused. In the second M is 2 and A 3, which
// leaves 4 for the submenu. In the panel case ABLE sorts before ZED but states the higher id.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResourceFaults,
    ::testing::Values(
        BadResource{"stated_item_id",
                    R"({"menuBars": [{"constant": "B", "menus": [{"constant": "M", "id": 2, "items": [
                        {"constant": "A", "id": 3}, {"constant": "S", "separator": true},
                        {"constant": "C", "id": 4}]}]}]})",
                    "menu node B_M_C: the numbering gives id 5, the file states 4"},
        BadResource{"stated_submenu_id",
                    R"({"menuBars": [{"constant": "B", "menus": [{"constant": "M", "items": [
                        {"constant": "A", "submenu": {"id": 5, "items": []}}]}]}]})",
                    "the numbering gives id 4, the file states 5"},
        BadResource{
            "stated_control_id",
            R"({"panels": [{"constant": "P", "controls": [{"constant": "X", "kind": "numeric", "id": 3}]}]})",
            "control P_X: the numbering gives id 2, the file states 3"},
        BadResource{"panel_ids_against_alphabet",
                    R"({"panels": [{"constant": "ZED", "id": 1}, {"constant": "ABLE", "id": 2}]})",
                    "does not follow the alphabetical order"},
        BadResource{"unknown_kind",
                    R"({"panels": [{"constant": "P", "controls": [{"constant": "X", "kind": "dial"}]}]})",
                    "unknown kind \"dial\""},
        BadResource{
            "value_of_wrong_type",
            R"({"panels": [{"constant": "P", "controls": [{"constant": "X", "kind": "numeric", "value": "1"}]}]})",
            "does not fit"},
        BadResource{"unknown_key", R"({"panels": [{"constant": "P", "titel": "x"}]})",
                    "unknown key \"titel\""},
        BadResource{"missing_menu_bar", R"({"panels": [{"constant": "P", "menuBar": "NONE"}]})",
                    "no menu bar"},
        BadResource{"duplicate_constant",
                    R"({"panels": [{"constant": "P", "controls": [{"constant": "X", "kind": "numeric"},
                        {"constant": "X", "kind": "string"}]}]})",
                    "P_X: defined twice"},
        BadResource{"not_json", "{\"panels\": [", "not valid JSON"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ResourceDef, NestingIsBoundedBeforeTheResourceIsRead) {
    // Submenus and tab pages 2000 levels deep: refused with the reason, not read level
    // by level into the stack.
    const auto nested = [](const std::string& open, const std::string& close, const std::string& head,
                           const std::string& tail, int levels) {
        std::string text = head;
        for (int i = 0; i < levels; ++i)
            text += open;
        // As many closings as openings keep the text valid JSON, so depth is what gets it refused
        // and not a syntax error.
        for (int i = 0; i < levels; ++i)
            text += close;
        return text + tail;
    };
    const std::string menus =
        nested(R"({"constant": "A", "submenu": {"items": [)", "]}}",
               R"({"menuBars": [{"constant": "B", "menus": [{"constant": "M", "items": [)", "]}]}]}", 2000);
    const std::string pages =
        nested(R"({"constant": "P", "controls": [{"constant": "T", "kind": "tab", "pages": [)", "]}]}",
               R"({"panels": [)", "]}", 2000);
    for (const std::string& text : {menus, pages}) {
        ui::ResourceDef def;
        std::string error;
        EXPECT_FALSE(ui::parseResource("deep.uir", text, def, error));
        // Compares the whole message: menus and pages run into the same limit and give the same
        // text.
        EXPECT_EQ(error, "deep.uir: nested more than 64 levels deep");
    }
    // A few levels, as the program's own resources have, are read.
    ui::ResourceDef def;
    // Eight submenus open three brackets apiece, and with the six of the head that makes 30, below
    // the limit of 64.
    std::string error;
    EXPECT_TRUE(ui::parseResource(
        "shallow.uir",
        nested(R"({"constant": "A", "text": "a", "submenu": {"items": [)", "]}}",
               R"({"menuBars": [{"constant": "B", "menus": [{"constant": "M", "items": [)", "]}]}]}", 8),
        def, error))
        << error;
}

TEST(ResourceDef, GivenPanelIdsAreKeptAndTheOthersTakeTheirAlphabeticalPlace) {
    ui::ResourceDef def;
    std::string error;
    ASSERT_TRUE(ui::parseResource(
        "r.uir",
        R"({"panels": [{"constant": "PARENT", "id": 10}, {"constant": "ANALYZE"}, {"constant": "TITLE", "id": 16}]})",
        def, error))
        << error;
    const auto c = constantsOf(def);
    // ANALYZE comes first alphabetically and gets 1. The given 10 and 16 rise in the same order,
    // so they are accepted in spite of the gaps.
    EXPECT_EQ(c.at("ANALYZE"), 1);
    EXPECT_EQ(c.at("PARENT"), 10);
    EXPECT_EQ(c.at("TITLE"), 16);
}

} // namespace
