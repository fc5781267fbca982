// The processing chain's menu-side entry points: they take the options from the processing
// globals, show what the engine reports as popups, show the periodogram, and keep the
// program busy while the periodogram lets events run.
#include "transform/commands/chain_commands.h"

#include "program/transform_state.h"
#include "transform/processing_chain.h"
#include "transform/tests/transform_test_support.h"

#include "program/program_state.h"

#include "platform/threads/ui_queue.h"
#include "platform/ui/event_loop.h"
#include "platform/ui/testing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using transform_test::gappedTransient;
using transform_test::testSignal;
using transform_test::transientRecord;
using transform_test::twoChannelSamples;
using transform_test::valuesOf;

class ChainCommands : public ui::testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        resetProgramState();
    }
    void TearDown() override {
        resetProgramState();
        UiTest::TearDown();
    }

    // Notes in busyDuringRun_ whether the program is busy when user-interface events are next
    // processed.
    void busyWhenEventsRun() {
        busyDuringRun_ = false;
        thr::postToUiThread([this] { busyDuringRun_ = ui::isBusy(); });
    }
    bool busyDuringRun_ = false;
};

TEST_F(ChainCommands, ProcessDataRunsTheChainWithTheGlobalOptionsAndShowsTheGainRatio) {
    gTruncateCount = 1;
    gApodization = kApodizeHamming;
    gZeroFillCount = 2;
    gTransformType = kTransformNone;
    SpectrumRecord r = transientRecord(twoChannelSamples());
    r.detectMode = 2;
    SpectrumRecord expected = r;
    RecordingSink engineSink;
    processTransient(expected, currentProcessingOptions(), engineSink);
    ASSERT_EQ(engineSink.messages.size(), 1u);

    popups().expectMessage("Message", engineSink.messages[0].text);
    Process_Data(&r);
    EXPECT_EQ(valuesOf(r), valuesOf(expected));
    EXPECT_EQ(r.pointCount, 32); // 16 halved, then two doublings
    EXPECT_EQ(r.truncations, 1);
    EXPECT_EQ(r.apodization, kApodizeHamming);
    EXPECT_EQ(r.zerofills, 2);
    EXPECT_FALSE(ui::isBusy());

    Process_Data(nullptr);
}

TEST_F(ChainCommands, ProcessDataShowsThePeriodogramAndKeepsTheProgramBusyMeanwhile) {
    gTransformType = kTransformLomb;
    SpectrumRecord r = transientRecord(testSignal(64), 1.0e6);
    busyWhenEventsRun();
    // Hann zeroes the first and last of the 64 samples: 62 measured.
    popups().expectGraph("Total points:  62.000000");
    popups().expectMessage("USD Complete", ui::containing("Total Time:  "));
    popups().expectGraph("");
    Process_Data(&r);
    EXPECT_TRUE(busyDuringRun_);
    EXPECT_FALSE(ui::isBusy());
    EXPECT_EQ(r.domain, kDomainFrequencyFile);
    EXPECT_EQ(r.pointCount, 4 * 62);
}

TEST_F(ChainCommands, UnevenAnalysisShowsTheMeasuredPointsTheTimeAndTheResult) {
    // Measured samples at 0..99 and 200..299; the gap holds values of 1e-9 or less.
    std::vector<double> x, y;
    SpectrumRecord r = transientRecord(gappedTransient(x, y));
    busyWhenEventsRun();

    popups().expectGraph("Total points:  200.000000");
    popups().expectMessage("USD Complete", ui::containing("Total Time:  "));
    popups().expectGraph("");
    Uneven_Analysis(&r);
    EXPECT_TRUE(busyDuringRun_);
    EXPECT_FALSE(ui::isBusy());
    ASSERT_EQ(r.pointCount, 800);

    const std::vector<ui::PopupRequest>& shown = popups().shown();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].graphX, x);
    EXPECT_EQ(shown[0].graphY, y);
    ASSERT_EQ(shown[2].graphX.size(), 800u);
    // The result in increasing frequency: its last amplitude is the record's first value.
    EXPECT_EQ(static_cast<float>(shown[2].graphY.back()), r.samples[0]);

    Uneven_Analysis(nullptr);
}

TEST_F(ChainCommands, UnevenAnalysisShowsItsRefusals) {
    SpectrumRecord r = transientRecord(std::vector<float>(64, 0.0f));
    popups().expectMessage("USD Error", "Too few measured points for the periodogram.");
    Uneven_Analysis(&r);
    EXPECT_EQ(r.domain, kDomainTransient);
    EXPECT_FALSE(ui::isBusy());
}

TEST_F(ChainCommands, PeriodShowsArraysThatAreTooSmall) {
    const double x[] = {0, 1, 3, 4, 7}, y[] = {1, -1, 2, 0, 1};
    std::vector<double> px(2, -1.0), py(2, -1.0);
    int nout = -1, jmax = -1;
    double prob = 0.0;
    popups().expectMessage("USD Error", "Period array too small");
    period(x, y, 5, 8.0, 1.0, px.data(), py.data(), 2, &nout, &jmax, &prob);
    EXPECT_EQ(nout, 0);
    EXPECT_EQ(px[0], -1.0);
}

TEST_F(ChainCommands, BalanceChannelsScalesChannelOneWithoutRemovingMeans) {
    SpectrumRecord r = transientRecord({2, 1, -2, 1});
    popups().expectMessage("Message", "the gain ratio between the two channels (0/1) is: 2.000000\n");
    Balance_Channels(&r);
    EXPECT_EQ(valuesOf(r), (std::vector<float>{2, 2, -2, 2}));
}

} // namespace
