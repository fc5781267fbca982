#include "spectrum/commands/commands.h"

#include "program/file_dialogs.h"
#include "program/popup_sink.h"
#include "program/program_handles.h"
#include "program/recent_files.h"
#include "program/spectrum_slots.h"
#include "windows/graph_events.h"
#include "windows/plot_menu.h"
#include "windows/spectrum_window.h"

#include "program/spectrum_state.h"
#include "spectrum/peak_list_reader.h"

#include "platform/ui/popups.h"

#include "panels/plotting.h"

#include <string>
#include <vector>

namespace {

// File > Open > "Trevalon Peak List...": a saved peak list as a stick spectrum with its
// peaks, on the Peak List axis.
void openPeakList() {
    std::string path;
    const int status = FileSelectPopupinThread(path, "Open ORVEX Peak List Files", "*.pks", "*.pks;*.Z",
                                               ui::VAL_LOAD_BUTTON);
    WaitCursorScope wait;
    if (status != ui::VAL_EXISTING_FILE_SELECTED)
        return;
    const CurrentWindowBefore before;
    const int index = takeNewSlot(kFileTypePeakList);
    if (index < 0)
        return;
    SpectrumSlot& slot = gSpectrumSlots[static_cast<std::size_t>(index)];
    // The reader says why a file gave no list ("run.Z" stands for "run_Z.pks", which need not
    // be there).
    PopupSink sink;
    if (Get_Orvex_Peak_List(path, slot.spectrum, sink) != 0) {
        keepPreviousCurrent(before, index);
        return;
    }
    slot.spectrum.path = path;
    Initialize_Display(slot, gMainPanel, index);
    showPeakListAxis(slot.menuBar);
    SetGraphAttribute(0);
    updateFileList(path);
}

// File > Open > "Trevalon LCMS...": the chosen scan peak lists as one total-ion
// chromatogram, on the Chromatograph axis.
void openLcmsFiles() {
    int count = 0;
    std::vector<std::string> files;
    const int status =
        MultiFileSelectPopupinThread("", "*.pks", "", "Open ORVEX LCMS Data Files", 1, 1, 0, count, files);
    WaitCursorScope wait;
    if (status != ui::VAL_EXISTING_FILE_SELECTED || count <= 0 || files.empty())
        return;
    const int index = takeNewSlot(kFileTypeNative);
    if (index < 0)
        return;
    SpectrumSlot& slot = gSpectrumSlots[static_cast<std::size_t>(index)];
    SpectrumRecord& record = slot.spectrum;
    PopupSink sink;
    Get_Orvex_Lcms_Data(count, files, record, sink);
    record.path = record.lcmsFileCount > 0 ? record.lcmsFiles[0] : std::string();
    Initialize_Display(slot, gMainPanel, index);
    showChromatogramAxis(slot.menuBar);
    SetGraphAttribute(0);
}

} // namespace

void openPeakListCommand(void* /*callbackData*/) {
    openPeakList();
}

void openLcmsFilesCommand(void* /*callbackData*/) {
    openLcmsFiles();
}
