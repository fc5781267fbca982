#pragma once
// The averagine composition and the isotope patterns of the averagine table, computed from
// the element table (gElementTable, through loadedElement). Used by the table's
// generator and by the tests that check the shipped table.
#include <array>
#include <string>
#include <vector>

// Atoms per 111.1254 Da of the average residue, and the element positions they refer to.
struct AveragineElement {
    int element;
    double perResidue;
};
inline constexpr double kAveragineResidueMass = 111.1254;
std::array<AveragineElement, 5> averagineElements();

// Rounded atom counts of a molecule of the given mass, in the order of averagineElements().
std::array<int, 5> averagineAtomCounts(double mass);

// Abundances of isotope peaks 0.. (nominal offsets above the monoisotopic peak) of a
// molecule of the given atom counts, as fractions that sum to 1, up to maxPeaks peaks.
std::vector<double> isotopePeaks(const std::array<int, 5>& atoms, int maxPeaks);

// The table file's text: 150 records, one a line, "c v0 v1 ... v(c-1)" in percent.
std::string averagineTableText();
