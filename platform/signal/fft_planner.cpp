#include "platform/signal/fft_planner.h"

#include <fftw3.h>

namespace sig::detail {
namespace {

// Before any thread exists: FFTW's threads (fftwf_init_threads must come before any other
// FFTW call) and its planner lock, which from here on serialises every planner call and
// plan destruction in the process, whatever cache makes it.
const bool kFftwThreadsReady = (fftwf_init_threads(), fftwf_make_planner_thread_safe(), true);

} // namespace

std::mutex& plannerMutex() {
    (void)kFftwThreadsReady;
    static std::mutex m;
    return m;
}

} // namespace sig::detail
