// The FFT wisdom file of the preference folder as start-up takes it: the capped read of a
// regular file and FFTW's own check of the text when it imports it. Nothing is planned, so
// the target stays cheap whatever sizes the text names; the wisdom taken is dropped again.
#include "fuzz/fuzz_support.h"

#include "platform/signal/fft_planner.h"
#include "platform/signal/inplace_fft.h"

#include <fftw3.h>

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::scratchFolder() + "/fftw-wisdom";
    if (!fuzz::writeFile(path, data, size))
        return 0;
    sig::useFftWisdomFile(path);
    const std::lock_guard<std::mutex> lock(sig::detail::plannerMutex());
    fftwf_forget_wisdom();
    return 0;
}
