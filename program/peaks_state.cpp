/*
 * Holds the peak-search settings as plain globals and turns them into the options the pickers
 * take. The options are built in two stages: thresholdSearchOptionsFromSettings reads the globals,
 * and peakPickOptionsFromSettings takes most of its values from that result. A built set of
 * options is a snapshot, so a setting changed afterwards does not reach it.
 */
#include "program/peaks_state.h"

float gPeakSearchStart = kDefaultPeakSearchStart;
float gPeakSearchEnd = kDefaultPeakSearchEnd;
int gPeakSearchRangeChosen = 0;
float gPeakMinWidth = kDefaultPeakMinWidth;
float gPeakRelThreshold = kDefaultPeakRelThreshold;
float gPeakNoiseThreshold = kDefaultPeakNoiseThreshold;
int gPeakRelative = kDefaultPeakRelative;
float gPeakSnRatioThreshold = kDefaultPeakSnRatioThreshold;
float gPeakSnWidth = kDefaultPeakSnWidth;
float gShoulderThreshold = kDefaultShoulderThreshold;
int gPeakSnFullWidth = kDefaultPeakSnFullWidth;
int gPeakUseExclude = kDefaultPeakUseExclude;
std::vector<ExcludeNotch> gPeakExcludeNotches;
int gPeakSearchBySn = kDefaultPeakSearchBySn;
// Both times start from the same default, so the elapsed time is 0 before the first search.
double gPeakSearchStartTime = kDefaultPeakSearchTime;
double gPeakSearchEndTime = kDefaultPeakSearchTime;
float gNoWindowMaxAbundance = kDefaultNoWindowMaxAbundance;

// Repeats the initialisers above one by one; a new setting has to be added in both places, or a
// reset leaves its last value standing.
void resetPeakSearchSettings() {
    gPeakSearchStart = kDefaultPeakSearchStart;
    gPeakSearchEnd = kDefaultPeakSearchEnd;
    gPeakSearchRangeChosen = 0;
    gPeakMinWidth = kDefaultPeakMinWidth;
    gPeakRelThreshold = kDefaultPeakRelThreshold;
    gPeakNoiseThreshold = kDefaultPeakNoiseThreshold;
    gPeakRelative = kDefaultPeakRelative;
    gPeakSnRatioThreshold = kDefaultPeakSnRatioThreshold;
    gPeakSnWidth = kDefaultPeakSnWidth;
    gShoulderThreshold = kDefaultShoulderThreshold;
    gPeakSnFullWidth = kDefaultPeakSnFullWidth;
    gPeakUseExclude = kDefaultPeakUseExclude;
    gPeakExcludeNotches.clear();
    gPeakSearchBySn = kDefaultPeakSearchBySn;
    gPeakSearchStartTime = kDefaultPeakSearchTime;
    gPeakSearchEndTime = kDefaultPeakSearchTime;
    gNoWindowMaxAbundance = kDefaultNoWindowMaxAbundance;
}

void applyPeaksDefaults() {
    resetPeakSearchSettings();
}

// Start and end are handed on as they stand, even when start is the larger. Widening a float to
// double is exact but keeps the float's rounding: 0.1f arrives as about 0.100000001.
ThresholdSearchOptions thresholdSearchOptionsFromSettings() {
    ThresholdSearchOptions options;
    options.startMz = static_cast<double>(gPeakSearchStart);
    options.endMz = static_cast<double>(gPeakSearchEnd);
    options.minWidth = static_cast<double>(gPeakMinWidth);
    options.bySn = gPeakSearchBySn != 0;
    options.peakThreshold = static_cast<double>(gPeakRelThreshold);
    options.noiseThreshold = static_cast<double>(gPeakNoiseThreshold);
    options.relative = gPeakRelative != 0;
    options.snRatio = static_cast<double>(gPeakSnRatioThreshold);
    options.shoulderThreshold = static_cast<double>(gShoulderThreshold);
    options.snWidth = static_cast<double>(gPeakSnWidth);
    options.snFullWidth = gPeakSnFullWidth != 0;
    // With the switch off the notches stay out of the options, though the stored list is kept for
    // when it is turned on again.
    if (gPeakUseExclude != 0)
        options.notches = gPeakExcludeNotches;
    return options;
}

// The S/N fields and the bySn choice are not carried over, so these options hold the abundance
// thresholds even after a search by S/N.
PeakPickOptions peakPickOptionsFromSettings(bool simpleFinder) {
    const ThresholdSearchOptions search = thresholdSearchOptionsFromSettings();
    PeakPickOptions options;
    options.startMz = search.startMz;
    options.endMz = search.endMz;
    options.peakThreshold = search.peakThreshold;
    options.noiseThreshold = search.noiseThreshold;
    options.minWidth = search.minWidth;
    options.useExclude = gPeakUseExclude != 0;
    // Already left out by the first stage when gPeakUseExclude is 0, so the list and the flag
    // above agree.
    options.notches = search.notches;
    options.simpleFinder = simpleFinder;
    return options;
}
