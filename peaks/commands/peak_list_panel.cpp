#include "peaks/commands/peak_list_panel.h"

#include <vector>

#include "peaks/commands/calibration_panel.h"
#include "peaks/commands/calibration_table.h"
#include "peaks/commands/hd_helper.h"
#include "peaks/commands/peak_labels.h"
#include "peaks/commands/peak_list.h"
#include "platform/ui/controls.h"
#include "platform/ui/events.h"
#include "platform/ui/panels.h"
#include "program/program_handles.h"
#include "spectrum/spectrum_record.h"

#include "panels/roroziri.h"

int PeakList2Callback(int panel, int control, int event, void* /*callbackData*/, int /*eventData1*/,
                      int /*eventData2*/) {
    if (event != ui::EVENT_COMMIT)
        return 0;
    // A list that a later search replaced while it stayed on screen (the New PeakPick that the
    // first Find Peaks runs before its own search) closes itself alone: the current list's
    // panels are not its own.
    if (control == PEAKLIST2_CLOSE && panel != gPeakList2Panel) {
        closeKeptPeakList(panel);
        return 0;
    }
    // Every other command acts on this list's own rows and peaks.
    if (!makePeakListCurrent(panel))
        return 0;
    switch (control) {
    case PEAKLIST2_CLOSE:
        closePeakListPanels();
        return 0;
    case PEAKLIST2_SAVE:
    case PEAKLIST2_SAVE_2:
        saveCurrentPeakListAs(control == PEAKLIST2_SAVE_2);
        return 0;
    case PEAKLIST2_SAVE2:
        savePeakListBesideData();
        return 0;
    case PEAKLIST2_CALIBRATE: {
        // Every checked row starts with its own measured m/z as theoretical value.
        int count = 0;
        FillCalTable(panel, count, 1, 1);
        enableRecalButtons(false);
        return 0;
    }
    case PEAKLIST2_CALIBRATE_AUTO: {
        SpectrumRecord* record = currentSpectrumRecord();
        if (record == nullptr)
            return 0;
        const int calibrated = autoCalibratePeakList(panel, *record);
        if (calibrated < 0)
            return -1;
        if (calibrated > 0)
            enableRecalButtons(true);
        return 0;
    }
    case PEAKLIST2_KENDRICK:
        return runPeakListKendrick();
    case PEAKLIST2_HDHELP: {
        SpectrumRecord* record = currentSpectrumRecord();
        if (record == nullptr)
            return 0;
        int rows = 0;
        ui::getNumListItems(gPeakList2Panel, PEAKLIST2_NUMBER, rows);
        HDHelp(rows, *record);
        return 0;
    }
    case PEAKLIST2_LABEL: {
        int rows = 0;
        ui::getNumListItems(gPeakList2Panel, PEAKLIST2_NUMBER, rows);
        LabelPeaks(rows);
        return 0;
    }
    default:
        return 0;
    }
}
