/*
 * Checks indexx, which fills an index table listing values in ascending order while the values
 * stay where they are. The tables count from 1, so sortIndexes shifts its input up one slot, runs
 * the sort and returns entries 1 to n. Small inputs are compared with exact tables. Inputs of
 * 100000 values go through expectSortedPermutation, which accepts any order among ties.
 */
#include "spectrum/index_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

// Sorts values (given from index 1) and returns idx[1..n]; checks that element 0 stays.
std::vector<unsigned> sortIndexes(const std::vector<float>& values) {
    const unsigned n = static_cast<unsigned>(values.size());
    std::vector<float> a(n + 1, -1.0f);
    std::copy(values.begin(), values.end(), a.begin() + 1);
    std::vector<unsigned> idx(n + 1, 12345u);
    // EXPECT rather than ASSERT, because a fatal GoogleTest assertion cannot be used in a function
    // that returns a value.
    EXPECT_EQ(indexx(n, a.data(), idx.data()), 0);
    EXPECT_EQ(idx[0], 12345u);
    EXPECT_TRUE(std::equal(values.begin(), values.end(), a.begin() + 1)); // a is not changed
    return std::vector<unsigned>(idx.begin() + 1, idx.end());
}

void expectSortedPermutation(const std::vector<float>& values, const std::vector<unsigned>& idx) {
    ASSERT_EQ(idx.size(), values.size());
    // One slot more than there are values, so that an index from 1 to n addresses its flag
    // directly; slot 0 stays unused.
    std::vector<bool> seen(values.size() + 1, false);
    for (std::size_t k = 0; k < idx.size(); ++k) {
        ASSERT_GE(idx[k], 1u);
        ASSERT_LE(idx[k], values.size());
        ASSERT_FALSE(seen[idx[k]]) << "index " << idx[k] << " twice";
        seen[idx[k]] = true;
        if (k > 0) {
            // Indexes count from 1 but values from 0, hence the - 1. For 3, 1, 2 the table 2, 3, 1
            // reads values[1], values[2], values[0], which is 1, 2, 3.
            ASSERT_LE(values[idx[k - 1] - 1], values[idx[k] - 1]) << "at " << k;
        }
    }
}

TEST(IndexSortTest, SmallTables) {
    const struct {
        std::vector<float> values;
        std::vector<unsigned> expected;
    } cases[] = {
        {{5.0f}, {1}},
        {{3.0f, 1.0f, 2.0f}, {2, 3, 1}},
        // Up to 7 values only the insertion sort runs: equal values keep their order.
        {{2.0f, 1.0f, 2.0f, 1.0f, 2.0f, 1.0f, 2.0f}, {2, 4, 6, 1, 3, 5, 7}},
        {{1.0f, 2.0f, 3.0f, 4.0f}, {1, 2, 3, 4}},
        {{4.0f, 3.0f, 2.0f, 1.0f}, {4, 3, 2, 1}},
        {{-1.5f, 0.0f, -3.0f}, {3, 1, 2}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sortIndexes(c.values), c.expected);
    }
    // With n = 0 the call must succeed and leave even slot 0 alone.
    std::vector<unsigned> untouched(1, 7u);
    const float none[1] = {0.0f};
    EXPECT_EQ(indexx(0, none, untouched.data()), 0);
    EXPECT_EQ(untouched[0], 7u);
}

TEST(IndexSortTest, LargerInputsOfEveryShape) {
    // The fixed seed repeats the same generator sequence on each run, so a failure can be
    // reproduced.
    std::mt19937 rng(20240601u);
    std::uniform_int_distribution<int> fewValues(0, 9);
    std::uniform_real_distribution<float> anyValue(-1000.0f, 1000.0f);
    const int n = 100000;
    std::vector<std::pair<std::string, std::vector<float>>> inputs;
    std::vector<float> v(n);
    for (int i = 0; i < n; ++i)
        v[static_cast<std::size_t>(i)] = static_cast<float>(i);
    // emplace_back copies v, so the same buffer can be refilled for the next shape.
    inputs.emplace_back("sorted", v);
    std::reverse(v.begin(), v.end());
    inputs.emplace_back("reversed", v);
    inputs.emplace_back("all equal", std::vector<float>(n, 4.0f));
    for (auto& x : v)
        x = static_cast<float>(fewValues(rng));
    inputs.emplace_back("many ties", v);
    for (auto& x : v)
        x = anyValue(rng);
    inputs.emplace_back("random", v);
    // Climbs from 0 to 49999, then falls from 50000 to 1, so the values 1 to 49999 occur twice.
    for (int i = 0; i < n; ++i)
        v[static_cast<std::size_t>(i)] = static_cast<float>(i < n / 2 ? i : n - i);
    inputs.emplace_back("organ pipe", v);
    for (int i = 0; i < n; ++i)
        v[static_cast<std::size_t>(i)] = static_cast<float>(i % 17);
    inputs.emplace_back("sawtooth", v);
    for (const auto& [name, values] : inputs) {
        SCOPED_TRACE(name);
        expectSortedPermutation(values, sortIndexes(values));
    }
}

} // namespace
