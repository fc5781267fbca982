#pragma once
// The calibration table CALIBRATE_TABLE of the calibration panel, and what fills it: the
// checked peaks of the peak list, reference-mass files and the matching of their masses.
//
// Rows are numbered from 1; column 1 holds integers, the others doubles (CalibrationRow of
// peaks/calibration.h names them). Panel values that go with the table: CALIBRATE_POINTS
// (number of calibrants), CALIBRATE_INPUT, CALIBRATE_ATERM, CALIBRATE_BTERM, CALIBRATE_TRAPS.
#include <string>
#include <vector>

#include "peaks/calibration.h"
#include "spectrum/spectrum_record.h"

// Room for masses of each caller of OpenCalFile.
inline constexpr int kCalibrationLoadRoom = 100;
inline constexpr int kKendrickReferenceRoom = 256;
inline constexpr int kAutoCalibrateRoom = 260;

// The rows of a table control of a panel (every column read; unreadable cells 0).
std::vector<CalibrationRow> readCalibrationRows(int panel, int table);
// Replaces the rows of the table with rows (all 13 columns written).
void writeCalibrationRows(int panel, int table, const std::vector<CalibrationRow>& rows);
// Writes all 13 columns of one existing row.
void writeCalibrationRow(int panel, int table, int row, const CalibrationRow& values);

// Calibration rows already built for record (a quick calibration from a series) shown as
// FillCalTableNew, the theoretical m/z and RemoveUnassignedCalPeaks leave the panel: the
// rows in the table, CALIBRATE_INPUT the measured m/z of the first checked peak (inputMz),
// the record's terms and trap voltage, the panel shown and CALIBRATE_POINTS the row count.
void showCalibrationRows(const std::vector<CalibrationRow>& rows, const SpectrumRecord& record,
                         double inputMz);

// A calibration made on a file no window shows (the last file a batch auto-calibration
// calibrated) left on the calibration panel: its rows (calibrated m/z and ppm errors), the
// terms A and B with the magnetic field, the trap-plate voltage, the RMS, CALIBRATE_INPUT
// inputMz and CALIBRATE_POINTS the row count; the panel shown. The rows name peaks of no list
// on screen.
void showCalibrationResult(const std::vector<CalibrationRow>& rows, double inputMz, double a, double b,
                           double trapVoltage, double rms);

// Asks for a reference-mass file ("Choose calibration reference file to use") and reads
// its masses into masses (at most room) with readReferenceMassesTold. 1, or -1: nothing
// chosen (no message) or the file not read. chosenPath, when given, receives the path of the
// file read; tellEmpty false leaves a file without a mass to the caller's own message.
int OpenCalFile(int& count, std::vector<double>& masses, int room, std::string* chosenPath = nullptr,
                bool tellEmpty = true);

// Reads the masses of the reference-mass file path into masses (at most room) and tells the
// user what there is to tell: a file that is not read ("Calibration error" /
// referenceFileRefusalText: "Could not open calibration data file", the file and the cause;
// -1, no masses), masses beyond room (how many were left out), and a file in which no line
// held a mass ("Calibration file" / noReferenceMassesText, unless tellEmpty is false: the
// caller tells it; 0 with no masses). 0 otherwise.
int readReferenceMassesTold(const std::string& path, int room, std::vector<double>& masses,
                            bool tellEmpty = true);

// Checks, for each reference mass, the row of PEAKLIST2_NUMBER whose peak (PEAKLIST_MZ
// position through the current record's calibration) lies nearest within the match
// tolerance. Returns 1.
int MatchTheo_toMeasured(int count, const std::vector<double>& masses);

// Auto calibrate of the peak list panel (the current list) on record, the current record:
// every row unchecked, a reference-mass file read (OpenCalFile, room for 260 masses), the
// row nearest to each mass within the tolerance checked (MatchTheo_toMeasured), then the
// table filled from them (FillCalTable, no theoretical m/z) and the masses assigned
// (AssignTheor_toCalPanel). With fewer than kAutoCalibrationMinimumPeaks rows matched, the
// message kAutoCalibrationShortTitle / autoCalibrationShortText (the file, the tolerance
// and the rows matched) and the table unchanged. 1 calibrated, 0 too few matches, -1 no
// file read.
int autoCalibratePeakList(int panel, SpectrumRecord& record);

// Fills the calibration table from the checked rows of PEAKLIST2_NUMBER of panel, values
// from the hidden peak columns; replace 0 appends. 1, or -1 after "Operator Error" with
// fewer than two checked rows (table unchanged).
int FillCalTable(int panel, int& count, int theoryFromMeasured, int replace);
// Replaces the table with the checked rows, values from record's peaks, and marks them as
// calibrants. 1, or -1 as FillCalTable (the marks stay).
int FillCalTableNew(int panel, int& count, int useTheoretical, int spare, SpectrumRecord& record);
// FillCalTableNew that counts the peaks already marked as calibrants.
int FillCalTable44(int panel, int& count, int useTheoretical, int spare, SpectrumRecord& record);

// Writes the nearest reference mass within tolerance into the Theoretical column of the
// first rows rows, marks the matched peaks of record as calibrants and numbers them.
// record is a copy whose peaks are the current record's own. Returns 1.
int AssignTheor_toCalPanel(int count, const std::vector<double>& masses, int rows, SpectrumRecord record);

// Sorts the rows by Measured, showing the empty table for a pause in between (5 s).
// Returns 0.
int SortPanelTable(int panel, int table);
// The pause of SortPanelTable, seconds; tests shorten it.
inline constexpr double kSortPanelTablePause = 5.0;
void setSortPanelTablePause(double seconds);
double sortPanelTablePause();

// Rebuilds record.calibrants from the first calibrantCount rows of the table. Returns 0.
int FillCalibrantsIntoSpectrum(SpectrumRecord& record, int panel, int table);

// Checks the list row of each table row's Number and traces it. Returns 0.
int UseCalTableToCheckPeakListTable(int tablePanel, int table, int listPanel, int list);
