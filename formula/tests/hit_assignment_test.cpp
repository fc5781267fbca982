/*
 * Checks how a formula hit becomes text, how it is spread over the records of its CH2 series and
 * how an isotopologue takes it over from its parent, plus the mass tables and list-row numbers
 * that go with this. The assignment cases build a block with makeRecord and setBlock and a hit
 * with makeHit, call assign_single_hit, then read the block back from the SpectrumRecord. The
 * isotopologue case assigns the parent first, because assign_xxx_isotope derives the child's
 * counts from the parent's stored ones. Expected texts are compared exactly, so a changed comma or
 * fill space fails a case.
 */
#include "formula/hit_assignment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "formula/element_table.h"
#include "formula/isotope_checks.h"
#include "formula/kendrick.h"

namespace {

// The user masses of the series calculator's defaults.
HitAssignmentOptions seriesOptions() {
    HitAssignmentOptions options;
    // The slots run in the same order as the symbols in makeHit: 13C, 34S, Na, then three slots
    // without an element, whose mass is 0.
    options.userMasses = {13.003354838, 33.967866831, 22.989769, 0.0, 0.0, 0.0};
    return options;
}

// A hit whose current and best counts are C, H, N, O, S, P; user elements get symbols.
FormulaHit makeHit(int c, int h, int n = 0, int o = 0, int s = 0, int p = 0) {
    FormulaHit hit;
    // Count and best get the same value, so a case gives the same result whichever of the two the
    // called code starts from.
    hit.carbon.count = hit.carbon.best = c;
    hit.hydrogen.count = hit.hydrogen.best = h;
    hit.nitrogen.count = hit.nitrogen.best = n;
    hit.oxygen.count = hit.oxygen.best = o;
    hit.sulfur.count = hit.sulfur.best = s;
    hit.phosphorus.count = hit.phosphorus.best = p;
    // The symbols are set even though the user counts are left alone; a case that wants a user
    // element only has to raise user[k].count.
    const char* symbols[] = {"13C", "34S", "Na", "??", "??", "??"};
    for (std::size_t k = 0; k < hit.user.size(); ++k)
        hit.user[k].symbol = symbols[k];
    return hit;
}

// Gives the record values that no real assignment here produces, -1.0 as theoretical m/z and 1000
// ppm as error, so a later check can tell an untouched record from a written one. The hit list
// stays empty for the same reason.
KendrickRecord makeRecord(double mz, int series) {
    KendrickRecord r;
    r.mz = mz;
    r.series = series;
    r.theoreticalMz = -1.0;
    r.ppmError = 1000.0;
    return r;
}

// Replaces one block together with its count and leaves the other block as it was. The two must
// change together, since the count is stored apart from the array. A case can call it once per
// block to fill both.
void setBlock(SpectrumRecord& record, bool odd, const std::vector<KendrickRecord>& records) {
    auto array = sig::Array<KendrickRecord>::zeros(records.size());
    for (std::size_t i = 0; i < records.size(); ++i)
        array[i] = records[i];
    if (odd) {
        record.kendrickOdd = array;
        record.kendrickOddCount = static_cast<std::int32_t>(records.size());
    } else {
        record.kendrickEven = array;
        record.kendrickEvenCount = static_cast<std::int32_t>(records.size());
    }
}

// Copies the hit list into a vector that gtest can compare and print. The order is C, H, N, O, S,
// P, then user elements 1 to 6, so index 3 is oxygen and index 6 is 13C. A record that was never
// assigned gives an empty vector, not twelve zeros.
std::vector<int> hitsOf(const KendrickRecord& r) {
    return {r.hits.begin(), r.hits.end()};
}

// The tail of a formula text that ends with oxygen: S, P and the six user elements are absent, and
// each leaves two commas, 8 * 2 = 16.
const std::string kSixteenCommas(16, ',');

class HitAssignment : public ::testing::Test {
protected:
    // Runs before each case. As gtest builds a new fixture object per case, the sink starts empty
    // too, and message counts never carry over from one case to the next.
    void SetUp() override { LoadElementValues(); }
    RecordingSink sink;
};

// ---------------------------------------------------------------- BuildFormula

TEST_F(HitAssignment, BuildFormulaTexts) {
    // One hit with its two expected texts. In the element text an element has a name field and a
    // count field, each closed by a comma, so an absent one leaves two commas and an empty hit
    // gives 12 * 2 = 24. For C12 H24 O2 that is four commas for C and H, two for the missing N,
    // two for O and sixteen for the rest.
    struct Case {
        FormulaHit hit;
        std::string elements;
        std::string klass;
    };
    FormulaHit noOxygen = makeHit(12, 24);
    FormulaHit oneC13 = makeHit(11, 24);
    // The piece "13C,1," has six characters and gets one space to reach seven. The ten commas
    // after it stand for the other five user elements.
    oneC13.user[0].count = 1;
    FormulaHit sodium = makeHit(10, 20, 0, 2);
    sodium.user[2].count = 1;
    FormulaHit twelveC13 = makeHit(1, 4);
    // With a count of 12 the piece "13C,12," is already seven characters long, so no space follows
    // it.
    twelveC13.user[0].count = 12;
    FormulaHit unnamed = makeHit(5, 12);
    // Since the unnamed element adds not even its two commas, this text holds 22 commas instead of
    // 24.
    unnamed.user[3].count = 2;
    // Marks the width limit of a plain element: "N,1000" takes six characters and the closing
    // comma is not in the expected text, so O follows the count directly. The class text has no
    // such limit and shows N1000 in full.
    FormulaHit manyN = makeHit(0, 0, 1000, 1);
    const std::vector<Case> cases = {
        {makeHit(12, 24, 0, 2), "C,12,H,24,,,O,2," + kSixteenCommas, "O2 "},
        {noOxygen, "C,12,H,24," + std::string(20, ','), "HC"},
        {oneC13, "C,11,H,24," + std::string(8, ',') + "13C,1, " + std::string(10, ','), "HC13C1 "},
        // A user element other than 1 and 2 counts as heteroatom; its piece is filled to 7.
        {sodium, "C,10,H,20,,,O,2,,,,,,,,,Na,1,  ,,,,,,", "O2 Na1 "},
        {twelveC13, "C,1,H,4," + std::string(8, ',') + "13C,12," + std::string(10, ','), "HC13C12 "},
        // "??" adds no piece and no class, but still ends the hydrocarbon class.
        {unnamed, "C,5,H,12," + std::string(14, ',') + std::string(4, ','), ""},
        {manyN, ",,,,N,1000O,1," + std::string(16, ','), "N1000 O1 "},
        {makeHit(0, 0), std::string(24, ','), ""},
    };
    for (const Case& c : cases) {
        const FormulaTexts texts = BuildFormula(c.hit);
        // Each check prints the other text of the case on failure, which identifies the row in the
        // table.
        EXPECT_EQ(texts.elements, c.elements) << c.klass;
        EXPECT_EQ(texts.klass, c.klass) << c.elements;
    }
}

// ---------------------------------------------------------------- assign_single_hit

TEST_F(HitAssignment, PalmiticAcidAnionInNegativeMode) {
    SpectrumRecord record;
    // The m/z is the ion's own mass: 16 * 12 + 31 * 1.00782503223 + 2 * 15.99491461957 +
    // 0.00054858 = 255.2329538183. The ppm error must therefore come out as zero, and no trace
    // message may appear.
    setBlock(record, false, {makeRecord(255.2329538183, 0)});
    FormulaHit hit = makeHit(16, 31, 0, 2);
    hit.dbe = 1.0;
    assign_single_hit(0, hit, 0, 100.0, kHitLabelSingle, 1.0, 0, 1, record, seriesOptions(), sink);

    const KendrickRecord& r = record.kendrickEven[0];
    EXPECT_EQ(r.label, ",C,16,H,31,,,O,2," + kSixteenCommas);
    EXPECT_EQ(r.formula, ",O2 ");
    EXPECT_EQ(r.hitCount, 1);
    EXPECT_DOUBLE_EQ(r.confidence, 100.0);
    EXPECT_DOUBLE_EQ(r.dbe, 1.0);
    EXPECT_EQ(r.isotopeCode, 0);
    EXPECT_EQ(hitsOf(r), (std::vector<int>{16, 31, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_NEAR(r.theoreticalMz, 255.2329538183, 1e-9);
    EXPECT_NEAR(r.ppmError, 0.0, 1e-4);
    EXPECT_TRUE(sink.messages.empty());
}

TEST_F(HitAssignment, SeriesMembersShiftByWholeCh2Units) {
    SpectrumRecord record;
    // Series 1 holds the anchor at 300.0 and two records exactly two and one CH2 steps below it.
    // The records at both ends belong to other series and frame it, so a run that went too far in
    // either direction would be seen.
    setBlock(record, false,
             {makeRecord(100.0, 0), makeRecord(300.0 - 28.0313, 1), makeRecord(300.0 - 14.01565, 1),
              makeRecord(300.0, 1), makeRecord(400.0, 2)});
    FormulaHit hit = makeHit(20, 40, 0, 2);
    // The hit belongs to index 3. Each member's counts follow from its distance to that record:
    // -28.0313 / 14.01565 = -2 units, so C20 H40 becomes C18 H36 while O2 stays.
    assign_single_hit(3, hit, 0, 100.0, kHitLabelSingle, 1000.0, 0, 1, record, seriesOptions(), sink);

    const auto& even = record.kendrickEven;
    EXPECT_EQ(hitsOf(even[1]), (std::vector<int>{18, 36, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(hitsOf(even[2]), (std::vector<int>{19, 38, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(hitsOf(even[3]), (std::vector<int>{20, 40, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(even[1].label, ",C,18,H,36,,,O,2," + kSixteenCommas);
    EXPECT_EQ(even[1].formula, ",O2 ");
    // The hit leaves with the last member's counts.
    EXPECT_EQ(hit.carbon.count, 20);
    // Records of other series are untouched.
    for (std::size_t i : {0u, 4u}) {
        EXPECT_TRUE(even[i].hits.empty());
        EXPECT_EQ(even[i].label, "");
        EXPECT_DOUBLE_EQ(even[i].theoreticalMz, -1.0);
    }
}

TEST_F(HitAssignment, MembersWhoseCountsWouldGoNegativeAreLeftUnassignedInBothBlocks) {
    // C3 H2 O5 assigned to the fourth member of a series of five CH2 steps: one step below,
    // C2 O5 can exist; two and three steps below, C1 H-2 O5 and C0 H-4 O5 cannot.
    const double mC = 12.0, mH = 1.00782503207, mO = 15.99491461956, electron = 0.00054857990946;
    // Mass of a singly charged anion: the atoms plus one electron. It also accepts negative
    // counts, which lets the impossible members sit at the m/z where the series would place them.
    const auto anion = [&](int c, int h, int o) { return c * mC + h * mH + o * mO + electron; };
    struct Member {
        int c, h;
        bool exists;
    };
    const Member members[] = {{0, -4, false}, {1, -2, false}, {2, 0, true}, {3, 2, true}, {4, 4, true}};
    // Runs the same series through both blocks, since the selector picks a different array and a
    // different count.
    for (const bool odd : {false, true}) {
        SCOPED_TRACE(odd ? "odd block" : "even block");
        std::vector<KendrickRecord> block;
        for (const Member& m : members)
            block.push_back(makeRecord(anion(m.c, m.h, 5), 0));
        // A stale formula on an impossible member is cleared, not kept.
        block[1].hitCount = 1;
        block[1].label = ",C,9,";
        block[1].confidence = 100.0;
        SpectrumRecord record;
        setBlock(record, odd, block);
        FormulaHit hit = makeHit(3, 2, 0, 5);
        hit.dbe = 3.0;
        assign_single_hit(3, hit, odd ? 1 : 0, 100.0, kHitLabelSingle, 1.0, 0, 1, record, seriesOptions(),
                          sink);
        const auto& written = odd ? record.kendrickOdd : record.kendrickEven;
        for (std::size_t i = 0; i < std::size(members); ++i) {
            const KendrickRecord& r = written[i];
            for (const int count : hitsOf(r))
                EXPECT_GE(count, 0) << "member " << i;
            if (!members[i].exists) {
                // An impossible member ends up like a record without a hit, with the count, label,
                // formula and confidence reset. Its theoretical m/z is still the -1.0 from
                // makeRecord, so no mass was computed for it.
                EXPECT_EQ(r.hitCount, 0) << i;
                EXPECT_EQ(r.label, "No Hit") << i;
                EXPECT_EQ(r.formula, ",") << i;
                EXPECT_DOUBLE_EQ(r.confidence, 0.0) << i;
                EXPECT_DOUBLE_EQ(r.theoreticalMz, -1.0) << i;
                continue;
            }
            std::vector<int> expected(KendrickRecord::kHitElementCount, 0);
            expected[0] = members[i].c;
            expected[1] = members[i].h;
            expected[3] = 5;
            EXPECT_EQ(hitsOf(r), expected) << i;
            EXPECT_EQ(r.hitCount, 1) << i;
            // The masses above differ from those of the element table in the tenth decimal or so;
            // the tolerance of 1e-6 absorbs that but would not hide a wrong atom.
            EXPECT_NEAR(r.theoreticalMz, anion(members[i].c, members[i].h, 5), 1e-6) << i;
            EXPECT_NEAR(r.ppmError, 0.0, 0.01) << i;
            EXPECT_DOUBLE_EQ(r.dbe, 3.0) << i;
        }
        // This member has no hydrogen left. A count of 0 is a valid assignment and is written as
        // two commas, like an element that was never there.
        EXPECT_EQ(written[2].label, ",C,2,,,,,O,5," + kSixteenCommas);
        // The member test finds the same two members.
        EXPECT_EQ(CheckForIncompatibleKendrickMembers(record, odd ? 1 : 0),
                  (std::vector<std::int32_t>{0, 1}));
    }
}

TEST_F(HitAssignment, StepsByTheRoundedCh2Mass) {
    // Half a step of 14.01565 and a little more: one CH2 unit by the rounded step, none by
    // the exact mass 14.01565006446.
    SpectrumRecord record;
    // The distance is about 7.0078250014. Divided by 14.01565 it is just above 0.5 and rounds to
    // 1; divided by 14.01565006446 it is just below 0.5 and would round to 0, leaving C20 H40.
    setBlock(record, false, {makeRecord(300.0, 0), makeRecord(300.0 + 14.01565 * (0.5 + 1e-10), 0)});
    FormulaHit hit = makeHit(20, 40, 0, 2);
    assign_single_hit(0, hit, 0, 100.0, kHitLabelSingle, 1e9, 0, 1, record, seriesOptions(), sink);
    EXPECT_EQ(record.kendrickEven[1].hits[0], 21);
    EXPECT_EQ(record.kendrickEven[1].hits[1], 42);
}

TEST_F(HitAssignment, LabelPrefixesInBothBlocks) {
    // The expected prefixes differ by block: in the even block the marked ones end in a space
    // after the comma, in the odd block they do not. The element text follows the prefix directly,
    // so whoever splits the label must allow for both forms.
    struct Case {
        int code;
        std::string even;
        std::string odd;
    };
    const std::vector<Case> cases = {
        {kHitLabelSingle, ",", ","},
        {kHitLabelChosen, "*, ", "*,"},
        {kHitLabelIsotope, "#, ", "#,"},
        {kHitLabelIsotopeChosen, "#*, ", "#*,"},
    };
    for (const Case& c : cases) {
        for (int selector : {0, 1}) {
            SpectrumRecord record;
            setBlock(record, selector != 0, {makeRecord(200.0, 0)});
            FormulaHit hit = makeHit(14, 24);
            assign_single_hit(0, hit, selector, 50.0, c.code, 1000.0, 0, 3, record, seriesOptions(), sink);
            const KendrickRecord& r = selector != 0 ? record.kendrickOdd[0] : record.kendrickEven[0];
            EXPECT_EQ(r.label, (selector != 0 ? c.odd : c.even) + "C,14,H,24," + std::string(20, ','))
                << c.code << " " << selector;
            EXPECT_EQ(r.formula, ",HC");
        }
    }
}

TEST_F(HitAssignment, OtherLabelCodeKeepsTheFirstLabel) {
    SpectrumRecord record;
    std::vector<KendrickRecord> block = {makeRecord(200.0, 0), makeRecord(214.01565, 0)};
    block[0].label = "old first";
    block[1].label = "old second";
    setBlock(record, false, block);
    FormulaHit hit = makeHit(14, 24);
    // Code 7 has no prefix of its own. The block's first record keeps its old label, although the
    // hit is anchored at index 1, while the second gets a bare comma without an element text. The
    // formula is still written.
    assign_single_hit(1, hit, 0, 50.0, 7, 1000.0, 0, 2, record, seriesOptions(), sink);
    EXPECT_EQ(record.kendrickEven[0].label, "old first");
    EXPECT_EQ(record.kendrickEven[1].label, ",");
    EXPECT_EQ(record.kendrickEven[1].formula, ",HC");
}

TEST_F(HitAssignment, NoHitKeepsTheTheoreticalMz) {
    SpectrumRecord record;
    std::vector<KendrickRecord> block = {makeRecord(200.0, 0), makeRecord(214.01565, 0)};
    for (KendrickRecord& r : block) {
        // Values unlike those of makeRecord, so that keeping them can be told from resetting them.
        r.theoreticalMz = 199.5;
        r.ppmError = 2.5;
        r.dbe = 3.0;
    }
    setBlock(record, false, block);
    FormulaHit hit = makeHit(0, 0);
    hit.dbe = 4.0;
    // Confidence, label code and the last count are all 0 here. Both series members are cleared,
    // not just the anchor, and the DBE is set to 0 in the records and in the caller's hit as well,
    // which is passed by reference.
    assign_single_hit(0, hit, 0, 0.0, 0, 1.0, 0, 0, record, seriesOptions(), sink);
    for (const KendrickRecord& r : record.kendrickEven) {
        EXPECT_EQ(r.label, "No Hit");
        EXPECT_EQ(r.formula, ",");
        EXPECT_EQ(hitsOf(r), std::vector<int>(12, 0));
        EXPECT_DOUBLE_EQ(r.theoreticalMz, 199.5);
        EXPECT_DOUBLE_EQ(r.ppmError, 2.5);
        EXPECT_DOUBLE_EQ(r.dbe, 0.0);
        EXPECT_DOUBLE_EQ(r.confidence, 0.0);
    }
    EXPECT_DOUBLE_EQ(hit.dbe, 0.0);
}

TEST_F(HitAssignment, FormulaTextIsCutAt55) {
    SpectrumRecord record;
    setBlock(record, false, {makeRecord(2000.0, 0)});
    // Four plain elements such as "N100 " take 5 characters each and three user elements such as
    // "Abcdefg1000 " take 12 each, so the class has 20 + 36 = 56 characters.
    FormulaHit hit = makeHit(100, 100, 100, 100, 100, 100);
    for (std::size_t k = 0; k < 3; ++k) {
        hit.user[k].count = 1000;
        hit.user[k].symbol = "Abcdefg";
    }
    assign_single_hit(0, hit, 0, 100.0, kHitLabelSingle, 1e9, 0, 1, record, seriesOptions(), sink);
    const std::string klass = BuildFormula(hit).klass;
    // Without this guard a shorter class would pass the next check uncut and prove nothing. The
    // limit of 55 includes the leading comma, which leaves 54 characters for the class.
    ASSERT_GT(klass.size(), 54u);
    EXPECT_EQ(record.kendrickEven[0].formula, "," + klass.substr(0, 54));
}

TEST_F(HitAssignment, TraceLines) {
    SpectrumRecord record;
    // CH4 as an anion weighs about 16.032, so a record at 20.0 is off by roughly 247,500 ppm. The
    // single carbon triggers the two carbon lines and the mass error the third.
    setBlock(record, true, {makeRecord(20.0, 0)});
    FormulaHit hit = makeHit(1, 4);
    assign_single_hit(0, hit, 1, 100.0, kHitLabelSingle, 1.0, 0, 1, record, seriesOptions(), sink);
    ASSERT_EQ(sink.messages.size(), 3u);
    EXPECT_EQ(sink.messages[0].title, "");
    EXPECT_EQ(sink.messages[0].text, "Error : Oddarray 0 has a carbon count of 1\n");
    EXPECT_EQ(sink.messages[1].text, "Location3354\n");
    // rfind with position 0 tests for the prefix only; the ppm figure after it is left open.
    EXPECT_EQ(sink.messages[2].text.rfind("Overlimit error : Odd_array 0 ppm error equals ", 0), 0u);

    // Even block, over-limit reporting off: only the carbon lines.
    RecordingSink quiet;
    HitAssignmentOptions options = seriesOptions();
    // Turns off the third message alone. The carbon lines still come, and their wording and
    // spacing differ from those of the odd block.
    options.reportOverlimit = false;
    setBlock(record, false, {makeRecord(20.0, 0)});
    assign_single_hit(0, hit, 0, 100.0, kHitLabelSingle, 1.0, 0, 1, record, options, quiet);
    ASSERT_EQ(quiet.messages.size(), 2u);
    EXPECT_EQ(quiet.messages[0].text, "Error : Evenarray 0 has a carbon count of 1\n");
    EXPECT_EQ(quiet.messages[1].text, "Location 34423\n");
}

TEST_F(HitAssignment, IndexOutsideTheBlockAssignsNothing) {
    SpectrumRecord record;
    setBlock(record, false, {makeRecord(200.0, 0)});
    FormulaHit hit = makeHit(14, 24);
    // The block has one record, so index 1 is the first one past the end. The next call uses index
    // 0 in the odd block, which was never filled. Neither may touch the even record, whose hit
    // list must stay empty.
    assign_single_hit(1, hit, 0, 100.0, 1, 1.0, 0, 1, record, seriesOptions(), sink);
    assign_single_hit(0, hit, 1, 100.0, 1, 1.0, 0, 1, record, seriesOptions(), sink);
    EXPECT_TRUE(record.kendrickEven[0].hits.empty());
}

// ---------------------------------------------------------------- CalculateTheorMass

TEST_F(HitAssignment, TheoreticalMassAddsTheElectronUnlessPositive) {
    KendrickRecord r = makeRecord(255.0, 0);
    r.hitCount = 1;
    // The hit list has to be allocated by hand, since makeRecord leaves it empty.
    r.hits = sig::IntArray::zeros(12);
    r.hits[0] = 16;
    r.hits[1] = 31;
    r.hits[3] = 2;
    r.hits[6] = 1; // one user element 1 of mass 13.003354838
    const double neutral = 16 * 12.0 + 31 * 1.00782503223 + 2 * 15.99491461957 + 13.003354838;
    // Selector 0 adds the electron mass and 1 subtracts it, a difference of twice 0.00054858
    // between the two results. The function returns the mass and also stores it in the record,
    // with the ppm error taken relative to the theoretical value.
    EXPECT_NEAR(CalculateTheorMass(r, 0, seriesOptions().userMasses), neutral + 0.00054858, 1e-9);
    EXPECT_NEAR(r.theoreticalMz, neutral + 0.00054858, 1e-9);
    EXPECT_NEAR(r.ppmError, (255.0 - r.theoreticalMz) / r.theoreticalMz * 1e6, 1e-9);
    EXPECT_NEAR(CalculateTheorMass(r, 1, seriesOptions().userMasses), neutral - 0.00054858, 1e-9);

    // A hit count of 0 means there is no formula to weigh: the return value is -1, and the stored
    // theoretical m/z is left alone.
    r.hitCount = 0;
    r.theoreticalMz = 7.0;
    EXPECT_DOUBLE_EQ(CalculateTheorMass(r, 0, seriesOptions().userMasses), -1.0);
    EXPECT_DOUBLE_EQ(r.theoreticalMz, 7.0);
}

// ---------------------------------------------------------------- isotopologues

TEST_F(HitAssignment, IsotopologueTakesTheParentsFormula) {
    SpectrumRecord record;
    setBlock(record, true,
             {makeRecord(255.2329538183, 0), makeRecord(256.2363, 1), makeRecord(256.2363 + 14.01565, 1)});
    FormulaHit parent = makeHit(16, 31, 0, 2);
    parent.dbe = 1.0;
    // Must come before the isotope call, which needs the parent's hit list in the record.
    assign_single_hit(0, parent, 1, 100.0, kHitLabelSingle, 1.0, 0, 1, record, seriesOptions(), sink);

    std::vector<KendrickGroupRank> ranking(3);
    // The second and third entries describe the same series and differ only in their block number.
    // Only the one whose block matches the call may be marked with -1.
    ranking[0] = {0, 0, 0, 0, 1.0, 1, 1, 1.0};
    ranking[1] = {1, 1, 2, 1, 1.0, 0, 0, 1.0}; // the even block: not this one
    ranking[2] = {1, 1, 2, 1, 1.0, 0, 1, 1.0};
    const std::array<std::string, 6> symbols = {"13C", "34S", "Na", "??", "??", "??"};
    // The arguments 1, 0 ask for one 13C and no 34S, and the 2 after them is the level. The child
    // trades one carbon for a 13C, C16 to C15 plus user element 1, and its series partner one CH2
    // higher becomes C16 H33 with the same 13C.
    EXPECT_EQ(assign_xxx_isotope(1, 0, 1, 256.2363, 1.0, 0, ranking, 1, 0, 2, record, symbols,
                                 seriesOptions(), sink),
              0);

    const auto& odd = record.kendrickOdd;
    EXPECT_EQ(hitsOf(odd[1]), (std::vector<int>{15, 31, 0, 2, 0, 0, 1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(hitsOf(odd[2]), (std::vector<int>{16, 33, 0, 2, 0, 0, 1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(odd[1].label, "#*,C,15,H,31,,,O,2,,,,,13C,1, " + std::string(10, ','));
    EXPECT_EQ(odd[1].formula, ",O2 13C1 ");
    // A negative hit count marks an isotopologue, as opposed to the positive count of a directly
    // assigned record.
    EXPECT_EQ(odd[1].hitCount, -1);
    EXPECT_DOUBLE_EQ(odd[1].confidence, 102.0);
    EXPECT_DOUBLE_EQ(odd[1].dbe, 1.0);
    EXPECT_EQ(odd[1].isotopeCode, 1);
    EXPECT_EQ(ranking[1].hitCount, 0);
    EXPECT_EQ(ranking[2].hitCount, -1);
    // The parent stays as it was.
    EXPECT_EQ(hitsOf(odd[0]), (std::vector<int>{16, 31, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0}));

    // Level 1: label "#,". A 34S of a parent without sulfur would carry S -1: left
    // unassigned. A parent without a hit list gives nothing.
    assign_xxx_isotope(1, 0, 1, 256.2363, 1.0, 0, ranking, 1, 0, 1, record, symbols, seriesOptions(), sink);
    EXPECT_EQ(odd[1].label.substr(0, 2), "#,");
    assign_xxx_isotope(1, 0, 1, 257.2287, 1.0, 0, ranking, 0, 1, 1, record, symbols, seriesOptions(), sink);
    EXPECT_EQ(odd[1].label, "No Hit");
    EXPECT_EQ(odd[1].hitCount, 0);
    EXPECT_EQ(hitsOf(odd[1]), std::vector<int>(KendrickRecord::kHitElementCount, 0));
    // These records were never assigned, so the parent's hit list is empty. The call reports -1
    // and the child stays unwritten.
    SpectrumRecord bare;
    setBlock(bare, false, {makeRecord(200.0, 0), makeRecord(201.0, 1)});
    EXPECT_EQ(
        assign_xxx_isotope(0, 0, 1, 201.0, 1.0, 0, ranking, 1, 0, 1, bare, symbols, seriesOptions(), sink),
        -1);
    EXPECT_TRUE(bare.kendrickEven[1].hits.empty());
}

// ---------------------------------------------------------------- masses

TEST_F(HitAssignment, MassTables) {
    FormulaMassTable table{};
    // Fills the first two user slots with 13C and 34S from the table itself and sets the other
    // four to 0.
    EXPECT_EQ(FillInMasslist3(table), 0);
    EXPECT_DOUBLE_EQ(table[kMassH1], 1.00782503223);
    EXPECT_DOUBLE_EQ(table[kMassC12], 12.0);
    EXPECT_DOUBLE_EQ(table[kMassC13], 13.00335483507);
    EXPECT_DOUBLE_EQ(table[kMassN14], 14.00307400443);
    EXPECT_DOUBLE_EQ(table[kMassO16], 15.99491461957);
    EXPECT_DOUBLE_EQ(table[kMassS32], 31.9720711744);
    EXPECT_DOUBLE_EQ(table[kMassS34], 33.967867004);
    EXPECT_DOUBLE_EQ(table[kMassP31], 30.97376199842);
    EXPECT_DOUBLE_EQ(table[kMassUser1], 13.00335483507);
    EXPECT_DOUBLE_EQ(table[kMassUser1 + 1], 33.967867004);
    for (int k = 2; k < 6; ++k)
        EXPECT_DOUBLE_EQ(table[static_cast<std::size_t>(kMassUser1 + k)], 0.0);
    EXPECT_DOUBLE_EQ(table[kMassElectron], 0.00054858);

    // Puts the caller's user masses into the user slots, so sodium appears in the third. The fixed
    // 13C entry keeps its table value, although user element 1 comes with a slightly different 13C
    // mass.
    EXPECT_EQ(FillInMasslist2(table, seriesOptions().userMasses), 0);
    EXPECT_DOUBLE_EQ(table[kMassUser1 + 2], 22.989769);
    EXPECT_DOUBLE_EQ(table[kMassC13], 13.00335483507);

    // 12 + 2 * 1.00782503223 = 14.01565006446, the unrounded value. The series steps of
    // assign_single_hit use 14.01565 instead.
    EXPECT_NEAR(CalculateMassCH2(), 14.01565006446, 1e-11);
}

// ---------------------------------------------------------------- the Kendrick list

TEST_F(HitAssignment, ListRowsOfTheRecords) {
    // Odd block: series 0 (2 records), series 1 (1). Even block: series 0 (1), series 1 (2).
    SpectrumRecord both;
    setBlock(both, true, {makeRecord(301.0, 0), makeRecord(315.0, 0), makeRecord(350.0, 1)});
    setBlock(both, false, {makeRecord(400.0, 0), makeRecord(420.0, 1), makeRecord(434.0, 1)});
    // 0, 1 odd s0; 2 blank; 3 odd s1; (last odd s1 = first even... differs? 1 vs 0) 4 blank;
    // 5 asterisks; 6 even s0; 7 blank; 8, 9 even s1.
    KendrickListRecordRows rows = kendrickListRecordRows(both);
    EXPECT_EQ(rows.odd, (std::vector<std::int32_t>{0, 1, 3}));
    EXPECT_EQ(rows.even, (std::vector<std::int32_t>{6, 8, 9}));

    // Without odd records there is no asterisk row and no blank row before the even block.
    SpectrumRecord evenOnly;
    setBlock(evenOnly, false, {makeRecord(400.0, 0), makeRecord(420.0, 1), makeRecord(434.0, 1)});
    rows = kendrickListRecordRows(evenOnly);
    EXPECT_TRUE(rows.odd.empty());
    // Row 1 is the blank between series 0 and 1, so the even block starts at 0 and skips only that
    // number.
    EXPECT_EQ(rows.even, (std::vector<std::int32_t>{0, 2, 3}));

    // Everything from the p500 mark onward is dropped, including the later p600 part, while the
    // earlier p465 mark stays. A row without marks comes back whole.
    EXPECT_EQ(kendrickRowWithoutFormula("a\x1bp465c3\x1bp500lC,1,\x1bp600lx"), "a\x1bp465c3");
    EXPECT_EQ(kendrickRowWithoutFormula("plain"), "plain");
}

} // namespace
