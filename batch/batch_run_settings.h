#pragma once
// The settings of one batch run over transient or frequency files, taken once when Process is
// pressed: every value the run reads, from the batch panel and, for what the panel does not
// show, from the program's settings of that moment. The run's workers and its commit read
// only this copy, so the run changes no setting of the program and a setting changed while
// it runs does not change it. The copy is also written beside the run's outputs, so that the
// values a run used can be read back afterwards.
#include <string>
#include <vector>

#include "batch/batch_options.h"
#include "spectrum/spectrum_options.h"
#include "transform/transform_options.h"

// The file of the settings, in the folder of the run's summary tables.
inline constexpr const char* kBatchSettingsFileName = "Batch Settings.txt";

struct BatchRunSettings {
    bool frequencyRun = false; // the run over frequency files (BATCHQFD); else over transients (BATCH)
    int fileType = 0;          // FILETYPE: 0 data files, 1 Odyssey, 4 Thermo RAW, 7 Zov
    int fileCount = 0;         // files in the list
    ReaderSettings reader;     // the readers' settings (".Z" containers, temporary folder)
    // The processing chain: Spectrum > Process Options, with BATCH's "Truncations",
    // "Zerofills", "Apodization" and "Baseline Correct" in place of that panel's (the
    // transient run only).
    ProcessingOptions processing;
    // The peak search: range, width, thresholds and windows of the panel (FPSTART, FPEND,
    // FPMINWIDTH, FPTHRESD, FPNOISETHRESD, FPRELATIVE, the notch tables, NOISEWIDTH,
    // SIGNOISE, FINDPEAKSIG); the thresholds in single precision, as the panel's run keeps them.
    BatchPickOptions pick;
    double scale = kDefaultBatchScale;    // BATCH "SCALE": the scaled abundances of the peak list
    int peakMode = 0;                     // FINDPEAKS + FINDPEAKSIG; 0 no peak picking
    int decimals = kDefaultBatchDecimals; // PRECISION, 0 .. kMaxBatchDecimals
    bool recalibrate = false;             // RECAL: presetA and presetB replace each file's terms
    double presetA = 0.0;
    double presetB = 0.0;
    bool autoCalibration = false;  // AUTOCAL
    double autoCalLimit = 0.0;     // the matching tolerance (AUTOCALMASSERRORLIMIT), > 0
    int autoCalUnits = 1;          // 1 ppm, 0 m/z (AUTOCALUNITS)
    bool maxTable = false;         // MAX
    int includeWindows = 0;        // INC_NOTCHNUM: windows of the maximum-peak table
    bool stats = false;            // STATS
    bool includeNoise = false;     // NOISE: the noise level of the S/N in the maximum-peak table
    bool includeFrequency = false; // FREQ
    bool quiet = false;            // SILENT
    std::string outputFolder;      // BATCHQFD: the folder chosen for the outputs; empty: beside each file
};

// The file's text: a title line, then one "label: value" line per setting under the labels
// the panels show, numbers in the "C" locale, lines ended by CR LF.
std::string batchRunSettingsText(const BatchRunSettings& settings);

// The label of an apodization value of the processing chain ("Hann"), or its number for a
// value the ring does not hold.
std::string batchApodizationLabel(int value);
