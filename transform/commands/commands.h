#pragma once
// The processing commands of the main menu. Everything runs on the user-interface thread.
#include "transform/commands/phasing_set.h"
#include "transform/commands/process_commands.h"

// Binds the callbacks of the processing panels and commands by name (start-up, before the
// first panel is loaded).
void registerTransformCommands();
