#pragma once
// The element limits travelling between the preference pages PETROUP1 / PETROUP2 and the two
// formula calculators, MOLECAL (gFormulaPanel) and MOLECALUNO (gFormulaSinglePanel).
//
// Preference set 1 (page PETROUP1) belongs to MOLECAL, set 2 (page PETROUP2) to MOLECALUNO.
// Values travel: set -> pages (applyElementLimitsToPages, at start-up) -> a calculator when
// it is opened (UseElementsPreferences) -> its page before a calculation and on Exit when
// "Save panel settings" is on (SetElementsPreferences).
//
// Everything runs on the user-interface thread.

// The panel's element limits into its preference page: MOLECAL into PETROUP1 (carbon to
// polarity), MOLECALUNO into PETROUP2 (the same plus "Processed" and the processed tabs
// switch). Returns 0; -9 for a negative handle; -10 for MOLECALUNO without PETROUP2; -11
// for MOLECAL without PETROUP1. Any other panel: nothing, 0.
int SetElementsPreferences(int panel);
// The pages into the calculators: PETROUP1 into gFormulaPanel when seriesPanel is not
// negative, PETROUP2 (with "Processed" and the switch) into gFormulaSinglePanel when
// singlePanel is not negative. Returns -11 when both are negative (nothing copied), else 0.
int SetElementsPreferences2(int seriesPanel, int singlePanel);
// A page into a freshly loaded panel: PETROUP1 into MOLECAL, PETROUP2 (with the switch,
// without "Processed") into MOLECALUNO; for ANALYZE the decimal places of PEAKPREF. Any
// other panel: nothing. Returns 0.
int UseElementsPreferences(int panel);
// The element limits of the preference set (gElementLimits1 / gElementLimits2) onto the
// pages PETROUP1 and PETROUP2: every control of the table, as the preference dialog is
// filled at start-up. A page that is not loaded is skipped.
void applyElementLimitsToPages();
