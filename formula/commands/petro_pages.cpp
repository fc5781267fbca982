/*
 * Dims or enables PETRO_CHECKFORMULA by comparing the handle of the panel's active tab page with
 * two stored page handles.
 */
#include "formula/commands/petro_pages.h"

#include "formula/commands/kendrick_commands.h"
#include "platform/ui/controls.h"
#include "platform/ui/panels.h"
#include "program/program_handles.h"

#include "panels/petro.h"

namespace {

bool loaded(int handle) {
    return handle > 0;
}

} // namespace

void dimPetroCheckFormulaByPage() {
    if (!loaded(gPetroPanel))
        return;
    int pageIndex = 0;
    int page = 0;
    ui::getActiveTabPage(gPetroPanel, PETRO_TAB, pageIndex);
    ui::getPanelHandleFromTabPage(gPetroPanel, PETRO_TAB, pageIndex, page);
    // A page handle of 0 never counts as a match, even when gProcessedPage is 0 as well.
    const bool served = loaded(page) && (page == gKendrickTablePage || page == gProcessedPage);
    ui::setCtrlDimmed(gPetroPanel, PETRO_CHECKFORMULA, !served);
}
