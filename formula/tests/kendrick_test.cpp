/*
 * Checks the Kendrick analysis from single m/z conversions up to the finished report text. The
 * growth tests build a small peak list, run it through the analysis and look peaks up by their
 * list index, so a peak that is lost or moved shows up. The list, table and report tests skip the
 * growth step and start from records whose series, hit counts and Z* are set by hand, so that
 * expected text can be written out exactly. Odd and even blocks number their series separately
 * from 0, so a series number means something only together with its block.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <vector>

#include "formula/kendrick.h"
#include "platform/os/c_locale.h"
#include "spectrum/calibration_law.h"

namespace {

constexpr double kStep = kKendrickCh2Step;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Builds a peak whose other fields follow from m/z and abundance, so expected texts can be worked
// out by hand: relative abundance is a tenth of the abundance, and m/z 500 gives frequency 2000.
// The position equals the m/z, which the centre of mass test relies on.
PeakRecord peak(double mz, double abundance) {
    PeakRecord p;
    p.mz = mz;
    p.abundance = abundance;
    p.relAbundance = abundance / 10.0;
    p.resolvingPower = 100000.0;
    p.sn = 20.0;
    p.frequency = 1.0e6 / mz;
    p.position = mz;
    return p;
}

// A shift of ppm parts per million of m.
double ppm(double m, double parts) {
    // With m = 486 and parts = 0.6 the shift is about 0.0003, so the growth tests can place peaks
    // inside or outside a tolerance of 1 ppm.
    return m * (1.0 + parts * 1e-6);
}

// Two peaks share a series when both fields match; an equal series number in the other block is a
// different series.
struct Placed {
    bool odd = false;
    std::int32_t series = -1;
};

// Where each peak (by its index in the list) ended up.
std::map<std::int32_t, Placed> placement(const KendrickResult& r) {
    // Keyed by peak index, so tests can name peaks by their place in the input whatever order the
    // analysis gave the records. A peak missing from both blocks has no entry, and at() then
    // throws, which fails the test.
    std::map<std::int32_t, Placed> out;
    for (std::size_t i = 0; i < r.odd.size(); ++i) {
        out[r.odd.data()[i].peakIndex] = {true, r.odd.data()[i].series};
    }
    for (std::size_t i = 0; i < r.even.size(); ++i) {
        out[r.even.data()[i].peakIndex] = {false, r.even.data()[i].series};
    }
    return out;
}

KendrickResult analyse(const std::vector<PeakRecord>& peaks, KendrickSettings settings = {}) {
    KendrickResult r;
    // EXPECT is used because the ASSERT macros need a function that returns void; after a failure
    // the result is still returned to the caller.
    EXPECT_EQ(analyseKendrick(peaks, settings, r), 0);
    return r;
}

// Every block: sorted by series then m/z, series numbers from 0 without gaps, and the
// series table pointing at each series' first record.
void expectConsistent(std::span<const KendrickRecord> block, const KendrickSeriesTable& table,
                      std::int32_t seriesCount) {
    if (block.empty()) {
        // An empty block still has a table of two entries: start 0 and last index -1, the same
        // "first record, last record" form as a filled one with nothing in between.
        EXPECT_EQ(table, (KendrickSeriesTable{0, -1}));
        EXPECT_EQ(seriesCount, 0);
        return;
    }
    // The table holds one start for each series plus a closing entry, the index of the block's
    // last record. Three records split into series of two and one give a table of three entries
    // that ends in 2. The size is asserted first because the checks below read the table by series
    // number.
    ASSERT_EQ(table.size(), static_cast<std::size_t>(seriesCount) + 1);
    EXPECT_EQ(table.back(), static_cast<std::int32_t>(block.size()) - 1);
    for (std::int32_t j = 0; j < seriesCount; ++j) {
        const KendrickSeriesRange range = kendrickSeriesRange(table, j);
        // A range is half open and must hold at least one record, so a number without members
        // counts as a gap and stops the check.
        ASSERT_LT(range.first, range.end);
        for (std::int32_t i = range.first; i < range.end; ++i) {
            EXPECT_EQ(block[static_cast<std::size_t>(i)].series, j);
        }
    }
}

} // namespace

// ---------------------------------------------------------------- conventions

TEST(KendrickConventions, MassDefectBlockAndZStar) {
    // Kendrick mass 799.6: nominal 800 and KMD 400, but floor 799 puts it in the odd block.
    const double mz = 800.49371292;
    EXPECT_NEAR(kendrickMass(mz), 799.6, 1e-9);
    EXPECT_EQ(kendrickNominalMass(mz), 800);
    EXPECT_EQ(kendrickKmdMilli(mz), 400);
    EXPECT_TRUE(kendrickIsOdd(mz));
    // A new record starts unassigned: series -1, theoretical m/z -1 and error 1000 are the marks
    // that later steps replace. Z* comes from the nearest nominal mass, here 800 = 57 * 14 + 2,
    // which gives -12, even though the block is chosen by the floor 799.
    const KendrickRecord r = makeKendrickRecord(peak(mz, 5.0), 7);
    EXPECT_EQ(r.zStar, kendrickZStar(800));
    EXPECT_EQ(r.peakIndex, 7);
    EXPECT_EQ(r.series, -1);
    EXPECT_EQ(r.theoreticalMz, -1.0);
    EXPECT_EQ(r.ppmError, 1000.0);

    struct Case {
        std::int32_t nominal, zStar;
    };
    // Z* is the nominal mass modulo 14, less 14, so it runs from -14 to -1: 798 = 57 * 14 gives
    // -14 and 811 leaves 13 and gives -1. The remainder must be taken as non-negative: -1 counts
    // as 13 and gives -1, and the smallest 32-bit value leaves 12 and gives -2.
    for (const Case c : {Case{798, -14}, Case{799, -13}, Case{811, -1}, Case{0, -14}, Case{-1, -1},
                         Case{std::numeric_limits<std::int32_t>::min(), -2}}) {
        EXPECT_EQ(kendrickZStar(c.nominal), c.zStar) << c.nominal;
    }
}

TEST(KendrickConventions, NearestIntegerRoundsHalvesAwayFromZero) {
    struct Case {
        double value;
        std::int32_t expected;
    };
    // Besides halves, the cases pin down values that a plain cast to a 32-bit integer leaves
    // undefined in C++: NaN becomes 0, and values beyond the range stop at its nearest end.
    for (const Case c : {Case{2.5, 3}, Case{-2.5, -3}, Case{2.4999, 2}, Case{kNaN, 0}, Case{1e300, INT32_MAX},
                         Case{-kInf, INT32_MIN}}) {
        EXPECT_EQ(kendrickRoundNearest(c.value), c.expected) << c.value;
    }
}

// ---------------------------------------------------------------- growth

TEST(KendrickGrowth, SeriesWithMissingMemberStaysOneSeries) {
    // Members k = 0..5 of a CH2 series without k = 2, most abundant at k = 3, plus an
    // unrelated peak of the same block.
    const double base = 300.0;
    std::vector<PeakRecord> peaks;
    const double abundance[] = {40, 60, 0, 100, 70, 45};
    for (int k = 0; k < 6; ++k) {
        // Leaving out k = 2 shifts the list indexes: k = 3, 4 and 5 become peaks 2, 3 and 4, and
        // the unrelated peak added after the loop is peak 5. The walk has to step over the gap to
        // join peaks 1 and 2.
        if (k != 2) {
            peaks.push_back(peak(base + k * kStep, abundance[k]));
        }
    }
    peaks.push_back(peak(base + 2.0, 500.0)); // same block (Kendrick floor 301 vs 299 + 14k)
    const KendrickResult r = analyse(peaks);
    const auto placed = placement(r);
    // The strongest peak seeds series 0, the chain is series 1, whole.
    EXPECT_EQ(placed.at(5).series, 0);
    for (std::int32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(placed.at(i).series, 1) << i;
        EXPECT_EQ(placed.at(i).odd, placed.at(0).odd);
    }
    expectConsistent({r.odd.data(), r.odd.size()}, r.oddSeriesStart, r.oddSeriesCount);
    expectConsistent({r.even.data(), r.even.size()}, r.evenSeriesStart, r.evenSeriesCount);
}

TEST(KendrickGrowth, StepChoosesByAbundanceWindowThenNearerTarget) {
    // Seed S (largest), two unassigned peaks A (+0.6 ppm) and B (-0.9 ppm) around S - CH2,
    // and a peak C one more step below whichever the case expects to be chosen: C lies
    // within 1 ppm of (choice - CH2) only, so C joins the series exactly when the walk
    // went on from the expected choice. A, examined first, is the first choice and keeps
    // the series when B replaces it; B joins only by becoming the choice.
    struct Case {
        const char* name;
        double abundA, abundB;
        bool expectA;
    };
    // The seed's abundance is 1000, so 900 and 950 lie in the abundance window while 10 and 20 do
    // not. In the last two cases B is the more abundant but also the farther one: once both
    // candidates are on the same side of the window, only the distance to the target counts.
    const Case cases[] = {
        {"in window beats out of window", 10.0, 900.0, false},
        {"in window beats nearer", 900.0, 10.0, true},
        {"both in: nearer", 900.0, 950.0, true},
        {"both out: nearer", 10.0, 20.0, true},
    };
    for (const Case& c : cases) {
        const double s = 500.0;
        // The whole chain stays in one block because a CH2 step is 14 on the Kendrick scale, an
        // even number: the floors are 499 for S and 485 one step below it.
        const double t = s - kStep;
        const double a = ppm(t, 0.6);
        const double b = ppm(t, -0.9);
        const double chosen = c.expectA ? a : b;
        // C is placed 0.8 ppm beyond the expected next target, on the side away from the other
        // candidate. A and B are 1.5 ppm apart, so C ends up about 2.3 ppm from the target that
        // the wrong choice would give, and a wrong choice cannot reach it.
        const double cMz = ppm(chosen - kStep, c.expectA ? 0.8 : -0.8);
        // The list is in ascending m/z, so the indexes are C = 0, B = 1, A = 2 and S = 3. Walking
        // down from S therefore meets A before B.
        const std::vector<PeakRecord> peaks = {peak(cMz, 5.0), peak(b, c.abundB), peak(a, c.abundA),
                                               peak(s, 1000.0)};
        const auto placed = placement(analyse(peaks));
        EXPECT_EQ(placed.at(3).series, 0) << c.name;
        EXPECT_EQ(placed.at(2).series, 0) << c.name;
        // When A is kept, B is still unassigned and later seeds series 1 itself.
        EXPECT_EQ(placed.at(1).series, c.expectA ? 1 : 0) << c.name;
        EXPECT_EQ(placed.at(0).series, 0) << c.name; // only candidate, out of window: taken
    }
    // Without the expected choice the walk misses C: placing C after the other one leaves
    // it to a series of its own.
    const double s = 500.0;
    const double t = s - kStep;
    const double a = ppm(t, 0.6);
    const double b = ppm(t, -0.9);
    const double cMz = ppm(a - kStep, 0.8); // fits A, but B is in window and chosen
    const auto placed = placement(analyse({peak(cMz, 5.0), peak(b, 900.0), peak(a, 10.0), peak(s, 1000.0)}));
    // The walk went on from B, whose next target is about 2.3 ppm away from C. C is left over and
    // becomes series 1, which shows that the positions in the cases above do tell the two choices
    // apart.
    EXPECT_EQ(placed.at(0).series, 1);
}

TEST(KendrickGrowth, EqualAbundancesSeedLowerMzFirst) {
    // The higher m/z comes first in the list, so list order alone would give the opposite
    // numbering. Both Kendrick floors, 501 and 499, are odd, so the two peaks compete for the
    // numbers of one block.
    const auto placed = placement(analyse({peak(502.0, 100.0), peak(500.0, 100.0)}));
    ASSERT_TRUE(placed.at(0).odd == placed.at(1).odd);
    EXPECT_EQ(placed.at(1).series, 0);
    EXPECT_EQ(placed.at(0).series, 1);
}

TEST(KendrickGrowth, DescendingListGivesSeriesOfAscendingOne) {
    std::vector<PeakRecord> ascending;
    for (int k = 0; k < 8; ++k) {
        // The remainders scatter the abundances without random numbers, and some values tie.
        // Abundance 30 occurs in the second family at k = 5 and in the third at k = 0, both in the
        // even block, so the numbering agrees between the two lists only if ties are settled by
        // m/z and not by list position.
        ascending.push_back(peak(250.0 + k * kStep, 10.0 + (k * 37) % 50));
        ascending.push_back(peak(ppm(251.1 + k * kStep, 0.2), 15.0 + (k * 11) % 40));
        ascending.push_back(peak(262.3 + k * 9.0, 30.0 - k));
    }
    std::sort(ascending.begin(), ascending.end(),
              [](const PeakRecord& x, const PeakRecord& y) { return x.mz < y.mz; });
    std::vector<PeakRecord> descending(ascending.rbegin(), ascending.rend());
    const KendrickResult up = analyse(ascending);
    const KendrickResult down = analyse(descending);
    // Equal sizes are asserted first because the comparison below runs over the first array and
    // reads the second at the same index.
    ASSERT_EQ(up.odd.size(), down.odd.size());
    ASSERT_EQ(up.even.size(), down.even.size());
    const auto same = [&](const sig::Array<KendrickRecord>& x, const sig::Array<KendrickRecord>& y) {
        for (std::size_t i = 0; i < x.size(); ++i) {
            // Exact comparison is right here: both lists hold the same doubles, and the records
            // carry the m/z over unchanged.
            EXPECT_EQ(x.data()[i].mz, y.data()[i].mz);
            EXPECT_EQ(x.data()[i].series, y.data()[i].series);
            // Each record keeps the index of its own peak in the list it came from.
            EXPECT_EQ(descending[static_cast<std::size_t>(y.data()[i].peakIndex)].mz, y.data()[i].mz);
        }
    };
    same(up.odd, down.odd);
    same(up.even, down.even);
    EXPECT_EQ(up.oddSeriesStart, down.oddSeriesStart);
    EXPECT_EQ(up.evenSeriesStart, down.evenSeriesStart);
}

TEST(KendrickGrowth, ValuesThatSeedNothingBecomeSeriesOfTheirOwnAfterTheGrownOnes) {
    // A grown series (three members) and peaks of zero, negative and NaN abundance and
    // of m/z that is not finite, zero or negative: nothing is lost, and every record that
    // no series took is a series of its own after the grown ones.
    std::vector<PeakRecord> peaks = {
        peak(100.5, 0.0),
        peak(300.0, 50.0),
        peak(300.0 + kStep, 80.0),
        peak(300.0 + 2 * kStep, 60.0),
        peak(150.2, -5.0),
        peak(170.7, kNaN),
        peak(kNaN, 10.0),
        peak(kInf, 10.0),
        peak(-kInf, 1.0),
        peak(-20.0, 3.0),
        peak(0.0, 0.0),
        peak(500.0, kNaN),
    };
    const KendrickResult r = analyse(peaks);
    // All twelve peaks must come back, including those whose m/z is NaN or infinite and so has no
    // usable Kendrick mass.
    EXPECT_EQ(r.odd.size() + r.even.size(), peaks.size());
    expectConsistent({r.odd.data(), r.odd.size()}, r.oddSeriesStart, r.oddSeriesCount);
    expectConsistent({r.even.data(), r.even.size()}, r.evenSeriesStart, r.evenSeriesCount);
    const auto placed = placement(r);
    // Comparing series numbers is enough, since the members are 14 apart on the Kendrick scale and
    // fall in one block.
    EXPECT_EQ(placed.at(1).series, placed.at(2).series);
    EXPECT_EQ(placed.at(2).series, placed.at(3).series);
    // The zero-abundance peak at 100.5 is alone in its block's tail of single series.
    const bool odd0 = placed.at(0).odd;
    const std::int32_t grown = placed.at(0).series;
    // Peaks of the other block may carry the same number, so the block is compared as well before
    // a shared series is reported.
    for (const auto& [index, p] : placed) {
        if (index != 0 && p.odd == odd0 && p.series == grown) {
            ADD_FAILURE() << "peak " << index << " shares the single series of peak 0";
        }
    }
}

TEST(KendrickGrowth, EmptyListAndAnalysisOfARecord) {
    SpectrumRecord record;
    KendrickSeries series;
    // The tables are filled with leftovers of an earlier run. An analysis of an empty record must
    // overwrite them with the empty form, not just return early.
    series.oddSeriesStart = {0, 3, 9};
    series.oddSeriesCount = 2;
    ASSERT_EQ(runKendrickAnalysis(record, KendrickSettings{}, series), 0);
    EXPECT_EQ(record.kendrickEvenCount, 0);
    EXPECT_EQ(record.kendrickOddCount, 0);
    EXPECT_EQ(series.evenSeriesStart, (KendrickSeriesTable{0, -1}));
    EXPECT_EQ(series.oddSeriesStart, (KendrickSeriesTable{0, -1}));
    EXPECT_EQ(series.oddSeriesCount, 0);
    EXPECT_TRUE(kendrickListLines(record, 4).empty());
    EXPECT_TRUE(kendrickTableRows(record).empty());

    // A record with peaks: its blocks, counts and the series describe it.
    const std::vector<PeakRecord> peaks = {peak(500.0, 10.0), peak(500.0 + kStep, 20.0), peak(501.0, 5.0)};
    record.peaks = sig::Array<PeakRecord>::copyOf(peaks.data(), peaks.size());
    record.peakCount = 3;
    ASSERT_EQ(runKendrickAnalysis(record, KendrickSettings{}, series), 0);
    EXPECT_EQ(record.kendrickEvenCount + record.kendrickOddCount, 3);
    EXPECT_EQ(static_cast<std::size_t>(record.kendrickOddCount), record.kendrickOdd.size());
    expectConsistent({record.kendrickOdd.data(), record.kendrickOdd.size()}, series.oddSeriesStart,
                     series.oddSeriesCount);
    expectConsistent({record.kendrickEven.data(), record.kendrickEven.size()}, series.evenSeriesStart,
                     series.evenSeriesCount);
}

// ---------------------------------------------------------------- list and table

namespace {
// Odd block: series 0 (two records), series 1 (one); even block: series 0, series 1.
SpectrumRecord listRecord() {
    SpectrumRecord record;
    const auto make = [](double mz, std::int32_t series, std::int32_t index) {
        // The peak index is given separately from the order in the block, so the tests can tell a
        // record's position from its place in the peak list.
        KendrickRecord r = makeKendrickRecord(peak(mz, 10.0), index);
        r.series = series;
        return r;
    };
    const std::vector<KendrickRecord> odd = {make(500.0, 0, 4), make(500.0 + kStep, 0, 7), make(502.0, 1, 5)};
    const std::vector<KendrickRecord> even = {make(501.0, 0, 2), make(503.0, 1, 3)};
    record.kendrickOdd = sig::Array<KendrickRecord>::copyOf(odd.data(), odd.size());
    record.kendrickOddCount = 3;
    record.kendrickEven = sig::Array<KendrickRecord>::copyOf(even.data(), even.size());
    record.kendrickEvenCount = 2;
    return record;
}
} // namespace

TEST(KendrickList, LinesBlanksAndAsterisks) {
    using K = KendrickListLine::Kind;
    SpectrumRecord record = listRecord();
    const std::vector<KendrickListLine> lines = kendrickListLines(record, 3);
    // A blank line stands wherever the series number changes from one record to the next, and the
    // asterisk line stands between the blocks. The nine lines are two records of series 0, a
    // blank, one of series 1, a blank, the asterisks, then the even block's two records with a
    // blank between them.
    const std::vector<K> kinds = {K::Record,    K::Record, K::Blank, K::Record, K::Blank,
                                  K::Asterisks, K::Record, K::Blank, K::Record};
    ASSERT_EQ(lines.size(), kinds.size());
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        EXPECT_EQ(lines[i].kind, kinds[i]) << i;
    }
    EXPECT_EQ(lines[2].value, 7); // peakIndex of the record above
    EXPECT_EQ(lines[4].value, 5); // series 1 of the odd block against series 0 of the even one
    EXPECT_EQ(lines[5].value, 0);
    // The second argument, 3, sets the decimals of the m/z. The third field is the relative
    // abundance, 10 / 10. Nominal mass is the nearest integer to 499.4418, so the defect is 499 -
    // 499.4418 = -0.4418, printed in thousandths as -442, and 499 = 35 * 14 + 9 gives Z* -5.
    const std::array<std::string, 9> expected = {"1", "500.000", "1.0000", "499.4418", "499",
                                                 "1", "-5",      "-442",   "0"};
    EXPECT_EQ(lines[0].fields, expected);
    EXPECT_EQ(lines[6].fields[0], "1");
    EXPECT_EQ(lines[6].fields[5], "0");

    std::array<std::string, 9> codes;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        // Readable marks stand in for the position codes, so the joined text shows that each field
        // is preceded by the code of its own column.
        codes[i] = os::formatC("<%d>", kKendrickListColumns[i]);
    }
    EXPECT_EQ(kendrickListLineText(lines[0], codes),
              "<18>1<80>500.000<145>1.0000<220>499.4418<280>499<325>1<370>-5<422>-442<465>0");
    EXPECT_EQ(kendrickListLineText(lines[5], codes), std::string(107, '*'));
    EXPECT_EQ(kendrickListLineText(lines[4], codes), "");

    // Only even records: no asterisk line; only odd records: the list ends with it.
    SpectrumRecord evenOnly = record;
    // Only the count changes while the array keeps its records: the counts decide what is listed.
    // The even block alone gives a record, a blank and a record.
    evenOnly.kendrickOddCount = 0;
    EXPECT_EQ(kendrickListLines(evenOnly, 3).front().kind, K::Record);
    EXPECT_EQ(kendrickListLines(evenOnly, 3).size(), 3u);
    SpectrumRecord oddOnly = record;
    oddOnly.kendrickEvenCount = 0;
    EXPECT_EQ(kendrickListLines(oddOnly, 3).back().kind, K::Asterisks);
}

TEST(KendrickTable, RowsAndMarks) {
    SpectrumRecord record = listRecord();
    const std::vector<KendrickTableRow> rows = kendrickTableRows(record);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].number, 1);
    EXPECT_EQ(rows[0].oddEven, 1);
    EXPECT_EQ(rows[0].nominalMass, 499);
    // The number in the peak list counts from 1, so peak index 4 becomes 5. The row number starts
    // again at 1 with the even block.
    EXPECT_EQ(rows[0].peaklistNumber, 5);
    EXPECT_EQ(rows[3].number, 1);
    EXPECT_EQ(rows[3].oddEven, 0);
    const std::vector<KendrickTableMark> marks = kendrickTableMarks(rows);
    ASSERT_EQ(marks.size(), 3u);
    // Marks run from the bottom up and name, counting from 1, the row where a new series starts.
    // Rows 3 and 5 start a second series within a block; row 4 starts the even block and is the
    // divider.
    EXPECT_EQ(marks[0].row, 5);
    EXPECT_FALSE(marks[0].divider);
    EXPECT_EQ(marks[1].row, 4);
    EXPECT_TRUE(marks[1].divider);
    EXPECT_EQ(marks[2].row, 3);
    EXPECT_FALSE(marks[2].divider);

    // A divider also after an odd block of one record.
    SpectrumRecord single = record;
    // The odd record and the first even record now both have series 0, so the divider must come
    // from the change of block, not from a change of series number.
    single.kendrickOddCount = 1;
    const auto singleMarks = kendrickTableMarks(kendrickTableRows(single));
    ASSERT_FALSE(singleMarks.empty());
    EXPECT_TRUE(singleMarks.back().divider);
    EXPECT_EQ(singleMarks.back().row, 2);
}

// ---------------------------------------------------------------- panel helpers

TEST(KendrickPanel, LayoutSearchAndLabels) {
    // Heights below 497 are raised to 497. With 123 taken off for the rest of the panel, 374 /
    // 13.5 = 27.7 leaves 27 whole lines.
    EXPECT_EQ(kendrickPanelLayout(300).visibleLines, 27);
    EXPECT_EQ(kendrickPanelLayout(300).height, 497);
    EXPECT_EQ(kendrickPanelLayout(497).bottomButtonsTop, 462);
    EXPECT_EQ(kendrickPanelLayout(700).visibleLines, 42); // floor(577 / 13.5)
    EXPECT_EQ(kendrickPanelLayout(700).labelButtonsTop, 628);
    EXPECT_EQ(kendrickPanelLayout(700).displaysTop, 632);

    const std::vector<std::string> lines = {"abc", "", "xABy", "ab", "zz"};
    EXPECT_EQ(kendrickFindLine(lines, "Ab", -1), 0);
    EXPECT_EQ(kendrickFindLine(lines, "Ab", 0), 2);
    EXPECT_EQ(kendrickFindLine(lines, "Ab", 2), 3);
    EXPECT_EQ(kendrickFindLine(lines, "Ab", 3), -1);

    KendrickRecord r;
    r.formula = "C20H30";
    struct Case {
        std::int32_t hits;
        bool odd;
        const char* caption;
        int red, blue, offsetY;
    };
    for (const Case c : {Case{-1, true, "C20H30", 0, 255, 10}, Case{-1, false, "Isotope", 0, 255, 0},
                         Case{0, true, "No Hit", 0, 0, 10}, Case{1, false, "Single", 255, 0, 0},
                         Case{3, true, "C20H30", 255, 255, 10}, Case{3, false, "Multiple", 255, 255, 0}}) {
        // The formula stays set while the hit count changes, so the case of 0 hits shows that "No
        // Hit" wins over a formula that is present. For the other counts, the flag selects between
        // the formula and a fixed word.
        r.hitCount = c.hits;
        const KendrickLabelStyle s = kendrickLabelStyle(r, c.odd);
        EXPECT_EQ(s.caption, c.caption);
        EXPECT_EQ(s.red, c.red);
        EXPECT_EQ(s.green, 0);
        EXPECT_EQ(s.blue, c.blue);
        EXPECT_EQ(s.offsetX, 10);
        EXPECT_EQ(s.offsetY, c.offsetY);
    }
}

TEST(KendrickPanel, FindAndNextAbund) {
    const auto data = [](std::int32_t series, float a, float mz) {
        return KendrickSearchRow{true, series, a, mz};
    };
    const KendrickSearchRow blank{};
    // Series 0: 4 members, sum 10; series 1: 4 members, sum 10; series 2: 3 members, sum 50.
    const std::vector<KendrickSearchRow> rows = {
        data(0, 1, 300),  data(0, 2, 314),  data(0, 3, 328),  data(0, 4, 342), blank,
        data(1, 4, 301),  data(1, 3, 315),  data(1, 2, 329),  data(1, 1, 343), blank,
        data(2, 20, 302), data(2, 20, 316), data(2, 10, 330),
    };
    // The second argument is the least number of members a series needs. With 4, series 2 is
    // passed over despite its sum of 50; with 3, further down, it wins.
    KendrickAbundResult found = findAbundKendrick(rows, 4, false, -1.0, -1.0, false, 0.0);
    EXPECT_EQ(found.sum, 10.0); // equal sums: the one higher in the list
    EXPECT_EQ(found.series, 0);
    EXPECT_EQ(found.startRow, 0);
    // Searching for the next one takes the largest sum strictly below the previous sum. With none
    // left, the result falls back to sum 0 and row 0.
    found = findAbundKendrick(rows, 4, false, -1.0, -1.0, true, found.sum);
    EXPECT_EQ(found.sum, 0.0); // the other series of sum 10 is not below 10
    EXPECT_EQ(found.startRow, 0);
    found = findAbundKendrick(rows, 3, false, -1.0, -1.0, false, 0.0);
    EXPECT_EQ(found.series, 2);
    EXPECT_EQ(found.startRow, 10);

    // Window on: only members inside count; the start row is the first inside.
    EXPECT_FALSE(kendrickMassWindowOn(0.5, 800.0));
    EXPECT_TRUE(kendrickMassWindowOn(310.0, 330.0));
    // The least number of members applies to the whole series, not to the part inside the window:
    // series 0 qualifies with four members although only 314 and 328 lie inside, and they give 2 +
    // 3 = 5. Series 1 also reaches 5 and loses as the lower one in the list.
    found = findAbundKendrick(rows, 4, true, 310.0, 330.0, false, 0.0);
    EXPECT_EQ(found.series, 0);
    EXPECT_EQ(found.sum, 5.0);
    EXPECT_EQ(found.startRow, 1);
    // The second argument is a row, whose series is then searched; rows 6 and 7 also lie in the
    // window but belong to the next series.
    EXPECT_EQ(kendrickWindowRows(rows, 1, 310.0, 330.0), (std::vector<std::int32_t>{1, 2}));

    EXPECT_EQ(kendrickSeriesBlockRows(rows, 6), (std::vector<std::int32_t>{5, 6, 7, 8}));
    // A blank row stands for itself, and a row past the end gives an empty result.
    EXPECT_EQ(kendrickSeriesBlockRows(rows, 4), (std::vector<std::int32_t>{4}));
    EXPECT_TRUE(kendrickSeriesBlockRows(rows, 99).empty());
}

// ---------------------------------------------------------------- report

namespace {

SpectrumRecord reportRecord(bool withEven) {
    SpectrumRecord record;
    record.calA = 1.0e8;
    record.calB = 0.0;
    record.trapVoltage = 0.0;
    record.detectTime = 0.0;
    KendrickRecord odd = makeKendrickRecord(peak(500.0, 1234.5), 0);
    odd.series = 0;
    odd.relAbundance = 12.5;
    odd.resolvingPower = 250000.0;
    odd.formula = "C35H56";
    odd.label = "lab";
    record.kendrickOdd = sig::Array<KendrickRecord>::copyOf(&odd, 1);
    record.kendrickOddCount = 1;
    if (withEven) {
        // The m/z is built from a Kendrick mass just above 300, where rounding up and rounding to
        // the nearest differ: 301 against 300.
        KendrickRecord even = makeKendrickRecord(peak(300.0001 * kKendrickFactor, 7.0), 1);
        even.series = 0;
        even.zStar = -7;
        even.kmdMilli = 0;
        even.relAbundance = 0.5;
        even.resolvingPower = 1000.0;
        even.sn = 12.0;
        even.frequency = 333333.333333;
        record.kendrickEven = sig::Array<KendrickRecord>::copyOf(&even, 1);
        record.kendrickEvenCount = 1;
    }
    return record;
}

std::string pad(const std::string& s, std::size_t width) {
    // Right-aligns like a printf width: longer text is kept whole, not cut.
    return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

} // namespace

TEST(KendrickReport, NominalIsTheCeiling) {
    EXPECT_EQ(kendrickReportNominal(300.0), 300);
    // The report rounds up, unlike the list and table, which take the nearest integer. NaN gives
    // 0.
    EXPECT_EQ(kendrickReportNominal(300.0001), 301);
    EXPECT_EQ(kendrickReportNominal(500.0 / kKendrickFactor), 500);
    EXPECT_EQ(kendrickReportNominal(kNaN), 0);
}

TEST(KendrickReport, TextInEachLayout) {
    KendrickReportInputs inputs;
    inputs.searchStart = 150.0;
    inputs.searchEnd = 1200.5;
    inputs.noiseThreshold = 3.0;
    inputs.relThreshold = 0.5;
    inputs.mzDecimals = 4;

    // The record has no peaks, so the count and the centre of mass are 0. A detection time of 0
    // leaves its line out, and a trap voltage of 0 counts as positive mode.
    const std::string head =
        "There were 0 Peaks found from m/z=   150.00    to m/z=  1200.50.\r\n"
        "POSITIVE ION MODE\r\n"
        "Noise threshold: 3.000000        Peak threshold: 0.500000\r\n"
        "\r\n"
        "Calibration parameters: A = 100000000.000000 , B = 0.000000 and Trap Plate Voltage = 0.000000\r\n"
        "Center of Mass for the Assigned Window is     0.0000\r\n\r\n"
        " There were ,1 odd peaks, and ,1 even peaks\r\n\r\n";
    const std::string formula = pad("C35H56", 50);
    const std::string label = pad("lab", 100);
    const std::string empty50(50, ' ');
    const std::string empty100(100, ' ');
    const std::string separator = "     " + std::string(116, '*') + "\r\n";

    // The odd row shows nominal 500 beside Z* -5 and defect -442, which belong to the nearest
    // nominal 499: the report computes its own nominal mass but prints the stored values for the
    // other two.
    const SpectrumRecord record = reportRecord(true);
    // Absolute and relative: m/z 500.0 is Kendrick mass 499.4418, nominal 500; the even
    // record's Kendrick mass 300.0001 has nominal 301.
    const std::string oddAbs =
        "       1,   500.0000,1234.5000,  250000.00,  499.4418,  500,   1,  -5,-442,   0,"
        "0.000000," +
        formula + "," + label + "\r\n";
    const std::string evenAbs =
        "       1,   300.3354,  7.0000,    1000.00,  300.0001,  301,   0,  -7,   0,   0,"
        "0.000000," +
        empty50 + "," + empty100 + "\r\n";
    const std::string absHeader =
        "Peak Number,Mass,Abs. Abundance,RP,Kendrick Mass,Nom. Mass,Odd/Even,Nom. Z,KMD,"
        "Series Fit,DBE,Group,,Molecular Formula\r\n";
    EXPECT_EQ(kendrickReportText(record, kKendrickReportAbsolute, inputs),
              head + absHeader + oddAbs + separator + separator + evenAbs);
    // RP from the peak list's widths while it is open: m/z / width.
    KendrickReportInputs withWidths = inputs;
    // The widths replace the stored resolving powers of 250000 and 1000: 500 / 0.25 = 2000.00 and
    // 300.3354 / 0.3 = 1001.12.
    withWidths.peakWidths = {0.25, 0.3};
    const std::string relHeader =
        "Peak Number,Mass,Rel. Abundance,RP,Kendrick Mass,Nom. Mass,Odd/Even,Nom. Z,KMD,"
        "Series Fit,DBE,Group,,Molecular Formula\r\n";
    const std::string oddRel =
        "       1,   500.0000, 12.5000,    2000.00,  499.4418,  500,   1,  -5,-442,   0,"
        "0.000000," +
        formula + "," + label + "\r\n";
    const std::string evenRel =
        "       1,   300.3354,  0.5000,    1001.12,  300.0001,  301,   0,  -7,   0,   0,"
        "0.000000," +
        empty50 + "," + empty100 + "\r\n";
    EXPECT_EQ(kendrickReportText(record, kKendrickReportRelative, withWidths),
              head + relHeader + oddRel + separator + separator + evenRel);

    // Calibration layout, walking regions flag the peaks they start with.
    SpectrumRecord walked = reportRecord(true);
    WalkingCalRegion region;
    // Region indexes count from 1 while peakIndex counts from 0, so the even row gets 1 in the
    // calibrant column and the odd row 0.
    region.calIndex1 = 2; // peakIndex 1 + 1: the even record
    walked.walkRegions = sig::Array<WalkingCalRegion>::copyOf(&region, 1);
    walked.walkRegionCount = 1;
    const std::string calHeader =
        "Peak Number, Calibrant, Mass,Abs. Abundance, Frequency, SN, Theor Mass, Error, RP, Kendrick Mass, "
        "Nom. "
        "Mass, Odd/Even, Nom. Z, KMD,Series Fit, DBE,Group, , Molecular Formula\r\n";
    const std::string oddCal =
        "       1,       0,       500.0000,1234.50000,    2000.000000,    20.0000,"
        "      -1.00000000,  1000.0000,  250000.00,  499.4418,  500,   1,  -5,-442,   0,"
        "0.000000," +
        formula + "," + label + "\r\n";
    const std::string evenCal =
        "       1,       1,       300.3354,   7.00000,  333333.333333,    12.0000,"
        "      -1.00000000,  1000.0000,    1000.00,  300.0001,  301,   0,  -7,   0,   0,"
        "0.000000," +
        empty50 + "," + empty100 + "\r\n";
    EXPECT_EQ(kendrickReportText(walked, kKendrickReportCalibration, inputs),
              head + calHeader + oddCal + separator + separator + evenCal);

    // No even records: no separator lines, the file ends with the last odd row.
    const std::string text = kendrickReportText(reportRecord(false), kKendrickReportAbsolute, inputs);
    EXPECT_EQ(text.substr(text.size() - oddAbs.size()), oddAbs);
    EXPECT_EQ(text.find("*****"), std::string::npos);
}

TEST(KendrickReport, HeaderModeDetectTimeAndCentreOfMass) {
    SpectrumRecord record = reportRecord(false);
    record.trapVoltage = -1.5;
    record.detectTime = 0.25;
    // Both positions are 400, so their weighted mean is 400 whatever the weights, and the expected
    // text needs only the calibration of that one point.
    const std::vector<PeakRecord> peaks = {peak(400.0, 1.0), peak(400.0, 3.0)};
    record.peaks = sig::Array<PeakRecord>::copyOf(peaks.data(), peaks.size());
    record.peakCount = 2;
    const std::string text = kendrickReportText(record, kKendrickReportRelative, KendrickReportInputs{});
    EXPECT_NE(text.find("\r\nNEGATIVE ION MODE\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nData Detected at (seconds): 0.250000\r\n"), std::string::npos);
    // Both peaks stand at the same point: the centre is that point's calibrated m/z.
    const std::string centre = "Center of Mass for the Assigned Window is  " +
                               os::formatC("%9.4f", SPt_tomass(400.0, record)) + "\r\n";
    EXPECT_NE(text.find(centre), std::string::npos);
    // A comparison with NaN is false, so an undefined trap voltage falls through to positive mode,
    // like 0.
    record.trapVoltage = kNaN;
    EXPECT_NE(kendrickReportText(record, 0, KendrickReportInputs{}).find("POSITIVE ION MODE"),
              std::string::npos);
}

TEST(KendrickReport, PathsOfTheNamingModes) {
    EXPECT_EQ(kendrickReportPathForMode("/d/run.dat", 1), "/d/run_preprocessed.csv");
    EXPECT_EQ(kendrickReportPathForMode("/d/run.dat", 2), "/d/run_processed.csv");
    EXPECT_EQ(kendrickReportPathForMode("/d/run.dat", 3), "/d/run_save3.csv");
    EXPECT_EQ(kendrickReportPathForMode("/d/run.dat", 7), "/d/run");
    // The last four characters are cut off, whatever they are, before the suffix is added:
    // "/d/run.dat" leaves "/d/run", while a name shorter than four characters leaves nothing but
    // the suffix.
    EXPECT_EQ(kendrickReportPathForMode("ab", 2), "_processed.csv");
}
