#include "platform/analysis/statistics.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace ana {
namespace {

// Sums and differences are taken in double whatever the element type, so that float data gives
// what the same values as doubles give.
template <class T> double meanOf(const T* x, int n) {
    double s = 0.0;
    for (int i = 0; i < n; ++i) {
        s += static_cast<double>(x[i]);
    }
    return s / n;
}

// A strict weak order that puts not-a-number values last, so that sorting data holding them
// is well defined.
template <class T> bool nanLastLess(T a, T b) {
    return a < b || (!std::isnan(a) && std::isnan(b));
}

// Unsigned keys whose order is that of the values they stand for (-0 just below +0), for values
// other than not a number.
template <class T> struct OrderKey;
template <> struct OrderKey<float> { using Type = std::uint32_t; };
template <> struct OrderKey<double> { using Type = std::uint64_t; };

template <class T> typename OrderKey<T>::Type keyOf(T value) {
    using K = typename OrderKey<T>::Type;
    constexpr K sign = K{1} << (8 * sizeof(K) - 1);
    const K bits = std::bit_cast<K>(value);
    return (bits & sign) != 0 ? ~bits : bits | sign;
}

template <class T> T valueOfKey(typename OrderKey<T>::Type key) {
    using K = typename OrderKey<T>::Type;
    constexpr K sign = K{1} << (8 * sizeof(K) - 1);
    return std::bit_cast<T>((key & sign) != 0 ? key & ~sign : ~key);
}

// The key of rank r (from 0) of keys, digit by digit from the top: each pass counts the keys of
// the part still holding rank r by their next digit and keeps those of the digit that holds it.
// The passes cost the same for data of many equal values, which a selection by comparisons
// moves about again and again.
template <class K> K keyOfRank(const std::vector<K>& keys, std::size_t r) {
    constexpr int kDigitBits = 11;
    constexpr std::size_t kDigits = std::size_t{1} << kDigitBits;
    std::vector<std::size_t> counts(kDigits);
    std::vector<K> part;
    const std::vector<K>* from = &keys;
    int shift = 8 * static_cast<int>(sizeof(K));
    while (shift > 0 && from->size() > 64) {
        shift = std::max(shift - kDigitBits, 0);
        std::fill(counts.begin(), counts.end(), std::size_t{0});
        for (const K key : *from) {
            ++counts[static_cast<std::size_t>(key >> shift) & (kDigits - 1)];
        }
        std::size_t digit = 0;
        while (r >= counts[digit]) {
            r -= counts[digit];
            ++digit;
        }
        if (counts[digit] == from->size()) {
            continue; // every key has this digit: the part stays as it is
        }
        // Every key is written and only those of the digit kept (one slot more for the writes
        // past the last), which spares a branch that data of random digits mispredicts.
        std::vector<K> next(counts[digit] + 1);
        std::size_t kept = 0;
        for (const K key : *from) {
            next[kept] = key;
            kept += (static_cast<std::size_t>(key >> shift) & (kDigits - 1)) == digit ? 1 : 0;
        }
        next.resize(kept);
        part = std::move(next);
        from = &part;
    }
    if (shift == 0) {
        return from->front(); // every digit told: the keys left are all alike
    }
    std::vector<K> last(*from);
    std::nth_element(last.begin(), last.begin() + static_cast<std::ptrdiff_t>(r), last.end());
    return last[r];
}

// The selection works on the values as given: a float and its double compare alike with every
// other value, so the same values are chosen. Without a value that is not a number the middle
// values come from their order keys; with one, from a selection that puts those values last.
template <class T> int medianOf(const T* x, int n, double* median) {
    if (n < 1) {
        return kSizeError;
    }
    if (!x || !median) {
        return kArgumentError;
    }
    try {
        bool anyNan = false;
        for (int i = 0; i < n; ++i) {
            anyNan |= x[i] != x[i];
        }
        const std::size_t k = static_cast<std::size_t>(n / 2);
        if (!anyNan) {
            using K = typename OrderKey<T>::Type;
            std::vector<K> keys(static_cast<std::size_t>(n));
            for (std::size_t i = 0; i < keys.size(); ++i) {
                keys[i] = keyOf(x[i]);
            }
            const K middle = keyOfRank(keys, k);
            double m = static_cast<double>(valueOfKey<T>(middle));
            if (n % 2 == 0) {
                // Rank k - 1: the largest key below the middle one, or the middle one itself when
                // fewer than k keys lie below it.
                std::size_t below = 0;
                K largestBelow = 0;
                for (const K key : keys) {
                    const bool under = key < middle;
                    below += under ? 1 : 0;
                    largestBelow = under && key > largestBelow ? key : largestBelow;
                }
                const K lowerKey = below < k ? middle : largestBelow;
                m = 0.5 * static_cast<double>(valueOfKey<T>(lowerKey)) + 0.5 * m;
            }
            *median = m;
            return kNoError;
        }
        std::vector<T> v(x, x + n);
        const auto mid = v.begin() + n / 2;
        std::nth_element(v.begin(), mid, v.end(), nanLastLess<T>);
        double m = static_cast<double>(*mid);
        if (n % 2 == 0) {
            const double lower = static_cast<double>(*std::max_element(v.begin(), mid, nanLastLess<T>));
            m = 0.5 * lower + 0.5 * m;
        }
        *median = m;
        return kNoError;
    } catch (const std::bad_alloc&) {
        return kOutOfMemoryError;
    }
}

template <class T> int stdDevOf(const T* x, int n, double* mean, double* stdDev) {
    if (n < 1) {
        return kSizeError;
    }
    if (!x) {
        return kArgumentError;
    }
    const double m = meanOf(x, n);
    double ss = 0.0;
    for (int i = 0; i < n; ++i) {
        const double d = static_cast<double>(x[i]) - m;
        ss += d * d;
    }
    if (mean) {
        *mean = m;
    }
    if (stdDev) {
        *stdDev = n > 1 ? std::sqrt(ss / (n - 1)) : 0.0;
    }
    return kNoError;
}

} // namespace

int Mean(const double* x, int n, double* mean) {
    if (n < 1) {
        return kSizeError;
    }
    if (!x || !mean) {
        return kArgumentError;
    }
    *mean = meanOf(x, n);
    return kNoError;
}

int Median(const double* x, int n, double* median) {
    return medianOf(x, n, median);
}

int Median(const float* x, int n, double* median) {
    return medianOf(x, n, median);
}

int StdDev(const double* x, int n, double* mean, double* stdDev) {
    return stdDevOf(x, n, mean, stdDev);
}

int StdDev(const float* x, int n, double* mean, double* stdDev) {
    return stdDevOf(x, n, mean, stdDev);
}

int RMS(const double* x, int n, double* rms) {
    if (n < 1) {
        return kSizeError;
    }
    if (!x || !rms) {
        return kArgumentError;
    }
    double ss = 0.0;
    for (int i = 0; i < n; ++i) {
        ss += x[i] * x[i];
    }
    *rms = std::sqrt(ss / n);
    return kNoError;
}

} // namespace ana
