#pragma once
// What start-up finds or builds for the shell (shell/): the program folder, the developer
// accounts and the conversation server's reply buffer, kept here so that the program-wide
// reset reaches them. None is a default that start-up applies: start-up sets each from
// the machine it runs on. resetShellState() puts them back to their values before start-up
// (test fixtures, through resetProgramState()).
#include <string>
#include <vector>

// ---------------------------------------------------------------- start-up

// The program folder, empty before start-up. Written first at start-up (startProgram),
// for the commands that look for files beside the program.
extern std::string gProjectDir;

// Login-name prefixes of the developer accounts that may run several instances, compared
// without regard to case; empty by default. Written by readDeveloperAccounts from the
// DEVELOPERACCOUNTS key of roroziri.ini (prefixes separated by commas) before start-up;
// read by the single-instance rule.
extern std::vector<std::string> gDeveloperAccounts;

// ---------------------------------------------------------------- conversation server

// The one reply buffer of the conversation service, reused by every reply; empty while the
// service is not registered. Written by RegisterDdeService (allocated), by every reply
// (shell/dde_server.cpp) and by ReleaseDdeService (released); replies are built one at a
// time, on the user-interface thread. An empty buffer grows as the first reply needs.
extern std::vector<char> gDdeReplyBuffer;

// ---------------------------------------------------------------- reset

// Puts every global of this header to its value before start-up (the reply buffer
// released; the conversation service itself is the shell's to release).
void resetShellState();
