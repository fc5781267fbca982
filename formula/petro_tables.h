#pragma once
// Petroleomics tables: the assigned Kendrick records of a spectrum summarised as data.
//
// Every Kendrick record (odd block first, each block in its order) becomes one PetroRow
// with its class text, element counts and three abundance shares: of its CH2 series
// (seriesSum, on the series' first row), of its class (groupSum), and of its class together
// with the 13C and 34S isotopologue classes folded into it (groupIsoSum). The rows are then
// sorted, and the class, DBE and carbon-number tables are derived from the sorted rows,
// exactly as the commands write them into the tables of the petroleomics panel.
//
// The error plots read the assigned records (hitCount not 0) as (m/z, ppm error) and
// (S/N, ppm error) pairs, a 1001-bin histogram of the errors, and the two CSV error tables.
//
// Everything here works on the record alone; nothing reads or writes a panel.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formula/formula_search.h"
#include "spectrum/kendrick_record.h"
#include "spectrum/spectrum_record.h"

// ---------------------------------------------------------------- constants

// Columns of the four tables.
inline constexpr int kProcessedColumnCount = 29;
inline constexpr int kDbeColumnCount = 14;
inline constexpr int kCarbonNumColumnCount = 20;
// Longest class text a row keeps.
inline constexpr std::size_t kPetroFormulaLength = 59;
// The class text of a record without a hit, and the one kept out of the class list.
inline constexpr std::string_view kPetroNoClassText = ",";
inline constexpr std::string_view kPetroNoHitText = "No Hit";
// A change of groupIsoSum larger than this starts a new class in the class and DBE tables.
inline constexpr double kPetroClassStep = 0.0001;
// The DBE table: a class's first row holds its groupIsoSum within this.
inline constexpr double kPetroGroupMatch = 1e-5;
// A series whose share is this or less adds no DBE row.
inline constexpr double kPetroSeriesFloor = 1e-5;
// Two DBE-table series are the same when share and DBE both lie within this.
inline constexpr double kPetroSeriesMatch = 0.001;
// A DBE-table row belongs to a DBE when its DBE lies within this.
inline constexpr double kPetroDbeMatch = 0.0001;
// Series shares above this are shown in bold.
inline constexpr double kPetroBoldSeriesSum = 1e-8;
// Isotope groups that the DBE table has columns for.
inline constexpr int kPetroIsotopeGroups = 3;
// Heights of the divider rows, pixels.
inline constexpr int kProcessedDividerHeight = 45;
inline constexpr int kClassDividerHeight = 25;
inline constexpr int kClassDividerColor = 0xC0C0C0;
// Bins of the error histogram.
inline constexpr int kErrorHistogramBins = 1001;

// ---------------------------------------------------------------- rows

// One row of the processed table.
struct PetroRow {
    std::int32_t index = 0;               // position of the record within its block, from 0
    double mz = 0.0;                      // measured m/z
    double abundance = 0.0;               // absolute abundance
    double relAbundance = 0.0;            // relative abundance, %
    double resolvingPower = 0.0;          // resolving power
    double kendrickMass = 0.0;            // mz / 1.0011177
    std::int32_t nominalKendrickMass = 0; // nearest integer to kendrickMass
    std::int32_t odd = 0;                 // 1: the odd block, 0: the even block
    std::int32_t zStar = 0;               // Z*
    std::int32_t kmdMilli = 0;            // Kendrick mass defect, milli-units
    std::int32_t series = 0;              // CH2 series number within the block
    double dbe = 0.0;                     // DBE of the assigned formula
    double seriesSum = 0.0;               // series abundance / total, on the series' first row
    double groupSum = 0.0;                // class abundance / total
    std::string formula;                  // the record's class text (leading comma included)
    std::array<std::int32_t, KendrickRecord::kHitElementCount> elementCounts{}; // C H N O S P U1..U6
    double ppmError = 0.0;                                                      // assignment error, ppm
    double groupIsoSum = 0.0; // class with its folded isotopologue classes / total
};

// One distinct class text and its summed abundance.
struct FormulaSum {
    double sum = 0.0;
    std::string text;
};

// The Kendrick block of a record as far as both its array and its count reach.
std::span<const KendrickRecord> petroBlock(const SpectrumRecord& record, bool odd);

// One row per Kendrick record, odd block first; seriesSum, groupSum and groupIsoSum 0. A record
// without an element-count list gets twelve counts of 0.
std::vector<PetroRow> CopytoProcessed2(const SpectrumRecord& record);

// The distinct class texts of both blocks except "No Hit", in order of first appearance, odd
// block first. Returns the number of texts.
int GetElementList(std::vector<std::string>& list, const SpectrumRecord& record);

// The class list with each class's summed abundance, and the total abundance of every record
// (records without a class included). Returns the number of classes.
int AddUpProcessed(std::vector<FormulaSum>& sums, double& total, const SpectrumRecord& record);

// Folds the 13C and 34S isotopologue classes into their parents and writes seriesSum,
// groupSum and groupIsoSum into the rows (in their block order). A row whose class is "No
// Hit" or otherwise not in the list gets groupSum and groupIsoSum 0; a row without a class
// (",") gets its own abundance / total for both.
void MergeSumstoProcessed(std::span<const FormulaSum> sums, double total, std::span<PetroRow> rows);

// The parent class text of an isotopologue class: the counts of the first row holding the
// text, with 13C (user element 1) added to carbon and 34S (user element 2) to sulfur, made
// into a class text. Empty when no row holds the text.
std::string DeisotopeGroupName2(std::string_view text, std::span<const PetroRow> rows);

// The composition of one row as the formula texts need it: the twelve counts, user elements
// named "13C", "34S" and "dummy".
FormulaHit FillinFormula2(const PetroRow& row);

// Sort order of the processed rows: groupIsoSum descending, groupSum descending, dbe
// ascending, mz ascending. True when a goes before b.
bool ProcessedCompare(const PetroRow& a, const PetroRow& b);

// ---------------------------------------------------------------- the other tables

// One row of the class table.
struct ClassTableRow {
    std::string text;
    double groupSum = 0.0;
};

// One row of the DBE table: numbers in the numeric columns, texts in columns 4, 7, 10 and 13
// (index = column - 1). A cell nobody writes holds 0 or the empty text, as a new table row.
struct DbeTableRow {
    std::array<double, kDbeColumnCount> value{};
    std::array<std::string, kDbeColumnCount> text{};
};
// True for the text columns of the DBE table (columns count from 1).
bool dbeTextColumn(int column);

std::vector<ClassTableRow> ProcessClassData(std::span<const PetroRow> rows);
std::vector<DbeTableRow> ProcessDBENumData(std::span<const PetroRow> rows);
// Indexes of the rows that make the carbon-number table: user elements 1 and 2 both 0.
std::vector<std::size_t> ProcessCarbonNumData(std::span<const PetroRow> rows);

// Table rows (from 1) that get the processed table's 45-pixel height: from row 2 on, every
// row whose series or block differs from the row above.
std::vector<int> processedDividerRows(std::span<const PetroRow> rows);
// Table rows (from 1, before any insertion) in front of which a class divider goes: from row 2
// on, every row whose text is not empty.
std::vector<int> classDividerRows(std::span<const std::string> texts);

// The processed rows of a record: made, summed, folded and sorted.
std::vector<PetroRow> processedPetroRows(const SpectrumRecord& record);

// Everything one Process Petro run writes.
struct PetroTables {
    std::vector<PetroRow> processed; // sorted
    std::vector<ClassTableRow> classes;
    std::vector<DbeTableRow> dbe;
    std::vector<std::size_t> carbonRows; // indexes into processed
};

// The whole run on a record: rows, sums, folding, sort and the three derived tables.
PetroTables buildPetroTables(const SpectrumRecord& record);

// ---------------------------------------------------------------- error plots

// The assigned records (hitCount not 0), odd block first: x and ppm error.
struct ErrorPairs {
    std::vector<double> x;
    std::vector<double> ppmError;
};
ErrorPairs massErrorPairs(const SpectrumRecord& record);
ErrorPairs snErrorPairs(const SpectrumRecord& record);

// The 1001-bin histogram of the assigned records' ppm errors. min and max start at 0; the
// width is (max - min) / 1001; bin centres min + (i + 0.5) x width. When every error is 0 the
// width is 0 and every error counts in bin 0.
struct ErrorHistogram {
    double min = 0.0;
    double max = 0.0;
    double width = 0.0;
    int assigned = 0;
    std::vector<double> centres; // kErrorHistogramBins
    std::vector<double> counts;  // kErrorHistogramBins
};
ErrorHistogram errorHistogram(const SpectrumRecord& record);

// The two error tables as file text: a heading line and one "%f, %f" line per assigned
// record, each line ending in CR LF, numbers in the "C" locale.
inline constexpr std::string_view kMassErrorTableHeading = "Mass to charge, ppm error";
inline constexpr std::string_view kSnErrorTableHeading = "Signal to noise, ppm error";
std::string massErrorTableText(const SpectrumRecord& record);
std::string snErrorTableText(const SpectrumRecord& record);
