#pragma once
// The peak-search settings: the state of the peak subsystem, each setting starting at its
// start-up value (peaks/peaks_options.h), and the options of a threshold search built from
// them. applyPeaksDefaults() puts every setting back (start-up, test fixtures).
//
// The settings are plain variables of the user-interface thread. The commands
// (peaks/commands/) write them from the Peak Search Options panel and read them to build
// the options of a search; the engines take those options as arguments and read no
// setting. A batch worker builds its options on the user-interface thread before it
// starts, never from here.
#include "peaks/peaks_options.h"

// ---------------------------------------------------------------- settings

// Low and high m/z of the search window (either order). Written by AnalyzeCallback (both
// search buttons and the full-width switch), by its snap button, and by the Find Peak
// Options and Find Peaks menu commands while no range was chosen; read by the threshold
// search's options, by checkExcludeNotches and by the header of the peak-list file.
extern float gPeakSearchStart;
extern float gPeakSearchEnd;
// Minimum candidate width in data points. Written by both search buttons; read by the
// threshold search's options and by NewTrevPeakPick2 / NewTrevPeakPickSN.
extern float gPeakMinWidth;
// Abundance search: an apex must exceed gPeakRelThreshold, a candidate's rise must reach
// gPeakNoiseThreshold; with gPeakRelative 1 both are percent of the region's maximum.
// Written by the abundance search button; read by the threshold search's options.
extern float gPeakRelThreshold;
extern float gPeakNoiseThreshold;
extern int gPeakRelative;
// S/N search: the S/N an apex must reach, and the S/N a candidate's rise must reach (also
// the rise threshold of an abundance search that estimates the noise). Written by the S/N
// search button; read by the threshold search's options.
extern float gPeakSnRatioThreshold;
extern float gShoulderThreshold;
// m/z width of the window in which the noise is estimated. Written by both search
// buttons and the full-width switch (which shows it); read by the threshold search's options.
extern float gPeakSnWidth;
// 1: one noise estimate over each whole region. Written by the full-width switch, and set
// by FindPeaksReborn when the record gives its own noise; read by the threshold search's
// options.
extern int gPeakSnFullWidth;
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

// ---------------------------------------------------------------- options of a search

// The options of the settings above, without notches (they come from the options panel).
ThresholdSearchOptions thresholdSearchOptionsFromSettings();
