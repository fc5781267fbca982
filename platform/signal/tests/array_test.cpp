#include "platform/signal/array.h"

#include <gtest/gtest.h>

TEST(Array, CopySharesAndCloneDoesNot) {
    auto a = sig::FloatArray::zeros(4);
    a[2] = 3.5f;
    sig::FloatArray b = a;
    EXPECT_TRUE(b.sharesWith(a));
    EXPECT_EQ(a.useCount(), 2);
    b[1] = 1.0f;
    EXPECT_EQ(a[1], 1.0f);
    auto c = a.clone();
    EXPECT_FALSE(c.sharesWith(a));
    c[2] = 0.0f;
    EXPECT_EQ(a[2], 3.5f);
    a.reset();
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(b.useCount(), 1);
    EXPECT_EQ(b[2], 3.5f);
}

TEST(Array, EmptyAndFailedAllocation) {
    sig::DoubleArray e;
    EXPECT_EQ(e.size(), 0u);
    EXPECT_EQ(e.data(), nullptr);
    EXPECT_TRUE(sig::DoubleArray::zeros(0).empty());
    EXPECT_TRUE(sig::DoubleArray::tryZeros(std::size_t(1) << 62).empty());
}
