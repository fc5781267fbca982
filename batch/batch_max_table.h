#pragma once
// The maximum-peak table of a batch run: per file the most abundant peak of each include
// window, one CSV row per file, and per group of files (by name) the mean and standard
// deviation of each window's m/z, S/N and frequency. Lines end with "\n"; numbers are written
// in the "C" locale.
#include <string>
#include <vector>

#include "batch/batch_options.h"
#include "spectrum/peak_record.h"

// What the table holds.
struct BatchMaxTableOptions {
    int windows = 1;        // include windows, >= 1
    bool sn = false;        // S/N columns
    bool frequency = false; // frequency columns (only with sn)
    bool noise = false;     // noise-level columns, each after its window's S/N (only with sn)
};

// The most abundant peak of one window; abundance -1 and the rest 0 for a window without one.
struct MaxPeakWindow {
    double abundance = -1.0;
    double mz = 0.0;
    double start = 0.0;
    double end = 0.0;
    double sn = 0.0;
    double frequency = 0.0;
    double noise = 0.0; // the noise level the peak's S/N was taken against, abundance units
};

// The maxima of each window over peaks whose m/z (the mz argument, one per peak) lies in
// [start, end]; strictly larger abundances win, so the first of equal peaks stays. noise
// holds each peak's noise level (BatchPeak::noiseLevel); a peak without one counts 0.
std::vector<MaxPeakWindow> batchWindowMaxima(const std::vector<PeakRecord>& peaks,
                                             const std::vector<double>& mz,
                                             const std::vector<BatchNotch>& windows,
                                             const std::vector<double>& noise = {});

std::string maxTableHeader(const BatchMaxTableOptions& options);
// The row of a file (path first).
std::string maxTableRow(const std::string& path, const std::vector<MaxPeakWindow>& maxima,
                        const BatchMaxTableOptions& options);

// Group of a path: the path up to its last "_" when the file name holds one, else the path.
std::string batchFileGroupName(const std::string& path);

// One group of the statistics: its name, its member count in the list, and per member that
// produced values the values of each window (member-major).
struct FileGroupStats {
    std::string name;
    int members = 0;
    std::vector<std::vector<MaxPeakWindow>> values; // one entry per member with values
};

// The groups of a list in order of their first file.
std::vector<FileGroupStats> batchFileGroups(const std::vector<std::string>& paths);
// Index of the group of path, -1 when none.
int batchFileGroupIndex(const std::vector<FileGroupStats>& groups, const std::string& path);

// The statistics block: an empty line, the group header and one row per group (means and
// sample standard deviations over the members with values; 0 for none or one).
std::string maxTableStatistics(const std::vector<FileGroupStats>& groups,
                               const BatchMaxTableOptions& options);
