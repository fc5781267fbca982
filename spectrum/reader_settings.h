#pragma once
// Installation settings of the data-file readers: the ".Z" handling and the folder for
// temporary copies. The settings reader assigns them from roroziri.ini at start-up
// (WINZIP and TEMP); the readers and the archiving code read them.
#include <string>

// ".Z" handling: on while the WINZIP setting is not empty; gZipToolPath is that setting
// (an external archiver), gTempFolder the TEMP setting (no trailing separator).
extern int gZipEnabled;
extern std::string gZipToolPath;
extern std::string gTempFolder;

// The folder for temporary copies: the TEMP setting, or the system's temporary folder
// while the setting is empty.
std::string temporaryFolder();
