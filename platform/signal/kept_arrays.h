#pragma once
// Large array memory kept by a thread from one piece of work to the next. A thread that has
// called keepArraysOnThisThread() (a batch run's worker) takes the memory of its large new
// arrays (1 MiB or more, of plain numbers) from the blocks its earlier arrays handed back,
// and an array's block goes back to that thread's keep when the last holder of the array
// drops it, on whatever thread that is. So a worker that reads and processes one transient
// after another touches fresh pages only for its first ones: the kernel clears every fresh
// page, which on many workers at once costs more than the processing. A thread keeps at most
// kKeptBlocks blocks; its keep goes when the thread ends (a block handed back later is then
// freed). Threads that never called keepArraysOnThisThread() allocate as usual. Header-only,
// as the arrays that use it are.
#include <algorithm>
#include <cstddef>
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "platform/os/memory.h"

namespace sig {

struct LargeBlockFree {
    void operator()(std::byte* p) const noexcept { os::freeLargeBlock(p); }
};

// bytes of storage on a huge-page boundary (os::allocateLargeBlock), freed with LargeBlockFree;
// throws std::bad_alloc when the memory cannot be had.
inline std::byte* newLargeBlock(std::size_t bytes) {
    auto* block = static_cast<std::byte*>(os::allocateLargeBlock(bytes));
    if (!block)
        throw std::bad_alloc();
    return block;
}

// A block of bytes of a large array: storage for its elements (an array of bytes provides
// storage for numbers of any plain type), on a huge-page boundary (os::allocateLargeBlock).
struct ArrayBlock {
    std::unique_ptr<std::byte, LargeBlockFree> storage;
    std::size_t bytes = 0;
};

// The blocks one thread keeps; handed back to from any thread.
class KeptArrayBlocks {
public:
    // Blocks a thread keeps at most: the transient and the spectrum of the file in work, so
    // that a run whose records wait for their commit holds no more than before.
    static constexpr std::size_t kKeptBlocks = 2;
    // Arrays below this size are left to the allocator.
    static constexpr std::size_t kKeptMinimumBytes = std::size_t{1} << 20;

    // A kept block of exactly bytes, or an empty one.
    ArrayBlock take(std::size_t bytes) {
        const std::lock_guard<std::mutex> lock(mutex_);
        const auto it = std::find_if(blocks_.begin(), blocks_.end(),
                                     [bytes](const ArrayBlock& b) { return b.bytes == bytes; });
        if (it == blocks_.end())
            return {};
        ArrayBlock block = std::move(*it);
        blocks_.erase(it);
        return block;
    }

    // Keeps block, letting the oldest kept one go when the keep is full.
    void handBack(ArrayBlock block) {
        ArrayBlock dropped;
        const std::lock_guard<std::mutex> lock(mutex_);
        if (blocks_.size() >= kKeptBlocks) {
            dropped = std::move(blocks_.front());
            blocks_.erase(blocks_.begin());
        }
        blocks_.push_back(std::move(block));
    }

private:
    std::mutex mutex_;
    std::vector<ArrayBlock> blocks_;
};

// The keep of the calling thread; null while the thread keeps nothing.
inline thread_local std::shared_ptr<KeptArrayBlocks> tKeptArrayBlocks;

// From now on the calling thread keeps the memory of its large arrays (above).
inline void keepArraysOnThisThread() {
    if (!tKeptArrayBlocks)
        tKeptArrayBlocks = std::make_shared<KeptArrayBlocks>();
}

// The calling thread's kept blocks go, and it allocates as usual again.
inline void releaseKeptArrays() {
    tKeptArrayBlocks.reset();
}

// A block in use by arrays: handed back to the keep of the thread that made it when the last
// array holding it goes, or freed when that thread's keep is gone.
class KeptArrayBlockInUse {
public:
    KeptArrayBlockInUse(std::weak_ptr<KeptArrayBlocks> keep, ArrayBlock block)
        : keep_(std::move(keep)), block_(std::move(block)) {}
    ~KeptArrayBlockInUse() {
        if (const std::shared_ptr<KeptArrayBlocks> keep = keep_.lock())
            keep->handBack(std::move(block_));
    }
    KeptArrayBlockInUse(const KeptArrayBlockInUse&) = delete;
    KeptArrayBlockInUse& operator=(const KeptArrayBlockInUse&) = delete;

    std::byte* data() noexcept { return block_.storage.get(); }

private:
    std::weak_ptr<KeptArrayBlocks> keep_;
    ArrayBlock block_;
};

// A block of bytes from the calling thread's keep, for an array of that many bytes; reused
// says whether its pages were had before. Null when the thread keeps nothing or the array is
// small.
inline std::shared_ptr<KeptArrayBlockInUse> keptArrayBlock(std::size_t bytes, bool& reused) {
    reused = false;
    const std::shared_ptr<KeptArrayBlocks>& keep = tKeptArrayBlocks;
    if (!keep || bytes < KeptArrayBlocks::kKeptMinimumBytes)
        return nullptr;
    ArrayBlock block = keep->take(bytes);
    reused = static_cast<bool>(block.storage);
    if (!reused) {
        block.storage.reset(newLargeBlock(bytes));
        block.bytes = bytes;
    }
    return std::make_shared<KeptArrayBlockInUse>(keep, std::move(block));
}

} // namespace sig
