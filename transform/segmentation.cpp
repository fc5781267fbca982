/*
 * Does the arithmetic for cutting a long run of points into segments: how many fit, which sizes
 * and counts to offer, what to call the files, and where a peak lies in a spectrum. The functions
 * keep no state and depend only on their arguments.
 */
#include "transform/segmentation.h"

#include <algorithm>
#include <limits>

#include "platform/os/c_locale.h"

int maxSegmentCount(std::int64_t available, std::int64_t size, std::int64_t step) {
    if (size <= 0 || step <= 0 || available < size)
        return 0;
    // 10000 points with size 4000 and step 2000 give 6000 / 2000 + 1 = 4 segments; requiredPoints
    // turns 4 back into 10000.
    const std::int64_t count = (available - size) / step + 1;
    return static_cast<int>(std::min<std::int64_t>(count, std::numeric_limits<int>::max()));
}

std::int64_t requiredPoints(int segments, std::int64_t size, std::int64_t step) {
    return (static_cast<std::int64_t>(segments) - 1) * step + size;
}

std::vector<int> segmentSizeChoices(std::int64_t points) {
    std::vector<int> sizes;
    // The size must stay below points, so 4096 offers 1024 and 2048. The 64-bit counter can double
    // past the int limit and end the loop.
    for (std::int64_t s = 1024; s < points && s <= std::numeric_limits<int>::max(); s *= 2)
        sizes.push_back(static_cast<int>(s));
    return sizes;
}

std::string segmentSizeLabel(int size) {
    if (size < 1024)
        return os::formatC("%i Sample", size);
    if (size < 1048576)
        return os::formatC("%i KSample", size / 1024);
    return os::formatC("%i MSample", size / 1048576);
}

std::vector<int> segmentCountChoices(std::int64_t points) {
    std::vector<int> counts;
    // 4096 points offer 2 to 8; fewer than 1024 offer nothing.
    const std::int64_t last = 2 * (points / 1024);
    for (std::int64_t f = 2; f <= last; ++f)
        counts.push_back(static_cast<int>(f));
    return counts;
}

std::string segmentFileName(const std::string& baseName, int segment, int type) {
    std::string name = baseName;
    const std::size_t dot = name.rfind('.');
    // Only a dot followed by exactly two characters is cut, so "run.ab" becomes "run" while
    // "run.csv" stays whole. The length test keeps the unsigned subtraction from wrapping.
    if (dot != std::string::npos && name.size() >= 3 && dot == name.size() - 3)
        name.resize(dot);
    return name + os::formatC("%04d", segment) + (type == 0 ? ".csv" : ".dat");
}

double centreOfFrequency(const float* values, std::size_t n, double bandwidth, double threshold) {
    if (n == 0)
        return std::numeric_limits<double>::quiet_NaN();
    const double h = bandwidth / static_cast<double>(n);
    double weighted = 0.0;
    double total = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double y = values[i];
        if (y >= threshold) {
            weighted += static_cast<double>(i) * h * y;
            total += y;
        }
    }
    // Values 0, 2, 2 with bandwidth 300 and threshold 1 give 600 / 4 = 150. If no value reaches
    // the threshold, 0 / 0 gives NaN.
    return weighted / total;
}

double segmentSweepRate(double cof, double nextCof, std::int64_t step, double bandwidth) {
    return (nextCof - cof) / (static_cast<double>(step) * 2.0 * bandwidth);
}

double apexPosition(const float* values, std::size_t size, std::int64_t first, std::int64_t last) {
    first = std::max<std::int64_t>(first, 0);
    last = std::min<std::int64_t>(last, static_cast<std::int64_t>(size));
    if (first >= last)
        return -1.0;
    std::int64_t j = first;
    for (std::int64_t i = first + 1; i < last; ++i)
        if (values[i] > values[j])
            j = i;
    // The fit needs a neighbour on both sides, so a maximum at either end of the array is returned
    // as it stands.
    if (j == 0 || j + 1 >= static_cast<std::int64_t>(size))
        return static_cast<double>(j);
    // Parabola c0 + c1 x + c2 x^2 through (-1, a), (0, b), (1, c).
    const double a = values[j - 1];
    const double b = values[j];
    const double c = values[j + 1];
    const double c1 = (c - a) / 2.0;
    const double c2 = (a + c) / 2.0 - b;
    // Flat, upward-curving or NaN points have no usable vertex.
    if (!(c2 < 0.0))
        return static_cast<double>(j);
    // Neighbours 1 and 2 around a peak of 3 give c1 = 0.5 and c2 = -1.5, which moves the apex 0.17
    // towards the higher neighbour.
    return static_cast<double>(j) - c1 / (2.0 * c2);
}
