// The folders the program lives in: where its executable and installation
// settings are, where a user's preferences go, where temporary files go, and
// the user's private runtime folder for locks and local sockets.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace os {

// The folder of the running executable, without a trailing separator;
// empty when it cannot be found.
std::string programFolder();

// Makes programFolder() return folder from now on (tests, relocated
// installs); an empty folder goes back to the executable's folder.
void overrideProgramFolder(const std::string& folder);

// The file that marks a build's output folder. The build writes it beside the programs
// it makes; installing copies the programs and their shipped files by name, never this
// one, so an installed program's folder does not hold it.
inline constexpr const char* kBuildTreeMarker = "quorvane-build-tree";

// True when folder holds the build marker: the programs there run from a build tree,
// not from an installation. Whether the folder can be written plays no part.
bool isBuildTree(const std::string& folder);

// The preference folder, with a trailing separator:
// $XDG_DATA_HOME/Trevalon Analysis/, by default ~/.local/share/Trevalon Analysis/.
std::string preferenceFolder();

// Creates the preference folder (and its parents) when missing.
// Returns 0 when it exists afterwards, -1 otherwise; folder receives its path.
int ensurePreferenceFolder(std::string& folder);

// The default folder of temporary files: $TMPDIR, else /tmp; no trailing separator.
std::string tempFolder();

// The user's private runtime folder: $XDG_RUNTIME_DIR, else /tmp/quorvane-<uid>
// created with mode 0700. The fallback is refused (-1) unless it is a real
// folder owned by the user and closed to everybody else. No trailing separator.
int runtimeFolder(std::string& folder);

// Creates folder and any missing parents. 0 when the folder exists afterwards.
int makeFolders(const std::string& folder);

// True when path names an existing folder.
bool isFolder(const std::string& path);

// Bytes that can still be written in the file system of folder; nullopt when unknown.
std::optional<std::uint64_t> freeSpace(const std::string& folder);

// Makes freeSpace() answer bytes for every folder from now on (tests of a full disk);
// nullopt goes back to asking the file system.
void overrideFreeSpace(std::optional<std::uint64_t> bytes);

} // namespace os
