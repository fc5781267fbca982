#pragma once
// The searches of the two formula calculators as panel commands.
//
// The series calculator MOLECAL ("Formula Calculator.uir", handle gFormulaPanel) drives
// find_masses: the best formula of one Kendrick peak, written into the peak and its CH2
// series. The single-peak calculator MOLECALUNO ("Formula Calculator2.uir", handle
// gFormulaSinglePanel) drives find_masses_single: every candidate of one m/z listed in
// MOLECALUNO_FORMULA, or the candidate the analyst picked assigned to a Kendrick peak.
//
// Both read their panel afresh at every call into the search settings of
// formula/formula_search.h, ask the 1 Da question before the search runs, and hand the
// chosen composition to assign_single_hit (formula/hit_assignment.h).
//
// Everything runs on the user-interface thread.
#include <cstdint>
#include <string>
#include <vector>

#include "formula/formula_search.h"
#include "formula/hit_assignment.h"
#include "spectrum/spectrum_record.h"

// The largest "Max DBE" of the calculations since the last Kendrick analysis: every
// single-peak calculation raises it to its panel's value.

// ---------------------------------------------------------------- panel values

// The search settings as the series calculator panel shows them now (MOLECAL_...).
FormulaSearchSettings readSeriesCalculatorSettings(int panel);
// The search settings as the single-peak calculator panel shows them now (MOLECALUNO_...).
FormulaSearchSettings readSinglePeakCalculatorSettings(int panel);

// ---------------------------------------------------------------- the searches

// Formula of the Kendrick peak index of the even (arraySelector 0) or odd array of record,
// measured at mz, within ppm, with the limits of MOLECAL. The maxima of user elements 1 and
// 2 are capped at userCap1 and userCap2; positive is the value of MOLECAL_POS (oxygen then
// counts as a heteroatom); a non-zero topDownOverride switches "Isotope assigned top down
// only" off for this search. The outcome goes to assign_single_hit exactly once: one hit
// (confidence 100, label code 1), several (50, code 100) or none ("No Hit", 0, code 0).
// Returns the number of hits, or -1 when the user quits at the 1 Da question or there is
// nothing to search (MOLECAL not loaded, index outside the array); then nothing is written.
int find_masses(double mz, int index, double ppm, int arraySelector, int userCap1, int userCap2, int positive,
                int topDownOverride, SpectrumRecord& record);

// The assignment of find_masses for a search already made: result is searchBestFormula with
// MOLECAL's limits as they stand on the same m/z, index, tolerance, caps and flags (a series
// pass searches its members ahead on the pool). Written exactly as find_masses writes its
// own search; no 1 Da question (nothing is searched ahead whose tolerance reaches 1 Da).
// Returns the number of hits, or -1 with nothing written when MOLECAL is not loaded or index
// lies outside the array.
int assignSeriesSearchResult(FormulaSearchResult result, int index, double ppm, int arraySelector,
                             int userCap1, int userCap2, int positive, SpectrumRecord& record);

// The single-peak search on the limits of MOLECALUNO. With position -1 every accepted
// candidate is appended to MOLECALUNO_FORMULA (sorted by absolute ppm error when "Sort" is
// on). With position 0 or more nothing is listed: the candidate at that position is
// assigned to record index of the even (arraySelector 0) or odd array, its label code
// chosen from lineCount (the lines the list had when the position was chosen), and
// MOLECALUNO_THEORMASS shows its mass; a position beyond the candidates assigns nothing.
// Without any candidate the list gets the line "No Hit". unused is not read. Returns the
// number of accepted candidates, or -1 when the user quits at the 1 Da question or
// MOLECALUNO is not loaded.
int find_masses_single(double mz, double ppm, int userCap1, int userCap2, int positive, int position,
                       int arraySelector, int index, int lineCount, double unused, SpectrumRecord& record);

// The masses of one formula calculation for the Kendrick quick calibration: the eight
// element masses of the element table, MOLECAL_USER_MASS_1 to _6 and the electron mass.
// Returns 0; -1 with the table unchanged when MOLECAL is not loaded.
int FillInMasslist(FormulaMassTable& table);

// ---------------------------------------------------------------- the single-peak list

// The text of one line of MOLECALUNO_FORMULA: the signed ppm error (4 decimals), the class
// text, the element list and the DBE (6 decimals) at the list's column codes, and one
// trailing blank.
std::string singleFormulaLine(const FormulaHit& hit, double ppmError);

// Appends one candidate to MOLECALUNO_FORMULA with its absolute ppm error as value.
// Returns 0, or -1 when the calculator is not loaded.
int WriteFormulatoPanel(const FormulaHit& hit, double ppmError);

// Sorts MOLECALUNO_FORMULA by the lines' values (ascending absolute ppm error); each line's
// value becomes its position before the sort. A single line keeps its place and gets value
// 0. Returns 1 when the list had exactly one line, else 0.
int SortSingleFormCalc();

// Makes the line of the candidate the search scores best (bestScoredCandidate of the
// candidates of MOLECALUNO_MZ with the calculator's values) the current line of
// MOLECALUNO_FORMULA, whatever order the list is shown in: with "Sort" on the line whose
// value is that candidate's position, else the line at that position. The list keeps its
// order. Returns the line made current, -1 when none (calculator not loaded, no candidate,
// a tolerance that would raise the 1 Da question).
int selectPreferredCandidate();

// Makes the line of the candidate at position (enumeration order of the single-peak search)
// the current line of MOLECALUNO_FORMULA, as selectPreferredCandidate does for the one it
// finds. Returns the line, -1 when none.
int selectCandidateLine(std::int32_t position);

// The 1 Da question of the single-peak search for mz and ppm: asked only when the tolerance
// reaches 1 Da (formulaToleranceNeedsWarning); on "No" the slow-technique message follows.
// Returns false when the user quits.
bool singlePeakToleranceAccepted(double mz, double ppm);

// Lists candidates of a single-peak search already made (searchAllFormulas, enumeration
// order) in MOLECALUNO_FORMULA as find_masses_single lists its own: each appended, sorted
// when "Sort" is on, or the line "No Hit" without any. Returns the number of candidates, or
// -1 when the calculator is not loaded.
int listSinglePeakCandidates(const std::vector<FormulaCandidate>& candidates);

// ---------------------------------------------------------------- callbacks

// MOLECALUNO_CALC_FORM ("__Calculate Formula"), on a commit event: calculateSingleFormula.
// Returns 0.
int calc_form_single(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
// What the button does (and the Kendrick and no-hit commands that open the calculator on a
// mass): lists the candidates of MOLECALUNO_MZ of the calculator in gFormulaSinglePanel and
// shows the buttons that act on the list. Nothing while the calculator is not loaded.
void calculateSingleFormula();

// Binds calc_form_single by name.
void registerFormulaCalculatorCallbacks();
