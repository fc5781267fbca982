#pragma once
// The formula commands: the Kendrick panel KENDRICK, the petroleomics panel PETRO and the
// Kendrick report. Everything runs on the user-interface thread.

// Binds the callbacks of the formula panels by name (start-up, before the first panel is
// loaded): the Kendrick panel's buttons and list, the layout, search and petroleomics
// callbacks of registerKendrickPanelCallbacks(), the formula calculators and the no-hit walks.
void registerFormulaCommands();
