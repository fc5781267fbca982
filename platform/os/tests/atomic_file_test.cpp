#include "platform/os/atomic_file.h"
#include "platform/os/testing.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

using os::testing::readAll;

std::size_t entries(const std::string& folder) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(AtomicFile, WritesAndReplacesKeepingPermissions) {
    TestFolder tmp;
    const std::string target = tmp / "peaks.pks";
    ASSERT_EQ(os::writeFileAtomically(target, "first\r\n"), 0);
    EXPECT_EQ(readAll(target), "first\r\n");
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);

    os::AtomicFileWriter writer;
    ASSERT_EQ(writer.open(target), 0);
    EXPECT_EQ(readAll(target), "first\r\n"); // untouched until commit
    std::fprintf(writer.stream(), "%s %d\r\n", "second", 2);
    EXPECT_TRUE(writer.write(std::string_view("tail")));
    ASSERT_EQ(writer.commit(), 0);
    EXPECT_EQ(readAll(target), "second 2\r\ntail");
    struct stat st {};
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(entries(tmp.path()), 1u);
}

// Where the folder's file system makes files without a name (tmpfs, ext4, xfs, btrfs), a file
// being written has no entry in the folder until it is whole; a name asked for gives it one.
TEST(AtomicFile, AFileBeingWrittenHasNoNameUntilItIsWhole) {
    TestFolder tmp;
    const int probe = ::open(tmp.path().c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (probe < 0)
        GTEST_SKIP() << "the test folder's file system makes no unnamed files";
    close(probe);
    for (const bool replacing : {false, true}) {
        const std::string target = tmp / "list.pks";
        if (replacing)
            std::ofstream(target) << "old";
        os::AtomicFileWriter writer;
        ASSERT_EQ(writer.open(target), 0);
        ASSERT_TRUE(writer.write(std::string_view("new list")));
        std::fflush(writer.stream());
        EXPECT_EQ(entries(tmp.path()), replacing ? 1u : 0u) << replacing;
        ASSERT_EQ(writer.commit(), 0);
        EXPECT_EQ(readAll(target), "new list");
        EXPECT_EQ(entries(tmp.path()), 1u);
    }
    os::AtomicFileWriter named;
    ASSERT_EQ(named.open(tmp / "other.pks"), 0);
    const std::string temporary = named.temporaryPath();
    EXPECT_TRUE(fs::exists(temporary));
    std::ofstream(temporary) << "filled by name";
    ASSERT_EQ(named.commit(), 0);
    EXPECT_EQ(readAll(tmp / "other.pks"), "filled by name");
    EXPECT_FALSE(fs::exists(temporary));
}

TEST(AtomicFile, AbandonedOrImpossibleWritesLeaveTheOldFile) {
    TestFolder tmp;
    const std::string target = tmp / "spectrum.dat";
    std::ofstream(target) << "old";
    {
        os::AtomicFileWriter writer;
        ASSERT_EQ(writer.open(target), 0);
        writer.write(std::string_view("partial"));
    } // never committed
    EXPECT_EQ(readAll(target), "old");
    EXPECT_EQ(os::writeFileAtomically(tmp / "missing/out.dat", "x"), -1);
    EXPECT_EQ(entries(tmp.path()), 1u);
}

TEST(AtomicFile, FailureMidwayLeavesTheOldFile) {
    // The child may write only 4 KiB per file, so the write fails partway.
    TestFolder tmp;
    const std::string target = tmp / "big.dat";
    std::ofstream(target) << "old";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        _exit(os::writeFileAtomically(target, std::string(1 << 20, 'x')) == -1 ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(readAll(target), "old");
    EXPECT_EQ(entries(tmp.path()), 1u);
}

TEST(AtomicFile, TheNewNameReachesTheDiskWithItsFolder) {
    // After the rename the folder is synced, so a crash cannot bring the old file back.
    TestFolder tmp;
    const std::string target = tmp / "list.pks";
    std::ofstream(target) << "old";
    std::vector<std::pair<std::string, std::string>> synced; // path, target's content then
    os::setSyncObserverForTesting(
        [&](const std::string& path) { synced.emplace_back(path, readAll(target)); });
    const int rc = os::writeFileAtomically(target, "new");
    os::setSyncObserverForTesting({});
    ASSERT_EQ(rc, 0);
    ASSERT_EQ(synced.size(), 1u);
    EXPECT_EQ(fs::path(synced[0].first), fs::path(tmp.path()));
    EXPECT_EQ(synced[0].second, "new");
}

TEST(AtomicFile, AFullDiskOfATestFailsTheWriteAndKeepsTheOldFile) {
    TestFolder tmp;
    const std::string target = tmp / "list.pks";
    std::ofstream(target) << "old";
    os::setDiskSpaceForTesting(4);
    os::AtomicFileWriter writer;
    ASSERT_EQ(writer.open(target), 0);
    EXPECT_TRUE(writer.write(std::string_view("1234")));
    EXPECT_FALSE(writer.write(std::string_view("5")));
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_FALSE(writer.write(std::string_view(""))) << "a failed writer stays failed";
    EXPECT_EQ(writer.commit(), -1);
    os::setDiskSpaceForTesting(std::nullopt);
    EXPECT_EQ(readAll(target), "old");
    EXPECT_EQ(entries(tmp.path()), 1u);
}

// A file written and sealed on one thread is named by a commit on another, which also tells
// the cause of a write or an open that failed on the first.
TEST(AtomicFile, AFileSealedOnAWorkerIsNamedAndItsFailureToldByTheCommittingThread) {
    TestFolder tmp;
    const std::string good = tmp / "good.pks";
    const std::string full = tmp / "full.pks";
    const std::string nowhere = tmp / "missing/x.pks";
    os::AtomicFileWriter writers[3];
    std::thread worker([&] {
        ASSERT_EQ(writers[0].open(good), 0);
        EXPECT_TRUE(writers[0].write(std::string_view("whole\r\n")));
        EXPECT_EQ(writers[0].seal(), 0);
        os::setDiskSpaceForTesting(2);
        ASSERT_EQ(writers[1].open(full), 0);
        EXPECT_FALSE(writers[1].write(std::string_view("too long")));
        EXPECT_EQ(writers[1].seal(), -1);
        os::setDiskSpaceForTesting(std::nullopt);
        EXPECT_EQ(writers[2].open(nowhere), -1);
    });
    worker.join();
    EXPECT_FALSE(fs::exists(good)) << "no name before the commit";
    os::clearWriteFailureCause();
    ASSERT_EQ(writers[0].commit(), 0);
    EXPECT_EQ(readAll(good), "whole\r\n");
    const struct {
        int writer;
        int error;
    } failures[] = {{1, ENOSPC}, {2, ENOENT}};
    for (const auto& f : failures) {
        os::clearWriteFailureCause();
        EXPECT_EQ(writers[f.writer].commit(), -1) << f.writer;
        EXPECT_EQ(os::lastWriteFailureError(), f.error) << f.writer;
        EXPECT_EQ(os::lastWriteFailureCause(), std::error_code(f.error, std::generic_category()).message());
    }
    EXPECT_EQ(entries(tmp.path()), 1u) << "the failed files leave nothing";
}

TEST(AtomicFile, RefusesToWriteOverTheFileBeingRead) {
    TestFolder tmp;
    const std::string source = tmp / "scan.dat";
    std::ofstream(source) << "source";
    fs::create_symlink(source, tmp / "link.dat");
    fs::create_hard_link(source, tmp / "hard.dat");
    for (const std::string& spelling : {source, tmp / "./scan.dat", tmp / "link.dat", tmp / "hard.dat"}) {
        SCOPED_TRACE(spelling);
        os::AtomicFileWriter writer;
        EXPECT_EQ(writer.open(spelling, source), -1);
        EXPECT_FALSE(writer.isOpen());
    }
    EXPECT_EQ(readAll(source), "source");
    EXPECT_EQ(os::writeFileAtomically(tmp / "other.dat", "copy", source), 0);

    // A symbolic link is followed: the file it names gets the new content.
    ASSERT_EQ(os::writeFileAtomically(tmp / "link.dat", "through link"), 0);
    EXPECT_TRUE(fs::is_symlink(tmp / "link.dat"));
    EXPECT_EQ(readAll(source), "through link");
}

// Only regular files are written: what is no regular file at the target, or where a link at it
// points, is refused at once and nothing in the folder changes; a link to a regular file is
// written through, keeping the link and the file's permissions.
TEST(AtomicFile, OnlyARegularFileIsReplacedAndALinkToOneIsWrittenThrough) {
    TestFolder tmp;
    for (const os::testing::WriteTarget& target : os::testing::kRefusedWriteTargets) {
        SCOPED_TRACE(target.name);
        const std::string path = tmp / "target.pks";
        ASSERT_TRUE(os::testing::makeWriteTarget(target.kind, path));
        const auto before = os::testing::entryNames(tmp.path());
        os::AtomicFileWriter writer;
        EXPECT_EQ(writer.open(path), -1);
        EXPECT_FALSE(writer.isOpen());
        EXPECT_EQ(writer.failureCause(), "Not a regular file");
        EXPECT_EQ(os::lastWriteFailureCause(), "Not a regular file");
        EXPECT_EQ(os::lastWriteFailureError(),
                  target.kind == os::testing::WriteTargetKind::Folder ? EISDIR : EINVAL);
        EXPECT_EQ(writer.commit(), -1);
        EXPECT_EQ(os::writeFileAtomically(path, "text"), -1);
        EXPECT_EQ(os::lastWriteFailureCause(), "Not a regular file");
        EXPECT_TRUE(os::testing::writeTargetKept(target.kind, path));
        EXPECT_EQ(os::testing::entryNames(tmp.path()), before);
        os::testing::removeWriteTarget(path);
    }

    const std::string link = tmp / "link.pks";
    ASSERT_TRUE(os::testing::makeLinkToRegularFile(link, "old"));
    ASSERT_EQ(os::writeFileAtomically(link, "new list"), 0);
    EXPECT_TRUE(os::testing::linkAndModeKept(link));
    EXPECT_EQ(readAll(os::testing::besideTarget(link)), "new list");
    EXPECT_EQ(entries(tmp.path()), 2u);
}

// Something other than a regular file put at the target while the file was written is not
// replaced either: the commit refuses it and leaves no temporary.
TEST(AtomicFile, ATargetThatBecameNoRegularFileIsNotReplacedAtCommit) {
    TestFolder tmp;
    for (const os::testing::WriteTarget& target : os::testing::kRefusedWriteTargets) {
        SCOPED_TRACE(target.name);
        const std::string path = tmp / "table.csv";
        std::ofstream(path) << "old";
        os::AtomicFileWriter writer;
        ASSERT_EQ(writer.open(path), 0);
        ASSERT_TRUE(writer.write(std::string_view("new")));
        fs::remove(path);
        ASSERT_TRUE(os::testing::makeWriteTarget(target.kind, path));
        const auto before = os::testing::entryNames(tmp.path());
        EXPECT_EQ(writer.commit(), -1);
        EXPECT_EQ(os::lastWriteFailureCause(), "Not a regular file");
        EXPECT_TRUE(os::testing::writeTargetKept(target.kind, path));
        EXPECT_EQ(os::testing::entryNames(tmp.path()), before);
        os::testing::removeWriteTarget(path);
    }
}

// A move replaces only a regular file too: what is no regular file at the new name, or where a
// link there points, is refused and nothing moves.
TEST(AtomicFile, AMoveReplacesOnlyARegularFile) {
    TestFolder tmp;
    const std::string source = tmp / "run.dat";
    std::ofstream(source) << "data";
    const std::string moved = tmp / "moved.dat";
    for (const os::testing::WriteTarget& target : os::testing::kRefusedWriteTargets) {
        SCOPED_TRACE(target.name);
        ASSERT_TRUE(os::testing::makeWriteTarget(target.kind, moved));
        EXPECT_EQ(os::moveFileInto(source, moved), -1);
        EXPECT_EQ(os::lastWriteFailureCause(), "Not a regular file");
        EXPECT_TRUE(os::testing::writeTargetKept(target.kind, moved));
        EXPECT_EQ(readAll(source), "data");
        os::testing::removeWriteTarget(moved);
    }
    std::ofstream(moved) << "older";
    ASSERT_EQ(os::moveFileInto(source, moved), 0);
    EXPECT_EQ(readAll(moved), "data");
    EXPECT_FALSE(fs::exists(source));
    EXPECT_EQ(os::moveFileInto(source, moved), -1);
    EXPECT_EQ(os::lastWriteFailureCause(), "No such file or directory");
}

TEST(AtomicFile, SameFile) {
    TestFolder tmp;
    std::ofstream(tmp / "a") << "a";
    std::ofstream(tmp / "b") << "a";
    EXPECT_TRUE(os::sameFile(tmp / "a", tmp / "../" + fs::path(tmp.path()).filename().string() + "/a"));
    EXPECT_FALSE(os::sameFile(tmp / "a", tmp / "b"));
    EXPECT_FALSE(os::sameFile(tmp / "a", tmp / "missing"));
    EXPECT_FALSE(os::sameFile(tmp / "missing", tmp / "missing"));
    EXPECT_FALSE(os::sameFile("", ""));
}

} // namespace
