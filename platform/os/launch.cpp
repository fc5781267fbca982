/*
 * Starts programs from argument vectors and collects their exit status. The public functions share
 * one spawn and one wait loop and differ in who waits: a detached thread for launchProgram, the
 * call itself for runProgram, and the caller for startProgram, through waitForProgram. A process
 * id must be waited for once, since the system may reuse the number afterwards.
 */
#include "platform/os/launch.h"

#include <cerrno>
#include <csignal>
#include <thread>

#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace os {

namespace {

// Spawns the program; returns its pid, or -1.
pid_t spawn(const std::vector<std::string>& argv) {
    if (argv.empty() || argv.front().empty())
        return -1;
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    // The pointers borrow the text of argv, which outlives the spawn call; the closing null marks
    // the end of the vector.
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    // The child starts with no blocked signals and the default broken-pipe
    // action, whatever this process uses.
    posix_spawnattr_t attr;
    if (posix_spawnattr_init(&attr) != 0)
        return -1;
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    // The mask and the default actions set above take effect only through these flags.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, args.front(), nullptr, &attr, args.data(), environ);
    posix_spawnattr_destroy(&attr);
    return rc == 0 ? pid : -1;
}

int waitForExit(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        // A signal handled by this process can interrupt the wait; the child is still there, so
        // the wait starts again.
        if (errno != EINTR)
            return -1;
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    // Keeps a death by signal apart from small exit codes: SIGTERM, signal 15, gives 143.
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

} // namespace

int launchProgram(const std::vector<std::string>& argv) {
    const pid_t pid = spawn(argv);
    if (pid < 0)
        return -1;
    // Nobody waits for the program, but its exit must still be collected.
    std::thread([pid] { waitForExit(pid); }).detach();
    return 0;
}

int runProgram(const std::vector<std::string>& argv, int& exitStatus) {
    const pid_t pid = spawn(argv);
    if (pid < 0)
        return -1;
    exitStatus = waitForExit(pid);
    return 0;
}

int startProgram(const std::vector<std::string>& argv) {
    return static_cast<int>(spawn(argv));
}

int waitForProgram(int processId) {
    // To waitpid, 0 or a negative number means a group of children or any child, so a failed
    // start's -1 must not get through.
    return processId > 0 ? waitForExit(static_cast<pid_t>(processId)) : -1;
}

void stopProgram(int processId) {
    // kill treats 0 and negative numbers as process groups, and -1 as every process it may signal.
    if (processId > 0)
        (void)kill(static_cast<pid_t>(processId), SIGTERM);
}

} // namespace os
