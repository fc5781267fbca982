// File > Open > "Thermo Raw FIle" and File > Open > "Bruker": a dialog, a new window for
// what the reader read, the recent-files entry.
#include "spectrum/commands/commands.h"

#include "program/file_dialogs.h"
#include "program/program_handles.h"
#include "program/recent_files.h"
#include "program/spectrum_slots.h"
#include "windows/plot_menu.h"
#include "windows/spectrum_window.h"
#include "windows/vendor_file_reading.h"

#include "program/spectrum_state.h"

#include "platform/ui/events.h"
#include "platform/ui/panels.h"
#include "platform/ui/popups.h"

#include "panels/plotting.h"

// Opens a vendor data file or folder in a new spectrum window. Both commands ask for a path, take
// a slot, make its record current and read into it, then draw the window and add the path to the
// recent files. CurrentWindowBefore is captured ahead of takeNewSlot, so that keepPreviousCurrent
// can go back to it when the read fails. A cancelled dialog or a negative slot index ends the
// command before anything is read.
void openXcaliburFileCommand(void* /*callbackData*/, int /*panel*/) {
    std::string path;
    const int status =
        FileSelectPopupinThread(path, "Open Finnigan RAW Data File", "*.raw", "*.raw", ui::VAL_LOAD_BUTTON);
    WaitCursorScope wait;
    if (status != ui::VAL_EXISTING_FILE_SELECTED)
        return;
    const CurrentWindowBefore before;
    const int index = takeNewSlot(kFileTypeThermoRaw);
    if (index < 0)
        return;
    SpectrumSlot& slot = gSpectrumSlots[static_cast<std::size_t>(index)];
    gCurrentRecord = &slot.spectrum;
    if (Get_Xcalibur_Data(path, slot.spectrum, 0) != 0) {
        keepPreviousCurrent(before, index);
        return;
    }
    slot.spectrum.path = path;
    Initialize_Display(slot, gMainPanel, index);
    slot.xAxisMode = kAxisXArray;
    Update_Display(slot, index);
    showMzAxis(slot.menuBar);
    SetGraphAttribute(0);
    updateFileList(path);
}

void openBrukerFolderCommand() {
    std::string folder;
    const int status = ui::dirSelectPopup("", "Select Directory", true, false, folder);
    // Created after the dialog has closed, so the wait cursor covers the reading and drawing but
    // not the user's choice.
    WaitCursorScope wait;
    if (status != ui::VAL_EXISTING_FILE_SELECTED || folder.empty())
        return;
    // Drops trailing slashes so that the record and the recent files get one spelling:
    // "/data/exp/1//" becomes "/data/exp/1", while "/" alone is kept.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    const CurrentWindowBefore before;
    const int index = takeNewSlot(kFileTypeBruker);
    if (index < 0)
        return;
    SpectrumSlot& slot = gSpectrumSlots[static_cast<std::size_t>(index)];
    gCurrentRecord = &slot.spectrum;
    if (Get_Bruker_Data(folder, slot.spectrum) != 0) {
        keepPreviousCurrent(before, index);
        return;
    }
    slot.spectrum.path = folder;
    Initialize_Display(slot, gMainPanel, index);
    Update_Display(slot, index);
    SetGraphAttribute(0);
    updateFileList(folder);
}

int BrukerManualGo_callback(int panel, int control, int event, void* /*callbackData*/, int /*eventData1*/,
                            int /*eventData2*/) {
    // Other controls, such as 3, and events other than a commit leave the panel as it is.
    if (event == ui::EVENT_COMMIT && (control == 4 || control == 5))
        ui::hidePanel(panel);
    return 0;
}
