// Peptide fragment tables, digests and fragment-ion assignment, against hand sums of the
// residue masses.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "deconv/fragment_tables.h"

// Each test loads the tables with seqOK, which turns a sequence and its terminal additions into a
// parent mass and series arrays, and then reads those arrays or passes the same object on.
// choose_seq fills the digest list in that object, and assign_thrash matches a measured m/z
// against its masses, but only while loaded is set. The text functions then turn a match into its
// label. Expected masses are literals worked out apart from the code, so a changed residue mass or
// terminal constant shows up here.
TEST(FragmentTables, PeptideSeriesMatchHandSums) {
    FragmentTables t;
    ASSERT_TRUE(seqOK("PEPTIDE", 0.0, kCtermAcid, t));
    EXPECT_TRUE(t.loaded);
    EXPECT_NEAR(t.parentMass - kCtermAcid, 781.34938, 1e-5);
    EXPECT_NEAR(t.parentMass, 799.35958, 1e-5);
    // Seven residues have six cleavages, so each series has one entry fewer than the sequence has
    // letters. The assertion stops the test before b[5] is read from a shorter array.
    ASSERT_EQ(t.b.size(), 6u);
    EXPECT_NEAR(t.b[0], 97.05276, 1e-5);
    EXPECT_NEAR(t.b[1], 226.09535, 1e-5);
    EXPECT_NEAR(t.b[5], 652.30679, 1e-5);
    // y by hand: parent - b.
    EXPECT_NEAR(t.y[0], 147.05279, 1e-5);
    // Index i of y belongs to the same cleavage as b[5 - i]: y[5] is 799.35958 - 97.05276 =
    // 702.30682, the parent less b[0].
    EXPECT_NEAR(t.y[5], 702.30682, 1e-5);
    // z follows y less the amide, cleared where the c of the same cleavage stays.
    EXPECT_NEAR(t.z[1], t.y[1] - kCtermAmide, 1e-9);
    EXPECT_EQ(t.z[0], 0.0); // c[5]
    EXPECT_EQ(t.z[4], 0.0); // c[1]
    // Only the c before a proline and the never-cleared last one remain.
    for (std::size_t i = 0; i < t.c.size(); ++i) {
        if (i == 1)
            EXPECT_NEAR(t.c[i], 243.1219, 1e-4);
        else if (i == 5)
            EXPECT_NEAR(t.c[i], 669.33334, 1e-5);
        else
            EXPECT_EQ(t.c[i], 0.0) << i;
    }
    EXPECT_NEAR(t.a[1], t.b[1] - 27.99491, 1e-9);
}

TEST(FragmentTables, TerminalAdditionsFollowTheSwitches) {
    EXPECT_EQ(nTermAddition(true, true), 0.0);
    EXPECT_EQ(nTermAddition(true, false), kNtermAcetyl);
    EXPECT_EQ(nTermAddition(false, false), kNtermDefault);
    EXPECT_EQ(cTermAddition(true), kCtermAcid);
    EXPECT_EQ(cTermAddition(false), kCtermAmide);
}

// Refused sequences must return false without leaving the table marked as loaded; accepted ones
// may be a single residue, carry annotations or be very long.
TEST(FragmentTables, BadLettersAndOddInputsEndCleanly) {
    FragmentTables t;
    EXPECT_FALSE(seqOK("PEPZIDE", 0.0, kCtermAcid, t));
    EXPECT_FALSE(t.loaded);
    // The explicit length makes the string exactly five characters, so the carriage return and
    // line feed reach seqOK as part of the sequence.
    EXPECT_FALSE(seqOK(std::string("PEP\r\n", 5), 0.0, kCtermAcid, t));
    EXPECT_FALSE(seqOK(std::string(40, '\x01'), 0.0, kCtermAcid, t));
    EXPECT_FALSE(seqOK("", 0.0, kCtermAcid, t));
    ASSERT_TRUE(seqOK("G", 0.0, kCtermAcid, t));
    EXPECT_NEAR(t.parentMass, 57.02146 + kCtermAcid, 1e-9);
    // A single residue has a parent mass but no cleavage, so the b series is empty.
    EXPECT_TRUE(t.b.empty());
    // Annotations add no mass.
    ASSERT_TRUE(seqOK("PEP-TI.DE12", 0.0, kCtermAcid, t));
    EXPECT_NEAR(t.parentMass, 799.35958, 1e-5);
    const std::string big(100000, 'G');
    ASSERT_TRUE(seqOK(big, 0.0, kCtermAcid, t));
    // The tolerance is wider than elsewhere because rounding can build up over 100000 additions.
    EXPECT_NEAR(t.parentMass, 100000 * 57.02146 + kCtermAcid, 1e-3);
    // Cutting before every residue of it would list 5e9 runs: refused, the list left empty.
    EXPECT_FALSE(choose_seq(big, 8, t));
    EXPECT_TRUE(t.digest.empty());
    EXPECT_TRUE(choose_seq(big, 6, t)); // no cleavage residue: nothing listed
    EXPECT_TRUE(t.digest.empty());
}

TEST(FragmentTables, TrypsinListsTheRunsOfThePiecesBeforeTheTail) {
    FragmentTables t;
    ASSERT_TRUE(seqOK("AKGRLL", 0.0, kCtermAcid, t));
    choose_seq("AKGRLL", 6, t);
    // Cuts after K and R give the pieces AK and GR, and two pieces make three runs: each alone,
    // then both joined. LL follows the last cut and is not listed.
    ASSERT_EQ(t.digest.size(), 3u);
    // numpy: AK, GR and AKGR plus two hydrogens and an oxygen.
    EXPECT_NEAR(t.digest[0].mass, 217.14263, 1e-5);
    EXPECT_NEAR(t.digest[1].mass, 231.13313, 1e-5);
    EXPECT_NEAR(t.digest[2].mass, 430.26520, 1e-5);
    EXPECT_EQ(t.digest[0].first, 0);
    // First and last are residue indices counted from 0, both inclusive, so AK is 0 to 1 and AKGR
    // is 0 to 3.
    EXPECT_EQ(t.digest[0].last, 1);
    EXPECT_EQ(t.digest[2].first, 0);
    EXPECT_EQ(t.digest[2].last, 3);
    // The list still holds three runs from the call before, so an empty result shows that a new
    // digest replaces the old one.
    choose_seq("AAGG", 6, t);
    EXPECT_TRUE(t.digest.empty());
    choose_seq("AKGRLL", 1, t);
    EXPECT_TRUE(t.digest.empty());
    choose_seq("AKGRLL", 9, t);
    EXPECT_TRUE(t.digest.empty());
    // Cutting before D: a first D is a piece of its own.
    choose_seq("DAADGG", 4, t);
    ASSERT_EQ(t.digest.size(), 3u);
    EXPECT_EQ(t.digest[0].first, 0);
    EXPECT_EQ(t.digest[0].last, 0);
}

namespace {

// Gives the m/z of a singly charged ion, the neutral mass plus one proton. It fits only calls that
// pass charge 1.
double mzOf(double neutral) {
    return neutral + 1.00727;
}

} // namespace

TEST(FragmentAssignment, MolecularIonAndToleranceIsStrict) {
    FragmentTables t;
    ASSERT_TRUE(seqOK("PEPTIDE", 0.0, kCtermAcid, t));
    AssignmentOptions o;
    o.tolerance = 0.01;
    auto hits = assign_thrash(mzOf(t.parentMass), 1, 1.0, t, o);
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits[0].ionType, 7);
    EXPECT_EQ(assignmentText(hits[0]), "Assignment: Molecular Ion");
    hits = assign_thrash(mzOf(t.parentMass - kWaterLoss), 1, 1.0, t, o);
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(assignmentText(hits[0]), "Assignment: Molecular Ion - H20");
    // A theoretical mass exactly one tolerance from the measured one is not matched.
    FragmentTables exact;
    exact.loaded = true;
    const double mono = 1001.25;
    // The mass is worked out in floating point, and taking 0.5 from it is exact here, so the
    // difference equals the tolerance to the last bit. A rounded literal could fall on either side
    // of the limit.
    const double measured = 1.0 * mono - 1.0 * 1.00727;
    exact.parentMass = measured - 0.5;
    o.tolerance = 0.5;
    EXPECT_TRUE(assign_thrash(mono, 1, 1.0, exact, o).empty());
    exact.parentMass = measured - 0.25;
    EXPECT_EQ(assign_thrash(mono, 1, 1.0, exact, o).size(), 1u);
    // Without a loaded table nothing is matched.
    t.loaded = false;
    EXPECT_TRUE(assign_thrash(mzOf(t.parentMass), 1, 1.0, t, o).empty());
}

TEST(FragmentAssignment, EntriesComeByPositionAndSeriesOrder) {
    FragmentTables t;
    ASSERT_TRUE(seqOK("PEPTIDE", 0.0, kCtermAcid, t));
    AssignmentOptions o;
    // A mass between b3 - H2O (305.13751) and y5 (573.26423), with a tolerance reaching both.
    const double mid = (305.13751 + 573.26423) / 2.0;
    // Both masses lie 134.06336 from the midpoint. The extra 0.001 brings them inside, since a
    // difference equal to the tolerance does not match.
    o.tolerance = (573.26423 - 305.13751) / 2.0 + 1e-3;
    const auto hits = assign_thrash(mzOf(mid), 1, 1.0, t, o);
    int bAt = -1;
    int yAt = -1;
    // So wide a tolerance also lets in other ions, so the two entries are searched for by type,
    // number and losses instead of by a fixed index. An index left at -1 means not found, and the
    // assertions below stop the test before it is used.
    for (int i = 0; i < static_cast<int>(hits.size()); ++i) {
        if (hits[i].ionType == 0 && hits[i].ionNumber[0] == 3 && hits[i].minusWater)
            bAt = i;
        if (hits[i].ionType == 2 && hits[i].ionNumber[0] == 5 && !hits[i].minusWater && !hits[i].minusAmmonia)
            yAt = i;
    }
    ASSERT_GE(bAt, 0);
    ASSERT_GE(yAt, 0);
    EXPECT_LT(bAt, yAt);
    EXPECT_EQ(assignmentText(hits[bAt]), "Assignment: b - 3 - H2O");
    EXPECT_EQ(thrashAssignmentText(hits[bAt]), "Assignment: b3 - H2O");
    // Charge 2 and a relative tolerance of 10 ppm find b2.
    AssignmentOptions ppm;
    ppm.tolerance = 10.0;
    ppm.unitFactor = 1e-6;
    ppm.relative = true;
    // Two protons are added before dividing by the charge, giving m/z 114.05495. At 10 ppm the
    // window around 226.09535 is only about 0.0023 wide on each side, so b2 is the single match.
    const auto b2 = assign_thrash((226.09535 + 2 * 1.00727) / 2.0, 2, 1.0, t, ppm);
    ASSERT_EQ(b2.size(), 1u);
    EXPECT_EQ(thrashAssignmentText(b2[0]), "Assignment: b2");
}

TEST(FragmentAssignment, ManyMatchesAreAllKept) {
    FragmentTables t;
    ASSERT_TRUE(seqOK(std::string(61, 'G'), 0.0, kCtermAcid, t));
    AssignmentOptions o;
    // The whole peptide weighs about 3500, so this tolerance covers every theoretical mass.
    o.tolerance = 1.0e6;
    o.fragmentationType = 2;
    const auto hits = assign_thrash(500.0, 1, 1.0, t, o);
    // 61 residues have 60 cleavages with four entries each, plus three more: 243 in all. A fixed
    // limit on the number of matches below that would fail here.
    EXPECT_EQ(hits.size(), 3u + 4u * 60u);
}

TEST(FragmentAssignment, TextsOfEveryIonType) {
    FragmentAssignment e;
    // Both numbers stay set for all the types, so the one-number texts also show that the second
    // number is left out.
    e.ionNumber[0] = 4;
    e.ionNumber[1] = 9;
    const struct {
        int type;
        const char* text;
        const char* thrash;
    } cases[] = {
        {1, "Assignment: c - 4", "Assignment: c4"},
        {3, "Assignment: z - 4", "Assignment: z4"},
        {4, "Assignment: i - 4 - 9", "Assignment: i - 4 - 9"},
        {9, "Assignment: a- 4", "Assignment: a4"},
        {10, "Assignment: no assignment", "Assignment: No Assignment"},
    };
    for (const auto& c : cases) {
        e.ionType = c.type;
        EXPECT_EQ(assignmentText(e), c.text);
        EXPECT_EQ(thrashAssignmentText(e), c.thrash);
    }
    e.ionType = 6;
    e.headLetter = 'A';
    e.footLetter = 'K';
    EXPECT_EQ(assignmentText(e), "Assignment: A 4 - K 9");
}

TEST(FragmentAssignment, PhosphorylationAddsWholePhosphates) {
    FragmentTables t;
    ASSERT_TRUE(seqOK("ASTYSG", 0.0, kCtermAcid, t));
    FragmentAssignment e;
    double best = -1.0;
    // The sequence has four residues that can carry a phosphate (S, T, Y, S), so two fit. The
    // added 0.001 is the error expected back, well inside the tolerance of 0.01.
    const double measured = t.parentMass + 2 * kPhosphateMass + 0.001;
    CheckPhosphorylation(t, 0, best, 0.01, 1, measured, e);
    EXPECT_EQ(e.ionType, 7);
    EXPECT_EQ(e.phosphateCount, 2);
    EXPECT_NEAR(e.massError, 0.001, 1e-9);
    EXPECT_NEAR(best, 0.001, 1e-9);
    FragmentAssignment counted;
    // With 0 as the fifth argument the call is checked for its hit count, where the call above,
    // with 1, is checked for the details of the match. The best error is still 0.001 from that
    // call, and an equally good match is counted all the same.
    CheckPhosphorylation(t, 0, best, 0.01, 0, measured, counted);
    EXPECT_EQ(counted.hitCount, 1);
    FragmentAssignment none;
    CheckPhosphorylation(t, 1, best, 0.01, 0, measured, none);
    EXPECT_EQ(none.hitCount, 0);
}
