#pragma once
// Scans of Thermo RAW files, read through the RAW-file reader interface of platform/rawfile:
// the mass list of one scan becomes a record of domain 5 with explicit m/z values, and the
// scan's noise packets give every point a baseline, a noise level and a signal-to-noise
// ratio. Messages go to the caller's sink.
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "spectrum/report_sink.h"
#include "spectrum/spectrum_record.h"

inline constexpr const char* kRawFileErrorTitle = "Thermo RAW File Error";
inline constexpr const char* kRawNoReaderText =
    "Thermo RAW files cannot be read: this program has no vendor RAW reader on this system.";
inline constexpr const char* kRawNotReadText = "The RAW file cannot be read.";
inline constexpr const char* kRawEmptyScanText = "The scan holds no data points.";
inline constexpr const char* kScanPromptTitle =
    "Xcalibur RAW file contains Multple Files : Please Select One";
inline constexpr const char* kScanPromptText = "This file contains %i files. Please choose one";
inline constexpr int kScanPromptLength = 6;
inline constexpr const char* kNoSuchScanTitle = "Scan Number sleceted does not exist";
inline constexpr const char* kNoSuchScanText = "Scan 1 was chosen instead.";

// Asks which scan to read of a file whose last scan is lastScan: the answer as the user
// typed it, or nothing when the question was cancelled.
using ScanPrompt = std::function<std::optional<std::string>(int lastScan)>;

// Reads one scan of the RAW file into the record: resets it to the acquisition defaults,
// sets domain 5, pointCount n and the arrays xData, samples, baselineArray, noiseArray and
// snArray. A scan of 0 asks through prompt when the file holds more than one scan (an answer
// outside 1 .. last gives scan 1 after a message; a cancelled question reads nothing). A
// scan without noise packets (or with an array of the wrong shape) gets baseline, noise and
// S/N 0. The caller sets fileType 4. 0, or -1 (after a message unless the question was
// cancelled) when there is no RAW reader, the file cannot be read or the scan holds no points.
int readXcaliburData(const std::string& path, SpectrumRecord& record, int scan, const ScanPrompt& prompt,
                     ReportSink& sink);

// The number of the last scan of the RAW file; 0 when it cannot be read.
int GetNumberFilesinRaw(const std::string& path);

// The noise packets of a scan, as interpolated onto the points.
struct NoisePackets {
    std::span<const double> mz;    // ascending
    std::span<const double> noise; // (noise - baseline) / 3
    std::span<const double> baseline;
};

// Fills baseline, noise and S/N of every point (x ascending) from the packets: linear in
// m/z between the two packets around a point, the first packet's values below it, the
// last packet's above it. Without packets all three are 0.
void interpolateNoisePackets(std::span<const double> x, std::span<const float> intensity,
                             const NoisePackets& packets, std::span<float> baseline, std::span<float> noise,
                             std::span<float> sn);
