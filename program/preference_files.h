// A user's preference files in the preference folder: the pointer file
// preference.ini (which set to load, which plot tool to start) and the
// preference sets (default.txt or any "*.txt" the user saves): reading and writing
// them. The program-wide variables that hold their values, with their start-up values,
// are program state (program/preference_state.h).
//
// Every file is written through a temporary file renamed into place, lines
// ending in CR LF; a file that cannot be written is reported with a message
// popup. User-interface thread only.
#pragma once

#include <string>

// ---------------------------------------------------------------- operations

// Reads folder/preference.ini into gAutoLoad, gAutoSave, gDragDropType,
// gPrefSetPath and gToolPath. When it does not exist, creates the folder when
// missing and writes a new pointer file (switches at 1, FILE the folder's
// default.txt, TOOL the plot tool beside the program) and sets the two paths;
// the switches and the drop reader keep their values. folder is the
// preference folder with its trailing separator. Returns 1.
int OpenPreferenceINI(const std::string& folder);
// The same, and damage says why a pointer file that is there gives no preference set: it
// could not be read (the reader's words: "Not a regular file", "The file is larger than
// 1 MiB", ...; nothing of it was taken) or it names none (kPointerFileNamesNoSet: no FILE
// line, or an empty one). Empty when it named a set or was made new.
int OpenPreferenceINI(const std::string& folder, std::string& damage);
inline constexpr const char* kPointerFileNamesNoSet = "It names no preference set";

// Start-up's answer to a pointer file that gave no set (damage from OpenPreferenceINI): the
// set at its usual place, folder/default.txt, is used, and only when it is missing is the
// default set written there, with AUTOLOAD and AUTOSAVE 1 and DRAGNDROPTYPE 0 as for a
// missing set. gPrefSetPath names it, gToolPath the plot tool beside the program unless the
// file gave one, and the pointer file is rewritten from the variables. The user is told once:
// kPointerFileRepairedTitle / pointerFileRepairedText, or the writer's "File Error" when the
// pointer file cannot be written (it is no regular file).
void RepairPreferenceINI(const std::string& folder, const std::string& damage);
inline constexpr const char* kPointerFileRepairedTitle = "Preference File";
// "The preference file <pointerFile> was damaged and has been rewritten.\n<damage>.\nThe
// preferences are read from <set>."
std::string pointerFileRepairedText(const std::string& pointerFile, const std::string& damage,
                                    const std::string& set);

// Writes folder/preference.ini from gAutoLoad, gAutoSave, gDragDropType and
// the default paths, which it sets into gPrefSetPath and gToolPath first.
void CreatePreferenceINI(const std::string& folder);

// Writes the default preference set folder/default.txt when no file is there: a set that is
// there is the user's, and only a save the user asks for replaces it.
void CreatePreferenceFileTXT(const std::string& folder);

// Reads a preference set. 1 when it was read; 0 when the file cannot be
// opened ("ERROR!") or its first line is wrong ("Invalid File"), and then no
// variable has changed.
int LoadPreferenceFileTXT(const std::string& path);

// Writes the preference set path from the variables (the preferences panel
// copies its pages into them first). 1 when written, 0 when the file could
// not be written (reported with a message popup).
int SavePreferenceTXT(const std::string& path);

// Writes folder/preference.ini, in the form CreatePreferenceINI writes, from
// the current gAutoLoad, gAutoSave, gDragDropType, gPrefSetPath and gToolPath
// (Apply of the preferences panel). 1 when written, 0 when not (reported).
int writePreferenceIni(const std::string& folder);
