#pragma once
// The plain frequency-file writer: a QFD file (version 1.1) of a whole spectrum given as bare
// values, without a zoom window, truncation or zero-fill lines, calibration beyond the two
// terms and trap voltage, or phase terms (all written as 0).
#include <string>

// Writes outputPath: "Trevalon Frequency Datafile v1.1", the header of the file at sourcePath
// between "Begin Original DAT Header Information" and "End Original DAT Header Information"
// (copied by CopyExperimentScript with copyOption as its flag; nothing when the source cannot
// be read), "Phased Data Parameters", the data count, bandwidth, Hz per point (bandwidth /
// pointCount), the two calibration terms aTerm and bTerm, the trap voltage, zero phase terms
// and "Phased: 0", the "Data:" marker, then the pointCount samples as little-endian float32.
// Text lines end in CR LF. The file is written under a temporary name and renamed into place,
// so a failed write leaves an existing file as it was, and an outputPath naming the source
// itself is refused. Returns 0 when every sample was written, -1 otherwise.
int StoreQFDFileSimple(const std::string& sourcePath, const std::string& outputPath, int pointCount,
                       double bandwidth, double aTerm, double bTerm, double trapVoltage, const float* samples,
                       int copyOption);
