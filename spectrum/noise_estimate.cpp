#include "spectrum/noise_estimate.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

#include "spectrum/calibration_law.h"

namespace {

// Rounds to the nearest integer, halves to even, and clamps to the point range
// [-1, pointCount]: anything outside is clamped by the caller anyway.
long long roundToPoint(double position, long long pointCount) {
    if (std::isnan(position))
        return -1;
    const double r = std::nearbyint(position);
    if (r < -1.0)
        return -1;
    if (r > static_cast<double>(pointCount))
        return pointCount;
    return static_cast<long long>(r);
}

// Median: the middle value, or the mean of the two middle values of an even count. Reorders
// values.
double medianReordering(std::vector<double>& values) {
    const std::size_t n = values.size();
    if (n == 0)
        return 0.0;
    const std::size_t mid = n / 2;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(mid), values.end());
    const double upper = values[mid];
    if (n % 2 == 1)
        return upper;
    const double lower = *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(mid));
    return (lower + upper) / 2.0;
}

// Sample standard deviation (divides by n - 1); 0 for fewer than two values.
double standardDeviation(const std::vector<double>& values) {
    const std::size_t n = values.size();
    if (n < 2)
        return 0.0;
    double sum = 0.0;
    for (double x : values)
        sum += x;
    const double mean = sum / static_cast<double>(n);
    double squares = 0.0;
    for (double x : values)
        squares += (x - mean) * (x - mean);
    return std::sqrt(squares / static_cast<double>(n - 1));
}

// Whether the point index rises with the m/z, from the points of a window's low-m/z end,
// its centre and its high-m/z end (an end that has no point, NaN, is passed over). False
// when no two of them tell, as in most spectra.
bool mzRisesWithPoint(double lowMzPoint, double centrePoint, double highMzPoint) {
    const double points[] = {lowMzPoint, centrePoint, highMzPoint};
    for (int a = 0; a < 3; ++a) {
        for (int b = a + 1; b < 3; ++b) {
            if (std::isfinite(points[a]) && std::isfinite(points[b]) && points[a] != points[b])
                return points[b] > points[a];
        }
    }
    return false;
}

// cumulative[k] = the number of values below levels[k]. The levels are middle + (k - 50) step,
// those below 0 raised to 0. For a finite positive step they never fall as k rises, so each
// value is counted once, at the first level above it: found from a guess by the spacing and
// settled by the exact comparisons, and the counts added up from level 0. Otherwise (a step of
// 0, or one that is not finite) every value is compared with every level.
std::array<double, kNoiseHistogramLevels>
countsBelowLevels(const std::vector<double>& values, const std::array<double, kNoiseHistogramLevels>& levels,
                  double middle, double step) {
    constexpr int kLevels = kNoiseHistogramLevels;
    std::array<double, kLevels> cumulative{};
    if (!(step > 0.0 && std::isfinite(step) && std::isfinite(middle))) {
        for (std::size_t k = 0; k < levels.size(); ++k) {
            long long below = 0;
            for (const double x : values)
                below += (x < levels[k]) ? 1 : 0;
            cumulative[k] = static_cast<double>(below);
        }
        return cumulative;
    }
    const double perStep = 1.0 / step;               // the guess needs no exact division
    std::array<long long, kLevels + 1> firstAbove{}; // [kLevels]: above no level
    for (const double x : values) {
        if (std::isnan(x)) {
            ++firstAbove[kLevels]; // below no level
            continue;
        }
        const double guess = std::clamp(std::floor((x - middle) * perStep) + 51.0, 0.0, double{kLevels});
        ++firstAbove[static_cast<std::size_t>(
            firstLevelAbove(x, levels.data(), kLevels, static_cast<int>(guess)))];
    }
    long long below = 0;
    for (std::size_t k = 0; k < cumulative.size(); ++k) {
        below += firstAbove[k];
        cumulative[k] = static_cast<double>(below);
    }
    return cumulative;
}

} // namespace

double* Zemt_smooth(double* data, int count, int width) {
    if (data == nullptr || count <= 0)
        return data;
    const int halfWidth = std::max(width / 2, 0);
    std::vector<double> smoothed(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const int k = std::min({halfWidth, i, count - 1 - i});
        double sum = 0.0;
        for (int j = i - k; j <= i + k; ++j)
            sum += data[j];
        smoothed[static_cast<std::size_t>(i)] = sum / (2 * k + 1);
    }
    std::copy(smoothed.begin(), smoothed.end(), data);
    return data;
}

double CalculateNoise(const SpectrumRecord& record, double centreMz, double windowWidth, double* widthOut) {
    const double half = windowWidth * 0.5;
    // Only samples that exist count, whatever pointCount says.
    const long long pointCount =
        record.pointCount > 0 ? static_cast<long long>(std::min(record.samples.size(),
                                                                static_cast<std::size_t>(record.pointCount)))
                              : 0;

    // The window's two ends in points; which one is the lower index depends on which way
    // the m/z runs with the point (down in most spectra, up where the frequency falls as
    // the point rises). An end beyond the samples on the low-m/z side is taken at the
    // samples' own low-m/z end, one beyond the high-m/z side at their high-m/z end.
    const double lowMzPoint = One_mass_topt(centreMz - half, record);
    const double highMzPoint = One_mass_topt(centreMz + half, record);
    const bool rising = mzRisesWithPoint(lowMzPoint, One_mass_topt(centreMz, record), highMzPoint);
    long long i1 = 0; // upper index
    long long i2 = 0; // lower index
    if (!rising) {
        i1 = roundToPoint(lowMzPoint, pointCount);
        i2 = roundToPoint(highMzPoint, pointCount);
        if (i1 < 0 || i1 > pointCount - 1)
            i1 = pointCount - 1;
        if (i2 < 0)
            i2 = 0;
    } else {
        i2 = roundToPoint(lowMzPoint, pointCount);
        i1 = roundToPoint(highMzPoint, pointCount);
        if (i2 < 0 || i2 > pointCount - 1)
            i2 = 0;
        if (i1 > pointCount - 1)
            i1 = pointCount - 1;
    }

    std::vector<double> window;
    if (i2 <= i1) {
        const float* first = record.samples.data() + i2;
        window.assign(first, first + (i1 - i2 + 1));
    }

    // An empty window has no median or spread: both count as 0, which gives level 0, width 0.
    // The spread is summed in the window's own order, before the median reorders the window
    // (the counts below need no order).
    const double spread = standardDeviation(window);
    const double middle = medianReordering(window);
    // A window of no width has no level step (avoids 0/0).
    const double step = half > 0.0 ? spread / half : 0.0;

    std::array<double, kNoiseHistogramLevels> levels{};
    for (int k = 0; k < kNoiseHistogramLevels; ++k) {
        const double level = middle + (k - 50) * step;
        levels[static_cast<std::size_t>(k)] = level < 0.0 ? 0.0 : level;
    }
    std::array<double, kNoiseHistogramLevels> cumulative = countsBelowLevels(window, levels, middle, step);

    for (int pass = 0; pass < 5; ++pass)
        Zemt_smooth(cumulative.data(), kNoiseHistogramLevels, 5);

    std::array<double, kNoiseHistogramLevels> derivative{};
    const auto& c = cumulative;
    derivative[0] = (-3 * c[0] + 4 * c[1] - c[2]) * 0.5;
    for (std::size_t k = 1; k + 1 < derivative.size(); ++k)
        derivative[k] = (c[k + 1] - c[k - 1]) * 0.5;
    derivative[99] = (3 * c[99] - 4 * c[98] + c[97]) * 0.5;

    // Largest derivative and the first index where it occurs.
    std::size_t peakIndex = 0;
    for (std::size_t k = 1; k < derivative.size(); ++k) {
        if (derivative[k] > derivative[peakIndex])
            peakIndex = k;
    }
    const double halfMaximum = derivative[peakIndex] / 2;
    int aboveHalf = 0;
    for (double d : derivative)
        aboveHalf += (d > halfMaximum) ? 1 : 0;

    if (widthOut != nullptr)
        *widthOut = 0.5 * step * aboveHalf;
    return middle + (static_cast<double>(peakIndex) - 50) * step;
}
