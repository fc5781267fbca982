// HalfApod with the excitation flag: the excitation period of the window being phased, read
// from its experiment script, stays unwindowed.
#include "transform/apodization.h"
#include "transform/commands/apodization_commands.h"

#include "slot_test_support.h"
#include "transform/tests/script_file.h"

#include "program/spectrum_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

using transform_test::ScriptFile;
using transform_test::transientRecord;
using transform_test::valuesOf;

constexpr int kPhaseWindow = 2;
constexpr std::size_t kCount = 4096;

// A script whose excitation event lasts 1 ms.
std::vector<std::string> oneMillisecondScript() {
    return {"time: 0.001", "excite:", "emode: chirp", "time: 0.0001", "detect:", "Data:"};
}

class HalfApodWithExcitation : public transform_test::SlotEngineTest {
protected:
    // Opens a phasing set whose window holds the script's file at 1 MHz bandwidth.
    static void phase(const ScriptFile& file) {
        SpectrumRecord& record = gSpectrumSlots[kPhaseWindow].spectrum;
        record.path = file.path();
        record.bandwidth = 1.0e6;
        gPhaseSlot = kPhaseWindow;
    }

    // The data after the window applied from sample `start`.
    static std::vector<float> windowedFrom(int kind, std::int64_t start) {
        SpectrumRecord r = transientRecord(std::vector<float>(kCount, 2.0f));
        applyHalfWindow(r.samples.data(), kCount, kind, start);
        return valuesOf(r);
    }
};

TEST_F(HalfApodWithExcitation, TheFirst2000SamplesOfA1msExcitationAt1MHzStay) {
    const ScriptFile file(oneMillisecondScript());
    phase(file);
    SpectrumRecord r = transientRecord(std::vector<float>(kCount, 2.0f));
    ASSERT_EQ(HalfApod(&r, kHalfHamming, 1, sink), 0);
    for (std::size_t i = 0; i < 2000; ++i)
        ASSERT_EQ(r.samples[i], 2.0f) << i;
    EXPECT_EQ(valuesOf(r), windowedFrom(kHalfHamming, 2000));
    EXPECT_LT(r.samples[2000], 2.0f);

    // Without the flag, and for the half Hann, which does not use it, from the first sample.
    SpectrumRecord plain = transientRecord(std::vector<float>(kCount, 2.0f));
    ASSERT_EQ(HalfApod(&plain, kHalfHamming, 0, sink), 0);
    EXPECT_EQ(valuesOf(plain), windowedFrom(kHalfHamming, 0));
    SpectrumRecord hann = transientRecord(std::vector<float>(kCount, 2.0f));
    ASSERT_EQ(HalfApod(&hann, kHalfHann, 1, sink), 0);
    EXPECT_EQ(valuesOf(hann), windowedFrom(kHalfHann, 0));
}

TEST_F(HalfApodWithExcitation, WithoutAnExcitationDurationTheWindowStartsAtTheFirstSample) {
    // The script ends before its detection line and without "Data:".
    std::vector<std::string> noMarker = oneMillisecondScript();
    noMarker.resize(4);
    const ScriptFile file(noMarker);

    // No phasing set open: the script is not read.
    SpectrumRecord r = transientRecord(std::vector<float>(kCount, 2.0f));
    ASSERT_EQ(HalfApod(&r, kHalfBlackmanHarris, 1, sink), 0);
    EXPECT_EQ(valuesOf(r), windowedFrom(kHalfBlackmanHarris, 0));

    // GetExciteTime then gives -1.0 and its message.
    phase(file);
    SpectrumRecord failed = transientRecord(std::vector<float>(kCount, 2.0f));
    ASSERT_EQ(HalfApod(&failed, kHalfBlackmanHarris, 1, sink), 0);
    EXPECT_EQ(valuesOf(failed), windowedFrom(kHalfBlackmanHarris, 0));
    EXPECT_EQ(takeMessages(), std::vector<std::string>{"File Input Error|No Data Marker Found"});

    EXPECT_EQ(HalfApod(&failed, 4, 1, sink), -1);
}

} // namespace
