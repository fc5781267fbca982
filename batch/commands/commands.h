#pragma once
// The batch commands: Spectrum > "Process Macro". Everything runs on the user-interface thread.

// Binds the callbacks of the batch commands by name (start-up, before the first panel is
// loaded).
void registerBatchCommands();
