// Reading the installation settings file roroziri.ini in the program folder. The
// program-wide variables it sets, with their start-up values, are program state
// (program/settings_state.h); the text helpers that every KEY=value settings file of
// the program shares are in program/settings_text.h.
//
// roroziri.ini holds what belongs to the installation rather than to a
// user's preference set: the external archiver, the temporary folder, the
// highest m/z to show, the reader for dropped files, the auto-calibration
// tolerance and three switches. The program reads it once at start-up and
// never writes it; an installed program also reads a user's own roroziri.ini
// from the preference folder, whose keys win.
#pragma once

// ---------------------------------------------------------------- reading

// Exit status of the program when the temporary folder was refused.
inline constexpr int kTempFolderRefusedExitStatus = 1;

// Reads roroziri.ini from the program folder into the variables of
// program/settings_state.h. An installed program (its folder no writable build tree) then
// reads a roroziri.ini in the preference folder, when there is one, line by line as the
// first: each key it holds wins over the program folder's, the others keep their values; a
// missing user file says nothing. Returns 0, or -1 when the temporary folder named by TEMP
// could not be written and the user declined to create it or its creation failed (then
// gTempFolderRefused is 1 and the end of the event loop was requested with -1). A missing
// file is reported with a message popup and leaves the defaults. User-interface thread only.
int ReadINI();
