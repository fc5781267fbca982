/*
 * Reads and writes two text files of KEY=value lines: a pointer file with the switches and the
 * path of a preference set, and the set itself with the plot, display and element-limit values.
 * Values pass directly between the lines and the program's globals. The pointer file is read
 * first, because it supplies gPrefSetPath, the path of the set. Text that OpenPreferenceINI leaves
 * in damage is what RepairPreferenceINI puts in its message. Files are written whole, so the
 * globals must hold every value to be kept before a save.
 */
#include "program/preference_files.h"

#include "platform/os/atomic_file.h"
#include "platform/os/c_locale.h"
#include "platform/os/folders.h"
#include "platform/os/paths.h"
#include "platform/os/regular_file.h"
#include "platform/ui/event_loop.h"
#include "platform/ui/popups.h"
#include "program/file_dialogs.h"
#include "program/preference_state.h"
#include "program/setting_definitions.h"
#include "program/settings_state.h"
#include "program/settings_text.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string_view>
#include <vector>

namespace {

// LoadPreferenceFileTXT compares a set's whole first line with this text, so a change of even one
// character makes it refuse the sets saved before.
constexpr const char* kSetFirstLine = "[Trevalon Analysis User Preferences File]";
constexpr const char* kWarningLine = "[Warning! DO NOT attempt to change this file manually. Changes made "
                                     "here could result error(s) in Trevalon Analysis.]";
constexpr const char* kDefaultSetWarningLine = "[DO NOT attempt to change this file manually. Changes made "
                                               "here could result error(s) in Trevalon Analysis.]";

// With another name here OpenPreferenceINI would not find the existing file and would start a new
// one with the default paths.
std::string pointerFilePath(const std::string& folder) {
    return os::joinPath(folder, "preference.ini");
}

std::string defaultSetPath(const std::string& folder) {
    return os::joinPath(folder, "default.txt");
}

// Built from the program's own folder, not from the preference folder that holds the two settings
// files.
std::string defaultToolPath() {
    return os::joinPath(os::programFolder(), "graphyte");
}

// The overloads choose the text by the type of the value; the int 0 for GRID gives GRID=0.
std::string keyLine(std::string_view key, int value) {
    return std::string(key) + "=" + std::to_string(value);
}

// %f writes six decimals, so 10 becomes 10.000000 and 0.1234567 is rounded to 0.123457.
std::string keyLine(std::string_view key, double value) {
    return std::string(key) + "=" + os::formatC("%f", value);
}

std::string keyLine(std::string_view key, const std::string& value) {
    return std::string(key) + "=" + value;
}

// Writes a settings file and reports a failure with a message popup.
bool writeReported(const std::string& path, const std::vector<std::string>& lines) {
    if (settings::writeLinesCrLf(path, lines) == 0)
        return true;
    // The cause is fetched directly after the failed write, before another file operation can
    // replace it.
    showFileWriteError(path, os::lastWriteFailureCause());
    return false;
}

// The preference folder is made when missing, so that the files can be written.
void ensureFolder(const std::string& folder) {
    // An empty folder name is left alone. The result of making the folder is not checked here; if
    // it is still missing, the write that follows reports the failure.
    if (!folder.empty() && !os::isFolder(folder))
        os::makeFolders(folder);
}

// FILE and TOOL come from gPrefSetPath and gToolPath, so a caller sets those two globals before
// the call. The switches are parameters because a brand-new file gets fixed values while the
// running program keeps its own. The first line may differ between callers, since
// OpenPreferenceINI does not check it.
bool writePointerFile(const std::string& folder, const char* firstLine, int autoLoad, int autoSave,
                      int dropType) {
    ensureFolder(folder);
    const std::vector<std::string> lines{
        firstLine,
        kWarningLine,
        keyLine("AUTOLOAD", autoLoad),
        keyLine("AUTOSAVE", autoSave),
        keyLine("DRAGNDROPTYPE", dropType),
        keyLine("FILE", gPrefSetPath),
        keyLine("TOOL", gToolPath),
    };
    return writeReported(pointerFilePath(folder), lines);
}

// The element-limit keys without their set digit, in the order of the files.
enum class LimitKey {
    Carbon,
    Hydrogen,
    Nitrogen,
    Oxygen,
    Sulfur,
    Phosphorous,
    User1,
    User2,
    User3,
    User4,
    User5,
    User6,
    AllowRads,
    MassAccuracy,
    PosMode,
    NegMode,
    NeuMode,
};

struct LimitKeyName {
    LimitKey key;
    const char* name;
};

// Loading, saving and the default set all go through this table, and its order is the order of the
// lines written. A new integer key needs a row here and a case in limitInt; without the case
// limitInt returns null and the writers would dereference it.
constexpr LimitKeyName kLimitKeys[] = {
    {LimitKey::Carbon, "CARBONMAX"},     {LimitKey::Hydrogen, "HYDROGENMAX"},
    {LimitKey::Nitrogen, "NITROGENMAX"}, {LimitKey::Oxygen, "OXYGENMAX"},
    {LimitKey::Sulfur, "SULFURMAX"},     {LimitKey::Phosphorous, "PHOSPHOROUSMAX"},
    {LimitKey::User1, "USER1MAX"},       {LimitKey::User2, "USER2MAX"},
    {LimitKey::User3, "USER3MAX"},       {LimitKey::User4, "USER4MAX"},
    {LimitKey::User5, "USER5MAX"},       {LimitKey::User6, "USER6MAX"},
    {LimitKey::AllowRads, "ALLOWRADS"},  {LimitKey::MassAccuracy, "MASSACCURACY"},
    {LimitKey::PosMode, "POSMODE"},      {LimitKey::NegMode, "NEGMODE"},
    {LimitKey::NeuMode, "NEUMODE"},
};

// Gives the address of the integer field behind a key, so reading and writing share one mapping.
// The return type follows the argument: a const set yields a pointer to const int, a changeable
// one a plain int pointer. The fields returned must therefore all have the type of carbonMax.
template <class Set> auto limitInt(Set& set, LimitKey key) -> decltype(&set.carbonMax) {
    switch (key) {
    case LimitKey::Carbon:
        return &set.carbonMax;
    case LimitKey::Hydrogen:
        return &set.hydrogenMax;
    case LimitKey::Nitrogen:
        return &set.nitrogenMax;
    case LimitKey::Oxygen:
        return &set.oxygenMax;
    case LimitKey::Sulfur:
        return &set.sulfurMax;
    case LimitKey::Phosphorous:
        return &set.phosphorousMax;
    case LimitKey::User1:
        return &set.userMax[0];
    case LimitKey::User2:
        return &set.userMax[1];
    case LimitKey::User3:
        return &set.userMax[2];
    case LimitKey::User4:
        return &set.userMax[3];
    case LimitKey::User5:
        return &set.userMax[4];
    case LimitKey::User6:
        return &set.userMax[5];
    case LimitKey::AllowRads:
        return &set.allowRads;
    case LimitKey::PosMode:
        return &set.posMode;
    case LimitKey::NegMode:
        return &set.negMode;
    case LimitKey::NeuMode:
        return &set.neuMode;
    // The mass accuracy is a double and cannot be returned as an int pointer. Callers test for
    // this key first and use set.massAccuracy directly.
    case LimitKey::MassAccuracy:
        return nullptr;
    }
    return nullptr;
}

// The line of one element-limit key of one set, as a saved set writes it.
std::string limitLine(const ElementLimitSet& set, const LimitKeyName& key, char digit) {
    // The set digit goes after the whole name: USER1MAX with digit 2 gives USER1MAX2, where the 1
    // belongs to the user element and the 2 to the set.
    const std::string name = std::string(key.name) + digit;
    if (key.key == LimitKey::MassAccuracy)
        return keyLine(name, set.massAccuracy);
    return keyLine(name, *limitInt(set, key.key));
}

// Applies an element-limit key line; false when key is not one.
bool applyLimitKey(const std::string& key, const std::string& value) {
    // A key needs at least one character of name besides the set digit; this also keeps back()
    // away from an empty string.
    if (key.size() < 2)
        return false;
    // Only the last character chooses the set. For USER1MAX2 the digit is 2 and the stem USER1MAX,
    // so the value goes to userMax[0] of gElementLimits2 under the definition name "preference
    // set: USER1MAXn".
    const char digit = key.back();
    if (digit != '1' && digit != '2')
        return false;
    const std::string_view stem(key.data(), key.size() - 1);
    // A reference, so the assignments below change the global set itself.
    ElementLimitSet& set = digit == '1' ? gElementLimits1 : gElementLimits2;
    for (const LimitKeyName& k : kLimitKeys) {
        if (stem != k.name)
            continue;
        // Both sets share one definition per key, named with the digit "n".
        const std::string definitionKey = "preference set: " + std::string(stem) + "n";
        if (k.key == LimitKey::MassAccuracy) {
            set.massAccuracy = admitKeyValue(definitionKey, settings::leadingDouble(value), set.massAccuracy);
        } else {
            // Never null here, because the mass accuracy took the other branch and the remaining
            // keys in the table each have a case.
            int* variable = limitInt(set, k.key);
            *variable = admitKeyValue(definitionKey, settings::leadingInt(value), *variable);
        }
        return true;
    }
    return false;
}

// Applies one line of a set to its global. The integer table is tried first, then the two mass
// limits, and what is left goes to the element limits. The current value is handed to
// admitKeyValue along with the new one, which lets a definition keep it when the new one is not
// acceptable.
void applySetKey(const std::string& key, const std::string& value) {
    struct IntKey {
        const char* name;
        int* variable;
    };
    // A new integer setting needs a row here, a line in SavePreferenceTXT and a definition under
    // its "preference set: " name. Without the row its line in the file is read and dropped.
    const IntKey intKeys[] = {
        {"COLOR", &gTraceColor},
        {"LINESTYLE", &gTraceStyle},
        {"LINETHICK", &gTraceThickness},
        {"BGCOLOR", &gPlotBgColor},
        {"ZOOMPAN", &gZoomPan},
        {"PREVIEW", &gPreview},
        {"GRID", &gGridOn},
        {"ADDCURSOR", &gAddCursor},
        {"CHECKFFT", &gCheckFft},
        {"DISABLERIGHTZOOM", &gDisableRightZoom},
        {"PROCESSORVEX", &gProcessOrvexAuto},
        {"THRASHWINDOW", &gThrashWindow},
        {"DOMASSRANGE", &gDoMassRange},
        {"TEXTFONT", &gTextFontIndex},
        {"TEXTSIZE", &gTextSizeIndex},
        {"DECIMALSMZ", &gDecimalsMz},
        {"DECIMALSFREQ", &gDecimalsFreq},
        {"DECIMALSERR", &gDecimalsErr},
        {"DECIMALSABUN", &gDecimalsAbun},
    };
    // Each value goes through its key's definition, which says what a value outside the range
    // becomes (a thickness is read as 1, a number of decimals no list can show changes nothing).
    const std::string definitionKey = "preference set: " + key;
    for (const IntKey& k : intKeys) {
        if (key == k.name) {
            *k.variable = admitKeyValue(definitionKey, settings::leadingInt(value), *k.variable);
            return;
        }
    }
    if (key == "LEFTRANGE")
        gMassRangeLeft = admitKeyValue(definitionKey, settings::leadingDouble(value), gMassRangeLeft);
    else if (key == "RIGHTRANGE")
        gMassRangeRight = admitKeyValue(definitionKey, settings::leadingDouble(value), gMassRangeRight);
    else
        applyLimitKey(key, value); // PEAKMZ, PEAKABUN and unknown keys change nothing
}

} // namespace

// For callers that do not need the reason why a pointer file was unusable.
int OpenPreferenceINI(const std::string& folder) {
    std::string damage;
    return OpenPreferenceINI(folder, damage);
}

// The result is 1 on every path, so success is judged by damage: empty means the file was usable
// or has just been created. When the file cannot be read, the globals stay as they were, because
// the return comes before any line is applied.
int OpenPreferenceINI(const std::string& folder, std::string& damage) {
    damage.clear();
    const std::string path = pointerFilePath(folder);
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        // A new pointer file; the switches of this run keep their values.
        gToolPath = defaultToolPath();
        // Both paths are set before the write, which takes them from the globals. The file gets
        // AUTOLOAD=1, AUTOSAVE=1 and DRAGNDROPTYPE=0 whatever this run uses, so those values take
        // effect when the file is next read.
        gPrefSetPath = defaultSetPath(folder);
        writePointerFile(folder, "[Trevalon Analysis User Preferences File].", 1, 1, 0);
        return 1;
    }
    std::string text;
    if (const os::TextFileStatus read = os::readCappedTextFile(path, text);
        read != os::TextFileStatus::Read) {
        // errno is passed on at once, before another call can overwrite it.
        damage = os::textFileRefusal(read, errno);
        return 1;
    }
    std::vector<std::string> lines;
    settings::splitLines(text, lines);
    // Stays false when there is no FILE line at all, as well as when its value is empty.
    bool namesSet = false;
    for (const std::string& line : lines) {
        std::string key;
        std::string value;
        if (!settings::splitLine(line, key, value))
            continue;
        // Keys are matched exactly, and a line with an unknown key is passed over. A key given
        // twice is applied twice, so its later line has the last word.
        if (key == "AUTOLOAD")
            gAutoLoad = admitKeyValue("preference.ini: AUTOLOAD", settings::leadingInt(value), gAutoLoad);
        else if (key == "AUTOSAVE")
            gAutoSave = admitKeyValue("preference.ini: AUTOSAVE", settings::leadingInt(value), gAutoSave);
        else if (key == "DRAGNDROPTYPE")
            gDragDropType =
                admitKeyValue("preference.ini: DRAGNDROPTYPE", settings::leadingInt(value), gDragDropType);
        else if (key == "FILE") {
            gPrefSetPath = value;
            // The last FILE line decides: FILE=a.txt followed by an empty FILE= leaves the flag
            // false and gPrefSetPath empty, and the file is then reported as damaged.
            namesSet = !value.empty();
        } else if (key == "TOOL")
            gToolPath = value;
    }
    if (!namesSet)
        damage = kPointerFileNamesNoSet;
    return 1;
}

// Rewrites a damaged pointer file so that it names the default set. What was read before the
// damage is kept where possible: the switches stay as they are when the default set exists, and a
// tool path is replaced only when empty. The message comes last, once the new file has been
// written.
void RepairPreferenceINI(const std::string& folder, const std::string& damage) {
    const std::string set = defaultSetPath(folder);
    std::error_code ec;
    // Tested before the set is created, since afterwards it could no longer be told whether the
    // switches have to be reset.
    if (!std::filesystem::exists(set, ec)) {
        // As for a set that is missing: the default set, with both switches on.
        CreatePreferenceFileTXT(folder);
        gAutoLoad = 1;
        gAutoSave = 1;
        gDragDropType = kDefaultDragDropType;
    }
    // Has to come before writePointerFile, which writes this global as the FILE line.
    gPrefSetPath = set;
    if (gToolPath.empty())
        gToolPath = defaultToolPath();
    // A pointer file that cannot be written (no regular file: a FIFO, a folder) is told by the
    // writer's message, and then only by it.
    if (!writePointerFile(folder, "[Trevalon Preference File]", gAutoLoad, gAutoSave, gDragDropType))
        return;
    // The rewritten file keeps the permissions of the one it replaced; one its owner could not
    // read would be found damaged again at every start, so its owner may read and write it.
    std::filesystem::permissions(pointerFilePath(folder),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add, ec);
    // Reached only after a successful write, so the user sees either this message or the writer's
    // error, not both.
    ui::messagePopup(kPointerFileRepairedTitle,
                     pointerFileRepairedText(pointerFilePath(folder), damage, set));
}

// Adds the full stop after damage itself, so the reason is passed without one.
std::string pointerFileRepairedText(const std::string& pointerFile, const std::string& damage,
                                    const std::string& set) {
    return "The preference file " + pointerFile + " was damaged and has been rewritten.\n" + damage +
           ".\nThe preferences are read from " + set + ".";
}

// Points the program back at the default set and tool, then writes the pointer file with the
// switches as they stand. An earlier choice of set or tool is lost, both in the globals and in the
// file.
void CreatePreferenceINI(const std::string& folder) {
    gPrefSetPath = defaultSetPath(folder);
    gToolPath = defaultToolPath();
    writePointerFile(folder, "[Trevalon Preference File]", gAutoLoad, gAutoSave, gDragDropType);
}

// Unlike CreatePreferenceINI this leaves the paths alone, so the set and tool now in use are what
// the file records. Returns 1 when written, and 0 after the user has been told of the failure.
int writePreferenceIni(const std::string& folder) {
    return writePointerFile(folder, "[Trevalon Preference File]", gAutoLoad, gAutoSave, gDragDropType) ? 1
                                                                                                       : 0;
}

void CreatePreferenceFileTXT(const std::string& folder) {
    // A set that is there is the user's, and only a save the user asks for replaces it.
    std::error_code ec;
    if (std::filesystem::exists(defaultSetPath(folder), ec))
        return;
    // Made only after the check above, so an existing set causes no change on disk.
    ensureFolder(folder);
    // These values are literals, not the globals, so a new default set does not depend on what the
    // running program has changed.
    std::vector<std::string> lines{
        kSetFirstLine,    kDefaultSetWarningLine, "COLOR=16711680", "LINESTYLE=0",
        "LINETHICK=1",    "BGCOLOR=16777215",     "ZOOMPAN=1",      "PREVIEW=1",
        "GRID=0",         "ADDCURSOR=0",          "CHECKFFT=0",     "DISABLERIGHTZOOM=0",
        "PROCESSORVEX=0", "THRASHWINDOW=0",       "DOMASSRANGE=0",  "LEFTRANGE=0.0",
        "RIGHTRANGE=0.0", "TEXTFONT=0",           "TEXTSIZE=3",     "PEAKMZ=5",
        "PEAKABUN=1",
    };
    // The start-up limits, written pair by pair (set 1, then set 2, per key); the mass
    // accuracy as its shortest text ("10").
    ElementLimitSet defaults;
    // Both sets get the same start-up value, taken from a freshly made ElementLimitSet, not from
    // gElementLimits1 or gElementLimits2. The pairs stand next to each other, as CARBONMAX1 then
    // CARBONMAX2; the loader finds each line by its key, so this order does not matter to it.
    for (const LimitKeyName& k : kLimitKeys) {
        const std::string value = k.key == LimitKey::MassAccuracy
                                      ? os::formatC("%g", defaults.massAccuracy)
                                      : std::to_string(*limitInt(defaults, k.key));
        lines.push_back(std::string(k.name) + "1=" + value);
        if (k.key == LimitKey::Sulfur)
            lines.push_back(std::string(k.name) + "2= " + value);
        else
            lines.push_back(std::string(k.name) + "2=" + value);
    }
    lines.push_back("DECIMALSMZ=7");
    lines.push_back("DECIMALSFREQ=6");
    lines.push_back("DECIMALSERR=4");
    lines.push_back("DECIMALSABUN=3");
    writeReported(defaultSetPath(folder), lines);
}

// Applies a set file to the globals and returns 1, or shows a message and returns 0 with no
// setting changed. Keys the file lacks keep their present values, so a file with only the first
// line loads successfully and changes nothing.
int LoadPreferenceFileTXT(const std::string& path) {
    std::vector<std::string> lines;
    if (!settings::readLines(path, lines)) {
        ui::messagePopup("ERROR!", "Sorry! Trevalon preference file not found.");
        return 0;
    }
    // The emptiness test has to stand first, because lines[0] does not exist in an empty file.
    if (lines.empty() || lines[0] != kSetFirstLine) {
        ui::messagePopup("Invalid File", "Sorry! Invalid preference file.");
        ui::setWaitCursor(false);
        return 0;
    }
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::string key;
        std::string value;
        if (!settings::splitLine(lines[i], key, value))
            continue;
        applySetKey(key, value);
        // The previous values are brought level with the current ones after each accepted line, so
        // a later comparison of the two finds no difference left over from the load.
        gPrevTraceColor = gTraceColor;
        gPrevTraceStyle = gTraceStyle;
        gPrevTraceThickness = gTraceThickness;
        gPrevPlotBgColor = gPlotBgColor;
        gPrevGridOn = gGridOn;
    }
    return 1;
}

// Writes the current globals as a complete set, replacing what the file held. Returns 1 when
// written and 0 after a reported failure. The path is the caller's, and its folder is not created
// here.
int SavePreferenceTXT(const std::string& path) {
    std::vector<std::string> lines{
        kSetFirstLine,
        kWarningLine,
        keyLine("COLOR", gTraceColor),
        keyLine("LINESTYLE", gTraceStyle),
        keyLine("LINETHICK", gTraceThickness),
        keyLine("BGCOLOR", gPlotBgColor),
        keyLine("ZOOMPAN", gZoomPan),
        keyLine("PREVIEW", gPreview),
        keyLine("GRID", gGridOn),
        keyLine("ADDCURSOR", gAddCursor),
        keyLine("CHECKFFT", gCheckFft),
        keyLine("DISABLERIGHTZOOM", gDisableRightZoom),
        keyLine("PROCESSORVEX", gProcessOrvexAuto),
        keyLine("THRASHWINDOW", gThrashWindow),
        keyLine("DOMASSRANGE", gDoMassRange),
        keyLine("LEFTRANGE", gMassRangeLeft),
        keyLine("RIGHTRANGE", gMassRangeRight),
        keyLine("TEXTFONT", gTextFontIndex),
        keyLine("TEXTSIZE", gTextSizeIndex),
        keyLine("PEAKMZ", gDecimalsMz),
        keyLine("PEAKABUN", gDecimalsAbun),
    };
    // All keys of set 1 come before those of set 2, unlike the pairs in a new default set; both
    // layouts load alike.
    for (const LimitKeyName& k : kLimitKeys)
        lines.push_back(limitLine(gElementLimits1, k, '1'));
    for (const LimitKeyName& k : kLimitKeys)
        lines.push_back(limitLine(gElementLimits2, k, '2'));
    // PEAKMZ and PEAKABUN above carry the same two numbers, but loading takes the decimals only
    // from these DECIMALS lines.
    lines.push_back(keyLine("DECIMALSMZ", gDecimalsMz));
    lines.push_back(keyLine("DECIMALSFREQ", gDecimalsFreq));
    lines.push_back(keyLine("DECIMALSERR", gDecimalsErr));
    lines.push_back(keyLine("DECIMALSABUN", gDecimalsAbun));
    return writeReported(path, lines) ? 1 : 0;
}
