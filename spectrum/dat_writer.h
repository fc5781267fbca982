#pragma once
// Copies of DAT files: the program never writes a DAT header of its own. It copies the
// header of the file a transient came from, rewriting the lines that describe the data now
// held (first line, storage type, counts), and appends the transient's current samples as
// little-endian float32. The writers take a record and paths, write under a temporary name
// in the output's folder and rename the file into place, and return what happened with the
// text the user is to see; they show nothing themselves.
#include <cstdio>
#include <functional>
#include <string>

#include "spectrum/file_write_result.h"
#include "spectrum/spectrum_options.h"
#include "spectrum/spectrum_record.h"

// Texts of the writers' refusals (titled kWriteErrorTitle unless given).
inline constexpr const char* kSameFileTitle = "Input file and output file can not be the same file.";
inline constexpr const char* kSameFileText = "Please choose a different output file name.";
inline constexpr const char* kUnknownVersionText = "The data file version of the source is not known.";
inline constexpr const char* kNotTimeDomainText = "Only a time domain file can be processed.";
inline constexpr const char* kNotOrvexTypeText = "Only ORVEX file type can be processed.";

// Ways of saving a transient (the mode of SaveasORVEX): 0 and 1 copy the header with its
// data marker and append the samples; 2, 4 and 6 copy the header without its marker, then
// the walking-calibration block of the record, then the samples.
inline constexpr int kSaveDatWithMarker = 0;
inline constexpr int kSaveDatNew = 1;
bool isWalkingSaveMode(int mode);

// Appends the five phase lines of a two-trace header ("Phased_Zero= %f", "Phased_First= %f",
// "Phased_Intercept= %i", "DOMAIN= %i", "Phased_Datacount= %i", each ended by a line feed)
// from the record; a record without a phased point count states its pointCount, the
// length of its blocks. Returns 0.
int CopySEDParameters(const SpectrumRecord& record, std::string& output);

// The header copy of a version 4 source, read from the start of the open source, appended
// to output: the first line becomes "Trevalon Data File v4.00", the rewrites of every copy
// (storage type, counts, "expcount: %i") are applied, and the data marker ends the header
// when markerFlag is 1 (in two-trace mode it is left out, "Storage Type: double" is
// written, added when the source had no storage type, and the record's five phase lines of
// CopySEDParameters end the copy; the version 3 writer does the same). 0, or -1 when the source has no data
// marker line.
int Write_Orvex_Data_v40(std::FILE* source, std::string& output, int twoTrace, const SpectrumRecord& record,
                         int pointCount, int markerFlag = 1);
// The header copy of a version 2.0 or 3 source: the first line is kept, "expcount:%i", and a
// "Data Storage Mode:" line follows "Data Parameters:". The marker line is written when
// markerFlag is 1. 0, or -1 when the source has no data marker line.
int Write_Orvex_Data_v30(std::FILE* source, std::string& output, int twoTrace, const SpectrumRecord& record,
                         int pointCount, int markerFlag);
// Forwards to Write_Orvex_Data_v30.
int Write_Orvex_Data_v20(std::FILE* source, std::string& output, int twoTrace, const SpectrumRecord& record,
                         int pointCount, int markerFlag);

// Makes the copy of the source header (unpacking a ".Z" source first, as the settings say)
// in header. The source
// is refused when it is the output file itself (under any spelling), cannot be unpacked, has
// no known version or no data marker. A source without the DAT magic gives -1 without a
// message. A version 2.0 source is always copied in ordinary mode.
FileWriteResult copyHeaderText(const std::string& sourcePath, const std::string& outputPath, int twoTrace,
                               const SpectrumRecord& record, int pointCount, int markerFlag,
                               const ReaderSettings& settings, std::string& header);

// Writes outputPath holding only the copied header (see copyHeaderText). CopyHeader
// (spectrum/commands) writes it with the program's reader settings.
FileWriteResult writeHeaderCopy(const std::string& sourcePath, const std::string& outputPath, int twoTrace,
                                const SpectrumRecord& record, int pointCount, int markerFlag,
                                const ReaderSettings& settings);

// Saves the record's transient as a DAT file: the header of the record's source file
// (record.path) copied for the mode, in a walking mode followed by the walking-calibration
// block (beforeWalkingBlock, when given, is called just before it is written) and a marker
// line of its own, then the pointCount samples. Only a time-domain record of the program's own file type is
// saved; a ".Z" source is unpacked as the settings say. outputPath is replaced only when
// the whole file was written.
FileWriteResult saveTransientAsDat(const SpectrumRecord& record, const std::string& outputPath, int mode,
                                   const ReaderSettings& settings,
                                   const std::function<void(const SpectrumRecord&)>& beforeWalkingBlock = {});
