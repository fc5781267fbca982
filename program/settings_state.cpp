/*
 * Holds the installation settings as plain globals. Each is initialised from the same constant
 * that the reset assigns, so a reset matches a fresh start; a new setting needs both lines, or a
 * reset leaves its last value behind.
 */
#include "program/settings_state.h"

double gHighMass = kDefaultHighMass;
int gDragDropType = kDefaultDragDropType;
double gAutoCalMassErrorLimit = kDefaultAutoCalMassErrorLimit;
int gAutoCalUnits = kDefaultAutoCalUnits;
int gThrashWindow = kDefaultThrashWindow;
int gQuickZoom = kDefaultQuickZoom;
int gTempFolderRefused = kDefaultTempFolderRefused;
int gSettingsSplashPanel = kDefaultSettingsSplashPanel;

void resetProgramSettings() {
    gHighMass = kDefaultHighMass;
    gDragDropType = kDefaultDragDropType;
    gAutoCalMassErrorLimit = kDefaultAutoCalMassErrorLimit;
    gAutoCalUnits = kDefaultAutoCalUnits;
    gThrashWindow = kDefaultThrashWindow;
    gQuickZoom = kDefaultQuickZoom;
    gTempFolderRefused = kDefaultTempFolderRefused;
    gSettingsSplashPanel = kDefaultSettingsSplashPanel;
}
