#pragma once
// The File > "Save As ..." commands that write the current spectrum: the DAT copy of a
// transient ("Trevalon File" > "DAT File" and "NEW file no phasing no walking cal"), the
// CSV text, the raw float32 file and the binary XY file, and the wave-file placeholder that
// no menu item calls. They ask for the file, call the writers of spectrum/ and show the
// writers' messages. User-interface thread only.
#include <string>

#include "spectrum/file_write_result.h"
#include "spectrum/spectrum_record.h"

// Texts of the commands.
inline constexpr const char* kNoFileOpenText = "No file is currently opened.";
inline constexpr const char* kSaveDatDialogTitle = "Select file to save new ORVEX File";
inline constexpr const char* kSaveAsciiDialogTitle = "Save Spectrum as ASCII";
inline constexpr const char* kSaveBinaryDialogTitle = "Save Spectrum as Binary";
inline constexpr const char* kScaleFactorTitle = "Scale Factor";
inline constexpr const char* kScaleFactorText = "Type in the scale factor:";
inline constexpr const char* kScaleFactorStart = "1.0";
inline constexpr const char* kNotANumberText = "Not a number: %s";
inline constexpr const char* kFileExistsTitle = "File exists";
inline constexpr const char* kNotFrequencyDomainText =
    "Only a processed Frequency domain file can be processed.";
inline constexpr const char* kNotSedDataText = "Only ORVEX SED data can be processed.";

// Saves the transient of the slot at slotIndex as a DAT file: askFlag 0 asks for the name,
// otherwise path is the name. The record copy is not used: the slot's own record is saved.
// mode 0 or 1: the header with its marker, then the samples; 2, 4 and 6: the header
// without its marker, the walking-calibration block (after the recall panel), then the
// samples. Refusals and failures are shown as messages.
void SaveasORVEX(int askFlag, const std::string& path, const SpectrumRecord& recordCopy, int slotIndex,
                 int mode);

// File > Save As > "Trevalon SED File": saves the float64 SED set of gPhaseSlot as an FTD
// file. The current record must be a processed frequency-domain record of the program's own
// file type holding SED data; the header states its point count, the blocks are the
// gPhaseSlot record's halves. A set whose phase window is closed or holds no float64 halves
// is refused and nothing is written.
void SaveasORVEX_SEDFT();

// Writes outputPath holding only the header of sourcePath copied for a record of
// pointCount samples (writeHeaderCopy, with the program's reader settings).
FileWriteResult CopyHeader(const std::string& sourcePath, const std::string& outputPath, int twoTrace,
                           const SpectrumRecord& record, int pointCount, int markerFlag);

// Reads a scale-factor answer: a finite number, blanks around it allowed, nothing else.
// False (scale unchanged) for an empty answer, other text or an overflowing number.
bool readScaleFactor(const std::string& answer, double& scale);

// Writes the whole current spectrum: format 0 the CSV text (pathGiven 1: to path, without
// a dialog), 1 the raw float32 file (after the scale-factor prompt, which starts at "1.0";
// an answer that is not a finite number is reported and writes nothing), 2 the binary XY
// file (".bin" appended; an existing file is replaced only after Yes). A cancelled dialog
// or prompt writes nothing.
void SaveRawSpectrum(int pathGiven, const std::string& path, int format);

// Asks for a file and writes the current spectrum as the placeholder wave file. 0, or -1
// when nothing was written.
int SaveWaveFileFormat();
