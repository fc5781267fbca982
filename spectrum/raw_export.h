#pragma once
// Whole spectra written for other programs: a CSV text with a small header and one x,y row
// per point, a raw float32 file of the samples, and a binary file of an m/z axis and the
// samples. The writers take a record and a path, write under a temporary name in the
// output's folder and rename the file into place, and return what happened with the text
// the user is to see. Numbers are written in the "C" locale; text lines end in CR LF.
#include <string>

#include "spectrum/file_write_result.h"
#include "spectrum/spectrum_record.h"

// Writes the CSV text of the record (format 0). The x column by domain: time in seconds for a
// transient, frequency in Hz for a spectrum, m/z for a spectrum read from a frequency file
// (through the record's calibration law; 100000.000000 where the law gives no m/z, as at
// frequency 0). A record with detect mode 2 writes its interleaved real and imaginary
// parts as pairs; domains 3, 4 and 5 get the two header lines only. Samples are multiplied
// by the scale factor of this format, 1.0.
FileWriteResult writeCsvSpectrum(const SpectrumRecord& record, const std::string& path);

// The samples times scale as little-endian float32, no header (format 1).
FileWriteResult writeRawSpectrum(const SpectrumRecord& record, const std::string& path, double scale);

// The binary XY file (format 2): int32 point count, four int32 zeros, the m/z of every
// point as float32 (100000.0 at point 0 and wherever the law gives no positive m/z), then
// the samples as float32.
FileWriteResult writeBinaryXY(const SpectrumRecord& record, const std::string& path);
// The name a binary XY file is written under: ".bin" appended unless the name ends in it
// (in any case).
std::string binaryXYFileName(const std::string& chosen);

// The placeholder wave file: four fixed texts ("RIFF", "WAVEfmt ", "fact", "data"; not a
// valid RIFF header) followed by the samples as float32.
FileWriteResult writeWaveFile(const SpectrumRecord& record, const std::string& path);

// Appends count float32 values to the file at path (created when missing); the file is
// replaced only once the old bytes and the new values were all written. 0, or -1.
int StoreNewData(const float* values, int count, const std::string& path);
