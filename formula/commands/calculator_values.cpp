/*
 * Collects what the hit assignment needs from the calculator panels and passes it on as plain
 * values, so that the assignment code itself touches no control. The panels are found through
 * their global handles and read afresh on each call, so an edit on a panel counts from the next
 * call on. The sink at the top carries the assignment's messages the other way, to the trace or to
 * a popup.
 */
#include "formula/commands/calculator_values.h"

#include <array>
#include <string>

#include "platform/os/trace.h"
#include "platform/ui/controls.h"
#include "platform/ui/model.h"
#include "platform/ui/popups.h"
#include "platform/ui/status_codes.h"
#include "program/program_handles.h"

#include "panels/Formula Calculator.h"
#include "panels/Formula Calculator2.h"

namespace {

constexpr std::array<int, kFormulaUserElementCount> kSeriesUserMass = {
    MOLECAL_USER_MASS_1, MOLECAL_USER_MASS_2, MOLECAL_USER_MASS_3,
    MOLECAL_USER_MASS_4, MOLECAL_USER_MASS_5, MOLECAL_USER_MASS_6};
constexpr std::array<int, kFormulaUserElementCount> kSeriesUserText = {
    MOLECAL_USER_TEXT_1, MOLECAL_USER_TEXT_2, MOLECAL_USER_TEXT_3,
    MOLECAL_USER_TEXT_4, MOLECAL_USER_TEXT_5, MOLECAL_USER_TEXT_6};
constexpr std::array<int, kFormulaUserElementCount> kSingleUserMass = {
    MOLECALUNO_USER_MASS_1, MOLECALUNO_USER_MASS_2, MOLECALUNO_USER_MASS_3,
    MOLECALUNO_USER_MASS_4, MOLECALUNO_USER_MASS_5, MOLECALUNO_USER_MASS_6};

// A positive handle is not enough: the panel must also still be found by the interface, which
// covers a handle left over from a closed panel.
bool loaded(int panel) {
    return panel > 0 && ui::findPanel(panel) != nullptr;
}

std::array<double, kFormulaUserElementCount>
userMasses(int panel, const std::array<int, kFormulaUserElementCount>& controls) {
    std::array<double, kFormulaUserElementCount> masses{};
    for (std::size_t k = 0; k < masses.size(); ++k)
        ui::getCtrlVal(panel, controls[k], masses[k]);
    return masses;
}

// The state of "Ignore Overlimit" on a calculator: true when on, false when off, nothing
// when the box cannot be read.
bool readIgnoreOverlimit(int panel, int control, bool& ignore) {
    if (!loaded(panel))
        return false;
    int value = 0;
    if (ui::getCtrlVal(panel, control, value) != ui::UIE_OK)
        return false;
    ignore = value != 0;
    return true;
}

} // namespace

void TraceSink::message(std::string_view title, std::string_view text) {
    if (title.empty()) {
        // The text is passed as an argument with its length, because a string_view need not end in
        // a null character and a percent sign in it must not act as a format.
        os::trace("%.*s", static_cast<int>(text.size()), text.data());
        return;
    }
    ui::messagePopup(title, text);
}

HitAssignmentOptions hitAssignmentOptionsFromPanels() {
    HitAssignmentOptions options;
    if (loaded(gFormulaPanel))
        options.userMasses = userMasses(gFormulaPanel, kSeriesUserMass);
    else if (loaded(gFormulaSinglePanel))
        options.userMasses = userMasses(gFormulaSinglePanel, kSingleUserMass);
    bool ignore = false;
    // The || stops at the first box that can be read, so an "off" on the series calculator is
    // final and the single-peak calculator is not asked.
    if (readIgnoreOverlimit(gFormulaPanel, MOLECAL_IGNOREOVERS, ignore) ||
        readIgnoreOverlimit(gFormulaSinglePanel, MOLECALUNO_IGNOREOVERS, ignore))
        options.reportOverlimit = !ignore;
    return options;
}

std::array<std::string, kFormulaUserElementCount> seriesCalculatorUserSymbols() {
    std::array<std::string, kFormulaUserElementCount> symbols;
    for (std::size_t k = 0; k < symbols.size(); ++k) {
        if (loaded(gFormulaPanel))
            ui::getCtrlVal(gFormulaPanel, kSeriesUserText[k], symbols[k]);
        if (symbols[k].empty())
            symbols[k] = kFormulaUnnamedSymbol;
    }
    return symbols;
}

double CalculateTheorMass(KendrickRecord& record, std::int32_t positive) {
    // This calls the overload that takes the masses as a third argument, so it does not call
    // itself.
    return CalculateTheorMass(record, positive, hitAssignmentOptionsFromPanels().userMasses);
}

int FillInMasslist2(FormulaMassTable& table) {
    std::array<double, kFormulaUserElementCount> masses{};
    if (loaded(gFormulaSinglePanel))
        masses = userMasses(gFormulaSinglePanel, kSingleUserMass);
    // The masses are still zeros here if the panel is not loaded; the two-argument overload fills
    // the table either way.
    return FillInMasslist2(table, masses);
}
