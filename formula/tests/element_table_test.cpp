/*
 * Checks the compiled-in element table and the rules that derive it from isotope text. The fixture
 * fills the table once through LoadElementValues, and its tests then read gElementTable for order,
 * counts, masses, abundances and nominal offsets. One of them runs deriveElementValues over the
 * NIST file and compares the outcome with the table row by row. The last two tests need no filled
 * table: they feed small hand-built blocks to the derivation and look at its elements, its errors
 * and the source text generated from them.
 */
#include "formula/element_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "formula/tools/nist_isotopes.h"

namespace {

class ElementTableTest : public ::testing::Test {
protected:
    // Runs once before the first test of this fixture, since the tests read the isotope arrays
    // straight away. The ASSERT macros return without a value, so this function has to stay void.
    static void SetUpTestSuite() { ASSERT_EQ(LoadElementValues(), 0); }
};

// Compares symbols exactly, case included. A miss records a failure and returns row 0, so the
// reference stays usable and the test runs on, already marked as failed.
const ElementRecord& element(const char* symbol) {
    for (const ElementRecord& e : gElementTable)
        if (std::strcmp(e.symbol, symbol) == 0)
            return e;
    ADD_FAILURE() << "no element " << symbol;
    return gElementTable[0];
}

// A miss records a failure and gives null. An unknown symbol makes element() fall back to row 0,
// so the label is then looked for among that row's isotopes and can add a second failure.
const IsotopeRecord* isotope(const char* symbol, const char* label) {
    const ElementRecord& e = element(symbol);
    for (int i = 0; i < e.isotopeCount; ++i)
        if (std::strcmp(e.isotopes[i].label, label) == 0)
            return &e.isotopes[i];
    ADD_FAILURE() << "no isotope " << label;
    return nullptr;
}

TEST_F(ElementTableTest, HoldsTheElementsInByteOrderWithTheirIsotopeCounts) {
    struct Count {
        const char* symbol;
        int isotopes;
    };
    // Byte order puts a symbol before the longer ones that begin with it, so C precedes Ca and S
    // precedes Sb. An element added to the table needs its entry at the same sorted place here.
    const Count expected[] = {
        {"Ag", 2}, {"Al", 1}, {"Ar", 3}, {"As", 1}, {"Au", 1},  {"B", 2},  {"Ba", 7}, {"Be", 1}, {"Bi", 1},
        {"Br", 2}, {"C", 2},  {"Ca", 6}, {"Cd", 8}, {"Ce", 4},  {"Cl", 2}, {"Co", 1}, {"Cr", 4}, {"Cs", 1},
        {"Cu", 2}, {"Dy", 7}, {"Er", 6}, {"Eu", 2}, {"F", 1},   {"Fe", 4}, {"Ga", 2}, {"Gd", 7}, {"Ge", 5},
        {"H", 2},  {"He", 2}, {"Hf", 6}, {"Hg", 7}, {"Ho", 1},  {"I", 1},  {"In", 2}, {"Ir", 2}, {"K", 3},
        {"Kr", 6}, {"La", 2}, {"Li", 2}, {"Lu", 2}, {"Mg", 3},  {"Mn", 1}, {"Mo", 7}, {"N", 2},  {"Na", 1},
        {"Nb", 1}, {"Nd", 7}, {"Ne", 3}, {"Ni", 5}, {"O", 3},   {"Os", 7}, {"P", 1},  {"Pa", 1}, {"Pb", 4},
        {"Pd", 6}, {"Pr", 1}, {"Pt", 6}, {"Rb", 2}, {"Re", 2},  {"Rh", 1}, {"Ru", 7}, {"S", 4},  {"Sb", 2},
        {"Sc", 1}, {"Se", 6}, {"Si", 3}, {"Sm", 7}, {"Sn", 10}, {"Sr", 4}, {"Ta", 2}, {"Tb", 1}, {"Te", 8},
        {"Th", 1}, {"Ti", 5}, {"Tl", 2}, {"Tm", 1}, {"U", 3},   {"V", 2},  {"W", 5},  {"Xe", 9}, {"Y", 1},
        {"Yb", 7}, {"Zn", 5}, {"Zr", 5},
    };
    // Fatal on a mismatch, because the loop below indexes expected up to kElementCount.
    ASSERT_EQ(std::size(expected), static_cast<std::size_t>(kElementCount));
    int total = 0;
    for (int e = 0; e < kElementCount; ++e) {
        SCOPED_TRACE(expected[e].symbol);
        EXPECT_STREQ(gElementTable[e].symbol, expected[e].symbol);
        EXPECT_EQ(gElementTable[e].isotopeCount, expected[e].isotopes);
        ASSERT_NE(gElementTable[e].isotopes, nullptr);
        if (e > 0) {
            // Strictly less, so a symbol listed twice fails just as a swapped pair does.
            EXPECT_LT(std::strcmp(gElementTable[e - 1].symbol, gElementTable[e].symbol), 0);
        }
        total += gElementTable[e].isotopeCount;
    }
    EXPECT_EQ(total, 288);
}

TEST_F(ElementTableTest, ConsumersFindTheirElementsAtFixedPositions) {
    const std::pair<int, const char*> positions[] = {
        {kElementCarbon, "C"}, {kElementHydrogen, "H"},   {kElementNitrogen, "N"},
        {kElementOxygen, "O"}, {kElementPhosphorus, "P"}, {kElementSulfur, "S"},
    };
    // Written as plain numbers so that the constants and the table are both held to the same
    // positions. An element inserted before C would shift all six.
    const int indices[] = {10, 27, 43, 49, 51, 61};
    for (std::size_t i = 0; i < std::size(positions); ++i) {
        EXPECT_EQ(positions[i].first, indices[i]);
        EXPECT_STREQ(gElementTable[indices[i]].symbol, positions[i].second);
    }
}

TEST_F(ElementTableTest, FixedRowsHoldTheirValues) {
    struct Row {
        const char* symbol;
        const char* label;
        double exactMass;
        double abundance;
        int offset;
    };
    const Row rows[] = {
        {"C", "12C", 12.0, 0.9893, 0},
        {"C", "13C", 13.00335483507, 0.0107, 1},
        {"H", "1H", 1.00782503223, 0.999885, 0},
        {"H", "2H", 2.01410177812, 0.000115, 1},
        {"N", "14N", 14.00307400443, 0.99636, 0},
        {"N", "15N", 15.00010889888, 0.00364, 1},
        {"O", "16O", 15.99491461957, 0.99757, 0},
        {"O", "17O", 16.9991317565, 0.00038, 1},
        {"O", "18O", 17.99915961286, 0.00205, 2},
        {"P", "31P", 30.97376199842, 1.0, 0},
        {"S", "32S", 31.9720711744, 0.9499, 0},
        {"S", "33S", 32.9714589098, 0.0075, 1},
        {"S", "34S", 33.967867004, 0.0425, 2},
        {"S", "36S", 35.96708071, 0.0001, 4},
        {"Cl", "35Cl", 34.968852682, 0.7576, 0},
        {"Cl", "37Cl", 36.965902602, 0.2424, 2},
        {"Na", "23Na", 22.989769282, 1.0, 0},
        {"K", "39K", 38.9637064864, 0.932581, 0},
        {"K", "40K", 39.963998166, 0.000117, 1},
        {"K", "41K", 40.9618252579, 0.067302, 2},
        {"Ni", "58Ni", 57.93534241, 0.68077, 0},
        {"V", "51V", 50.94395704, 0.9975, 1},
        {"He", "3He", 3.0160293201, 0.00000134, 0},
        {"He", "4He", 4.00260325413, 0.99999866, 1},
        {"Th", "232Th", 232.0380558, 1.0, 2},
        {"U", "234U", 234.0409523, 0.000054, 1},
        {"U", "235U", 235.0439301, 0.007204, 2},
        {"U", "238U", 238.0507884, 0.992742, 5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        const IsotopeRecord* found = isotope(row.symbol, row.label);
        ASSERT_NE(found, nullptr);
        // Exact comparison of doubles works here because the expected literal and the table's
        // value round to the same double. A digit changed in either one shows up.
        EXPECT_EQ(found->exactMass, row.exactMass);
        EXPECT_EQ(found->abundance, row.abundance);
        EXPECT_EQ(found->nominalOffset, row.offset);
    }
    // Offsets count over absent isotopes: 145Sm and 146Sm have no composition.
    EXPECT_EQ(isotope("Sm", "144Sm")->nominalOffset, 0);
    EXPECT_EQ(isotope("Sm", "147Sm")->nominalOffset, 3);
}

TEST_F(ElementTableTest, NominalOffsetsCountFromTheLightestListedIsotope) {
    struct Offsets {
        const char* symbol;
        std::vector<int> offsets;
    };
    // The offset is a difference of mass numbers: tin runs from 112 to 124, hence 0 to 12 with
    // gaps at 1, 9 and 11. Thorium and uranium do not start at 0: 234U, 235U and 238U have 1, 2
    // and 5, which counts from 233. Code must therefore not assume that the first isotope of a row
    // has offset 0.
    const Offsets cases[] = {
        {"Sn", {0, 2, 3, 4, 5, 6, 7, 8, 10, 12}},
        {"S", {0, 1, 2, 4}},
        {"Th", {2}},
        {"U", {1, 2, 5}},
    };
    for (const Offsets& c : cases) {
        SCOPED_TRACE(c.symbol);
        const ElementRecord& e = element(c.symbol);
        std::vector<int> offsets;
        for (int i = 0; i < e.isotopeCount; ++i)
            offsets.push_back(e.isotopes[i].nominalOffset);
        EXPECT_EQ(offsets, c.offsets);
    }
    int largest = 0;
    for (const ElementRecord& e : gElementTable)
        largest = std::max(largest, e.isotopeCount);
    // Tin's count has to equal the maximum, so another element may tie with it but not exceed it.
    EXPECT_EQ(largest, element("Sn").isotopeCount);
}

TEST_F(ElementTableTest, ExactCh2MassIsCarbon12PlusTwiceHydrogen1) {
    // Relies on isotope 0 being 12C and 1H: 12 + 2 x 1.00782503223 = 14.01565006446. The function
    // and the table must agree to the last bit.
    const double fromTable = gElementTable[kElementCarbon].isotopes[0].exactMass +
                             2.0 * gElementTable[kElementHydrogen].isotopes[0].exactMass;
    EXPECT_EQ(fromTable, 14.01565006446);
    EXPECT_EQ(ExactCh2Mass(), 14.01565006446);
}

TEST_F(ElementTableTest, EachElementsAbundancesSumToOne) {
    for (const ElementRecord& e : gElementTable) {
        double sum = 0.0;
        for (int i = 0; i < e.isotopeCount; ++i)
            sum += e.isotopes[i].abundance;
        // The bound leaves room for a few rounding steps near 1 and no more. Abundances such as
        // 0.999885 + 0.000115 for hydrogen pass, while a sum of 0.9999 fails.
        EXPECT_LE(std::fabs(sum - 1.0), 1e-15) << e.symbol;
    }
}

TEST_F(ElementTableTest, ASecondFillKeepsTheArraysAndTheirValues) {
    // The pointer is taken before the second fill and read after it, so a fill that allocated new
    // arrays would be caught by the address check.
    const IsotopeRecord* carbon = gElementTable[kElementCarbon].isotopes;
    EXPECT_EQ(LoadElementValues(), 0);
    EXPECT_EQ(gElementTable[kElementCarbon].isotopes, carbon);
    EXPECT_STREQ(carbon[1].label, "13C");
    EXPECT_EQ(carbon[1].exactMass, 13.00335483507);
}

// The compiled-in table is what the generator derives from the NIST file of the checkout.
TEST_F(ElementTableTest, EqualsTheTableDerivedFromTheNistFile) {
    // Binary mode hands the line ends to the parser as they stand in the file, without any
    // translation by the platform.
    std::ifstream in(QV_NIST_ISOTOPES_FILE, std::ios::binary);
    ASSERT_TRUE(in) << QV_NIST_ISOTOPES_FILE;
    std::ostringstream text;
    text << in.rdbuf();
    std::vector<DerivedElement> derived;
    std::string error;
    ASSERT_TRUE(deriveElementValues(text.str(), derived, error)) << error;
    // Fatal here and for the isotope counts below, since both sizes bound the indexing that
    // follows.
    ASSERT_EQ(derived.size(), static_cast<std::size_t>(kElementCount));
    for (int e = 0; e < kElementCount; ++e) {
        const ElementRecord& table = gElementTable[e];
        SCOPED_TRACE(table.symbol);
        EXPECT_EQ(derived[e].symbol, table.symbol);
        ASSERT_EQ(derived[e].isotopes.size(), static_cast<std::size_t>(table.isotopeCount));
        for (int i = 0; i < table.isotopeCount; ++i) {
            const DerivedIsotope& d = derived[e].isotopes[i];
            EXPECT_EQ(d.label, table.isotopes[i].label);
            // The derivation keeps masses and abundances as text. Converting that text with strtod
            // gives the same double as the literal compiled into the table, so no tolerance is
            // needed.
            EXPECT_EQ(std::strtod(d.exactMass.c_str(), nullptr), table.isotopes[i].exactMass) << d.label;
            EXPECT_EQ(std::strtod(d.abundance.c_str(), nullptr), table.isotopes[i].abundance) << d.label;
            EXPECT_EQ(d.nominalOffset, table.isotopes[i].nominalOffset) << d.label;
        }
    }
}

// ---------------------------------------------------------------- the derivation rules

std::string block(int number, const char* symbol, int mass, const char* exact, const char* composition) {
    // Builds one isotope record with CR LF line ends. The closing blank line separates it from the
    // next, so blocks can simply be joined with +.
    return "Atomic Number = " + std::to_string(number) + "\r\nAtomic Symbol = " + symbol +
           "\r\nMass Number = " + std::to_string(mass) + "\r\nRelative Atomic Mass = " + exact +
           "\r\nIsotopic Composition = " + composition +
           "\r\nStandard Atomic Weight = [1.0,2.0]\r\nNotes =  \r\n\r\n";
}

// D and T carry atomic number 1 and are gathered under H. T has no composition and drops out,
// which leaves 1H and 2H. The blocks come in as C, H, B, Th and must leave as B, C, H, Th.
TEST(NistIsotopeDerivation, KeepsCompositionsAndSortsBySymbol) {
    const std::string text =
        block(6, "C", 11, "11.0114336(10)", "") + block(6, "C", 12, "12.0000000(00)", "0.9893(8)") +
        block(1, "H", 1, "1.00782503223(9)", "0.999885(70)") +
        block(1, "D", 2, "2.01410177812(12)", "0.000115(70)") + block(1, "T", 3, "3.0160492779(24)", "") +
        block(5, "B", 9, "9.0133(9#)", "0") + block(5, "B", 10, "10.01293695(41)", "1") +
        block(90, "Th", 232, "232.0380558(21)", "1");
    std::vector<DerivedElement> elements;
    std::string error;
    ASSERT_TRUE(deriveElementValues(text, elements, error)) << error;
    ASSERT_EQ(elements.size(), 4u);
    EXPECT_EQ(elements[0].symbol, "B");
    EXPECT_EQ(elements[1].symbol, "C");
    EXPECT_EQ(elements[2].symbol, "H");
    EXPECT_EQ(elements[3].symbol, "Th");
    // A zero composition is not kept; a single kept isotope counts from itself.
    ASSERT_EQ(elements[0].isotopes.size(), 1u);
    EXPECT_EQ(elements[0].isotopes[0].nominalOffset, 0);
    // Only the uncertainty in parentheses is cut off. The trailing zeros stay, because the value
    // is still text.
    EXPECT_EQ(elements[1].isotopes[0].exactMass, "12.0000000");
    EXPECT_EQ(elements[1].isotopes[0].abundance, "0.9893");
    ASSERT_EQ(elements[2].isotopes.size(), 2u);
    EXPECT_EQ(elements[2].isotopes[1].label, "2H");
    EXPECT_EQ(elements[2].isotopes[1].nominalOffset, 1);
    // 232Th is the only isotope given, yet its offset is 2, unlike 10B above with 0.
    EXPECT_EQ(elements[3].isotopes[0].nominalOffset, 2);

    const std::string source = elementValuesSource(elements);
    // The composition "1" must be written as 1.0 in the generated row.
    EXPECT_NE(source.find("{\"10B\", 10.01293695, 1.0, 0},"), std::string::npos) << source;
    EXPECT_NE(source.find("{\"232Th\", 232.0380558, 1.0, 2},"), std::string::npos) << source;
}

TEST(NistIsotopeDerivation, RefusesAMalformedBlock) {
    // In turn: a block that ends before its mass, a mass that is no number, and a line without an
    // equals sign. Each must return false and also leave a message.
    const std::string cases[] = {
        "Atomic Number = 6\r\nAtomic Symbol = C\r\nMass Number = 12\r\n\r\n",
        block(6, "C", 12, "twelve", "0.9893(8)"),
        "Atomic Number = 6\r\nno equals sign\r\n\r\n",
    };
    for (const std::string& text : cases) {
        std::vector<DerivedElement> elements;
        std::string error;
        EXPECT_FALSE(deriveElementValues(text, elements, error)) << text;
        EXPECT_FALSE(error.empty());
    }
}

} // namespace
