#pragma once
// Which page of the petroleomics panel PETRO (gPetroPanel) is shown, and the commands that
// depend on it. Everything runs on the user-interface thread.

// PETRO_CHECKFORMULA dimmed unless PETRO shows the Kendrick or the processed table page,
// the pages whose rows name a Kendrick record. Called whenever the page shown changes.
void dimPetroCheckFormulaByPage();
