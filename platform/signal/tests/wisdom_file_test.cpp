// The wisdom file is a path in the user's preference folder: whatever is found there is taken
// only when it is a regular file of wisdom size, and anything else is refused at once.
#include "platform/signal/fft_planner.h"
#include "platform/signal/inplace_fft.h"

#include "platform/os/testing.h"

#include <fftw3.h>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <mutex>
#include <string>

namespace {

// Wisdom of one small measured plan, as FFTW itself writes it.
std::string measuredWisdom() {
    const std::lock_guard<std::mutex> lock(sig::detail::plannerMutex());
    fftwf_forget_wisdom();
    const int n = 48;
    auto* data = static_cast<fftwf_complex*>(fftwf_malloc(sizeof(fftwf_complex) * n));
    fftwf_plan plan = fftwf_plan_dft_1d(n, data, data, FFTW_FORWARD, FFTW_MEASURE);
    fftwf_destroy_plan(plan);
    fftwf_free(data);
    std::unique_ptr<char, void (*)(void*)> text(fftwf_export_wisdom_to_string(), &fftwf_free);
    fftwf_forget_wisdom();
    return text ? std::string(text.get()) : std::string();
}

TEST(FftWisdomFile, AFifoADeviceAFolderAndAHugeFileAreRefusedAtOnce) {
    os::testing::HostileFiles files("qv-wisdom-file");
    ASSERT_TRUE(files.ok());
    auto cases = files.notRegular();
    cases.push_back(files.oversized());
    for (const auto& file : cases) {
        SCOPED_TRACE(file.name);
        EXPECT_FALSE(sig::useFftWisdomFile(file.path));
    }
    // The same reader takes real wisdom from a regular file.
    const std::string wisdom = measuredWisdom();
    ASSERT_FALSE(wisdom.empty());
    const std::string path = files / "fftw-wisdom";
    std::ofstream(path, std::ios::binary) << wisdom;
    EXPECT_TRUE(sig::useFftWisdomFile(path));
    // No place to save measured plans is left behind for the other tests of this process.
    sig::useFftWisdomFile("");
    const std::lock_guard<std::mutex> lock(sig::detail::plannerMutex());
    fftwf_forget_wisdom();
}

} // namespace
