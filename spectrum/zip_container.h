#pragma once
// The ".Z" container: a zip archive holding one deflated entry named after the packed
// file, made and unpacked with minizip.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/os/temp_file.h"

#include "spectrum/spectrum_options.h"

// Results of zip1.
inline constexpr int kZipNoSource = -1;          // no source path given
inline constexpr int kZipNoDestination = -2;     // no destination folder given
inline constexpr int kZipSourceNotOpened = -3;   // the source cannot be opened
inline constexpr int kZipArchiveNotCreated = -4; // the archive cannot be created
inline constexpr int kZipCloseFailed = -6;       // closing the entry or the archive failed
// Results of unzip1.
inline constexpr int kUnzipNotOpened = -3; // the archive or its first entry cannot be opened
inline constexpr int kUnzipOutputNotCreated = -4;
inline constexpr int kUnzipReadFailed = -5;  // the entry's data are damaged
inline constexpr int kUnzipCloseFailed = -6; // closing the entry (CRC check) or the archive failed
inline constexpr int kUnzipNoEntry = -7;
inline constexpr int kUnzipTooLarge = -8; // the entry is larger than any data file the readers take
inline constexpr int kUnzipNoSpace = -9;  // the destination has no room for the entry

// The largest entry that is unpacked: the largest data file the readers accept (the
// largest point count as float64 samples, 1 GiB) with room for its header.
inline constexpr std::uint64_t kMaxUnpackedEntryBytes = (std::uint64_t{1} << 30) + (std::uint64_t{64} << 20);

// Packs the file sourcePath into destinationFolder/<file name>.Z (one deflated entry,
// level 9, named after the file, no time stamp). An existing archive of that name is
// replaced only once the new one is complete. 0 or one of the kZip codes.
int zip1(const std::string& sourcePath, const std::string& destinationFolder);

// Extracts the first entry of the archive to destinationFolder/outputName, replacing an
// existing file only when the whole entry was read and its CRC matched. An entry that
// declares more than kMaxUnpackedEntryBytes, or more than the destination's free space, is
// refused before anything is written. 0 or one of the kUnzip codes.
int unzip1(const std::string& archivePath, const std::string& destinationFolder,
           const std::string& outputName);

// The archive zip1 makes for sourcePath in destinationFolder.
std::string containerPathFor(const std::string& sourcePath, const std::string& destinationFolder);

// True when the name ends in ".z" or ".Z" (a dot second to last, then z in any case).
bool isContainerName(std::string_view path);

// The folder for temporary copies: the settings' folder, or the system's temporary folder
// while that is empty.
std::string temporaryFolder(const ReaderSettings& settings);

// Unpacks the archive's first entry into a new, uniquely named file in the temporary
// folder of the settings (with the limits of unzip1); the file is removed when `copy`
// goes. 0, or a kUnzip code (copy not valid).
int unpackToTemporary(const std::string& archivePath, const ReaderSettings& settings, os::TempFile& copy);

// Checks that the archive's first entry holds exactly the source file: the same size and
// CRC, and data that read back whole. 0 when it does, -1 otherwise.
int verifyContainer(const std::string& archivePath, const std::string& sourcePath);

// Unpacks an archive into folder with the external archiver of the settings (zipToolPath),
// started from an argument vector (path, "-min", "-e", archive, folder) and waited for.
// 0 when it ran and ended with status 0; -1 otherwise, and always while no archiver is set.
int unzipWithArchiver(const std::string& archivePath, const std::string& folder,
                      const ReaderSettings& settings);

// Packs the file into "<file>.Z" beside it and removes the file once the archive reads
// back equal to it. On failure the file stays and no new archive is left. 0 or -1.
int packBeside(const std::string& path);
