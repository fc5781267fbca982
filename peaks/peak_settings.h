#pragma once
// The peak-search settings: the state of the peak subsystem, each setting with its
// start-up value written once here, and the options of a threshold search built from them.
// applyPeaksDefaults() puts every setting back (start-up, test fixtures).
//
// The settings are plain variables of the user-interface thread. The commands
// (peaks/commands/) write them from the Peak Search Options panel and read them to build
// the options of a search; the engines take those options as arguments and read no
// setting, except FindTrevPeakIndexesOldAndNew and FindTrevPeakIndexes2, whose signatures
// have no options and which read gPeakMinWidth. A batch worker builds its options on the
// user-interface thread before it starts, never from here.
#include <vector>

#include "peaks/exclude_notches.h"

// ---------------------------------------------------------------- start-up values

inline constexpr float kDefaultPeakSearchStart = 0.0f;
inline constexpr float kDefaultPeakSearchEnd = 0.0f;
inline constexpr float kDefaultPeakMinWidth = 3.0f;
inline constexpr float kDefaultPeakRelThreshold = 20.0f;
inline constexpr float kDefaultPeakNoiseThreshold = 5.0f;
inline constexpr int kDefaultPeakRelative = 0;
inline constexpr float kDefaultPeakSnRatioThreshold = 0.0f;
inline constexpr float kDefaultPeakSnWidth = 5.0f;
inline constexpr float kDefaultShoulderThreshold = 2.0f;
inline constexpr int kDefaultPeakSnFullWidth = 0;
inline constexpr int kDefaultPeakSearchBySn = 0;
inline constexpr float kDefaultNoWindowMaxAbundance = -1.0f;
inline constexpr double kDefaultPeakSearchTime = 0.0; // gPeakSearchStartTime, gPeakSearchEndTime

// Value below which gPeakSearchStart (and gPeakSearchEnd) counts as never set.
inline constexpr float kPeakSearchStartUnset = 1e-8f;

// ---------------------------------------------------------------- settings

// Low and high m/z of the search window (either order). Written by AnalyzeCallback (both
// search buttons and the full-width switch), by its snap button, and by the Find Peak
// Options and Find Peaks menu commands while no range was chosen; read by the threshold
// search's options, by checkExcludeNotches and by the header of the peak-list file.
extern float gPeakSearchStart;
extern float gPeakSearchEnd;
// Minimum candidate width in data points. Written by both search buttons; read by the
// threshold search's options, by NewTrevPeakPick2 / NewTrevPeakPickSN and by
// FindTrevPeakIndexesOldAndNew and FindTrevPeakIndexes2.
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

// Everything a threshold search (searchPeaksByThresholds) reads, by value: a batch worker
// runs the search on its own copy. Each member starts at the start-up value of its setting.
struct ThresholdSearchOptions {
    double startMz = kDefaultPeakSearchStart; // search range, either order
    double endMz = kDefaultPeakSearchEnd;
    double minWidth = kDefaultPeakMinWidth;               // minimum candidate width, points
    bool bySn = kDefaultPeakSearchBySn != 0;              // thresholds from S/N instead of abundance
    double peakThreshold = kDefaultPeakRelThreshold;      // abundance search: apex threshold
    double noiseThreshold = kDefaultPeakNoiseThreshold;   // abundance search: rise threshold
    bool relative = kDefaultPeakRelative != 0;            // both in percent of the region's maximum
    double snRatio = kDefaultPeakSnRatioThreshold;        // S/N search: apex S/N
    double shoulderThreshold = kDefaultShoulderThreshold; // rise S/N when the noise is estimated
    double snWidth = kDefaultPeakSnWidth;                 // m/z width of a noise estimate
    bool snFullWidth = kDefaultPeakSnFullWidth != 0;      // one estimate over each whole region
    std::vector<ExcludeNotch> notches;                    // left out of the range (none: the whole range)
    // The earlier form of the search (FindPeaks): on a spectrum whose frequency falls as
    // the point rises (detect mode 3) the points of each region are swapped, so that the
    // region is searched instead of refused. Set by the caller, never by the settings.
    bool swapReversedRegions = false;
};

// The options of the settings above, without notches (they come from the options panel).
ThresholdSearchOptions thresholdSearchOptionsFromSettings();
