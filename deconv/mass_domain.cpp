/*
 * Turns paired mass and abundance lists into what a plot draws, saves and reads out. The largest
 * abundance within a mass range serves as the 100 % divisor for a whole list, so entries outside
 * that range can exceed 100. Paired lists of unequal length are read up to the shorter one. The
 * functions share no state.
 */
#include "deconv/mass_domain.h"

#include <algorithm>
#include <cmath>

#include "platform/os/c_locale.h"

float massDomainMaxAbundance(const std::vector<double>& masses, const std::vector<float>& abundances,
                             double low, double high) {
    // Starting at 0 keeps an empty or wholly negative range from giving a negative divisor;
    // massDomainRelative answers a 0 with zeros.
    float max = 0.0f;
    const std::size_t n = std::min(masses.size(), abundances.size());
    for (std::size_t i = 0; i < n; ++i)
        if (masses[i] >= low && masses[i] <= high && abundances[i] > max)
            max = abundances[i];
    return max;
}

std::vector<float> massDomainRelative(const std::vector<float>& abundances, float max) {
    std::vector<float> relative(abundances.size(), 0.0f);
    if (max > 0.0f)
        for (std::size_t i = 0; i < abundances.size(); ++i)
            relative[i] = static_cast<float>(abundances[i] / max * 100.0);
    return relative;
}

std::string massDomainText(const std::vector<double>& masses, const std::vector<float>& abundances,
                           double low, double high, const std::string& path, const std::string& title) {
    std::string text = os::formatC("From %8.2f to %8.2f.\n", low, high);
    text += path + "\n";
    text += title + "\n";
    text += " Peak Location    Peak Height\n\n";
    const std::size_t n = std::min(masses.size(), abundances.size());
    for (std::size_t i = 0; i < n && masses[i] < high; ++i)
        if (masses[i] > low)
            text += os::formatC(" %10.5f       %9.4f\n", masses[i], static_cast<double>(abundances[i]));
    return text;
}

std::string massDomainCoordinate(double x, double y) {
    return os::formatC("m/z %9.3f,  %d%%", x, static_cast<int>(y + 0.5));
}

int roundNearest(double value) {
    // floor, unlike a cast, also rounds correctly below zero: -2.5 gives -2 and -2.6 gives -3.
    return static_cast<int>(std::floor(value + 0.5));
}

double interpolateFraction(double a, double b, double position) {
    return a + (b - a) * (position - std::floor(position));
}

float stretchMax(const float* values, int start, int count) {
    // max_element of an empty stretch returns its end, which must not be dereferenced.
    if (count <= 0)
        return 0.0f;
    return *std::max_element(values + start, values + start + count);
}

float stretchMin(const float* values, int start, int count) {
    if (count <= 0)
        return 0.0f;
    return *std::min_element(values + start, values + start + count);
}

double massDomainMargin(double first, double last, double least) {
    const double share = kMassDomainMarginShare * std::fabs(last - first);
    // An infinite or NaN span falls back to least; masses 1000 to 3000 give 100 when least is 1.
    return std::isfinite(share) ? std::max(least, share) : least;
}
