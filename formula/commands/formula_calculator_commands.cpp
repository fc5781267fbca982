/*
 * Reads the two formula calculators, runs formula searches on their settings and puts the results
 * into a Kendrick record or into the single-peak list. Both panels share one reader, driven by a
 * table of control ids for each. The series path runs from find_masses to
 * assignSeriesSearchResult; the single-peak path runs from calculateSingleFormula through
 * find_masses_single to listSinglePeakCandidates, which writes the lines and sorts them if asked.
 * A list line carries a number besides its text: the absolute error at first, the search position
 * once sorted. selectCandidateLine depends on that change to find a candidate again.
 */
#include "formula/commands/formula_calculator_commands.h"

#include "formula/commands/calculator_values.h"
#include "formula/commands/element_limit_pages.h"
#include "program/formula_state.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "formula/hit_assignment.h"
#include "formula/series_assignment.h"
#include "platform/os/c_locale.h"
#include "platform/ui/callbacks.h"
#include "platform/ui/controls.h"
#include "platform/ui/event_loop.h"
#include "platform/ui/events.h"
#include "platform/ui/model.h"
#include "platform/ui/popups.h"
#include "program/program_handles.h"
#include "program/spectrum_slots.h"
#include "program/spectrum_state.h"
#include "spectrum/report_sink.h"

#include "panels/Formula Calculator.h"
#include "panels/Formula Calculator2.h"

namespace {

// The 1 Da question and the answer to "No".
constexpr std::string_view kToleranceWarningTitle =
    " Error Limit Warning - User Defined Error of Greater than 1 Dalton";
constexpr std::string_view kToleranceWarningText =
    "This may result in a massive number of hits. Do you want to Quit and try again?";
constexpr std::string_view kSlowTechniqueTitle =
    "Sorry this error requires an alternate and much slower technique";
constexpr std::string_view kSeriesSlowTechniqueText = "Please lower the error or talk to a programmer.";
constexpr std::string_view kSingleSlowTechniqueText = "Please lower the error or talk to VORLA staff.";

// The single-peak list's line for an m/z without any candidate, and its value.
constexpr std::string_view kNoHitLine = "No Hit";
constexpr double kNoHitLineValue = 1.0;

// Column positions of a single-peak list line: error, class, element list, DBE.
constexpr int kErrorColumn = 1;
constexpr int kClassColumn = 60;
constexpr int kElementsColumn = 260;
constexpr int kDbeColumn = 540;

// Guards the entry points that work through the global handles: a handle of zero or below, or one
// the interface no longer finds, counts as not loaded.
bool panelLoaded(int panel) {
    return panel > 0 && ui::findPanel(panel) != nullptr;
}

// The control ids of one calculator panel, so that both read the same way.
struct CalculatorControls {
    // The two tables below fill this struct by position, so a member added or moved here must be
    // added or moved in both. Nearly all members are int, and the compiler would accept a swapped
    // pair without complaint.
    int limits[6][2]; // C, H, N, O, S, P: min, max
    int userText[6], userMass[6], userMin[6], userMax[6], userValence[6], isotope[6];
    int dbe, maxIter, radicals, showAll, multiUser, pos, neg, a, b, c;
    int topDown; // 0: the panel has none
};

// Within the user-element arrays, index k stands for the same element throughout, which lets the
// reader build one element from six arrays.
constexpr CalculatorControls kSeriesControls = {
    {{MOLECAL_C_MIN, MOLECAL_C_MAX},
     {MOLECAL_H_MIN, MOLECAL_H_MAX},
     {MOLECAL_N_MIN, MOLECAL_N_MAX},
     {MOLECAL_O_MIN, MOLECAL_O_MAX},
     {MOLECAL_S_MIN, MOLECAL_S_MAX},
     {MOLECAL_P_MIN, MOLECAL_P_MAX}},
    {MOLECAL_USER_TEXT_1, MOLECAL_USER_TEXT_2, MOLECAL_USER_TEXT_3, MOLECAL_USER_TEXT_4, MOLECAL_USER_TEXT_5,
     MOLECAL_USER_TEXT_6},
    {MOLECAL_USER_MASS_1, MOLECAL_USER_MASS_2, MOLECAL_USER_MASS_3, MOLECAL_USER_MASS_4, MOLECAL_USER_MASS_5,
     MOLECAL_USER_MASS_6},
    {MOLECAL_USER_MIN_1, MOLECAL_USER_MIN_2, MOLECAL_USER_MIN_3, MOLECAL_USER_MIN_4, MOLECAL_USER_MIN_5,
     MOLECAL_USER_MIN_6},
    {MOLECAL_USER_MAX_1, MOLECAL_USER_MAX_2, MOLECAL_USER_MAX_3, MOLECAL_USER_MAX_4, MOLECAL_USER_MAX_5,
     MOLECAL_USER_MAX_6},
    {MOLECAL_USER1_VALENCE, MOLECAL_USER2_VALENCE, MOLECAL_USER3_VALENCE, MOLECAL_USER4_VALENCE,
     MOLECAL_USER5_VALENCE, MOLECAL_USER6_VALENCE},
    {MOLECAL_ISOTOPE_1, MOLECAL_ISOTOPE_2, MOLECAL_ISOTOPE_3, MOLECAL_ISOTOPE_4, MOLECAL_ISOTOPE_5,
     MOLECAL_ISOTOPE_6},
    MOLECAL_DBE,
    MOLECAL_MAX_ITER,
    MOLECAL_RADICALS,
    MOLECAL_SHOW_ALL,
    MOLECAL_MULTI_USR_ELEMENTS,
    MOLECAL_POS,
    MOLECAL_NEG,
    MOLECAL_A,
    MOLECAL_B,
    MOLECAL_C,
    MOLECAL_TOPDOWN,
};

// The closing 0 marks the missing top-down control; readCalculatorSettings tests for it before
// reading.
constexpr CalculatorControls kSingleControls = {
    {{MOLECALUNO_C_MIN, MOLECALUNO_C_MAX},
     {MOLECALUNO_H_MIN, MOLECALUNO_H_MAX},
     {MOLECALUNO_N_MIN, MOLECALUNO_N_MAX},
     {MOLECALUNO_O_MIN, MOLECALUNO_O_MAX},
     {MOLECALUNO_S_MIN, MOLECALUNO_S_MAX},
     {MOLECALUNO_P_MIN, MOLECALUNO_P_MAX}},
    {MOLECALUNO_USER_TEXT_1, MOLECALUNO_USER_TEXT_2, MOLECALUNO_USER_TEXT_3, MOLECALUNO_USER_TEXT_4,
     MOLECALUNO_USER_TEXT_5, MOLECALUNO_USER_TEXT_6},
    {MOLECALUNO_USER_MASS_1, MOLECALUNO_USER_MASS_2, MOLECALUNO_USER_MASS_3, MOLECALUNO_USER_MASS_4,
     MOLECALUNO_USER_MASS_5, MOLECALUNO_USER_MASS_6},
    {MOLECALUNO_USER_MIN_1, MOLECALUNO_USER_MIN_2, MOLECALUNO_USER_MIN_3, MOLECALUNO_USER_MIN_4,
     MOLECALUNO_USER_MIN_5, MOLECALUNO_USER_MIN_6},
    {MOLECALUNO_USER_MAX_1, MOLECALUNO_USER_MAX_2, MOLECALUNO_USER_MAX_3, MOLECALUNO_USER_MAX_4,
     MOLECALUNO_USER_MAX_5, MOLECALUNO_USER_MAX_6},
    {MOLECALUNO_USER1_VALENCE, MOLECALUNO_USER2_VALENCE, MOLECALUNO_USER3_VALENCE, MOLECALUNO_USER4_VALENCE,
     MOLECALUNO_USER5_VALENCE, MOLECALUNO_USER6_VALENCE},
    {MOLECALUNO_ISOTOPE_1, MOLECALUNO_ISOTOPE_2, MOLECALUNO_ISOTOPE_3, MOLECALUNO_ISOTOPE_4,
     MOLECALUNO_ISOTOPE_5, MOLECALUNO_ISOTOPE_6},
    MOLECALUNO_DBE,
    MOLECALUNO_MAX_ITER,
    MOLECALUNO_RADICALS,
    MOLECALUNO_SHOW_ALL,
    MOLECALUNO_MULTI_USR_ELEMENTS,
    MOLECALUNO_POS,
    MOLECALUNO_NEG,
    MOLECALUNO_A,
    MOLECALUNO_B,
    MOLECALUNO_C,
    0,
};

// The pair is minimum first, maximum second, as in the rows of the limits table.
FormulaElementLimits readLimits(int panel, const int (&ids)[2]) {
    return {ui::ctrlInt(panel, ids[0]), ui::ctrlInt(panel, ids[1])};
}

// Takes a snapshot of the whole panel, so a search works on fixed settings even if a popup comes
// up between reading and searching. The panel must be loaded; the callers in this code check that
// beforehand.
FormulaSearchSettings readCalculatorSettings(int panel, const CalculatorControls& c) {
    FormulaSearchSettings s;
    s.carbon = readLimits(panel, c.limits[0]);
    s.hydrogen = readLimits(panel, c.limits[1]);
    s.nitrogen = readLimits(panel, c.limits[2]);
    s.oxygen = readLimits(panel, c.limits[3]);
    s.sulfur = readLimits(panel, c.limits[4]);
    s.phosphorus = readLimits(panel, c.limits[5]);
    for (int k = 0; k < kFormulaUserElementCount; ++k) {
        FormulaUserElement& u = s.user[static_cast<std::size_t>(k)];
        std::string symbol;
        ui::getCtrlVal(panel, c.userText[k], symbol);
        // An empty symbol box gets the placeholder, so the search is handed a non-empty symbol
        // even for an unused user element.
        u.symbol = symbol.empty() ? std::string(kFormulaUnnamedSymbol) : symbol;
        u.mass = ui::ctrlDouble(panel, c.userMass[k]);
        u.min = ui::ctrlInt(panel, c.userMin[k]);
        u.max = ui::ctrlInt(panel, c.userMax[k]);
        u.valence = ui::ctrlInt(panel, c.userValence[k]);
        u.isotope = ui::ctrlInt(panel, c.isotope[k]) != 0;
    }
    s.maxDbe = static_cast<double>(ui::ctrlInt(panel, c.dbe));
    s.maxIterations = ui::ctrlInt(panel, c.maxIter);
    s.allowRadicals = ui::ctrlInt(panel, c.radicals) != 0;
    s.showAll = ui::ctrlInt(panel, c.showAll);
    s.onlyOneIsotope = ui::ctrlInt(panel, c.multiUser) != 0;
    // The test for 0 comes first, so a panel without this control gives false and no control with
    // id 0 is read.
    s.topDown = c.topDown != 0 && ui::ctrlInt(panel, c.topDown) != 0;
    s.positive = ui::ctrlInt(panel, c.pos);
    s.negative = ui::ctrlInt(panel, c.neg);
    s.massErrorConstant = ui::ctrlDouble(panel, c.a);
    s.heteroConstant = ui::ctrlDouble(panel, c.b);
    s.isotopeConstant = ui::ctrlDouble(panel, c.c);
    return s;
}

// The Kendrick block chosen by a selector: 0 the even block, any other the odd one.
std::span<KendrickRecord> kendrickBlock(SpectrumRecord& record, int arraySelector) {
    // A reference is needed here: the span returned below points into the record's own array, so
    // writes through it change the record. It is valid only while that array is neither resized
    // nor destroyed.
    auto& array = arraySelector == 0 ? record.kendrickEven : record.kendrickOdd;
    const int stated = arraySelector == 0 ? record.kendrickEvenCount : record.kendrickOddCount;
    // The stated count is held between 0 and the array's real size. A count of -1 gives an empty
    // block, and a count of 12 over 10 stored records gives 10, so an index checked against the
    // span cannot leave the array.
    const std::size_t n = std::min(static_cast<std::size_t>(std::max(stated, 0)), array.size());
    return {array.data(), n};
}

// The 1 Da question, asked when the tolerance reaches 1 Da. Returns false when the user
// quits; on "No" the search goes on after the second popup.
bool toleranceAccepted(double mz, double ppm, std::string_view slowTechniqueText) {
    if (!formulaToleranceNeedsWarning(mz, ppm))
        return true;
    // The question is whether to quit, so a nonzero answer means yes and stops the search.
    if (ui::confirmPopup(kToleranceWarningTitle, kToleranceWarningText) != 0)
        return false;
    ui::messagePopup(kSlowTechniqueTitle, slowTechniqueText);
    return true;
}

// The list uses this as a sort key, so errors of -0.5 and 0.5 ppm rank alike.
double absolute(double value) {
    return value < 0.0 ? -value : value;
}

} // namespace

// ---------------------------------------------------------------- panel values

FormulaSearchSettings readSeriesCalculatorSettings(int panel) {
    // No check for a loaded panel is made here; that is left to the caller.
    return readCalculatorSettings(panel, kSeriesControls);
}

FormulaSearchSettings readSinglePeakCalculatorSettings(int panel) {
    return readCalculatorSettings(panel, kSingleControls);
}

// ---------------------------------------------------------------- the searches

int find_masses(double mz, int index, double ppm, int arraySelector, int userCap1, int userCap2, int positive,
                int topDownOverride, SpectrumRecord& record) {
    // The panel and the index are checked before the tolerance question, so the user is not asked
    // about a search that could not be stored. A missing panel, an index outside the block and a
    // user who quits all give -1, which keeps them apart from 0 for a search without hits.
    if (!panelLoaded(gFormulaPanel))
        return -1;
    std::span<KendrickRecord> block = kendrickBlock(record, arraySelector);
    if (index < 0 || static_cast<std::size_t>(index) >= block.size())
        return -1;
    const FormulaSearchSettings settings = readSeriesCalculatorSettings(gFormulaPanel);
    if (!toleranceAccepted(mz, ppm, kSeriesSlowTechniqueText))
        return -1;

    // The member search describes one peak of a series; seriesMemberRequest combines it with the
    // record to form the request for the search.
    SeriesMemberSearch member;
    member.mz = mz;
    member.index = index;
    member.arraySelector = arraySelector;
    member.tolerancePpm = ppm;
    member.userCap1 = userCap1;
    member.userCap2 = userCap2;
    member.positive = positive;
    member.topDownOverride = topDownOverride;
    // Storing is a separate function that repeats the panel and index checks, so it can also take
    // a result whose search was run elsewhere.
    return assignSeriesSearchResult(searchBestFormula(settings, seriesMemberRequest(member, record)), index,
                                    ppm, arraySelector, userCap1, userCap2, positive, record);
}

// Stores a finished search in the Kendrick record at index and returns the hit count, or -1 if
// there is no panel or no such record. The result is taken by value because its DBE may be reset
// below without touching the caller's copy.
int assignSeriesSearchResult(FormulaSearchResult result, int index, double ppm, int arraySelector,
                             int userCap1, int userCap2, int positive, SpectrumRecord& record) {
    if (!panelLoaded(gFormulaPanel))
        return -1;
    std::span<KendrickRecord> block = kendrickBlock(record, arraySelector);
    if (index < 0 || static_cast<std::size_t>(index) >= block.size())
        return -1;
    KendrickRecord& peak = block[static_cast<std::size_t>(index)];
    // A negative code means the search has none to give, and the peak then keeps the code it had.
    if (result.isotopeCode >= 0)
        peak.isotopeCode = result.isotopeCode;
    // The outcome is worked out from the untouched result, before the DBE is cleared for a peak
    // without hits.
    const FormulaSearchOutcome outcome = seriesSearchOutcome(result, userCap1, userCap2);
    // Label and formula are reset by hand so that no text from an earlier assignment stays on the
    // peak. The assignment below still runs, with a hit count of 0.
    if (outcome.hitCount == 0) {
        peak.label = "No Hit";
        peak.formula.clear();
        result.hit.dbe = 0.0;
    }
    TraceSink sink;
    assign_single_hit(index, result.hit, arraySelector, outcome.confidence, outcome.labelCode, ppm, positive,
                      outcome.hitCount, record, hitAssignmentOptionsFromPanels(), sink);
    return outcome.hitCount;
}

// Works in two modes, chosen by position. A negative one lists all candidates on the panel;
// otherwise the candidate at that position of the search is assigned to the Kendrick record at
// index. Either way the full search runs again, so a position fits only if the panel settings, m/z
// and tolerance are those it was taken from. Returns the number of candidates, or -1 if the panel
// is missing or the user quits.
int find_masses_single(double mz, double ppm, int userCap1, int userCap2, int positive, int position,
                       int arraySelector, int index, int lineCount, double /*unused*/,
                       SpectrumRecord& record) {
    const int panel = gFormulaSinglePanel;
    if (!panelLoaded(panel))
        return -1;
    const FormulaSearchSettings settings = readSinglePeakCalculatorSettings(panel);
    if (!toleranceAccepted(mz, ppm, kSingleSlowTechniqueText))
        return -1;

    FormulaSearchRequest request;
    request.mz = mz;
    request.ppm = ppm;
    request.userCap1 = userCap1;
    request.userCap2 = userCap2;
    request.positiveFlag = positive;
    FormulaCandidateList list = searchAllFormulas(settings, request);
    const int hits = static_cast<int>(list.candidates.size());

    // List mode ends here, before any use of record, which is why calculateSingleFormula may pass
    // an empty one.
    if (position < 0)
        return listSinglePeakCandidates(list.candidates);
    // A position past the last candidate assigns nothing, yet the candidate count is still
    // returned.
    if (position < hits) {
        FormulaCandidate& chosen = list.candidates[static_cast<std::size_t>(position)];
        std::span<KendrickRecord> block = kendrickBlock(record, arraySelector);
        // A record that is not there (the list no longer describes this spectrum) gets
        // nothing; the theoretical mass still shows the candidate.
        if (index >= 0 && static_cast<std::size_t>(index) < block.size()) {
            TraceSink sink;
            // The candidate's own score serves as the confidence here, where the series path takes
            // it from seriesSearchOutcome.
            assign_single_hit(index, chosen.hit, arraySelector, chosen.hit.score,
                              singleSearchLabelCode(chosen.hit, lineCount), ppm, positive,
                              singleSearchHitCount(position), record, hitAssignmentOptionsFromPanels(), sink);
        }
        ui::setCtrlVal(panel, MOLECALUNO_THEORMASS, chosen.hit.mass);
    }

    if (hits > 0) {
        if (ui::ctrlInt(panel, MOLECALUNO_SORT) != 0)
            SortSingleFormCalc();
        return hits;
    }
    // A search without candidates leaves a visible line, so an empty list is not taken for a
    // search that did not run.
    ui::insertListItem(panel, MOLECALUNO_FORMULA, -1, kNoHitLine, kNoHitLineValue);
    return 0;
}

// Asks the same question with the same wording as find_masses_single, for a caller that runs the
// search itself and then hands the candidates to listSinglePeakCandidates.
bool singlePeakToleranceAccepted(double mz, double ppm) {
    return toleranceAccepted(mz, ppm, kSingleSlowTechniqueText);
}

// Lines are appended in search order and the list is not cleared here, so the caller must clear it
// first; otherwise line numbers and candidate positions drift apart.
int listSinglePeakCandidates(const std::vector<FormulaCandidate>& candidates) {
    const int panel = gFormulaSinglePanel;
    if (!panelLoaded(panel))
        return -1;
    for (const FormulaCandidate& c : candidates)
        WriteFormulatoPanel(c.hit, c.ppmError);
    if (!candidates.empty()) {
        // Sorting has to wait until all lines are in, because it renumbers them by their place in
        // the list at that moment.
        if (ui::ctrlInt(panel, MOLECALUNO_SORT) != 0)
            SortSingleFormCalc();
        return static_cast<int>(candidates.size());
    }
    ui::insertListItem(panel, MOLECALUNO_FORMULA, -1, kNoHitLine, kNoHitLineValue);
    return 0;
}

// Differs from the FillInMasslist2 that reads the single-peak calculator in two ways: the user
// masses come from the series calculator, and without that panel it returns -1 and leaves the
// table alone.
int FillInMasslist(FormulaMassTable& table) {
    if (!panelLoaded(gFormulaPanel))
        return -1;
    std::array<double, kFormulaUserElementCount> userMasses{};
    for (int k = 0; k < kFormulaUserElementCount; ++k)
        userMasses[static_cast<std::size_t>(k)] = ui::ctrlDouble(gFormulaPanel, kSeriesControls.userMass[k]);
    return FillInMasslist2(table, userMasses);
}

// ---------------------------------------------------------------- the single-peak list

std::string singleFormulaLine(const FormulaHit& hit, double ppmError) {
    // The line is one string in which a column code precedes each field, with the positions taken
    // from the constants at the top. The error keeps its sign here, while the value stored beside
    // the line does not.
    const FormulaTexts texts = BuildFormula(hit);
    std::string line;
    line += ui::listColumnCode(kErrorColumn, 'l') + os::formatC("%.4f", ppmError);
    line += ui::listColumnCode(kClassColumn, 'l') + texts.klass;
    line += ui::listColumnCode(kElementsColumn, 'l') + texts.elements;
    line += ui::listColumnCode(kDbeColumn, 'l') + os::formatC("%.6f", hit.dbe) + " ";
    return line;
}

// The absolute error becomes the item's value, which SortSingleFormCalc later reads as its key. An
// error of -0.5 ppm is shown as -0.5000 and stored as 0.5.
int WriteFormulatoPanel(const FormulaHit& hit, double ppmError) {
    if (!panelLoaded(gFormulaSinglePanel))
        return -1;
    ui::insertListItem(gFormulaSinglePanel, MOLECALUNO_FORMULA, -1, singleFormulaLine(hit, ppmError),
                       absolute(ppmError));
    return 0;
}

// Reorders the list by the stored errors and replaces each value with the line's former position,
// which selectCandidateLine needs to find a candidate. If the order of positions comes out as 1,
// 2, 0, the new lines carry the values 1.0, 2.0 and 0.0. Returns 1 for a single line, 0 otherwise.
int SortSingleFormCalc() {
    const int panel = gFormulaSinglePanel;
    if (!panelLoaded(panel))
        return 0;
    int n = 0;
    ui::getNumListItems(panel, MOLECALUNO_FORMULA, n);
    // One line needs no sorting, but its value must still change from the error to its position,
    // 0.
    if (n == 1) {
        std::string label;
        ui::getLabelFromIndex(panel, MOLECALUNO_FORMULA, 0, label);
        ui::replaceListItem(panel, MOLECALUNO_FORMULA, 0, label, 0.0);
        return 1;
    }
    if (n <= 0)
        return 0;
    // The labels stay in their original order while the entries are sorted, so the position in an
    // entry is what leads back to its label.
    std::vector<ErrorSortEntry> entries(static_cast<std::size_t>(n));
    std::vector<std::string> labels(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        auto& e = entries[static_cast<std::size_t>(i)];
        ui::getValueFromIndex(panel, MOLECALUNO_FORMULA, i, e.value);
        e.position = i;
        ui::getLabelFromIndex(panel, MOLECALUNO_FORMULA, i, labels[static_cast<std::size_t>(i)]);
    }
    // The sorted lines go in behind the n old ones, at rows n to 2n - 1.
    for (const ErrorSortEntry& e : sortByError(std::move(entries)))
        ui::insertListItem(panel, MOLECALUNO_FORMULA, -1, labels[static_cast<std::size_t>(e.position)],
                           static_cast<double>(e.position));
    // Removing the first n rows leaves just the sorted lines. Done before the insertion it would
    // delete the same old lines, but with these arguments it must not run twice.
    ui::deleteListItem(panel, MOLECALUNO_FORMULA, 0, n);
    return 0;
}

// ---------------------------------------------------------------- callbacks

int selectPreferredCandidate() {
    const int panel = gFormulaSinglePanel;
    if (!panelLoaded(panel))
        return -1;
    FormulaSearchRequest request;
    request.mz = ui::ctrlDouble(panel, MOLECALUNO_MZ);
    request.ppm = ui::ctrlDouble(panel, MOLECALUNO_MASS_ACCURACY);
    // Where the other searches ask the user, this one gives up with -1, so selecting a line brings
    // up no question.
    if (formulaToleranceNeedsWarning(request.mz, request.ppm))
        return -1;
    // These caps match the ones calculateSingleFormula uses. With other caps the two searches
    // could return different lists, and the position found here would point at the wrong line.
    request.userCap1 = 10000;
    request.userCap2 = 10000;
    request.positiveFlag = ui::ctrlInt(panel, MOLECALUNO_POS);
    const FormulaCandidateList list = searchAllFormulas(readSinglePeakCalculatorSettings(panel), request);
    // The position counts in search order; selectCandidateLine translates it to a row of the list
    // as displayed.
    return selectCandidateLine(bestScoredCandidate(list));
}

// Selects the line of the candidate at a search position and returns its row, or -1 if there is
// none. The Sort box tells how to read the list, so it should be in the state it had when the list
// was made.
int selectCandidateLine(std::int32_t position) {
    const int panel = gFormulaSinglePanel;
    if (!panelLoaded(panel) || position < 0)
        return -1;
    int lines = 0;
    ui::getNumListItems(panel, MOLECALUNO_FORMULA, lines);
    int row = -1;
    if (ui::ctrlInt(panel, MOLECALUNO_SORT) != 0) {
        for (int i = 0; i < lines && row < 0; ++i) {
            // The start value of -1.0 matches no candidate, as negative positions have already
            // been turned away.
            double value = -1.0;
            ui::getValueFromIndex(panel, MOLECALUNO_FORMULA, i, value);
            // The position was stored as a double, so it is rounded back to an integer before
            // comparing. In a list with the values 1, 2, 0, position 0 is found in row 2.
            if (std::lround(value) == position)
                row = i;
        }
    } else if (position < lines) {
        // An unsorted list is still in search order, so position and row are the same.
        row = position;
    }
    if (row >= 0)
        ui::setCtrlIndex(panel, MOLECALUNO_FORMULA, row);
    return row;
}

// Other events on the button are ignored; the work sits in a function without callback arguments
// so that it can be called directly too.
int calc_form_single(int /*panel*/, int /*control*/, int event, void* /*callbackData*/, int /*eventData1*/,
                     int /*eventData2*/) {
    if (event == ui::EVENT_COMMIT)
        calculateSingleFormula();
    return 0;
}

void calculateSingleFormula() {
    const int panel = gFormulaSinglePanel;
    if (!panelLoaded(panel))
        return;
    // The list functions append, so the old lines must go before the search. If the user then
    // quits at the tolerance question, the list stays empty.
    ui::clearListCtrl(panel, MOLECALUNO_FORMULA);
    const double ppm = ui::ctrlDouble(panel, MOLECALUNO_MASS_ACCURACY);
    const int positive = ui::ctrlInt(panel, MOLECALUNO_POS);
    const int saveElements = ui::ctrlInt(panel, MOLECALUNO_SAVEELEMENTS);
    const int maxDbe = ui::ctrlInt(panel, MOLECALUNO_DBE);
    const int quick = ui::ctrlInt(panel, MOLECALUNO_QUICK);
    // The shared maximum only grows here: a smaller DBE on the panel leaves it as it is.
    if (maxDbe > gMaxDbe)
        gMaxDbe = maxDbe;

    // No return lies between this call and the one that restores the cursor at the end; an early
    // exit added in between would have to restore it as well.
    ui::setWaitCursor(true);
    if (saveElements != 0)
        SetElementsPreferences(panel);
    // The list mode reads no Kendrick record; without a current spectrum an empty one serves.
    SpectrumRecord none;
    SpectrumSlot* slot = currentSpectrumSlot();
    // The position of -1 selects list mode, in which the selector, index and line count that
    // follow are not used.
    const int found = find_masses_single(ui::ctrlDouble(panel, MOLECALUNO_MZ), ppm, 10000, 10000, positive,
                                         -1, 0, 0, 0, 0.0, slot != nullptr ? commandRecord(*slot) : none);
    // With Quick off, the Kendrick update button appears only after at least one hit, since both 0
    // and -1 fail the test, while the no-hit button appears regardless. With Quick on, the other
    // two buttons appear whatever was found. Nothing is hidden again here.
    if (quick == 0) {
        if (found > 0)
            ui::setCtrlVisible(panel, MOLECALUNO_UPDATE_KENDRICK, true);
        ui::setCtrlVisible(panel, MOLECALUNO_ASSIGN_NOHIT, true);
    } else {
        ui::setCtrlVisible(panel, MOLECALUNO_RECAL, true);
        ui::setCtrlVisible(panel, MOLECALUNO_UPMASS, true);
    }
    ui::setWaitCursor(false);
}

// The string is the name under which the panel's control looks up its callback, so it must stay
// the same as in the panel definition even if the function is renamed.
void registerFormulaCalculatorCallbacks() {
    ui::registerControlCallback("calc_form_single", calc_form_single);
}
