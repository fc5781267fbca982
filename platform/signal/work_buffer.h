#pragma once
// Work buffers of the in-place transforms: count floats with FFTW's alignment, their pages
// mapped. The run-time keeps the buffer a transform is done with (one for each thread, of
// 1 MiB or more) and hands it to that thread's next transform of the same count, so that
// repeated runs of one size touch no fresh pages, as it keeps the transform plans;
// releaseKeptWorkBuffer() lets the calling thread's go (a window closing), and a thread's
// goes when the thread ends (a batch run's workers). Empty when the memory cannot be had.
#include <cstddef>

#include "platform/signal/inplace_fft.h"
#include "platform/signal/page_touch.h"

namespace sig {

// A new buffer's pages are had as pages says (page_touch.h).
AlignedFloats takeWorkBuffer(std::size_t count, FreshPages pages = FreshPages::MapFirst);
void returnWorkBuffer(AlignedFloats buffer, std::size_t count);
void releaseKeptWorkBuffer();

} // namespace sig
