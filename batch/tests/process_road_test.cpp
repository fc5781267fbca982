// The processing road without any panel: a negative-mode spectrum of one CH2 series whose file
// calibration reads every m/z a few ppm too high comes out calibrated; a road that cannot go on
// stops at its step with the message the macro shows.
#include "batch/process_road.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "batch/tests/road_test_support.h"
#include "peaks/tests/peaks_test_support.h"
#include "platform/signal/vector_stats.h"
#include "spectrum/calibration_law.h"

namespace {

using road_test::anionMz;
using road_test::seriesSpectrum;
constexpr int kPoints = road_test::kSeriesPoints;

// Noise window on points far above the series' frequencies, search range around the series.
RoadOptions roadOptions() {
    RoadOptions options;
    options.noiseWindow = {RoadWindowUnit::Point, 400000.5, 300000.5};
    options.peakSearch.startMz = 200.0;
    options.peakSearch.endMz = 400.0;
    return options;
}

TEST(ProcessRoad, CalibratesFromTheMostAbundantSeries) {
    SpectrumRecord r = seriesSpectrum(14, 22);
    RecordingSink sink;
    const RoadResult result = runProcessRoad(r, roadOptions(), sink);

    EXPECT_EQ(result.failedStep, RoadStep::None);
    EXPECT_TRUE(sink.messages.empty());
    EXPECT_EQ(result.noiseFirst, 300000u);
    EXPECT_EQ(result.noiseLast, 400000u);
    const double m = sig::mean(r.samples.data() + 300000, 100001);
    const double s = sig::stdDev(r.samples.data() + 300000, 100001);
    EXPECT_EQ(r.snOverride, 1);
    EXPECT_DOUBLE_EQ(r.snBaseline, m);
    EXPECT_DOUBLE_EQ(r.snSigma, s);
    EXPECT_DOUBLE_EQ(result.peakThreshold, m + 6.0 * s);
    EXPECT_DOUBLE_EQ(result.noiseThreshold, m + 4.2 * s);

    ASSERT_GE(r.peakCount, 9);
    EXPECT_GE(result.seriesPeaks.size(), 9u);
    ASSERT_GE(result.calibrants.size(), 2u);
    EXPECT_TRUE(result.applied);
    EXPECT_EQ(r.calType, kCalTwoTerm);
    EXPECT_EQ(r.calA, result.calA);
    EXPECT_EQ(r.calB, result.calB);
    EXPECT_EQ(r.calibrantCount, static_cast<std::int64_t>(result.calibrants.size()));
    EXPECT_LT(result.rms, 1.0);
    for (int n = 14; n <= 22; ++n) {
        const double truth = anionMz(n);
        double nearest = 0.0;
        for (int i = 0; i < r.peakCount; ++i)
            if (std::abs(r.peaks[static_cast<std::size_t>(i)].mz - truth) < std::abs(nearest - truth))
                nearest = r.peaks[static_cast<std::size_t>(i)].mz;
        EXPECT_LT(std::abs(nearest - truth) / truth * 1e6, 1.0) << "n = " << n;
    }
}

// Each failing step sends its one message, and the calibration stays as it was.
TEST(ProcessRoad, StopsAtTheFailingStepWithItsMessage) {
    struct Case {
        const char* what;
        int first; // series members; first > last: pure noise
        int last;
        RoadNoiseWindow window;
        RoadStep step;
        const char* title;
        const char* text;
    };
    const Case cases[] = {
        {"a window on one point",
         14,
         22,
         {RoadWindowUnit::Point, 300.1, 300.9},
         RoadStep::NoiseWindow,
         kNoiseWindowTitle,
         kNoiseWindowText},
        {"a window past the data",
         14,
         22,
         {RoadWindowUnit::Point, kPoints + 10.5, kPoints + 400.5},
         RoadStep::NoiseWindow,
         kNoiseWindowTitle,
         kNoiseWindowText},
        {"pure noise",
         1,
         0,
         {RoadWindowUnit::Point, 300000.5, 400000.5},
         RoadStep::PeakSearch,
         kNoPeaksTitle,
         kNoPeaksText},
        {"three members are no series",
         14,
         16,
         {RoadWindowUnit::Point, 300000.5, 400000.5},
         RoadStep::Series,
         kNoSeriesTitle,
         kNoSeriesText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SpectrumRecord r = c.first <= c.last ? seriesSpectrum(c.first, c.last) : seriesSpectrum(15, 14);
        const double a = r.calA;
        RoadOptions options = roadOptions();
        options.noiseWindow = c.window;
        RecordingSink sink;
        const RoadResult result = runProcessRoad(r, options, sink);
        EXPECT_EQ(result.failedStep, c.step);
        ASSERT_EQ(sink.messages.size(), 1u);
        EXPECT_EQ(sink.messages[0].title, c.title);
        EXPECT_EQ(sink.messages[0].text, c.text);
        EXPECT_EQ(result.failureTitle, c.title);
        EXPECT_EQ(result.failureText, c.text);
        EXPECT_FALSE(result.applied);
        EXPECT_EQ(r.calA, a);
    }
}

// A run told to end early stops there silently: before the assignment nothing of the
// calibration is touched; before the fit the table is built and the law stays the file's.
TEST(ProcessRoad, EndsWhereItIsTold) {
    for (const RoadEnd end : {RoadEnd::BeforeAssignment, RoadEnd::BeforeFit}) {
        SCOPED_TRACE(static_cast<int>(end));
        SpectrumRecord r = seriesSpectrum(14, 22);
        const double a = r.calA;
        RoadOptions options = roadOptions();
        options.end = end;
        RecordingSink sink;
        const RoadResult result = runProcessRoad(r, options, sink);
        EXPECT_EQ(result.failedStep, RoadStep::None);
        EXPECT_TRUE(sink.messages.empty());
        EXPECT_FALSE(result.candidates.empty());
        EXPECT_GE(result.candidatePosition, 0);
        EXPECT_FALSE(result.applied);
        EXPECT_EQ(r.calA, a);
        if (end == RoadEnd::BeforeAssignment) {
            EXPECT_LT(result.theoreticalBase, 0.0);
            EXPECT_TRUE(result.calibrants.empty());
            // Resumed, it ends as a run in one call does.
            SpectrumRecord whole = seriesSpectrum(14, 22);
            RecordingSink wholeSink;
            const RoadResult direct = runProcessRoad(whole, roadOptions(), wholeSink);
            RoadResult resumed = result;
            resumeProcessRoad(r, roadOptions(), resumed, sink);
            EXPECT_TRUE(resumed.applied);
            EXPECT_EQ(resumed.calA, direct.calA);
            EXPECT_EQ(resumed.calB, direct.calB);
            EXPECT_EQ(resumed.calibrants.size(), direct.calibrants.size());
            EXPECT_EQ(r.calA, whole.calA);
        } else {
            EXPECT_GT(result.theoreticalBase, 0.0);
            EXPECT_GE(result.calibrants.size(), 2u);
            EXPECT_EQ(result.calA, 0.0);
        }
    }
}

// The window given as m/z is the window of the points those m/z fall on, in either order.
TEST(ProcessRoad, NoiseWindowInMzIsTheWindowOfItsPoints) {
    const SpectrumRecord r = seriesSpectrum(14, 22);
    const double mz[2] = {SPt_tomass(1000.4, r), SPt_tomass(3000.6, r)};
    std::size_t first = 0, last = 0;
    ASSERT_TRUE(roadNoiseWindowPoints(r, {RoadWindowUnit::Mz, mz[0], mz[1]}, first, last));
    EXPECT_EQ(first, 1000u);
    EXPECT_EQ(last, 3000u);
    ASSERT_TRUE(roadNoiseWindowPoints(r, {RoadWindowUnit::Mz, mz[1], mz[0]}, first, last));
    EXPECT_EQ(first, 1000u);
    EXPECT_EQ(last, 3000u);
}

} // namespace
