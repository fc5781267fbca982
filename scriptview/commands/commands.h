#pragma once
// The experiment-script viewer and the comment panel. Everything runs on the
// user-interface thread.

// Binds the callbacks of the viewer's panels and menu and of the comment panel by name
// (start-up, before the first panel is loaded).
void registerScriptviewCommands();

// View > "Trevalon Experiment Script": the viewer for the current spectrum's data file, or
// "No current spectrum chosen" / "Please open and choose the spectrum which you want to
// view the experimental script" without a current spectrum.
void viewScriptCommand();
