/*
 * Copies the values of the body-filter panel into the shared gBodyFilter and ends the event loop
 * when the viewer panel is closed. A commit on a limit rereads the whole panel, while each switch
 * callback reads just the control that fired.
 */
#include "formula/commands/isotope_filter_commands.h"

#include <algorithm>

#include "platform/ui/ui.h"
#include "program/formula_state.h"

namespace {

// The control's integer value into `target` (at least 0 when `nonNegative`); nothing
// changes when the control cannot be read.
void readInto(int panel, int control, int& target, bool nonNegative) {
    int value = 0;
    // The target is written after a successful read only, so a failed read cannot store the local
    // 0.
    if (ui::getCtrlVal(panel, control, value) < 0)
        return;
    // With nonNegative set, an entry of -3 is stored as 0 and an entry of 4 as 4.
    target = nonNegative ? std::max(value, 0) : value;
}

void readSwitch(int panel, int control, bool& target) {
    int value = 0;
    if (ui::getCtrlVal(panel, control, value) < 0)
        return;
    target = value != 0;
}

} // namespace

int QuitCallback(int panel, int event, void*, int, int) {
    if (event == ui::EVENT_CLOSE) {
        ui::discardPanel(panel);
        ui::quitUserInterface(0);
    }
    return 0;
}

int BodyFilterSetup(int panel) {
    readInto(panel, kBodyFilterNitrogen, gBodyFilter.nitrogen, true);
    readInto(panel, kBodyFilterOxygen, gBodyFilter.oxygen, true);
    readInto(panel, kBodyFilterSulfur, gBodyFilter.sulfur, true);
    readSwitch(panel, kBodyFilterVanadium, gBodyFilter.vanadium);
    readSwitch(panel, kBodyFilterNickel, gBodyFilter.nickel);
    return 0;
}

int Body_callback(int panel, int, int event, void*, int, int) {
    // Any one limit's commit refreshes all five values, the two switches included.
    if (event == ui::EVENT_COMMIT)
        BodyFilterSetup(panel);
    return 0;
}

int Vanadium_callback(int panel, int control, int event, void*, int, int) {
    // Uses the id of the control that fired, so it does not depend on kBodyFilterVanadium.
    if (event == ui::EVENT_COMMIT)
        readSwitch(panel, control, gBodyFilter.vanadium);
    return 0;
}

int Nickel_callback(int panel, int control, int event, void*, int, int) {
    if (event == ui::EVENT_COMMIT)
        readSwitch(panel, control, gBodyFilter.nickel);
    return 0;
}

void registerIsotopeFilterCallbacks() {
    ui::registerPanelCallback("QuitCallback", QuitCallback);
    ui::registerControlCallback("Body_callback", Body_callback);
    ui::registerControlCallback("Vanadium_callback", Vanadium_callback);
    ui::registerControlCallback("Nickel_callback", Nickel_callback);
}
