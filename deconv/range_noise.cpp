/*
 * Takes the median of a private copy of the samples as the noise level, scales the median distance
 * from it into a width, and expresses the tallest sample's height above that level in units of
 * twice the width.
 */
#include "deconv/range_noise.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

RangeNoise rangeNoise(const float* samples, int count) {
    RangeNoise noise;
    if (samples == nullptr || count < 1)
        return noise;
    std::vector<float> values(samples, samples + count);
    auto median = [](std::vector<float>& v) {
        const std::size_t half = v.size() / 2;
        std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(half), v.end());
        const double upper = v[half];
        if (v.size() % 2 == 1)
            return upper;
        // nth_element leaves nothing larger than v[half] before it, so the largest there is the
        // other middle value.
        const double lower = *std::max_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(half));
        return 0.5 * (lower + upper);
    };
    noise.level = median(values);
    for (float& v : values)
        v = static_cast<float>(std::fabs(static_cast<double>(v) - noise.level));
    // Samples 1, 2, 3, 4, 100 have level 3 and distances 2, 1, 0, 1, 97, whose median 1 gives
    // width 1.4826.
    noise.width = 1.4826 * median(values);
    return noise;
}

double rangeSignalToNoise(const float* samples, int count, const RangeNoise& noise) {
    if (samples == nullptr || count < 1)
        return 0.0;
    const double above = static_cast<double>(*std::max_element(samples, samples + count)) - noise.level;
    if (!(above > 0.0))
        return 0.0;
    if (!(noise.width > 0.0))
        return std::numeric_limits<double>::infinity();
    return above / (2.0 * noise.width);
}
