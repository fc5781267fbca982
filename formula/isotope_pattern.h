#pragma once
// The isotope pattern calculator: for the carbon, hydrogen and sulfur atoms of a formula,
// which isotopic compositions of each element are abundant enough to be seen. For every
// element it enumerates all ways of distributing the atoms over the element's isotopes,
// computes the multinomial probability of each and keeps those strictly above a detection
// threshold. The isotope confirmation of formula hits builds a list for carbon, sulfur or
// both, runs the calculation, reads the kept compositions and releases the list.
//
// Masses and abundances come from gElementTable, so LoadElementValues must have run. All
// of it works on data the caller owns; there is no global state.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Largest number of isotopes an element of a calculation may have.
inline constexpr int kIsotopeCalcMaxIsotopes = 5;

// One isotope of an element of a calculation.
struct IsotopeNode {
    double exactMass = 0.0;    // relative atomic mass (u)
    double abundance = 0.0;    // natural abundance as a fraction
    int32_t nominalOffset = 0; // nominal mass above the element's lightest isotope
};

// One kept composition of an element: how many atoms of each isotope.
struct IsotopeCombination {
    double probability = 0.0;                              // multinomial probability
    std::array<int32_t, kIsotopeCalcMaxIsotopes> counts{}; // per isotope; 0 beyond the count
    int32_t nominalOffset = 0;                             // sum of count x nominal offset over the isotopes
    double mass = 0.0;                                     // sum of count x exact mass over the isotopes
};

// One element of a calculation; a calculation works on a list of them.
struct IsotopeElement {
    std::string name;                  // "Carbon", "Hydrogen" or "Sulfur"
    int32_t atomCount = 0;             // atoms of the element in the formula
    int32_t isotopeCount = 0;          // records in isotopes (2 for carbon and hydrogen, 4 for sulfur)
    int32_t listLength = 0;            // entries in the list (the same in every entry)
    int32_t maxOffset = 0;             // result: largest nominal offset among the kept compositions
    int32_t combinationCount = 0;      // result: number of kept compositions
    std::vector<IsotopeNode> isotopes; // lightest first
    std::vector<IsotopeCombination> combinations; // result: kept, in enumeration order
};

// Builds a list of listLength entries and fills consecutive entries, in the order carbon,
// hydrogen, sulfur, for each element whose count is greater than 0: name, atom count,
// isotope count, list length and the isotopes from the element table. listLength must
// equal the number of positive counts; entries beyond the counts stay empty and counts
// beyond listLength are not entered. Returns 0, or -1 with an empty list when listLength
// is 0 or negative.
int32_t BuildIsotopes(int32_t listLength, int32_t carbonCount, int32_t hydrogenCount, int32_t sulfurCount,
                      std::vector<IsotopeElement>& list);

// Runs FindMax with the threshold on each entry of the list (as many as the first entry's
// listLength tells, at most the list's size). elementCount is not used. Returns 0.
int32_t CalculateIsotope(std::vector<IsotopeElement>& list, int32_t elementCount, double threshold);

// Enumerates the compositions of one element and keeps those whose probability is strictly
// greater than threshold (an element with one isotope has its one composition, probability
// 1.0, whatever the threshold). Fills combinations, combinationCount and maxOffset (0 when
// none is kept) and returns 0; returns -1 and leaves the entry as it is when isotopeCount
// is not between 1 and 5 or the entry does not hold that many isotopes.
int32_t FindMax(IsotopeElement& element, double threshold);

// The multinomial probability N! / (k0! k1! ...) x p0^k0 x p1^k1 x ..., where n is the
// number of counts (1 + the number of isotopes, 2 to 6), counts holds N and then the count
// of each isotope (summing to N) and abundances one value per isotope. Returns -1.0 as soon
// as the value is certain to end below a tenth of threshold, and -1.0 for n outside 2 to 6.
double AbundanceCalc(int32_t n, const int32_t counts[], const double abundances[], double threshold);

// Releases the list with its isotopes and compositions; the list is empty afterwards.
// Returns 0.
int32_t KillIsoArray(std::vector<IsotopeElement>& list, int32_t listLength);
