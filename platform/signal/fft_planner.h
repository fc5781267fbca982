#pragma once
// FFTW's planner state shared by the two plan caches of this folder (fft.cpp and
// inplace_fft.cpp). FFTW's threads are initialised and its own planner lock switched on
// before main() runs. The mutex below is held around every planner call, plan
// destruction, fftwf_plan_with_nthreads and wisdom call of single precision, so that the
// thread count a plan is made with is always the one its cache asked for.
#include <mutex>

namespace sig::detail {

std::mutex& plannerMutex();

} // namespace sig::detail
