/*
 * Copies element limits between the preference pages and the formula calculators, control by
 * control. One table pairs the controls that mean the same on both pages and both calculators, and
 * the four copy directions are loops over it, so a new limit shared by all four panels needs one
 * row there. The public functions choose the direction by comparing the given handle with the
 * global panel handles, or by the sign of the handles. Start-up filling is different: it takes its
 * values from the stored preference sets and not from a panel.
 */
#include "formula/commands/element_limit_pages.h"

#include <array>
#include <cstddef>

#include "platform/ui/controls.h"
#include "platform/ui/status_codes.h"
#include "program/formula_state.h"
#include "program/preference_state.h"
#include "program/program_handles.h"

#include "panels/Formula Calculator.h"
#include "panels/Formula Calculator2.h"
#include "panels/roroziri.h"

namespace {

// Only the sign of the handle is tested, so the globals must not keep a positive handle once their
// panel is gone.
bool loaded(int handle) {
    return handle > 0;
}

// One line of the element-limit table: the control on each page and on each calculator.
struct LimitControls {
    // The four ids of a row must name the same quantity, since the copies pair them without any
    // further check.
    int page1;
    int page2;
    int series;
    int single;
};

// Carbon to polarity: the 17 values every copy moves.
constexpr std::array<LimitControls, 17> kLimitControls = {{
    {PETROUP1_C, PETROUP2_C, MOLECAL_C_MAX, MOLECALUNO_C_MAX},
    {PETROUP1_H, PETROUP2_H, MOLECAL_H_MAX, MOLECALUNO_H_MAX},
    {PETROUP1_N, PETROUP2_N, MOLECAL_N_MAX, MOLECALUNO_N_MAX},
    {PETROUP1_O, PETROUP2_O, MOLECAL_O_MAX, MOLECALUNO_O_MAX},
    {PETROUP1_S, PETROUP2_S, MOLECAL_S_MAX, MOLECALUNO_S_MAX},
    {PETROUP1_P, PETROUP2_P, MOLECAL_P_MAX, MOLECALUNO_P_MAX},
    {PETROUP1_USER1, PETROUP2_USER1, MOLECAL_USER_MAX_1, MOLECALUNO_USER_MAX_1},
    {PETROUP1_USER2, PETROUP2_USER2, MOLECAL_USER_MAX_2, MOLECALUNO_USER_MAX_2},
    {PETROUP1_USER3, PETROUP2_USER3, MOLECAL_USER_MAX_3, MOLECALUNO_USER_MAX_3},
    {PETROUP1_USER4, PETROUP2_USER4, MOLECAL_USER_MAX_4, MOLECALUNO_USER_MAX_4},
    {PETROUP1_USER5, PETROUP2_USER5, MOLECAL_USER_MAX_5, MOLECALUNO_USER_MAX_5},
    {PETROUP1_USER6, PETROUP2_USER6, MOLECAL_USER_MAX_6, MOLECALUNO_USER_MAX_6},
    {PETROUP1_RADICALS, PETROUP2_RADICALS, MOLECAL_RADICALS, MOLECALUNO_RADICALS},
    {PETROUP1_MASS_ACCURACY, PETROUP2_MASS_ACCURACY, MOLECAL_MASS_ACCURACY, MOLECALUNO_MASS_ACCURACY},
    {PETROUP1_POS, PETROUP2_POS, MOLECAL_POS, MOLECALUNO_POS},
    {PETROUP1_NEU, PETROUP2_NEU, MOLECAL_NEU, MOLECALUNO_NEU},
    {PETROUP1_NEG, PETROUP2_NEG, MOLECAL_NEG, MOLECALUNO_NEG},
}};

// The value travels as a ui::Value, so integer and floating-point controls share this one path. If
// the source cannot be read, the target keeps what it had.
void copyValue(int fromPanel, int fromControl, int toPanel, int toControl) {
    ui::Value value;
    if (ui::getCtrlValue(fromPanel, fromControl, value) == ui::UIE_OK)
        ui::setCtrlValue(toPanel, toControl, value);
}

void seriesToPage() {
    for (const LimitControls& c : kLimitControls)
        copyValue(gFormulaPanel, c.series, gPetroUp1Page, c.page1);
}

void pageToSeries(int panel) {
    for (const LimitControls& c : kLimitControls)
        copyValue(gPetroUp1Page, c.page1, panel, c.series);
}

// The two controls copied after the loop have no counterpart in the series calculator, so they
// stand outside the shared table.
void singleToPage() {
    for (const LimitControls& c : kLimitControls)
        copyValue(gFormulaSinglePanel, c.single, gPetroUp2Page, c.page2);
    copyValue(gFormulaSinglePanel, MOLECALUNO_PROCESSED, gPetroUp2Page, PETROUP2_PROCESSED);
    copyValue(gFormulaSinglePanel, MOLECALUNO_PROCESS, gPetroUp2Page, PETROUP2_PROCESS);
}

// withProcessed is false when a calculator has just been opened and true when the pages are pushed
// into calculators already open; the tabs switch is copied in both cases.
void pageToSingle(int panel, bool withProcessed) {
    for (const LimitControls& c : kLimitControls)
        copyValue(gPetroUp2Page, c.page2, panel, c.single);
    if (withProcessed)
        copyValue(gPetroUp2Page, PETROUP2_PROCESSED, panel, MOLECALUNO_PROCESSED);
    copyValue(gPetroUp2Page, PETROUP2_PROCESS, panel, MOLECALUNO_PROCESS);
}

void limitsToPage(const ElementLimitSet& set, int page, bool second) {
    if (!loaded(page))
        return;
    // The order must be that of the first twelve rows of kLimitControls, because the loop below
    // pairs them by index: entry 0 is carbon, entry 6 the first user element. The radicals,
    // accuracy and polarity rows follow by name.
    const std::array<int, 12> counts = {set.carbonMax,  set.hydrogenMax,    set.nitrogenMax, set.oxygenMax,
                                        set.sulfurMax,  set.phosphorousMax, set.userMax[0],  set.userMax[1],
                                        set.userMax[2], set.userMax[3],     set.userMax[4],  set.userMax[5]};
    for (std::size_t i = 0; i < counts.size(); ++i)
        ui::setCtrlVal(page, second ? kLimitControls[i].page2 : kLimitControls[i].page1, counts[i]);
    ui::setCtrlVal(page, second ? PETROUP2_RADICALS : PETROUP1_RADICALS, set.allowRads);
    ui::setCtrlVal(page, second ? PETROUP2_MASS_ACCURACY : PETROUP1_MASS_ACCURACY, set.massAccuracy);
    ui::setCtrlVal(page, second ? PETROUP2_POS : PETROUP1_POS, set.posMode);
    ui::setCtrlVal(page, second ? PETROUP2_NEG : PETROUP1_NEG, set.negMode);
    ui::setCtrlVal(page, second ? PETROUP2_NEU : PETROUP1_NEU, set.neuMode);
}

} // namespace

// The handle selects the direction by comparison with the globals, and the page is checked before
// anything is copied, so an error return leaves the page unchanged.
int SetElementsPreferences(int panel) {
    if (panel < 0)
        return -9;
    if (panel == gFormulaSinglePanel) {
        if (gPetroUp2Page < 0)
            return -10;
        singleToPage();
    } else if (panel == gFormulaPanel) {
        if (gPetroUp1Page < 0)
            return -11;
        seriesToPage();
    }
    return 0;
}

// The two arguments act as switches: their sign decides whether to copy, while the targets are the
// global panels. A calculator that is not loaded is passed over and the result is still 0.
int SetElementsPreferences2(int seriesPanel, int singlePanel) {
    if (seriesPanel < 0 && singlePanel < 0)
        return -11;
    if (seriesPanel >= 0 && loaded(gFormulaPanel))
        pageToSeries(gFormulaPanel);
    if (singlePanel >= 0 && loaded(gFormulaSinglePanel))
        pageToSingle(gFormulaSinglePanel, true);
    return 0;
}

// The global handle must already hold the new panel when this runs, since the comparison with it
// picks the page. Without its page loaded, the panel keeps the values it was loaded with.
int UseElementsPreferences(int panel) {
    if (!loaded(panel))
        return 0;
    if (panel == gFormulaSinglePanel) {
        if (loaded(gPetroUp2Page))
            pageToSingle(panel, false);
    } else if (panel == gFormulaPanel) {
        if (loaded(gPetroUp1Page))
            pageToSeries(panel);
    } else if (panel == gPeakSearchPanel && loaded(gPeakPrefPage)) {
        copyValue(gPeakPrefPage, PEAKPREF_DECIMALSMZ, panel, ANALYZE_PRECISIONMZ);
        copyValue(gPeakPrefPage, PEAKPREF_DECIMALSFREQ, panel, ANALYZE_PRECISIONFREQ);
        copyValue(gPeakPrefPage, PEAKPREF_DECIMALSERR, panel, ANALYZE_PRECISIONERR);
    }
    return 0;
}

void applyElementLimitsToPages() {
    // The last argument picks the column of page controls and must agree with the page: false for
    // PETROUP1, true for PETROUP2.
    limitsToPage(gElementLimits1, gPetroUp1Page, false);
    limitsToPage(gElementLimits2, gPetroUp2Page, true);
}
