#include "program/program_settings.h"

#include "program/settings_state.h"
#include "program/settings_text.h"

#include "program/preference_state.h"
#include "program/setting_definitions.h"

#include "program/spectrum_state.h"
#include "program/transform_state.h"

#include "platform/os/folders.h"
#include "platform/os/paths.h"
#include "platform/os/temp_file.h"
#include "platform/ui/event_loop.h"
#include "platform/ui/panels.h"
#include "platform/ui/popups.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// ---------------------------------------------------------------- reading

namespace {

// THRASHWINDOW, QUICKZOOM and FFTSPEED: only "OFF" and "off" switch off.
int switchValue(const std::string& value) {
    return (value == "OFF" || value == "off") ? 0 : 1;
}

// Checks that the temporary folder can be written; when it cannot, offers to
// create it. Returns false when the folder stays unusable.
bool probeTempFolder(const std::string& folder) {
    // A file of a unique name is created and removed, so nothing the user
    // keeps in the folder is touched.
    if (os::folderWritable(folder))
        return true;

    if (gSettingsSplashPanel > 0)
        ui::hidePanel(gSettingsSplashPanel);
    const std::string question = "Temp Folder '" + folder +
                                 "' not found.\nPlease create the folder -OR-\nChange the folder setting by "
                                 "editting roroziri.INI file.\n\n"
                                 "Do you want to create this folder ('" +
                                 folder + "')?";
    if (ui::confirmPopup("Error in roroziri.INI file", question) != 1)
        return false;
    if (os::makeFolders(folder) != 0 || !os::folderWritable(folder)) {
        ui::messagePopup("", "Create Temp Folder Failed.");
        return false;
    }
    return true;
}

void readHighMass(const std::string& value) {
    if (!value.empty()) {
        gHighMass = admitKeyValue("roroziri.ini: HIGHMASS", settings::leadingDouble(value), gHighMass);
        return;
    }
    std::string answer;
    const int status = ui::promptPopup(
        "There was no Highest Mass value found in your ROROZIRI.INI file ",
        "Do you want to select a highest mass to be viewed when opening the mass domain", answer, 32);
    gHighMass = (status < 0 || answer.empty())
                    ? 0.0
                    : admitKeyValue("roroziri.ini: HIGHMASS", settings::leadingDouble(answer), gHighMass);
}

// Applies the settings lines of one file to the variables, key by key (a later line wins).
// True when the temporary folder was refused.
bool applySettingsLines(const std::vector<std::string>& lines) {
    bool tempRefused = false;
    for (const std::string& line : lines) {
        std::string key;
        std::string value;
        if (!settings::splitLine(line, key, value))
            continue;
        if (key == "WINZIP") {
            if (value.empty()) {
                gZipEnabled = 0;
            } else {
                gZipToolPath = value;
                gZipEnabled = 1;
            }
        } else if (key == "TEMP") {
            // An empty value names no folder: it is read as a missing TEMP line.
            if (value.empty())
                continue;
            gTempFolder = value;
            if (!probeTempFolder(gTempFolder)) {
                tempRefused = true;
                ui::quitUserInterface(-1);
            }
        } else if (key == "HIGHMASS") {
            readHighMass(value);
        } else if (key == "DRAGNDROPFTYPE") {
            if (value == "ORVEX" || value.empty())
                gDragDropType = 0;
            else if (value == "ODYSSEY")
                gDragDropType = 1;
            else if (value == "BRUKER")
                gDragDropType = 2;
        } else if (key == "AUTOCALMASSERRORLIMIT") {
            gAutoCalMassErrorLimit = admitKeyValue("roroziri.ini: AUTOCALMASSERRORLIMIT",
                                                   settings::leadingDouble(value), gAutoCalMassErrorLimit);
        } else if (key == "AUTOCALUNITS") {
            gAutoCalUnits =
                admitKeyValue("roroziri.ini: AUTOCALUNITS", settings::leadingInt(value), gAutoCalUnits);
        } else if (key == "THRASHWINDOW") {
            gThrashWindow = switchValue(value);
        } else if (key == "QUICKZOOM") {
            gQuickZoom = switchValue(value);
        } else if (key == "FFTSPEED") {
            gFftSpeed = switchValue(value);
        }
    }
    return tempRefused;
}

// A program that runs from a build tree whose folder can be written keeps its one settings
// file; an installed one, whose folder only the administrator can write, also takes a
// user's own file from the preference folder (as the recent-files list is placed).
std::string userSettingsPath() {
    const std::string programFolder = os::programFolder();
    if (os::isBuildTree(programFolder) && os::folderWritable(programFolder))
        return "";
    const std::string prefFolder = gPrefFolder.empty() ? os::preferenceFolder() : gPrefFolder;
    return os::joinPath(prefFolder, "roroziri.ini");
}

} // namespace

int ReadINI() {
    const std::string path = os::joinPath(os::programFolder(), "roroziri.ini");
    std::vector<std::string> lines;
    bool tempRefused = false;
    if (!settings::readLines(path, lines))
        ui::messagePopup("Roroziri.ini not found.", "Unable to locate roroziri.ini.");
    else
        tempRefused = applySettingsLines(lines);

    // The user's file, where there is one, changes the keys it holds and leaves the others.
    const std::string userPath = userSettingsPath();
    if (!tempRefused && !userPath.empty() && settings::readLines(userPath, lines))
        tempRefused = applySettingsLines(lines);

    if (tempRefused)
        gTempFolderRefused = 1;
    return tempRefused ? -1 : 0;
}
