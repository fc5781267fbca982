#include "platform/signal/work_buffer.h"

#include "platform/signal/page_touch.h"

#include <mutex>
#include <utility>

namespace sig {

namespace {

// The kept work buffer and its count.
struct KeptBuffer {
    std::mutex mutex;
    AlignedFloats buffer;
    std::size_t count = 0;
};

KeptBuffer& keptBuffer() {
    static KeptBuffer kept;
    return kept;
}

// Buffers below this many floats are not worth keeping.
constexpr std::size_t kKeptMinimum = (std::size_t{1} << 20) / sizeof(float);

} // namespace

AlignedFloats takeWorkBuffer(std::size_t count, FreshPages pages) {
    {
        KeptBuffer& kept = keptBuffer();
        std::lock_guard lock(kept.mutex);
        if (kept.buffer && kept.count == count) {
            kept.count = 0;
            return std::move(kept.buffer);
        }
    }
    AlignedFloats buffer = allocateAlignedFloats(count);
    if (buffer) {
        prepareFreshPages(buffer.get(), count * sizeof(float), pages);
    }
    return buffer;
}

void returnWorkBuffer(AlignedFloats buffer, std::size_t count) {
    if (!buffer || count < kKeptMinimum) {
        return;
    }
    KeptBuffer& kept = keptBuffer();
    std::lock_guard lock(kept.mutex);
    kept.buffer = std::move(buffer); // a buffer kept before goes now
    kept.count = count;
}

void releaseKeptWorkBuffer() {
    AlignedFloats released;
    KeptBuffer& kept = keptBuffer();
    std::lock_guard lock(kept.mutex);
    released = std::move(kept.buffer);
    kept.count = 0;
}

} // namespace sig
