/*
 * Builds the processed table in steps that use the table itself as their working store: a step
 * reads cells back, computes, and writes its results into the page for the next one.
 * ProcessPetrolData runs them in order: copy the Kendrick table's rows, add abundance, formula and
 * element counts from the record, add the sums, sort, and mark the large shares. The order is
 * binding. The record lookup needs the index and odd flag copied first, the sums need abundances
 * and formulas, and the marking goes by row position, so it follows the sort.
 */
#include "formula/commands/petro_older_commands.h"

#include <algorithm>
#include <cstddef>
#include <span>

#include "formula/commands/kendrick_commands.h"
#include "formula/commands/petro_commands.h"
#include "formula/hit_assignment.h"
#include "formula/kendrick.h"
#include "platform/ui/controls.h"
#include "platform/ui/status_codes.h"
#include "program/program_handles.h"

#include "panels/petro.h"

namespace {

// Tests the sign of the handle and nothing else; no lookup of the panel takes place here.
bool loaded(int panel) {
    return panel > 0;
}

// Gives 0 for a page that is not loaded as well as for a failed query, so the row loops below
// simply do not run.
int tableRows(int page, int table) {
    int rows = 0;
    if (!loaded(page) || ui::getNumTableRows(page, table, rows) != ui::UIE_OK)
        return 0;
    return rows;
}

// The cell's number, whatever its numeric type; false for a text cell or no cell.
bool cellNumber(int page, int table, int row, int column, double& out) {
    // out is written only on success, so a caller's preset value survives a text cell.
    double value = 0.0;
    if (ui::getTableCellVal(page, table, row, column, value) == ui::UIE_OK) {
        out = value;
        return true;
    }
    int whole = 0;
    if (ui::getTableCellVal(page, table, row, column, whole) == ui::UIE_OK) {
        out = whole;
        return true;
    }
    return false;
}

// Reads a text cell as 0, through the preset that cellNumber leaves alone.
double number(int page, int table, int row, int column) {
    double value = 0.0;
    cellNumber(page, table, row, column, value);
    return value;
}

// Goes through double, so a cell of either numeric type yields a whole number.
std::int32_t whole(int page, int table, int row, int column) {
    return kendrickRoundNearest(number(page, table, row, column));
}

std::string text(int page, int table, int row, int column) {
    std::string value;
    ui::getTableCellVal(page, table, row, column, value);
    return value;
}

// The type of the value decides which kind of cell write is made, so int, double and string
// arguments are not interchangeable. The table is fixed: PROCESSED_TABLE.
template <typename T> void setCell(int page, int row, int column, T value) {
    ui::setTableCellVal(page, PROCESSED_TABLE, row, column, value);
}

// The Kendrick block of a record (odd or even) as far as its array and count reach.
std::span<const KendrickRecord> blockOf(const SpectrumRecord& record, bool odd) {
    const auto& array = odd ? record.kendrickOdd : record.kendrickEven;
    const std::int32_t count = odd ? record.kendrickOddCount : record.kendrickEvenCount;
    // The smaller of array size and count wins, and a negative count becomes 0: count 10 over an
    // array of 8 gives 8 records, count -1 gives none. The span looks into the record, which must
    // outlive it.
    return {array.data(), std::min(array.size(), static_cast<std::size_t>(std::max(count, 0)))};
}

} // namespace

int CopytoProcessed(int kendrickPage, int processedPage) {
    if (!loaded(kendrickPage) || !loaded(processedPage))
        return 0;
    // Filled by position in the push_back below, whole numbers first and then doubles, so the
    // member order here and the list there must change together.
    struct Copied {
        int index, nominal, odd, zStar, kmd, series;
        double mz, rel, rp, km, dbe, ppm;
    };
    std::vector<Copied> copied;
    const int rows = tableRows(kendrickPage, KENDRICK2_TABLE);
    for (int row = 1; row <= rows; ++row) {
        double numberCell = 0.0;
        if (!cellNumber(kendrickPage, KENDRICK2_TABLE, row, 1, numberCell) || numberCell < 1.0)
            continue; // the divider between the blocks
        auto n = [&](int column) { return number(kendrickPage, KENDRICK2_TABLE, row, column); };
        auto w = [&](int column) { return whole(kendrickPage, KENDRICK2_TABLE, row, column); };
        // The table numbers its rows from 1 and the record arrays count from 0, so a cell of 1
        // becomes index 0, which FillinProcessed uses for its lookup. Odd flag and zStar stand in
        // columns 7 and 8 here but in 8 and 7 of the processed table.
        copied.push_back({kendrickRoundNearest(numberCell) - 1, w(6), w(7), w(8), w(9), w(10), n(2), n(3),
                          n(4), n(5), n(11), n(16)});
    }
    if (copied.empty())
        return 0;
    // Everything is gathered beforehand, so the rows can be inserted in one call at the top; older
    // rows move down and the loop fills from row 1.
    ui::insertTableRows(processedPage, PROCESSED_TABLE, 1, static_cast<int>(copied.size()));
    for (std::size_t i = 0; i < copied.size(); ++i) {
        const int row = static_cast<int>(i) + 1;
        const Copied& c = copied[i];
        setCell(processedPage, row, 1, c.index);
        setCell(processedPage, row, 2, c.mz);
        // Column 3 is passed over: abundance comes from the record in FillinProcessed, as do
        // formula and element counts, and the sums follow later.
        setCell(processedPage, row, 4, c.rel);
        setCell(processedPage, row, 5, c.rp);
        setCell(processedPage, row, 6, c.km);
        setCell(processedPage, row, 7, c.zStar);
        setCell(processedPage, row, 8, c.odd);
        setCell(processedPage, row, 9, c.nominal);
        setCell(processedPage, row, 10, c.kmd);
        setCell(processedPage, row, 11, c.series);
        setCell(processedPage, row, 12, c.dbe);
        setCell(processedPage, row, 28, c.ppm);
    }
    return static_cast<int>(copied.size());
}

int FillinProcessed(int processedPage, const SpectrumRecord& record) {
    const int rows = tableRows(processedPage, PROCESSED_TABLE);
    int filled = 0;
    for (int row = 1; row <= rows; ++row) {
        // Index and odd flag together identify the record, since the odd and even blocks each
        // count from 0.
        const bool odd = whole(processedPage, PROCESSED_TABLE, row, 8) != 0;
        const std::int32_t index = whole(processedPage, PROCESSED_TABLE, row, 1);
        const std::span<const KendrickRecord> block = blockOf(record, odd);
        // A row whose index falls outside its block keeps its cells and is not counted in the
        // result.
        if (index < 0 || static_cast<std::size_t>(index) >= block.size())
            continue;
        const KendrickRecord& k = block[static_cast<std::size_t>(index)];
        setCell(processedPage, row, 3, k.abundance);
        setCell(processedPage, row, 15, k.formula.substr(0, kPetroFormulaLength));
        for (std::size_t e = 0; e < KendrickRecord::kHitElementCount; ++e) {
            // A hit list shorter than the element columns is filled up with 0, so no column keeps
            // an old count.
            const int count = e < k.hits.size() ? k.hits[e] : 0;
            setCell(processedPage, row, 16 + static_cast<int>(e), count);
        }
        ++filled;
    }
    return filled;
}

// Keeps the table's order, table row n at position n - 1, which lets AddProcessed2 write results
// back by position.
std::vector<PetroRow> readProcessedRows(int processedPage) {
    std::vector<PetroRow> rows;
    const int n = tableRows(processedPage, PROCESSED_TABLE);
    rows.reserve(static_cast<std::size_t>(n));
    const int t = PROCESSED_TABLE;
    for (int row = 1; row <= n; ++row) {
        PetroRow r;
        r.index = whole(processedPage, t, row, 1);
        r.mz = number(processedPage, t, row, 2);
        r.abundance = number(processedPage, t, row, 3);
        r.relAbundance = number(processedPage, t, row, 4);
        r.resolvingPower = number(processedPage, t, row, 5);
        r.kendrickMass = number(processedPage, t, row, 6);
        r.zStar = whole(processedPage, t, row, 7);
        r.odd = whole(processedPage, t, row, 8);
        r.nominalKendrickMass = whole(processedPage, t, row, 9);
        r.kmdMilli = whole(processedPage, t, row, 10);
        r.series = whole(processedPage, t, row, 11);
        r.dbe = number(processedPage, t, row, 12);
        r.seriesSum = number(processedPage, t, row, 13);
        r.groupSum = number(processedPage, t, row, 14);
        r.formula = text(processedPage, t, row, 15);
        for (std::size_t e = 0; e < KendrickRecord::kHitElementCount; ++e)
            r.elementCounts[e] = whole(processedPage, t, row, 16 + static_cast<int>(e));
        r.ppmError = number(processedPage, t, row, 28);
        r.groupIsoSum = number(processedPage, t, row, 29);
        rows.push_back(r);
    }
    return rows;
}

int AddProcessed(int processedPage, std::vector<FormulaSum>& sums, double& total) {
    sums.clear();
    total = 0.0;
    for (const PetroRow& r : readProcessedRows(processedPage)) {
        // The total takes in rows without a hit, while the class sums leave them out. Abundances
        // 10 and 20 with the same formula and 5 without a hit give a total of 35 and one class of
        // 30.
        total += r.abundance;
        if (r.formula == kPetroNoHitText)
            continue;
        // Classes are kept in the order of their first appearance, with the exact formula text as
        // the key.
        auto it =
            std::find_if(sums.begin(), sums.end(), [&r](const FormulaSum& s) { return s.text == r.formula; });
        if (it == sums.end())
            sums.push_back({r.abundance, r.formula});
        else
            it->sum += r.abundance;
    }
    return static_cast<int>(sums.size());
}

int AddProcessed2(int processedPage, const std::vector<PetroRow>& rows) {
    // Bounded by both the table and the vector. The rows must still be in table order, so no sort
    // may come between reading them and this call.
    const int n = std::min(tableRows(processedPage, PROCESSED_TABLE), static_cast<int>(rows.size()));
    for (int row = 1; row <= n; ++row) {
        const PetroRow& r = rows[static_cast<std::size_t>(row - 1)];
        setCell(processedPage, row, 13, r.seriesSum);
        setCell(processedPage, row, 14, r.groupSum);
        setCell(processedPage, row, 29, r.groupIsoSum);
    }
    return 0;
}

int DisplaySums(int processedPage) {
    std::vector<FormulaSum> sums;
    double total = 0.0;
    const int classes = AddProcessed(processedPage, sums, total);
    std::vector<PetroRow> rows = readProcessedRows(processedPage);
    // The rows come back with whatever sums their cells held; clearing them keeps an earlier value
    // from surviving in a row that the merge does not set.
    for (PetroRow& r : rows)
        r.seriesSum = r.groupSum = r.groupIsoSum = 0.0;
    MergeSumstoProcessed(sums, total, rows);
    AddProcessed2(processedPage, rows);
    return classes;
}

FormulaHit FillinFormula(int processedPage, int row) {
    // Only the element counts are read from the table; the other members of r keep their initial
    // values.
    PetroRow r;
    for (std::size_t e = 0; e < KendrickRecord::kHitElementCount; ++e)
        r.elementCounts[e] = whole(processedPage, PROCESSED_TABLE, row, 16 + static_cast<int>(e));
    return FillinFormula2(r);
}

// Uses the first row whose column 15 equals classText exactly, and gives an empty string when
// there is none. FillinProcessed may have shortened that column's text, so classText must be
// shortened alike.
std::string DeisotopeGroupName(int processedPage, const std::string& classText) {
    const int n = tableRows(processedPage, PROCESSED_TABLE);
    for (int row = 1; row <= n; ++row) {
        if (text(processedPage, PROCESSED_TABLE, row, 15) != classText)
            continue;
        FormulaHit hit = FillinFormula(processedPage, row);
        // The first two user counts are folded into carbon and sulfur and then cleared, so no atom
        // is counted twice: carbon 20 with user[0] at 1 becomes carbon 21 with user[0] at 0. The
        // additions must come before the clearing.
        hit.carbon.count += hit.user[0].count;
        hit.sulfur.count += hit.user[1].count;
        hit.user[0].count = 0;
        hit.user[1].count = 0;
        return BuildFormula(hit).klass;
    }
    return {};
}

// Makes a three-way result out of a less-than test by asking it both ways; 0 means that neither
// row goes before the other.
int SortProcessed(const PetroRow& a, const PetroRow& b) {
    if (ProcessedCompare(a, b))
        return -1;
    if (ProcessedCompare(b, a))
        return 1;
    return 0;
}

void SortProcessed2(std::vector<PetroRow>& rows) {
    // The stable sort keeps rows that compare equal in the order the table had them.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const PetroRow& a, const PetroRow& b) { return SortProcessed(a, b) < 0; });
}

// Rewrites the values of the same number of rows, so nothing is inserted. Cell formatting is not
// carried along with the values, which is why bold text is applied after this step.
int ProcessPetro_Sort(int processedPage) {
    std::vector<PetroRow> rows = readProcessedRows(processedPage);
    SortProcessed2(rows);
    if (!rows.empty())
        FillinProcessed2(processedPage, rows);
    return static_cast<int>(rows.size());
}

int ChangeDBEsumText_toBlack(int processedPage) {
    const int n = tableRows(processedPage, PROCESSED_TABLE);
    int marked = 0;
    for (int row = 1; row <= n; ++row) {
        // Cells at or below the floor are left as they are; neither colour nor bold is taken back
        // here.
        if (!(number(processedPage, PROCESSED_TABLE, row, 13) > kPetroBoldSeriesSum))
            continue;
        ui::setTableCellTextColor(processedPage, PROCESSED_TABLE, row, 13, ui::VAL_BLACK);
        ui::setTableCellBold(processedPage, PROCESSED_TABLE, row, 13, true);
        ++marked;
    }
    return marked;
}

int ProcessPetrolData(const SpectrumRecord& record) {
    // Both pages are needed, one as source and one as target; otherwise nothing is changed.
    if (!loaded(gKendrickTablePage) || !loaded(gProcessedPage))
        return 0;
    // The value returned at the end is the number of rows copied in this run, while the steps
    // below work on every row the table holds.
    const int rows = CopytoProcessed(gKendrickTablePage, gProcessedPage);
    FillinProcessed(gProcessedPage, record);
    DisplaySums(gProcessedPage);
    ProcessPetro_Sort(gProcessedPage);
    ChangeDBEsumText_toBlack(gProcessedPage);
    return rows;
}
