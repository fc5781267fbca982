/*
 * Defines the shell's globals and empties them on reset.
 */
#include "program/shell_state.h"

std::string gProjectDir;
std::vector<std::string> gDeveloperAccounts;
std::vector<char> gDdeReplyBuffer;

void resetShellState() {
    gProjectDir.clear();
    gDeveloperAccounts.clear();
    // Swapping frees the capacity that clear() may keep.
    std::vector<char>().swap(gDdeReplyBuffer);
}
