#include "platform/signal/work_buffer.h"

#include "platform/signal/page_touch.h"

#include <utility>

namespace sig {

namespace {

// The kept work buffer and its count, one for each thread: the user-interface thread keeps the
// buffer of its last transform, and each worker of a batch run keeps its own from file to
// file, so that no worker's transform touches fresh pages (the kernel clears every fresh
// page, which on many workers at once costs more than the transform). A worker's buffer goes
// with the worker's thread when its run ends.
struct KeptBuffer {
    AlignedFloats buffer;
    std::size_t count = 0;
};

thread_local KeptBuffer tKept;

// Buffers below this many floats are not worth keeping.
constexpr std::size_t kKeptMinimum = (std::size_t{1} << 20) / sizeof(float);

} // namespace

AlignedFloats takeWorkBuffer(std::size_t count, FreshPages pages) {
    if (tKept.buffer && tKept.count == count) {
        tKept.count = 0;
        return std::move(tKept.buffer);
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
    tKept.buffer = std::move(buffer); // a buffer kept before goes now
    tKept.count = count;
}

void releaseKeptWorkBuffer() {
    tKept.buffer.reset();
    tKept.count = 0;
}

} // namespace sig
