// The shell of the formula calculators: element limits between the preference set, its
// pages and the calculators; opening with the data's polarity and the polarity question;
// "Update Assignment" and "Assign No Hit"; the quick calibration's calculator; PETRO's
// layout.
#include "formula/commands/formula_calculator_panels.h"
#include "formula/commands/tests/formula_ui_test.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "formula/commands/formula_calculator_commands.h"
#include "formula/commands/hit_assignment_commands.h"
#include "formula/element_table.h"
#include "formula/kendrick.h"
#include "platform/ui/controls.h"
#include "platform/ui/events.h"
#include "platform/ui/panels.h"
#include "platform/ui/status_codes.h"
#include "program/preference_files.h"
#include "program/preference_state.h"
#include "program/program_handles.h"
#include "program/spectrum_state.h"
#include "spectrum/spectrum_record.h"

#include "panels/Formula Calculator.h"
#include "panels/Formula Calculator2.h"
#include "panels/petro.h"
#include "panels/roroziri.h"

namespace {

// C16H31O2 with one added electron (a fatty-acid anion).
constexpr double kPalmitateMz = 255.2329538183;
// Title the polarity question must carry; the tests hand it to expectConfirm together with a
// fragment of the question's text.
constexpr const char* kPolarityTitle = "Possible Request to Change Trevalon File Polarity";

// Starts from 0 and returns no status, so a caller that needs to know whether the panel exists
// checks the handle first.
int intValue(int panel, int control) {
    int value = 0;
    ui::getCtrlVal(panel, control, value);
    return value;
}

double doubleValue(int panel, int control) {
    double value = 0.0;
    ui::getCtrlVal(panel, control, value);
    return value;
}

bool panelVisible(int panel) {
    bool visible = false;
    ui::getPanelVisible(panel, visible);
    return visible;
}

// The program's callbacks find their panels and data through globals, so the fixture fills those
// globals and the helpers are static. Tests call the callbacks directly with EVENT_COMMIT and then
// read the controls, the pages and the current record.
class FormulaCalculatorPanels : public formula_test::FormulaUiTest {
protected:
    void SetUp() override {
        FormulaUiTest::SetUp();
        LoadElementValues();
        registerFormulaCalculatorPanelCallbacks();
        gPrefTabPanel = ui::loadPanel(0, "roroziri.uir", PREFTAB);
        // A fatal failure in SetUp keeps the test body from running, so no test works with page
        // handles taken from a panel that did not load.
        ASSERT_GT(gPrefTabPanel, 0);
        // The page handles come from tab positions 3, 4 and 5 of PREFTAB. Changing the order of
        // the tabs in the resource means changing these numbers too.
        ui::getPanelHandleFromTabPage(gPrefTabPanel, PREFTAB_TAB, 3, gPetroUp1Page);
        ui::getPanelHandleFromTabPage(gPrefTabPanel, PREFTAB_TAB, 4, gPetroUp2Page);
        ui::getPanelHandleFromTabPage(gPrefTabPanel, PREFTAB_TAB, 5, gPeakPrefPage);
        gPeakSearchPanel = ui::loadPanel(0, "roroziri.uir", ANALYZE);
        gPeakList2Panel = ui::loadPanel(0, "roroziri.uir", PEAKLIST2);
        // Both flags are program globals and outlive a test. They start at 0 here so that a later
        // 1 can only come from the callback under test.
        gFixNoHitStepDone = 0;
        gFixNoHitStop = 0;
    }
    // `record` current in slot 0.
    static SpectrumRecord& makeCurrent(SpectrumRecord record) {
        // Every call uses slot 0 again, so a reference returned by an earlier call shows the newer
        // record after the next one.
        SpectrumSlot& slot = gSpectrumSlots[0];
        slot.inUse = 1;
        slot.spectrum = std::move(record);
        gCurrentSlot = 0;
        // gCurrentRecord and the returned reference name the same object inside the slot. That is
        // why tests can check through either one what a callback changed.
        gCurrentRecord = &slot.spectrum;
        return slot.spectrum;
    }

    // An even block of records with the given series numbers, every one assigned.
    static SpectrumRecord& assignedBlock(const std::vector<int>& series, double mz) {
        std::vector<KendrickRecord> block(series.size());
        for (std::size_t i = 0; i < series.size(); ++i) {
            KendrickRecord& k = block[i];
            k.series = series[i];
            // The m/z rises by one CH2 step per index and does not start again with a new series:
            // for {0, 0, 1} and mz 300 the third record lies at 300 plus two steps.
            k.mz = mz + static_cast<double>(i) * kKendrickCh2Step;
            k.hitCount = 1;
            k.dbe = 2.0;
            k.theoreticalMz = k.mz;
            // Not computed from the two masses, which are equal here. It is a fixed mark that
            // shows whether a callback has rewritten the record.
            k.ppmError = 0.25;
            k.formula = "C16H31O2";
            k.label = "O2";
            // Each record gets its own zeroed array. The 16 in its first entry lets the no-hit
            // test tell cleared records from untouched ones.
            k.hits = sig::IntArray::zeros(KendrickRecord::kHitElementCount);
            k.hits[0] = 16;
        }
        SpectrumRecord r;
        r.kendrickEven = sig::Array<KendrickRecord>::copyOf(block.data(), block.size());
        // The count is kept beside the array and has to match its length.
        r.kendrickEvenCount = static_cast<std::int32_t>(block.size());
        // A negative voltage stands for negative-mode data, which suits the anion whose m/z most
        // callers pass.
        r.trapVoltage = -1.0;
        return makeCurrent(std::move(r));
    }

    // The Kendrick analysis of one even series of `members` peaks, current in slot 0.
    static SpectrumRecord& analysed(int members) {
        SpectrumRecord r;
        Set_Default_Parameters(r);
        r.peaks = sig::Array<PeakRecord>::zeros(static_cast<std::size_t>(members));
        for (int k = 0; k < members; ++k) {
            PeakRecord& p = r.peaks[static_cast<std::size_t>(k)];
            // Peaks exactly one CH2 step apart share their Kendrick mass defect, which is what
            // makes them a single series.
            p.mz = 400.3 * kKendrickFactor + k * kKendrickCh2Step;
            // Falls by one per peak, so three members get 100, 99 and 98. A series of 100 or more
            // would reach zero abundance.
            p.abundance = p.relAbundance = 100.0 - k;
            // Set by hand because zeros() leaves 0 in these fields.
            p.theoreticalMz = -1.0;
            p.calibrantNumber = -1;
        }
        r.peakCount = members;
        r.kendrickPanelTop = r.kendrickPanelLeft = -1;
        // The record moves into the slot before the analysis, so KendrickCalculate works on the
        // object that gCurrentRecord points to. The local r is spent from here on.
        SpectrumRecord& record = makeCurrent(std::move(r));
        int odd = 0, even = 0;
        // EXPECT rather than ASSERT, because gtest's fatal assertions need a function returning
        // void and this one returns a reference.
        EXPECT_EQ(KendrickCalculate(record.peakCount, record, 1, 0, 0, odd, even, 1), 0);
        return record;
    }

    // The single-peak calculator opened by `opener` on even record 0 of the current record,
    // its candidates for the palmitate m/z listed at 200 ppm with wide limits.
    static void listCandidates(int opener, int sort) {
        // The handle goes into the global that the callbacks use, replacing the one from an
        // earlier call. A failed ASSERT below leaves this helper only, not the calling test.
        gFormulaSinglePanel = ui::loadPanel(0, "Formula Calculator2.uir", MOLECALUNO);
        ASSERT_GT(gFormulaSinglePanel, 0);
        const int p = gFormulaSinglePanel;
        ui::setCtrlVal(p, MOLECALUNO_MZ, kPalmitateMz);
        // 200 ppm at m/z 255.23 is a window of about 0.051 to either side, wide enough to list
        // several candidates; the sort test needs at least three.
        ui::setCtrlVal(p, MOLECALUNO_MASS_ACCURACY, 200.0);
        ui::setCtrlVal(p, MOLECALUNO_N_MAX, 4);
        ui::setCtrlVal(p, MOLECALUNO_S_MAX, 2);
        ui::setCtrlVal(p, MOLECALUNO_SORT, sort);
        ui::setCtrlVal(p, MOLECALUNO_ODDEVEN, 0);
        ui::setCtrlVal(p, MOLECALUNO_KENINDEX, 0);
        // Tells the update callback who opened the calculator: CheckFormula writes 4 here and the
        // quick calibration 0, as tests below confirm.
        ui::setCtrlVal(p, MOLECALUNO_OP_INDEX, opener);
        ui::displayPanel(p);
        // Runs last, since the search takes its m/z, tolerance, limits and sort choice from the
        // controls set above.
        calc_form_single(p, MOLECALUNO_CALC_FORM, ui::EVENT_COMMIT, nullptr, 0, 0);
    }
};

// ---------------------------------------------------------------- element limits

TEST_F(FormulaCalculatorPanels, PreferenceSetReachesPagesAndFirstOpenedCalculators) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "qv_formula_panels_prefs";
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "limits.txt").string();
    // One value from each limit set, because they take different routes: the first set goes
    // through PETROUP1 to the MOLECAL calculator, the second through PETROUP2 to the single-peak
    // one.
    gElementLimits1.carbonMax = 60;
    gElementLimits2.massAccuracy = 2.5;
    ASSERT_EQ(SavePreferenceTXT(path), 1);
    // Resetting between saving and loading makes sure that the 60 and the 2.5 seen later come from
    // the file and not from memory.
    resetPreferenceSettings();
    ASSERT_EQ(LoadPreferenceFileTXT(path), 1);
    std::filesystem::remove_all(folder);

    applyElementLimitsToPages();
    // The start-up copy into the calculators: none is open, nothing changes.
    EXPECT_EQ(SetElementsPreferences2(gFormulaPanel, gFormulaSinglePanel), -11);
    EXPECT_EQ(intValue(gPetroUp1Page, PETROUP1_C), 60);
    EXPECT_DOUBLE_EQ(doubleValue(gPetroUp2Page, PETROUP2_MASS_ACCURACY), 2.5);

    // The calculator is opened only after the pages are filled, because opening it is what copies
    // the page's limits into it.
    formulacal_callback(0, 0, ui::EVENT_COMMIT, nullptr, 0, 0);
    ASSERT_GT(gFormulaPanel, 0);
    EXPECT_EQ(intValue(gFormulaPanel, MOLECAL_C_MAX), 60);

    SpectrumRecord& record = analysed(3);
    (void)record;
    // The row selected here decides which record the calculator opens on: row 0 gives KENINDEX 0
    // and the m/z of even record 0.
    ui::setCtrlIndex(gKendrickPanel, KENDRICK_NUMBER, 0);
    EXPECT_EQ(CheckFormulaCallback(gKendrickPanel, KENDRICK_CHECKFORMULA, ui::EVENT_COMMIT, nullptr, 0, 0),
              0);
    ASSERT_GT(gFormulaSinglePanel, 0);
    EXPECT_DOUBLE_EQ(doubleValue(gFormulaSinglePanel, MOLECALUNO_MASS_ACCURACY), 2.5);
    // The mark of the CheckFormula opener, which later makes "Update Assignment" hide the
    // calculator.
    EXPECT_EQ(intValue(gFormulaSinglePanel, MOLECALUNO_OP_INDEX), 4);
    EXPECT_EQ(intValue(gFormulaSinglePanel, MOLECALUNO_KENINDEX), 0);
    EXPECT_DOUBLE_EQ(doubleValue(gFormulaSinglePanel, MOLECALUNO_MZ), gCurrentRecord->kendrickEven[0].mz);
}

TEST_F(FormulaCalculatorPanels, CalculatorLimitsGoBackToTheirPage) {
    formulacal_callback(0, 0, ui::EVENT_COMMIT, nullptr, 0, 0);
    // The copy now runs the other way, from the calculator's O_MAX back to the matching control on
    // PETROUP1.
    ui::setCtrlVal(gFormulaPanel, MOLECAL_O_MAX, 12);
    EXPECT_EQ(SetElementsPreferences(gFormulaPanel), 0);
    EXPECT_EQ(intValue(gPetroUp1Page, PETROUP1_O), 12);
    // The two error codes are tested apart: -9 for a bad calculator handle while the page is
    // valid, then -11 for a missing page while the calculator is valid.
    EXPECT_EQ(SetElementsPreferences(-1), -9);
    gPetroUp1Page = -1;
    EXPECT_EQ(SetElementsPreferences(gFormulaPanel), -11);
}

// ---------------------------------------------------------------- polarity

TEST_F(FormulaCalculatorPanels, OpeningWithoutPositiveDataSelectsNegative) {
    // Zero counts as not positive: 0.0 selects NEG, 3.5 selects POS, and NEU stays off in both
    // cases.
    for (double trap : {0.0, 3.5}) {
        SpectrumRecord r;
        r.trapVoltage = trap;
        makeCurrent(std::move(r));
        formulacal_callback(0, 0, ui::EVENT_COMMIT, nullptr, 0, 0);
        const int positive = trap > 0.0 ? 1 : 0;
        EXPECT_EQ(intValue(gFormulaPanel, MOLECAL_POS), positive) << trap;
        EXPECT_EQ(intValue(gFormulaPanel, MOLECAL_NEU), 0) << trap;
        EXPECT_EQ(intValue(gFormulaPanel, MOLECAL_NEG), 1 - positive) << trap;
        // Opening sets the polarity on PETROUP2 as well, although this calculator's limits come
        // from PETROUP1.
        EXPECT_EQ(intValue(gPetroUp2Page, PETROUP2_NEG), 1 - positive) << trap;
        EXPECT_TRUE(panelVisible(gFormulaPanel));
    }
}

TEST_F(FormulaCalculatorPanels, PolarityButtonsAskBeforeTheDataChanges) {
    struct Case {
        double trap;
        int button; // of MOLECAL
        const char* question;
        bool yes;
        // The voltage expected after the click. Agreeing flips its sign, -4 to 4, and refusing
        // leaves it. Neutral, a polarity that already fits the data, and a voltage of 0 raise no
        // question, marked by a null question.
        double trapAfter;
    } cases[] = {
        {-4.0, MOLECAL_POS, "negative mode,but you are calibratingfor positive mode", true, 4.0},
        {-4.0, MOLECAL_POS, "negative mode,but you are calibratingfor positive mode", false, -4.0},
        {4.0, MOLECAL_NEG, "positive ion mode,but you are calibratingfor negative ion mode", true, -4.0},
        {-4.0, MOLECAL_NEU, nullptr, false, -4.0},
        {4.0, MOLECAL_NEU, nullptr, false, 4.0},
        {-4.0, MOLECAL_NEG, nullptr, false, -4.0},
        {0.0, MOLECAL_POS, nullptr, false, 0.0},
    };
    for (const Case& c : cases) {
        SpectrumRecord r;
        r.trapVoltage = c.trap;
        SpectrumRecord& record = makeCurrent(std::move(r));
        formulacal_callback(0, 0, ui::EVENT_COMMIT, nullptr, 0, 0);
        // The answer has to be registered before set_charge runs, because the question is put and
        // answered inside that call.
        if (c.question != nullptr)
            popups().expectConfirm(kPolarityTitle, ui::containing(c.question), c.yes);
        set_charge(gFormulaPanel, c.button, ui::EVENT_COMMIT, nullptr, 0, 0);
        popups().finish();
        EXPECT_DOUBLE_EQ(record.trapVoltage, c.trapAfter) << c.trap << " " << c.button;
        // The answer governs the data alone. The pressed button ends up as the one that is on, in
        // the calculator and on PETROUP1, even when the user refuses.
        for (auto [control, page] :
             {std::pair{MOLECAL_POS, PETROUP1_POS}, std::pair{MOLECAL_NEU, PETROUP1_NEU},
              std::pair{MOLECAL_NEG, PETROUP1_NEG}}) {
            EXPECT_EQ(intValue(gFormulaPanel, control), control == c.button ? 1 : 0);
            EXPECT_EQ(intValue(gPetroUp1Page, page), control == c.button ? 1 : 0);
        }
    }
}

TEST_F(FormulaCalculatorPanels, SingleCalculatorAsksWithoutTouchingThePage) {
    SpectrumRecord r;
    r.trapVoltage = -2.0;
    SpectrumRecord& record = makeCurrent(std::move(r));
    gFormulaSinglePanel = ui::loadPanel(0, "Formula Calculator2.uir", MOLECALUNO);
    // Switched off beforehand, so that a callback writing the new polarity to the page would be
    // caught by the last check.
    ui::setCtrlVal(gPetroUp2Page, PETROUP2_POS, 0);
    popups().expectConfirm(kPolarityTitle, ui::containing("POSITIVE ion mode?"), true);
    set_charge2(gFormulaSinglePanel, MOLECALUNO_POS, ui::EVENT_COMMIT, nullptr, 0, 0);
    EXPECT_DOUBLE_EQ(record.trapVoltage, 2.0);
    EXPECT_EQ(intValue(gFormulaSinglePanel, MOLECALUNO_NEG), 0);
    EXPECT_EQ(intValue(gPetroUp2Page, PETROUP2_POS), 0);
}

TEST_F(FormulaCalculatorPanels, PagePolarityStaysOnWhenPressedAgain) {
    const int page = gPetroUp1Page;
    // Pressing the one that is on: the click switched it off, the callback puts it back.
    ui::setCtrlVal(page, PETROUP1_NEG, 0);
    Mode_callback(page, PETROUP1_NEG, ui::EVENT_COMMIT, nullptr, 0, 0);
    EXPECT_EQ(intValue(page, PETROUP1_NEG), 1);
    // Now a different button is pressed. The click has already set it to 1, and the callback's
    // part is to switch the other two off.
    ui::setCtrlVal(page, PETROUP1_POS, 1);
    Mode_callback(page, PETROUP1_POS, ui::EVENT_COMMIT, nullptr, 0, 0);
    EXPECT_EQ(intValue(page, PETROUP1_POS), 1);
    EXPECT_EQ(intValue(page, PETROUP1_NEG), 0);
    EXPECT_EQ(intValue(page, PETROUP1_NEU), 0);
}

// ---------------------------------------------------------------- update and no hit

TEST_F(FormulaCalculatorPanels, SortedUpdateAssignsTheLinesCandidateByItsOldPosition) {
    SpectrumRecord& record = assignedBlock({0}, kPalmitateMz);
    listCandidates(0, 1);
    int lines = 0;
    ui::getNumListItems(gFormulaSinglePanel, MOLECALUNO_FORMULA, lines);
    // With fewer lines there may be no candidate that the sort has moved.
    ASSERT_GE(lines, 3);
    // A line that the sort moved: its position before the sort differs from its index.
    int chosen = -1;
    int before = -1;
    for (int i = 0; i < lines && chosen < 0; ++i) {
        double value = 0.0;
        ui::getValueFromIndex(gFormulaSinglePanel, MOLECALUNO_FORMULA, i, value);
        // List values are read as doubles, so they are rounded before being compared with an
        // index.
        if (std::lround(value) != i) {
            chosen = i;
            before = static_cast<int>(std::lround(value));
        }
    }
    ASSERT_GE(chosen, 0);

    // What each position assigns, on copies of the record.
    auto assignedError = [&](int position) {
        SpectrumRecord copy = record;
        // The array gets its own copy, so that a trial assignment cannot reach the record under
        // test whatever the plain copy shares.
        copy.kendrickEven = sig::Array<KendrickRecord>::copyOf(record.kendrickEven.data(), 1);
        // Uses the same m/z and 200 ppm as listCandidates, so that a position means the same
        // candidate here as in the list.
        find_masses_single(kPalmitateMz, 200.0, 10000, 10000, 0, position, 0, 0, lines, 0.0, copy);
        return copy.kendrickEven[0].ppmError;
    };
    const double expected = assignedError(before);
    // If both positions gave the same error, the final check could not tell the old position from
    // the line's index.
    ASSERT_NE(expected, assignedError(chosen));

    ui::setCtrlIndex(gFormulaSinglePanel, MOLECALUNO_FORMULA, chosen);
    update_kendrick_callback(gFormulaSinglePanel, MOLECALUNO_UPDATE_KENDRICK, ui::EVENT_COMMIT, nullptr, 0,
                             0);
    EXPECT_DOUBLE_EQ(record.kendrickEven[0].ppmError, expected);
    EXPECT_EQ(gFixNoHitStepDone, 1);
}

TEST_F(FormulaCalculatorPanels, UpdateHidesOnlyACheckFormulaCalculator) {
    // 4 is the CheckFormula opener and has to hide the panel; 0 has to leave it open. The handle
    // stays valid after hiding, so its visibility can still be read.
    for (int opener : {4, 0}) {
        assignedBlock({0}, kPalmitateMz);
        listCandidates(opener, 0);
        ui::setCtrlIndex(gFormulaSinglePanel, MOLECALUNO_FORMULA, 0);
        update_kendrick_callback(gFormulaSinglePanel, MOLECALUNO_UPDATE_KENDRICK, ui::EVENT_COMMIT, nullptr,
                                 0, 0);
        EXPECT_EQ(panelVisible(gFormulaSinglePanel), opener != 4) << opener;
        EXPECT_EQ(gCurrentRecord->kendrickEven[0].hitCount, 1) << opener;
    }
}

TEST_F(FormulaCalculatorPanels, NoHitClearsTheWholeSeriesAndNothingBeyond) {
    // Series 1 has five members (indexes 2 to 6); KENINDEX names the fourth of them.
    SpectrumRecord& record = assignedBlock({0, 0, 1, 1, 1, 1, 1, 2, 2}, 300.0);
    gFormulaSinglePanel = ui::loadPanel(0, "Formula Calculator2.uir", MOLECALUNO);
    ui::setCtrlVal(gFormulaSinglePanel, MOLECALUNO_ODDEVEN, 0);
    // Starting inside the series forces the callback to work both ways: back to index 2 and on to
    // index 6. The neighbouring series 0 and 2 show an overrun at either end.
    ui::setCtrlVal(gFormulaSinglePanel, MOLECALUNO_KENINDEX, 5);
    nohit_kendrick_callback(gFormulaSinglePanel, MOLECALUNO_ASSIGN_NOHIT, ui::EVENT_COMMIT, nullptr, 0, 0);
    for (std::size_t i = 0; i < 9; ++i) {
        const KendrickRecord& k = record.kendrickEven[i];
        if (k.series == 1) {
            EXPECT_EQ(k.hitCount, 0) << i;
            // NaN is unequal to everything, itself included, so it needs isnan instead of
            // EXPECT_EQ.
            EXPECT_TRUE(std::isnan(k.dbe)) << i;
            EXPECT_TRUE(std::isnan(k.ppmError)) << i;
            EXPECT_EQ(k.theoreticalMz, 0.0) << i;
            EXPECT_EQ(k.formula, ",") << i;
            EXPECT_EQ(k.label, "No Hit") << i;
            EXPECT_EQ(k.hits[0], 0) << i;
        } else {
            EXPECT_EQ(k.hitCount, 1) << i;
            EXPECT_EQ(k.formula, "C16H31O2") << i;
            EXPECT_EQ(k.hits[0], 16) << i;
        }
    }
    EXPECT_EQ(gFixNoHitStepDone, 1);
}

TEST_F(FormulaCalculatorPanels, ExitSavesLimitsAndEndsTheNoHitWalk) {
    gFormulaSinglePanel = ui::loadPanel(0, "Formula Calculator2.uir", MOLECALUNO);
    // With this box on, closing writes the calculator's limits to PETROUP2, which is how the 44
    // gets there.
    ui::setCtrlVal(gFormulaSinglePanel, MOLECALUNO_SAVEELEMENTS, 1);
    ui::setCtrlVal(gFormulaSinglePanel, MOLECALUNO_C_MAX, 44);
    Close_calc_form_single(gFormulaSinglePanel, MOLECALUNO_CLOSE, ui::EVENT_COMMIT, nullptr, 0, 0);
    EXPECT_EQ(intValue(gPetroUp2Page, PETROUP2_C), 44);
    EXPECT_EQ(gFormulaSinglePanel, -1);
    EXPECT_EQ(gFixNoHitStepDone, 1);
    // Closing sets the stop flag besides the step flag; the update and no-hit tests check the step
    // flag alone.
    EXPECT_EQ(gFixNoHitStop, 1);
}

// ---------------------------------------------------------------- quick calibration

TEST_F(FormulaCalculatorPanels, QuickCalibrationTolerance) {
    // Two table rows bring up the add-series control, and one row does not. The tolerance drops
    // from 10 to 2 ppm only in the case with two rows and an applied calibration: one row with
    // calibration, or two without, stays at 10.
    struct Case {
        int tableRows;
        int calApplied;
        double ppm;
        bool addSeries;
    } cases[] = {{0, 0, 10.0, false}, {2, 1, 2.0, true}, {2, 0, 10.0, true}, {1, 1, 10.0, false}};
    gCalibrationPanel = ui::loadPanel(0, "roroziri.uir", CALIBRATE);
    for (const Case& c : cases) {
        SpectrumRecord& record = analysed(3);
        record.calApplied = c.calApplied;
        int rows = 0;
        ui::getNumTableRows(gCalibrationPanel, CALIBRATE_TABLE, rows);
        // The calibration panel is loaded once for all cases, so the rows of the previous case are
        // removed before the new ones go in.
        if (rows > 0)
            ui::deleteTableRows(gCalibrationPanel, CALIBRATE_TABLE, 1, rows);
        if (c.tableRows > 0)
            ui::insertTableRows(gCalibrationPanel, CALIBRATE_TABLE, -1, c.tableRows);
        EXPECT_EQ(KendrickCallback(gKendrickPanel, KENDRICK_QUICKCAL, ui::EVENT_COMMIT, nullptr, 0, 0), 0);
        ASSERT_GT(gFormulaSinglePanel, 0);
        EXPECT_DOUBLE_EQ(doubleValue(gFormulaSinglePanel, MOLECALUNO_MASS_ACCURACY), c.ppm) << c.tableRows;
        bool visible = false;
        ui::getCtrlVisible(gFormulaSinglePanel, MOLECALUNO_RECAL_3, visible);
        EXPECT_EQ(visible, c.addSeries) << c.tableRows;
        EXPECT_TRUE(panelVisible(gFormulaSinglePanel));
        // QUICK is what sets this opening apart; the opener index stays 0, unlike the 4 that
        // CheckFormula writes.
        EXPECT_EQ(intValue(gFormulaSinglePanel, MOLECALUNO_QUICK), 1);
        EXPECT_EQ(intValue(gFormulaSinglePanel, MOLECALUNO_OP_INDEX), 0);
        EXPECT_DOUBLE_EQ(doubleValue(gFormulaSinglePanel, MOLECALUNO_MZ), record.kendrickEven[0].mz);
    }
}

// ---------------------------------------------------------------- PETRO layout

TEST_F(FormulaCalculatorPanels, PetroResizeLaysOutTheTables) {
    gPetroPanel = ui::loadPanel(0, "petro.uir", PETRO);
    ASSERT_GT(gPetroPanel, 0);
    // Listed in the order of PETRO's tabs, since the loop stores the handle of tab i through
    // pointer i.
    int* pages[] = {&gCarbonNumPage, &gClassPage, &gDbeNumPage, &gProcessedPage, &gKendrickTablePage};
    for (int i = 0; i < 5; ++i)
        ui::getPanelHandleFromTabPage(gPetroPanel, PETRO_TAB, i, *pages[i]);
    // 665 is the least height: 600 grows to it and keeps 27 rows, while 800 is left alone and gets
    // 33. The width of 900 is widened to 1175 each time.
    struct Case {
        int height;
        int heightAfter;
        int rows;
    } cases[] = {{600, 665, 27}, {665, 665, 27}, {800, 800, 33}};
    for (const Case& c : cases) {
        ui::setPanelSize(gPetroPanel, c.height, 900);
        // Sends the size event explicitly, so that the layout code has run before anything is
        // measured.
        ui::callPanelCallback(gPetroPanel, ui::EVENT_PANEL_SIZE);
        int height = 0, width = 0, tableHeight = 0, top = 0;
        ui::getPanelHeight(gPetroPanel, height);
        ui::getPanelWidth(gPetroPanel, width);
        EXPECT_EQ(height, c.heightAfter) << c.height;
        EXPECT_EQ(width, 1175) << c.height;
        ui::getCtrlHeight(gKendrickTablePage, KENDRICK2_TABLE, tableHeight);
        EXPECT_EQ(tableHeight, petroTableHeight(c.rows)) << c.height;
        ui::getCtrlHeight(gCarbonNumPage, CARBONNUM_TABLE, tableHeight);
        EXPECT_EQ(tableHeight, petroTableHeight(c.rows)) << c.height;
        ui::getCtrlTop(gPetroPanel, PETRO_CLOSE, top);
        // Both buttons keep their distance from the bottom edge: at 665 they sit at 630 and 593,
        // at 800 at 765 and 728.
        EXPECT_EQ(top, c.heightAfter - 35);
        ui::getCtrlTop(gPetroPanel, PETRO_CHECKFORMULA, top);
        EXPECT_EQ(top, c.heightAfter - 72);
    }
}

// CheckFormula names a Kendrick record from the Kendrick and processed table pages only:
// on the other pages of PETRO it is dimmed.
TEST_F(FormulaCalculatorPanels, PetroCheckFormulaIsDimmedOnPagesWithoutKendrickRecords) {
    gPetroPanel = ui::loadPanel(0, "petro.uir", PETRO);
    ASSERT_GT(gPetroPanel, 0);
    int* pages[] = {&gCarbonNumPage, &gClassPage, &gDbeNumPage, &gProcessedPage, &gKendrickTablePage};
    for (int i = 0; i < 5; ++i)
        ui::getPanelHandleFromTabPage(gPetroPanel, PETRO_TAB, i, *pages[i]);
    ui::displayPanel(gPetroPanel);
    auto dimmed = [] {
        bool d = false;
        ui::getCtrlDimmed(gPetroPanel, PETRO_CHECKFORMULA, d);
        return d;
    };
    const bool expected[] = {true, true, true, false,
                             false}; // Carbon Number, Class, DBE, Processed, Kendrick
    // Switches between dimmed and undimmed pages at every step, so each check needs a real change
    // of state and not a leftover one.
    for (int page : {0, 4, 1, 3, 2, 4}) {
        SCOPED_TRACE(page);
        ASSERT_EQ(ui::userSetActiveTabPage(gPetroPanel, PETRO_TAB, page), ui::UIE_OK);
        EXPECT_EQ(dimmed(), expected[page]);
    }
    // Hiding the table pages while one of them is shown brings the Kendrick table forward.
    ui::userSetActiveTabPage(gPetroPanel, PETRO_TAB, 0);
    // Makes sure the button is dimmed just before the pages are hidden; otherwise the last check
    // would pass without any change.
    ASSERT_TRUE(dimmed());
    // Hides tabs 0 to 3, leaving tab 4, the Kendrick table. The dimming is then refreshed by a
    // direct call.
    for (int i = 0; i < 4; ++i)
        ui::setTabPageVisible(gPetroPanel, PETRO_TAB, i, false);
    dimPetroCheckFormulaByPage();
    EXPECT_FALSE(dimmed());
}

} // namespace

namespace {

// ---------------------------------------------------------------- older forms

TEST_F(FormulaCalculatorPanels, BatchOpenerKeepsAnOpenCalculatorAndCopiesNoPage) {
    // Puts a recognisable 60 on the page, so that a batch opener copying the page's limits would
    // show it.
    gElementLimits1.carbonMax = 60;
    applyElementLimitsToPages();
    SpectrumRecord r;
    r.trapVoltage = 2.0;
    makeCurrent(std::move(r));

    formulacal_callback(0, 0, ui::EVENT_COMMIT, nullptr, 0, 0);
    const int first = gFormulaPanel;
    ASSERT_GT(first, 0);
    // Set against the positive data on purpose: if the batch opener wrote its polarity to
    // PETROUP2, these two values would turn round.
    ui::setCtrlVal(gPetroUp2Page, PETROUP2_POS, 0);
    ui::setCtrlVal(gPetroUp2Page, PETROUP2_NEG, 1);
    EXPECT_EQ(batchformulacal_callback(0, 0, ui::EVENT_COMMIT, nullptr, 0, 0), 0);
    ASSERT_GT(gFormulaPanel, 0);
    // The global now names the new calculator, and the earlier one can be reached only through the
    // local copy of its handle.
    EXPECT_NE(gFormulaPanel, first);
    EXPECT_TRUE(panelVisible(first)); // the open one stays
    EXPECT_TRUE(panelVisible(gFormulaPanel));
    EXPECT_NE(intValue(gFormulaPanel, MOLECAL_C_MAX), 60); // the resource's value, not the page's
    EXPECT_EQ(intValue(gFormulaPanel, MOLECAL_POS), 1);
    EXPECT_EQ(intValue(gFormulaPanel, MOLECAL_NEG), 0);
    EXPECT_EQ(intValue(gPetroUp2Page, PETROUP2_POS), 0); // PETROUP2 untouched
    EXPECT_EQ(intValue(gPetroUp2Page, PETROUP2_NEG), 1);

    const int before = gFormulaPanel;
    // An event other than a commit must open nothing, so the handle stays the same.
    batchformulacal_callback(0, 0, ui::EVENT_VAL_CHANGED, nullptr, 0, 0);
    EXPECT_EQ(gFormulaPanel, before);
}

TEST_F(FormulaCalculatorPanels, DisplayPetroPanelsShowsPetro) {
    // The function returns 0 with or without the panel, so the real check is the panel's
    // visibility before and after the call.
    EXPECT_EQ(DisplayPetroPanels(), 0); // not loaded: nothing
    gPetroPanel = ui::loadPanel(0, "petro.uir", PETRO);
    ASSERT_GT(gPetroPanel, 0);
    EXPECT_FALSE(panelVisible(gPetroPanel));
    EXPECT_EQ(DisplayPetroPanels(), 0);
    EXPECT_TRUE(panelVisible(gPetroPanel));
}

TEST_F(FormulaCalculatorPanels, CheckFormula2OpensTheSinglePeakCalculatorOnTheKendrickRow) {
    SpectrumRecord& record = analysed(3);
    ui::setCtrlIndex(gKendrickPanel, KENDRICK_NUMBER, 1);
    // Called with panel 0, so the row comes from the Kendrick panel's own list and not from the
    // arguments.
    EXPECT_EQ(CheckFormulaCallback2(0, 0, ui::EVENT_COMMIT, nullptr, 0, 0), 0);
    ASSERT_GT(gFormulaSinglePanel, 0);
    EXPECT_TRUE(panelVisible(gFormulaSinglePanel));
    EXPECT_DOUBLE_EQ(doubleValue(gFormulaSinglePanel, MOLECALUNO_MZ), record.kendrickEven[1].mz);
    EXPECT_EQ(intValue(gFormulaSinglePanel, MOLECALUNO_ODDEVEN), 0);
    EXPECT_EQ(intValue(gFormulaSinglePanel, MOLECALUNO_KENINDEX), 1);
    // No search ran: the candidate list is empty.
    int lines = -1;
    // Starting from -1 shows that the 0 was really read from the list.
    ui::getNumListItems(gFormulaSinglePanel, MOLECALUNO_FORMULA, lines);
    EXPECT_EQ(lines, 0);
}

} // namespace
