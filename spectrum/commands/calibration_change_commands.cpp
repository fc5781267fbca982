// File > "__Change Calibraton" > "__Trevalon File...": the panel CHANGECAL asks for the new
// terms A and B and for data files, and writes a copy of each file with those terms. Its
// twin CHANGECAL2 does the same for Odyssey files; no menu item opens it.
#include "spectrum/commands/calibration_change_commands.h"

#include "program/file_dialogs.h"
#include "program/popup_sink.h"

#include "program/setting_definitions.h"
#include "program/spectrum_state.h"
#include "spectrum/calibration_copy.h"

#include "platform/ui/callbacks.h"
#include "platform/ui/controls.h"
#include "platform/ui/event_loop.h"
#include "platform/ui/events.h"
#include "platform/ui/panels.h"
#include "platform/ui/popups.h"

#include "panels/roroziri.h"

namespace {

using CopyFunction = int (*)(const std::string&, const std::string&, double, double);

// Loads one of the two panels as a top-level panel and shows it with its progress hidden.
int showChangeCalibrationPanel(int panelId) {
    const int panel = loadSettingPanel(0, "roroziri.uir", panelId);
    if (panel <= 0)
        return panel;
    ui::setCtrlVisible(panel, CHANGECAL_PROGRESS, false);
    ui::displayPanel(panel);
    return panel;
}

// GO and CANCEL of either panel (both have the same controls).
int changeCalibrationPanel(int panel, int control, int event, CopyFunction copy) {
    if (event != ui::EVENT_COMMIT)
        return 0;
    if (control == CHANGECAL_CANCEL) {
        ui::discardPanel(panel);
        return 0;
    }
    if (control != CHANGECAL_GO)
        return 0;
    const double a = ui::ctrlDouble(panel, CHANGECAL_A);
    const double b = ui::ctrlDouble(panel, CHANGECAL_B);
    if (!calibrationTermsGiven(a, b)) {
        ui::messagePopup(kWrongParametersTitle, kWrongParametersText);
        return 0;
    }
    int count = 0;
    std::vector<std::string> files;
    const int status = MultiFileSelectPopupinThread("", "*.dat", "*.z", "Files to Change Calibration", 0, 0,
                                                    1, count, files);
    if (status != ui::VAL_EXISTING_FILE_SELECTED || files.empty())
        return 0;

    // The run processes events between files: the program is busy meanwhile, so no other
    // command can start, and the hidden buttons keep this panel from starting a second run.
    ui::BusyGuard busy;
    ui::setCtrlVisible(panel, CHANGECAL_GO, false);
    ui::setCtrlVisible(panel, CHANGECAL_CANCEL, false);
    ui::setCtrlRange(panel, CHANGECAL_PROGRESS, 0.0, static_cast<double>(files.size()));
    ui::setCtrlVal(panel, CHANGECAL_PROGRESS, 0);
    ui::setCtrlVisible(panel, CHANGECAL_PROGRESS, true);
    ui::processSystemEvents();
    int done = 0;
    for (const std::string& file : files) {
        copy(file, file + ".new", a, b);
        ui::setCtrlVal(panel, CHANGECAL_PROGRESS, ++done);
        ui::processSystemEvents();
    }
    ui::setCtrlVisible(panel, CHANGECAL_PROGRESS, false);
    ui::setCtrlVisible(panel, CHANGECAL_GO, true);
    ui::setCtrlVisible(panel, CHANGECAL_CANCEL, true);
    return 0;
}

} // namespace

void Change_ORVEX_Calibration() {
    showChangeCalibrationPanel(CHANGECAL);
}

void Change_ODYSSEY_Calibration() {
    showChangeCalibrationPanel(CHANGECAL2);
}

int ChangeCalCallback(int panel, int control, int event, void* /*callbackData*/, int /*eventData1*/,
                      int /*eventData2*/) {
    return changeCalibrationPanel(panel, control, event, Change_ORVEX_Calibration_Go);
}

int ChangeCal2Callback(int panel, int control, int event, void* /*callbackData*/, int /*eventData1*/,
                       int /*eventData2*/) {
    return changeCalibrationPanel(panel, control, event, Change_Odyssey_Calibration_Go);
}

int Change_ORVEX_Calibration_Go(const std::string& source, const std::string& output, double a, double b) {
    PopupSink sink;
    return changeOrvexCalibration(source, output, a, b, currentReaderSettings(), sink);
}

int Change_Odyssey_Calibration_Go(const std::string& source, const std::string& output, double a, double b) {
    PopupSink sink;
    return changeOdysseyCalibration(source, output, a, b, currentReaderSettings(), sink);
}

void registerCalibrationChangeCallbacks() {
    ui::registerControlCallback("ChangeCalCallback", ChangeCalCallback);
    ui::registerControlCallback("ChangeCal2Callback", ChangeCal2Callback);
}
