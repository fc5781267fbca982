/*
 * Turns the Kendrick records of both blocks into flat rows with series and class shares, and
 * derives the class, DBE and carbon-number tables from them. processedPetroRows copies the rows,
 * sums abundances per class text, folds isotopologue classes into their parents, and only then
 * sorts. The class and DBE tables need that sorted order, because they find a new class by a jump
 * in groupIsoSum between rows. The error plots take a separate path, straight from the records
 * with a non-zero hitCount. Nothing is kept between calls.
 */
#include "formula/petro_tables.h"

#include "formula/hit_assignment.h"
#include "formula/kendrick.h"
#include "platform/os/c_locale.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace {

// Element counts by position: C, H, N, O, S, P, user elements 1 to 6.
constexpr std::size_t kCarbon = 0;
constexpr std::size_t kSulfur = 4;
constexpr std::size_t kUser1 = 6; // 13C
constexpr std::size_t kUser2 = 7; // 34S

// The isotopologue markers the folding looks for in a class text.
constexpr std::string_view kSulfur34Marker = "S34";
constexpr std::string_view kCarbon13Marker = "13C";

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// Class texts taken from records pass through here before they are stored or looked up, so an
// overlong formula still matches the shortened text in its row.
std::string cut(std::string_view text, std::size_t length) {
    return std::string(text.substr(0, std::min(text.size(), length)));
}

// Runs over the records of both blocks, odd block first.
template <typename Fn> void forEachRecord(const SpectrumRecord& record, Fn&& fn) {
    // This order decides the order of the rows and of the class list; the index passed on restarts
    // at 0 for the even block.
    for (const bool odd : {true, false}) {
        const std::span<const KendrickRecord> records = petroBlock(record, odd);
        for (std::size_t i = 0; i < records.size(); ++i)
            fn(records[i], odd, i);
    }
}

// One row of the DBE table as the class's first row: DBE, series share, class share, class
// text and the class share with its isotopologues.
DbeTableRow classFirstRow(const PetroRow& row) {
    DbeTableRow out;
    out.value[0] = row.dbe;
    out.value[1] = row.seriesSum;
    out.value[2] = row.groupSum;
    out.text[3] = row.formula;
    out.value[13] = row.groupIsoSum;
    return out;
}

// Class text and class shares stand only on the class's first row, so a further series fills just
// these two columns.
DbeTableRow seriesRow(const PetroRow& row) {
    DbeTableRow out;
    out.value[0] = row.dbe;
    out.value[1] = row.seriesSum;
    return out;
}

bool isNoClass(std::string_view text) {
    return text == kPetroNoClassText;
}

// A share of the total abundance; a spectrum whose abundances add up to 0 has shares of 0
// (not NaN, which would leave the rows without an order).
double share(double part, double total) {
    return total != 0.0 ? part / total : 0.0;
}

} // namespace

// ---------------------------------------------------------------- rows and sums

std::span<const KendrickRecord> petroBlock(const SpectrumRecord& record, bool odd) {
    // The result points into the record and is valid only while that array stays in place. A
    // negative count gives an empty block.
    const sig::Array<KendrickRecord>& array = odd ? record.kendrickOdd : record.kendrickEven;
    const std::int32_t stated = odd ? record.kendrickOddCount : record.kendrickEvenCount;
    const std::size_t n = std::min(static_cast<std::size_t>(std::max(stated, 0)), array.size());
    return {array.data(), n};
}

// Makes one row per record, in block order and with the shares still to be worked out.
// MergeSumstoProcessed fills those in later.
std::vector<PetroRow> CopytoProcessed2(const SpectrumRecord& record) {
    std::vector<PetroRow> rows;
    rows.reserve(petroBlock(record, true).size() + petroBlock(record, false).size());
    forEachRecord(record, [&rows](const KendrickRecord& k, bool odd, std::size_t i) {
        PetroRow row;
        row.index = static_cast<std::int32_t>(i);
        row.mz = k.mz;
        row.abundance = k.abundance;
        row.relAbundance = k.relAbundance;
        row.resolvingPower = k.resolvingPower;
        row.kendrickMass = kendrickMass(k.mz);
        row.nominalKendrickMass = kendrickRoundNearest(row.kendrickMass);
        row.odd = odd ? 1 : 0;
        row.zStar = k.zStar;
        row.kmdMilli = k.kmdMilli;
        row.series = k.series;
        row.dbe = k.dbe;
        row.formula = cut(k.formula, kPetroFormulaLength);
        // Copies only as many counts as both arrays have; positions beyond that keep their initial
        // value.
        const std::size_t n = std::min(k.hits.size(), row.elementCounts.size());
        for (std::size_t e = 0; e < n; ++e)
            row.elementCounts[e] = k.hits[e];
        row.ppmError = k.ppmError;
        rows.push_back(std::move(row));
    });
    return rows;
}

// Lists each distinct class text once, in order of first appearance, leaving out the text that
// stands for no hit. AddUpProcessed builds its sums in the same order.
int GetElementList(std::vector<std::string>& list, const SpectrumRecord& record) {
    list.clear();
    std::unordered_map<std::string, std::size_t> seen;
    forEachRecord(record, [&](const KendrickRecord& k, bool, std::size_t) {
        const std::string text = cut(k.formula, kPetroFormulaLength);
        if (text == kPetroNoHitText || seen.contains(text))
            return;
        seen.emplace(text, list.size());
        list.push_back(text);
    });
    return static_cast<int>(list.size());
}

// Adds up the abundance of each listed class and of the whole spectrum. The total includes records
// without a hit: with a class at 30 and 10 and an unassigned record at 60, the class sum is 40 and
// the total 100, a share of 0.4.
int AddUpProcessed(std::vector<FormulaSum>& sums, double& total, const SpectrumRecord& record) {
    std::vector<std::string> list;
    GetElementList(list, record);
    sums.assign(list.size(), FormulaSum{});
    std::unordered_map<std::string, std::size_t> entry;
    for (std::size_t i = 0; i < list.size(); ++i) {
        sums[i].text = list[i];
        entry.emplace(list[i], i);
    }
    total = 0.0;
    forEachRecord(record, [&](const KendrickRecord& k, bool, std::size_t) {
        total += k.abundance;
        const auto it = entry.find(cut(k.formula, kPetroFormulaLength));
        if (it != entry.end())
            sums[it->second].sum += k.abundance;
    });
    return static_cast<int>(sums.size());
}

// Rebuilds a hit from a row's counts so that BuildFormula can name it. A row has one count per
// element, so count and best get the same value. elementCounts must reach six entries plus one for
// each user element of the hit.
FormulaHit FillinFormula2(const PetroRow& row) {
    FormulaHit hit;
    const auto& c = row.elementCounts;
    hit.carbon.count = hit.carbon.best = c[0];
    hit.hydrogen.count = hit.hydrogen.best = c[1];
    hit.nitrogen.count = hit.nitrogen.best = c[2];
    hit.oxygen.count = hit.oxygen.best = c[3];
    hit.sulfur.count = hit.sulfur.best = c[4];
    hit.phosphorus.count = hit.phosphorus.best = c[5];
    for (std::size_t u = 0; u < hit.user.size(); ++u) {
        hit.user[u].count = hit.user[u].best = c[kUser1 + u];
        hit.user[u].symbol = u == 0 ? "13C" : u == 1 ? "34S" : "dummy";
    }
    hit.dbe = row.dbe;
    return hit;
}

// Names the class a text would have without its heavy isotopes, taking the counts from the first
// row with exactly that text. Counts of C 19 and 13C 1 become C 20 and 13C 0, and 34S goes into S
// in the same way. Returns an empty text when no row matches.
std::string DeisotopeGroupName2(std::string_view text, std::span<const PetroRow> rows) {
    const auto it =
        std::find_if(rows.begin(), rows.end(), [text](const PetroRow& r) { return r.formula == text; });
    if (it == rows.end())
        return {};
    // Works on a copy, so the caller's rows keep their isotope counts.
    PetroRow parent = *it;
    parent.elementCounts[kCarbon] += parent.elementCounts[kUser1];
    parent.elementCounts[kSulfur] += parent.elementCounts[kUser2];
    parent.elementCounts[kUser1] = 0;
    parent.elementCounts[kUser2] = 0;
    return BuildFormula(FillinFormula2(parent)).klass;
}

namespace {

// "," + the parent class text of an isotopologue class.
std::string parentText(std::string_view text, std::span<const PetroRow> rows) {
    // If no parent is found, the bare prefix remains, which isNoClass recognises.
    std::string t(kPetroNoClassText);
    t.append(DeisotopeGroupName2(text, rows));
    return t;
}

} // namespace

// Fills the shares of the rows: seriesSum per run, groupSum for the class alone, groupIsoSum for
// the class with its isotopologues. The rows must still be in block order, since runs are found by
// comparing neighbours. `sums` stays unchanged and `merged` collects the folded values at the same
// indices.
void MergeSumstoProcessed(std::span<const FormulaSum> sums, double total, std::span<PetroRow> rows) {
    const std::size_t m = sums.size();
    std::vector<FormulaSum> merged(sums.begin(), sums.end());

    // The text each class folds to: its own, or "," + its parent's when it names an
    // isotopologue. Worked out once per class; the rows do not change meanwhile.
    std::vector<std::string> foldedText(m);
    for (std::size_t j = 0; j < m; ++j) {
        std::string t = sums[j].text;
        if (contains(t, kSulfur34Marker))
            t = parentText(sums[j].text, rows);
        // Both calls start from the original text, and the parent lookup removes 13C and 34S
        // together, so a class with both markers folds in one go.
        if (contains(t, kCarbon13Marker))
            t = parentText(sums[j].text, rows);
        foldedText[j] = std::move(t);
    }
    for (std::size_t i = 0; i < m; ++i) {
        for (std::size_t j = 0; j < m; ++j) {
            // An equal text means class j is i itself or has been taken in already; skipping it
            // keeps its abundance from being counted twice.
            if (isNoClass(sums[j].text) || merged[j].text == merged[i].text)
                continue;
            if (foldedText[j] == merged[i].text) {
                // Adds the unfolded sum, so nothing gathered elsewhere is passed on. A parent of
                // 100 with isotopologues of 20 and 5 ends at 125.
                merged[i].sum += sums[j].sum;
                merged[j].text = foldedText[j];
            }
        }
    }
    // Classes that ended with one text share the larger sum.
    std::unordered_map<std::string, double> largest;
    // In that example the three entries now share one text with sums 125, 20 and 5, and all get
    // 125. Isotopologue rows therefore carry their parent's groupIsoSum and sort next to it.
    for (const FormulaSum& s : merged) {
        auto [it, added] = largest.emplace(s.text, s.sum);
        if (!added)
            it->second = std::max(it->second, s.sum);
    }
    for (FormulaSum& s : merged)
        s.sum = largest[s.text];

    // Series shares: a run is a stretch of rows of one series within one block.
    for (std::size_t r = 0; r < rows.size();) {
        std::size_t end = r + 1;
        double sum = rows[r].abundance;
        // odd is compared as well, because the last odd run and the first even run may have the
        // same series number.
        while (end < rows.size() && rows[end].series == rows[r].series && rows[end].odd == rows[r].odd)
            sum += rows[end++].abundance;
        // Only the first row of a run gets the share: abundances 4, 3 and 1 of a total of 100 put
        // 0.08 there.
        rows[r].seriesSum = share(sum, total);
        r = end;
    }
    // Without any class the series shares are still set, but the class shares stay as they came.
    if (m == 0)
        return;
    // Keyed by the original texts, which the rows still carry; the index found serves both sums
    // and merged.
    std::unordered_map<std::string, std::size_t> entry;
    for (std::size_t j = 0; j < m; ++j)
        entry.emplace(sums[j].text, j);
    for (PetroRow& row : rows) {
        if (isNoClass(row.formula)) {
            // A row without a class stands for itself, so its own abundance is its class share.
            row.groupSum = row.groupIsoSum = share(row.abundance, total);
            continue;
        }
        const auto it = entry.find(row.formula);
        if (it == entry.end()) {
            row.groupSum = row.groupIsoSum = 0.0;
            continue;
        }
        row.groupSum = share(sums[it->second].sum, total);
        row.groupIsoSum = share(merged[it->second].sum, total);
    }
}

// Puts the largest class first. Equal groupIsoSum keeps a class and its isotopologues together,
// and the larger groupSum then leads: 0.40/0.35 comes before 0.40/0.05. Within a class, DBE and
// then m/z ascend. A NaN share would break the strict order that sorting needs, which is why
// share() returns 0 for a zero total.
bool ProcessedCompare(const PetroRow& a, const PetroRow& b) {
    if (a.groupIsoSum != b.groupIsoSum)
        return a.groupIsoSum > b.groupIsoSum;
    if (a.groupSum != b.groupSum)
        return a.groupSum > b.groupSum;
    if (a.dbe != b.dbe)
        return a.dbe < b.dbe;
    return a.mz < b.mz;
}

// ---------------------------------------------------------------- the other tables

bool dbeTextColumn(int column) {
    // Columns count from 1, so these are text[3], text[6], text[9] and text[12] of a DbeTableRow.
    return column == 4 || column == 7 || column == 10 || column == 13;
}

// Takes sorted rows and adds an entry whenever groupIsoSum moves by more than kPetroClassStep.
// Isotopologues have their parent's value and so get no entry of their own.
std::vector<ClassTableRow> ProcessClassData(std::span<const PetroRow> rows) {
    std::vector<ClassTableRow> out;
    if (rows.empty())
        return out;
    out.push_back({rows[0].formula, rows[0].groupSum});
    double last = rows[0].groupIsoSum;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        if (std::fabs(rows[r].groupIsoSum - last) <= kPetroClassStep)
            continue;
        // Moves on even for a row without a class, so the next row is compared with its direct
        // forerunner in the order.
        last = rows[r].groupIsoSum;
        if (!isNoClass(rows[r].formula))
            out.push_back({rows[r].formula, rows[r].groupSum});
    }
    return out;
}

// Walks the sorted rows once, tracking the current class and its isotope group (0 is the class
// itself). Group g, from 1, owns three columns: 3g+1 for its series share, 3g+2 for its class
// share and 3g+3 for its text. Group 1 thus has 4 to 6 and group 3 has 10 to 12, leaving 13 for
// the share with isotopologues.
std::vector<DbeTableRow> ProcessDBENumData(std::span<const PetroRow> rows) {
    std::vector<DbeTableRow> table;
    if (rows.empty())
        return table;
    table.push_back(classFirstRow(rows[0]));
    double classG = rows[0].groupIsoSum;
    double lastS = rows[0].seriesSum;
    double lastD = rows[0].dbe;
    std::string lastText = rows[0].formula;
    int group = 0;
    // The DBE last written for each group; -1 means none yet in this class.
    std::array<double, kPetroIsotopeGroups> groupDbe{-1.0, -1.0, -1.0};
    // The table row of the current class's first row; -1 while the class has none (a class
    // without a text gets no row, and its isotope groups have nowhere to go).
    std::ptrdiff_t classRow = 0;

    for (std::size_t r = 1; r < rows.size(); ++r) {
        const PetroRow& row = rows[r];
        const double G = row.groupIsoSum;
        const double D = row.dbe;
        const double S = row.seriesSum;
        const std::string& T = row.formula;
        // Class borders come from the share, not the text, since isotopologue rows have other
        // texts but the same groupIsoSum.
        if (std::fabs(G - classG) > kPetroClassStep) {
            // A new class.
            classG = G;
            lastS = S;
            lastD = D;
            lastText = T;
            group = 0;
            groupDbe.fill(-1.0);
            classRow = -1;
            if (!isNoClass(T)) {
                classRow = static_cast<std::ptrdiff_t>(table.size());
                table.push_back(classFirstRow(row));
            }
            continue;
        }
        if (group == 0 && T == lastText) {
            // Another series of the class itself.
            if (std::fabs(S - lastS) <= kPetroSeriesMatch && std::fabs(D - lastD) <= kPetroSeriesMatch)
                continue;
            // A share at or below the floor adds no row and leaves lastS and lastD as they were.
            if (S > kPetroSeriesFloor) {
                lastS = S;
                lastD = D;
                if (!isNoClass(T))
                    table.push_back(seriesRow(row));
            }
            continue;
        }
        // An isotope group of the class.
        bool groupStarts = false;
        // Within one class each change of text opens the next group, and later rows with that text
        // belong to it.
        if (T != lastText) {
            ++group;
            groupStarts = true;
            lastText = T;
        }
        if (isNoClass(T) || group > kPetroIsotopeGroups || classRow < 0)
            continue; // the table has columns for three groups: a fourth writes nothing
        const std::size_t g = static_cast<std::size_t>(group);
        // From the last row up to the class's first row; rows of earlier classes are never
        // written.
        for (std::ptrdiff_t k = static_cast<std::ptrdiff_t>(table.size()); k-- > classRow;) {
            DbeTableRow& target = table[static_cast<std::size_t>(k)];
            if (k == classRow) {
                // The class's first row: the group's class share and text.
                if (groupStarts) {
                    // For group 2 these are value[8] and text[9].
                    target.value[3 * g + 2] = row.groupSum;
                    target.text[3 * g + 3] = T;
                }
                break;
            }
            if (std::fabs(target.value[0] - D) <= kPetroDbeMatch) {
                double& remembered = groupDbe[g - 1];
                // A repeated DBE in the same group stops here, so the share written first stays.
                if (std::fabs(remembered - D) <= kPetroDbeMatch)
                    break;
                target.value[3 * g + 1] = S;
                remembered = D;
                // The row that opens a group goes on upwards to leave its class share and text on
                // the class's first row; later rows of the group are finished.
                if (!groupStarts)
                    break;
            }
        }
    }
    return table;
}

// Returns positions, not rows, for the rows with neither 13C nor 34S. They hold only while the
// rows keep their order.
std::vector<std::size_t> ProcessCarbonNumData(std::span<const PetroRow> rows) {
    std::vector<std::size_t> out;
    for (std::size_t r = 0; r < rows.size(); ++r)
        if (rows[r].elementCounts[kUser1] == 0 && rows[r].elementCounts[kUser2] == 0)
            out.push_back(r);
    return out;
}

// Gives the numbers, counted from 1, of rows that start a new series or block: series 0, 0, 1
// within one block gives 3.
std::vector<int> processedDividerRows(std::span<const PetroRow> rows) {
    std::vector<int> out;
    for (std::size_t r = 1; r < rows.size(); ++r)
        if (rows[r].series != rows[r - 1].series || rows[r].odd != rows[r - 1].odd)
            out.push_back(static_cast<int>(r) + 1);
    return out;
}

// A non-empty text marks the start of a class, so "A", "", "B" gives 3. The first row never gets a
// divider.
std::vector<int> classDividerRows(std::span<const std::string> texts) {
    std::vector<int> out;
    for (std::size_t r = 1; r < texts.size(); ++r)
        if (!texts[r].empty())
            out.push_back(static_cast<int>(r) + 1);
    return out;
}

std::vector<PetroRow> processedPetroRows(const SpectrumRecord& record) {
    std::vector<PetroRow> rows = CopytoProcessed2(record);
    std::vector<FormulaSum> sums;
    double total = 0.0;
    AddUpProcessed(sums, total, record);
    // Has to come before the sort, which would scatter the series runs it looks for.
    MergeSumstoProcessed(sums, total, rows);
    // Stable, so rows that compare equal stay in block order.
    std::stable_sort(rows.begin(), rows.end(), ProcessedCompare);
    return rows;
}

// The other tables all derive from the same sorted rows. carbonRows holds positions in
// `processed`, so reordering that table would invalidate them.
PetroTables buildPetroTables(const SpectrumRecord& record) {
    PetroTables tables;
    tables.processed = processedPetroRows(record);
    tables.classes = ProcessClassData(tables.processed);
    tables.dbe = ProcessDBENumData(tables.processed);
    tables.carbonRows = ProcessCarbonNumData(tables.processed);
    return tables;
}

// ---------------------------------------------------------------- error plots

namespace {

// Collects x(k) and the ppm error of each record with a hit. Both lists grow together, so index i
// means the same record in each.
template <typename X> ErrorPairs assignedPairs(const SpectrumRecord& record, X x) {
    ErrorPairs pairs;
    forEachRecord(record, [&](const KendrickRecord& k, bool, std::size_t) {
        if (k.hitCount == 0)
            return;
        pairs.x.push_back(x(k));
        pairs.ppmError.push_back(k.ppmError);
    });
    return pairs;
}

// Writes its own carriage returns. With no pairs, the heading line is the whole text.
std::string errorTableText(std::string_view heading, const ErrorPairs& pairs) {
    std::string text(heading);
    text += "\r\n";
    for (std::size_t i = 0; i < pairs.x.size(); ++i) {
        text += os::formatC("%f, %f", pairs.x[i], pairs.ppmError[i]);
        text += "\r\n";
    }
    return text;
}

} // namespace

ErrorPairs massErrorPairs(const SpectrumRecord& record) {
    return assignedPairs(record, [](const KendrickRecord& k) { return k.mz; });
}

ErrorPairs snErrorPairs(const SpectrumRecord& record) {
    return assignedPairs(record, [](const KendrickRecord& k) { return k.sn; });
}

// Spreads the ppm errors of the assigned records over kErrorHistogramBins equal bins. The range
// starts from the initial min and max of ErrorHistogram and is only ever widened by the errors.
ErrorHistogram errorHistogram(const SpectrumRecord& record) {
    ErrorHistogram h;
    const std::vector<double> errors = massErrorPairs(record).ppmError;
    h.assigned = static_cast<int>(errors.size());
    for (const double e : errors) {
        if (e > h.max)
            h.max = e;
        else if (e < h.min)
            h.min = e;
    }
    h.width = (h.max - h.min) / static_cast<double>(kErrorHistogramBins);
    h.centres.resize(kErrorHistogramBins);
    h.counts.assign(kErrorHistogramBins, 0.0);
    // Half a bin is added to reach the middle: with min -1 and width 0.1 the first centre is
    // -0.95.
    for (int i = 0; i < kErrorHistogramBins; ++i)
        h.centres[static_cast<std::size_t>(i)] = h.min + (i + 0.5) * h.width;
    for (const double e : errors) {
        int bin = 0;
        // With a width of 0 everything goes into bin 0, which avoids dividing by zero.
        if (h.width > 0.0) {
            const double position = std::round((e - h.min) / h.width);
            // Compared as a double before the cast, so the position stays within the bins. The
            // largest possible error lands on kErrorHistogramBins and is put in the last one.
            if (position >= kErrorHistogramBins - 1)
                bin = kErrorHistogramBins - 1;
            else if (position > 0.0)
                bin = static_cast<int>(position);
        }
        h.counts[static_cast<std::size_t>(bin)] += 1.0;
    }
    return h;
}

std::string massErrorTableText(const SpectrumRecord& record) {
    return errorTableText(kMassErrorTableHeading, massErrorPairs(record));
}

// Uses the same records in the same order as massErrorTableText, so the two tables match line by
// line.
std::string snErrorTableText(const SpectrumRecord& record) {
    return errorTableText(kSnErrorTableHeading, snErrorPairs(record));
}
