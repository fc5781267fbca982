#pragma once
// The formula subsystem's state: where the single-peak formula calculator opens, and what the
// last Kendrick analysis and series formula assignment left for the commands that follow
// them. Each global starts at
// its start-up value (formula/formula_options.h); applyFormulaDefaults() puts them all back
// (start-up, test fixtures). The two calculators' panel handles are kept with the
// program's other panel handles.
//
// The formula engines read and write none of these: they return their series tables,
// ranking and tolerance, and the commands (formula/commands/) store them here.
#include <cstdint>
#include <vector>

#include "formula/formula_options.h"

struct KendrickGroupRank; // formula/hit_assignment.h

// ---------------------------------------------------------------- state

// Where the single-peak calculator (MOLECALUNO) is placed when it is opened, in pixels. Read
// by every opener of the calculator (formula/commands: the calculator panels, the hit
// assignment and the Kendrick commands); written by the calculator's panel callback when the
// user moves its window, so that the next opening comes back there, and by start-up.
extern int gFormulaSinglePanelTop;
extern int gFormulaSinglePanelLeft;

// Kendrick series tables of the spectrum analysed last (formula/kendrick.h): entry j of
// a start table is the index of the first record of series j in the sorted block, the last
// entry the index of the block's last record; an empty block has {0, -1}. The counts are
// the numbers of series of the blocks. Written by the commands from each Kendrick analysis.
extern std::vector<std::int32_t> gKendrickEvenSeriesStart;
extern std::vector<std::int32_t> gKendrickOddSeriesStart;
extern std::int32_t gKendrickEvenSeriesCount;
extern std::int32_t gKendrickOddSeriesCount;

// The largest DBE a formula search assigned since the Kendrick analysis last set it to 0.
extern int gMaxDbe;

// The ranking of the CH2 series built by the last ordinary series formula assignment
// (formula/series_assignment.h), in ranking order; empty when there is none. Written by
// the series assignment commands; it indexes the record's Kendrick blocks: dropped
// (dropKendrickRanking) by the commands with every Kendrick analysis (runKendrickAnalysis
// of formula/commands/kendrick_commands.h) and whenever the Kendrick arrays are released.
extern std::vector<KendrickGroupRank> gKendrickRanking;
// Drops gKendrickRanking (a new Kendrick analysis, the Kendrick arrays released).
void dropKendrickRanking();
// Tolerance in ppm of the last series formula assignment. Written by the series
// assignment commands.
extern double gFormulaTolerancePpm;
// Limits of the heteroatom class filter (formula/class_filter.h). Written by the body-filter
// panel's callbacks (formula/commands/body_filter_commands.h); read by whoever filters classes.
extern BodyFilterLimits gBodyFilter;

// ---------------------------------------------------------------- defaults

// Puts every global of this header to its start-up value.
void applyFormulaDefaults();
