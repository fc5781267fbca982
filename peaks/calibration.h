#pragma once
// Calibration of the m/z axis against reference masses.
//
// Everything here works on plain data: the rows of the calibration table, the record's
// peaks, calibrants and walking regions. It knows no panel; what the user has to be told
// goes to the caller's ReportSink, and the texts it builds (reference-mass files, CSV
// exports, diagnostic trace lines) are handed back for the caller to write or print.
//
// The calibration law is m/z = A/f + B·|V|/f² (f the frequency in Hz, |V| the absolute
// trap-plate voltage); a walking calibration has one exact pair of terms per region
// between two neighbouring calibrants.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "spectrum/report_sink.h"
#include "spectrum/spectrum_record.h"

// ---------------------------------------------------------------- the calibration table

// One row of the calibration table, its 13 columns in order.
struct CalibrationRow {
    int number = 0;                 // 1 "Number": the peak's index in the peak list plus 1
    double frequency = 0.0;         // 2 "Frequency", Hz
    double theoretical = 0.0;       // 3 "Theoretical" m/z; 0 or -1.0 while none is assigned
    double measured = 0.0;          // 4 "Measured" m/z
    double errorPpm = 0.0;          // 5 "Error (ppm)"
    double scaledAbundance = 0.0;   // 6 "Scaled Abun"
    double relativeAbundance = 0.0; // 7 "Relative Abun", %
    double sn = 0.0;                // 8 "S/N"
    double calibratedMz1 = 0.0;     // 9 walking check value
    double calibratedMz2 = 0.0;     // 10 walking check value
    double ppqDifference = 0.0;     // 11 step between neighbouring walking laws, parts per 10^15
    double pairA = 0.0;             // 12 walking pair term A
    double pairB = 0.0;             // 13 walking pair term B
};
inline constexpr int kCalibrationTableColumns = 13;

// Magnetic field in tesla of a term A is A × kTeslaPerCalA (spectrum/calibration_law.h).
// The fit refuses a trap-plate voltage below this in magnitude.
inline constexpr double kFitMinimumTrapVoltage = 1e-08;
// The trap-plate entry of the calibration panel refuses a voltage below this.
inline constexpr double kEntryMinimumTrapVoltage = 1e-07;

// (calibrated − theoretical) / theoretical × 1 000 000.
double ppmError(double calibrated, double theoretical);

// ---------------------------------------------------------------- reference-mass files

// The longest part of a line of a reference-mass file that is read; the rest of a longer
// line is skipped, so it still counts as one line.
inline constexpr int kReferenceLineLimit = 255;
// First line of a reference-mass file written by the calibration panel.
inline constexpr std::string_view kReferenceFileHeader = "; Calibration file for ORVEX analysis";

struct ReferenceMasses {
    std::vector<double> masses; // accepted masses in file order, at most the caller's room
    int leftOut = 0;            // accepted masses beyond the room, not stored
    std::string refusal;        // why a file was not read, in the reader's words
};

// Caps of a reference-mass file: far above any list of reference masses.
inline constexpr std::size_t kReferenceFileLimit = std::size_t{16} << 20; // 16 MiB

// The title and the program's own text of a reference-mass file that cannot be read, and the
// title of what a read has to say of a file.
inline constexpr const char* kReferenceFileErrorTitle = "Calibration error";
inline constexpr const char* kReferenceFileRefusedText = "Could not open calibration data file";
inline constexpr const char* kReferenceFileNoteTitle = "Calibration file";
// "Could not open calibration data file\n<path>: <cause>".
std::string referenceFileRefusalText(const std::string& path, const std::string& cause);
// "No reference masses in <path>": a file read whole in which no line held a mass.
std::string noReferenceMassesText(const std::string& path);

// Reads the masses of a reference-mass file's text. A line (its first 255 characters) is
// ignored when it has fewer than 3 characters, begins with ";" or "[", does not begin with
// a number, or that number is not above 0 or not finite; otherwise the number at its start
// is the next mass. Lines end in LF, CR LF or CR. At most room masses are stored.
ReferenceMasses parseReferenceMasses(std::string_view text, int room);

// The same for a file on disk, read line by line (a large or binary file is read without
// holding it whole). Only a regular file of at most kReferenceFileLimit whose lines are at
// most os::kTextLineLimit (64 KiB) long is read. 0, or -1 when the file is not read (out then
// holds no mass, and out.refusal why: "Not a regular file", "The file is larger than 16 MiB",
// "A line is longer than 64 KiB" or the system's words).
int readReferenceMassFile(const std::string& path, int room, ReferenceMasses& out);

// The text the panel's Save writes: the header line, then one line per value "%f"
// (6 decimals); lines end with CR LF.
std::string referenceFileText(const std::vector<double>& theoreticals);
// Writes that text to path, replacing an existing file. 0, or -1 when it cannot be written
// (an existing file is then left as it was).
int writeReferenceMassFile(const std::string& path, const std::vector<double>& theoreticals);

// ---------------------------------------------------------------- matching

// Tolerance of the calibrant match for a reference mass: mass × limit × 1e-06 when units
// is not 0 (ppm), else limit itself (m/z). A distance lies within it when strictly smaller.
double matchTolerance(double mass, double limit, int units);

// For each reference mass, in order, the index of the candidate m/z nearest to it within
// its tolerance, the first on equal distances; -1 when none lies within it.
std::vector<int> matchReferenceMasses(const std::vector<double>& masses,
                                      const std::vector<double>& candidateMz, double limit, int units);

// The theoretical m/z a table row ends with: going through the masses in order, a mass m
// within the tolerance of m from measured replaces current when it lies strictly nearer to
// measured than current does. Returns the index of the mass taken, -1 when current stays.
int nearestReferenceMass(double measured, double current, const std::vector<double>& masses, double limit,
                         int units);

// Auto calibrate calibrates only when at least this many peaks of the list lie within the
// tolerance of a reference mass; otherwise it tells the user why, with this title and the
// text of autoCalibrationShortText.
inline constexpr int kAutoCalibrationMinimumPeaks = 2;
inline constexpr const char* kAutoCalibrationShortTitle = "Calibration error";
// "No peak lies" (matchedPeaks 0) or "Only 1 peak lies" (1), then " within <limit> ppm" (units
// not 0) or " Da", " of a reference mass of\n<referenceFile> (<n> masses).\nAt least 2 peaks
// must match for calibration." The limit in the shortest form ("%g"); "1 mass", "no masses".
std::string autoCalibrationShortText(std::string_view referenceFile, int massCount, double limit, int units,
                                     int matchedPeaks);

// ---------------------------------------------------------------- two-term fit

// Fits m/z = A/f + B·|V|/f² to the rows' Frequency and Theoretical by least squares on
// y = m·f against x = 1/f (all rows, table order): A the intercept, B the slope / |V|.
// 0 on success; otherwise -1 after a message to sink: |V| below kFitMinimumTrapVoltage
// "Trap Plate Voltage Error", a failed fit (fewer than two rows, one distinct frequency, a
// value that is not finite) "Calibration Error" / "Linear Fit Failed". a and b are written
// only on success.
int fitTwoTermCalibration(const std::vector<CalibrationRow>& rows, double trapVoltage, ReportSink& sink,
                          double& a, double& b);

// Writes Measured = (|V|·B / f + A) / f and its ppm error against Theoretical into every
// row; returns the RMS of the errors, sqrt(Σ error² / n) (0 for no rows).
double applyTwoTermToRows(std::vector<CalibrationRow>& rows, double a, double b, double trapVoltage);

// ---------------------------------------------------------------- calibrants

// -1, 0 or 1 as a's theoreticalMz is smaller than, equal to or greater than b's
// (CalibrantRecord pointers, in the manner of qsort).
int CompareCalibrants(const void* a, const void* b);
// The same for (value, row) pairs, by value.
struct MassIndexPair {
    double value = 0.0;
    int row = 0;
};
int MassIndexSort(const void* a, const void* b);
// Sorts the record's calibrants by CompareCalibrants.
void SortCalibrants(SpectrumRecord& record);

// Calibrants from the first count rows: peakIndex = Number, frequency, theoreticalMz;
// measuredMz 0.
std::vector<CalibrantRecord> calibrantsFromRows(const std::vector<CalibrationRow>& rows, int count);

// ---------------------------------------------------------------- walking calibration

// Terms of the law through (f1, m1) and (f2, m2):
// B = (m2·f2² − m1·f1·f2) / ((1 − f2/f1)·|V|), A = m1·f1 − |V|·B / f1.
// False (a and b untouched) when no finite pair of terms exists: equal or zero
// frequencies, |V| of 0, or a result that is not finite.
bool walkingPairTerms(double f1, double m1, double f2, double m2, double trapVoltage, double& a, double& b);

// The walking preview of Calculate: columns 9 to 11 of every row set to 0; with terms 2,
// for each row in table order Measured := Theoretical, Error := 0, and for rows r ≥ 2 the
// pair (row r − 1, row r): column 9 and 10 its law at the two frequencies, 12 and 13 its
// terms; for rows r ≥ 3 column 11 = |col 9 of r − col 10 of r − 1| / col 10 of r − 1 × 1e15.
// A pair without finite terms leaves its row's columns 9 to 13 at 0.
void walkingPreview(std::vector<CalibrationRow>& rows, int terms, double trapVoltage);

// The regions of a walking calibration from calibrants sorted by ascending theoretical m/z:
// region i spans calibrants i and i + 1 (count regions, which needs count + 1 calibrants);
// bounds are the calibrant frequencies except 1e99 above the first region and 0.1 below
// the last; terms 2; the signed trapVoltage. 0, or -1 (out untouched) when count < 1, there
// are too few calibrants, or a region has no finite terms.
int buildWalkingRegions(const std::vector<CalibrantRecord>& sortedCalibrants, int count, double trapVoltage,
                        std::vector<WalkingCalRegion>& out);

// Fills the first regions entries of record.walkRegions (allocated by the caller) from its
// sorted calibrants. 0, or -1 (regions untouched) as buildWalkingRegions.
int BuildWalkingCalibrationTable(SpectrumRecord& record, int regions);

// The calibration table after a walking apply: points rows, row i + 1 the first calibrant
// of region i, row regions + 1 the last region's second calibrant, rows beyond 0; Scaled
// Abun, Relative Abun and S/N from the peak the calibrant names (left 0 when the number
// names no peak of the record); column 10 of row i + 1 region i's law at its first
// frequency, column 9 (i ≥ 1) region i − 1's law there and column 11 the step between the
// two in parts per 10^15; the last point's row has the last region's law at its second
// frequency in column 9; columns 12 and 13 of row i + 2 region i's terms.
std::vector<CalibrationRow> walkingTableRows(const SpectrumRecord& record, int regions, int points);

// What Walking Cal Match finds in a record with regions: the calibrant points are
// freq1 of every region and freq2 of the last; for each the nearest peak within 0.1 ppm of
// the point's frequency (the first on ties) gives a row: Number, the peak's frequency,
// Theoretical = the point's region law at that frequency, Measured = the peak's m/z, Error
// = (Theoretical − Measured) / Theoretical × 1e6, the peak's abundances and S/N.
struct WalkingMatch {
    std::vector<CalibrationRow> rows; // one per point that found a peak
    std::vector<int> pointPeaks;      // per point, the index of the peak found, -1 for none
    int lastPointNumber = -1;         // Number of the peak of the last point, -1 for none
    double lastMz = -1.0;             // Theoretical of the last row, -1.0 when there is none
};
WalkingMatch matchWalkingCalibrants(const SpectrumRecord& record);

// Gives each region the Numbers of the peaks found for its own two points (0 where the
// point found none), so that a point without a peak moves no other region.
void renumberWalkingRegions(SpectrumRecord& record, const WalkingMatch& match);

// ---------------------------------------------------------------- texts

// The calibration table as CSV (lines end with CR LF): title, header, one line per row
// (with the walking columns when walking is set), and with walking set, record.walkTerms >
// 0 and more than one row, one line for each of the first rows − 1 regions of the record.
std::string calibrationTableCsv(const std::vector<CalibrationRow>& rows, bool walking,
                                const SpectrumRecord& record);

// The walking-calibration CSV of the record's regions.
std::string walkingCalibrationCsv(const SpectrumRecord& record);
// Where it is written: the data file's path with its extension replaced by ".csv"
// (appended when the name has none); empty for an empty path.
std::string walkingCsvPath(const std::string& dataPath);

// Writes text to path, replacing an existing file; 0, or -1 when it cannot be written.
int writeCalibrationText(const std::string& path, const std::string& text);

// The trace lines of A/B Recalculate: the terms of every pair of neighbouring peaks
// against the record's calA and calB, then a line with the largest |A delta| and |B delta|
// and each divided by calA / calB (zeros with fewer than two peaks).
std::string abRecalculateTrace(const SpectrumRecord& record);
