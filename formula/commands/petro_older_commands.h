#pragma once
// The older form of "__Process Petro", which worked on the cells of the petroleomics tables:
// the Kendrick table's columns copied into the processed table (CopytoProcessed), the formula,
// abundance and element columns filled from the Kendrick records (FillinProcessed), the sums
// computed from the table and written into it (DisplaySums through AddProcessed and
// AddProcessed2), the rows sorted in the table (ProcessPetro_Sort) and the series shares made
// bold (ChangeDBEsumText_toBlack). It fills only the processed table.
//
// The sums, the folding of isotopologue classes and the order are those of the reached form
// (formula/petro_tables.h), applied to what the table holds.
#include <string>
#include <vector>

#include "formula/formula_search.h"
#include "formula/petro_tables.h"
#include "spectrum/spectrum_record.h"

// The whole older pass on the current petroleomics pages: CopytoProcessed, FillinProcessed,
// DisplaySums, ProcessPetro_Sort and ChangeDBEsumText_toBlack on the processed table of
// gProcessedPage. Returns the number of processed rows (0 when a page is not loaded).
int ProcessPetrolData(const SpectrumRecord& record);

// Inserts one processed row at row 1 per record row of KENDRICK2_TABLE (rows whose Number is
// 1 or more; the black divider row is passed over), in table order, and copies Number - 1,
// m/z, relative abundance, RP, Kendrick mass, nominal Kendrick mass, odd/even, Z*, KMD, group
// fit, DBE and ppm error into processed columns 1, 2, 4, 5, 6, 9, 8, 7, 10, 11, 12 and 28.
// Returns the number of rows inserted.
int CopytoProcessed(int kendrickPage, int processedPage);
// For every processed row, the Kendrick record it names (odd/even column 8, index column 1):
// its abundance into column 3, its class text (cut to 59 characters) into column 15 and its
// twelve element counts (0 without a list) into columns 16 to 27. Rows naming no record are
// left. Returns the number of rows filled.
int FillinProcessed(int processedPage, const SpectrumRecord& record);

// The processed table's rows as PetroRow values (every column read back).
std::vector<PetroRow> readProcessedRows(int processedPage);

// The distinct class texts of the processed table except "No Hit", in row order, each with
// its summed abundance (column 3), and the total abundance of every row. Returns the number of
// classes.
int AddProcessed(int processedPage, std::vector<FormulaSum>& sums, double& total);
// Writes the shares of the rows (series share, class share, class with isotopologues share)
// into columns 13, 14 and 29 of the first rows of the processed table. Returns 0.
int AddProcessed2(int processedPage, const std::vector<PetroRow>& rows);
// The sums of the processed table: AddProcessed, the folding and shares of the reached form
// (MergeSumstoProcessed), then AddProcessed2. Returns the number of classes.
int DisplaySums(int processedPage);

// The composition of processed row `row` (from 1) as the formula texts need it: columns 16 to
// 27, user elements named "13C", "34S" and "dummy".
FormulaHit FillinFormula(int processedPage, int row);
// The parent class text of an isotopologue class, from the table: the counts of the first
// processed row whose column 15 holds the text, 13C added to carbon and 34S to sulfur, made
// into a class text. Empty when no row holds it.
std::string DeisotopeGroupName(int processedPage, const std::string& text);

// Three-way order of two processed rows: negative when a goes before b (groupIsoSum
// descending, groupSum descending, dbe ascending, m/z ascending), 0 when equal in all four.
int SortProcessed(const PetroRow& a, const PetroRow& b);
// Sorts rows in SortProcessed order; rows that compare equal keep their order.
void SortProcessed2(std::vector<PetroRow>& rows);
// Reads the processed table, sorts its rows and writes them back. Returns the row count.
int ProcessPetro_Sort(int processedPage);
// Every cell of column 13 above 1e-8 in black bold. Returns the number of cells marked.
int ChangeDBEsumText_toBlack(int processedPage);
