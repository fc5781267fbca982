#include "spectrum/index_sort.h"

#include <array>
#include <cstdio>
#include <limits>
#include <utility>

namespace {

// Ranges of 7 elements or fewer are finished by straight insertion.
constexpr long long kInsertionLimit = 7;

// Pending ranges are stacked as pairs. Deferring the larger part and working on the
// smaller one at most halves the working range per stacked pair, and a range of 8 or
// more is needed to stack anything, so a count below 2^32 stacks at most 29 pairs.
constexpr std::size_t kStackEntries = 64;

} // namespace

int indexx(unsigned n, const float a[], unsigned idx[]) {
    if (n == 0)
        return 0;
    for (unsigned j = 1; j <= n; ++j)
        idx[j] = j;

    std::array<long long, kStackEntries> stack{};
    std::size_t top = 0; // entries in use
    long long l = 1;
    long long r = n;
    const auto value = [&](long long position) { return a[idx[position]]; };

    for (;;) {
        if (r - l < kInsertionLimit) {
            for (long long k = l + 1; k <= r; ++k) {
                const unsigned moving = idx[k];
                const float v = a[moving];
                long long i = k - 1;
                while (i >= l && value(i) > v) {
                    idx[i + 1] = idx[i];
                    --i;
                }
                idx[i + 1] = moving;
            }
            if (top == 0)
                return 0;
            r = stack[--top];
            l = stack[--top];
            continue;
        }

        // Median of the first, middle and last entries, placed at l + 1 with the smallest
        // of the three at l and the largest at r, which bound the two scans below.
        const long long m = (l + r) / 2;
        std::swap(idx[m], idx[l + 1]);
        if (value(l) > value(r))
            std::swap(idx[l], idx[r]);
        if (value(l + 1) > value(r))
            std::swap(idx[l + 1], idx[r]);
        if (value(l) > value(l + 1))
            std::swap(idx[l], idx[l + 1]);
        const unsigned median = idx[l + 1];
        const float p = a[median];

        long long i = l + 1;
        long long j = r;
        for (;;) {
            do
                ++i;
            while (value(i) < p);
            do
                --j;
            while (value(j) > p);
            if (j < i)
                break;
            std::swap(idx[i], idx[j]);
        }
        idx[l + 1] = idx[j];
        idx[j] = median;

        if (top + 2 > kStackEntries) {
            nrerror("NSTACK too small in indexx.");
            return -1;
        }
        if (r - i + 1 >= j - l) {
            stack[top++] = i;
            stack[top++] = r;
            r = j - 1;
        } else {
            stack[top++] = l;
            stack[top++] = j - 1;
            l = i;
        }
    }
}
