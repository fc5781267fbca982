/*
 * Reads tabular data into a spectrum record, pausing a transient read for a modal dialog that
 * supplies the point count, the kind of data and the calibration terms. The answers travel by two
 * routes: count and display come back in a DialogAnswer, while the GO callback writes the
 * calibration straight into the record through the shared pointer gUpdateCalRecord. The wait and
 * the callback meet in the DONE control, so registerZovCallbacks has to run before the dialog can
 * be answered. The standing time-of-flight reader asks through a plain text prompt instead.
 */
#include "spectrum/commands/zov_commands.h"

#include "program/popup_sink.h"
#include "program/setting_definitions.h"
#include "program/spectrum_slots.h"

#include "program/spectrum_state.h"
#include "spectrum/table_readers.h"

#include "platform/os/c_locale.h"
#include "platform/ui/callbacks.h"
#include "platform/ui/controls.h"
#include "platform/ui/event_loop.h"
#include "platform/ui/events.h"
#include "platform/ui/panels.h"
#include "platform/ui/popups.h"
#include "platform/ui/status_codes.h"

#include "panels/roroziri.h"

#include <algorithm>

namespace {

struct DialogAnswer {
    std::int32_t count = kZovPointCounts[0];
    int display = kZovDisplayTimeDomain;
};

// Shows UPDATECAL as a modal dialog for the record being read and waits, looking at DONE
// every pollSeconds, until GO was pressed. False when the dialog could not be shown.
bool askCoefficients(SpectrumRecord& record, int countEntry, double pollSeconds, DialogAnswer& answer) {
    const int panel = loadSettingPanel(0, "roroziri.uir", UPDATECAL);
    if (panel <= 0)
        return false;
    ui::setCtrlIndex(panel, UPDATECAL_DATACOUNT, countEntry);
    ui::setCtrlVal(panel, UPDATECAL_DISPLAY, kZovDisplayTimeDomain);
    // The callback finds its target through this global, so it is set before the popup appears and
    // put back after the wait; otherwise a later GO would write to a record that may be gone.
    SpectrumRecord* const previous = gUpdateCalRecord;
    gUpdateCalRecord = &record;
    ui::installPopup(panel);
    {
        ui::BusyGuard busy;
        for (;;) {
            ui::processSystemEvents();
            int done = 0;
            // A failed read of DONE ends the wait too, since polling a panel that no longer
            // answers would never finish.
            if (ui::getCtrlVal(panel, UPDATECAL_DONE, done) != ui::UIE_OK || done != 0)
                break;
            ui::delay(pollSeconds);
        }
    }
    int count = kZovPointCounts[0];
    int display = kZovDisplayTimeDomain;
    // The controls go with the panel, so both values are fetched before it is discarded.
    ui::getCtrlVal(panel, UPDATECAL_DATACOUNT, count);
    ui::getCtrlVal(panel, UPDATECAL_DISPLAY, display);
    ui::removePopup(panel);
    ui::discardPanel(panel);
    gUpdateCalRecord = previous;
    answer.count = count;
    answer.display = display;
    return true;
}

} // namespace

int Get_Zov_Data(const std::string& path, SpectrumRecord& record) {
    PopupSink sink;
    return Get_Zov_Data(path, record, sink);
}

int Get_Zov_Data(const std::string& path, SpectrumRecord& record, ReportSink& sink) {
    // The reset comes before the dialog because GO stores calA, calB and trapVoltage in this
    // record; resetting afterwards would wipe them.
    Set_Default_Parameters(record);
    ZovHeader header;
    if (readZovHeader(path, header, sink) != 0)
        return -1;
    DialogAnswer answer;
    if (!askCoefficients(record, zovCountEntry(header.pointCount), kZovPollSeconds, answer))
        return -1;
    return readZovSamples(path, header, answer.count, answer.display, record, sink);
}

int Get_Dolvet_Data(const std::string& path, SpectrumRecord& record) {
    Set_Default_Parameters(record);
    PopupSink sink;
    DialogAnswer answer;
    if (!askCoefficients(record, 0, kDolvetPollSeconds, answer))
        return -1;
    return readDolvetTable(path, answer.count, answer.display, record, sink);
}

int Coadd_Zov_Data(const std::vector<std::string>& paths, int count, SpectrumRecord& record) {
    // Clamps before the cast, as a negative count would turn into a huge unsigned one: count -2
    // gives 0 files, and count 5 with 3 paths gives 3.
    const std::size_t files = std::min(static_cast<std::size_t>(std::max(count, 0)), paths.size());
    if (files == 0)
        return -1;
    Set_Default_Parameters(record);
    PopupSink sink;
    ZovHeader header;
    if (readZovHeader(paths[0], header, sink) != 0)
        return -1;
    DialogAnswer answer;
    if (!askCoefficients(record, zovCountEntry(header.pointCount), kZovPollSeconds, answer))
        return -1;
    if (readZovSamples(paths[0], header, answer.count, answer.display, record, sink) != 0)
        return -1;
    // Only the samples of the time domain are read; the other choices leave them 0.
    if (answer.display != kZovDisplayTimeDomain)
        return 0;
    // Sums are kept in double and written back only after the last file, so a failure midway
    // leaves the record with the first file's samples. Two files holding 1.0 and 3.0 at one index
    // give 2.0.
    std::vector<double> sums(record.samples.begin(), record.samples.end());
    for (std::size_t f = 1; f < files; ++f)
        if (addZovRows(paths[f], answer.count, header.valuesPerRow, sums, sink) != 0)
            return -1;
    for (std::size_t i = 0; i < sums.size(); ++i)
        record.samples[i] = static_cast<float>(sums[i] / static_cast<double>(files));
    return 0;
}

int Get_Standing_TOF(const std::string& path, SpectrumRecord& record) {
    std::vector<TofPoint> points;
    PopupSink sink;
    if (readStandingTofLines(path, points, sink) != 0)
        return -1;
    std::string answer;
    double width = 0.0;
    if (ui::promptPopup("Bin data for greater signal to noise",
                        "Please enter m/z size (between 0.1 and 100 m/z) for each bin", answer, 20) == 0)
        width = os::strtodC(answer.c_str(), nullptr);
    // Reset only once the file has been read, so an unreadable file leaves the record as it was.
    Set_Default_Parameters(record);
    return fillStandingTof(points, width, record, sink);
}

int UpdateCal_Callback(int panel, int /*control*/, int event, void* /*callbackData*/, int /*eventData1*/,
                       int /*eventData2*/) {
    if (event != ui::EVENT_COMMIT)
        return 0;
    SpectrumRecord* record = gUpdateCalRecord;
    if (!record)
        if (SpectrumSlot* slot = currentSpectrumSlot(); slot && slot->inUse > 0)
            record = &slot->spectrum;
    if (record) {
        ui::getCtrlVal(panel, UPDATECAL_ACOEFF, record->calA);
        ui::getCtrlVal(panel, UPDATECAL_BCOEFF, record->calB);
        ui::getCtrlVal(panel, UPDATECAL_TRAPV, record->trapVoltage);
    }
    // Set even when no record was found, so that a waiting dialog still closes.
    ui::setCtrlVal(panel, UPDATECAL_DONE, 1);
    return 0;
}

void registerZovCallbacks() {
    ui::registerControlCallback("UpdateCal_Callback", UpdateCal_Callback);
}
