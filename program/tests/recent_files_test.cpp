// The recent-files list orvex.ini and its entries in the File menu.
#include "settings_test_env.h"

#include "program/recent_files.h"

#include "platform/ui/callbacks.h"
#include "platform/ui/menus.h"
#include "platform/ui/model.h"
#include "platform/ui/resource_registry.h"
#include "platform/ui/testing.h"

#include "panels/panel_resources.h"
#include "panels/roroziri.h"

#include <filesystem>

using settings_test::crlf;
using settings_test::readFile;
using settings_test::SettingsTest;
using settings_test::writeFile;

namespace {

// Every test starts from a File menu freshly loaded out of the panel resource and drives the list
// through FileList and updateFileList. Outcomes are read back in two places, the list file on disk
// and the nodes of bar_, so a change that updates only one of them fails.
class RecentFilesTest : public SettingsTest {
protected:
    // The base fixture goes first, then the panel resources, since both the stub callbacks and the
    // menu bar are looked up under the resource name. A failed ASSERT here makes GoogleTest skip
    // the test body, but TearDown still runs.
    void SetUp() override {
        SettingsTest::SetUp();
        panels::registerPanelResources();
        ASSERT_TRUE(ui::testing::registerStubCallbacks("roroziri.uir"));
        bar_ = ui::loadMenuBar(0, "roroziri.uir", PARENTMENU);
        ASSERT_GT(bar_, 0);
        setRecentFilesMenuBar(bar_);
        // These two are static and outlive a single test, so they are reset here; otherwise a path
        // opened or a failure set by one test would leak into the next.
        opened_.clear();
        openResult_ = 0;
        // The opener as the commands set it, recording what it opens.
        setRecentFileOpener([](const std::string& path) {
            opened_.push_back(path);
            return openResult_;
        });
    }

    // Undoes SetUp in reverse: the opener is taken out and the stub callbacks are dropped before
    // the base fixture cleans up.
    void TearDown() override {
        setRecentFileOpener(nullptr);
        ui::clearCallbackRegistry();
        SettingsTest::TearDown();
    }

    std::string listFile() const { return programDir_ + "/orvex.ini"; }

    // Builds the text expected in the list file. The entries are taken by value and resized to
    // five, so short lists are padded with empty lines: listText(2, {"/b", "/a"}) gives NUMFILE=2,
    // FILE1=/b, FILE2=/a and empty FILE3 to FILE5. The count is written as given and not derived
    // from the entries, which lets a test build a list whose count does not match.
    static std::string listText(int count, std::vector<std::string> entries) {
        entries.resize(5);
        std::vector<std::string> lines{"NUMFILE=" + std::to_string(count)};
        for (int k = 1; k <= 5; ++k)
            lines.push_back("FILE" + std::to_string(k) + "=" + entries[k - 1]);
        return crlf(lines);
    }

    // The texts of the nodes inserted into the File menu, in menu order, and
    // of the item that follows them ("-" for a separator).
    std::vector<std::string> menuTail() const {
        std::vector<std::string> texts;
        // The File menu is found as the parent of its Exit item; if either is missing the result
        // is empty, which no expectation in these tests matches.
        const ui::MenuNode* exitItem = ui::findMenuNode(bar_, PARENTMENU_FILE_EXIT);
        const ui::MenuNode* file = exitItem ? ui::findMenuNode(bar_, exitItem->parent) : nullptr;
        if (!file)
            return texts;
        bool inserted = false;
        for (int id : file->children) {
            const ui::MenuNode* node = ui::findMenuNode(bar_, id);
            // Nodes that come from the resource carry a constant name, while those added at run
            // time have none; that is how the two are told apart here.
            const bool own = node->constant.empty();
            // Resource items before the first inserted node are passed over. After it, everything
            // is collected up to and including the next resource item, where the loop stops. Exit
            // is accepted even when nothing was inserted, so an empty list yields just "E__xit".
            if (own || inserted || id == PARENTMENU_FILE_EXIT) {
                texts.push_back(node->kind == ui::MenuNodeKind::Separator ? "-" : node->text);
                if (!own)
                    break;
                inserted = true;
            }
        }
        return texts;
    }

    // Creates an empty file to open.
    std::string dataFile(const std::string& name) {
        // The full path is returned because the tests use it both as the list entry and as the
        // path the opener should receive.
        const std::string path = root_ + "/" + name;
        writeFile(path, "data");
        return path;
    }

    int bar_ = 0;
    // What the registered opener was asked to open, and what it answers.
    static inline std::vector<std::string> opened_;
    // Static because the opener lambda captures nothing and so cannot reach a fixture object. 0
    // stands for a successful open; a test sets a negative value before choosing an entry to act
    // out a failure.
    static inline int openResult_ = 0;
};

// FileList alone must write the file, with a count of 0 and five empty entries, and must leave the
// menu without a separator, for which the id stays 0.
TEST_F(RecentFilesTest, FirstStartCreatesAnEmptyListWithoutEntries) {
    FileList();
    EXPECT_EQ(readFile(listFile()), listText(0, {}));
    EXPECT_EQ(menuTail(), std::vector<std::string>{"E__xit"});
    EXPECT_EQ(gRecentItemCount, 0);
    EXPECT_EQ(gRecentSeparatorId, 0);
}

TEST_F(RecentFilesTest, MostRecentComesFirstAndReopeningMovesToTheHead) {
    FileList();
    updateFileList("/d/A.dat");
    updateFileList("/d/B.dat");
    updateFileList("/d/C.dat");
    EXPECT_EQ(readFile(listFile()), listText(3, {"/d/C.dat", "/d/B.dat", "/d/A.dat"}));
    EXPECT_EQ(menuTail(),
              (std::vector<std::string>{"__1 /d/C.dat", "__2 /d/B.dat", "__3 /d/A.dat", "-", "E__xit"}));

    // B moves from second place to the head and the others close up, so the count stays 3 instead
    // of growing to 4.
    updateFileList("/d/B.dat");
    EXPECT_EQ(readFile(listFile()), listText(3, {"/d/B.dat", "/d/C.dat", "/d/A.dat"}));
    EXPECT_EQ(menuTail(),
              (std::vector<std::string>{"__1 /d/B.dat", "__2 /d/C.dat", "__3 /d/A.dat", "-", "E__xit"}));
    EXPECT_EQ(gRecentItemCount, 3);
    // The paths are indexed from 0 while the menu labels count from 1, so index 0 belongs to the
    // item labelled 1.
    EXPECT_EQ(gRecentPaths[0], "/d/B.dat");

    updateFileList("/d/B.dat"); // already first: nothing moves
    EXPECT_EQ(readFile(listFile()), listText(3, {"/d/B.dat", "/d/C.dat", "/d/A.dat"}));

    updateFileList("/d/b.dat"); // another letter case is another file
    EXPECT_EQ(readFile(listFile()), listText(4, {"/d/b.dat", "/d/B.dat", "/d/C.dat", "/d/A.dat"}));
}

TEST_F(RecentFilesTest, OnlyAWritableBuildTreeKeepsTheListBesideTheProgram) {
    // An installed program's folder holds no build marker; root can write it all the same.
    const std::string installed = root_ + "/installed";
    std::filesystem::create_directories(installed);
    // A folder under a regular file cannot be written, even by root.
    writeFile(root_ + "/plain", "");
    const struct {
        const char* name;
        std::string programFolder;
        bool besideTheProgram;
    } cases[] = {
        {"a marked build folder", programDir_, true},
        {"an unmarked writable folder", installed, false},
        {"a folder that cannot be written", root_ + "/plain/program", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The list left in the preference folder by the previous case would upset the existence
        // checks at the end of this one.
        std::filesystem::remove(prefFolder() + "orvex.ini");
        // The reset makes FileList choose the folder anew for this case; the menu bar is then
        // handed over again before the list is loaded.
        resetRecentFiles();
        setRecentFilesMenuBar(bar_);
        os::overrideProgramFolder(c.programFolder);
        FileList();
        updateFileList("/d/A.dat");
        const std::string beside = c.programFolder + "/orvex.ini";
        const std::string expected = c.besideTheProgram ? beside : prefFolder() + "orvex.ini";
        EXPECT_EQ(recentFilesPath(), expected);
        EXPECT_EQ(readFile(expected), listText(1, {"/d/A.dat"}));
        // Both places are checked, so a list written to the two folders at once fails as well as
        // one written to the wrong folder.
        EXPECT_EQ(std::filesystem::exists(beside), c.besideTheProgram);
        EXPECT_EQ(std::filesystem::exists(prefFolder() + "orvex.ini"), !c.besideTheProgram);
    }
}

TEST_F(RecentFilesTest, AnUnwritableProgramFolderKeepsTheListInThePreferenceFolder) {
    // A folder under a regular file cannot be written, even by root.
    writeFile(root_ + "/plain", "");
    os::overrideProgramFolder(root_ + "/plain/program");
    const std::string prefList = prefFolder() + "orvex.ini";

    FileList();
    EXPECT_EQ(recentFilesPath(), prefList);
    EXPECT_EQ(readFile(prefList), listText(0, {}));

    // Acts out a later start: a list with two entries is put in place, the state is reset, and
    // FileList has to find it in the preference folder again.
    writeFile(prefList, listText(2, {"/d/B.dat", "/d/A.dat"}));
    resetRecentFiles();
    setRecentFilesMenuBar(bar_);
    FileList();
    EXPECT_EQ(menuTail(), (std::vector<std::string>{"__1 /d/B.dat", "__2 /d/A.dat", "-", "E__xit"}));

    // The choice made at load holds even when the program folder becomes writable.
    os::overrideProgramFolder(programDir_);
    updateFileList("/d/C.dat");
    EXPECT_EQ(readFile(prefList), listText(3, {"/d/C.dat", "/d/B.dat", "/d/A.dat"}));
    EXPECT_EQ(menuTail(),
              (std::vector<std::string>{"__1 /d/C.dat", "__2 /d/B.dat", "__3 /d/A.dat", "-", "E__xit"}));
    EXPECT_FALSE(std::filesystem::exists(listFile()));
}

TEST_F(RecentFilesTest, AtMostFiveEntriesAreKept) {
    FileList();
    // Six opens for five places: "/6" pushes out "/1", the oldest, and "/7" below then pushes out
    // "/2".
    for (const char* name : {"/1", "/2", "/3", "/4", "/5", "/6"})
        updateFileList(name);
    EXPECT_EQ(readFile(listFile()), listText(5, {"/6", "/5", "/4", "/3", "/2"}));
    EXPECT_EQ(menuTail(),
              (std::vector<std::string>{"__1 /6", "__2 /5", "__3 /4", "__4 /3", "__5 /2", "-", "E__xit"}));
    updateFileList("/7");
    EXPECT_EQ(readFile(listFile()), listText(5, {"/7", "/6", "/5", "/4", "/3"}));
}

TEST_F(RecentFilesTest, StartUpReadsAnExistingListWithTooHighACount) {
    // The count of 9 exceeds the five entries, and the lines end in bare line feeds instead of
    // going through crlf; the reader has to cope with both.
    writeFile(listFile(), "NUMFILE=9\nFILE1=/a\nFILE2=/b\nFILE3=/c\nFILE4=/d\nFILE5=/e\n");
    FileList();
    EXPECT_EQ(menuTail(),
              (std::vector<std::string>{"__1 /a", "__2 /b", "__3 /c", "__4 /d", "__5 /e", "-", "E__xit"}));
    EXPECT_EQ(gRecentItemCount, 5);
    EXPECT_NE(gRecentSeparatorId, 0);
}

TEST_F(RecentFilesTest, TheCountIsBoundedByTheEntriesPresent) {
    // A count far beyond the entries (up to the largest integer) must not overflow when
    // the next open raises it, nor empty the list.
    const struct {
        std::string text;
        std::string fixture;
    } cases[] = {
        {readFile(std::string(QV_TEST_DATA) + "/orvex_numfile_max.ini"), "orvex_numfile_max.ini"},
        {listText(5, {"/d/old1.dat", "/d/old2.dat"}), "NUMFILE=5 with two entries"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        // An empty text would leave the case with no count to test, so it stops here.
        ASSERT_FALSE(c.text.empty());
        writeFile(listFile(), c.text);
        resetRecentFiles();
        setRecentFilesMenuBar(bar_);
        FileList();
        updateFileList("/d/A.dat");
        // The two old entries plus the new one make 3. Raising the stated count instead would give
        // 5 + 1 = 6 in the second case, capped or not, and a wrong NUMFILE.
        EXPECT_EQ(readFile(listFile()), listText(3, {"/d/A.dat", "/d/old1.dat", "/d/old2.dat"}));
        EXPECT_EQ(gRecentItemCount, 3);
        EXPECT_EQ(gRecentPaths[2], "/d/old2.dat");
        updateFileList("/d/A.dat"); // the same file again keeps the count
        EXPECT_EQ(readFile(listFile()), listText(3, {"/d/A.dat", "/d/old1.dat", "/d/old2.dat"}));
    }
}

TEST_F(RecentFilesTest, EntriesOutOfOrderAreSkipped) {
    // Each line is compared with the next entry's key only.
    writeFile(listFile(), crlf({"NUMFILE=3", "FILE1=/a", "FILE9=/x", "FILE3=/c", "FILE4=", "FILE5="}));
    FileList();
    EXPECT_EQ(menuTail(), (std::vector<std::string>{"__1 /a", "__3 /c", "-", "E__xit"}));
}

TEST_F(RecentFilesTest, LongPathsAreShortenedForTheMenu) {
    // With 31 characters this name alone is over the limit of 30, yet it is kept whole. Length is
    // not the only condition: behind a single folder the path of 47 characters stays as it is. The
    // marker can also lengthen the text, as in the last case, where 35 characters become 39.
    const std::string name31(31, 'n');
    const struct {
        std::string path;
        std::string text;
    } cases[] = {
        {"/data/2024/run1/sample_with_a_long_name.dat", "/.../2024/run1/sample_with_a_long_name.dat"},
        {"/x/y/" + name31, "/.../" + name31},
        {"/abcdefgh/ijklmnop/qrstuv/w.dat", "/.../ijklmnop/qrstuv/w.dat"},    // 31 characters
        {"/abcdefgh/ijklmnop/qrstu/w.dat", "/abcdefgh/ijklmnop/qrstu/w.dat"}, // 30 characters
        {"/one_level_only/" + name31, "/one_level_only/" + name31},
        {"/x/y/short.dat", "/x/y/short.dat"},
        {"/aaaaaaaaaaaaaaaaaaaa/b/c.dat", "/aaaaaaaaaaaaaaaaaaaa/b/c.dat"},
        {"/aaaaaaaaaaaaaaaaaaaaaaaaaa/b/c.dat", "/.../aaaaaaaaaaaaaaaaaaaaaaaaaa/b/c.dat"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(shortenRecentPath(c.path), c.text);
    }
}

TEST_F(RecentFilesTest, ChoosingAnEntryOpensItsFileAgain) {
    const std::string a = dataFile("a.dat");
    const std::string b = dataFile("b.dat");
    FileList();
    updateFileList(a);
    updateFileList(b);
    ASSERT_EQ(gRecentItemCount, 2);
    // The list stands as b, a, so index 1 is a. The opener only records the path, so the move of a
    // to the head comes from the menu callback's own handling of the successful result.
    ui::callMenuCallback(bar_, gRecentItemIds[1]);
    EXPECT_EQ(opened_, std::vector<std::string>{a});
    EXPECT_EQ(readFile(listFile()), listText(2, {a, b}));
}

TEST_F(RecentFilesTest, AnEntryWhoseFileIsGoneIsReportedAndStays) {
    const std::string a = dataFile("a.dat");
    const std::string b = dataFile("b.dat");
    FileList();
    updateFileList(a);
    updateFileList(b);
    std::filesystem::remove(a);
    const std::string before = readFile(listFile());

    // The popup appears while the callback runs, so it has to be announced beforehand.
    popups().expectMessage("File Not Found", "File could not be found. Please check the file and try again.");
    ui::callMenuCallback(bar_, gRecentItemIds[1]);
    // The check for the file comes before the opener, which must not be called at all for a
    // missing file.
    EXPECT_TRUE(opened_.empty());
    EXPECT_EQ(readFile(listFile()), before);
    EXPECT_EQ(gRecentItemCount, 2);
}

TEST_F(RecentFilesTest, AFailedOpenIsNotRemembered) {
    const std::string a = dataFile("a.dat");
    const std::string b = dataFile("b.dat");
    FileList();
    updateFileList(a);
    updateFileList(b);
    // The file exists here, so it is the opener's answer alone that must keep a from moving to the
    // head.
    openResult_ = -1;
    ui::callMenuCallback(bar_, gRecentItemIds[1]);
    EXPECT_EQ(readFile(listFile()), listText(2, {b, a}));
}

} // namespace
