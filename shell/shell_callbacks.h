#pragma once
// Binding the shell's callbacks by name.
//
// registerShellCallbacks() registers every callback of the application shell
// (the main panel, the main menu, the spectrum windows and the small panels the
// start-up loads); main() calls it, and the registration functions of the other
// parts of the program, before the first panel is loaded.

void registerShellCallbacks();

// Every callback of the program: the shell's and each subsystem's commands. main() and
// the whole-program test fixture call it before the first panel is loaded.
void registerProgramCallbacks();
