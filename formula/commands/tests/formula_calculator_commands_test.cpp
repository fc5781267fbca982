// The searches of the two formula calculators as commands: panel values in, the 1 Da
// question, the assignment of find_masses, and the single-peak list with its sort and the
// assignment of a chosen line.
#include "formula/commands/formula_calculator_commands.h"
#include "formula/commands/tests/formula_ui_test.h"
#include "formula/element_table.h"
#include "program/formula_state.h"

#include <string>
#include <vector>

#include "platform/ui/controls.h"
#include "platform/ui/events.h"
#include "program/program_handles.h"

#include "panels/Formula Calculator.h"
#include "panels/Formula Calculator2.h"
#include "panels/roroziri.h"

namespace {

// C16H31O2 with one added electron (a fatty-acid anion).
constexpr double kPalmitateMz = 255.2329538183;
// The same with one 13C: 13C - 12C more.
constexpr double kPalmitate13CMz = kPalmitateMz + 1.00335483507;
// 13C H4 with one added electron: more 13C atoms than carbons.
constexpr double kLone13CMz = 13.00335483507 + 4 * 1.00782503207 + 0.00054858;

// The leading blank is part of the title the tests expect.
constexpr const char* kErrorTitle = " Error Limit Warning - User Defined Error of Greater than 1 Dalton";
constexpr const char* kSlowTitle = "Sorry this error requires an alternate and much slower technique";

// One Kendrick record of series 0 at m/z, unassigned.
SpectrumRecord recordWithOnePeak(double mz) {
    // The hit count of 7, the "old" texts and the confidence of -5 are markers: a test that finds
    // them afterwards knows that the search left the record alone. The record sits at index 0 of
    // the even block, which the tests address with index 0 and selector 0.
    KendrickRecord k;
    k.mz = mz;
    k.series = 0;
    k.hitCount = 7;
    k.label = "old";
    k.formula = "old";
    k.confidence = -5.0;
    SpectrumRecord record;
    record.kendrickEven = sig::Array<KendrickRecord>::copyOf(&k, 1);
    record.kendrickEvenCount = 1;
    return record;
}

// The fixture loads no calculator panel by itself. Each test loads the one it needs, so the
// behaviour with a closed calculator can be tested too.
class FormulaCalculatorTest : public formula_test::FormulaUiTest {
protected:
    void SetUp() override {
        FormulaUiTest::SetUp();
        LoadElementValues(); // start-up's element table
        // Needed by the tests that press a button through callCtrlCallback and not by calling a
        // function directly.
        registerFormulaCalculatorCallbacks();
    }
    // The commands find their panel through the global handle, so loading must store it there.
    void loadSeries() { gFormulaPanel = ui::loadPanel(0, "Formula Calculator.uir", MOLECAL); }
    void loadSingle() { gFormulaSinglePanel = ui::loadPanel(0, "Formula Calculator2.uir", MOLECALUNO); }

    // What value means depends on the list: the absolute error in an unsorted list, the former
    // position after a sort, and 1 on a "No Hit" line.
    struct Line {
        std::string label;
        double value = 0.0;
    };
    // Reads the list in its displayed order; an empty list gives an empty vector.
    static std::vector<Line> lines() {
        int n = 0;
        ui::getNumListItems(gFormulaSinglePanel, MOLECALUNO_FORMULA, n);
        std::vector<Line> out(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            ui::getLabelFromIndex(gFormulaSinglePanel, MOLECALUNO_FORMULA, i,
                                  out[static_cast<std::size_t>(i)].label);
            ui::getValueFromIndex(gFormulaSinglePanel, MOLECALUNO_FORMULA, i,
                                  out[static_cast<std::size_t>(i)].value);
        }
        return out;
    }
    // Limits under which the palmitate m/z has several candidates within kWidePpm.
    static void widenLimits() {
        ui::setCtrlVal(gFormulaSinglePanel, MOLECALUNO_N_MAX, 4);
        ui::setCtrlVal(gFormulaSinglePanel, MOLECALUNO_S_MAX, 2);
    }
    // At the palmitate m/z, 200 ppm is about 0.051 Da: wide enough for several candidates, yet far
    // below the 1 Da at which a question would pop up.
    static constexpr double kWidePpm = 200.0;
    // The list of the current panel values for m/z at ppm.
    int listAll(double mz, double ppm) {
        SpectrumRecord none;
        // The -1 in the place of the chosen position asks for a listing; the assignment tests pass
        // 0 or more there. The empty record is enough because no hit is assigned.
        return find_masses_single(mz, ppm, 10000, 10000, 0, -1, 0, 0, 0, 0.0, none);
    }
};

// ---------------------------------------------------------------- panel values

void expectSameSettings(const FormulaSearchSettings& got, const FormulaSearchSettings& want, bool topDown) {
    // Pointers to members let one loop compare the minimum and maximum of all six elements.
    const FormulaElementLimits FormulaSearchSettings::*limits[] = {
        &FormulaSearchSettings::carbon, &FormulaSearchSettings::hydrogen, &FormulaSearchSettings::nitrogen,
        &FormulaSearchSettings::oxygen, &FormulaSearchSettings::sulfur,   &FormulaSearchSettings::phosphorus};
    for (auto l : limits) {
        EXPECT_EQ((got.*l).min, (want.*l).min);
        EXPECT_EQ((got.*l).max, (want.*l).max);
    }
    for (std::size_t k = 0; k < got.user.size(); ++k) {
        EXPECT_EQ(got.user[k].symbol, want.user[k].symbol.empty() ? "??" : want.user[k].symbol) << k;
        EXPECT_DOUBLE_EQ(got.user[k].mass, want.user[k].mass) << k;
        EXPECT_EQ(got.user[k].min, want.user[k].min) << k;
        EXPECT_EQ(got.user[k].max, want.user[k].max) << k;
        EXPECT_EQ(got.user[k].valence, want.user[k].valence) << k;
        EXPECT_EQ(got.user[k].isotope, want.user[k].isotope) << k;
    }
    EXPECT_DOUBLE_EQ(got.maxDbe, want.maxDbe);
    EXPECT_EQ(got.maxIterations, want.maxIterations);
    EXPECT_EQ(got.allowRadicals, want.allowRadicals);
    EXPECT_EQ(got.showAll, want.showAll);
    EXPECT_EQ(got.onlyOneIsotope, want.onlyOneIsotope);
    // The top-down switch is compared for the series calculator only; the caller passes false for
    // the single-peak one.
    if (topDown) {
        EXPECT_EQ(got.topDown, want.topDown);
    }
    EXPECT_EQ(got.positive, want.positive);
    EXPECT_EQ(got.negative, want.negative);
    EXPECT_DOUBLE_EQ(got.massErrorConstant, want.massErrorConstant);
    EXPECT_DOUBLE_EQ(got.heteroConstant, want.heteroConstant);
    EXPECT_DOUBLE_EQ(got.isotopeConstant, want.isotopeConstant);
}

TEST_F(FormulaCalculatorTest, PanelsReadAsTheCalculatorDefaults) {
    loadSeries();
    loadSingle();
    expectSameSettings(readSeriesCalculatorSettings(gFormulaPanel), seriesCalculatorDefaults(), true);
    expectSameSettings(readSinglePeakCalculatorSettings(gFormulaSinglePanel), singlePeakCalculatorDefaults(),
                       false);
}

TEST_F(FormulaCalculatorTest, MassListTakesTheSeriesCalculatorsUserMasses) {
    FormulaMassTable table{};
    // With -2 in each entry, an untouched table can be told from a filled one. The first call runs
    // without the calculator and must return -1 and leave the marker in place.
    table.fill(-2.0);
    EXPECT_EQ(FillInMasslist(table), -1);
    EXPECT_DOUBLE_EQ(table[kMassC12], -2.0);
    loadSeries();
    // Only the fourth user mass is changed, so the checks below cover both a typed value, at
    // kMassUser1 + 3, and values the panel starts with.
    ui::setCtrlVal(gFormulaPanel, MOLECAL_USER_MASS_4, 34.968852682);
    EXPECT_EQ(FillInMasslist(table), 0);
    EXPECT_DOUBLE_EQ(table[kMassC12], 12.0);
    EXPECT_DOUBLE_EQ(table[kMassUser1], 13.003354838);
    EXPECT_DOUBLE_EQ(table[kMassUser1 + 2], 22.989769);
    EXPECT_DOUBLE_EQ(table[kMassUser1 + 3], 34.968852682);
    EXPECT_DOUBLE_EQ(table[kMassElectron], 0.00054858);
}

// ---------------------------------------------------------------- find_masses

TEST_F(FormulaCalculatorTest, FindMassesAssignsTheSingleHitOfTheDefaults) {
    loadSeries();
    SpectrumRecord record = recordWithOnePeak(kPalmitateMz);
    // 1 ppm at this m/z is about 0.00026 Da, narrow enough to leave one candidate under the
    // default limits.
    EXPECT_EQ(find_masses(kPalmitateMz, 0, 1.0, 0, 10000, 10000, 0, 0, record), 1);
    const KendrickRecord& k = record.kendrickEven[0];
    EXPECT_DOUBLE_EQ(k.confidence, 100.0);
    EXPECT_EQ(k.hitCount, 1);
    // The expected value equals that of the neutral acid with 32 hydrogens: 16 - 32/2 + 1 = 1. The
    // ion's own 31 hydrogens would give 1.5.
    EXPECT_DOUBLE_EQ(k.dbe, 1.0);
    // The label is a run of symbol and count pairs in a fixed order, and an absent element keeps
    // its two commas. The empty pair between H and O is nitrogen, and the 16 commas at the end are
    // eight more empty pairs.
    EXPECT_EQ(k.label, ",C,16,H,31,,,O,2," + std::string(16, ','));
    EXPECT_EQ(k.formula, ",O2 ");
    EXPECT_EQ(k.isotopeCode, 0);
    // The theoretical m/z is computed from the element table, so it is compared with a margin and
    // not for equality.
    EXPECT_NEAR(k.theoreticalMz, kPalmitateMz, 1e-6);
}

TEST_F(FormulaCalculatorTest, FindMassesWithoutCandidateWritesNoHit) {
    loadSeries();
    // A shift of 0.3 Da is about 1175 ppm here, far outside the 1 ppm window around the fatty
    // acid.
    SpectrumRecord record = recordWithOnePeak(kPalmitateMz + 0.3);
    EXPECT_EQ(find_masses(kPalmitateMz + 0.3, 0, 1.0, 0, 10000, 10000, 0, 0, record), 0);
    const KendrickRecord& k = record.kendrickEven[0];
    // A search that finds nothing still writes: the old label, the confidence of -5 and the hit
    // count of 7 must all be replaced.
    EXPECT_EQ(k.label, "No Hit");
    EXPECT_DOUBLE_EQ(k.confidence, 0.0);
    EXPECT_EQ(k.hitCount, 0);
}

TEST_F(FormulaCalculatorTest, FindMassesAtOneDaltonQuitsOnYes) {
    loadSeries();
    SpectrumRecord record = recordWithOnePeak(500.0);
    // 500 times 2000 ppm is 1.0 Da, so the test sits on the limit itself and shows that the
    // question already comes at 1 Da, not only above it. The final true answers it with Yes.
    popups().expectConfirm(kErrorTitle, ui::containing("massive number of hits"), true);
    EXPECT_EQ(find_masses(500.0, 0, 2000.0, 0, 10000, 10000, 0, 0, record), -1); // exactly 1.0 Da
    // Quitting must leave the record as it was, unlike a search without a candidate, which writes
    // "No Hit".
    EXPECT_EQ(record.kendrickEven[0].label, "old");
    EXPECT_EQ(record.kendrickEven[0].hitCount, 7);
}

TEST_F(FormulaCalculatorTest, FindMassesAtOneDaltonSearchesOnNo) {
    loadSeries();
    SpectrumRecord record = recordWithOnePeak(500.0);
    // After a No the user gets a second message, and the search then runs all the same.
    popups()
        .expectConfirm(kErrorTitle, ui::containing("massive number of hits"), false)
        .expectMessage(kSlowTitle, "Please lower the error or talk to a programmer.");
    const int hits = find_masses(500.0, 0, 2000.0, 0, 10000, 10000, 0, 0, record);
    EXPECT_GT(hits, 1);
    EXPECT_EQ(record.kendrickEven[0].hitCount, hits);
    // Several hits give a confidence of 50, where the single hit of the defaults gives 100.
    EXPECT_DOUBLE_EQ(record.kendrickEven[0].confidence, 50.0);
}

TEST_F(FormulaCalculatorTest, FindMassesWithoutTheCalculatorDoesNothing) {
    SpectrumRecord record = recordWithOnePeak(kPalmitateMz);
    // Called before the panel is loaded, so the limits cannot be read. The second call has the
    // panel but asks for index 1 of a block with one record. Both must return -1 and leave the
    // record alone.
    EXPECT_EQ(find_masses(kPalmitateMz, 0, 1.0, 0, 10000, 10000, 0, 0, record), -1);
    loadSeries();
    EXPECT_EQ(find_masses(kPalmitateMz, 1, 1.0, 0, 10000, 10000, 0, 0, record), -1); // no record 1
    EXPECT_EQ(record.kendrickEven[0].label, "old");
}

// ---------------------------------------------------------------- the single-peak list

TEST_F(FormulaCalculatorTest, ListLineHoldsErrorClassElementsAndDbe) {
    loadSingle();
    // An assertion and not an expectation, because the checks below are about one single line.
    ASSERT_EQ(listAll(kPalmitateMz, 1.0), 1);
    const auto got = lines();
    ASSERT_EQ(got.size(), 1u);
    const auto columns = ui::splitListColumns(got[0].label);
    ASSERT_EQ(columns.size(), 4u);
    // Start positions of the four columns: error, class, elements and DBE.
    const int pixels[] = {1, 60, 260, 540};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(columns[i].pixel, pixels[i]);
        EXPECT_EQ(columns[i].align, 'l');
    }
    // The tiny remaining error rounds to zero at four decimals, and its sign depends on the last
    // digits of the sum, so both spellings are accepted.
    EXPECT_TRUE(columns[0].text == "0.0000" || columns[0].text == "-0.0000") << columns[0].text;
    EXPECT_EQ(columns[1].text, "O2 ");
    // The same element text as in a record's label, but without the leading comma.
    EXPECT_EQ(columns[2].text, "C,16,H,31,,,O,2," + std::string(16, ','));
    EXPECT_EQ(columns[3].text, "1.000000 ");
    EXPECT_DOUBLE_EQ(got[0].value, 0.0); // "Sort" is on: a single line gets 0
}

TEST_F(FormulaCalculatorTest, UnsortedLinesCarryTheirAbsoluteErrorSortedOnesTheirOldPosition) {
    loadSingle();
    // The first listing is made with "Sort" off, so it supplies the original order and the errors
    // against which the sorted list is checked.
    ui::setCtrlVal(gFormulaSinglePanel, MOLECALUNO_SORT, 0);
    widenLimits();
    const int hits = listAll(kPalmitateMz, kWidePpm);
    // With fewer than three lines the order would prove little, so the test stops here.
    ASSERT_GE(hits, 3);
    const auto unsorted = lines();
    ASSERT_EQ(unsorted.size(), static_cast<std::size_t>(hits));
    for (const auto& line : unsorted) {
        const double shown = std::stod(ui::splitListColumns(line.label)[0].text);
        // The text shows four decimals while the value is the full error, so the two may differ by
        // half of the last digit, 0.00005.
        EXPECT_NEAR(line.value, shown < 0 ? -shown : shown, 5e-5) << line.label;
    }

    // Emptied so that only the lines of the second search are counted.
    ui::clearListCtrl(gFormulaSinglePanel, MOLECALUNO_FORMULA);
    ui::setCtrlVal(gFormulaSinglePanel, MOLECALUNO_SORT, 1);
    ASSERT_EQ(listAll(kPalmitateMz, kWidePpm), hits);
    const auto sorted = lines();
    ASSERT_EQ(sorted.size(), unsorted.size());
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        // After sorting, value is the index of the line in the unsorted list. A line that stood
        // third carries 2 wherever it is now.
        const auto old = static_cast<std::size_t>(sorted[i].value);
        // Checked before the index is used, so that a wrong value fails the test and does not read
        // past the vector.
        ASSERT_LT(old, unsorted.size());
        EXPECT_EQ(sorted[i].label, unsorted[old].label);
        if (i > 0) {
            // The errors are looked up through the old positions, as the sorted lines no longer
            // carry them. Equal errors are allowed.
            EXPECT_LE(unsorted[static_cast<std::size_t>(sorted[i - 1].value)].value, unsorted[old].value);
        }
    }
}

TEST_F(FormulaCalculatorTest, SortOrdersByValueAndKeepsOldPositions) {
    loadSingle();
    // In the first case a, b and c stand at positions 0, 1 and 2 with values 3, 1 and 2. Ordered
    // by value they become b, c, a and then carry their old positions 1, 2 and 0. That b and c
    // seem to keep their values is a coincidence of the numbers. The expected result is 1 for the
    // single line and 0 for the other two cases.
    const struct {
        std::vector<Line> before;
        std::vector<Line> after;
        int result;
    } cases[] = {
        {{{"a", 3.0}, {"b", 1.0}, {"c", 2.0}}, {{"b", 1.0}, {"c", 2.0}, {"a", 0.0}}, 0},
        {{{"only", 4.5}}, {{"only", 0.0}}, 1},
        {{}, {}, 0},
    };
    for (const auto& c : cases) {
        ui::clearListCtrl(gFormulaSinglePanel, MOLECALUNO_FORMULA);
        // Index -1 appends, so the lines stand in the order in which the case lists them.
        for (const auto& line : c.before)
            ui::insertListItem(gFormulaSinglePanel, MOLECALUNO_FORMULA, -1, line.label, line.value);
        EXPECT_EQ(SortSingleFormCalc(), c.result);
        const auto got = lines();
        ASSERT_EQ(got.size(), c.after.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].label, c.after[i].label);
            EXPECT_DOUBLE_EQ(got[i].value, c.after[i].value);
        }
    }
}

TEST_F(FormulaCalculatorTest, NoCandidateListsNoHitWithValueOne) {
    loadSingle();
    // The second m/z covers an input of zero, which must end as an ordinary "No Hit" too.
    for (double mz : {kPalmitateMz + 0.3, 0.0}) {
        ui::clearListCtrl(gFormulaSinglePanel, MOLECALUNO_FORMULA);
        EXPECT_EQ(listAll(mz, 1.0), 0) << mz;
        const auto got = lines();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].label, "No Hit");
        // "Sort" is on here as well, yet this line keeps its 1; a single real hit would carry 0.
        EXPECT_DOUBLE_EQ(got[0].value, 1.0);
    }
}

TEST_F(FormulaCalculatorTest, ShowAllCombosListsACandidateWithAnInvalidScore) {
    loadSingle();
    // Lets the first user element, 13C, take part with one atom at most.
    ui::setCtrlVal(gFormulaSinglePanel, MOLECALUNO_USER_MAX_1, 1);
    EXPECT_EQ(listAll(kLone13CMz, 1.0), 0); // 13C without carbon: invalid score
    ui::clearListCtrl(gFormulaSinglePanel, MOLECALUNO_FORMULA);
    // The same m/z and limits as before; only this switch turns the rejected candidate into a
    // listed one.
    ui::setCtrlVal(gFormulaSinglePanel, MOLECALUNO_SHOW_ALL, 1);
    ASSERT_EQ(listAll(kLone13CMz, 1.0), 1);
    const auto columns = ui::splitListColumns(lines()[0].label);
    ASSERT_EQ(columns.size(), 4u);
    // Carbon is absent and leaves two commas in front of H. Nitrogen, oxygen, sulfur and
    // phosphorus leave eight more before the user element, and five empty pairs follow it.
    EXPECT_EQ(columns[2].text, ",,H,4,,,,,,,,,13C,1, " + std::string(10, ','));
}

// ---------------------------------------------------------------- assigning a chosen line

TEST_F(FormulaCalculatorTest, ChosenPositionAssignsItsHitCount) {
    loadSingle();
    widenLimits();
    const int hits = listAll(kPalmitateMz, kWidePpm);
    ASSERT_GE(hits, 3);
    // For these positions the stored hit count is the position itself, except that position 0 is
    // stored as 1. It is not the number of hits found.
    const struct {
        int position;
        int hitCount;
    } cases[] = {{0, 1}, {1, 1}, {2, 2}};
    for (const auto& c : cases) {
        // A fresh record for each case, so that a hit count or label from the previous choice
        // cannot satisfy the checks.
        SpectrumRecord record = recordWithOnePeak(kPalmitateMz);
        EXPECT_EQ(
            find_masses_single(kPalmitateMz, kWidePpm, 10000, 10000, 0, c.position, 0, 0, hits, 0.0, record),
            hits);
        const KendrickRecord& k = record.kendrickEven[0];
        EXPECT_EQ(k.hitCount, c.hitCount) << c.position;
        // rfind with start 0 can match only at the beginning, so this is a test for a prefix.
        EXPECT_EQ(k.label.rfind("*, ", 0), 0u) << k.label; // chosen among several, even block
        EXPECT_NEAR(ui::ctrlDouble(gFormulaSinglePanel, MOLECALUNO_THEORMASS), k.theoreticalMz, 1e-9);
    }
}

TEST_F(FormulaCalculatorTest, PositionBeyondTheHitsAssignsNothing) {
    loadSingle();
    SpectrumRecord record = recordWithOnePeak(kPalmitateMz);
    // Positions count from 0, so position 1 lies just past the only hit. The return value is still
    // the one hit found.
    EXPECT_EQ(find_masses_single(kPalmitateMz, 1.0, 10000, 10000, 0, 1, 0, 0, 1, 0.0, record), 1);
    EXPECT_EQ(record.kendrickEven[0].hitCount, 7);
    EXPECT_EQ(record.kendrickEven[0].label, "old");
    // The panel shows -1 as theoretical mass when no hit was chosen.
    EXPECT_DOUBLE_EQ(ui::ctrlDouble(gFormulaSinglePanel, MOLECALUNO_THEORMASS), -1.0);
    EXPECT_TRUE(lines().empty()); // assignment mode lists nothing
}

TEST_F(FormulaCalculatorTest, IsotopeMarksDecideTheIsotopeLabel) {
    const struct {
        int mark;
        // The mark changes how the label begins, while 13C stays in the formula in both cases.
        const char* prefix;
    } cases[] = {{0, ",C,15,"}, {1, "#, C,15,"}};
    for (const auto& c : cases) {
        // Loaded and discarded within the loop, so that each case starts from the panel's own
        // defaults and not from the mark set before.
        loadSingle();
        ui::setCtrlVal(gFormulaSinglePanel, MOLECALUNO_USER_MAX_1, 1);
        ui::setCtrlVal(gFormulaSinglePanel, MOLECALUNO_ISOTOPE_1, c.mark);
        ASSERT_EQ(listAll(kPalmitate13CMz, 1.0), 1) << c.mark; // 13C is searched either way
        SpectrumRecord record = recordWithOnePeak(kPalmitate13CMz);
        // The one candidate is at position 0; with a single hit the label has no "*" in front.
        find_masses_single(kPalmitate13CMz, 1.0, 10000, 10000, 0, 0, 0, 0, 1, 0.0, record);
        EXPECT_EQ(record.kendrickEven[0].label.rfind(c.prefix, 0), 0u) << record.kendrickEven[0].label;
        EXPECT_NE(record.kendrickEven[0].label.find("13C,1,"), std::string::npos);
        ui::discardPanel(gFormulaSinglePanel);
    }
}

TEST_F(FormulaCalculatorTest, SingleSearchAtOneDaltonAsksFirst) {
    loadSingle();
    // Yes to the question: the search returns -1 and adds no line, not even "No Hit".
    popups().expectConfirm(kErrorTitle, ui::containing("massive number of hits"), true);
    EXPECT_EQ(listAll(500.0, 2000.0), -1);
    EXPECT_TRUE(lines().empty());
    // The second round answers No, so the search goes on after the message.
    popups()
        .expectConfirm(kErrorTitle, ui::containing("massive number of hits"), false)
        .expectMessage(kSlowTitle, "Please lower the error or talk to VORLA staff.");
    ui::setCtrlVal(gFormulaSinglePanel, MOLECALUNO_SHOW_ALL, 1); // every candidate a hit
    // Five iterations bound the wide search. Since each candidate counts as a hit here, the result
    // must be exactly 5.
    ui::setCtrlVal(gFormulaSinglePanel, MOLECALUNO_MAX_ITER, 5);
    EXPECT_EQ(listAll(500.0, 2000.0), 5);
}

// ---------------------------------------------------------------- "Calculate Formula"

TEST_F(FormulaCalculatorTest, CalculateListsAndShowsTheButtons) {
    loadSingle();
    ui::setCtrlVal(gFormulaSinglePanel, MOLECALUNO_MZ, kPalmitateMz);
    ui::setCtrlVal(gFormulaSinglePanel, MOLECALUNO_DBE, 120);
    // "Save panel settings" is on: the calculator's limits go to its preference page.
    const int prefTab = ui::loadPanel(0, "roroziri.uir", PREFTAB);
    ASSERT_GT(prefTab, 0);
    // The preferences are written through this page handle, so it has to be set before the button
    // is pressed.
    ui::getPanelHandleFromTabPage(prefTab, PREFTAB_TAB, 4, gPetroUp2Page);
    int carbonMax = 0;
    ui::getCtrlVal(gFormulaSinglePanel, MOLECALUNO_C_MAX, carbonMax);
    // Starts one above the calculator's maximum, so that the equality further down can only come
    // from a save and not from matching defaults.
    ui::setCtrlVal(gPetroUp2Page, PETROUP2_C, carbonMax + 1);
    // A leftover line shows whether the button empties the list before it adds the new result.
    ui::insertListItem(gFormulaSinglePanel, MOLECALUNO_FORMULA, -1, "stale", 9.0);
    ui::callCtrlCallback(gFormulaSinglePanel, MOLECALUNO_CALC_FORM, ui::EVENT_COMMIT);
    ASSERT_EQ(lines().size(), 1u);
    EXPECT_NE(lines()[0].label, "stale");
    int saved = 0;
    ui::getCtrlVal(gPetroUp2Page, PETROUP2_C, saved);
    EXPECT_EQ(saved, carbonMax);
    // The DBE limit typed into the panel must also reach the program-wide value.
    EXPECT_EQ(gMaxDbe, 120);
    bool visible = false;
    ui::getCtrlVisible(gFormulaSinglePanel, MOLECALUNO_UPDATE_KENDRICK, visible);
    EXPECT_TRUE(visible);
    ui::getCtrlVisible(gFormulaSinglePanel, MOLECALUNO_ASSIGN_NOHIT, visible);
    EXPECT_TRUE(visible);
    // Outside quick mode the recalibration button stays hidden while the two Kendrick buttons
    // appear.
    ui::getCtrlVisible(gFormulaSinglePanel, MOLECALUNO_RECAL, visible);
    EXPECT_FALSE(visible);
}

TEST_F(FormulaCalculatorTest, CalculateInQuickModeShowsTheRecalibration) {
    loadSingle();
    // Without a hit the switch of the buttons must happen all the same, as it follows the mode and
    // not the result.
    ui::setCtrlVal(gFormulaSinglePanel, MOLECALUNO_MZ, kPalmitateMz + 0.3); // no hit
    ui::setCtrlVal(gFormulaSinglePanel, MOLECALUNO_QUICK, 1);
    ui::callCtrlCallback(gFormulaSinglePanel, MOLECALUNO_CALC_FORM, ui::EVENT_COMMIT);
    // Starts as true, the opposite of what is expected next, so that a query that writes nothing
    // would fail the check.
    bool visible = true;
    ui::getCtrlVisible(gFormulaSinglePanel, MOLECALUNO_UPDATE_KENDRICK, visible);
    EXPECT_FALSE(visible);
    for (int control : {MOLECALUNO_RECAL, MOLECALUNO_UPMASS}) {
        ui::getCtrlVisible(gFormulaSinglePanel, control, visible);
        EXPECT_TRUE(visible) << control;
    }
}

} // namespace
