// Starting other programs (the plot tool, the external archiver) from an
// argument vector. No shell takes part, so arguments reach the program
// literally, blanks, quotes and semicolons included.
#pragma once

#include <string>
#include <vector>

namespace os {

// Starts argv[0] (searched in PATH when it holds no separator) with argv and
// returns at once. 0 when it started, -1 when it could not.
int launchProgram(const std::vector<std::string>& argv);

// Starts argv[0] as above and waits for it. Returns 0 when it ran, with
// exitStatus its exit status (128 + the signal when a signal ended it), or -1
// when it could not be started.
int runProgram(const std::vector<std::string>& argv, int& exitStatus);

// Starts argv[0] as above for a caller that waits for it itself (waitForProgram) and may
// end it early (stopProgram). Returns the process id, or -1 when it could not be started.
int startProgram(const std::vector<std::string>& argv);

// Waits for a program startProgram started: its exit status as runProgram gives it, or -1.
int waitForProgram(int processId);

// Asks a program startProgram started to end (SIGTERM); its exit still has to be waited for.
void stopProgram(int processId);

} // namespace os
