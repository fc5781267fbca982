/*
 * Handles the events of the Kendrick panel itself, its text search and its mass range, and turns
 * PETRO's buttons into Kendrick commands. Resizing recomputes the layout from the panel's height,
 * while moving stores the position in the current record. The search keeps its place between
 * presses in the control KENDRICK_SEARCHED, which the search and the text-edit callback both
 * write. Closing and the PETRO buttons go through closeKendrickPanel and runKendrickButton. The
 * callbacks are reached by name once registerKendrickPanelCallbacks has run.
 */
#include "formula/commands/kendrick_panels.h"

#include <cmath>
#include <span>
#include <string>

#include "formula/commands/kendrick_commands.h"
#include "formula/kendrick.h"
#include "platform/ui/callbacks.h"
#include "platform/ui/controls.h"
#include "platform/ui/events.h"
#include "platform/ui/panels.h"
#include "program/program_handles.h"
#include "program/spectrum_slots.h"
#include "program/spectrum_state.h"

#include "panels/petro.h"
#include "panels/roroziri.h"

namespace {

constexpr double kListLineHeight = 13.5; // pixels a line of KENDRICK_NUMBER

// The controls that follow the panel's height, by row.
constexpr int kBottomRow[] = {
    KENDRICK_CLOSE,  KENDRICK_SAVE,   KENDRICK_CALIBRATE, KENDRICK_ACALIBRATE, KENDRICK_FORMULA_CALCULATOR,
    KENDRICK_LOCATE, KENDRICK_STRING, KENDRICK_K_SEARCH};
constexpr int kLabelRow[] = {KENDRICK_LABEL, KENDRICK_KILL_LABEL, KENDRICK_CHECKFORMULA, KENDRICK_SEARCHED};
constexpr int kDisplayRow[] = {KENDRICK_RMS, KENDRICK_RMS_OUTLIER, KENDRICK_PERCENT, KENDRICK_PERCENT2};

// The record the Kendrick panel stands for: the current spectrum's, or none.
SpectrumRecord* currentKendrickRecord() {
    // gCurrentRecord wins when set; otherwise the current slot's record serves, but only while
    // that slot is marked in use.
    if (gCurrentRecord != nullptr)
        return gCurrentRecord;
    SpectrumSlot* slot = currentSpectrumSlot();
    return slot != nullptr && slot->inUse != 0 ? &slot->spectrum : nullptr;
}

void layOutKendrickPanel(int panel) {
    int height = 0;
    ui::getPanelHeight(panel, height);
    const KendrickPanelLayout layout = kendrickPanelLayout(height);
    ui::setPanelWidth(panel, layout.width);
    // The layout may settle on another height than the one read; the panel is resized only in that
    // case.
    if (layout.height != height)
        ui::setPanelHeight(panel, layout.height);
    ui::setCtrlHeight(panel, KENDRICK_NUMBER, kendrickListHeight(layout.visibleLines));
    for (int control : kBottomRow)
        ui::setCtrlTop(panel, control, layout.bottomButtonsTop);
    for (int control : kLabelRow)
        ui::setCtrlTop(panel, control, layout.labelButtonsTop);
    for (int control : kDisplayRow)
        ui::setCtrlTop(panel, control, layout.displaysTop);
}

} // namespace

// Rounds down to whole pixels: 3 lines give 40.5, so 40, and 4 lines give 54.
int kendrickListHeight(int lines) {
    return static_cast<int>(std::floor(lines * kListLineHeight));
}

int Kendrick_Callback(int panel, int event, void* /*callbackData*/, int /*eventData1*/, int /*eventData2*/) {
    switch (event) {
    case ui::EVENT_CLOSE:
        // This discards the panel, so its handle must not be used afterwards.
        closeKendrickPanel();
        break;
    case ui::EVENT_PANEL_SIZE:
        layOutKendrickPanel(panel);
        break;
    case ui::EVENT_PANEL_MOVE:
        // Without a current record the position is simply not kept.
        if (SpectrumRecord* record = currentKendrickRecord()) {
            int top = 0;
            int left = 0;
            ui::getPanelTop(panel, top);
            ui::getPanelLeft(panel, left);
            record->kendrickPanelTop = top;
            record->kendrickPanelLeft = left;
        }
        break;
    default:
        break;
    }
    return 0;
}

int k_search_callback(int panel, int /*control*/, int event, void* /*callbackData*/, int /*eventData1*/,
                      int /*eventData2*/) {
    if (event != ui::EVENT_COMMIT)
        return 0;
    std::string pattern;
    ui::getCtrlVal(panel, KENDRICK_STRING, pattern);
    int searched = -1;
    ui::getCtrlVal(panel, KENDRICK_SEARCHED, searched);
    int count = 0;
    ui::getNumListItems(panel, KENDRICK_NUMBER, count);
    // Line by line from the one after the last found, so that a long list is not copied
    // for every press.
    std::string text;
    // With 10 rows, -1 starts at row 0 and 4 starts at row 5. A stored row of 12, left from a
    // longer list, becomes 10, so the loop does not run.
    const int first = searched < 0 ? 0 : (searched >= count ? count : searched + 1);
    for (int line = first; line < count; ++line) {
        ui::getLabelFromIndex(panel, KENDRICK_NUMBER, line, text);
        // The span holds just this one line and the search starts from -1, so a match is reported
        // as 0; the real row number is the loop's.
        if (kendrickFindLine(std::span<const std::string>(&text, 1), pattern, -1) == 0) {
            ui::setCtrlIndex(panel, KENDRICK_NUMBER, line);
            ui::setCtrlVal(panel, KENDRICK_SEARCHED, line);
            return 0;
        }
    }
    // The search does not wrap round. KENDRICK_SEARCHED keeps the last row found, and the button
    // stays dimmed until the text is edited.
    ui::setCtrlDimmed(panel, KENDRICK_K_SEARCH, true);
    return 0;
}

int k_string_callback(int panel, int /*control*/, int event, void* /*callbackData*/, int /*eventData1*/,
                      int /*eventData2*/) {
    if (event != ui::EVENT_VAL_CHANGED)
        return 0;
    // -1 makes the next search begin at the first row again.
    ui::setCtrlVal(panel, KENDRICK_SEARCHED, -1);
    ui::setCtrlDimmed(panel, KENDRICK_K_SEARCH, false);
    return 0;
}

int KendrickMassRange_callback(int panel, int /*control*/, int event, void* /*callbackData*/,
                               int /*eventData1*/, int /*eventData2*/) {
    if (event != ui::EVENT_VAL_CHANGED)
        return 0;
    // A changed mass range withdraws the button altogether, dimmed as well as hidden; this
    // callback never brings it back.
    ui::setCtrlDimmed(panel, KENDRICK_NEXTMAX, true);
    ui::setCtrlVisible(panel, KENDRICK_NEXTMAX, false);
    return 0;
}

int PetroKendrickCallback(int /*panel*/, int control, int event, void* /*callbackData*/, int /*eventData1*/,
                          int /*eventData2*/) {
    if (event != ui::EVENT_COMMIT)
        return 0;
    int command = 0;
    switch (control) {
    case PETRO_LABEL:
        command = KENDRICK_LABEL;
        break;
    case PETRO_CLOSE:
        command = KENDRICK_CLOSE;
        break;
    case PETRO_CALIBRATE:
        command = KENDRICK_CALIBRATE;
        break;
    default: // PETRO_ACALIBRATE does nothing
        return 0;
    }
    // The command runs on gKendrickPanel, not on the panel that raised the event, because the
    // Kendrick list it works with is there.
    runKendrickButton(gKendrickPanel, command);
    return 0;
}

int PetroCheckCallback(int panel, int control, int event, void* /*callbackData*/, int /*eventData1*/,
                       int /*eventData2*/) {
    if (event != ui::EVENT_COMMIT)
        return 0;
    // A fixed control number, looked up in whichever panel raised the event.
    constexpr int kShownControl = 3;
    int on = 0;
    ui::getCtrlVal(panel, control, on);
    ui::setCtrlVisible(panel, kShownControl, on != 0);
    return 0;
}

void registerKendrickPanelCallbacks() {
    ui::registerPanelCallback("Kendrick_Callback", Kendrick_Callback);
    ui::registerControlCallback("k_search_callback", k_search_callback);
    ui::registerControlCallback("k_string_callback", k_string_callback);
    ui::registerControlCallback("KendrickMassRange_callback", KendrickMassRange_callback);
    ui::registerControlCallback("PetroKendrickCallback", PetroKendrickCallback);
    ui::registerControlCallback("PetroCheckCallback", PetroCheckCallback);
}
