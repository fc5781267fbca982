#pragma once
// Program-wide panel handles, flags and installation settings that the data-file readers
// and the archiving commands use. They belong to the start-up code, the settings file and
// the batch and phasing subsystems, which all sit above this library; they are defined
// here so that the readers can reach them. Start-up and the settings reader assign them.
#include <string>
#include <string_view>

// Main window (`PARENT`); readers make it the active panel again when they end.
extern int gMainPanel;
// Comment panel `COMPANEL`: the readers put a data file's comment into its text box `COMMENT`.
extern int gCommentPanel;
// Manual-phasing panel `MPHASE`: the readers show a stored phase in its controls.
extern int gManualPhasePanel;
// Batch panel and quiet-batch panel, and the flag of a quiet batch run in progress.
extern int gBatchPanel;
extern int gQuietBatchPanel;
extern int gBatchQuiet;

// ".Z" handling: on while the WINZIP setting is not empty; gZipToolPath is that setting
// (an external archiver), gTempFolder the TEMP setting (no trailing separator).
extern int gZipEnabled;
extern std::string gZipToolPath;
extern std::string gTempFolder;

// The folder for temporary copies: the TEMP setting, or the system's temporary folder
// while the setting is empty.
std::string temporaryFolder();

// Id of the control whose constant (without the panel prefix, e.g. "COMMENT") is given,
// on a loaded panel; 0 when the panel is not loaded or has no such control.
int controlByConstant(int panel, std::string_view constant);

// Ends a quiet batch run after a reader error: clears the flag, shows the batch panel
// again and discards the quiet-batch panel. Nothing happens when no quiet run is going.
void endQuietBatch();
