/*
 * Checks how the folders a program works with are derived from its executable, a marker file and
 * environment variables. The folder functions are called repeatedly in one process under changing
 * variables, so a result kept from an earlier call would fail here. Environment values are set
 * through ScopedEnv before the call under test, and files are made inside a TestFolder.
 */
#include "platform/os/folders.h"
#include "platform/os/login.h"
#include "platform/os/paths.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(Folders, ProgramFolderIsTheExecutablesFolderUnlessOverridden) {
    char exe[4096] = {};
    // readlink writes no terminating null, so the zeroed buffer and the size less one keep exe a
    // valid C string.
    ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
    EXPECT_EQ(os::programFolder(), os::folderPart(exe));
    os::overrideProgramFolder("/opt/quorvane/");
    EXPECT_EQ(os::programFolder(), "/opt/quorvane");
    // An empty override brings back the executable's folder, which also keeps the override from
    // reaching later tests in this process.
    os::overrideProgramFolder("");
    EXPECT_EQ(os::programFolder(), os::folderPart(exe));
}

TEST(Folders, OnlyAFolderHoldingTheMarkerFileIsABuildTree) {
    TestFolder tmp;
    EXPECT_FALSE(os::isBuildTree(tmp.path()));
    EXPECT_FALSE(os::isBuildTree(""));
    // A folder of the marker's name is no marker.
    ASSERT_EQ(os::makeFolders(tmp / os::kBuildTreeMarker), 0);
    EXPECT_FALSE(os::isBuildTree(tmp.path()));
    const std::string marked = tmp / "bin";
    ASSERT_EQ(os::makeFolders(marked), 0);
    // The unnamed stream is destroyed at the end of this statement, so the marker is closed on
    // disk before the checks below.
    std::ofstream(marked + "/" + os::kBuildTreeMarker) << "build tree\n";
    EXPECT_TRUE(os::isBuildTree(marked));
    EXPECT_TRUE(os::isBuildTree(marked + "/"));
}

TEST(Folders, TheBuildMarksTheFolderOfItsPrograms) {
    EXPECT_TRUE(os::isBuildTree(QV_BUILD_PROGRAM_FOLDER));
}

TEST(Folders, PreferenceFolderIsCreatedUnderXdgDataHome) {
    TestFolder tmp;
    const std::string data = tmp / "deep/data";
    ScopedEnv xdg("XDG_DATA_HOME", data.c_str());
    EXPECT_EQ(os::preferenceFolder(), data + "/Trevalon Analysis/");
    std::string folder;
    ASSERT_EQ(os::ensurePreferenceFolder(folder), 0);
    EXPECT_EQ(folder, data + "/Trevalon Analysis/");
    EXPECT_TRUE(os::isFolder(folder));
    EXPECT_EQ(os::ensurePreferenceFolder(folder), 0); // already there

    // A plain file where the folder should be: reported, not papered over.
    ScopedEnv blocked("XDG_DATA_HOME", (tmp / "file").c_str());
    std::ofstream(tmp / "file") << "not a folder";
    EXPECT_EQ(os::ensurePreferenceFolder(folder), -1);
}

TEST(Folders, PreferenceFolderDefaultsUnderHome) {
    // A null, empty or relative XDG_DATA_HOME falls back to .local/share under HOME; a relative
    // value would otherwise make the folder depend on the working directory.
    for (const char* xdg : {static_cast<const char*>(nullptr), "", "relative/path"}) {
        ScopedEnv data("XDG_DATA_HOME", xdg);
        ScopedEnv home("HOME", "/home/someone");
        EXPECT_EQ(os::preferenceFolder(), "/home/someone/.local/share/Trevalon Analysis/");
    }
}

TEST(Folders, TempFolderAndLoginName) {
    {
        ScopedEnv tmpdir("TMPDIR", "/var/tmp/");
        EXPECT_EQ(os::tempFolder(), "/var/tmp");
    }
    {
        ScopedEnv tmpdir("TMPDIR", nullptr);
        EXPECT_EQ(os::tempFolder(), "/tmp");
    }
    EXPECT_FALSE(os::loginName().empty());
}

TEST(Folders, RuntimeFolderPrefersXdgRuntimeDir) {
    TestFolder tmp;
    std::string folder;
    {
        ScopedEnv runtime("XDG_RUNTIME_DIR", tmp.path().c_str());
        ASSERT_EQ(os::runtimeFolder(folder), 0);
        EXPECT_EQ(folder, tmp.path());
    }
    {
        ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
        ASSERT_EQ(os::runtimeFolder(folder), 0);
        EXPECT_EQ(folder, "/tmp/quorvane-" + std::to_string(getuid()));
        struct stat st {};
        // lstat does not follow a symbolic link, so a link at this path would show its own mode
        // and not that of its target. The folder must be open to its owner alone.
        ASSERT_EQ(lstat(folder.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
}

TEST(Folders, MakeFoldersCreatesParents) {
    TestFolder tmp;
    EXPECT_EQ(os::makeFolders(tmp / "a/b/c"), 0);
    EXPECT_TRUE(os::isFolder(tmp / "a/b/c"));
    // Repeating the call on an existing folder succeeds, and the trailing slash adds no empty
    // part.
    EXPECT_EQ(os::makeFolders(tmp / "a/b/c/"), 0);
    EXPECT_EQ(os::makeFolders(""), -1);
}

} // namespace
