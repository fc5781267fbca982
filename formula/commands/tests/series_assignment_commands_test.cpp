// The series formula assignment as commands: the pass from the calculator's button to the
// refreshed Kendrick list, Kendrick table and statistics; the error and gap marks of the
// table; the no-hits pass and its "Min Number".
#include "formula/commands/series_assignment_commands.h"
#include "formula/commands/tests/formula_ui_test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "formula/commands/kendrick_commands.h"
#include "formula/element_table.h"
#include "formula/kendrick.h"
#include "platform/threads/parallel_ranges.h"
#include "platform/ui/controls.h"
#include "platform/ui/events.h"
#include "platform/ui/panels.h"
#include "platform/ui/status_codes.h"
#include "program/formula_state.h"
#include "program/program_handles.h"
#include "program/spectrum_state.h"

#include "panels/Formula Calculator.h"
#include "panels/petro.h"
#include "panels/roroziri.h"

namespace {

// The expected m/z values are worked out from these masses, apart from the element values that the
// set-up loads for the search.
constexpr double kH = 1.00782503207;
constexpr double kN = 14.0030740048;
constexpr double kO = 15.9949146196;
constexpr double kElectron = 0.00054858;
// Mass gained when one 12C is replaced by 13C; for a singly charged ion this is also the distance
// in m/z.
constexpr double kC13Shift = 1.00335483507;

// CnH(2n - 2k)NO2 with one added electron (negative mode).
double anionMz(int n, int k = 0) {
    // For n = 14 and k = 0 this is 168 + 28 H + N + 2 O + one electron = 242.212553. Each step of
    // k takes away two hydrogens, and each step of n adds one CH2.
    return 12.0 * n + kH * (2 * n - 2 * k) + kN + 2 * kO + kElectron;
}

struct Peak {
    double mz;
    double abundance;
};

// The homologues n = 14 .. 22 of the class with k extra rings/double bonds, abundances
// rising to n = 17 and falling after it.
std::vector<Peak> series(int k, int first = 14, int last = 22) {
    // The shape is indexed from n = 14, so first must not be lower; n = 17 gives the top value
    // 100. The factor raises each further k by 1 percent, which keeps series of different k from
    // having equal abundances.
    static const double shape[] = {60, 75, 90, 100, 95, 85, 70, 55, 45};
    std::vector<Peak> peaks;
    for (int n = first; n <= last; ++n)
        peaks.push_back({anionMz(n, k), shape[(n - 14) % 9] * (1.0 + 0.01 * k)});
    return peaks;
}

// The 13C partners of a series at their natural height (1.07 % per carbon).
std::vector<Peak> c13Partners(const std::vector<Peak>& mono, int firstCarbons) {
    // The carbon count goes up by one with each peak, so mono must hold consecutive homologues
    // beginning at firstCarbons. For n = 17 with abundance 100 the partner gets 100 * 0.0107 * 17
    // = 18.19.
    std::vector<Peak> peaks;
    int n = firstCarbons;
    for (const Peak& p : mono)
        peaks.push_back({p.mz + kC13Shift, p.abundance * 0.0107 * n++});
    return peaks;
}

// Picks a record from one of the two Kendrick blocks. The index is not checked, so it must lie
// below the count of the block asked for.
const KendrickRecord& at(const SpectrumRecord& r, bool odd, int i) {
    return odd ? r.kendrickOdd[static_cast<std::size_t>(i)] : r.kendrickEven[static_cast<std::size_t>(i)];
}

class SeriesAssignmentCommands : public formula_test::FormulaUiTest {
protected:
    void SetUp() override {
        FormulaUiTest::SetUp();
        LoadElementValues();
        registerSeriesAssignmentCallbacks();
    }

    // A high-S/N spectrum of the peaks, current in slot 0, analysed into Kendrick blocks
    // (KENDRICK and PETRO loaded), with MOLECAL open in negative mode.
    SpectrumRecord& analyse(std::vector<Peak> peaks) {
        // The tests append whole series one after another, so the peaks are brought into rising
        // m/z order here. The list is passed by value and the caller's own stays as it was.
        std::sort(peaks.begin(), peaks.end(), [](const Peak& a, const Peak& b) { return a.mz < b.mz; });
        SpectrumRecord r;
        // The defaults come first so that the peaks and counts written below are not overwritten
        // by them.
        Set_Default_Parameters(r);
        r.peaks = sig::Array<PeakRecord>::zeros(peaks.size());
        for (std::size_t i = 0; i < peaks.size(); ++i) {
            PeakRecord& p = r.peaks[i];
            p.mz = peaks[i].mz;
            p.abundance = peaks[i].abundance;
            p.relAbundance = peaks[i].abundance;
            // The S/N follows the abundance: 2000 at 100, and still about 180 for the weakest 13C
            // partner of the series with k = 0.
            p.sn = 2000.0 * peaks[i].abundance / 100.0;
            p.resolvingPower = 400000.0;
            p.frequency = 1.0e8 / p.mz;
            p.theoreticalMz = -1.0;
            p.calibrantNumber = -1;
        }
        r.peakCount = static_cast<std::int32_t>(peaks.size());
        r.kendrickPanelTop = r.kendrickPanelLeft = -1;
        SpectrumSlot& slot = gSpectrumSlots[0];
        slot.inUse = 1;
        // The record is moved into the slot before anything refers to it; from here on the
        // pointer, the reference and the analysis all use the copy held by the slot.
        slot.spectrum = std::move(r);
        gCurrentSlot = 0;
        gCurrentRecord = &slot.spectrum;
        SpectrumRecord& record = slot.spectrum;
        // EXPECT is used because ASSERT works only in functions returning void, and this one
        // returns a reference.
        EXPECT_EQ(KendrickCalculate(record.peakCount, record, 1, 0, 0, record.kendrickOddCount,
                                    record.kendrickEvenCount, 1),
                  0);
        gFormulaPanel = ui::loadPanel(0, "Formula Calculator.uir", MOLECAL);
        EXPECT_GT(gFormulaPanel, 0);
        ui::setCtrlVal(gFormulaPanel, MOLECAL_POS, 0);
        ui::setCtrlVal(gFormulaPanel, MOLECAL_NEG, 1);
        return record;
    }

    // Clicks a control of the calculator on whichever panel the global names at that moment. The
    // return value is dropped, since these tests judge a pass by what it leaves behind.
    static void press(int control) { ui::callCtrlCallback(gFormulaPanel, control, ui::EVENT_COMMIT); }

    // Rows and columns count from 1. A read that fails is reported as a test failure and gives 0,
    // so the caller continues with a defined value.
    static double cellDouble(int row, int column) {
        double v = 0.0;
        EXPECT_EQ(ui::getTableCellVal(gKendrickTablePage, KENDRICK2_TABLE, row, column, v), ui::UIE_OK);
        return v;
    }
    static std::string cellText(int row, int column) {
        std::string v;
        EXPECT_EQ(ui::getTableCellVal(gKendrickTablePage, KENDRICK2_TABLE, row, column, v), ui::UIE_OK);
        return v;
    }
    // Text colour and weight of a cell taken together; the generated comparison lets a test check
    // both at once.
    struct Mark {
        int color;
        bool bold;
        bool operator==(const Mark&) const = default;
    };
    // Starts from black and not bold, which is also what an unmarked cell shows.
    static Mark mark(int row, int column) {
        Mark m{0, false};
        ui::getTableCellTextColor(gKendrickTablePage, KENDRICK2_TABLE, row, column, m.color);
        ui::getTableCellBold(gKendrickTablePage, KENDRICK2_TABLE, row, column, m.bold);
        return m;
    }
    // The raw label of a list row, counted from 0, with its column codes still in it.
    static std::string listRow(int row) {
        std::string text;
        ui::getLabelFromIndex(gKendrickPanel, KENDRICK_NUMBER, row, text);
        return text;
    }
};

// ---------------------------------------------------------------- the whole pass

TEST_F(SeriesAssignmentCommands, CalculateFormulaAssignsTheSeriesAndItsC13PartnerAndRefreshesEveryView) {
    // The nine members land in the odd block, and their partners, one Da higher, in the even
    // block.
    const std::vector<Peak> mono = series(0);
    std::vector<Peak> peaks = mono;
    for (const Peak& p : c13Partners(mono, 14))
        peaks.push_back(p);
    SpectrumRecord& record = analyse(peaks);
    ASSERT_EQ(record.kendrickOddCount, 9);
    ASSERT_EQ(record.kendrickEvenCount, 9);
    EXPECT_DOUBLE_EQ(record.kendrickOdd[0].mz, anionMz(14));
    EXPECT_NEAR(anionMz(14), 242.212553, 2e-6);
    EXPECT_NEAR(anionMz(22), 354.337753, 2e-6);

    press(MOLECAL_CALC_FORM);

    // The two kinds of assignment are told apart by their marks: a member found by formula search
    // has one hit, confidence 100 and a label beginning with a comma, while a 13C partner has hit
    // count -1, confidence 101 and a label beginning with #. The search rfind(text, 0) == 0 tests
    // the start of a label.
    for (int i = 0; i < 9; ++i) {
        const KendrickRecord& m = at(record, true, i);
        EXPECT_EQ(m.hitCount, 1) << i;
        EXPECT_DOUBLE_EQ(m.confidence, 100.0) << i;
        EXPECT_EQ(m.label.rfind(",", 0), 0u) << m.label;
        EXPECT_LT(std::fabs(m.ppmError), 0.01) << i;
        const KendrickRecord& p = at(record, false, i);
        EXPECT_DOUBLE_EQ(p.confidence, 101.0) << i;
        EXPECT_EQ(p.hitCount, -1) << i;
        EXPECT_EQ(p.label.rfind("#", 0), 0u) << p.label;
    }
    // The partner found is the one of the most abundant member (n = 17).
    EXPECT_EQ(at(record, false, 3).c13Mark, -99);
    // One ranking entry per series, with the searched series ahead of its partner; the hit count
    // of the entry repeats that of its members.
    ASSERT_EQ(gKendrickRanking.size(), 2u);
    EXPECT_EQ(gKendrickRanking[0].odd, 1);
    EXPECT_EQ(gKendrickRanking[0].hitCount, 1);
    EXPECT_EQ(gKendrickRanking[1].odd, 0);
    EXPECT_EQ(gKendrickRanking[1].hitCount, -1);

    // The list: each series head carries its label after the column code at 500 pixels.
    const std::string code = ui::listColumnCode(500, 'l');
    // The list has rows besides the records, so the position of each record is looked up rather
    // than counted.
    const KendrickListRecordRows rows = kendrickListRecordRows(record);
    EXPECT_NE(listRow(rows.odd[0]).find(code + record.kendrickOdd[0].label), std::string::npos);
    EXPECT_NE(listRow(rows.even[0]).find(code + record.kendrickEven[0].label), std::string::npos);
    EXPECT_EQ(listRow(rows.odd[1]).find(code), std::string::npos);

    // The table: odd rows 1..9, the divider back at row 10, even rows 11..18.
    for (int i = 0; i < 9; ++i) {
        for (const bool odd : {true, false}) {
            // Nine odd records fill rows 1 to 9 and the divider takes row 10, so even record i
            // stands at row 11 + i and the last one at row 19, which is the full row count checked
            // below.
            const int row = odd ? i + 1 : 11 + i;
            const KendrickRecord& k = at(record, odd, i);
            EXPECT_DOUBLE_EQ(cellDouble(row, 11), k.dbe) << row;
            EXPECT_EQ(cellText(row, 12), k.formula) << row;
            EXPECT_EQ(cellText(row, 13), k.label) << row;
            EXPECT_DOUBLE_EQ(cellDouble(row, 16), k.ppmError) << row;
        }
    }
    EXPECT_EQ(cellText(1, 12), ",N1 O2 ");
    int height = 0, back = 0;
    // The divider is an ordinary table row that can be known by its height of 12 and its black
    // background.
    ui::getTableRowHeight(gKendrickTablePage, KENDRICK2_TABLE, 10, height);
    ui::getTableCellBackColor(gKendrickTablePage, KENDRICK2_TABLE, 10, 5, back);
    EXPECT_EQ(height, 12);
    EXPECT_EQ(back, ui::VAL_BLACK);
    int tableRows = 0;
    ui::getNumTableRows(gKendrickTablePage, KENDRICK2_TABLE, tableRows);
    EXPECT_EQ(tableRows, 19);

    // The statistics on both panels.
    const SeriesAssignmentStatistics s = seriesAssignmentStatistics(record);
    // 18 means that the nine partners count as assigned too, in spite of their hit count of -1.
    EXPECT_EQ(s.numberAssigned, 18);
    EXPECT_DOUBLE_EQ(s.percentAssigned, 100.0);
    EXPECT_DOUBLE_EQ(ui::ctrlDouble(gKendrickPanel, KENDRICK_RMS), s.rmsError);
    EXPECT_DOUBLE_EQ(ui::ctrlDouble(gPetroPanel, PETRO_RMS), s.rmsError);
    EXPECT_DOUBLE_EQ(ui::ctrlDouble(gKendrickPanel, KENDRICK_RMS_OUTLIER), s.rmsOutlier);
    EXPECT_DOUBLE_EQ(ui::ctrlDouble(gPetroPanel, PETRO_RMS_OUTLIER), s.rmsOutlier);
    for (const int panelControl : {KENDRICK_PERCENT, KENDRICK_PERCENT2})
        EXPECT_DOUBLE_EQ(ui::ctrlDouble(gKendrickPanel, panelControl), 100.0);
    for (const int panelControl : {PETRO_PERCENT, PETRO_PERCENT2})
        EXPECT_DOUBLE_EQ(ui::ctrlDouble(gPetroPanel, panelControl), 100.0);
    EXPECT_EQ(ui::ctrlInt(gPetroPanel, PETRO_ASSIGNED), 18);
    bool visible = false;
    ui::getCtrlVisible(gPetroPanel, PETRO_FIXNOHITAUTO, visible);
    EXPECT_TRUE(visible);
    ui::getCtrlVisible(gKendrickPanel, KENDRICK_RMS, visible);
    EXPECT_TRUE(visible);
    ui::getPanelVisible(gKendrickPanel, visible);
    EXPECT_TRUE(visible);
    // The calculator is hidden, not discarded: its handle can still be queried.
    ui::getPanelVisible(gFormulaPanel, visible);
    EXPECT_FALSE(visible);
    // "Petro Panels" is shown and active, with its Kendrick table.
    ui::getPanelVisible(gPetroPanel, visible);
    EXPECT_TRUE(visible);
    EXPECT_EQ(ui::getActivePanel(), gPetroPanel);
}

// What a pass leaves in the record and the Kendrick table, for comparing two passes.
struct PassSnapshot {
    std::vector<std::string> records; // every field the pass writes, one line per record
    std::vector<std::string> cells;   // columns 11, 12, 13 and 16 of every table row
    std::vector<int> ranking;         // hit counts
};

// Turns the result into text so that two passes can be compared exactly. The format %a writes all
// bits of a double, so even the smallest difference shows, and a NaN cell compares equal to
// another NaN, which it would not do as a number.
PassSnapshot snapshot(const SpectrumRecord& record) {
    PassSnapshot s;
    char text[512];
    for (const bool odd : {true, false}) {
        const int n = odd ? record.kendrickOddCount : record.kendrickEvenCount;
        for (int i = 0; i < n; ++i) {
            const KendrickRecord& k = at(record, odd, i);
            std::string hits;
            for (const int h : k.hits)
                hits += std::to_string(h) + " ";
            std::snprintf(text, sizeof text, "%d %d %a %a %a %a %a %d %d %d %d %d|%s|%s|%s", k.hitCount,
                          k.isotopeCode, k.dbe, k.theoreticalMz, k.confidence, k.ppmError, k.sn, k.c13Mark,
                          k.c13x2Mark, k.s34Mark, k.s34c13Mark, k.series, k.label.c_str(), k.formula.c_str(),
                          hits.c_str());
            s.records.emplace_back(text);
        }
    }
    int rows = 0;
    ui::getNumTableRows(gKendrickTablePage, KENDRICK2_TABLE, rows);
    for (int row = 1; row <= rows; ++row)
        for (const int column : {11, 12, 13, 16}) {
            // Cells hold either text or a number, so the type is asked for first and the value is
            // then read into a matching variable.
            ui::CellType type = ui::CellType::String;
            ui::getTableCellType(gKendrickTablePage, KENDRICK2_TABLE, row, column, type);
            std::string value;
            if (type == ui::CellType::String) {
                ui::getTableCellVal(gKendrickTablePage, KENDRICK2_TABLE, row, column, value);
            } else {
                double v = 0.0;
                ui::getTableCellVal(gKendrickTablePage, KENDRICK2_TABLE, row, column, v);
                std::snprintf(text, sizeof text, "%a", v);
                value = text;
            }
            s.cells.push_back(value);
        }
    for (const KendrickGroupRank& g : gKendrickRanking)
        s.ranking.push_back(g.hitCount);
    return s;
}

// "Calculate Formula" and then "Calculate No Hits Formula" search their members on the pool
// ahead of the steps that depend on them; the record, the table and the ranking come out as
// on one thread, and the 1 Da questions come in the same order (one series lies high enough
// for its member to ask it at 3000 ppm).
TEST_F(SeriesAssignmentCommands, PassesOnThePoolGiveTheOneThreadRecordTableAndQuestions) {
    std::vector<Peak> peaks;
    // Six series of nine members, of which those with k = 0, 2 and 4 also have 13C partners, so
    // that passes with several series and partner steps run on the pool.
    for (int k = 0; k < 6; ++k) {
        const std::vector<Peak> mono = series(k);
        peaks.insert(peaks.end(), mono.begin(), mono.end());
        if (k % 2 == 0)
            for (const Peak& p : c13Partners(mono, 14))
                peaks.push_back(p);
    }
    // At 3000 ppm the limit of 1 Da is reached from m/z 333.3 on. The strongest members of the
    // long series, at 284.26 and below, stay near 0.85 Da. These two lie at 338.34 and 352.36,
    // where the error is 1.02 and 1.06 Da.
    for (const Peak& p : series(1, 21, 22)) // m/z 340 and 354 in a series of their own
        peaks.push_back({p.mz + 0.0364, p.abundance * 0.7});
    SpectrumRecord& record = analyse(peaks);
    // Copies of the blocks as the analysis left them. Every run must start from these, because a
    // pass writes its assignments into the record.
    const auto odd = record.kendrickOdd.clone();
    const auto even = record.kendrickEven.clone();
    for (const double ppm : {1.0, 3000.0}) {
        SCOPED_TRACE(ppm);
        ui::setCtrlVal(gFormulaPanel, MOLECAL_MASS_ACCURACY, ppm);
        ui::setCtrlVal(gFormulaPanel, MOLECAL_MAX_ITER, 200);
        PassSnapshot results[2];
        for (const int workers : {1, 16}) {
            // The copies are cloned once more for each run, which keeps the originals unwritten
            // for the next one. The ranking is emptied for the same reason.
            record.kendrickOdd = odd.clone();
            record.kendrickEven = even.clone();
            gKendrickRanking.clear();
            // Only the wide tolerance raises the dialogs. The question is answered No, and the
            // message follows it in this order in each run.
            if (ppm > 1.0) {
                popups()
                    .expectConfirm(" Error Limit Warning - User Defined Error of Greater than 1 Dalton",
                                   ui::containing("massive number of hits"), false)
                    .expectMessage("Sorry this error requires an alternate and much slower technique",
                                   "Please lower the error or talk to a programmer.");
            }
            {
                // The processor count applies only while this object lives, so the braces limit it
                // to the two passes.
                const thr::ScopedProcessorCount processors(workers);
                press(MOLECAL_CALC_FORM);
                ui::setCtrlVisible(gFormulaPanel, MOLECAL_CALC_NOHITS, true);
                press(MOLECAL_CALC_NOHITS);
            }
            popups().finish();
            results[workers == 1 ? 0 : 1] = snapshot(record);
        }
        // Guards the comparison: two passes that found nothing would agree as well, so more than
        // three series must have hits.
        EXPECT_GT(
            std::count_if(results[0].ranking.begin(), results[0].ranking.end(), [](int h) { return h > 0; }),
            3);
        EXPECT_EQ(results[1].records, results[0].records);
        EXPECT_EQ(results[1].cells, results[0].cells);
        EXPECT_EQ(results[1].ranking, results[0].ranking);
    }
}

TEST_F(SeriesAssignmentCommands, NoAssignedRecordShowsTheNoRmsValueAndNothingAssigned) {
    SpectrumRecord& record = analyse(series(0));
    // Every ion of the series contains one nitrogen, so a maximum of zero nitrogens leaves no
    // formula that fits.
    ui::setCtrlVal(gFormulaPanel, MOLECAL_N_MAX, 0);
    press(MOLECAL_CALC_FORM);
    EXPECT_EQ(record.kendrickOdd[0].hitCount, 0);
    // Without an assigned record there is no RMS to show, and -10000 stands in its place on both
    // panels. The outlier, the percentage and the number assigned read 0.
    EXPECT_DOUBLE_EQ(ui::ctrlDouble(gKendrickPanel, KENDRICK_RMS), -10000.0);
    EXPECT_DOUBLE_EQ(ui::ctrlDouble(gPetroPanel, PETRO_RMS), -10000.0);
    EXPECT_DOUBLE_EQ(ui::ctrlDouble(gPetroPanel, PETRO_RMS_OUTLIER), 0.0);
    EXPECT_DOUBLE_EQ(ui::ctrlDouble(gPetroPanel, PETRO_PERCENT), 0.0);
    EXPECT_EQ(ui::ctrlInt(gPetroPanel, PETRO_ASSIGNED), 0);
    // An unassigned record leaves NaN in its numeric cells. NaN is unequal even to itself, so it
    // has to be tested with isnan.
    EXPECT_TRUE(std::isnan(cellDouble(1, 16)));
    EXPECT_TRUE(std::isnan(cellDouble(1, 11)));
    EXPECT_EQ(cellText(1, 13), "");
}

TEST_F(SeriesAssignmentCommands, OtherEventsAndAMissingCalculatorDoNothing) {
    SpectrumRecord& record = analyse(series(0));
    // The first argument decides whether the pass runs: 0 does nothing. The second part passes 1
    // but takes the calculator away, and that must return quietly too.
    EXPECT_EQ(calcform3(0, 0, record), 0);
    EXPECT_EQ(record.kendrickOdd[0].hitCount, 0);
    EXPECT_TRUE(gKendrickRanking.empty());
    ui::discardPanel(gFormulaPanel);
    gFormulaPanel = -1;
    EXPECT_EQ(calcform3(1, 0, record), 0);
    EXPECT_EQ(record.kendrickOdd[0].hitCount, 0);
    EXPECT_EQ(ContinueBatchPetro_callback(0, 0, ui::EVENT_COMMIT, nullptr, 0, 0), 0);
}

// ---------------------------------------------------------------- marks

TEST_F(SeriesAssignmentCommands, ErrorsBeyondTheToleranceAreDarkRedBoldAndTheMarkGoesWhenTheyComeBack) {
    SpectrumRecord& record = analyse(series(0));
    ui::setCtrlVal(gFormulaPanel, MOLECAL_MASS_ACCURACY, 1.0);
    // The tolerance itself still passes: 1.0 is plain, while the next larger double is marked. The
    // sign does not matter, so -1.0 is plain and -1.5 is marked.
    const double errors[] = {1.0, std::nextafter(1.0, 2.0), -1.0, -1.5, 0.2};
    const Mark plain{ui::VAL_BLACK, false}, marked{0x800000, true};
    const Mark want[] = {plain, marked, plain, marked, plain};
    for (int i = 0; i < 5; ++i) {
        record.kendrickOdd[static_cast<std::size_t>(i)].hitCount = 1;
        record.kendrickOdd[static_cast<std::size_t>(i)].ppmError = errors[i];
    }
    display_error(record);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(mark(i + 1, 16), want[i]) << errors[i];
        // The mark belongs to the error in column 16 alone; column 11 of the same row stays plain.
        EXPECT_EQ(mark(i + 1, 11), plain) << i;
    }
    // Row 2 comes back within the tolerance and must lose its mark on the next call, while row 4,
    // still at -1.5, keeps its own.
    record.kendrickOdd[1].ppmError = 0.5;
    display_error(record);
    EXPECT_EQ(mark(2, 16), plain);
    EXPECT_EQ(mark(4, 16), marked);
}

TEST_F(SeriesAssignmentCommands, AMemberOneCh2TooFarMarksItsFormulaCellRedBold) {
    SpectrumRecord& record = analyse(series(0));
    // Members 4 on lie a further CH2 up: 28.03 between members 3 and 4.
    for (int i = 4; i < 9; ++i)
        record.kendrickOdd[static_cast<std::size_t>(i)].mz += kKendrickCh2Step;
    display_error(record);
    // Record 4 stands in row 5, the upper side of the gap. Only that cell is marked: row 4 ends
    // the lower part, and from row 6 on the members are again one CH2 step apart.
    EXPECT_EQ(mark(5, 13), (Mark{ui::VAL_RED, true}));
    EXPECT_EQ(mark(4, 13), (Mark{ui::VAL_BLACK, false}));
    EXPECT_EQ(mark(6, 13), (Mark{ui::VAL_BLACK, false}));
}

// ---------------------------------------------------------------- the dividers

TEST_F(SeriesAssignmentCommands, RemoveDividersTakesOutOnlyTheDividerBetweenTheBlocks) {
    const std::vector<Peak> mono = series(0);
    std::vector<Peak> peaks = mono;
    for (const Peak& p : c13Partners(mono, 14))
        peaks.push_back(p);
    SpectrumRecord& record = analyse(peaks);
    // The flag starts at 7 so that its reset to 0 can be seen.
    int flag = 7, row = 0, rows = 0;
    RemoveDividers(record, flag, row);
    EXPECT_EQ(flag, 0);
    // The row reported is where the divider stood, after the nine odd records. It is what
    // InsertDividers takes to put the divider back, and 0 means there is none to restore.
    EXPECT_EQ(row, 10);
    ui::getNumTableRows(gKendrickTablePage, KENDRICK2_TABLE, rows);
    EXPECT_EQ(rows, 18);
    // No divider left at that row: nothing more is deleted and nothing is put back.
    RemoveDividers(record, flag, row);
    EXPECT_EQ(row, 0);
    InsertDividers(row, gKendrickTablePage, KENDRICK2_TABLE);
    ui::getNumTableRows(gKendrickTablePage, KENDRICK2_TABLE, rows);
    EXPECT_EQ(rows, 18);
}

// ---------------------------------------------------------------- the no-hits pass

TEST_F(SeriesAssignmentCommands, NoHitsPassSkipsSeriesOfOneOrTwoMembers) {
    std::vector<Peak> peaks = series(0);    // nine members
    for (const Peak& p : series(1, 14, 15)) // two
        peaks.push_back(p);
    for (const Peak& p : series(3, 14, 16)) // three
        peaks.push_back(p);
    for (const Peak& p : series(2, 18, 18)) // one
        peaks.push_back(p);
    SpectrumRecord& record = analyse(peaks);
    ASSERT_EQ(record.kendrickEvenCount, 0);
    // First pass without nitrogen: nothing found, every series stays open.
    ui::setCtrlVal(gFormulaPanel, MOLECAL_N_MAX, 0);
    press(MOLECAL_CALC_FORM);
    ASSERT_EQ(gKendrickRanking.size(), 4u);
    ui::setCtrlVal(gFormulaPanel, MOLECAL_N_MAX, 5);
    // Series of up to this many members are left out of the pass. With 2, the series of one and of
    // two members are skipped and those of three and nine are searched.
    ui::setCtrlVal(gPetroPanel, PETRO_MINLIMIT, 2);
    ui::setCtrlVisible(gFormulaPanel, MOLECAL_CALC_NOHITS, true);
    press(MOLECAL_CALC_NOHITS);

    // first and last are both included, so a series of one has first equal to last and counts one
    // member. Hits are expected on every member and on the ranking entry, or on none of them.
    for (const KendrickGroupRank& g : gKendrickRanking) {
        const int members = g.last - g.first + 1;
        for (int i = g.first; i <= g.last; ++i)
            EXPECT_EQ(record.kendrickOdd[static_cast<std::size_t>(i)].hitCount != 0, members >= 3)
                << "series of " << members;
        EXPECT_EQ(g.hitCount != 0, members >= 3) << "series of " << members;
    }
    // Starts as true so that the false expected next can only come from the query. After the pass
    // the two buttons change places.
    bool visible = true;
    ui::getCtrlVisible(gFormulaPanel, MOLECAL_CALC_NOHITS, visible);
    EXPECT_FALSE(visible);
    ui::getCtrlVisible(gFormulaPanel, MOLECAL_CALC_FORM, visible);
    EXPECT_TRUE(visible);
}

TEST_F(SeriesAssignmentCommands, ClosingTheKendrickPanelWithTheCalculatorDropsTheRanking) {
    analyse(series(0));
    press(MOLECAL_CALC_FORM);
    ASSERT_FALSE(gKendrickRanking.empty());
    // The ranking refers to positions in the Kendrick blocks. Closing empties those blocks, so the
    // ranking has to go with them.
    KendrickCallback(gKendrickPanel, KENDRICK_CLOSE, ui::EVENT_COMMIT, nullptr, 0, 0);
    EXPECT_TRUE(gKendrickRanking.empty());
    EXPECT_EQ(gSpectrumSlots[0].spectrum.kendrickOddCount, 0);
}

// The forms on the program's state: the pass keeps its ranking and tolerance, and a new
// Kendrick analysis keeps its series and drops the ranking, which indexed the old blocks.
TEST_F(SeriesAssignmentCommands, PassOnTheProgramsRankingAndAnalysisThatDropsIt) {
    SpectrumRecord& record = analyse(series(0));
    SeriesAssignmentSettings settings = seriesAssignmentDefaults();
    settings.isotope.tolerancePpm = 0.7;
    settings.topDown = true;
    SilentSink sink;
    // Stands in for the formula search and reports three hits for every member, so the ranking can
    // be checked without any chemistry.
    const SeriesMemberSearchFn hit = [](const SeriesMemberSearch&, SpectrumRecord&) { return 3; };
    runSeriesAssignment(record, settings, hit, sink);
    ASSERT_FALSE(gKendrickRanking.empty());
    for (const KendrickGroupRank& g : gKendrickRanking)
        EXPECT_EQ(g.hitCount, 3);
    // The tolerance of the settings has to reach the program's global, where later steps can read
    // it.
    EXPECT_DOUBLE_EQ(gFormulaTolerancePpm, 0.7);

    // The analysis of a record without peaks still returns 0. It must clear the ranking of the
    // pass before and reset both series tables to {0, -1} with counts of 0, although nothing new
    // is found.
    SpectrumRecord fresh;
    ASSERT_EQ(runKendrickAnalysis(fresh, KendrickSettings{}), 0);
    EXPECT_TRUE(gKendrickRanking.empty());
    EXPECT_EQ(gKendrickOddSeriesStart, (KendrickSeriesTable{0, -1}));
    EXPECT_EQ(gKendrickEvenSeriesStart, (KendrickSeriesTable{0, -1}));
    EXPECT_EQ(gKendrickOddSeriesCount, 0);
    EXPECT_EQ(gKendrickEvenSeriesCount, 0);
}

} // namespace
