#pragma once
// The peak-list file (".pks"): a header with the search range, the ion mode, the
// thresholds and the centre of mass, then one row per peak of the record, each line
// ending in CR LF, numbers in the "C" locale.
#include <string>
#include <vector>

#include "spectrum/spectrum_record.h"

// What the file shows besides the record: the caller takes it from its settings and panels.
struct PeakListFileFormat {
    double searchStart = 0.0; // m/z range of the header line
    double searchEnd = 0.0;
    int mzDecimals = 0; // decimals of the m/z, abundance and frequency columns (0 to 15)
    int abundanceDecimals = 0;
    int frequencyDecimals = 0;
    // Vendor RAW spectra only (kFileTypeThermoRaw): their rows take the m/z each peak's list
    // shows (listedMz[i], the record's m/z for a peak past its end), the peak height in
    // percent of referenceMaximum, the abundance times scaleFactor, and fixed resolving
    // power, frequency and S/N.
    std::vector<double> listedMz;
    double referenceMaximum = 0.0;
    double scaleFactor = 1.0;
};

// The bytes of the file for the record's peaks; withSn selects the form with the S/N column.
std::string peakListFileText(const SpectrumRecord& record, bool withSn, const PeakListFileFormat& format);

// Writes that file to path, replacing an existing file. Returns 0, or -1 when the file
// cannot be written or path names the record's own data file (nothing is changed then).
int writePeakListFile(const std::string& path, const SpectrumRecord& record, bool withSn,
                      const PeakListFileFormat& format);

// The name of the peak list saved next to a data file: the data file's name with its
// extension replaced by ".pks" (".pks" appended when it has none); empty for an empty path.
std::string peakListPathBesideData(const std::string& dataPath);
