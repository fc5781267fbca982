/*
 * Fixes the text rules for splitting, comparing and joining paths; the paths are plain strings and
 * are never created. A name starts after the last slash, and an extension runs from the last dot
 * of that name and includes the dot.
 */
#include "platform/os/paths.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Paths, PartsOfAPath) {
    struct Case {
        const char* path;
        const char* name;
        const char* folder;
        const char* ext;
    };
    // The root keeps its slash as a folder, so "/scan.Z" gives "/", while "/data/" gives the
    // folder "/data" and an empty name.
    const Case cases[] = {
        {"/data/run.1/scan.DAT", "scan.DAT", "/data/run.1", ".DAT"},
        {"/data/run.1/scan", "scan", "/data/run.1", ""},
        {"scan.dat.new", "scan.dat.new", "", ".new"},
        {"/scan.Z", "scan.Z", "/", ".Z"},
        {"/data/", "", "/data", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(os::fileNamePart(c.path), c.name);
        EXPECT_EQ(os::folderPart(c.path), c.folder);
        EXPECT_EQ(os::extensionOf(c.path), c.ext);
    }
}

TEST(Paths, ExtensionsCompareWithoutCase) {
    EXPECT_TRUE(os::hasExtension("/a/b/SCAN.DaT", ".dat"));
    EXPECT_TRUE(os::hasExtension("/a/b/scan.dat", "DAT"));
    EXPECT_FALSE(os::hasExtension("/a/b.dat/scan", ".dat")); // a folder's dot is not the file's
    EXPECT_FALSE(os::hasExtension("/a/b/scan.data", ".dat"));
    EXPECT_TRUE(os::endsWithNoCase("scan.DAT.New", ".new"));
    // The text is shorter than the suffix, 2 characters against 4, so the length must be checked
    // before the tails are compared.
    EXPECT_FALSE(os::endsWithNoCase("ew", ".new"));
    EXPECT_TRUE(os::equalsNoCase("Trevalon", "tREVALON"));
}

TEST(Paths, ReplaceExtensionAndJoin) {
    EXPECT_EQ(os::replaceExtension("/d.x/scan.dat", ".pks"), "/d.x/scan.pks");
    EXPECT_EQ(os::replaceExtension("/d.x/scan", ".pks"), "/d.x/scan.pks");
    EXPECT_EQ(os::replaceExtension("/d/scan.dat", ""), "/d/scan");
    EXPECT_EQ(os::joinPath("/opt/q", "roroziri.ini"), "/opt/q/roroziri.ini");
    EXPECT_EQ(os::joinPath("/opt/q/", "/roroziri.ini"), "/opt/q/roroziri.ini");
    // An empty folder adds no slash, which would turn a relative name into one under the root.
    EXPECT_EQ(os::joinPath("", "roroziri.ini"), "roroziri.ini");
}

} // namespace
