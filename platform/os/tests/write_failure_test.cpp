// Failed writes say why, and what a killed process left while it wrote goes at the next start.
#include "platform/os/atomic_file.h"
#include "platform/os/temp_file.h"
#include "platform/os/testing.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

using os::testing::readAll;

// The iterator's order is unspecified and the names are not sorted, so comparing two results
// relies on an unchanged folder being listed in the same order.
std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

// 65,536 bytes against the 12 of "the old file", so on a filled disk the new content needs room of
// its own.
const std::string kBig(64 * 1024, 'n');

TEST(WriteFailure, TheCauseIsTheSystemsAndTheOldFileStays) {
    enum class Kind { FullDisk, ReadOnlyDisk, FolderNotWritable };
    struct Case {
        const char* name;
        Kind kind;
        std::string cause;
    };
    const Case cases[] = {
        {"full disk", Kind::FullDisk, "No space left on device"},
        {"read-only file system", Kind::ReadOnlyDisk, "Read-only file system"},
        {"folder without write permission", Kind::FolderNotWritable, "The folder cannot be written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh disk, since a filled or read-only one would spoil the next case.
        os::testing::SmallDisk disk;
        // GTEST_SKIP returns from the whole test, so without a mount none of the cases is checked.
        if (!disk.mounted()) {
            GTEST_SKIP() << "a small disk needs the superuser and mount";
        }
        const std::string target = disk / "peaks.pks";
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // the disk is filled or made read-only.
        std::ofstream(target) << "the old file";
        if (c.kind == Kind::FullDisk) {
            ASSERT_TRUE(disk.fill());
        } else if (c.kind == Kind::ReadOnlyDisk) {
            ASSERT_TRUE(disk.makeReadOnly());
        } else {
            if (geteuid() == 0)
                continue; // the superuser writes any folder: nothing to refuse
            // Read and search permission stay, so the folder can still be listed while creating an
            // entry in it is refused.
            fs::permissions(disk.path(), fs::perms::owner_read | fs::perms::owner_exec);
        }
        // Listed after the disk was prepared, so whatever the preparation put there belongs to the
        // expected names.
        const std::vector<std::string> before = namesIn(disk.path());
        EXPECT_EQ(os::writeFileAtomically(target, kBig), -1);
        EXPECT_EQ(os::lastWriteFailureCause(), c.cause);
        os::AtomicFileWriter writer;
        // The failure may come at open or only at commit; the check of the cause below holds for
        // both. The result of write is left unchecked because commit has to report the failure in
        // the end.
        if (writer.open(target) == 0) {
            writer.write(kBig);
            EXPECT_EQ(writer.commit(), -1);
        }
        EXPECT_EQ(writer.failureCause(), c.cause);
        EXPECT_EQ(readAll(target), "the old file");
        EXPECT_EQ(namesIn(disk.path()), before) << "no temporary left";
        if (c.kind == Kind::FolderNotWritable)
            fs::permissions(disk.path(), fs::perms::owner_all);
    }
}

// The words for a denied temporary beside a file the user may write (the superuser, who
// writes any folder, sees this only here).
TEST(WriteFailure, ADeniedFolderOfAWritableFileIsNamedAsTheReason) {
    TestFolder tmp;
    const std::string file = tmp / "mine.txt";
    std::ofstream(file) << "x";
    // The special wording needs all three: EACCES, an existing writable file and true as the last
    // argument. Change one of them and the system's own text comes back.
    EXPECT_EQ(os::writeFailureCause(EACCES, file, true), "The folder cannot be written");
    EXPECT_EQ(os::writeFailureCause(EACCES, tmp / "new.txt", true), "Permission denied");
    EXPECT_EQ(os::writeFailureCause(EACCES, file, false), "Permission denied");
    EXPECT_EQ(os::writeFailureCause(ENOSPC, file, true), "No space left on device");
    EXPECT_EQ(os::writeFailureCause(EROFS, file, true), "Read-only file system");
}

TEST(WriteFailure, ASuccessfulWriteForgetsTheCause) {
    TestFolder tmp;
    // The parent folders do not exist, so this write fails and leaves a cause for the next write
    // to clear.
    EXPECT_EQ(os::writeFileAtomically(tmp / "no/such/file", "x"), -1);
    EXPECT_EQ(os::lastWriteFailureCause(), "No such file or directory");
    EXPECT_EQ(os::writeFileAtomically(tmp / "file", "x"), 0);
    EXPECT_EQ(os::lastWriteFailureCause(), "");
}

TEST(LeftoverTemporaries, OnlyThoseOfAProcessThatNoLongerRunsAreRemoved) {
    TestFolder tmp;
    const std::string target = tmp / "big.dat";
    std::ofstream(target) << "the old file";

    // A child that starts a save whose temporary has a name (as one that another writer fills
    // by name, or one on a file system without unnamed files), then is killed in the middle of it.
    int ready[2];
    // Made before the fork so that both processes hold it: the child's byte tells the parent that
    // the temporary is there and filled.
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        os::AtomicFileWriter writer;
        if (writer.open(target) == 0 && !writer.temporaryPath().empty() && writer.write(kBig) &&
            std::fflush(writer.stream()) == 0)
            (void)!write(ready[1], "1", 1);
        // The child must not return into the test runner. It waits with its save uncommitted until
        // SIGKILL ends it, so no destructor runs that could remove the temporary.
        for (;;)
            pause();
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    close(ready[1]);
    // A temporary of this process (still running) and one of the child, both in the middle.
    os::AtomicFileWriter mine;
    ASSERT_EQ(mine.open(tmp / "mine.dat"), 0);
    ASSERT_TRUE(mine.write(std::string_view("half")));
    std::fflush(mine.stream());
    const os::TempFile unpacked = os::TempFile::create(tmp.path(), "qv-unpacked-");
    ASSERT_TRUE(unpacked.valid());
    std::vector<std::string> childs;
    // The child opened one writer, so exactly one name in the folder should carry its process
    // number.
    for (const std::string& name : namesIn(tmp.path()))
        if (os::temporaryOwner(name) == child)
            childs.push_back(name);
    ASSERT_EQ(childs.size(), 1u);

    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    // Until waitpid collects it, the killed child stays a zombie whose process number still counts
    // as existing.
    ASSERT_EQ(waitpid(child, &status, 0), child);

    // What start-up (or the next save into the folder) does.
    EXPECT_EQ(os::removeLeftoverTemporaries(tmp.path()), 1);
    EXPECT_FALSE(fs::exists(tmp / childs[0])) << "the killed child's temporary is gone";
    EXPECT_TRUE(fs::exists(mine.temporaryPath())) << "a running process's temporary stays";
    EXPECT_TRUE(fs::exists(unpacked.path()));
    EXPECT_EQ(readAll(target), "the old file");
    // The clean-up ran while this save was half done, and the commit still has to find its
    // temporary.
    ASSERT_EQ(mine.commit(), 0);
    EXPECT_EQ(readAll(tmp / "mine.dat"), "half");
}

TEST(LeftoverTemporaries, NamesCarryThePrefixAndTheWritersProcess) {
    const std::string self = std::to_string(getpid());
    EXPECT_EQ(os::temporaryOwner(".qv-tmp-" + self + "-3-123456-run.dat"), getpid());
    EXPECT_EQ(os::temporaryOwner("qv-unpacked-" + self + "-Ab12Cd"), getpid());
    EXPECT_EQ(os::temporaryOwner("qv-calibration-77-xyzxyz"), 77);
    // Refused are names with another prefix, no number, a number that does not start with a digit,
    // no dash after the number, or process 0.
    for (const char* other : {"run.dat", ".run.dat.tmp-77-1-2", "qv-unpacked-", "qv-unpacked-x77-a",
                              "qv-unpacked-77", "qv-unpacked-0-a", "qvzip-77-a"})
        EXPECT_EQ(os::temporaryOwner(other), 0) << other;

    // Names that the two creators really make have to read back the same way as the literal ones
    // above.
    TestFolder tmp;
    os::AtomicFileWriter writer;
    ASSERT_EQ(writer.open(tmp / "run.dat"), 0);
    EXPECT_EQ(os::temporaryOwner(fs::path(writer.temporaryPath()).filename().string()), getpid());
    const os::TempFile copy = os::TempFile::create(tmp.path(), "qv-unpacked-");
    EXPECT_EQ(os::temporaryOwner(fs::path(copy.path()).filename().string()), getpid());
}

} // namespace
