#pragma once
// The batch form of the peak-list file (".pks"), written beside each data file of a batch
// run: six header lines (peak count and search range, ion mode, thresholds, detection time,
// centre of mass, column header), then one row per peak. Lines end in CR LF; numbers are
// written in the "C" locale.
#include <string>
#include <string_view>
#include <vector>

#include "batch/batch_options.h"
#include "spectrum/spectrum_record.h"

// The column after the frequency.
enum class BatchExtraColumn {
    None,
    Sn,       // the peaks' S/N ("SN")
    Baseline, // the peaks' baseline ("Baseline")
};

// The extra column of a run's plain peak list: the baseline where the run asks for it (an
// Odyssey run has none), else the S/N where it asks for that; a mass list (a Thermo scan) has
// none.
inline BatchExtraColumn batchListColumn(bool massList, bool odysseyRun, bool baselineOption, bool snOption) {
    if (massList)
        return BatchExtraColumn::None;
    if (!odysseyRun && baselineOption)
        return BatchExtraColumn::Baseline;
    return snOption ? BatchExtraColumn::Sn : BatchExtraColumn::None;
}

// Name of the peak list of a data file: the last "." of the file name becomes "_", then
// ".pks"; a name without "." gets ".pks". For vendor RAW files (file type 4) the scan
// number scanIndex + 1 follows with at least four digits ("x_raw_0012.pks"). Own and
// Odyssey files (types 0 and 1) are named alike; any other type has no peak list (empty).
std::string batchPeakListPath(const std::string& dataPath, int fileType, int scanIndex);
// The name without the file-type rule: the auto-calibrated list of any data file.
std::string autoCalPeakListPath(const std::string& dataPath);
// The name an auto-calibrated file goes by, in its list's name and its summary rows: the data
// file's path, or for a Thermo scan (file type 4) its plain list's name without ".pks", which
// carries the scan.
std::string autoCalDataName(const std::string& dataPath, int fileType, int scanIndex);

// The file of the record's peaks (position = m/z): rows from the last peak to the first, or,
// for a mass list (domain 5), from the first to the last without the extra column.
std::string batchPeakListText(const SpectrumRecord& record, const BatchPeakListOptions& options,
                              BatchExtraColumn column);

// The file of an auto-calibrated record: row i pairs apexPositions[i] (the vertex index,
// converted to m/z with the record's calibration) with peak n-1-i of the record (n the
// smaller of the two counts).
std::string autoCalPeakListText(const SpectrumRecord& record, const std::vector<double>& apexPositions,
                                const BatchPeakListOptions& options);

// Writes text to path through the atomic writer, never over the data file dataPath.
// Returns 0, or -1 with the system's cause in cause.
int writeBatchPeakList(const std::string& path, std::string_view text, const std::string& dataPath,
                       std::string& cause);
