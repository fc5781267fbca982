#pragma once
// Kendrick analysis: splits a peak list into the odd and even Kendrick blocks, grows CH2
// homologous series in each block, sorts the blocks by series and builds the series
// tables; plus the plain data behind the Kendrick list, the Kendrick table, the Kendrick
// panel's searches and labels, and the text of the Kendrick report.
//
// Everything here works on records, spans and plain values and knows no panel, so the
// panel commands and a batch worker run the same code. The commands read their settings
// from the panels, put the rows built here into the list and the table (adding the list's
// column codes themselves) and write the report text to the file the user chose.
//
// Conventions: Kendrick mass KM = m/z / 1.0011177; nominal Kendrick mass = KM rounded to
// the nearest integer, halves away from zero; KMD in milli-units = nearest integer to
// (nominal - KM) x 1000; Z* = (nominal mod 14) - 14, from -14 to -1; a peak belongs to
// the odd block when floor(KM) is odd, else to the even block. Values that are not numbers
// or lie beyond the 32-bit range turn into 0 (NaN) or the nearest 32-bit value, never into
// undefined conversions.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formula/formula_options.h"
#include "spectrum/kendrick_record.h"
#include "spectrum/peak_record.h"
#include "spectrum/spectrum_record.h"

// ---------------------------------------------------------------- constants

inline constexpr double kKendrickFactor = 1.0011177;          // m/z / factor = Kendrick mass
inline constexpr double kKendrickUnassignedPpmError = 1000.0; // ppmError of an unassigned record

// The trace line the commands write when the blocks cannot be allocated.
inline constexpr std::string_view kKendrickAllocationErrorText =
    "Error: Kendrick Array memory could not be allocated.";

// ---------------------------------------------------------------- settings

// How the series are grown: KendrickSettings (formula/formula_options.h).

// ---------------------------------------------------------------- conventions

// Nearest integer, halves away from zero; NaN gives 0, values beyond int32 the nearest bound.
std::int32_t kendrickRoundNearest(double value);
// m/z / 1.0011177.
double kendrickMass(double mz);
// Nominal Kendrick mass: kendrickRoundNearest(kendrickMass(mz)).
std::int32_t kendrickNominalMass(double mz);
// KMD in milli-units: nearest integer to (nominal - KM) x 1000.
std::int32_t kendrickKmdMilli(double mz);
// Z* of a nominal Kendrick mass: (nominal mod 14) - 14, always from -14 to -1.
std::int32_t kendrickZStar(std::int32_t nominal);
// True when floor(kendrickMass(mz)) is odd. A value that is not finite counts as odd.
bool kendrickIsOdd(double mz);
// The record of one peak after the fill: the peak's m/z, abundances, resolving power, S/N
// and frequency, the Kendrick values, series -1, theoreticalMz -1.0, ppmError 1000.0,
// everything else zero or empty.
KendrickRecord makeKendrickRecord(const PeakRecord& peak, std::int32_t peakIndex);

// ---------------------------------------------------------------- the analysis

// Entry j of a series table (j < K) is the index of the first record of series j in its
// sorted block; entry K is the index of the block's last record (n - 1). An empty block
// has the table {0, -1} (K = 1) and no series.
using KendrickSeriesTable = std::vector<std::int32_t>;

// Records [first, end) of series j of a sorted block, read from its series table; an
// empty range for a j outside the table.
struct KendrickSeriesRange {
    std::int32_t first = 0;
    std::int32_t end = 0; // one past the last record
};
KendrickSeriesRange kendrickSeriesRange(const KendrickSeriesTable& table, std::int32_t series);

// The complete result of one analysis, built without touching a record or a global.
struct KendrickResult {
    sig::Array<KendrickRecord> even; // sorted by series, then m/z
    sig::Array<KendrickRecord> odd;
    KendrickSeriesTable evenSeriesStart{0, -1};
    KendrickSeriesTable oddSeriesStart{0, -1};
    std::int32_t evenSeriesCount = 0; // series of the even block (grown, then single peaks)
    std::int32_t oddSeriesCount = 0;
};

// The analysis of a peak list: fill (in ascending m/z; equal m/z keep list order; peaks
// whose m/z is not finite come last), growth, sort by compar1 and series tables. Every
// record keeps the index of its peak in `peaks`. Records that no series took (abundance 0,
// negative or NaN, m/z not finite) each become a series of their own, numbered after the
// grown series in block order. Returns 0, or -1 when the blocks cannot be allocated
// (result left as it was).
int analyseKendrick(std::span<const PeakRecord> peaks, const KendrickSettings& settings,
                    KendrickResult& result);

// The series tables and counts of a record's two blocks, as the analysis returns them (see
// KendrickResult). The commands keep them in the series globals of program/formula_state.h.
struct KendrickSeries {
    KendrickSeriesTable evenSeriesStart{0, -1};
    KendrickSeriesTable oddSeriesStart{0, -1};
    std::int32_t evenSeriesCount = 0;
    std::int32_t oddSeriesCount = 0;
};

// Runs analyseKendrick on the record's peak list (its first peakCount peaks) and installs
// the result: the record's kendrickEven/kendrickOdd and their counts; the series tables
// and counts go to `series`. Returns 0, or -1 when the blocks cannot be allocated; then
// the record's blocks and counts and `series` stay as they were. (The command of the same
// name, formula/commands/kendrick_commands.h, keeps the series in the program's state.)
int runKendrickAnalysis(SpectrumRecord& record, const KendrickSettings& settings, KendrickSeries& series);

// ---------------------------------------------------------------- steps on a record

// The growth on blocks that are already in ascending m/z (finite m/z first): each block's
// pool is its positive abundances; series are seeded from the largest pool value (the
// lower index on equal values) until none is left, then every record still at -1 gets a
// series of its own. Returns the number of series of the block.
std::int32_t growKendrickSeries(std::span<KendrickRecord> block, const KendrickSettings& settings);

// Grows one series q from record `seed` of a block in ascending m/z: the downward walk,
// then the upward walk, in CH2 steps within the ppm tolerance, choosing per step the
// unassigned candidate inside the abundance window, else the nearer to the target m/z.
// Every record that becomes a step's choice gets series q and pool value 0. pool has one
// value per record of the block.
void growOneKendrickSeries(std::span<KendrickRecord> block, std::span<double> pool, std::int32_t seed,
                           std::int32_t series, const KendrickSettings& settings);

// The record forms of the above: growth of the record's even block, then its odd block
// (kendrickEvenCount / kendrickOddCount records), setting the series counts of `series`
// (its tables stay). SortKendrick2 (formula/commands/kendrick_commands.h) is this with
// the program's series counts.
void growKendrickRecord(SpectrumRecord& record, const KendrickSettings& settings, KendrickSeries& series);
// One series of the record's even (odd) block; pool holds kendrickEvenCount
// (kendrickOddCount) values.
void AssignKendrickEven(SpectrumRecord& record, std::span<double> pool, std::int32_t seed,
                        std::int32_t series, double tolerancePpm, double upperFraction, double lowerFraction,
                        double ch2Step = kKendrickCh2Step);
void AssignKendrickOdd(SpectrumRecord& record, std::span<double> pool, std::int32_t seed, std::int32_t series,
                       double tolerancePpm, double upperFraction, double lowerFraction,
                       double ch2Step = kKendrickCh2Step);

// Order of a sorted block: series ascending, then m/z ascending (finite before not
// finite), then peakIndex. Three-way: negative, 0 or positive.
int compar1(const KendrickRecord& a, const KendrickRecord& b);
// Sorts a block in compar1 order.
void sortKendrickBlock(std::span<KendrickRecord> block);

// The series table of a sorted block (see KendrickSeriesTable).
KendrickSeriesTable kendrickSeriesTable(std::span<const KendrickRecord> sortedBlock);
// Sets the series tables of `series` from the record's sorted blocks (its counts stay).
// Set_KMD_series_by_flag (formula/commands/kendrick_commands.h) is this with the
// program's series tables.
void setKendrickSeriesTables(const SpectrumRecord& record, KendrickSeries& series);

// ---------------------------------------------------------------- the Kendrick table (KENDRICK2_TABLE)

// The values of one table row; columns 11 to 13 and 16 stay empty and are not here.
struct KendrickTableRow {
    std::int32_t number = 0;         // 1 "Number": position within the block, from 1
    double mz = 0.0;                 // 2 "m/z"
    double relAbundance = 0.0;       // 3 "Relative Abundance"
    double resolvingPower = 0.0;     // 4 "RP"
    double kendrickMass = 0.0;       // 5 "Kendrick Mass"
    std::int32_t nominalMass = 0;    // 6 "Nom Kendrick": nearest integer to column 5
    std::int32_t oddEven = 0;        // 7 "Odd/Even": 1 odd block, 0 even block
    std::int32_t zStar = 0;          // 8 "Nom Z"
    std::int32_t kmdMilli = 0;       // 9 "KMD"
    std::int32_t series = 0;         // 10 "Group Fit"
    std::int32_t peaklistNumber = 0; // 14 "Peaklist Num": peakIndex + 1
    double sn = 0.0;                 // 15 "S/N"
};
inline constexpr int kKendrickTableColumns = 16;

// One row per record, the odd block first, each block in array order.
std::vector<KendrickTableRow> kendrickTableRows(const SpectrumRecord& record);

// One decoration of the filled table, listed from the bottom of the table to the top so
// that applying them in order keeps every row number valid. row is the 1-based table row
// of the lower row of a neighbouring pair, counted before any insertion.
struct KendrickTableMark {
    std::int32_t row = 0;
    // true: insert an empty row before `row`, black background over all columns, height
    // 25 (where "Number" falls: the boundary of the blocks); false: give `row` the height 55
    // (where "Group Fit" changes).
    bool divider = false;
};
inline constexpr int kKendrickDividerRowHeight = 25;
inline constexpr int kKendrickSeriesRowHeight = 55;
std::vector<KendrickTableMark> kendrickTableMarks(std::span<const KendrickTableRow> rows);

// ---------------------------------------------------------------- the Kendrick list (KENDRICK_NUMBER)

// Pixel positions of the nine centred columns of a record line.
inline constexpr std::array<int, 9> kKendrickListColumns = {18, 80, 145, 220, 280, 325, 370, 422, 465};
inline constexpr std::size_t kKendrickAsteriskCount = 107;

// One line of the list. A record line has nine field texts, to be preceded each by the
// centred column code of kKendrickListColumns[i]; a blank line has empty text; the
// asterisk line's text is 107 "*".
struct KendrickListLine {
    enum class Kind { Record, Blank, Asterisks };
    Kind kind = Kind::Record;
    std::int32_t value = 0; // record: peakIndex; blank: peakIndex of the record above; asterisks: 0
    std::array<std::string, 9> fields; // record only: number, m/z (mzDecimals), rel. abundance
                                       // (4), Kendrick mass (4), nominal, odd/even, Z*, KMD, series
};
// The lines of the list: odd block, blank lines between series (also across the asterisk
// line), the asterisk line when the odd block has records, then the even block.
// mzDecimals is clamped to 0..15.
std::vector<KendrickListLine> kendrickListLines(const SpectrumRecord& record, int mzDecimals);
// The text of a line with the given column codes (codes[i] goes before field i); blank:
// empty; asterisks: 107 "*".
std::string kendrickListLineText(const KendrickListLine& line, const std::array<std::string, 9>& codes);

// ---------------------------------------------------------------- panel helpers

// Layout of the Kendrick panel for a height h (size event).
struct KendrickPanelLayout {
    int width = 864;
    int height = 497;         // h, at least 497
    int visibleLines = 27;    // 27 up to 497 pixels, floor((h - 123) / 13.5) above
    int bottomButtonsTop = 0; // h - 35: CLOSE, SAVE, CALIBRATE, ACALIBRATE, FORMULA_CALCULATOR,
                              // LOCATE, STRING, K_SEARCH
    int labelButtonsTop = 0;  // h - 72: LABEL, KILL_LABEL, CHECKFORMULA, SEARCHED
    int displaysTop = 0;      // h - 68: RMS, RMS_OUTLIER, PERCENT, PERCENT2
};
KendrickPanelLayout kendrickPanelLayout(int height);

// The table search: index of the first line after `searchedIndex` (-1: from the top)
// whose text contains pattern without regard to ASCII case, or -1 when none.
int kendrickFindLine(std::span<const std::string> lines, std::string_view pattern, int searchedIndex);

// What the Label command draws for a record.
struct KendrickLabelStyle {
    std::string caption;
    int red = 0, green = 0, blue = 0;
    int offsetX = 10; // pixels to the right
    int offsetY = 0;  // pixels up: 10 for odd records, 0 for even ones
};
KendrickLabelStyle kendrickLabelStyle(const KendrickRecord& record, bool odd);

// One row of the list as the series searches read it. Data rows: text not empty and
// without "*"; their series, relative abundance and m/z are read from the row's text.
struct KendrickSearchRow {
    bool data = false;
    std::int32_t series = 0;
    float relAbundance = 0.0f;
    float mz = 0.0f;
};

// The m/z window of Find/Next Abund: on when low > 1.0 and high > low.
bool kendrickMassWindowOn(double low, double high);

// Find Abund Kendrick (nextMax false) and Next Abund Kendrick (nextMax true, only sums
// strictly below currentSum): the run of data rows of one series with the largest summed
// relative abundance (inside the window when it is on, limits included) among the runs of
// at least minSeries members; ties keep the earlier run. No run qualifies: sum 0, series 0,
// start row 0.
struct KendrickAbundResult {
    double sum = 0.0;
    std::int32_t series = 0;
    std::int32_t startRow = 0; // first row of the run, or its first row inside the window
};
KendrickAbundResult findAbundKendrick(std::span<const KendrickSearchRow> rows, std::int32_t minSeries,
                                      bool windowOn, double low, double high, bool nextMax,
                                      double currentSum);

// The rows of the series block holding `row` (a double-click): every data row up and
// down until a non-data row or an end, in ascending order; on a non-data row just that
// row. Empty for a row outside the list.
std::vector<std::int32_t> kendrickSeriesBlockRows(std::span<const KendrickSearchRow> rows, std::int32_t row);

// The rows that CheckSelectKendrickPeaks checks from startRow with the window [low, high]:
// walking down from startRow, every data row of the start row's series whose m/z lies in
// the window (limits included); any other data row ends the walk when its m/z is at or
// above low and is passed over when below; non-data rows are passed over. Empty for a
// start row outside the list or not a data row.
std::vector<std::int32_t> kendrickWindowRows(std::span<const KendrickSearchRow> rows, std::int32_t startRow,
                                             double low, double high);

// ---------------------------------------------------------------- the Kendrick report

enum KendrickReportLayout : int {
    kKendrickReportAbsolute = 0,
    kKendrickReportRelative = 1,
    kKendrickReportCalibration = 2
};

// What the report takes besides the record; the caller fills it from the peak-search
// settings and the peak-list panel.
struct KendrickReportInputs {
    double searchStart = 0.0; // gPeakSearchStart, gPeakSearchEnd (single precision values)
    double searchEnd = 0.0;
    double noiseThreshold = 0.0; // gPeakNoiseThreshold
    double relThreshold = 0.0;   // gPeakRelThreshold
    int mzDecimals = 4;          // ANALYZE_PRECISIONMZ, clamped to 0..15
    // Peak widths in m/z by peak index (the peak list's hidden RP column) while the peak
    // list is open; resolving power = mz / width. Empty: the record's own resolvingPower.
    std::vector<double> peakWidths;
};

// Nominal mass of the report: the Kendrick mass rounded up (ceiling); 0 for NaN.
std::int64_t kendrickReportNominal(double kendrickMass);

// The whole report, every line ended by CR LF.
std::string kendrickReportText(const SpectrumRecord& record, int layout, const KendrickReportInputs& inputs);

// The file name of the naming modes other than 0: the source path with its last four
// characters replaced by "_preprocessed.csv" (1), "_processed.csv" (2), "_save3.csv" (3),
// or removed (other modes).
std::string kendrickReportPathForMode(const std::string& sourcePath, int namingMode);
