#pragma once
// The callbacks of two panels that no resource of the program holds: the isotope pattern
// viewer's close (QuitCallback) and the heteroatom body filter (Body_callback,
// Vanadium_callback, Nickel_callback). They are registered by name so that a panel naming
// them binds them; the body filter keeps its limits in gBodyFilter (program/formula_state.h),
// which the class filter (formula/class_filter.h) takes as its limits.

// Controls of the body-filter panel, in the order of its resource: three numeric limits
// (integers) and two toggles.
inline constexpr int kBodyFilterNitrogen = 2;
inline constexpr int kBodyFilterOxygen = 3;
inline constexpr int kBodyFilterSulfur = 4;
inline constexpr int kBodyFilterVanadium = 5;
inline constexpr int kBodyFilterNickel = 6;

// Panel callback of the isotope pattern viewer: on a close event discards the panel and
// ends the program's event loop (code 0). Returns 0.
int QuitCallback(int panel, int event, void* callbackData, int eventData1, int eventData2);

// Reads the body-filter panel's three limits and two switches into gBodyFilter. A control
// that cannot be read (no such panel or control) leaves its value as it was; a negative
// limit is taken as 0. Returns 0.
int BodyFilterSetup(int panel);

// Callback of the three limits: on commit, BodyFilterSetup on its panel. Returns 0.
int Body_callback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
// Callbacks of the two switches: on commit, the switch takes the control's value (non-zero:
// classes holding vanadium, nickel pass). Returns 0.
int Vanadium_callback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int Nickel_callback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

void registerIsotopeFilterCallbacks();
