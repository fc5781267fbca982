/*
 * Moves the processing choices between their panel and the shared option globals and can start a
 * run with them. processOptionsCommand fills the controls from the same globals before it displays
 * the panel, so both sides must agree on which controls go by list index and which by value.
 */
#include "transform/commands/process_panel.h"

#include "program/transform_state.h"
#include "transform/commands/commands.h"

#include "program/program_handles.h"

#include "platform/ui/controls.h"
#include "platform/ui/event_loop.h"
#include "platform/ui/events.h"
#include "platform/ui/menus.h"
#include "platform/ui/panels.h"

#include "panels/roroziri.h"

namespace {

// Names the first Apodization item after the window mode and dims Truncations while the
// mode makes the chain skip the truncation.
void showWindowMode(int panel, int windowMode) {
    const bool window = windowMode == 1;
    ui::replaceListItem(panel, PROCESS_APODIZE, 0, window ? kApodizeBoxCarLabel : kApodizeNoneLabel,
                        ui::Value{kApodizeNone});
    ui::setCtrlDimmed(panel, PROCESS_TRUNCATE, window);
}

int indexOf(int panel, int control) {
    int index = 0;
    ui::getCtrlIndex(panel, control, index);
    return index;
}

} // namespace

int ProcessCallback(int panel, int control, int event, void* /*callbackData*/, int /*eventData1*/,
                    int /*eventData2*/) {
    if (event != ui::EVENT_COMMIT) {
        return 0;
    }
    switch (control) {
    case PROCESS_OK:
        gBaselineOption = ui::ctrlInt(panel, PROCESS_BASELINE);
        gTruncateCount = ui::ctrlInt(panel, PROCESS_TRUNCATE);
        // The list position is stored, not the item's value, so renaming item 0 between the two
        // window modes leaves the stored choice at 0.
        gApodization = indexOf(panel, PROCESS_APODIZE);
        gZeroFillCount = ui::ctrlInt(panel, PROCESS_ZEROFILL);
        gTransformType = indexOf(panel, PROCESS_TRANSFORM);
        gProcessWindowMode = ui::ctrlInt(panel, PROCESS_WINDOW);
        ui::hidePanel(panel);
        if (ui::ctrlInt(panel, PROCESS_AUTO_PROCESS) == 1) {
            // Lets the screen lose the hidden panel before the run occupies the thread. The
            // options are stored by now, which matters because processCommand reads gTransformType
            // itself.
            ui::processDrawEvents();
            processCommand(nullptr, gMainPanel);
        }
        break;
    case PROCESS_CANCEL:
        ui::hidePanel(panel);
        break;
    case PROCESS_WINDOW:
        gProcessWindowMode = ui::ctrlInt(panel, PROCESS_WINDOW);
        showWindowMode(panel, gProcessWindowMode);
        break;
    default:
        break;
    }
    return 0;
}
