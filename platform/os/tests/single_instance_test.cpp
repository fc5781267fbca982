/*
 * Checks that one copy of a program holds a lock in a folder, and that a later copy sees this and
 * can ask the first to come forward. The request travels through a socket file beside the lock and
 * ends in the first copy's raise handler, which runs when the UI thread works off its posted
 * calls. The test thread plays that UI thread, so it has to pump the queue itself.
 */
#include "platform/os/single_instance.h"
#include "platform/threads/ui_queue.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        thr::markUiThread();
        ASSERT_FALSE(folder_.path().empty());
    }
    // A folder of its own keeps a test's lock and socket apart from those of a copy really running
    // on the machine.
    TestFolder folder_;
};

TEST_F(SingleInstanceTest, SecondCopyIsRefusedAndRaisesTheFirst) {
    os::SingleInstance first("quorvane", folder_.path());
    ASSERT_TRUE(first.holdsLock());
    EXPECT_FALSE(first.anotherInstanceRuns());
    struct stat st {};
    ASSERT_EQ(stat((folder_ / "quorvane.sock").c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A default thread id matches no running thread, so the comparison below fails if the handler
    // never ran.
    std::thread::id raisedOn;
    int raised = 0;
    first.setRaiseHandler([&] {
        raisedOn = std::this_thread::get_id();
        ++raised;
    });

    {
        // Both copies live in one process, so the lock must also conflict there; a POSIX fcntl
        // record lock, owned by the process, would not.
        os::SingleInstance second("quorvane", folder_.path());
        EXPECT_FALSE(second.holdsLock());
        EXPECT_TRUE(second.anotherInstanceRuns());
        EXPECT_TRUE(second.askOtherToRaise());
    }
    // The request arrives asynchronously, so the loop pumps posted calls until the handler has
    // run, giving up after 100 rounds.
    for (int i = 0; i < 100 && raised == 0; ++i)
        if (thr::waitForPostedCalls(0.1))
            thr::runPostedCalls();
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(raisedOn, std::this_thread::get_id());

    // Another program's lock is its own.
    os::SingleInstance other("graphyte", folder_.path());
    EXPECT_TRUE(other.holdsLock());
}

TEST_F(SingleInstanceTest, LockIsFreedWithTheFirstCopy) {
    {
        os::SingleInstance first("quorvane", folder_.path());
        ASSERT_TRUE(first.holdsLock());
    }
    // A socket file left behind by a copy that died is replaced.
    std::filesystem::remove(folder_ / "quorvane.sock");
    std::ofstream(folder_ / "quorvane.sock") << "stale";
    os::SingleInstance again("quorvane", folder_.path());
    EXPECT_TRUE(again.holdsLock());
    EXPECT_FALSE(again.anotherInstanceRuns());
    os::SingleInstance probe("quorvane", folder_.path());
    // Success here shows that a working socket took the place of the stale file.
    EXPECT_TRUE(probe.askOtherToRaise());
}

TEST_F(SingleInstanceTest, AnotherProcessSeesTheLock) {
    os::SingleInstance first("quorvane", folder_.path());
    ASSERT_TRUE(first.holdsLock());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        os::SingleInstance second("quorvane", folder_.path());
        // The child reports through its exit code, since a failed expectation there would not
        // reach the parent. _exit skips destructors and exit handlers, so the child's copies of
        // first and folder_ clean up nothing the parent still uses.
        _exit(second.anotherInstanceRuns() && !second.holdsLock() ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(SingleInstanceTest, UnusableFolderLetsTheProgramRun) {
    // Without a usable folder no lock can be taken, yet this must not look like another running
    // copy, or the program would refuse to start.
    os::SingleInstance nowhere("quorvane", folder_ / "missing");
    EXPECT_FALSE(nowhere.holdsLock());
    EXPECT_FALSE(nowhere.anotherInstanceRuns());
    EXPECT_FALSE(nowhere.askOtherToRaise());
}

} // namespace
