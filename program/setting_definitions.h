#pragma once
// The definitions of the values a user can set: the controls of the panels that configure
// processing, peak search, calibration, the Kendrick and petroleomics analyses, deconvolution
// and the batch runs, and the keys of roroziri.ini, preference.ini and the preference sets.
//
// Each definition is the one place that says what a setting is: its name, its type, its start
// value, its valid range, its meaning, where the program keeps it (a global of program/ or of
// an options struct, or only the panel) and which control shows it. Each start value is written
// once: a number an engine's options (<subsystem>_options.h: a kDefault... constant or an
// options struct's start value) or a state header already holds is taken from there by name;
// a number nothing else holds (a value the panel alone keeps) is written here.
//
// Who uses them:
// - loadSettingPanel() loads a panel and gives each defined control its start value and range
//   (the panel resources hold the same values; a test compares the two, so that neither drifts).
// - The settings readers (program_settings.cpp, preference_files.cpp) pass every value they read
//   for a defined key through admitSettingValue(), which clamps it, refuses it or reads it as
//   the default, as the definition says.
// - The tests check that every value-carrying control of those panels has a definition or is
//   listed as a read-out, and that program state, reset, holds every definition's start value.
//
// User-interface thread only (loadSettingPanel); the table itself is constant.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

enum class SettingType {
    Int,    // a whole number (numeric control of int data, integer key)
    Double, // a decimal number
    Switch, // 0 or 1 (check box, toggle, binary switch, an on/off key)
    Choice, // one of the values of a ring
    Text,   // a text (a string control, a path key)
};

// What a reader does with a value outside the valid range.
enum class OutOfRange {
    Keep,          // no range is enforced: the value is taken as read (the range, if any, is the control's)
    Clamp,         // the value is brought to the nearer end of the range
    Refuse,        // the value is not taken: the setting keeps the value it had
    ReadAsDefault, // the value is read as the definition's default
};

// The global of program state that keeps a setting (the one `storage` names), for the check
// that the state starts at the definition's start value; none when the panel, a file or an
// options struct alone holds the value.
using SettingState = std::variant<std::monostate, int*, float*, double*, std::string*>;

// The control that shows a setting; resource empty when no control does.
struct SettingControl {
    std::string_view resource; // "roroziri.uir"
    int panel = 0;             // panel constant of the resource (PROCESS)
    int control = 0;           // control constant (PROCESS_TRUNCATE)
};

struct SettingDefinition {
    std::string_view name; // "Processing Options: Truncations", the label a user reads
    SettingType type = SettingType::Int;
    // Start value: the number (for Choice the ring item's value, for Switch 0 or 1); for Text
    // the text below.
    double defaultValue = 0.0;
    std::string_view defaultText;
    // Valid range; minValue >= maxValue: no range.
    double minValue = 0.0;
    double maxValue = 0.0;
    // The values of a Choice, in the ring's order.
    std::span<const double> choices;
    OutOfRange outOfRange = OutOfRange::Keep;
    std::string_view meaning;
    // Where the program keeps the value: a global (with its header), an options field, or
    // "the panel" when the commands read the control each time.
    std::string_view storage;
    SettingState state;
    // The key of a settings file ("roroziri.ini: HIGHMASS"), empty when none.
    std::string_view fileKey;
    SettingControl control;

    bool hasRange() const { return minValue < maxValue; }
};

// Every definition, panel settings first (by resource and panel), then the file keys.
std::span<const SettingDefinition> settingDefinitions();

// The definition of the control, nullptr when the control shows no defined setting.
const SettingDefinition* findSettingOfControl(std::string_view resource, int panel, int control);

// The definition of a key of a settings file, as fileKey holds it ("preference set: LINETHICK"),
// nullptr when the key has none.
const SettingDefinition* findSettingOfKey(std::string_view fileKey);

// The start value of the setting that control of panel (of resource) shows, for a reader that
// falls back on it when the control cannot be read; fallback when the control shows no defined
// setting.
double settingStartValue(std::string_view resource, int panel, int control, double fallback);

// The value a reader keeps for value read for the setting: value itself inside the range (or
// when the definition enforces none), otherwise clamped, the default, or nothing (refused: the
// setting keeps what it had), as the definition says.
std::optional<double> admitSettingValue(const SettingDefinition& definition, double value);
std::optional<int> admitSettingValue(const SettingDefinition& definition, int value);

// The value a settings reader sets for a value read under fileKey: admitSettingValue() of the
// key's definition, current when the definition refuses the value, value itself when the key
// has no definition.
int admitKeyValue(std::string_view fileKey, int value, int current);
double admitKeyValue(std::string_view fileKey, double value, double current);

// Loads panel panelId of resource as ui::loadPanel does, then gives each control of it that
// shows a defined setting the definition's range and start value. Returns the handle or the
// load's negative status.
int loadSettingPanel(int parentPanel, std::string_view resource, int panelId);

// Gives the defined controls of a loaded panel their ranges and start values.
void applySettingDefinitions(int panel, std::string_view resource, int panelId);
