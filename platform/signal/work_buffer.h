#pragma once
// Work buffers of the in-place transforms: count floats with FFTW's alignment, their pages
// mapped. The run-time keeps the buffer a transform is done with (one, of 1 MiB or more)
// and hands it to the next transform of the same count, so that repeated runs of one size
// touch no fresh pages, as it keeps the transform plans; releaseKeptWorkBuffer() lets it
// go (a window closing). Empty when the memory cannot be had. Any thread.
#include <cstddef>

#include "platform/signal/inplace_fft.h"

namespace sig {

// How a new buffer's pages are had: all mapped at once on the threads of this thread's loops,
// or each by the caller's first write to it, for a caller whose first pass writes the whole
// buffer on those threads anyway (each page is then cleared just before it is written, while
// it is in the cache, instead of in a pass of its own).
enum class FreshPages { MapFirst, OnFirstWrite };

AlignedFloats takeWorkBuffer(std::size_t count, FreshPages pages = FreshPages::MapFirst);
void returnWorkBuffer(AlignedFloats buffer, std::size_t count);
void releaseKeptWorkBuffer();

} // namespace sig
