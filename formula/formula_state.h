#pragma once
// The formula subsystem's state: where the single-peak formula calculator opens and two
// switches of the calculator that start-up sets. Each global starts at the default
// written beside it; applyFormulaDefaults() puts them all back (start-up, test fixtures).
// The two calculators' panel handles are kept with the program's other panel handles.
#include <cstdint>
#include <vector>

struct KendrickGroupRank; // formula/hit_assignment.h

// ---------------------------------------------------------------- start-up values

inline constexpr int kDefaultFormulaSinglePanelTop = 60;   // pixels from the top of the screen
inline constexpr int kDefaultFormulaSinglePanelLeft = 100; // pixels from the left of the screen
inline constexpr int kDefaultFormulaDebug = 0;
inline constexpr int kDefaultFormulaCopyUpperMass = 0;

// ---------------------------------------------------------------- state

// The calculators are not part of this build yet: start-up and the test fixtures are the
// only writers so far.
//
// Where the single-peak calculator (MOLECALUNO) is placed when it is opened, in pixels.
// To be read by every opener of the calculator, and written by the calculator's panel
// callback when the user moves its window, so that the next opening comes back there.
extern int gFormulaSinglePanelTop;
extern int gFormulaSinglePanelLeft;
// Two switches of the formula calculator, 0 (off) at start-up; the calculator code that
// reads them is not part of this build yet.
extern int gFormulaDebug;
extern int gFormulaCopyUpperMass;

// Kendrick series tables of the spectrum analysed last (formula/kendrick.h): entry j of
// a start table is the index of the first record of series j in the sorted block, the last
// entry the index of the block's last record; an empty block has {0, -1}. The counts are
// the numbers of series of the blocks. Written by each Kendrick analysis.
extern std::vector<std::int32_t> gKendrickEvenSeriesStart;
extern std::vector<std::int32_t> gKendrickOddSeriesStart;
extern std::int32_t gKendrickEvenSeriesCount;
extern std::int32_t gKendrickOddSeriesCount;

// The largest DBE a formula search assigned since the Kendrick analysis last set it to 0.
extern int gMaxDbe;
inline constexpr int kDefaultMaxDbe = 0;

// The ranking of the CH2 series built by the last ordinary series formula assignment
// (formula/series_assignment.h), in ranking order; empty when there is none. It indexes
// the record's Kendrick blocks: dropped (dropKendrickRanking) by every Kendrick analysis
// and whenever the Kendrick arrays are released.
extern std::vector<KendrickGroupRank> gKendrickRanking;
// Drops gKendrickRanking (a new Kendrick analysis, the Kendrick arrays released).
void dropKendrickRanking();
// Tolerance in ppm of the last series formula assignment.
extern double gFormulaTolerancePpm;
inline constexpr double kDefaultFormulaTolerancePpm = 1.0;

// ---------------------------------------------------------------- defaults

// Puts every global of this header to its start-up value.
void applyFormulaDefaults();
