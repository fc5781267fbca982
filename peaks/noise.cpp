#include "peaks/noise.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/threads/parallel_ranges.h"
#include "spectrum/noise_estimate.h"

// The estimate needs the median, the mean and standard deviation, and the number of samples
// below each of the 100 levels. It takes three passes over the samples:
//
// 1. the sum for the mean, and a count of the samples in 4,096 buckets of their ordering key
//    (sign, exponent and three bits of mantissa), which tells the bucket of the median;
// 2. the squared deviations from the mean, and a copy of the keys of the median's bucket, from
//    which the median is selected (further buckets on the next bits, then nth_element);
// 3. the level counts, once the median and the deviation fix the levels.
//
// The sums run in the order of the samples, one addition after the other, exactly as a plain
// loop adds them: the result is the same to the bit however the passes are cut. From
// kSplitFrom samples on, the counting and copying run in blocks on the pool while one thread
// makes the sums, and the level counts run in blocks too.

namespace {

constexpr int kLevels = kNoiseHistogramLevels; // 100 amplitude levels
constexpr int kMiddleLevel = 50;               // the level at the median

constexpr int kBucketBits = 12;
constexpr std::size_t kBuckets = std::size_t{1} << kBucketBits;
constexpr int kFirstShift = 32 - kBucketBits; // the first buckets: the 12 high bits of a key

// A middle set this small is selected by nth_element; a larger one is bucketed again.
constexpr std::size_t kSelectBySorting = 2048;

// From this many samples on the passes are split over the pool. Below it the thread start
// costs more than the blocks save (measured on an 8-processor machine).
constexpr std::int64_t kSplitFrom = std::int64_t{1} << 20;
constexpr int kMaxBlocks = 16;

// An unsigned key that orders floats as numbers, with every not-a-number after all of them.
inline std::uint32_t orderKey(float f) {
    if (std::isnan(f))
        return 0xFFFFFFFFu;
    std::uint32_t u = 0;
    std::memcpy(&u, &f, sizeof u);
    return (u & 0x80000000u) != 0 ? ~u : (u | 0x80000000u);
}

// The same key for a number (not a not-a-number), without the test for one.
inline std::uint32_t numberKey(float f) {
    std::uint32_t u = 0;
    std::memcpy(&u, &f, sizeof u);
    // Negative numbers have every bit turned, the others their sign bit set.
    return u ^ (static_cast<std::uint32_t>(static_cast<std::int32_t>(u) >> 31) | 0x80000000u);
}

float fromOrderKey(std::uint32_t key) {
    const std::uint32_t u = (key & 0x80000000u) != 0 ? (key & 0x7FFFFFFFu) : ~key;
    float f = 0.0f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

// Room for count keys in the workspace, kept for the next estimate; the keys are not cleared.
std::uint32_t* keysFor(NoiseWorkspace& ws, std::size_t count) {
    if (ws.keyRoom < count) {
        ws.keys = std::make_unique_for_overwrite<std::uint32_t[]>(count);
        ws.keyRoom = count;
    }
    return ws.keys.get();
}

// The buckets first .. last that hold the ranks lower and upper (lower <= upper), and the
// number of samples in the buckets before first. The buckets between them are empty, as the
// ranks are at most one apart.
struct MiddleBuckets {
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    std::size_t before = 0;
};

MiddleBuckets middleBuckets(const std::uint32_t* counts, std::size_t lower, std::size_t upper) {
    MiddleBuckets m;
    std::size_t running = 0;
    std::size_t b = 0;
    while (b + 1 < kBuckets && running + counts[b] <= lower)
        running += counts[b++];
    m.first = static_cast<std::uint32_t>(b);
    m.before = running;
    while (b + 1 < kBuckets && running + counts[b] <= upper)
        running += counts[b++];
    m.last = static_cast<std::uint32_t>(b);
    return m;
}

// The largest key of bucket `first` and the smallest of bucket `last` (first < last) among
// keys 0 .. count - 1, bucketed by their bits from shift up under mask: the two middle keys
// when the ranks fall in different buckets.
void keysAroundSplit(const std::uint32_t* keys, std::size_t count, int shift, std::uint32_t mask,
                     std::uint32_t first, std::uint32_t last, std::uint32_t& lowerKey,
                     std::uint32_t& upperKey) {
    lowerKey = 0;
    upperKey = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t key = keys[i];
        const std::uint32_t bucket = (key >> shift) & mask;
        if (bucket == first)
            lowerKey = std::max(lowerKey, key);
        else if (bucket == last)
            upperKey = std::min(upperKey, key);
    }
}

// The keys of ranks lower and upper (lower <= upper <= lower + 1, upper < count) of keys
// 0 .. count - 1, all of which share their bits from `shift` up; counts has room for
// kBuckets. Reorders the keys.
void selectKeys(std::uint32_t* keys, std::size_t count, std::size_t lower, std::size_t upper, int shift,
                std::uint32_t* counts, std::uint32_t& lowerKey, std::uint32_t& upperKey) {
    while (count > kSelectBySorting && shift > 0) {
        const int next = std::max(shift - kBucketBits, 0);
        const std::uint32_t mask = (1u << (shift - next)) - 1u;
        shift = next;
        std::fill(counts, counts + kBuckets, 0u);
        for (std::size_t i = 0; i < count; ++i)
            ++counts[(keys[i] >> shift) & mask];
        const MiddleBuckets m = middleBuckets(counts, lower, upper);
        if (m.first != m.last) {
            keysAroundSplit(keys, count, shift, mask, m.first, m.last, lowerKey, upperKey);
            return;
        }
        std::size_t kept = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t key = keys[i];
            keys[kept] = key;
            kept += ((key >> shift) & mask) == m.first ? 1 : 0;
        }
        count = kept;
        lower -= m.before;
        upper -= m.before;
    }
    std::nth_element(keys, keys + upper, keys + count);
    upperKey = keys[upper];
    // After the selection of `upper`, every key left of it is <= it: the lower one is their largest.
    lowerKey = lower == upper ? upperKey : *std::max_element(keys, keys + upper);
}

// The middle keys from the keys of the first buckets m (bits from kFirstShift up).
void selectMiddle(std::uint32_t* keys, std::size_t count, std::size_t lower, std::size_t upper,
                  const MiddleBuckets& m, std::uint32_t* counts, std::uint32_t& lowerKey,
                  std::uint32_t& upperKey) {
    if (m.first != m.last)
        keysAroundSplit(keys, count, kFirstShift, 0xFFFFFFFFu, m.first, m.last, lowerKey, upperKey);
    else
        selectKeys(keys, count, lower - m.before, upper - m.before, kFirstShift, counts, lowerKey, upperKey);
}

// The sum of the samples in their order.
double sumOf(const float* samples, std::int64_t n) {
    double sum = 0.0;
    for (std::int64_t i = 0; i < n; ++i)
        sum += static_cast<double>(samples[i]);
    return sum;
}

// The sum of the squared deviations from mean, in the order of the samples.
double squaresAbout(const float* samples, std::int64_t n, double mean) {
    double squares = 0.0;
    for (std::int64_t i = 0; i < n; ++i) {
        const double d = static_cast<double>(samples[i]) - mean;
        squares += d * d;
    }
    return squares;
}

void countBuckets(const float* samples, std::int64_t begin, std::int64_t end, std::uint32_t* counts) {
    for (std::int64_t i = begin; i < end; ++i)
        ++counts[orderKey(samples[i]) >> kFirstShift];
}

// Copies the keys of the samples begin .. end - 1 whose bucket lies in m to out; returns their
// number.
std::size_t gatherKeys(const float* samples, std::int64_t begin, std::int64_t end, const MiddleBuckets& m,
                       std::uint32_t* out) {
    std::size_t kept = 0;
    const std::uint32_t span = m.last - m.first;
    for (std::int64_t i = begin; i < end; ++i) {
        const std::uint32_t key = orderKey(samples[i]);
        out[kept] = key;
        kept += ((key >> kFirstShift) - m.first) <= span ? 1 : 0;
    }
    return kept;
}

// The level counts of countFirstAbove go to kTables tables, consecutive samples to different ones,
// added up at the end: consecutive samples of the same level then do not wait for each
// other's count.
constexpr std::size_t kTables = 4;
constexpr std::size_t kLevelTable = kLevels + 1;

// firstAbove[k] += the number of samples begin .. end - 1 whose first level above them is k;
// firstAbove holds kTables tables of kLevelTable counts. For evenly spaced levels a guess
// from the spacing, made for a block of samples at a time, finds the level; it is kept when
// the exact level values confirm it, and corrected otherwise (where rounding or the levels
// held at 0 move it, and for not-a-number, which lies below no level).
void countFirstAbove(const float* samples, std::int64_t begin, std::int64_t end,
                     const std::array<double, kLevels>& levels, double median, double step,
                     std::int64_t* firstAbove) {
    if (!(step > 0.0 && std::isfinite(step) && std::isfinite(median))) {
        for (std::int64_t i = begin; i < end; ++i) {
            const double x = static_cast<double>(samples[i]);
            const auto k =
                static_cast<int>(std::upper_bound(levels.begin(), levels.end(), x) - levels.begin());
            ++firstAbove[static_cast<std::size_t>(i % static_cast<std::int64_t>(kTables)) * kLevelTable +
                         static_cast<std::size_t>(firstLevelAbove(x, levels.data(), kLevels, k))];
        }
        return;
    }
    const double perStep = 1.0 / step;
    // bounds[k] and bounds[k + 1] enclose the samples whose first level above is k.
    std::array<double, kLevels + 2> bounds{};
    bounds[0] = -std::numeric_limits<double>::infinity();
    std::copy(levels.begin(), levels.end(), bounds.begin() + 1);
    bounds[kLevels + 1] = std::numeric_limits<double>::infinity();
    constexpr std::int64_t kBlock = 64;
    std::array<int, kBlock> guess{};
    std::array<double, kBlock> value{};
    for (std::int64_t b = begin; b < end; b += kBlock) {
        const int m = static_cast<int>(std::min(kBlock, end - b));
        for (int j = 0; j < m; ++j) {
            value[static_cast<std::size_t>(j)] = static_cast<double>(samples[b + j]);
            double g = (value[static_cast<std::size_t>(j)] - median) * perStep + (kMiddleLevel + 1);
            g = g > 0.0 ? g : 0.0;
            g = g < kLevels ? g : kLevels;
            guess[static_cast<std::size_t>(j)] = static_cast<int>(g);
        }
        for (int j = 0; j < m; ++j) {
            const double x = value[static_cast<std::size_t>(j)];
            int k = guess[static_cast<std::size_t>(j)];
            if (!(!(x < bounds[static_cast<std::size_t>(k)]) && x < bounds[static_cast<std::size_t>(k) + 1]))
                k = firstLevelAbove(x, levels.data(), kLevels, k);
            ++firstAbove[static_cast<std::size_t>(j % static_cast<int>(kTables)) * kLevelTable +
                         static_cast<std::size_t>(k)];
        }
    }
}

// What the first two passes give: the median and the two sums.
struct Moments {
    double median = 0.0;
    double sum = 0.0;
    double squares = 0.0;
};

double medianOf(std::uint32_t lowerKey, std::uint32_t upperKey, bool two) {
    const float lowerValue = fromOrderKey(lowerKey);
    const float upperValue = fromOrderKey(upperKey);
    if (!two)
        return static_cast<double>(upperValue);
    return (static_cast<double>(lowerValue) + static_cast<double>(upperValue)) / 2.0;
}

// The first two passes on this thread.
Moments momentsInOnePass(const float* samples, std::int64_t n, NoiseWorkspace& ws) {
    Moments out;
    const auto count = static_cast<std::size_t>(n);
    const std::size_t upper = count / 2;
    const std::size_t lower = count % 2 == 1 ? upper : upper - 1;
    ws.counts.resize(kBuckets);
    std::uint32_t* counts = ws.counts.data();
    std::uint32_t lowerKey = 0;
    std::uint32_t upperKey = 0;
    if (count <= kSelectBySorting) {
        std::uint32_t* keys = keysFor(ws, count);
        double sum = 0.0;
        for (std::size_t i = 0; i < count; ++i) {
            sum += static_cast<double>(samples[i]);
            keys[i] = orderKey(samples[i]);
        }
        out.sum = sum;
        if (n >= 2)
            out.squares = squaresAbout(samples, n, sum / static_cast<double>(n));
        selectKeys(keys, count, lower, upper, 32, counts, lowerKey, upperKey);
    } else {
        // The bucket counts in kTables tables, as the level counts.
        ws.counts.assign(kTables * kBuckets, 0u);
        counts = ws.counts.data();
        // The keys are taken as numbers' keys: a not-a-number among the samples makes the sum
        // one too, and the counts are then made again with the keys that put it last.
        double sum = 0.0;
        std::size_t i = 0;
        for (; i + kTables <= count; i += kTables) {
            for (std::size_t t = 0; t < kTables; ++t) {
                const float x = samples[i + t];
                sum += static_cast<double>(x);
                ++counts[t * kBuckets + (numberKey(x) >> kFirstShift)];
            }
        }
        for (; i < count; ++i) {
            sum += static_cast<double>(samples[i]);
            ++counts[numberKey(samples[i]) >> kFirstShift];
        }
        const bool numbers = !std::isnan(sum);
        if (!numbers) {
            std::fill(counts, counts + kTables * kBuckets, 0u);
            for (i = 0; i < count; ++i)
                ++counts[orderKey(samples[i]) >> kFirstShift];
        }
        for (std::size_t t = 1; t < kTables; ++t)
            for (std::size_t k = 0; k < kBuckets; ++k)
                counts[k] += counts[t * kBuckets + k];
        out.sum = sum;
        const MiddleBuckets m = middleBuckets(counts, lower, upper);
        std::uint32_t* keys = keysFor(ws, count);
        // The squared deviations and the copy of the middle keys in one pass.
        const double mean = sum / static_cast<double>(n);
        const std::uint32_t span = m.last - m.first;
        double squares = 0.0;
        std::size_t kept = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const float x = samples[i];
            const double d = static_cast<double>(x) - mean;
            squares += d * d;
            const std::uint32_t key = numbers ? numberKey(x) : orderKey(x);
            keys[kept] = key;
            kept += ((key >> kFirstShift) - m.first) <= span ? 1 : 0;
        }
        out.squares = squares;
        selectMiddle(keys, kept, lower, upper, m, counts, lowerKey, upperKey);
    }
    out.median = medianOf(lowerKey, upperKey, lower != upper);
    return out;
}

// The same in blocks on the pool: one part makes the sum (then the squares) over all the
// samples in order while the others count (then copy) blocks of them.
Moments momentsInBlocks(const float* samples, std::int64_t n, int threads, NoiseWorkspace& ws) {
    Moments out;
    const auto count = static_cast<std::size_t>(n);
    const std::size_t upper = count / 2;
    const std::size_t lower = count % 2 == 1 ? upper : upper - 1;
    const int blocks = threads - 1;
    auto blockBegin = [n, blocks](int b) { return n * b / blocks; };

    ws.counts.assign(static_cast<std::size_t>(blocks + 1) * kBuckets, 0u);
    std::uint32_t* total = ws.counts.data() + static_cast<std::size_t>(blocks) * kBuckets;
    thr::forEachRange(
        static_cast<std::size_t>(threads), 1,
        [&](std::size_t from, std::size_t to) {
            for (std::size_t part = from; part < to; ++part) {
                if (part == 0) {
                    out.sum = sumOf(samples, n);
                } else {
                    const int b = static_cast<int>(part) - 1;
                    countBuckets(samples, blockBegin(b), blockBegin(b + 1),
                                 ws.counts.data() + static_cast<std::size_t>(b) * kBuckets);
                }
            }
        },
        threads);
    for (int b = 0; b < blocks; ++b) {
        const std::uint32_t* c = ws.counts.data() + static_cast<std::size_t>(b) * kBuckets;
        for (std::size_t k = 0; k < kBuckets; ++k)
            total[k] += c[k];
    }
    const MiddleBuckets m = middleBuckets(total, lower, upper);
    // Each block copies its middle keys to its own place, in the order of the blocks, with one
    // key of room after them: the copy writes each key before it knows whether it keeps it.
    std::vector<std::size_t> offset(static_cast<std::size_t>(blocks) + 1, 0);
    std::vector<std::size_t> kept(static_cast<std::size_t>(blocks), 0);
    for (int b = 0; b < blocks; ++b) {
        const std::uint32_t* c = ws.counts.data() + static_cast<std::size_t>(b) * kBuckets;
        std::size_t inBlock = 0;
        for (std::uint32_t k = m.first; k <= m.last; ++k)
            inBlock += c[k];
        offset[static_cast<std::size_t>(b) + 1] = offset[static_cast<std::size_t>(b)] + inBlock + 1;
    }
    std::uint32_t* keys = keysFor(ws, offset.back());
    const double mean = out.sum / static_cast<double>(n);
    thr::forEachRange(
        static_cast<std::size_t>(threads), 1,
        [&](std::size_t from, std::size_t to) {
            for (std::size_t part = from; part < to; ++part) {
                if (part == 0) {
                    out.squares = squaresAbout(samples, n, mean);
                } else {
                    const auto b = part - 1;
                    kept[b] = gatherKeys(samples, blockBegin(static_cast<int>(b)),
                                         blockBegin(static_cast<int>(b) + 1), m, keys + offset[b]);
                }
            }
        },
        threads);
    // The blocks' keys one after the other.
    std::size_t middleCount = 0;
    for (std::size_t b = 0; b < kept.size(); ++b) {
        std::memmove(keys + middleCount, keys + offset[b], kept[b] * sizeof(std::uint32_t));
        middleCount += kept[b];
    }
    std::uint32_t lowerKey = 0;
    std::uint32_t upperKey = 0;
    selectMiddle(keys, middleCount, lower, upper, m, total, lowerKey, upperKey);
    out.median = medianOf(lowerKey, upperKey, lower != upper);
    return out;
}

} // namespace

double CalculateThrashNoise_RP(const float* samples, int count, double* widthOut, NoiseWorkspace& workspace) {
    if (samples == nullptr || count < 1) {
        if (widthOut != nullptr)
            *widthOut = 0.0;
        return 0.0;
    }
    const auto n = static_cast<std::int64_t>(count);
    const int threads = n >= kSplitFrom ? std::min(thr::loopThreads(), kMaxBlocks + 1) : 1;
    // The samples are taken as doubles throughout; each conversion is exact.
    const Moments moments = threads > 2 ? momentsInBlocks(samples, n, threads, workspace)
                                        : momentsInOnePass(samples, n, workspace);
    const double middle = moments.median;
    // Sample standard deviation (n - 1 in the denominator); 0 for one value.
    const double spread = n < 2 ? 0.0 : std::sqrt(moments.squares / static_cast<double>(n - 1));

    const double step = spread / 25.0;
    std::array<double, kLevels> levels{};
    for (int k = 0; k < kLevels; ++k) {
        const double level = middle + (k - kMiddleLevel) * step;
        levels[static_cast<std::size_t>(k)] = level < 0.0 ? 0.0 : level;
    }
    // hist[k] = the number of samples strictly below levels[k]: a running sum of the number of
    // samples whose first level above them is k.
    const std::size_t tables = static_cast<std::size_t>(threads > 2 ? threads : 1) * kTables;
    workspace.levels.assign(tables * kLevelTable, 0);
    if (threads > 2) {
        thr::forEachRange(
            static_cast<std::size_t>(threads), 1,
            [&](std::size_t from, std::size_t to) {
                for (std::size_t part = from; part < to; ++part)
                    countFirstAbove(samples, n * static_cast<std::int64_t>(part) / threads,
                                    n * static_cast<std::int64_t>(part + 1) / threads, levels, middle, step,
                                    workspace.levels.data() + part * kTables * kLevelTable);
            },
            threads);
    } else {
        countFirstAbove(samples, 0, n, levels, middle, step, workspace.levels.data());
    }
    for (std::size_t t = 1; t < tables; ++t)
        for (std::size_t k = 0; k < kLevelTable; ++k)
            workspace.levels[k] += workspace.levels[t * kLevelTable + k];
    std::array<double, kLevels> hist{};
    std::int64_t running = 0;
    for (std::size_t k = 0; k < kLevels; ++k) {
        running += workspace.levels[k];
        hist[k] = static_cast<double>(running);
    }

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

double CalculateThrashNoise_RP(const float* samples, int count, double* widthOut) {
    NoiseWorkspace workspace;
    return CalculateThrashNoise_RP(samples, count, widthOut, workspace);
}

double CalculateThrashNoiseForRePhaseCalcs(const float* samples, int count, double* widthOut) {
    return CalculateThrashNoise_RP(samples, count, widthOut);
}
