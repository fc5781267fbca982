/*
 * Cuts the current transient into equally long pieces, a fixed step apart, and gives each its own
 * window, where it can be transformed, zoomed, measured, saved and closed again. Opening the panel
 * fills its lists from the current spectrum, and each change of size, step or skip rebuilds the
 * segment list and repeats the point check. OK repeats that check, runs the loop and discards the
 * panel. The functions share gJtfaPanel, where 0 means no panel, gSegmentStop, which ends the
 * loop, and gCurrentSlot with gCurrentRecord, which the loop points at each segment in turn and
 * then back at the source.
 */
#include "transform/commands/segmentation_panel.h"

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <vector>

#include "transform/commands/process_commands.h"
#include "transform/segmentation.h"
#include "transform/transform_options.h"

#include "program/file_dialogs.h"
#include "program/program_handles.h"
#include "program/setting_definitions.h"
#include "program/spectrum_slots.h"
#include "program/spectrum_state.h"
#include "program/transform_state.h"
#include "spectrum/calibration_law.h"
#include "spectrum/commands/commands.h"
#include "spectrum/commands/save_commands.h"
#include "windows/pan_zoom.h"
#include "windows/spectrum_window.h"

#include "platform/os/c_locale.h"
#include "platform/os/trace.h"
#include "platform/ui/callbacks.h"
#include "platform/ui/controls.h"
#include "platform/ui/event_loop.h"
#include "platform/ui/events.h"
#include "platform/ui/panels.h"
#include "platform/ui/popups.h"

#include "panels/batch.h"
#include "panels/plotting.h"
#include "panels/roroziri.h"

namespace {

// Does no range check of its own, so an index has to pass validSlot first or come from a
// successful Get_New_Panel.
SpectrumSlot& slotAt(int index) {
    return gSpectrumSlots[static_cast<std::size_t>(index)];
}

// The range tests come first so that the table is not indexed with a bad number, such as the -1
// that stands for no slot.
bool validSlot(int index) {
    return index >= 0 && index < kSpectrumSlotCount && slotAt(index).inUse > 0;
}

// N of the current spectrum; 0 without one.
std::int64_t currentPoints() {
    return validSlot(gCurrentSlot) ? slotAt(gCurrentSlot).spectrum.pointCount : 0;
}

int intValue(int control) {
    int v = 0;
    ui::getCtrlVal(gJtfaPanel, control, v);
    return v;
}

double realValue(int control) {
    double v = 0.0;
    ui::getCtrlVal(gJtfaPanel, control, v);
    return v;
}

// Each item carries the number itself as its value, so intValue on a filled list returns the size
// or count and not the list position.
void fillRing(int control, const std::vector<int>& values, bool sizes) {
    ui::clearListCtrl(gJtfaPanel, control);
    for (int v : values)
        ui::insertListItem(gJtfaPanel, control, -1, sizes ? segmentSizeLabel(v) : os::formatC("%i", v),
                           ui::Value(v));
}

void discardPanel() {
    if (gJtfaPanel > 0)
        ui::discardPanel(gJtfaPanel);
    // Zeroing the handle is what tells the rest of the code that the panel is gone, and it makes a
    // second call harmless.
    gJtfaPanel = 0;
}

void setDimmed(std::initializer_list<int> controls, bool dimmed) {
    for (int c : controls)
        ui::setCtrlDimmed(gJtfaPanel, c, dimmed);
}

int checkWithMessage() {
    if (CheckZovSpecial() != 0) {
        ui::messagePopup(kNotEnoughPointsTitle, kNotEnoughPointsText);
        return -1;
    }
    return 0;
}

// The new window of segment k: defaults, the source's acquisition parameters, S samples from
// K + k D.
void buildSegment(const SpectrumRecord& source, int sourceSlot, int size, std::int64_t start,
                  SpectrumRecord& r) {
    // Order matters: the source's parameters go over the defaults, and the segment's own length,
    // domain, parent and samples go over both. The caller has to make sure that start + size lies
    // within the source samples, as the copy does not check it.
    Set_Default_Parameters(r);
    TransferParametersfromSpectrum(source, r);
    r.pointCount = size;
    r.domain = kDomainTransient;
    r.parentSlot = sourceSlot;
    r.samples = sig::FloatArray::zeros(static_cast<std::size_t>(size));
    std::copy(source.samples.data() + start, source.samples.data() + start + size, r.samples.data());
}

// Indexed by the ZOV_DOMAIN value, which is held to 0..3 before use. Entry 0, the time axis, goes
// with a run that does no transform.
constexpr std::int32_t kDomainAxis[4] = {kAxisTime, kAxisMz, kAxisFrequency, kAxisPoint};

} // namespace

// Checks whether the chosen segments fit into the points left after the skip, and refreshes the
// available, used and warning displays as it does so. Returns -1 when they do not fit or no panel
// is open. A skip longer than the spectrum makes the available count negative, and it is shown
// that way.
int CheckZovSpecial() {
    if (gJtfaPanel <= 0)
        return -1;
    ui::setCtrlVal(gJtfaPanel, ZOV_WARN, 0);
    const std::int64_t size = intValue(ZOV_PROCESSPTS);
    const std::int64_t step = intValue(ZOV_STEP);
    const std::int64_t available = currentPoints() - intValue(ZOV_SKIP);
    int segments = intValue(ZOV_NUMBER);
    if (intValue(ZOV_MAXFILES) == 1) {
        segments = maxSegmentCount(available, size, step);
        int index = -1;
        // The list is searched by value because its positions are not the counts. If the count is
        // not in the list, the selection stays as it was.
        if (ui::getIndexFromValue(gJtfaPanel, ZOV_NUMBER, index, ui::Value(segments)) == 0 && index >= 0)
            ui::setCtrlIndex(gJtfaPanel, ZOV_NUMBER, index);
    }
    const std::int64_t required = requiredPoints(segments, size, step);
    ui::setCtrlVal(gJtfaPanel, ZOV_AVAIL, static_cast<int>(available));
    ui::setCtrlVal(gJtfaPanel, ZOV_USED, static_cast<int>(required));
    if (size <= 0 || step <= 0 || available < required) {
        ui::setCtrlVal(gJtfaPanel, ZOV_WARN, 1);
        return -1;
    }
    return 0;
}

// Rebuilds the list of segment counts after size, step or skip has changed, keeping the selected
// position where it still exists. With position 6 selected and a new maximum of 5, the list holds
// 2, 3, 4 and 5, so the selection drops to position 3, which is 5 segments. A maximum below 2
// leaves the list empty.
int RedoNumberZov() {
    if (gJtfaPanel <= 0)
        return 0;
    ui::setCtrlVal(gJtfaPanel, ZOV_WARN, 0);
    int index = 0;
    // The position has to be read before fillRing clears the list.
    ui::getCtrlIndex(gJtfaPanel, ZOV_NUMBER, index);
    const int most =
        maxSegmentCount(currentPoints() - intValue(ZOV_SKIP), intValue(ZOV_PROCESSPTS), intValue(ZOV_STEP));
    std::vector<int> counts;
    for (int f = 2; f <= most; ++f)
        counts.push_back(f);
    fillRing(ZOV_NUMBER, counts, false);
    if (!counts.empty())
        ui::setCtrlIndex(gJtfaPanel, ZOV_NUMBER,
                         index < static_cast<int>(counts.size()) ? index
                                                                 : static_cast<int>(counts.size()) - 1);
    return 0;
}

// Returns how many result windows can stay open, or -1 when the segments do not fit the data. With
// 3 free slots and 5 segments it returns 2, and the message appears only if results are to be
// displayed.
int CheckORVEXCount() {
    if (CheckZovSpecial() != 0)
        return -1;
    int free = 0;
    for (const SpectrumSlot& s : gSpectrumSlots)
        free += s.inUse == 0 ? 1 : 0;
    free -= 1; // one slot is always left for the window being built
    const int segments = intValue(ZOV_NUMBER);
    if (free < segments && intValue(ZOV_ORVEX) == 1)
        ui::messagePopup(
            "Insufficient Number of Analysis Panels to Display All Results",
            os::formatC("Analysis will display %i of the requested %i results due to system limits.", free,
                        segments));
    return free;
}

// Without an open spectrum it first offers the file dialog, and it gives up quietly if that opens
// nothing. The size, step and count lists must be filled before CheckORVEXCount, which reads all
// three.
int SetupZovPanel() {
    if (!validSlot(gCurrentSlot))
        openDataFileCommand(nullptr, gMainPanel);
    if (!validSlot(gCurrentSlot) || gJtfaPanel <= 0)
        return 0;
    const std::int64_t n = currentPoints();
    const std::vector<int> sizes = segmentSizeChoices(n);
    fillRing(ZOV_PROCESSPTS, sizes, true);
    fillRing(ZOV_STEP, sizes, true);
    fillRing(ZOV_NUMBER, segmentCountChoices(n), false);
    ui::setCtrlVal(gJtfaPanel, ZOV_AVAIL, static_cast<int>(n));
    ui::setCtrlVal(gJtfaPanel, ZOV_PANELS, CheckORVEXCount());
    // The box hands its state to Process Options when the segments are processed, so it
    // starts from Process Options' own: a run the user does not change keeps the offset removal
    // every other road uses.
    ui::setCtrlVal(gJtfaPanel, ZOV_BASELINE, gBaselineOption);
    CheckZovSpecial();
    ui::setCtrlRange(gJtfaPanel, ZOV_PROGRESS, 0.0, 1.0);
    ui::setCtrlVal(gJtfaPanel, ZOV_PROGRESS, 0.0);
    return 0;
}

// SaveRawSpectrum is given neither the record nor the slot, unlike SaveasORVEX, so the segment
// should be the current spectrum when this is called, as it is in ProcessZovSpecial.
int ZovSaveFiles(int segment, const std::string& baseName, int type, const SpectrumRecord& record, int slot) {
    const std::string name = segmentFileName(baseName, segment, type);
    if (type == 0)
        SaveRawSpectrum(1, name, 0);
    else
        SaveasORVEX(1, name, record, slot, 0);
    return 0;
}

// Looks for the apex only inside the slot's current view, so zooming has to come first. The count
// is held to the shorter of the sample array and pointCount. A negative position means no apex and
// gives 0 instead of a converted mass.
double MaxPeakFromZoom(int slot) {
    if (!validSlot(slot))
        return 0.0;
    const SpectrumSlot& s = slotAt(slot);
    const SpectrumRecord& r = s.spectrum;
    const double point =
        apexPosition(r.samples.data(), std::min<std::size_t>(r.samples.size(), r.pointCount),
                     static_cast<std::int64_t>(s.viewStart), static_cast<std::int64_t>(s.viewEnd));
    const double mz = point < 0.0 ? 0.0 : SPt_tomass(point, r);
    os::trace("Maxmz equals %f\n", mz);
    return mz;
}

// Writes the result only on success; with a closed slot or a null pointer *cof keeps its old
// value.
int CalCOF(int slot, double threshold, double* cof) {
    if (!validSlot(slot) || !cof)
        return -1;
    const SpectrumRecord& r = slotAt(slot).spectrum;
    *cof = centreOfFrequency(r.samples.data(), std::min<std::size_t>(r.samples.size(), r.pointCount),
                             r.bandwidth, threshold);
    return 0;
}

// Stores into element index of the caller's array, which must be long enough; nothing here can
// check that.
int CalculateCOF(int slot, double threshold, double* cofs, int index) {
    return cofs ? CalCOF(slot, threshold, cofs + index) : -1;
}

// Copies the view limits, the set limits and the vertical maximum between two open slots. It does
// not redraw, so the target window shows the change only after a later display update.
int CopyPanelAttributes(int from, int to) {
    if (!validSlot(from) || !validSlot(to))
        return -1;
    const SpectrumSlot& a = slotAt(from);
    SpectrumSlot& b = slotAt(to);
    b.viewStart = a.viewStart;
    b.viewEnd = a.viewEnd;
    b.setStart = a.setStart;
    b.setEnd = a.setEnd;
    b.yMax = a.yMax;
    return 0;
}

// Reads the panel's choices into locals before the loop, because the panel can be closed while
// segments are being processed. The caller must clear gSegmentStop first: a finished run leaves it
// at 1, and the loop would then do nothing.
int ProcessZovSpecial() {
    const bool process = intValue(ZOV_PROCESS) == 1;
    const bool zoom = intValue(ZOV_ZOOM) == 1;
    const bool save = intValue(ZOV_SAVE) == 1;
    const int size = intValue(ZOV_PROCESSPTS);
    const int step = intValue(ZOV_STEP);
    const int segments = intValue(ZOV_NUMBER);
    const bool show = intValue(ZOV_ORVEX) == 1;
    const int skip = intValue(ZOV_SKIP);
    // When results are not shown the limit has no effect, as each segment window is closed at the
    // end of its pass.
    const int keep = show ? intValue(ZOV_PANELS) : 1;
    std::string name;
    int type = 0;
    if (save) {
        ui::getCtrlVal(gJtfaPanel, ZOV_NAME, name);
        type = intValue(ZOV_TYPE);
        // A blank name is refused before any processing option is overwritten.
        if (name.find_first_not_of(" \t") == std::string::npos) {
            ui::messagePopup(kBlankNameTitle, kBlankNameText);
            return -1;
        }
    }
    int domain = 0;
    bool cof = false;
    bool plotCof = false;
    double threshold = 0.0;
    if (process) {
        domain = std::clamp(intValue(ZOV_DOMAIN), 0, 3);
        cof = intValue(ZOV_COF) == 1;
        plotCof = intValue(ZOV_PLOTCOF) == 1;
        threshold = realValue(ZOV_COFTHRESH);
        // These are the shared processing options, not copies, so the values chosen here remain in
        // force after the run and appear the next time Process Options is opened.
        gTruncateCount = intValue(ZOV_TRUNCATE);
        gZeroFillCount = intValue(ZOV_ZEROFILL);
        gBaselineOption = intValue(ZOV_BASELINE);
        gApodization = intValue(ZOV_APODIZE);
        gTransformType = domain == 0 ? kTransformNone : kTransformFftMagnitude;
        // Window mode makes the chain skip truncation, so it is switched off for the truncation
        // count above to take effect.
        gProcessWindowMode = 0;
    }
    const double low = zoom ? realValue(ZOV_MIN) : 0.0;
    const double high = zoom ? realValue(ZOV_MAX) : 0.0;
    const bool plot = zoom && intValue(ZOV_PLOT) == 1;
    // Progress is counted in segments; the lower bound of 1 keeps the range from being empty.
    ui::setCtrlRange(gJtfaPanel, ZOV_PROGRESS, 0.0, std::max(1, segments));

    // The source index is kept because every pass makes another slot current.
    const int source = gCurrentSlot;
    if (!validSlot(source) || segments < 1)
        return -1;
    // Both lists start at zero, so segments that are not reached after a stop or at the end of the
    // data are plotted as zero.
    std::vector<double> apex(static_cast<std::size_t>(segments), 0.0);
    std::vector<double> cofs(static_cast<std::size_t>(segments), 0.0);
    const ui::BusyGuard busy;
    for (int k = 0; k < segments && gSegmentStop == 0; ++k) {
        const SpectrumRecord& src = slotAt(source).spectrum;
        // The multiplication is done in 64 bits so that long transients cannot overflow it. With
        // skip 100, step 256 and size 1024, segment 2 starts at 612 and ends before 1636.
        const std::int64_t start = skip + static_cast<std::int64_t>(k) * step;
        if (start + size > static_cast<std::int64_t>(src.samples.size()))
            break;
        const int index = Get_New_Panel(gSpectrumSlots);
        if (index < 0) {
            ui::messagePopup("Too Many Files Open.", "Aborting");
            return -1;
        }
        SpectrumSlot& slot = slotAt(index);
        slot.initialZoomPending = 1;
        slot.panOffset = 0.0;
        buildSegment(src, source, size, start, slot.spectrum);
        // processCommand and the window commands take no slot argument, so the segment has to be
        // made current before any of them runs.
        gCurrentSlot = index;
        gCurrentRecord = &slot.spectrum;
        Initialize_Display(slot, gMainPanel, index);
        ui::displayPanel(slot.panel);
        Update_Display(slot, index);
        SetGraphAttribute(0);
        // Type 1 is written here, while the segment is still the untouched transient; type 0 waits
        // until processing and zooming are done.
        if (save && type == 1)
            ZovSaveFiles(k, name, 1, slot.spectrum, index);
        if (process) {
            processCommand(nullptr, gMainPanel);
            // After a magnitude transform processCommand picks the axis by file type, so the
            // domain chosen on the panel is set afterwards and the window drawn again.
            slot.xAxisMode = kDomainAxis[domain];
            Update_Display(slot, index);
            if (cof)
                CalculateCOF(index, threshold, cofs.data(), k);
        }
        if (zoom) {
            // The limits travel through the manual zoom panel's controls, so they overwrite
            // whatever was entered there.
            ui::setCtrlVal(gManualZoomPanel, MANUALZOOM_RIGHT_CURSOR, high);
            ui::setCtrlVal(gManualZoomPanel, MANUALZOOM_LEFT_CURSOR, low);
            applyManualZoom(gManualZoomPanel, true, nullptr);
            Update_Display(slot, index);
            if (plot)
                apex[static_cast<std::size_t>(k)] = MaxPeakFromZoom(index);
        }
        if (save && type == 0)
            ZovSaveFiles(k, name, 0, slot.spectrum, index);
        // Only the first keep windows survive, and only if results are shown: with keep 2 and 5
        // segments, segments 0 and 1 stay open and 2 to 4 are closed.
        if (!(show && k < keep)) {
            gCurrentSlot = index;
            gCurrentRecord = &slot.spectrum;
            closeWindowCommand();
        }
        // The source becomes current again before the next pass, and also for the bandwidth lookup
        // after the loop.
        gCurrentSlot = source;
        gCurrentRecord = &slotAt(source).spectrum;
        if (gJtfaPanel > 0)
            ui::setCtrlVal(gJtfaPanel, ZOV_PROGRESS, static_cast<double>(k + 1));
        // Gives a press of Stop the chance to be handled; the loop condition then sees
        // gSegmentStop before the next segment.
        ui::processSystemEvents();
    }
    gSegmentStop = 1;
    if (plot)
        ui::yGraphPopup("Absolute value versus process scan", apex);
    if (process && cof && plotCof) {
        ui::yGraphPopup("COF display", cofs);
        std::vector<double> rates;
        const double bandwidth = validSlot(gCurrentSlot) ? slotAt(gCurrentSlot).spectrum.bandwidth : 0.0;
        // Each rate comes from two neighbouring segments one step apart, so 5 segments give 4
        // rates and a single segment gives none.
        for (int k = 0; k + 1 < segments; ++k)
            rates.push_back(segmentSweepRate(cofs[static_cast<std::size_t>(k)],
                                             cofs[static_cast<std::size_t>(k + 1)], step, bandwidth));
        ui::yGraphPopup("Sweep Rate", rates);
    }
    return 0;
}

int Zov_Callback(int panel, int control, int event, void* /*callbackData*/, int /*eventData1*/,
                 int /*eventData2*/) {
    if (event != ui::EVENT_COMMIT)
        return 0;
    switch (control) {
    case ZOV_OK:
        gSegmentStop = 0;
        if (checkWithMessage() != 0)
            break;
        // Cancel would discard the panel in the middle of the run, so only Stop remains for ending
        // it early.
        ui::setCtrlDimmed(panel, ZOV_CANCEL, true);
        ProcessZovSpecial();
        discardPanel();
        break;
    case ZOV_STOP:
        gSegmentStop = 1;
        break;
    case ZOV_CANCEL:
        discardPanel();
        gSegmentStop = 1;
        break;
    case ZOV_NUMBER:
        checkWithMessage();
        break;
    case ZOV_STEP:
    case ZOV_PROCESSPTS:
    case ZOV_SKIP:
        // The new count list has to exist before the check, which reads the selected count from
        // it.
        RedoNumberZov();
        checkWithMessage();
        break;
    case ZOV_BROWSE: {
        std::string path;
        if (FileSelectPopupinThread(path, "Select file and folder for resultant files.", "*.*", "*.*",
                                    ui::VAL_SAVE_BUTTON) <= 0)
            return -1;
        ui::setCtrlVal(panel, ZOV_NAME, path);
        break;
    }
    default:
        break;
    }
    return 0;
}

// Commits from another panel are ignored because the values are read from gJtfaPanel, whatever
// panel the event names.
int ZovDisplay_CallBack(int panel, int control, int event, void* /*callbackData*/, int /*eventData1*/,
                        int /*eventData2*/) {
    if (event != ui::EVENT_COMMIT || panel != gJtfaPanel)
        return 0;
    const bool on = intValue(control) == 1;
    switch (control) {
    case ZOV_SAVE:
        setDimmed({ZOV_TYPE, ZOV_NAME, ZOV_BROWSE}, !on);
        break;
    case ZOV_ZOOM:
        setDimmed({ZOV_SWITCH, ZOV_MIN, ZOV_MAX, ZOV_PLOT}, !on);
        break;
    case ZOV_MAXFILES:
        if (on)
            CheckORVEXCount();
        break;
    case ZOV_ORVEX:
        if (on) {
            ui::setCtrlVal(panel, ZOV_PANELS, CheckORVEXCount());
            ui::setCtrlDimmed(panel, ZOV_PANELS, false);
        } else {
            ui::setCtrlDimmed(panel, ZOV_PANELS, true);
        }
        break;
    case ZOV_PROCESS:
        setDimmed({ZOV_DOMAIN, ZOV_BASELINE, ZOV_TRUNCATE, ZOV_ZEROFILL, ZOV_APODIZE, ZOV_COF, ZOV_PLOTCOF,
                   ZOV_COFTHRESH},
                  !on);
        ui::setCtrlDimmed(panel, ZOV_PANELS, true);
        if (on && intValue(ZOV_ORVEX) == 1) {
            CheckORVEXCount();
            ui::setCtrlDimmed(panel, ZOV_PANELS, false);
        }
        break;
    default:
        break;
    }
    return 0;
}

int ZovPanel_Callback(int panel, int event, void* /*callbackData*/, int /*eventData1*/, int /*eventData2*/) {
    if (event == ui::EVENT_CLOSE && panel == gJtfaPanel)
        discardPanel();
    return 0;
}

// The dimmed controls that follow the panel's check boxes, as ZovDisplay_CallBack keeps them.
void showZovDisplayStates() {
    setDimmed({ZOV_TYPE, ZOV_NAME, ZOV_BROWSE}, intValue(ZOV_SAVE) != 1);
    setDimmed({ZOV_SWITCH, ZOV_MIN, ZOV_MAX, ZOV_PLOT}, intValue(ZOV_ZOOM) != 1);
    const bool process = intValue(ZOV_PROCESS) == 1;
    setDimmed({ZOV_DOMAIN, ZOV_BASELINE, ZOV_TRUNCATE, ZOV_ZEROFILL, ZOV_APODIZE, ZOV_COF, ZOV_PLOTCOF,
               ZOV_COFTHRESH},
              !process);
    ui::setCtrlDimmed(gJtfaPanel, ZOV_PANELS, intValue(ZOV_ORVEX) != 1);
}

// Only one such panel exists at a time, so an open one is discarded and its entries are lost. The
// lists and dimmed states are set up before the panel is displayed.
void openSegmentationPanel() {
    if (gJtfaPanel > 0)
        discardPanel();
    gJtfaPanel = loadSettingPanel(0, "batch.uir", ZOV);
    if (gJtfaPanel <= 0) {
        gJtfaPanel = 0;
        return;
    }
    SetupZovPanel();
    showZovDisplayStates();
    ui::displayPanel(gJtfaPanel);
}

// The strings are the names the callbacks are bound by, so renaming a function here must not
// change its string.
void registerSegmentationCallbacks() {
    ui::registerControlCallback("Zov_Callback", Zov_Callback);
    ui::registerControlCallback("ZovDisplay_CallBack", ZovDisplay_CallBack);
    ui::registerPanelCallback("ZovPanel_Callback", ZovPanel_Callback);
}
