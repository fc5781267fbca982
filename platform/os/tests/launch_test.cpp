/*
 * Starts real programs to check the two ways of launching: runProgram waits and hands back an exit
 * status, while launchProgram returns with the program still running. Both return 0 once the
 * program has started and -1 when it cannot be. Small shell scripts act as the programs and leave
 * files behind as evidence.
 */
#include "platform/os/launch.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

std::string readAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(Launch, RunProgramReportsExitStatus) {
    struct Case {
        std::vector<std::string> argv;
        int rc;
        int status;
    };
    // A program ended by a signal reports 128 plus the signal number, so kill -9 gives 137.
    const Case cases[] = {
        {{"/bin/true"}, 0, 0},
        {{"true"}, 0, 0}, // found in PATH
        {{"/bin/sh", "-c", "exit 3"}, 0, 3},
        {{"/bin/sh", "-c", "kill -9 $$"}, 0, 128 + 9},
        {{"/nonexistent/program"}, -1, -7},
        {{}, -1, -7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argv.empty() ? std::string("(empty)") : c.argv.back());
        // No program here exits with -7, so finding it afterwards shows that a failed start leaves
        // status untouched.
        int status = -7;
        EXPECT_EQ(os::runProgram(c.argv, status), c.rc);
        EXPECT_EQ(status, c.status);
    }
}

TEST(Launch, ArgumentsArriveLiterally) {
    TestFolder tmp;
    const std::string out = tmp / "args.txt";
    const std::vector<std::string> tricky = {"two words", "it's \"quoted\"", "a; rm -rf x", "$HOME", "*", ""};
    // With sh -c, the argument after the script becomes $0, so out names the output file and "$@"
    // holds just the tricky arguments. The brackets make the empty one visible as [].
    std::vector<std::string> argv = {"/bin/sh", "-c",
                                     "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"$0\"", out};
    argv.insert(argv.end(), tricky.begin(), tricky.end());
    int status = -1;
    ASSERT_EQ(os::runProgram(argv, status), 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(readAll(out), "[two words]\n[it's \"quoted\"]\n[a; rm -rf x]\n[$HOME]\n[*]\n[]\n");
}

TEST(Launch, LaunchProgramDoesNotWait) {
    TestFolder tmp;
    const std::string flag = tmp / "go";
    const std::string done = tmp / "done";
    // The program waits for a file that appears only after launchProgram returned.
    ASSERT_EQ(os::launchProgram({"/bin/sh", "-c", "while [ ! -e \"$1\" ]; do sleep 0.01; done; : > \"$2\"",
                                 "sh", flag, done}),
              0);
    std::ofstream(flag) << "";
    // Polls for at least 10 ms up to 1000 times, so a program that never finishes fails the test
    // after some ten seconds and does not hang it.
    for (int i = 0; i < 1000 && !std::filesystem::exists(done); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(std::filesystem::exists(done));
    EXPECT_EQ(os::launchProgram({"/nonexistent/program"}), -1);
}

} // namespace
