/*
 * Checks that a TempFile owns a uniquely named file on disk and deletes it when it goes out of
 * scope, unless ownership was moved or released first. Counting the folder's entries at the end
 * reveals leftovers that checks by name would miss.
 */
#include "platform/os/temp_file.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <utility>

namespace {

namespace fs = std::filesystem;

TEST(TempFile, UniqueNamesRemovedOnEveryPath) {
    TestFolder tmp;
    std::string kept;
    std::string first;
    {
        os::TempFile a = os::TempFile::create(tmp.path(), "unz", ".dat");
        os::TempFile b = os::TempFile::create(tmp.path(), "unz", ".dat");
        ASSERT_TRUE(a.valid());
        ASSERT_TRUE(b.valid());
        EXPECT_NE(a.path(), b.path());
        EXPECT_EQ(fs::path(a.path()).parent_path(), fs::path(tmp.path()));
        EXPECT_EQ(fs::path(a.path()).extension(), ".dat");
        EXPECT_TRUE(fs::exists(a.path()));
        first = a.path();

        os::TempFile moved = std::move(a);
        // Reading a after the move is deliberate: it must own nothing, or two objects would delete
        // the same path.
        EXPECT_FALSE(a.valid());
        EXPECT_EQ(moved.path(), first);

        os::TempFile c = os::TempFile::create(tmp.path());
        // release hands the path to the caller and ends the ownership, so this file outlives the
        // scope and is the one entry counted below.
        kept = c.release();
        EXPECT_FALSE(c.valid());
    }
    EXPECT_FALSE(fs::exists(first));
    EXPECT_TRUE(fs::exists(kept));
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path()), fs::directory_iterator()), 1);
}

TEST(TempFile, RefusedWhereNothingCanBeCreated) {
    TestFolder tmp;
    EXPECT_FALSE(os::TempFile::create(tmp / "missing").valid());
    // A slash in the prefix would place the file in a subfolder, so creation is refused.
    EXPECT_FALSE(os::TempFile::create(tmp.path(), "a/b").valid());
    EXPECT_FALSE(os::TempFile::create("").valid());
}

TEST(TempFile, WritableProbeLeavesTheFolderAsItWas) {
    TestFolder tmp;
    // The file has a name that a probe might plausibly pick, so its content shows whether the
    // probe overwrote it.
    std::ofstream(tmp / "test") << "user data";
    EXPECT_TRUE(os::folderWritable(tmp.path()));
    EXPECT_FALSE(os::folderWritable(tmp / "missing"));
    std::ifstream in(tmp / "test");
    std::string content;
    std::getline(in, content);
    EXPECT_EQ(content, "user data");
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path()), fs::directory_iterator()), 1);
}

} // namespace
