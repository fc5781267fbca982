#pragma once
// Cold measurements of the benchmarks: the program runs itself once more as a fresh process
// with the given arguments, and the caller reads back the line the child printed. The child
// runs on the processors this process was given, or on the first of them (processors.h).
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "processors.h"

namespace bench {

// Runs /proc/self/exe with args (args[0] is the program name) and returns what it printed on
// standard output (at most one short line); false when it could not run or did not exit 0.
// With cpus > 0 the child runs on the first cpus of the processors this process was given.
inline bool runSelfOnce(const std::vector<std::string>& args, std::string& output, int cpus = 0) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return false;
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        if (cpus > 0 && !keepToFirstProcessors(cpus))
            _exit(126);
        dup2(pipeFds[1], STDOUT_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        execv("/proc/self/exe", argv.data());
        _exit(127);
    }
    close(pipeFds[1]);
    char text[256] = {};
    const ssize_t n = read(pipeFds[0], text, sizeof text - 1);
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    output.assign(text, n > 0 ? static_cast<std::size_t>(n) : 0);
    return n > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

template <typename T> T median(std::vector<T> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? T{} : v[v.size() / 2];
}

// Measures runs fresh processes of program: each runs "--cold-once" and prints one line,
// "<milliseconds> <what was done>". Prints every run and the median for subject; 0, or 1
// when a run failed or printed no time.
inline int reportColdRuns(const char* program, int runs, const std::string& subject) {
    std::vector<double> times;
    for (int r = 0; r < runs; ++r) {
        std::string line;
        if (!runSelfOnce({program, "--cold-once"}, line)) {
            std::fprintf(stderr, "cold run %d failed\n", r + 1);
            return 1;
        }
        char* end = nullptr;
        const double ms = std::strtod(line.c_str(), &end);
        if (end == line.c_str())
            return 1;
        std::string what(end);
        what.erase(0, what.find_first_not_of(' '));
        what.erase(what.find_last_not_of("\r\n ") + 1);
        std::printf("run %d: %.3f ms%s%s\n", r + 1, ms, what.empty() ? "" : ", ", what.c_str());
        times.push_back(ms);
    }
    std::printf("%s, cold, median of %d fresh processes: %.3f ms\n", subject.c_str(), runs, median(times));
    return 0;
}

// The main of a benchmark that also measures cold: "--cold-once" followed by exactly
// onceArgs arguments runs one measurement in this fresh process (coldOnce gets those
// arguments), "--cold [N]" measures N fresh processes (coldMain; defaultRuns without N), and
// anything else runs the benchmarks.
template <typename ColdOnce, typename ColdMain>
int benchmarkMain(int argc, char** argv, int onceArgs, ColdOnce coldOnce, ColdMain coldMain,
                  int defaultRuns) {
    if (argc == onceArgs + 2 && std::strcmp(argv[1], "--cold-once") == 0)
        return coldOnce(argv + 2);
    if (argc >= 2 && std::strcmp(argv[1], "--cold") == 0) {
        std::printf("processors: %s\n", givenProcessorsText().c_str());
        return coldMain(argc >= 3 ? std::max(1, std::atoi(argv[2])) : defaultRuns);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace bench
