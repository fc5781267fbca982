#pragma once
// Help > "Save panels as BMP": the tool panel PRINT ("Save Panels To Disk", PrintSave.uir)
// saves a picture of one of the program's panels as a BMP file, one button per panel, and the
// high-resolution graph printer that no command uses.
//
// A picture is the panel's visible area at screen resolution, written as BMP whatever
// extension the chosen name has. A button whose panel is not loaded writes nothing; a save
// that fails is reported with its path. User-interface thread only.
#include <string>
#include <utility>
#include <vector>

// Main-menu callback of item 126: loads a new copy of PRINT into gPrintSavePanel and shows it.
void OpenPrintsave_Callback(int menuBar, int menuItem, void* callbackData, int panel);

// Panel callback of PRINT: the close box hides and discards the copy that was closed.
int PRINT_CALLBACK(int panel, int event, void* callbackData, int eventData1, int eventData2);

// Control callback of PRINT's buttons (Cursor excepted): on commit, savePanelForPrintButton
// with the button. Returns 0.
int Printsave_Callback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
// What a PRINT button does: asks for a file and saves the button's panel there (the title
// panel loaded for the picture alone when it is not shown). Writes nothing for the Thrash
// setup button, a cancelled choice or a button whose panel is not loaded.
void savePanelForPrintButton(int control);

// Runs the button after the one that PRINT_AUTO names (the Cursor button's successor when it
// cannot be read) on the copy in gPrintSavePanel. No panel binds it. Returns 0.
int Jpeg_callback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

// The panel a PRINT button saves: a handle > 0, or 0 when the button writes nothing now.
int panelForPrintButton(int control);

// Prints a graph control at the printer's resolution to printFile (the printer when empty),
// replacing label fonts named first in a pair by the pair's second name. Refuses other control
// kinds with -10. No command calls it. Returns 0 or the run-time's status of the failing step.
int PrintGraphHiRes(int panel, int control, const std::string& printFile,
                    const std::vector<std::pair<std::string, std::string>>& fontPairs = {});

// Binds the callbacks above by name.
void registerPanelBitmapCallbacks();
