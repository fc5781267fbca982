#pragma once
// The options of the peak engines: what a threshold search, a New PeakPick and a profile
// pick read, by value, each member with its meaning and valid range, and the start-up
// values of the peak-search settings (program/peaks_state.h) they are built from.
//
// The engines take these structs as arguments and read no setting: a command builds them
// from the settings and the panels, a batch worker runs on its own copy.
#include <cstdint>
#include <vector>

#include "peaks/exclude_notches.h"

// ---------------------------------------------------------------- start-up values

// The start-up value of each peak-search setting (program/peaks_state.h), written once here:
// the value the Peak Search Options panel shows when the program starts, which its controls'
// resource values equal. The settings, the options structs below and the panel take them.
inline constexpr float kDefaultPeakSearchStart = 20.0f; // m/z, "Find Peak from m/z:", > 0
inline constexpr float kDefaultPeakSearchEnd = 1400.0f; // m/z, "Find Peak to m/z:", > 0
inline constexpr float kDefaultPeakMinWidth = 3.0f;     // points, "Minimum Peak Width", >= 0
inline constexpr float kDefaultPeakRelThreshold =
    0.06f; // "Abundance Threshold :", sample units or percent, >= 0
inline constexpr float kDefaultPeakNoiseThreshold =
    0.03f;                                     // "Noise Threshold :", sample units or percent, >= 0
inline constexpr int kDefaultPeakRelative = 0; // "Absolute" 0, "Relative" 1 (percent of the maximum)
inline constexpr float kDefaultPeakSnRatioThreshold = 10.0f; // "S/N ratio Threshold", >= 0
inline constexpr float kDefaultPeakSnWidth = 5.0f;           // m/z, "S/N Width (m/z)", > 0
inline constexpr float kDefaultShoulderThreshold = 5.0f;     // "S/N Shoulder Threshold", >= 0
inline constexpr int kDefaultPeakSnFullWidth = 0;            // "Full Width", 0 or 1
inline constexpr int kDefaultPeakUseExclude = 0;             // "Exclude Regions from Peak Picking", 0 or 1
inline constexpr int kDefaultPeakSearchBySn = 0;             // 0 or 1 (which search button ran last)
inline constexpr float kDefaultNoWindowMaxAbundance = -1.0f; // y units; -1 = none known
inline constexpr double kDefaultPeakSearchTime =
    0.0; // timer seconds (gPeakSearchStartTime, gPeakSearchEndTime)

// ---------------------------------------------------------------- threshold search

// Everything a threshold search (searchPeaksByThresholds) reads, by value: a batch worker
// runs the search on its own copy. Each member starts at the start-up value of its setting.
struct ThresholdSearchOptions {
    double startMz = kDefaultPeakSearchStart; // search range in m/z, either order; > 0
    double endMz = kDefaultPeakSearchEnd;
    double minWidth = kDefaultPeakMinWidth;             // minimum candidate width, points, >= 0
    bool bySn = kDefaultPeakSearchBySn != 0;            // thresholds from S/N instead of abundance
    double peakThreshold = kDefaultPeakRelThreshold;    // abundance search: apex threshold, >= 0
    double noiseThreshold = kDefaultPeakNoiseThreshold; // abundance search: rise threshold, >= 0
    bool relative = kDefaultPeakRelative != 0;          // both in percent (0 to 100) of the region's maximum
    double snRatio = kDefaultPeakSnRatioThreshold;      // S/N search: apex S/N, >= 0
    double shoulderThreshold = kDefaultShoulderThreshold; // rise S/N when the noise is estimated, >= 0
    double snWidth = kDefaultPeakSnWidth;                 // m/z width of a noise estimate, > 0
    bool snFullWidth = kDefaultPeakSnFullWidth != 0;      // one estimate over each whole region
    std::vector<ExcludeNotch> notches;                    // left out of the range (none: the whole range)
    // The earlier form of the search (FindPeaks): on a spectrum whose frequency falls as
    // the point rises (detect mode 3) the points of each region are swapped, so that the
    // region is searched instead of refused. Set by the caller, never by the settings.
    bool swapReversedRegions = false;
};

// ---------------------------------------------------------------- New PeakPick

// Settings of one New PeakPick (pickPeaks).
struct PeakPickOptions {
    double startMz = kDefaultPeakSearchStart;        // low m/z, > 0
    double endMz = kDefaultPeakSearchEnd;            // high m/z, > startMz
    double peakThreshold = kDefaultPeakRelThreshold; // an apex must exceed it (sample units), >= 0
    double noiseThreshold =
        kDefaultPeakNoiseThreshold;                // a candidate's rise must reach it (sample units), >= 0
    double minWidth = kDefaultPeakMinWidth;        // minimum candidate width in points, >= 0
    bool useExclude = kDefaultPeakUseExclude != 0; // leave the notches out
    std::vector<ExcludeNotch> notches;
    bool simpleFinder = false;   // apexes by the simple three-point test instead of the smoothed rise
    bool windowSnAlways = false; // S/N from the 3-m/z windows even when the record gives its own noise
};

// ---------------------------------------------------------------- profile pick

// Settings of one pick of profile data (pickProfilePeaks).
struct ProfilePickOptions {
    double searchStart = 0.0; // m/z; the caller orders start and end (start <= end)
    double searchEnd = 0.0;
    float apexThreshold = 0.0f; // an apex must exceed it, >= 0
    float riseThreshold = 0.0f; // a run's rise must reach it, >= 0
    bool relative = false;      // both thresholds are percent (0 to 100) of maxAbundance
    float maxAbundance = 0.0f;  // the 100 % reference of relative thresholds, > 0 when relative
    double minWidth = 0.0;      // points a run must span, >= 0
};

// Settings of one pick of a spectrum on its data points (FindProfilePeaks): the profile
// pick's rules with the window given as points and the apex taken to m/z by the record's
// calibration law.
struct IndexPickOptions {
    std::int64_t startPoint = 0; // first point of the window, 0 .. pointCount - 1
    std::int64_t endPoint = 0;   // last point (inclusive), >= startPoint + 2; cut to the last sample
    float apexThreshold = 0.0f;  // an apex must exceed it, >= 0
    float riseThreshold = 0.0f;  // a run's rise must reach it, >= 0
    bool relative = false;       // both thresholds are percent (0 to 100) of maxAbundance
    float maxAbundance = 0.0f;   // the 100 % reference of relative thresholds, > 0 when relative
    double minWidth = kDefaultPeakMinWidth; // points a run must span, >= 0
};

// Settings of one threaded pick (FindPeaksThread): the window is cut into regions half the
// S/N width wide, each picked on a worker with thresholds from its own noise estimate.
struct ThreadedPickOptions {
    std::int64_t startPoint = 0;          // first point of the window
    std::int64_t endPoint = 0;            // last point (inclusive); each region is checked against the data
    double snWidth = kDefaultPeakSnWidth; // m/z; a region spans half of it (at least three points), > 0
    double snRatio = kDefaultPeakSnRatioThreshold; // apex threshold: level + snRatio x noise width, >= 0
    double shoulderThreshold = kDefaultShoulderThreshold; // rise threshold: level + this x width, >= 0
    double minWidth = kDefaultPeakMinWidth;               // points a run must span, >= 0
    int workers = 1; // threads the regions are shared among, 1 .. 64 (outside: the nearest)
};
