#pragma once
// The numbers behind the mass-domain window: the 100 % mark of the drawn range, the values
// drawn, the text file of the spectrum, and small numeric helpers of the window's module.
#include <string>
#include <vector>

// Largest abundance among the entries with low <= mass <= high (0.0 when none is above 0).
float massDomainMaxAbundance(const std::vector<double>& masses, const std::vector<float>& abundances,
                             double low, double high);

// Abundances in percent of max; all 0 when max is not above 0.
std::vector<float> massDomainRelative(const std::vector<float>& abundances, float max);

// The saved spectrum: "From %8.2f to %8.2f.\n" with low and high, the path, the title,
// " Peak Location    Peak Height\n\n", then each entry with low < mass < high as
// " %10.5f       %9.4f\n" (the masses ascend; the list stops at the first mass >= high).
std::string massDomainText(const std::vector<double>& masses, const std::vector<float>& abundances,
                           double low, double high, const std::string& path, const std::string& title);

// The cursor read-out "m/z %9.3f,  %d%%" of a cursor at (x, y percent).
std::string massDomainCoordinate(double x, double y);

// Nearest integer; a fractional part of 0.5 or more rounds up.
int roundNearest(double value);
// a + (b - a) x the fractional part of position.
double interpolateFraction(double a, double b, double position);
// Largest and smallest of count values from start.
float stretchMax(const float* values, int start, int count);
float stretchMin(const float* values, int start, int count);

// Margin of the mass-domain plot's x axis on either side of masses first to last: a twentieth
// of their span, at least `least` (the window's range, 1.0 beyond them for a new spectrum, 0.5
// for the reset of a zoom), so that the first and last components stand clear of the plot's
// frame. The range itself, which the 100 % mark and the saved file use, stays the window's.
inline constexpr double kMassDomainMarginShare = 0.05;
double massDomainMargin(double first, double last, double least);
