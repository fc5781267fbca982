// The constant search over the stored band of a phased record.
#include "transform/threaded_phase.h"

#include "transform_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <numbers>

namespace {

using transform_test::EngineTest;

constexpr int kWorkers = 3;

class ThreadedPhaseSearch : public EngineTest {
protected:
    PhaseSearchWorkspace workspace;

    // 256 points whose absorption peaks at constant c over points 20 .. 119 of the curve.
    static SpectrumRecord record(double c) {
        constexpr int kN = 256;
        SpectrumRecord r;
        r.pointCount = kN;
        r.bandwidth = 1.0e6;
        r.phasedRe = sig::FloatArray::zeros(kN);
        r.phasedIm = sig::FloatArray::zeros(kN);
        r.phaseCurve = sig::DoubleArray::zeros(kN);
        for (int i = 0; i < kN; ++i) {
            const auto k = static_cast<std::size_t>(i);
            r.phaseCurve[k] = 0.37 * i * i / kN;
            r.phasedRe[k] = static_cast<float>(std::cos(r.phaseCurve[k] + c));
            r.phasedIm[k] = static_cast<float>(-std::sin(r.phaseCurve[k] + c));
        }
        r.bandStartIndex = 20;
        r.bandEndIndex = 120;
        r.hasPhaseParameters = 1;
        r.initialConstant = 0.3;
        return r;
    }
};

TEST_F(ThreadedPhaseSearch, FindsTheConstantOverTheStoredBand) {
    SpectrumRecord r = record(-100.0 * std::numbers::pi / 180.0);
    const PhaseSearchResult found = threadedPhaseSearch(r, kWorkers, workspace);
    EXPECT_EQ(found.degrees, -100);
    EXPECT_GT(found.score, 0.0);
    EXPECT_EQ(r.hasPhaseParameters, 0);
    EXPECT_EQ(r.initialConstant, 0.0);
    EXPECT_EQ(r.phaseCurve.size(), 256U) << "the caller owns the curve";
}

TEST_F(ThreadedPhaseSearch, AnEmptyBandRunsEveryJobScoringZero) {
    struct Case {
        int start, end;
    };
    for (const Case c : {Case{40, 40}, Case{90, 10}, Case{300, 400}}) {
        SpectrumRecord r = record(1.0);
        r.bandStartIndex = c.start;
        r.bandEndIndex = c.end;
        std::atomic<int> jobs{0};
        std::atomic<int> scored{0};
        const PhaseScorer counting = [&](PhaseWorkerRecord* job) {
            ++jobs;
            if (job->pointCount != 0)
                ++scored;
            return ScorePhase0(job);
        };
        const PhaseSearchResult found = threadedPhaseSearch(r, kWorkers, workspace, counting);
        EXPECT_EQ(jobs.load(), 34) << c.start;
        EXPECT_EQ(scored.load(), 0) << c.start;
        EXPECT_EQ(found.score, 0.0);
        EXPECT_EQ(found.degrees, 0);
        EXPECT_EQ(r.hasPhaseParameters, 0);
    }
}

} // namespace
