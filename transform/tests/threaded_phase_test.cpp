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

    static SpectrumRecord record(double c) { return transform_test::constantPhaseRecord(c); }
};

TEST_F(ThreadedPhaseSearch, FindsTheConstantOverTheStoredBand) {
    // The record takes its constant in radians while the search answers in whole degrees, so -100
    // * pi / 180 must come back as exactly -100.
    SpectrumRecord r = record(-100.0 * std::numbers::pi / 180.0);
    const PhaseSearchResult found = threadedPhaseSearch(r, kWorkers, workspace);
    EXPECT_EQ(found.degrees, -100);
    EXPECT_GT(found.score, 0.0);
    // The record starts with the flag at 1 and the constant at 0.3, so zeros here show that the
    // search cleared both.
    EXPECT_EQ(r.hasPhaseParameters, 0);
    EXPECT_EQ(r.initialConstant, 0.0);
    EXPECT_EQ(r.phaseCurve.size(), 256U) << "the caller owns the curve";
}

TEST_F(ThreadedPhaseSearch, AnEmptyBandRunsEveryJobScoringZero) {
    struct Case {
        int start, end;
    };
    // Three ways to hold no points: equal ends, reversed ends, and a start beyond the 256 points,
    // where the end clips to 256 and falls below 300.
    for (const Case c : {Case{40, 40}, Case{90, 10}, Case{300, 400}}) {
        SpectrumRecord r = record(1.0);
        r.bandStartIndex = c.start;
        r.bandEndIndex = c.end;
        // Atomic because the scorer may run on several workers at once.
        std::atomic<int> jobs{0};
        std::atomic<int> scored{0};
        const PhaseScorer counting = [&](PhaseWorkerRecord* job) {
            ++jobs;
            if (job->pointCount != 0)
                ++scored;
            return ScorePhase0(job);
        };
        const PhaseSearchResult found = threadedPhaseSearch(r, kWorkers, workspace, counting);
        // An empty band must not shorten the search: the full job count still runs, each job with
        // pointCount 0.
        EXPECT_EQ(jobs.load(), 34) << c.start;
        EXPECT_EQ(scored.load(), 0) << c.start;
        EXPECT_EQ(found.score, 0.0);
        EXPECT_EQ(found.degrees, 0);
        EXPECT_EQ(r.hasPhaseParameters, 0);
    }
}

} // namespace
