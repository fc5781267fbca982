#pragma once
// The whole-formula isotope pattern: the kept compositions of the elements of one
// calculation (formula/isotope_pattern.h) combined into compositions of the whole formula,
// each with its summed mass and nominal offset and the product of its elements'
// probabilities; those not above the threshold dropped; the rest merged into one peak per
// nominal offset; and the stick outline of those peaks for a graph.
//
// The steps are separate functions so that each can be checked on its own; the usual order
// is SortCombinations (optional), MergeMultElements, SumResults, CalculateResults,
// CullResults, SortResults, CreateFinalList, PlotFinal. Everything works on containers the
// caller owns; nothing is kept between calls.
#include <cstdint>
#include <vector>

#include "formula/isotope_pattern.h"

// One composition of the whole formula: which kept composition of each element it takes.
struct IsotopeResult {
    std::vector<std::int32_t> places; // per element of the list: index into its combinations
    double probability = 0.0;         // CalculateResults: product of the chosen probabilities
    std::int32_t nominalOffset = 0;   // SumResults: sum of the chosen nominal offsets
    double mass = 0.0;                // SumResults: sum of the chosen masses
};

// One peak of the final list: the results of one nominal offset merged.
struct IsotopeFinalPeak {
    std::int32_t nominalOffset = 0;
    double probability = 0.0; // sum of the merged results' probabilities
    double mass = 0.0;        // probability-weighted mean of their masses
    std::int32_t merged = 0;  // number of results merged
    double minMass = 0.0;     // smallest and largest mass among them
    double maxMass = 0.0;
};

// ---------------------------------------------------------------- combining the elements

// Every choice of one kept composition per element of the list (the first entry's
// listLength entries, at most the list's size), appended to results in odometer order: the
// last element varies fastest. An element without kept compositions leaves no choice, so
// nothing is appended. Returns the number of results appended.
std::int32_t MergeMultElements(const std::vector<IsotopeElement>& list, std::vector<IsotopeResult>& results);

// Sets places[level] and every later place to 0 (the first composition of each of those
// elements). places holds one entry per element.
void RecurseFill(std::vector<std::int32_t>& places, std::int32_t level);

// Appends a result that takes the compositions of places (its sums and probability still 0).
void FillEndList(const std::vector<std::int32_t>& places, std::vector<IsotopeResult>& results);

// Steps places to the next choice: the last element whose place can still go up goes up by
// one. Returns that element's level, or -1 when every place is at its element's last
// composition (the enumeration is done). counts holds the number of kept compositions of
// each element.
std::int32_t BackTrackPlaces(std::vector<std::int32_t>& places, const std::vector<std::int32_t>& counts);

// ---------------------------------------------------------------- results

// Each result's mass and nominal offset: the sums over its chosen compositions.
void SumResults(const std::vector<IsotopeElement>& list, std::vector<IsotopeResult>& results);
// Each result's probability: the product of its chosen compositions' probabilities.
void CalculateResults(const std::vector<IsotopeElement>& list, std::vector<IsotopeResult>& results);
// Drops the results whose probability is not strictly above threshold; returns how many
// are left.
std::int32_t CullResults(std::vector<IsotopeResult>& results, double threshold);
// Sorts the results by nominal offset, ascending; equal offsets keep their order.
void SortResults(std::vector<IsotopeResult>& results);
// Sorts one element's kept compositions by nominal offset, ascending; equal offsets keep
// their order. Places into that element taken before the sort no longer hold.
void SortCombinations(IsotopeElement& element);
// Releases the results (the container is empty afterwards).
void KillResults(std::vector<IsotopeResult>& results);

// ---------------------------------------------------------------- the final list

// Merges the results into one peak per nominal offset, in order of first appearance (so in
// ascending offset after SortResults); the list is replaced. Returns the number of peaks.
std::int32_t CreateFinalList(const std::vector<IsotopeResult>& results, std::vector<IsotopeFinalPeak>& final);
// Index of the final peak of a nominal offset, or -1 when there is none.
std::int32_t LookupPosition(const std::vector<IsotopeFinalPeak>& final, std::int32_t nominalOffset);
// Releases the final list (the container is empty afterwards).
void KillFinal(std::vector<IsotopeFinalPeak>& final);

// ---------------------------------------------------------------- stick outline

// Smallest half-base of a drawn peak, u.
inline constexpr double kIsotopeStickMinWidth = 0.001;
// Share of the drawn range added on each side of both axes.
inline constexpr double kIsotopeStickMargin = 0.10;
// Points drawn per final peak.
inline constexpr int kIsotopeStickPoints = 5;

// The stick outline of a final list, as one connected line: each peak, with width w = the
// spread of its merged masses (largest - smallest), at least 0.001, is drawn as the points
// (mass - w, 0), (mass - w/2, 0), (mass, probability), (mass + w/2, 0), (mass + w, 0). The
// ranges take the drawn points with 10 % of their extent added on each side (the y range
// runs from 0); with no peaks every value is 0.
struct IsotopeStickOutline {
    std::vector<double> x;
    std::vector<double> y;
    double xMin = 0.0, xMax = 0.0;
    double yMin = 0.0, yMax = 0.0;
};
IsotopeStickOutline PlotFinal(const std::vector<IsotopeFinalPeak>& final);
