#include "platform/signal/array.h"

#include "platform/os/memory.h"
#include "platform/signal/inplace_fft.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>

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

// A thread that keeps its arrays' memory reuses a large array's block for the next array of
// that size, also when the array was dropped on another thread; small arrays and arrays of other
// sizes allocate as usual; a keep holds at most its limit.
TEST(Array, AKeepingThreadReusesTheBlocksOfItsLargeArrays) {
    static constexpr std::size_t kLarge = (std::size_t{1} << 20) / sizeof(float) + 3;
    std::thread([] {
        sig::keepArraysOnThisThread();
        const float* first = nullptr;
        {
            auto a = sig::FloatArray::zeros(kLarge);
            first = a.data();
            a[kLarge - 1] = 2.0f;
        }
        auto again = sig::FloatArray::uninitialized(kLarge);
        EXPECT_EQ(again.data(), first);
        EXPECT_EQ(again[kLarge - 1], 2.0f); // the same block, as it was left
        // zeros() of a reused block is all zero.
        again.reset();
        auto zeroed = sig::FloatArray::zeros(kLarge);
        EXPECT_EQ(zeroed.data(), first);
        EXPECT_EQ(zeroed[kLarge - 1], 0.0f);

        // Dropped on another thread, the block comes back to this thread's keep.
        std::thread([held = std::move(zeroed)]() mutable { held.reset(); }).join();
        auto back = sig::FloatArray::uninitialized(kLarge);
        EXPECT_EQ(back.data(), first);

        // Another size, and a small array, take no kept block.
        auto other = sig::FloatArray::uninitialized(kLarge + 1);
        EXPECT_NE(other.data(), first);
        auto small = sig::FloatArray::uninitialized(16);
        EXPECT_EQ(small.useCount(), 1);

        // The keep holds at most its limit: of three blocks handed back, the oldest goes.
        auto d1 = sig::DoubleArray::uninitialized(kLarge);
        auto d2 = sig::DoubleArray::uninitialized(kLarge);
        auto d3 = sig::DoubleArray::uninitialized(kLarge);
        const double* p1 = d1.data();
        const double* p2 = d2.data();
        const double* p3 = d3.data();
        d1.reset();
        d2.reset();
        d3.reset();
        static_assert(sig::KeptArrayBlocks::kKeptBlocks == 2);
        auto e1 = sig::DoubleArray::uninitialized(kLarge);
        auto e2 = sig::DoubleArray::uninitialized(kLarge);
        EXPECT_TRUE((e1.data() == p2 && e2.data() == p3) || (e1.data() == p3 && e2.data() == p2));
        (void)p1;

        // A block outliving its thread's keep is freed when dropped.
        sig::releaseKeptArrays();
        back.reset();
        auto fresh = sig::FloatArray::tryZeros(kLarge);
        EXPECT_EQ(fresh.size(), kLarge);
    }).join();
}

// Large arrays and transform buffers start on a huge-page boundary, on a keeping thread too, so
// that huge pages can back all of them; smaller ones keep the alignment of their numbers, and
// an absurd size is refused without a crash.
TEST(Array, LargeArraysStartOnAHugePageBoundary) {
    constexpr std::uintptr_t kHugePage = std::uintptr_t{1} << 21;
    auto offset = [](const void* p, std::uintptr_t a) { return reinterpret_cast<std::uintptr_t>(p) % a; };
    const std::size_t large = (std::size_t{3} << 20) / sizeof(float) + 5;
    EXPECT_EQ(offset(sig::FloatArray::uninitialized(large).data(), kHugePage), 0u);
    EXPECT_EQ(offset(sig::allocateAlignedFloats(large).get(), kHugePage), 0u);
    EXPECT_EQ(offset(sig::allocateAlignedFloats(1000).get(), 64), 0u);
    EXPECT_EQ(offset(sig::DoubleArray::uninitialized((std::size_t{1} << 20) / sizeof(double)).data(),
                     alignof(double)),
              0u);
    std::thread([large, offset] {
        sig::keepArraysOnThisThread();
        EXPECT_EQ(offset(sig::FloatArray::zeros(large).data(), kHugePage), 0u);
        EXPECT_EQ(offset(sig::FloatArray::uninitialized(large).data(), kHugePage), 0u); // the kept block
        sig::releaseKeptArrays();
    }).join();
    EXPECT_EQ(os::allocateLargeBlock(0), nullptr);
    EXPECT_EQ(os::allocateLargeBlock(SIZE_MAX - 4096), nullptr);
    EXPECT_TRUE(sig::FloatArray::tryZeros(SIZE_MAX / 8).empty());
}
