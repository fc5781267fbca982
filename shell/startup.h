#pragma once
// Start-up, shutdown and the main panel.
//
// The program runs one user-interface thread. Start-up refuses a second
// instance, shows the splash, loads the long-lived panels, sets every
// program-wide default, registers the conversation service, reads the settings
// and preference files and builds the recent-files entries; then the event loop
// runs until a quit request, and the shutdown releases what start-up took.
#include <string>
#include <vector>

// The state start-up leaves is each subsystem's (program/program_state.h lists the
// state headers); the program folder and the developer accounts are in
// program/shell_state.h.

// How long the splash stays after start-up, seconds.
inline constexpr double kSplashSeconds = 1.0;

// The steps of start-up, in the order the program runs them.
int SetupAnalysisPanels();
// Makes the main panel no larger than the screen area windows may use (where the area is
// known), so that its whole window, title bar and frame included, fits on the screen.
void fitMainPanelToScreen();
void Initialize();
int SetupPreferences();
int HideBrokenControlOptions();

// Graph defaults of the spectrum windows (trace style, colour, thickness, background, grid). Returns 0.
int SetFirstPanelSpecs();

// Reads the developer-account prefixes from roroziri.ini in the program folder.
void readDeveloperAccounts();
// Whether login begins, in any case, with one of prefixes (empty prefixes never match).
bool isDeveloperAccount(const std::string& login, const std::vector<std::string>& prefixes);

// Start-up after the single-instance rule: program folder, splash, graph
// defaults, panels, main panel shown, defaults, preferences, the pause, splash
// hidden. Returns 0.
int startProgram(double splashSeconds = kSplashSeconds);

// The releases after the event loop: file dropping off, then ShutDown. Returns 0.
int shutDownProgram();
// The releases of the shutdown without file dropping: the conversation service's reply
// buffer, the service itself and the screen arrays' y values. Returns 0.
int ShutDown();

// The exit status of the program after the loop returned code: 0, or
// kTempFolderRefusedExitStatus when the TEMP folder was refused at start-up.
int programExitStatus(int loopCode);

// The whole program after the view is attached: the single-instance rule,
// start-up, the event loop and the shutdown. Returns the exit status.
int runQuorvane();

// ---------------------------------------------------------------- callbacks

// The main panel: focus, close (asks first) and dropped files.
int ParentCallback(int panel, int event, void* callbackData, int eventData1, int eventData2);
// The title panel (splash and About box): a left click on it, Escape and its close box hide it.
int CloseTitle(int panel, int event, void* callbackData, int eventData1, int eventData2);
// A button that closes its panel: discards the panel on commit.
int CloseAbout(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
// The upgrade notice's panel: discards the panel on its close event.
int UpgradePanel_callback(int panel, int event, void* callbackData, int eventData1, int eventData2);
// The project-code field: nothing to do. Returns 0.
int ProjectCode_callback(int panel, int control, int event, void* callbackData, int eventData1,
                         int eventData2);
// Panels whose only job is to close: hide the panel on the close event.
int Panel_callback(int panel, int event, void* callbackData, int eventData1, int eventData2);
// The Exit buttons of the batch re-phasing panels: hide the panel on commit.
int Exit_callback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
// The cursor button of the panel-bitmap panel: writes the x positions of the
// current window's graph cursors 1 and 2 to standard output.
int GetCursor_callback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

// Opens each dropped path into a new window with the reader of gDragDropType.
void openDroppedFiles(const std::vector<std::string>& paths);
