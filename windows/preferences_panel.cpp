/*
 * Moves preference values between the shared variables, the six tab pages and the current spectrum
 * window. showPreferencesPanel takes the page handles first, remembers the window's look for
 * Cancel and fills the pages from the variables. Many edits only enable Apply, while some, such as
 * trace color and the horizontal cursor, reach their variables at once and, with preview on, the
 * window too. applyPreferences reads the pages back, updates the window and writes the files. A
 * handle that is not positive counts as not loaded, and the helpers that copy a whole page then
 * skip it.
 */
#include "windows/preferences_panel.h"

#include "program/file_dialogs.h"
#include "program/preference_files.h"
#include "program/preference_state.h"
#include "program/program_handles.h"
#include "program/settings_state.h"
#include "program/spectrum_slots.h"
#include "program/window_state.h"
#include "windows/window_actions.h"

#include "program/transform_state.h"

#include "platform/ui/callbacks.h"
#include "platform/ui/controls.h"
#include "platform/ui/event_loop.h"
#include "platform/ui/events.h"
#include "platform/ui/graph.h"
#include "platform/ui/panels.h"
#include "platform/ui/popups.h"

#include "panels/plotting.h"
#include "panels/roroziri.h"

#include <utility>

namespace {

// The functions the commands above give for Apply (null: not given).
SetElementsPreferencesFn gSetElementsPreferences = nullptr;
ApplyPeaklistSettingsFn gApplyPeaklistSettings = nullptr;

bool loaded(int panel) {
    return panel > 0;
}

void enableApply() {
    if (loaded(gPrefTabPanel))
        ui::setCtrlDimmed(gPrefTabPanel, PREFTAB_APPLY, false);
}

void dimApply() {
    if (loaded(gPrefTabPanel))
        ui::setCtrlDimmed(gPrefTabPanel, PREFTAB_APPLY, true);
}

// The value starts at 0.0, so that is what comes back if getCtrlVal leaves it untouched.
double ctrlDouble(int panel, int control) {
    double value = 0.0;
    ui::getCtrlVal(panel, control, value);
    return value;
}

std::string ctrlText(int panel, int control) {
    std::string value;
    ui::getCtrlVal(panel, control, value);
    return value;
}

void takePages() {
    if (!loaded(gPrefTabPanel))
        return;
    // Array order is tab order: index 0 is General, 1 Settings, 2 Graph, 3 and 4 the two Petro
    // pages and 5 Peaklist. Reordering the tabs without this list would put handles into the wrong
    // variables, and the loop bound has to match the length of the list.
    int* pages[] = {&gGeneralPrefPage, &gSettingsPrefPage, &gGraphPrefPage,
                    &gPetroUp1Page,    &gPetroUp2Page,     &gPeakPrefPage};
    for (int i = 0; i < 6; ++i)
        ui::getPanelHandleFromTabPage(gPrefTabPanel, PREFTAB_TAB, i, *pages[i]);
}

// ---- the current window's graph

void setHorizontalCursor(const SpectrumSlot& slot, int on) {
    // Cursor 4 is the horizontal one; showPreferencesPanel reads its state back by the same
    // number. Its color, height read-out and label switch together with it.
    ui::setCursorEnabled(slot.panel, PLOTPANEL_GRAPH, 4, on != 0);
    ui::setCursorColor(slot.panel, PLOTPANEL_GRAPH, 4, on != 0 ? ui::VAL_RED : ui::VAL_TRANSPARENT);
    ui::setCtrlVisible(slot.panel, PLOTPANEL_HEIGHT, on != 0);
    ui::setCtrlVisible(slot.panel, PLOTPANEL_HLABEL, on != 0);
}

void setGrid(const SpectrumSlot& slot, int on) {
    ui::setAxisGrid(slot.panel, PLOTPANEL_GRAPH, ui::AxisId::X, on != 0);
    ui::setAxisGrid(slot.panel, PLOTPANEL_GRAPH, ui::AxisId::Y, on != 0);
}

// The window attributes that preview, Apply and Cancel set as one unit. currentLook and
// previousLook fill it by position and the fields are all int, so a changed field order would
// still compile while swapping, say, style and thickness.
struct TraceLook {
    int color;
    int background;
    int style;
    int thickness;
    int grid;
};

// Color, style and thickness belong to the one plot in slot.plotHandle; background and grid belong
// to the graph as a whole.
void setTraceLook(const SpectrumSlot& slot, const TraceLook& look) {
    ui::setPlotColor(slot.panel, PLOTPANEL_GRAPH, slot.plotHandle, look.color);
    ui::setPlotStyle(slot.panel, PLOTPANEL_GRAPH, slot.plotHandle, look.style);
    ui::setPlotThickness(slot.panel, PLOTPANEL_GRAPH, slot.plotHandle, look.thickness);
    ui::setPlotAreaColor(slot.panel, PLOTPANEL_GRAPH, look.background);
    setGrid(slot, look.grid);
}

TraceLook currentLook() {
    return {gTraceColor, gPlotBgColor, gTraceStyle, gTraceThickness, gGridOn};
}

TraceLook previousLook() {
    return {gPrevTraceColor, gPrevPlotBgColor, gPrevTraceStyle, gPrevTraceThickness, gPrevGridOn};
}

// ---- pages to variables

void graphPageToVariables() {
    // Font and size are not read here; applyPreferences and savePreferenceSetFromPages take them
    // from the page themselves.
    const int g = gGraphPrefPage;
    if (!loaded(g))
        return;
    gTraceColor = ui::ctrlInt(g, GRAPH_TRACECOLOR);
    gPlotBgColor = ui::ctrlInt(g, GRAPH_PLOTBG);
    gTraceStyle = ui::ctrlInt(g, GRAPH_TRACESTYLE);
    gTraceThickness = ui::ctrlInt(g, GRAPH_THICKNESS);
    gGridOn = ui::ctrlInt(g, GRAPH_GRID);
    gZoomPan = ui::ctrlInt(g, GRAPH_ZOOMPAN);
}

void generalSwitchesToVariables() {
    const int p = gGeneralPrefPage;
    if (!loaded(p))
        return;
    gAddCursor = ui::ctrlInt(p, PREFERENCE_ADDCURSOR);
    gCheckFft = ui::ctrlInt(p, PREFERENCE_FFTSPEED);
    gDisableRightZoom = ui::ctrlInt(p, PREFERENCE_DIS_ZOOM);
    gThrashWindow = ui::ctrlInt(p, PREFERENCE_THRASHWINDOW);
    gProcessOrvexAuto = ui::ctrlInt(p, PREFERENCE_PROCESSORVEX);
    gDoMassRange = ui::ctrlInt(p, PREFERENCE_MASSRANGE);
    // The ends are read only while the range is on, so switching it off keeps the last ones: with
    // 200 to 1500 stored, other numbers on the page and the box off, 200 and 1500 stay.
    if (gDoMassRange != 0) {
        gMassRangeLeft = ctrlDouble(p, PREFERENCE_LEFTRANGE);
        gMassRangeRight = ctrlDouble(p, PREFERENCE_RIGHTRANGE);
    }
}

// The controls of one Petro page, in the order of ElementLimitSet.
struct PetroControls {
    int c, h, n, o, s, p;
    int user[6];
    int radicals, accuracy, pos, neg, neu;
};

// Filled by position, in the field order of PetroControls. The fields are plain ints, so a swapped
// pair compiles and then reads one element's limit from another's control. kPetro2 below must keep
// the same order, since both pages go through the same two copy functions.
constexpr PetroControls kPetro1{
    PETROUP1_C,
    PETROUP1_H,
    PETROUP1_N,
    PETROUP1_O,
    PETROUP1_S,
    PETROUP1_P,
    {PETROUP1_USER1, PETROUP1_USER2, PETROUP1_USER3, PETROUP1_USER4, PETROUP1_USER5, PETROUP1_USER6},
    PETROUP1_RADICALS,
    PETROUP1_MASS_ACCURACY,
    PETROUP1_POS,
    PETROUP1_NEG,
    PETROUP1_NEU};
constexpr PetroControls kPetro2{
    PETROUP2_C,
    PETROUP2_H,
    PETROUP2_N,
    PETROUP2_O,
    PETROUP2_S,
    PETROUP2_P,
    {PETROUP2_USER1, PETROUP2_USER2, PETROUP2_USER3, PETROUP2_USER4, PETROUP2_USER5, PETROUP2_USER6},
    PETROUP2_RADICALS,
    PETROUP2_MASS_ACCURACY,
    PETROUP2_POS,
    PETROUP2_NEG,
    PETROUP2_NEU};

// k tells which control holds which limit, so one function serves both Petro pages. A page that is
// not loaded leaves set as it was. limitsToPetroPage is the mirror image: a limit added to one has
// to be added to the other, or it would travel one way only.
void petroPageToLimits(int page, const PetroControls& k, ElementLimitSet& set) {
    if (!loaded(page))
        return;
    set.carbonMax = ui::ctrlInt(page, k.c);
    set.hydrogenMax = ui::ctrlInt(page, k.h);
    set.nitrogenMax = ui::ctrlInt(page, k.n);
    set.oxygenMax = ui::ctrlInt(page, k.o);
    set.sulfurMax = ui::ctrlInt(page, k.s);
    set.phosphorousMax = ui::ctrlInt(page, k.p);
    for (std::size_t i = 0; i < 6; ++i)
        set.userMax[i] = ui::ctrlInt(page, k.user[i]);
    set.allowRads = ui::ctrlInt(page, k.radicals);
    set.massAccuracy = ctrlDouble(page, k.accuracy);
    set.posMode = ui::ctrlInt(page, k.pos);
    set.negMode = ui::ctrlInt(page, k.neg);
    set.neuMode = ui::ctrlInt(page, k.neu);
}

void limitsToPetroPage(const ElementLimitSet& set, int page, const PetroControls& k) {
    if (!loaded(page))
        return;
    ui::setCtrlVal(page, k.c, set.carbonMax);
    ui::setCtrlVal(page, k.h, set.hydrogenMax);
    ui::setCtrlVal(page, k.n, set.nitrogenMax);
    ui::setCtrlVal(page, k.o, set.oxygenMax);
    ui::setCtrlVal(page, k.s, set.sulfurMax);
    ui::setCtrlVal(page, k.p, set.phosphorousMax);
    for (std::size_t i = 0; i < 6; ++i)
        ui::setCtrlVal(page, k.user[i], set.userMax[i]);
    ui::setCtrlVal(page, k.radicals, set.allowRads);
    ui::setCtrlVal(page, k.accuracy, set.massAccuracy);
    ui::setCtrlVal(page, k.pos, set.posMode);
    ui::setCtrlVal(page, k.neg, set.negMode);
    ui::setCtrlVal(page, k.neu, set.neuMode);
}

// Used when the panel is shown and again after a set is loaded, so that the pages match the limits
// and decimals then held in the variables.
void fillPetroAndPeaklistPages() {
    limitsToPetroPage(gElementLimits1, gPetroUp1Page, kPetro1);
    limitsToPetroPage(gElementLimits2, gPetroUp2Page, kPetro2);
    if (loaded(gPeakPrefPage)) {
        ui::setCtrlVal(gPeakPrefPage, PEAKPREF_DECIMALSMZ, gDecimalsMz);
        ui::setCtrlVal(gPeakPrefPage, PEAKPREF_DECIMALSFREQ, gDecimalsFreq);
        ui::setCtrlVal(gPeakPrefPage, PEAKPREF_DECIMALSERR, gDecimalsErr);
        ui::setCtrlVal(gPeakPrefPage, PEAKPREF_DECIMALSABUN, gDecimalsAbun);
    }
}

void applyPeaklistToAnalyze() {
    if (gApplyPeaklistSettings != nullptr)
        gApplyPeaklistSettings();
}

void setElementsPreferences(int calculatorPanel) {
    if (gSetElementsPreferences != nullptr)
        gSetElementsPreferences(calculatorPanel);
}

// Sets the three radios as a group, so that at most one is on: 0 is ORVEX, 1 ODYSSEY and 2 BRUKER.
// With dropType 2 the radios become 0, 0 and 1, and automatic processing is cleared and dimmed
// because it goes only with the ORVEX reader. Any value other than 1 or 2 enables that box again.
// There is no check here that the General page is loaded; the callers see to that.
void setDropReaderRadios(int dropType) {
    const int p = gGeneralPrefPage;
    ui::setCtrlVal(p, PREFERENCE_ORVEX, dropType == 0 ? 1 : 0);
    ui::setCtrlVal(p, PREFERENCE_ODYSSEY, dropType == 1 ? 1 : 0);
    ui::setCtrlVal(p, PREFERENCE_BRUKER, dropType == 2 ? 1 : 0);
    if (dropType == 1 || dropType == 2) {
        ui::setCtrlVal(p, PREFERENCE_PROCESSORVEX, 0);
        ui::setCtrlDimmed(p, PREFERENCE_PROCESSORVEX, true);
    } else {
        ui::setCtrlDimmed(p, PREFERENCE_PROCESSORVEX, false);
    }
}

// The other half of the rule in setDropReaderRadios: while automatic processing is on, the two
// readers it does not go with cannot be picked.
void setOtherReadersDimmed(bool dimmed) {
    ui::setCtrlDimmed(gGeneralPrefPage, PREFERENCE_ODYSSEY, dimmed);
    ui::setCtrlDimmed(gGeneralPrefPage, PREFERENCE_BRUKER, dimmed);
}

void setRangeDimmed(bool dimmed) {
    ui::setCtrlDimmed(gGeneralPrefPage, PREFERENCE_LEFTRANGE, dimmed);
    ui::setCtrlDimmed(gGeneralPrefPage, PREFERENCE_RIGHTRANGE, dimmed);
}

// The ANALYZE and calibration-table mirrors of the Peaklist page.
void decimalsFromPage() {
    // Without the page the four variables keep their values, which lets the callers use this
    // without a check of their own.
    if (!loaded(gPeakPrefPage))
        return;
    gDecimalsMz = ui::ctrlInt(gPeakPrefPage, PEAKPREF_DECIMALSMZ);
    gDecimalsFreq = ui::ctrlInt(gPeakPrefPage, PEAKPREF_DECIMALSFREQ);
    gDecimalsErr = ui::ctrlInt(gPeakPrefPage, PEAKPREF_DECIMALSERR);
    gDecimalsAbun = ui::ctrlInt(gPeakPrefPage, PEAKPREF_DECIMALSABUN);
}

// The order of the steps matters. Page values go into the variables first, and the window is
// updated from those. The calculators' element settings are put on the Petro pages before the
// automatic save, because savePreferenceSetFromPages reads those pages. Apply is dimmed last, when
// the page values have been taken over. Several controls are read without a check, so
// showPreferencesPanel must have taken the page handles before.
void applyPreferences() {
    const int p = gGeneralPrefPage;
    SpectrumSlot* slot = currentSpectrumSlot();
    // 1. The drop reader.
    if (ui::ctrlInt(p, PREFERENCE_ODYSSEY) != 0)
        gDragDropType = 1;
    else if (ui::ctrlInt(p, PREFERENCE_BRUKER) != 0)
        gDragDropType = 2;
    else
        gDragDropType = 0;
    // 2. Automatic processing and the m/z range.
    gProcessOrvexAuto = ui::ctrlInt(p, PREFERENCE_PROCESSORVEX);
    gDoMassRange = ui::ctrlInt(p, PREFERENCE_MASSRANGE);
    if (gDoMassRange != 0) {
        gMassRangeLeft = ctrlDouble(p, PREFERENCE_LEFTRANGE);
        gMassRangeRight = ctrlDouble(p, PREFERENCE_RIGHTRANGE);
        // The range is a zoom of the current window, so with no window only the variables change.
        if (slot)
            doMassRange();
    }
    // 3. The other switches.
    gThrashWindow = ui::ctrlInt(p, PREFERENCE_THRASHWINDOW);
    gDisableRightZoom = ui::ctrlInt(p, PREFERENCE_DIS_ZOOM);
    gAddCursor = ui::ctrlInt(p, PREFERENCE_ADDCURSOR);
    gCheckFft = ui::ctrlInt(p, PREFERENCE_FFTSPEED);
    gFftSpeed = gCheckFft;
    // gQuickZoom is the box turned round: box 1 gives 0, box 0 gives 1.
    gQuickZoom = gDisableRightZoom == 0 ? 1 : 0;
    // 4. The graph.
    graphPageToVariables();
    // Looked up again after doMassRange, so that the graph step works with the slot that is
    // current now.
    slot = currentSpectrumSlot();
    if (slot) {
        setTraceLook(*slot, currentLook());
        ui::setGraphZoomAndPan(slot->panel, PLOTPANEL_GRAPH, gZoomPan != 0);
        setHorizontalCursor(*slot, gAddCursor);
    }
    // 5. Peak-label font.
    gTextFontIndex = ui::ctrlInt(gGraphPrefPage, GRAPH_FONTLIST);
    gTextSizeIndex = ui::ctrlInt(gGraphPrefPage, GRAPH_SIZE);
    // 6. Settings.
    gToolPath = ctrlText(gSettingsPrefPage, SETTINGS_GRAPHYTE);
    gPrefSetPath = ctrlText(gSettingsPrefPage, SETTINGS_FILENAME);
    gAutoLoad = ui::ctrlInt(gSettingsPrefPage, SETTINGS_DEFAULTLOAD);
    // Autosave takes effect in this same Apply: a box just switched on, with a file name given,
    // writes the set below, while an empty name writes none.
    gAutoSave = ui::ctrlInt(gSettingsPrefPage, SETTINGS_AUTOSAVE);
    // 7. The calculators' element settings onto the Petro pages.
    setElementsPreferences(gFormulaPanel);
    setElementsPreferences(gFormulaSinglePanel);
    // 8. Decimals.
    decimalsFromPage();
    // Has to follow decimalsFromPage, since the function called here copies the four variables
    // into the peak-search panel.
    applyPeaklistToAnalyze();
    // 9., 10. The files.
    if (gAutoSave == 1 && !gPrefSetPath.empty())
        savePreferenceSetFromPages(gPrefSetPath);
    writePreferenceIni(gPrefFolder);
    dimApply();
}

// Restores only the window. When the panel is shown again, showPreferencesPanel reads trace color,
// background, style, thickness and the cursor from the current window, so dropped edits to these
// do not come back while there is one.
void cancelPreferences() {
    if (const SpectrumSlot* slot = currentSpectrumSlot()) {
        setTraceLook(*slot, previousLook());
        setHorizontalCursor(*slot, gPrevAddCursor);
    }
    ui::hidePanel(gPrefTabPanel);
}

// Sets one graph attribute on the current window at once while preview is on.
void previewAttribute(int control) {
    SpectrumSlot* slot = currentSpectrumSlot();
    if (gPreview == 0 || !slot)
        return;
    // The cases send the variable, not the control's value, so GraphPrefCallback has to store the
    // new value before it calls this.
    switch (control) {
    case GRAPH_PLOTBG:
        ui::setPlotAreaColor(slot->panel, PLOTPANEL_GRAPH, gPlotBgColor);
        break;
    case GRAPH_TRACECOLOR:
        ui::setPlotColor(slot->panel, PLOTPANEL_GRAPH, slot->plotHandle, gTraceColor);
        break;
    case GRAPH_TRACESTYLE:
        ui::setPlotStyle(slot->panel, PLOTPANEL_GRAPH, slot->plotHandle, gTraceStyle);
        break;
    case GRAPH_THICKNESS:
        ui::setPlotThickness(slot->panel, PLOTPANEL_GRAPH, slot->plotHandle, gTraceThickness);
        break;
    case GRAPH_GRID:
        setGrid(*slot, gGridOn);
        break;
    default:
        break;
    }
}

bool chooseFile(std::string& path, const char* title, const char* fileSpec, const char* types, int button,
                bool allowNew) {
    // Status 1 is always accepted. Status 2 counts only with allowNew, which the save dialog
    // passes so that a new file name can be given. After a false result the callers leave without
    // using path.
    const int status = FileSelectPopupinThread(path, title, fileSpec, types, button);
    return status == 1 || (allowNew && status == 2);
}

void loadPreferenceSet() {
    std::string path;
    if (!chooseFile(path, "Open Saved Preference", "*.txt", "*.txt", ui::VAL_LOAD_BUTTON, false))
        return;
    WaitCursorScope wait;
    // A result other than 1 stops here, before the pages or the peak-search panel are touched.
    if (LoadPreferenceFileTXT(path) != 1)
        return;
    // The path is put on the Settings page, from where Apply copies it to gPrefSetPath. The pages
    // are refilled because loading changes the variables behind them; the spectrum window gets the
    // loaded look on Apply.
    ui::setCtrlVal(gSettingsPrefPage, SETTINGS_FILENAME, path);
    fillGraphPreferencePage();
    fillGeneralPreferencePage();
    fillPetroAndPeaklistPages();
    applyPeaklistToAnalyze();
    enableApply();
}

void savePreferenceSet() {
    std::string path;
    if (!chooseFile(path, "Saved Preference", "*.txt", "*.txt", ui::VAL_SAVE_BUTTON, true))
        return;
    WaitCursorScope wait;
    // savePreferenceSetFromPages does not read this control. The name is put here so that the next
    // Apply takes it over and autosave writes to the same file.
    ui::setCtrlVal(gSettingsPrefPage, SETTINGS_FILENAME, path);
    savePreferenceSetFromPages(path);
}

} // namespace

// ---------------------------------------------------------------- fills

void fillGraphPreferencePage() {
    const int g = gGraphPrefPage;
    if (!loaded(g))
        return;
    ui::setCtrlVal(g, GRAPH_TRACECOLOR, gTraceColor);
    ui::setCtrlVal(g, GRAPH_PLOTBG, gPlotBgColor);
    ui::setCtrlVal(g, GRAPH_TRACESTYLE, gTraceStyle);
    ui::setCtrlVal(g, GRAPH_THICKNESS, gTraceThickness);
    ui::setCtrlVal(g, GRAPH_ZOOMPAN, gZoomPan);
    ui::setCtrlVal(g, GRAPH_PREVIEW, gPreview);
    ui::setCtrlVal(g, GRAPH_GRID, gGridOn);
    ui::setCtrlVal(g, GRAPH_FONTLIST, gTextFontIndex);
    ui::setCtrlVal(g, GRAPH_SIZE, gTextSizeIndex);
}

void fillGeneralPreferencePage() {
    const int p = gGeneralPrefPage;
    if (!loaded(p))
        return;
    ui::setCtrlVal(p, PREFERENCE_ADDCURSOR, gAddCursor);
    ui::setCtrlVal(p, PREFERENCE_FFTSPEED, gCheckFft);
    ui::setCtrlVal(p, PREFERENCE_DIS_ZOOM, gDisableRightZoom);
    ui::setCtrlVal(p, PREFERENCE_THRASHWINDOW, gThrashWindow);
    ui::setCtrlVal(p, PREFERENCE_PROCESSORVEX, gProcessOrvexAuto);
    ui::setCtrlVal(p, PREFERENCE_MASSRANGE, gDoMassRange);
    setRangeDimmed(gDoMassRange == 0);
    // Copies, because checkMassRange gets them by reference and may change them, while the stored
    // range has to stay whole. With the range off, the stored ends are shown unclipped.
    double left = gMassRangeLeft;
    double right = gMassRangeRight;
    if (gDoMassRange != 0)
        checkMassRange(left, right);
    ui::setCtrlVal(p, PREFERENCE_LEFTRANGE, left);
    ui::setCtrlVal(p, PREFERENCE_RIGHTRANGE, right);
    if (gProcessOrvexAuto != 0)
        setOtherReadersDimmed(true);
}

// The page handles must be taken before the fills that use them. A pending reload comes before the
// window's attributes are read, so that the window's real look wins over the one in the file, and
// the values for Cancel are copied after that. The drop-reader radios follow the
// automatic-processing box because setting them may clear it. Without a current window the
// variables are shown as they are.
void showPreferencesPanel() {
    if (!loaded(gPrefTabPanel))
        return;
    takePages();
    ui::displayPanel(gPrefTabPanel);
    dimApply();
    // Cleared so that showing the panel again does not read the files over values changed since,
    // unless the flag is set anew.
    if (gPreferenceReloadPending != 0) {
        gPreferenceReloadPending = 0;
        LoadPreferenceFileTXT(gPrefSetPath);
        OpenPreferenceINI(gPrefFolder);
    }
    if (const SpectrumSlot* slot = currentSpectrumSlot()) {
        const int panel = slot->panel;
        ui::getPlotColor(panel, PLOTPANEL_GRAPH, slot->plotHandle, gTraceColor);
        ui::getPlotAreaColor(panel, PLOTPANEL_GRAPH, gPlotBgColor);
        ui::getPlotStyle(panel, PLOTPANEL_GRAPH, slot->plotHandle, gTraceStyle);
        ui::getPlotThickness(panel, PLOTPANEL_GRAPH, slot->plotHandle, gTraceThickness);
        bool cursorOn = false;
        ui::getCursorEnabled(panel, PLOTPANEL_GRAPH, 4, cursorOn);
        gAddCursor = cursorOn ? 1 : 0;
        gPrevTraceColor = gTraceColor;
        gPrevPlotBgColor = gPlotBgColor;
        gPrevTraceStyle = gTraceStyle;
        gPrevTraceThickness = gTraceThickness;
        gPrevAddCursor = gAddCursor;
    }
    const int p = gGeneralPrefPage;
    if (loaded(p)) {
        ui::setCtrlVal(p, PREFERENCE_ADDCURSOR, gAddCursor);
        ui::setCtrlVal(p, PREFERENCE_FFTSPEED, gCheckFft);
        ui::setCtrlVal(p, PREFERENCE_DIS_ZOOM, gDisableRightZoom);
        ui::setCtrlVal(p, PREFERENCE_THRASHWINDOW, gThrashWindow);
        ui::setCtrlVal(p, PREFERENCE_PROCESSORVEX, gProcessOrvexAuto);
        setOtherReadersDimmed(gProcessOrvexAuto != 0);
        ui::setCtrlVal(p, PREFERENCE_MASSRANGE, gDoMassRange);
        setRangeDimmed(gDoMassRange == 0);
        ui::setCtrlVal(p, PREFERENCE_LEFTRANGE, gMassRangeLeft);
        ui::setCtrlVal(p, PREFERENCE_RIGHTRANGE, gMassRangeRight);
    }
    fillGraphPreferencePage();
    if (loaded(gSettingsPrefPage)) {
        ui::setCtrlVal(gSettingsPrefPage, SETTINGS_DEFAULTLOAD, gAutoLoad);
        ui::setCtrlVal(gSettingsPrefPage, SETTINGS_AUTOSAVE, gAutoSave);
        ui::setCtrlVal(gSettingsPrefPage, SETTINGS_GRAPHYTE, gToolPath);
        ui::setCtrlVal(gSettingsPrefPage, SETTINGS_FILENAME, gPrefSetPath);
    }
    if (loaded(p))
        setDropReaderRadios(gDragDropType);
    fillPetroAndPeaklistPages();
}

// ---------------------------------------------------------------- peaklist page

int GetPeaklistPrefSettings() {
    decimalsFromPage();
    return 0;
}

// Reads the digits straight from the page, so it does not depend on decimalsFromPage having run.
// It needs both the calibration panel and the Peaklist page; if either is not loaded, nothing
// changes.
int ApplyPrecisonToCalibrationTable() {
    if (!loaded(gCalibrationPanel) || !loaded(gPeakPrefPage))
        return 0;
    const int mz = ui::ctrlInt(gPeakPrefPage, PEAKPREF_DECIMALSMZ);
    const int freq = ui::ctrlInt(gPeakPrefPage, PEAKPREF_DECIMALSFREQ);
    const int err = ui::ctrlInt(gPeakPrefPage, PEAKPREF_DECIMALSERR);
    const int abun = ui::ctrlInt(gPeakPrefPage, PEAKPREF_DECIMALSABUN);
    // With m/z 5, frequency 2, error 3 and abundance 1, column 2 gets 2 digits, columns 3 and 4
    // get 5, column 5 gets 3, and columns 6 and 7 get 1.
    const std::pair<int, int> columns[] = {{2, freq}, {3, mz}, {4, mz}, {5, err}, {6, abun}, {7, abun}};
    int rows = 0;
    ui::getNumTableRows(gCalibrationPanel, CALIBRATE_TABLE, rows);
    for (const auto& [column, digits] : columns) {
        ui::setTableColumnPrecision(gCalibrationPanel, CALIBRATE_TABLE, column, digits);
        // Rows count from 1. The cells already in the table are set one by one besides the column;
        // with 0 rows only the column precision is set.
        for (int row = 1; row <= rows; ++row)
            ui::setTableCellPrecision(gCalibrationPanel, CALIBRATE_TABLE, row, column, digits);
    }
    return 0;
}

int UpdatePetroUp1PrefValues() {
    return 0;
}

int UpdatePetroUp2PrefValues() {
    return 0;
}

int UpdatePeaklistPrefValues() {
    return 0;
}

// SavePreferenceTXT is given just the path, so the page values have to be in the variables first.
// Saving therefore takes edits over even when Apply was not pressed. gDragDropType, gFftSpeed and
// gQuickZoom are not set here but in applyPreferences.
int savePreferenceSetFromPages(const std::string& path) {
    generalSwitchesToVariables();
    graphPageToVariables();
    if (loaded(gGraphPrefPage)) {
        gTextFontIndex = ui::ctrlInt(gGraphPrefPage, GRAPH_FONTLIST);
        gTextSizeIndex = ui::ctrlInt(gGraphPrefPage, GRAPH_SIZE);
        gPreview = ui::ctrlInt(gGraphPrefPage, GRAPH_PREVIEW);
    }
    petroPageToLimits(gPetroUp1Page, kPetro1, gElementLimits1);
    petroPageToLimits(gPetroUp2Page, kPetro2, gElementLimits2);
    decimalsFromPage();
    return SavePreferenceTXT(path);
}

// ---------------------------------------------------------------- callbacks

int PreftabCallback(int panel, int control, int event, void*, int, int) {
    if (event != ui::EVENT_COMMIT)
        return 0;
    switch (control) {
    case PREFTAB_APPLY:
        applyPreferences();
        break;
    case PREFTAB_OK:
        applyPreferences();
        ui::hidePanel(panel);
        break;
    case PREFTAB_CANCEL:
        cancelPreferences();
        break;
    default:
        break;
    }
    return 0;
}

// The reader radios and the automatic-processing box dim each other, so that a pair that does not
// go together cannot be chosen. The cursor and range switches change their variables at once; the
// other edits wait on the page until Apply.
int PreferenceCallback(int panel, int control, int event, void*, int, int) {
    if (event != ui::EVENT_COMMIT)
        return 0;
    // The tab control of the panel itself shares ids with the General page's controls.
    if (panel != gGeneralPrefPage) {
        enableApply();
        return 0;
    }
    switch (control) {
    case PREFERENCE_ORVEX:
        enableApply();
        setDropReaderRadios(0);
        break;
    case PREFERENCE_ODYSSEY:
        enableApply();
        setDropReaderRadios(1);
        break;
    case PREFERENCE_BRUKER:
        enableApply();
        setDropReaderRadios(2);
        break;
    case PREFERENCE_ADDCURSOR:
        // The preview switch sits on the Graph page, so its present state is fetched from there
        // before deciding whether to touch the window.
        gPreview = ui::ctrlInt(gGraphPrefPage, GRAPH_PREVIEW);
        gAddCursor = ui::ctrlInt(panel, PREFERENCE_ADDCURSOR);
        if (gPreview != 0)
            if (const SpectrumSlot* slot = currentSpectrumSlot())
                setHorizontalCursor(*slot, gAddCursor);
        enableApply();
        break;
    case PREFERENCE_PROCESSORVEX:
        enableApply();
        setOtherReadersDimmed(ui::ctrlInt(panel, PREFERENCE_PROCESSORVEX) != 0);
        break;
    case PREFERENCE_MASSRANGE:
        enableApply();
        // Only the switch and the dimming of the two end boxes follow at once; the zoom itself
        // waits for applyPreferences.
        gDoMassRange = ui::ctrlInt(panel, PREFERENCE_MASSRANGE);
        setRangeDimmed(gDoMassRange == 0);
        break;
    default:
        enableApply();
        break;
    }
    return 0;
}

// Handles three kinds of control. Colors, style, thickness and grid are stored and previewed at
// once. Font, size and zoom-and-pan only enable Apply, since applyPreferences reads them from the
// page. The preview switch repaints the window with either the edited or the remembered look and
// leaves the state of Apply as it is.
int GraphPrefCallback(int panel, int control, int event, void*, int, int) {
    if (event != ui::EVENT_COMMIT)
        return 0;
    switch (control) {
    case GRAPH_PLOTBG:
    case GRAPH_TRACECOLOR:
    case GRAPH_TRACESTYLE:
    case GRAPH_THICKNESS:
    case GRAPH_GRID: {
        enableApply();
        gPreview = ui::ctrlInt(panel, GRAPH_PREVIEW);
        const int value = ui::ctrlInt(panel, control);
        switch (control) {
        case GRAPH_PLOTBG:
            gPlotBgColor = value;
            break;
        case GRAPH_TRACECOLOR:
            gTraceColor = value;
            break;
        case GRAPH_TRACESTYLE:
            gTraceStyle = value;
            break;
        case GRAPH_THICKNESS:
            gTraceThickness = value;
            break;
        // Stands for GRAPH_GRID, the one left of the five controls the outer cases let in. A
        // control added there needs its own case here, or its value lands in gGridOn.
        default:
            gGridOn = value;
            break;
        }
        previewAttribute(control);
        break;
    }
    case GRAPH_SIZE:
    case GRAPH_ZOOMPAN:
    case GRAPH_FONTLIST:
        enableApply();
        break;
    case GRAPH_PREVIEW: {
        // The variables are read from the pages whether preview goes on or off, so edits are kept:
        // switching off shows the remembered look on the window, and switching on brings the
        // edited one back.
        gPreview = ui::ctrlInt(panel, GRAPH_PREVIEW);
        gTraceColor = ui::ctrlInt(panel, GRAPH_TRACECOLOR);
        gPlotBgColor = ui::ctrlInt(panel, GRAPH_PLOTBG);
        gTraceStyle = ui::ctrlInt(panel, GRAPH_TRACESTYLE);
        gTraceThickness = ui::ctrlInt(panel, GRAPH_THICKNESS);
        gGridOn = ui::ctrlInt(panel, GRAPH_GRID);
        gAddCursor = ui::ctrlInt(gGeneralPrefPage, PREFERENCE_ADDCURSOR);
        if (const SpectrumSlot* slot = currentSpectrumSlot()) {
            if (gPreview != 0) {
                setTraceLook(*slot, currentLook());
                setHorizontalCursor(*slot, gAddCursor);
            } else {
                setTraceLook(*slot, previousLook());
                setHorizontalCursor(*slot, gPrevAddCursor);
            }
        }
        break;
    }
    default:
        break;
    }
    return 0;
}

int SettingsPrefCallback(int panel, int control, int event, void*, int, int) {
    if (event != ui::EVENT_COMMIT)
        return 0;
    switch (control) {
    case SETTINGS_SAVE:
        savePreferenceSet();
        break;
    case SETTINGS_LOAD:
        loadPreferenceSet();
        break;
    case SETTINGS_DEFAULTLOAD:
        enableApply();
        break;
    case SETTINGS_AUTOSAVE:
        // Autosave needs a file to write to. With the box ticked and the name empty, the message
        // appears and the box goes back to 0; with a name given, the tick stands until Apply reads
        // it.
        if (ui::ctrlInt(panel, SETTINGS_AUTOSAVE) != 0 && ctrlText(panel, SETTINGS_FILENAME).empty()) {
            ui::messagePopup("ERROR!", "Please load or save preference first.");
            ui::setCtrlVal(panel, SETTINGS_AUTOSAVE, 0);
        }
        enableApply();
        break;
    default:
        break;
    }
    return 0;
}

// Puts the chosen program's path on the Settings page only. gToolPath takes it from there on
// Apply, so after Cancel the old path is still in use.
int OpenPlot(int panel, int, int event, void*, int, int) {
    if (event != ui::EVENT_COMMIT)
        return 0;
    std::string path;
    // Programs carry no extension here: every file is offered.
    if (!chooseFile(path, "Select A Tool", "*", "*", ui::VAL_LOAD_BUTTON, false))
        return 0;
    WaitCursorScope wait;
    ui::setCtrlVal(panel, SETTINGS_GRAPHYTE, path);
    enableApply();
    return 0;
}

// The limits are not read here; savePreferenceSetFromPages takes them from the page when a set is
// saved.
int PetroUp1_callback(int, int, int event, void*, int, int) {
    if (event == ui::EVENT_VAL_CHANGED)
        enableApply();
    return 0;
}

int PetroUp2_callback(int, int, int event, void*, int, int) {
    if (event == ui::EVENT_VAL_CHANGED)
        enableApply();
    return 0;
}

// Decimals act without waiting for Apply, and Cancel does not take them back. The variables are
// updated first because the peak-search function copies them, while the calibration table step
// reads the page itself.
int Decimals_callback(int, int, int event, void*, int, int) {
    if (event != ui::EVENT_VAL_CHANGED)
        return 0;
    decimalsFromPage();
    applyPeaklistToAnalyze();
    ApplyPrecisonToCalibrationTable();
    return 0;
}

// Null is allowed and takes the function away again; setElementsPreferences then does nothing.
void setElementsPreferencesFunction(SetElementsPreferencesFn fn) {
    gSetElementsPreferences = fn;
}

void setApplyPeaklistSettingsFunction(ApplyPeaklistSettingsFn fn) {
    gApplyPeaklistSettings = fn;
}

// The strings are the names the callbacks are bound by, so renaming a function has to leave its
// string alone, or controls that refer to that name would no longer find it.
void registerPreferencesPanelCallbacks() {
    ui::registerControlCallback("PreftabCallback", PreftabCallback);
    ui::registerControlCallback("PreferenceCallback", PreferenceCallback);
    ui::registerControlCallback("GraphPrefCallback", GraphPrefCallback);
    ui::registerControlCallback("SettingsPrefCallback", SettingsPrefCallback);
    ui::registerControlCallback("OpenPlot", OpenPlot);
    ui::registerControlCallback("PetroUp1_callback", PetroUp1_callback);
    ui::registerControlCallback("PetroUp2_callback", PetroUp2_callback);
    ui::registerControlCallback("Decimals_callback", Decimals_callback);
}
