/*
 * Checks array reversal, the stable sort with a companion array, and the heap sort with typed and
 * qsort-style comparators. The companion holds the original indices, so it records the permutation
 * the sort applied.
 */
#include "platform/analysis/not_a_number.h"
#include "platform/analysis/sorting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

TEST(Sorting, Reverse) {
    std::vector<double> a = {1, 2, 3, 4, 5};
    std::vector<double> b(5);
    ASSERT_EQ(ana::Reverse(a.data(), 5, b.data()), ana::kNoError);
    EXPECT_EQ(b, (std::vector<double>{5, 4, 3, 2, 1}));
    // Only the first four elements are reversed, in place; the trailing 5 must stay where it is.
    ASSERT_EQ(ana::Reverse(a.data(), 4, a.data()), ana::kNoError);
    EXPECT_EQ(a, (std::vector<double>{4, 3, 2, 1, 5}));
    EXPECT_EQ(ana::Reverse(a.data(), -1, a.data()), ana::kSizeError);
}

TEST(Sorting, SortIsStableWithCompanionAndPutsNotANumberLast) {
    std::vector<double> keys = {3, ana::NotANumber(), 1, 3, 2, 1};
    std::vector<double> tags = {0, 1, 2, 3, 4, 5};
    ASSERT_EQ(ana::Sort(keys.data(), 6, tags.data()), ana::kNoError);
    EXPECT_EQ(std::vector<double>(keys.begin(), keys.begin() + 5), (std::vector<double>{1, 1, 2, 3, 3}));
    // NaN never equals itself, so the last key is tested apart from the vector comparison above.
    EXPECT_TRUE(std::isnan(keys[5]));
    // The 1s came from indices 2 and 5 and the 3s from 0 and 3, each pair still in input order;
    // the NaN from index 1 ends last.
    EXPECT_EQ(tags, (std::vector<double>{2, 5, 4, 0, 3, 1}));
    std::vector<double> alone = {2, -1, 0.5};
    ASSERT_EQ(ana::Sort(alone.data(), 3), ana::kNoError);
    EXPECT_EQ(alone, (std::vector<double>{-1, 0.5, 2}));
}

// The string member makes this type not trivially copyable, so HeapSort must move elements as
// objects, not as bytes.
struct Calibrant {
    double mz;
    std::string name;
};

int compareByMz(const Calibrant& a, const Calibrant& b) {
    return a.mz < b.mz ? -1 : a.mz > b.mz ? 1 : 0;
}

// The difference of two comparisons gives -1, 0 or 1 and cannot overflow as x - y could.
int compareInts(const void* a, const void* b) {
    const int x = *static_cast<const int*>(a), y = *static_cast<const int*>(b);
    return (x > y) - (x < y);
}

TEST(Sorting, HeapSortWithBothComparisonStyles) {
    std::vector<Calibrant> c = {{500.2, "c"}, {100.1, "a"}, {300.0, "b"}, {100.1, "a2"}};
    ASSERT_EQ(ana::HeapSort(c.data(), 4, compareByMz), ana::kNoError);
    // The order of the two 100.1 entries is unspecified, so only their mz is checked, not their
    // names.
    EXPECT_EQ(c[0].mz, 100.1);
    EXPECT_EQ(c[1].mz, 100.1);
    EXPECT_EQ(c[2].name, "b");
    EXPECT_EQ(c[3].name, "c");

    std::mt19937 rng(7);
    std::vector<int> v(1000);
    for (int& x : v) {
        // Values span -100..99, so 1000 draws must contain duplicates.
        x = int(rng() % 200) - 100;
    }
    ASSERT_EQ(ana::HeapSort(v.data(), int(v.size()), compareInts), ana::kNoError);
    EXPECT_TRUE(std::is_sorted(v.begin(), v.end()));
    EXPECT_EQ(ana::HeapSort(v.data(), -2, compareInts), ana::kSizeError);
}

} // namespace
