/*
 * Holds the storage behind the preference variables and the one routine that returns them to their
 * state before any file is read. Definitions and reset both draw on the kDefault constants of the
 * header, so changing a start-up value there changes both places. A new variable needs its
 * definition and its own line in the reset, as nothing ties the two lists together.
 */
#include "program/preference_state.h"

std::string gPrefFolder;
int gAutoLoad = kDefaultAutoLoad;
int gAutoSave = kDefaultAutoSave;
std::string gPrefSetPath;
std::string gToolPath;

int gTraceColor = kDefaultTraceColor;
int gTraceStyle = kDefaultTraceStyle;
int gTraceThickness = kDefaultTraceThickness;
int gPlotBgColor = kDefaultPlotBgColor;
int gZoomPan = kDefaultZoomPan;
int gPreview = kDefaultPreview;
int gGridOn = kDefaultGridOn;
int gAddCursor = kDefaultAddCursor;
int gCheckFft = kDefaultCheckFft;
int gDisableRightZoom = kDefaultDisableRightZoom;
int gProcessOrvexAuto = kDefaultProcessOrvexAuto;
int gDoMassRange = kDefaultDoMassRange;
double gMassRangeLeft = kDefaultMassRangeLeft;
double gMassRangeRight = kDefaultMassRangeRight;
int gTextFontIndex = kDefaultTextFontIndex;
int gTextSizeIndex = kDefaultTextSizeIndex;

// These share the constants of the display values above, so a restore from them before any load
// gives the start-up look.
int gPrevTraceColor = kDefaultTraceColor;
int gPrevTraceStyle = kDefaultTraceStyle;
int gPrevTraceThickness = kDefaultTraceThickness;
int gPrevPlotBgColor = kDefaultPlotBgColor;
int gPrevGridOn = kDefaultGridOn;
int gPrevAddCursor = kDefaultAddCursor;

// No initializer is needed: the member initializers of ElementLimitSet give the values, for
// instance oxygenMax 30 and userMax 1, 1, 0, 0, 0, 0.
ElementLimitSet gElementLimits1;
ElementLimitSet gElementLimits2;

int gDecimalsMz = kDefaultDecimalsMz;
int gDecimalsFreq = kDefaultDecimalsFreq;
int gDecimalsErr = kDefaultDecimalsErr;
int gDecimalsAbun = kDefaultDecimalsAbun;

int gPreferenceReloadPending = kDefaultPreferenceReloadPending;

// Assigns variables only: no file is read or written and no panel is redrawn. gDragDropType and
// gThrashWindow, though set from the same files, are not touched here.
void resetPreferenceSettings() {
    gPrefFolder.clear();
    gAutoLoad = kDefaultAutoLoad;
    gAutoSave = kDefaultAutoSave;
    gPrefSetPath.clear();
    gToolPath.clear();
    gTraceColor = kDefaultTraceColor;
    gTraceStyle = kDefaultTraceStyle;
    gTraceThickness = kDefaultTraceThickness;
    gPlotBgColor = kDefaultPlotBgColor;
    gZoomPan = kDefaultZoomPan;
    gPreview = kDefaultPreview;
    gGridOn = kDefaultGridOn;
    gAddCursor = kDefaultAddCursor;
    gCheckFft = kDefaultCheckFft;
    gDisableRightZoom = kDefaultDisableRightZoom;
    gProcessOrvexAuto = kDefaultProcessOrvexAuto;
    gDoMassRange = kDefaultDoMassRange;
    gMassRangeLeft = kDefaultMassRangeLeft;
    gMassRangeRight = kDefaultMassRangeRight;
    gTextFontIndex = kDefaultTextFontIndex;
    gTextSizeIndex = kDefaultTextSizeIndex;
    gPrevTraceColor = kDefaultTraceColor;
    gPrevTraceStyle = kDefaultTraceStyle;
    gPrevTraceThickness = kDefaultTraceThickness;
    gPrevPlotBgColor = kDefaultPlotBgColor;
    gPrevGridOn = kDefaultGridOn;
    gPrevAddCursor = kDefaultAddCursor;
    // Assigning a fresh set restores every member at once, so a field added to the struct needs no
    // line here.
    gElementLimits1 = ElementLimitSet{};
    gElementLimits2 = ElementLimitSet{};
    gDecimalsMz = kDefaultDecimalsMz;
    gDecimalsFreq = kDefaultDecimalsFreq;
    gDecimalsErr = kDefaultDecimalsErr;
    gDecimalsAbun = kDefaultDecimalsAbun;
    gPreferenceReloadPending = kDefaultPreferenceReloadPending;
}
