#pragma once
// The peak-search settings: the state of the peak subsystem, one value per setting, each
// starting at its start-up value (peaks/peaks_options.h), and the options of the pickers
// built from them. applyPeaksDefaults() puts every setting back (start-up, test fixtures).
//
// The settings are plain variables of the user-interface thread. The Peak Search Options
// panel (peaks/commands/peak_search_options.h) writes them as the user changes its controls
// and shows them; every picker behind Find Peaks builds its options from them through
// thresholdSearchOptionsFromSettings(), never from the panel. The engines take those options
// as arguments and read no setting; a search's result writes none. A batch worker builds its
// options on the user-interface thread before it starts, never from here.
#include <vector>

#include "peaks/exclude_notches.h"
#include "peaks/peaks_options.h"

// ---------------------------------------------------------------- settings

// Low and high m/z of the search window (either order): ANALYZE_FPSTART, ANALYZE_FPEND.
// Written by the options panel (the controls, the snap button, the full-width switch) and by
// the Find Peak Options and Find Peaks commands where they fit the range to the spectrum;
// read by the pickers' options, by checkExcludeNotches and by the quick calibration.
extern float gPeakSearchStart;
extern float gPeakSearchEnd;
// 0 until a range was chosen for a search: by a search button, the snap button, the Find
// Peak Options command or a Find Peaks run. While it is 0 Find Peaks runs the New PeakPick
// first. Written by those; read by Find Peaks.
extern int gPeakSearchRangeChosen;
// Minimum candidate width in data points (ANALYZE_FPMINWIDTH). Written by the options
// panel; read by the pickers' options.
extern float gPeakMinWidth;
// Abundance search: an apex must exceed gPeakRelThreshold (ANALYZE_FPRELTHRESD), a
// candidate's rise must reach gPeakNoiseThreshold (ANALYZE_FPNOISETHRESD); with gPeakRelative
// (ANALYZE_FPRELATIVE) 1 both are percent of the region's maximum. Written by the options
// panel and by the commands that set thresholds from the noise; read by the pickers' options.
extern float gPeakRelThreshold;
extern float gPeakNoiseThreshold;
extern int gPeakRelative;
// S/N search: the S/N an apex must reach (ANALYZE_SNRATIO), and the S/N a candidate's rise
// must reach (ANALYZE_SHOULTHRESD; also the rise threshold of an abundance search that
// estimates the noise). Written by the options panel; read by the threshold search's options.
extern float gPeakSnRatioThreshold;
extern float gShoulderThreshold;
// m/z width of the window in which the noise is estimated (ANALYZE_SNWIDTH). Written by the
// options panel (also by its full-width switch, which shows it); read by the threshold
// search's options.
extern float gPeakSnWidth;
// 1: one noise estimate over each whole region (ANALYZE_FULLWIDTH). Written by the options
// panel; read by the threshold search's options.
extern int gPeakSnFullWidth;
// 1: the exclude notches are left out of the search (ANALYZE_USEEXCLUDE), and the notches:
// the first ANALYZE_NOTCHNUM rows of ANALYZE_TABLE that the table has, in table order.
// Written by the options panel (its check box, count and table, and the search buttons,
// which order the rows); read by the pickers' options.
extern int gPeakUseExclude;
extern std::vector<ExcludeNotch> gPeakExcludeNotches;
// 1 after a search by S/N ratio, 0 after one by abundance. Written by the search buttons;
// read by the threshold search's options.
extern int gPeakSearchBySn;
// Timer seconds when the last search started and ended. Written by the search buttons and
// the New PeakPick button (start), by Find Peaks as its own search starts (so that its
// report tells the time of that search, not the time since a button was pressed), and by
// the commands that report a search (end); read by those reports.
extern double gPeakSearchStartTime;
extern double gPeakSearchEndTime;
// The y maximum used as the 100 % reference when no spectrum window is current. Written
// at start-up; read by referenceMaximum.
extern float gNoWindowMaxAbundance;

// Gives every setting above its start-up value.
void resetPeakSearchSettings();
// The peak subsystem's defaults, as start-up and the test fixtures apply them: every
// setting above (resetPeakSearchSettings()).
void applyPeaksDefaults();

// ---------------------------------------------------------------- options of the pickers

// The options of a threshold search from the settings above, the notches included when
// gPeakUseExclude is set. Every picker behind Find Peaks builds its options through it.
ThresholdSearchOptions thresholdSearchOptionsFromSettings();
// The options of a New PeakPick from the same settings (thresholdSearchOptionsFromSettings):
// the range, the two thresholds as they stand, the width and the notches; simpleFinder picks
// the simple three-point finder.
PeakPickOptions peakPickOptionsFromSettings(bool simpleFinder);
