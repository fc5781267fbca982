#pragma once
// Transients stored as tables of little-endian float32 values (the Zov file, with a header
// of five values, and the headerless Dolvet table of five values a row), and the
// two-column text of a standing time-of-flight run. The point count and the kind of data
// wanted come from the user (the UPDATECAL dialog, a prompt for the bin width); these
// functions take the answers as arguments. Every count is checked against what the file
// holds before anything is allocated or read; refusals go to the sink as
// kFileInputErrorTitle messages.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "spectrum/report_sink.h"
#include "spectrum/spectrum_record.h"

// The Datacount ring's point counts, in the ring's order.
inline constexpr std::array<std::int32_t, 7> kZovPointCounts = {65536,   131072,  262144, 524288,
                                                                1048576, 2097152, 4194304};

// The Display ring's values.
inline constexpr int kZovDisplayAbsorbance = 0;
inline constexpr int kZovDisplayPhase = 1;
inline constexpr int kZovDisplayMagnitude = 3;
inline constexpr int kZovDisplayDispersion = 4;
inline constexpr int kZovDisplayTimeDomain = 5;

// Bytes of the Zov header: point count, sample interval (s), values per row, two unused.
inline constexpr std::int64_t kZovHeaderBytes = 20;

struct ZovHeader {
    double pointCount = 0.0;       // first header value as stored
    double interval = 0.0;         // sample interval, s
    double bandwidth = 0.0;        // 0.5 / interval, Hz
    std::int32_t valuesPerRow = 5; // third value rounded down; 0 means 5
    std::int64_t dataBytes = 0;    // bytes of the file after the header
};

// Reads the header of the Zov file at path. -1 without a message when the file cannot be
// opened; -2 after a message when the header is not one: shorter than 20 bytes, an interval
// that is not a positive number, or fewer than 2 values per row (the sample is value 1 of
// each row). 0 otherwise.
int readZovHeader(const std::string& path, ZovHeader& header, ReportSink& sink);

// The Datacount entry (0-based) whose value equals the count rounded; the first entry when
// none does.
int zovCountEntry(double pointCount);

// Reads count rows of the Zov file after its header into the record: pointCount = count,
// bandwidth from the header, samples zeroed and, when display is kZovDisplayTimeDomain,
// value 1 of each row; nothing else of the record changes. -1 after a
// message when the file holds fewer than count rows (the record is then left as it was),
// or cannot be opened any more.
int readZovSamples(const std::string& path, const ZovHeader& header, std::int32_t count, int display,
                   SpectrumRecord& record, ReportSink& sink);

// Adds value 1 of each of count rows of a further Zov file (after its own five header
// values, valuesPerRow values a row) to sums. -1 after a message when the file cannot be
// opened or holds fewer rows; sums are then left as they were.
int addZovRows(const std::string& path, std::int32_t count, std::int32_t valuesPerRow,
               std::vector<double>& sums, ReportSink& sink);

// Reads count rows of five float32 values of a headerless Dolvet table into the record:
// samples by display (absorbance value 2, phase atan(value 3 / value 2), magnitude value 4,
// dispersion value 3, time domain nothing), bandwidth = value 0 of the last row,
// pointCount = count. -1 after a message when the file cannot be opened or holds fewer
// rows (the record is then left as it was).
int readDolvetTable(const std::string& path, std::int32_t count, int display, SpectrumRecord& record,
                    ReportSink& sink);

// One line of a standing time-of-flight text file: x, and the integer count after the
// first blank.
struct TofPoint {
    double x = 0.0;
    double count = 0.0;
};

// Reads the lines of a standing time-of-flight file (lines without a blank count 0). Only a
// regular file of at most os::kDataListLimit (256 MiB) with lines of at most 64 KiB is read.
// -1 after a message (kFileInputErrorTitle) when it is not: "Could not read the file <path>:
// <cause>"; or when no line begins with a number: noTofPointsText. points is then unchanged.
int readStandingTofLines(const std::string& path, std::vector<TofPoint>& points, ReportSink& sink);
// "No time-of-flight points in <path>".
std::string noTofPointsText(const std::string& path);

// Most bins a binned time-of-flight record may have (their count comes from an x value of
// the file, not from its size, so it is bounded on its own).
inline constexpr std::int64_t kMaxTofBins = std::int64_t{1} << 22;

// Puts the points into the record, domain 3: with 0 < width < 100 summed into bins of that
// width (pointCount = last x / width rounded up, plus 1; bin k at x = k * width; points of
// negative x left out), otherwise one point each. -1 after a message when the bins would be
// more than kMaxTofBins, or the points more than the readers' kMaxPointCount (the record is
// then left as it was).
int fillStandingTof(const std::vector<TofPoint>& points, double width, SpectrumRecord& record,
                    ReportSink& sink);
