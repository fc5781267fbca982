#include "peaks/noise.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "spectrum/noise_estimate.h"

namespace {

constexpr int kLevels = kNoiseHistogramLevels; // 100 amplitude levels
constexpr int kMiddleLevel = 50;               // the level at the median

// From this many samples on, the median is found by a two-pass radix selection instead of
// a partial sort of a copy.
constexpr int kRadixSelectFrom = 1 << 16;

// An unsigned key that orders floats as numbers, with every not-a-number after all of them.
std::uint32_t orderKey(float f) {
    if (std::isnan(f))
        return 0xFFFFFFFFu;
    std::uint32_t u = 0;
    std::memcpy(&u, &f, sizeof u);
    return (u & 0x80000000u) != 0 ? ~u : (u | 0x80000000u);
}

float fromOrderKey(std::uint32_t key) {
    const std::uint32_t u = (key & 0x80000000u) != 0 ? (key & 0x7FFFFFFFu) : ~key;
    float f = 0.0f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

// The values of ranks lower and upper (lower <= upper < n) of the samples in ascending
// order, by their 16 high key bits and then the 16 low bits of the one or two buckets
// that hold them.
void selectByRadix(const float* samples, int n, std::size_t lower, std::size_t upper, float& lowerValue,
                   float& upperValue) {
    std::vector<std::uint32_t> high(1u << 16, 0);
    for (int i = 0; i < n; ++i)
        ++high[orderKey(samples[i]) >> 16];
    auto bucketOf = [&high](std::size_t rank, std::size_t& before) {
        std::size_t running = 0;
        for (std::size_t b = 0; b < high.size(); ++b) {
            if (running + high[b] > rank) {
                before = running;
                return static_cast<std::uint32_t>(b);
            }
            running += high[b];
        }
        before = running;
        return static_cast<std::uint32_t>(high.size() - 1);
    };
    std::size_t beforeLower = 0;
    std::size_t beforeUpper = 0;
    const std::uint32_t lowerBucket = bucketOf(lower, beforeLower);
    const std::uint32_t upperBucket = bucketOf(upper, beforeUpper);

    std::vector<std::uint32_t> lowLower(1u << 16, 0);
    std::vector<std::uint32_t> lowUpper(upperBucket != lowerBucket ? (1u << 16) : 0, 0);
    for (int i = 0; i < n; ++i) {
        const std::uint32_t key = orderKey(samples[i]);
        const std::uint32_t bucket = key >> 16;
        if (bucket == lowerBucket)
            ++lowLower[key & 0xFFFFu];
        else if (bucket == upperBucket)
            ++lowUpper[key & 0xFFFFu];
    }
    auto valueOf = [](const std::vector<std::uint32_t>& low, std::uint32_t bucket, std::size_t rank) {
        std::size_t running = 0;
        for (std::size_t b = 0; b < low.size(); ++b) {
            running += low[b];
            if (running > rank)
                return fromOrderKey((bucket << 16) | static_cast<std::uint32_t>(b));
        }
        return fromOrderKey((bucket << 16) | 0xFFFFu);
    };
    lowerValue = valueOf(lowLower, lowerBucket, lower - beforeLower);
    upperValue = valueOf(upperBucket == lowerBucket ? lowLower : lowUpper, upperBucket, upper - beforeUpper);
}

// The same two ranks by a partial sort of a copy (not-a-number values last).
void selectBySorting(const float* samples, int n, std::size_t lower, std::size_t upper, float& lowerValue,
                     float& upperValue) {
    std::vector<float> copy(samples, samples + n);
    const auto numbersEnd = std::partition(copy.begin(), copy.end(), [](float x) { return !std::isnan(x); });
    const auto numbers = static_cast<std::size_t>(numbersEnd - copy.begin());
    auto rankValue = [&](std::size_t rank) -> float {
        if (rank >= numbers)
            return std::nanf("");
        std::nth_element(copy.begin(), copy.begin() + static_cast<std::ptrdiff_t>(rank), numbersEnd);
        return copy[rank];
    };
    upperValue = rankValue(upper);
    if (lower == upper) {
        lowerValue = upperValue;
    } else if (lower >= numbers) {
        lowerValue = std::nanf("");
    } else {
        // After the selection of `upper`, every number left of it is <= it: the lower middle
        // is their largest.
        lowerValue = *std::max_element(copy.begin(), copy.begin() + static_cast<std::ptrdiff_t>(upper));
    }
}

// Median: the middle value, or the mean of the two middle values of an even count.
double median(const float* samples, int n) {
    const auto count = static_cast<std::size_t>(n);
    const std::size_t upper = count / 2;
    const std::size_t lower = count % 2 == 1 ? upper : upper - 1;
    float lowerValue = 0.0f;
    float upperValue = 0.0f;
    if (n >= kRadixSelectFrom)
        selectByRadix(samples, n, lower, upper, lowerValue, upperValue);
    else
        selectBySorting(samples, n, lower, upper, lowerValue, upperValue);
    if (lower == upper)
        return static_cast<double>(upperValue);
    return (static_cast<double>(lowerValue) + static_cast<double>(upperValue)) / 2.0;
}

// Sample standard deviation (n - 1 in the denominator) in double precision; 0 for one value.
double standardDeviation(const float* samples, int n) {
    if (n < 2)
        return 0.0;
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += static_cast<double>(samples[i]);
    const double mean = sum / static_cast<double>(n);
    double squares = 0.0;
    for (int i = 0; i < n; ++i) {
        const double d = static_cast<double>(samples[i]) - mean;
        squares += d * d;
    }
    return std::sqrt(squares / static_cast<double>(n - 1));
}

// hist[k] = the number of samples strictly below levels[k]. The levels never fall as k rises,
// so each sample counts for every level from the first one above it: one pass finds that
// level per sample (a guess from the spacing, corrected against the exact level values),
// and a running sum turns the first-level counts into the cumulative counts.
void countBelowLevels(const float* samples, int n, const std::array<double, kLevels>& levels, double median,
                      double step, std::array<double, kLevels>& hist) {
    std::array<std::int64_t, kLevels + 1> firstAbove{};
    const bool spaced = step > 0.0 && std::isfinite(step) && std::isfinite(median);
    const double perStep = spaced ? 1.0 / step : 0.0;
    for (int i = 0; i < n; ++i) {
        const double x = static_cast<double>(samples[i]);
        int k = 0;
        if (spaced) {
            const double guess = (x - median) * perStep + (kMiddleLevel + 1);
            // Not-a-number fails both tests and lands past the last level, below none.
            k = guess >= 0.0 ? (guess < kLevels ? static_cast<int>(guess) : kLevels)
                             : (guess < 0.0 ? 0 : kLevels);
        } else {
            k = static_cast<int>(std::upper_bound(levels.begin(), levels.end(), x) - levels.begin());
        }
        while (k > 0 && x < levels[static_cast<std::size_t>(k - 1)])
            --k;
        while (k < kLevels && !(x < levels[static_cast<std::size_t>(k)]))
            ++k;
        ++firstAbove[static_cast<std::size_t>(k)];
    }
    std::int64_t running = 0;
    for (int k = 0; k < kLevels; ++k) {
        running += firstAbove[static_cast<std::size_t>(k)];
        hist[static_cast<std::size_t>(k)] = static_cast<double>(running);
    }
}

} // namespace

double CalculateThrashNoise_RP(const float* samples, int count, double* widthOut) {
    if (samples == nullptr || count < 1) {
        if (widthOut != nullptr)
            *widthOut = 0.0;
        return 0.0;
    }
    // The samples are taken as doubles throughout; each conversion is exact.
    const double middle = median(samples, count);
    const double spread = standardDeviation(samples, count);

    const double step = spread / 25.0;
    std::array<double, kLevels> levels{};
    for (int k = 0; k < kLevels; ++k) {
        const double level = middle + (k - kMiddleLevel) * step;
        levels[static_cast<std::size_t>(k)] = level < 0.0 ? 0.0 : level;
    }
    std::array<double, kLevels> hist{};
    countBelowLevels(samples, count, levels, middle, step, hist);

    for (int pass = 0; pass < 5; ++pass)
        Zemt_smooth(hist.data(), kLevels, 5);

    std::array<double, kLevels> derivative{};
    derivative[0] = (-3.0 * hist[0] + 4.0 * hist[1] - hist[2]) / 2.0;
    for (std::size_t j = 1; j + 1 < kLevels; ++j)
        derivative[j] = (hist[j + 1] - hist[j - 1]) / 2.0;
    derivative[kLevels - 1] = (3.0 * hist[kLevels - 1] - 4.0 * hist[kLevels - 2] + hist[kLevels - 3]) / 2.0;

    std::size_t peak = 0; // the first index of the largest derivative
    for (std::size_t j = 1; j < kLevels; ++j) {
        if (derivative[j] > derivative[peak])
            peak = j;
    }
    const double halfMaximum = derivative[peak] / 2.0;
    int above = 0;
    for (double d : derivative)
        above += d > halfMaximum ? 1 : 0;

    if (widthOut != nullptr)
        *widthOut = 0.5 * step * above;
    return middle + (static_cast<double>(peak) - kMiddleLevel) * step;
}

double CalculateThrashNoiseForRePhaseCalcs(const float* samples, int count, double* widthOut) {
    return CalculateThrashNoise_RP(samples, count, widthOut);
}
