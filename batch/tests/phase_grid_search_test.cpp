// The phase grid search's engine: scoring, the row worker, the row search on a pool the
// test controls, the single-data-set searches, and the noise, roll and window helpers.
// Golden values come from an independent numpy computation of the same formulas.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <numbers>
#include <sstream>

#include "batch/phase_grid_search.h"
#include "batch/phase_grid_search_inputs.h"
#include "platform/os/trace.h"
#include "spectrum/calibration_law.h"
#include "spectrum/spectrum_record.h"

namespace {

constexpr double kPi = std::numbers::pi;

// A six-point window at points 40 .. 45 of a 100-point spectrum of 1000 Hz.
struct SmallRow {
    // The job below holds bare pointers into these vectors and the members after them, so a
    // SmallRow has to stay alive and in place while its job is used.
    std::vector<float> re{3.0f, -1.5f, 2.0f, 0.5f, -2.5f, 1.0f};
    std::vector<float> im{0.5f, 2.0f, -1.0f, 1.5f, 0.25f, -3.0f};
    PhaseScoreArray scores;
    std::array<std::atomic<int>, kRowBusyFlagCount> busy{};
    PhaseRowJob job;

    explicit SmallRow(int mode) {
        // Two rows are allocated though only row 1 is worked on, so row 0 can show that the worker
        // writes nowhere else.
        scores.allocate(2, 9);
        job.re = re.data();
        job.im = im.data();
        // The count equals endPoint - startPoint, 46 - 40 = 6, so endPoint is one past the last
        // point of the window.
        job.count = 6;
        job.threshold = 0.3;
        // Row and busy slot differ on purpose: a worker that used one in place of the other would
        // mark the wrong entry and fail.
        job.row = 1;
        job.busySlot = 2;
        // One step of 0.25 from 0.5 makes two candidate rates, 0.5 and 0.75, since both ends are
        // tried. The delay is fixed for the row.
        job.sweepStart = 0.5;
        job.sweepStep = 0.25;
        job.sweepSteps = 1;
        // This has to agree with the bandwidth over the full spectrum, 1000 Hz / 100 points, not
        // over the six points of the window.
        job.hzppt = 10.0;
        job.bandwidth = 1000.0;
        job.startPoint = 40;
        job.endPoint = 46;
        job.finalFrequency = 600.0;
        job.initialFrequency = 300.0;
        job.delayStart = 0.001;
        job.stepSweep = 1;
        job.mode = mode;
        job.scores = &scores;
        job.busyFlags = busy.data();
        // The flag is raised before the worker runs, as for a slot in use; clearing it is the
        // worker's duty.
        busy[2] = 1;
    }
    const PhaseScoreRecord& slot(int s) const { return scores.rows[1].slot[static_cast<std::size_t>(s)]; }
};

TEST(PhaseRowWorker, KeepsEachKindOfModeAllAsNumpyDoes) {
    // Kind, kept score, constant (degrees), sweep rate: numpy over the same candidates.
    struct Expected {
        // The kind is also the index of the slot in which the worker keeps the best candidate of
        // that kind.
        int kind;
        double score;
        int degrees;
        double rate;
    };
    const Expected expected[] = {
        {0, 6.0529748202719214, -180, 0.75}, {1, 2.0997085542815128, 108, 0.75},
        {2, 1.6551092857320555, 108, 0.75},  {3, -3.1399498842650249, 72, 0.5},
        {4, 12.766542295720605, 144, 0.75},  {5, 6.6344999111436174, 108, 0.5},
        {6, 2.2581310611365462, 108, 0.5},   {7, 5.1367867899613406, 108, 0.75},
    };
    SmallRow row(PS_ALL);
    // The capture has to exist before the worker runs, because the trace line is checked at the
    // end.
    os::TraceCapture capture;
    EXPECT_EQ(BatchOptimizeTwoSequential(&row.job), 1);
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.kind);
        const PhaseScoreRecord& r = row.slot(e.kind);
        EXPECT_NEAR(r.bestscore, e.score, 1e-9);
        EXPECT_EQ(r.constantDegrees, e.degrees);
        EXPECT_DOUBLE_EQ(r.sweepRate, e.rate);
        EXPECT_DOUBLE_EQ(r.delay, 0.001);
        // The constant is kept twice, in whole degrees and in radians; 108 degrees gives 108 * 2 *
        // pi / 360, about 1.885.
        EXPECT_DOUBLE_EQ(r.constant, e.degrees * 2.0 * kPi / 360.0);
        EXPECT_EQ(r.mode, PS_ALL);
        EXPECT_EQ(r.dispPosSum, 0.0); // the dispersion is not formed in mode 98
    }
    // Slot 8 untouched, the row done, the flag cleared, the other row untouched.
    EXPECT_EQ(row.slot(8).mode, 0);
    EXPECT_EQ(row.slot(8).bestscore, 0.0);
    EXPECT_EQ(row.scores.rows[1].done.load(), 1);
    EXPECT_EQ(row.scores.rows[0].done.load(), 0);
    EXPECT_EQ(row.busy[2].load(), 0);
    // The trace line names the row as ScoreIndex and the busy slot as threadnum, and shows the
    // score of slot 0 to six decimals: 6.0529748 becomes 6.052975.
    EXPECT_NE(
        capture.text().find("ScoreIndex = 1, PhaseScoreArray[1].bestscore = 6.052975, max_fitted_abun = "
                            "0.000000, threadnum = 2\n"),
        std::string::npos);
}

TEST(PhaseRowWorker, ModesFillTheirSlotsOnly) {
    struct Case {
        int mode;
        int filledSlots; // slots 0 .. filledSlots - 1 written
    };
    // The two combined modes fill 8 and 9 slots, and a mode with one score uses slot 0 alone. Mode
    // 21 matches no kind and must write no slot.
    for (const Case c : {Case{PS_ALL, 8}, Case{PS_ALL_DISP, 9}, Case{PS_SQUARES_DIFF, 1}, Case{21, 0},
                         Case{PS_DISPERSION, 1}}) {
        SCOPED_TRACE(c.mode);
        SmallRow row(c.mode);
        os::TraceCapture capture;
        BatchOptimizeTwoSequential(&row.job);
        for (int s = 0; s < kPhaseScoreSlotCount; ++s)
            EXPECT_EQ(row.slot(s).mode, s < c.filledSlots ? c.mode : 0) << "slot " << s;
        // Also required for mode 21: a row that scores nothing must still be marked done and free
        // its slot, or whoever waits for them would not get on.
        EXPECT_EQ(row.scores.rows[1].done.load(), 1);
        EXPECT_EQ(row.busy[2].load(), 0);
    }
    // Mode 99 keeps the smallest |dispersion| in slot 8 with the dispersion sums.
    SmallRow all(PS_ALL_DISP);
    os::TraceCapture capture;
    BatchOptimizeTwoSequential(&all.job);
    EXPECT_DOUBLE_EQ(all.slot(8).bestscore, all.slot(8).dispPosSum + all.slot(8).dispNegSum);
}

TEST(PhaseRowWorker, EmptySidesOfTheRatiosAndTheNegativeSum) {
    // One non-zero point: a candidate that puts its v above T has an empty negative side.
    SmallRow row(PS_ALL);
    std::fill(row.re.begin(), row.re.end(), 0.0f);
    std::fill(row.im.begin(), row.im.end(), 0.0f);
    // A single value of 5 lies far above the threshold of 0.3, so after a rotation it counts on
    // one side or the other, and the opposite side can be empty.
    row.re[0] = 5.0f;
    os::TraceCapture capture;
    BatchOptimizeTwoSequential(&row.job);
    // Kinds 2 and 6: a positive side with an empty negative side gives +inf, which is kept.
    EXPECT_TRUE(std::isinf(row.slot(2).bestscore));
    EXPECT_TRUE(std::isinf(row.slot(6).bestscore));

    // No value beyond T at all: every candidate of kinds 2 and 6 is 0/0 and never kept; kind 3
    // scores 0 everywhere and keeps the first candidate (-180 degrees, first rate).
    SmallRow flat(PS_ALL);
    // The largest magnitude in the window is sqrt(1 + 9), about 3.16, so no rotation can lift a
    // value beyond 100.
    flat.job.threshold = 100.0;
    BatchOptimizeTwoSequential(&flat.job);
    // A mode of 0 shows that the slot was never written: 0/0 is NaN, and a comparison with NaN is
    // false, so no candidate counts as better.
    EXPECT_EQ(flat.slot(2).mode, 0);
    EXPECT_EQ(flat.slot(6).mode, 0);
    EXPECT_EQ(flat.slot(3).mode, PS_ALL);
    EXPECT_EQ(flat.slot(3).bestscore, 0.0);
    EXPECT_EQ(flat.slot(3).constantDegrees, -180);
    EXPECT_DOUBLE_EQ(flat.slot(3).sweepRate, 0.5);
}

TEST(PhaseRowWorker, ConstantsAreFixedAndSkipMinusOne) {
    const std::vector<int>& c = phaseRowConstants();
    // Three runs follow each other: steps of 36 from -180 to 144, steps of 5 from -31 to 29, and
    // steps of 1 from -6 to 4. The last two leave out -1, and -6, 0 and 4 occur twice, which makes
    // 32 entries.
    const std::vector<int> expected{-180, -144, -108, -72, -36, 0, 36, 72, 108, 144, -31,
                                    -26,  -21,  -16,  -11, -6,  4, 9,  14, 19,  24,  29,
                                    -6,   -5,   -4,   -3,  -2,  0, 1,  2,  3,   4};
    EXPECT_EQ(c, expected);
    EXPECT_EQ(std::count(c.begin(), c.end(), -1), 0);
}

TEST(PhaseRowWorker, RegionsOutsideTheWindowAreSkipped) {
    SmallRow whole(PS_POS_SQUARES);
    SmallRow regions(PS_POS_SQUARES);
    const std::vector<std::int32_t> pairs{0, 2, 3, 5, 4, 3}; // the last one empty
    regions.job.useRegions = 1;
    // The count is in pairs, not in integers, so three pairs take six entries. The indices are
    // relative to the window and both ends are included.
    regions.job.regionCount = 3;
    regions.job.regions = pairs.data();
    os::TraceCapture capture;
    BatchOptimizeTwoSequential(&whole.job);
    BatchOptimizeTwoSequential(&regions.job);
    // The pairs 0 to 2 and 3 to 5 together cover the six points once, and the reversed pair 4 to 3
    // adds nothing, so the score must equal that of the whole window.
    EXPECT_DOUBLE_EQ(regions.slot(0).bestscore, whole.slot(0).bestscore);
}

// ---------------------------------------------------------------- row search

// A pool that keeps the jobs until the test runs them, or stands in for the worker.
class HeldPool final : public PhaseRowPool {
public:
    std::deque<PhaseRowJob*> held;
    std::vector<double> sweepStarts;
    std::vector<double> delayStarts;
    std::vector<int> slots;
    int schedule(PhaseRowJob& job) override {
        sweepStarts.push_back(job.sweepStart);
        delayStarts.push_back(job.delayStart);
        slots.push_back(job.busySlot);
        // Only the address is kept, so the job must stay valid and unchanged until runAll has
        // ended it. The parameters checked later are copied above for that reason.
        held.push_back(&job);
        return static_cast<int>(held.size());
    }
    // Ends every held job: by the real worker, or by writing score(row) into its row.
    void runAll(const std::function<double(int)>& score = nullptr) {
        // Jobs end in the order in which they were scheduled, which makes each run repeatable
        // without threads.
        while (!held.empty()) {
            PhaseRowJob* job = held.front();
            held.pop_front();
            if (!score) {
                BatchOptimizeTwoSequential(job);
                continue;
            }
            PhaseScoreRow& row = job->scores->rows[static_cast<std::size_t>(job->row)];
            // The score goes into both fields because one row engine ranks by bestscore and the
            // others by posSum.
            row.slot[0].bestscore = score(job->row);
            row.slot[0].posSum = score(job->row);
            row.slot[0].sweepRate = job->sweepStart;
            row.slot[0].delay = job->delayStart;
            // The row number is stored as the constant, so a test can tell from the reported
            // optimum which row it was taken from.
            row.slot[0].constantDegrees = job->row;
            // The results are written first, then done, then the busy flag. The release order
            // matters: whoever sees the row done must also see its scores, and a slot may be
            // reused as soon as its flag is 0.
            row.done.store(1, std::memory_order_release);
            job->busyFlags[job->busySlot].store(0, std::memory_order_release);
        }
    }
};

class TestObserver : public RowGridSearchObserver {
public:
    HeldPool* pool = nullptr;
    std::function<double(int)> score;
    bool halt = false;
    // A negative value means that the search is not halted.
    int haltAfter = -1; // halt once this many rows are handed out
    int handed = 0;
    int liveBests = 0;
    void processEvents() override {
        if (haltAfter >= 0 && handed >= haltAfter)
            halt = true;
    }
    bool halted() const override { return halt; }
    // The count of rows handed out is kept, so the next processEvents raises the halt again if the
    // limit has been reached.
    void clearHalt() override { halt = false; }
    void handedOut(int, int) override { ++handed; }
    void liveBest(const PhaseScoreRecord&, double) override { ++liveBests; }
    // The held jobs make progress here and nowhere else: when the search pauses to wait for its
    // workers, all of them finish at once. The pool pointer must therefore be set before the
    // search starts, which runHeld does.
    void pause() override { pool->runAll(score); }
};

SpectrumRecord flatRecord(int points) {
    SpectrumRecord r;
    r.pointCount = points;
    r.bandwidth = 1000.0;
    r.phasedRe = sig::FloatArray::zeros(static_cast<std::size_t>(points));
    r.phasedIm = sig::FloatArray::zeros(static_cast<std::size_t>(points));
    // The real part repeats 1, 2, 3, 4, 5 along the points and the imaginary part stays 0, so the
    // largest magnitude of a window is easy to tell.
    for (int i = 0; i < points; ++i)
        r.phasedRe.data()[i] = 1.0f + static_cast<float>(i % 5);
    return r;
}

PhaseGridSearchOptions rowOptions() {
    PhaseGridSearchOptions o;
    // Four steps from 1.0 to 2.0 give a row spacing of 0.25.
    o.lowerSweep = 1.0;
    o.upperSweep = 2.0;
    o.sweepSteps = 4;
    o.lowerDelay = 0.0;
    o.upperDelay = 0.001;
    o.delaySteps = 2;
    o.windowStart = 10;
    o.windowCount = 20;
    o.finalFrequency = 400.0;
    o.initialFrequency = 100.0;
    // With 0 the rows step through the sweep rates; with 1 they step through the delays.
    o.stepSweep = 0;
    o.workerCount = 4;
    return o;
}

struct RowRun {
    RowSearchResult result;
    std::string trace;
};

RowRun runHeld(const PhaseGridSearchOptions& o, HeldPool& pool, TestObserver& observer,
               const std::vector<std::pair<int, int>>& regions = {}, RegionSource source = RegionSource::None,
               int visualize = 0) {
    // One record serves all runs, so a search that altered it would disturb the tests that follow.
    static SpectrumRecord record = flatRecord(100);
    PhaseGridSearchWorkspace ws;
    observer.pool = &pool;
    os::TraceCapture capture;
    RowRun run;
    RowSearchReporting reporting;
    reporting.visualize = visualize;
    run.result = runRowGridSearch(o, record, regions, source, reporting, ws, pool, observer);
    run.trace = capture.text();
    // However a search ends, it must have released its score rows and left no busy flag raised;
    // this is checked here for every run that uses the helper.
    EXPECT_EQ(ws.scoreArray.rowCount, 0);
    for (const auto& flag : ws.workerBusy)
        EXPECT_EQ(flag.load(), 0);
    return run;
}

TEST(PhaseRowSearch, RowsStartAtTheSmallerLimitAndNeverReachTheLarger) {
    HeldPool pool;
    TestObserver observer;
    const RowRun run = runHeld(rowOptions(), pool, observer);
    // The upper limit of 2.0 is not a row: the row axis has as many values as steps, one fewer
    // than an axis that includes both ends.
    EXPECT_EQ(pool.sweepStarts, (std::vector<double>{1.0, 1.25, 1.5, 1.75}));
    EXPECT_EQ(run.result.rows, 4);
    EXPECT_TRUE(run.result.loopDone);
    EXPECT_NE(run.trace.find("Loop Done at time = "), std::string::npos);
    // Slots 0 .. 3 fill one per pass.
    EXPECT_EQ(pool.slots, (std::vector<int>{0, 1, 2, 3}));

    // With the rows on the delay axis the delays step instead.
    PhaseGridSearchOptions byDelay = rowOptions();
    byDelay.stepSweep = 1;
    // The limits are entered in falling order. Two steps between 0.001 and 0.002 are 0.0005 wide,
    // so the rows start at 0.001 and 0.0015.
    byDelay.lowerDelay = 0.002;
    byDelay.upperDelay = 0.001;
    HeldPool delayPool;
    runHeld(byDelay, delayPool, observer);
    ASSERT_EQ(delayPool.delayStarts.size(), 2u);
    EXPECT_DOUBLE_EQ(delayPool.delayStarts[0], 0.001);
    EXPECT_DOUBLE_EQ(delayPool.delayStarts[1], 0.0015);
}

TEST(PhaseRowSearch, WorkerCountLimitsTheSlots) {
    PhaseGridSearchOptions o = rowOptions();
    o.workerCount = 2;
    o.sweepSteps = 6;
    HeldPool pool;
    TestObserver observer;
    runHeld(o, pool, observer);
    // Two workers leave two slots. Once both are taken the search pauses, the pool ends both jobs,
    // and the same slots are used again.
    EXPECT_EQ(pool.slots, (std::vector<int>{0, 1, 0, 1, 0, 1}));
}

TEST(PhaseRowSearch, HaltFinishesRunningRowsAndHandsOutNoMore) {
    PhaseGridSearchOptions o = rowOptions();
    o.sweepSteps = 8;
    o.workerCount = 3;
    HeldPool pool;
    TestObserver observer;
    // The halt comes when three of eight rows are out. Those three are still finished and ranked,
    // but the trace must not report a completed loop.
    observer.haltAfter = 3;
    observer.score = [](int row) { return 10.0 - row; };
    const RowRun run = runHeld(o, pool, observer);
    EXPECT_EQ(run.result.handedOut, 3);
    EXPECT_EQ(run.result.finished, 3);
    EXPECT_FALSE(run.result.loopDone);
    EXPECT_EQ(run.trace.find("Loop Done"), std::string::npos);
    EXPECT_TRUE(run.result.chosen);
    EXPECT_EQ(run.result.chosenRow, 0);
}

TEST(PhaseRowSearch, HaltedSearchRanksFinishedRowsOnly) {
    // Mode 3 ranks the smallest score first: rows never handed out read as zeros and must not
    // win over the finished rows' positive scores.
    PhaseGridSearchOptions o = rowOptions();
    o.scoreMode = PS_NEG_SUM;
    o.sweepSteps = 8;
    o.workerCount = 2;
    HeldPool pool;
    TestObserver observer;
    observer.haltAfter = 2;
    // The finished rows score 5 and 6. The six rows that were not handed out hold zeros, which
    // would win a search for the smallest score if they were ranked.
    observer.score = [](int row) { return 5.0 + row; };
    const RowRun run = runHeld(o, pool, observer);
    EXPECT_EQ(run.result.chosenRow, 0);
    EXPECT_DOUBLE_EQ(run.result.optimum.maxScore, 5.0);
}

TEST(PhaseRowSearch, RankingByMode) {
    struct Case {
        int mode;
        int expectedRow;
    };
    // Scores by row: 3, -7, 9, -1.
    const auto score = [](int row) {
        return std::array<double, 4>{3.0, -7.0, 9.0, -1.0}[static_cast<std::size_t>(row)];
    };
    // Of the scores 3, -7, 9 and -1, the first mode takes the largest (row 2), the second the
    // smallest (row 1) and the third the one nearest zero (row 3). The last two modes do not rank
    // and keep row 0.
    for (const Case c : {Case{PS_POS_SUM, 2}, Case{PS_NEG_SUM, 1}, Case{PS_POS_SQUARES, 3},
                         Case{PS_NEG_SQUARES, 0}, Case{PS_ALL, 0}}) {
        SCOPED_TRACE(c.mode);
        PhaseGridSearchOptions o = rowOptions();
        o.scoreMode = c.mode;
        o.workerCount = 2; // rows 0 and 1 finish while 2 and 3 are still to run
        HeldPool pool;
        TestObserver observer;
        observer.score = score;
        const RowRun run = runHeld(o, pool, observer, {}, RegionSource::None, 1);
        EXPECT_EQ(run.result.chosenRow, c.expectedRow);
        // The live display draws in the ranked modes only.
        EXPECT_EQ(observer.liveBests > 0, c.mode <= PS_POS_SQUARES);
        EXPECT_EQ(run.result.optimum.constantDegrees, c.expectedRow);
        EXPECT_NE(run.trace.find("best_score = "), std::string::npos);
    }
}

TEST(PhaseRowSearch, PosSumEnginesWithoutFinishedRows) {
    PhaseGridSearchOptions o = rowOptions();
    o.engine = RowEngineKind::PosSumMax;
    o.sweepSteps = 0; // no rows
    HeldPool pool;
    TestObserver observer;
    const RowRun run = runHeld(o, pool, observer);
    // This engine reports a result even with no rows, and then it holds the starting values: delay
    // -0.001, constant -360, score -1 and rate 0. A caller cannot tell an empty search from the
    // chosen flag alone.
    EXPECT_TRUE(run.result.chosen);
    EXPECT_EQ(run.result.optimum.delay / 0.001, -1.0);
    EXPECT_EQ(run.result.optimum.constant, -360.0);
    EXPECT_EQ(run.result.optimum.maxScore, -1.0);
    EXPECT_EQ(run.result.optimum.sweepRate, 0.0);
    EXPECT_NE(run.trace.find("Thread0PData.finalfreq = 400.000000"), std::string::npos);

    // Engine 1 with no rows writes no result.
    PhaseGridSearchOptions ranked = rowOptions();
    ranked.sweepSteps = 0;
    HeldPool pool1;
    EXPECT_FALSE(runHeld(ranked, pool1, observer).result.chosen);
}

TEST(PhaseRowSearch, PosSumEnginesPickLargestPosSumAndFillOnlyNeededRecords) {
    PhaseGridSearchOptions o = rowOptions();
    o.engine = RowEngineKind::PosSumMax;
    o.sweepSteps = 2; // two rows: slots 0 and 1 only
    HeldPool pool;
    TestObserver observer;
    // Row 1 is the better one, so keeping the first row by default would fail.
    observer.score = [](int row) { return row == 1 ? 4.0 : 2.0; };
    const RowRun run = runHeld(o, pool, observer);
    EXPECT_EQ(run.result.chosenRow, 1);
    EXPECT_DOUBLE_EQ(run.result.optimum.maxScore, 4.0);
    // Four workers are allowed, but two rows need just two slots.
    EXPECT_EQ(pool.slots, (std::vector<int>{0, 1}));
}

TEST(PhaseRowSearch, WindowOrRegionsOutsideTheSpectrumReadNothingOutside) {
    HeldPool pool;
    TestObserver observer;
    PhaseGridSearchOptions outside = rowOptions();
    outside.windowStart = 90; // 90 + 20 > 100
    // A window that does not fit is refused as a whole and not shortened: no row is made and no
    // job reaches the pool.
    EXPECT_EQ(runHeld(outside, pool, observer).result.rows, 0);
    outside.windowStart = -1;
    EXPECT_EQ(runHeld(outside, pool, observer).result.rows, 0);
    EXPECT_TRUE(pool.held.empty());

    // Regions reaching beyond the window are clipped to it; the real worker runs them.
    const std::vector<std::pair<int, int>> regions{{0, 12}, {25, 400}, {50, 60}, {-20, -10}};
    PhaseGridSearchOptions o = rowOptions();
    o.engine = RowEngineKind::PosSumMax;
    o.fit = 0.5;
    // No score function is set, so the pool runs the real worker on the clipped regions.
    TestObserver real;
    HeldPool realPool;
    const RowRun run = runHeld(o, realPool, real, regions, RegionSource::Pairs);
    // The window covers points 10 to 29. The first two regions keep 10 to 12 and 25 to 29, and the
    // other two fall away. Point 29 holds 1 + 29 % 5 = 5, so half of that, 2.5, is the threshold.
    EXPECT_EQ(run.result.finished, 4);
    // The largest magnitude over the clipped regions (points 10 .. 12 and 25 .. 29) is 5.
    EXPECT_DOUBLE_EQ(run.result.threshold, 0.5 * 5.0);
}

// ---------------------------------------------------------------- synthetic phased spectrum

// A spectrum of absorption-mode Lorentzians turned by the quadratic phase of a known sweep rate,
// delay and constant: re + i im = A e^{-i(phi + C)}, phi written out here on its own.
SpectrumRecord syntheticPhased(double rate, double delay, double constantDegrees, double finalF) {
    const int n = 4096;
    SpectrumRecord r;
    r.pointCount = n;
    r.bandwidth = 1.0e6;
    r.phasedRe = sig::FloatArray::zeros(n);
    r.phasedIm = sig::FloatArray::zeros(n);
    // About 244 Hz per point, so the final frequency of 400000 Hz used by the tests lies near
    // point 1638.
    const double h = r.bandwidth / n;
    // All five lines lie inside the window of points 600 to 1599 that the searches use.
    const int peaks[] = {700, 900, 1010, 1200, 1450};
    for (int q = 0; q < n; ++q) {
        double a = 0.0;
        for (int p : peaks) {
            // The line falls to half its height at x = 1, so it is 3 points wide at half height.
            const double x = (q - p) / 1.5;
            a += 100.0 / (1.0 + x * x);
        }
        const double f = q * h;
        // The rate is in millions of hertz per second, hence the factor 1e6. The terms are the
        // quadratic phase of the sweep, the linear phase of the delay and the constant turned into
        // radians.
        const double phi = kPi * (f - finalF) * (f - finalF) / (rate * 1e6) - 2.0 * kPi * f * delay +
                           constantDegrees * kPi / 180.0;
        r.phasedRe.data()[q] = static_cast<float>(a * std::cos(phi));
        // The minus sign makes this a turn by -phi, so a candidate with the same rate, delay and
        // constant turns the data back to the pure absorption lines.
        r.phasedIm.data()[q] = static_cast<float>(-a * std::sin(phi));
    }
    return r;
}

PhaseGridSearchOptions syntheticOptions() {
    PhaseGridSearchOptions o;
    o.lowerSweep = 250.0;
    o.upperSweep = 350.0;
    o.sweepSteps = 4; // 250, 275, 300, 325, 350
    o.lowerDelay = 0.9e-4;
    o.upperDelay = 1.3e-4;
    o.delaySteps = 4; // rows 0.9, 1.0, 1.1, 1.2 (e-4 s)
    o.windowStart = 600;
    o.windowCount = 1000;
    o.finalFrequency = 400000.0;
    o.initialFrequency = 100000.0;
    o.fit = 0.5;
    o.stepSweep = 1;
    o.scoreMode = PS_POS_SUM;
    return o;
}

TEST(PhaseRowSearch, FindsTheKnownPhaseOnRealThreadsWithAnyWorkerCount) {
    const SpectrumRecord record = syntheticPhased(300.0, 1.0e-4, 2.0, 400000.0);
    std::vector<PhaseOptimum> found;
    // With four rows, these counts cover a single worker, fewer workers than rows, as many, and
    // more.
    for (int workers : {1, 2, 3, 4, 8}) {
        PhaseGridSearchOptions o = syntheticOptions();
        o.workerCount = workers;
        PhaseGridSearchWorkspace ws;
        DefaultPhaseRowPool pool;
        RowGridSearchObserver observer;
        os::TraceCapture capture;
        const RowSearchResult r = runRowGridSearch(o, record, {}, RegionSource::None, {}, ws, pool, observer);
        ASSERT_TRUE(r.chosen);
        EXPECT_EQ(r.finished, 4);
        EXPECT_DOUBLE_EQ(r.optimum.sweepRate, 300.0);
        // The delay is reached by adding steps to 0.9e-4, so it is compared with a small margin
        // instead of exactly.
        EXPECT_NEAR(r.optimum.delay, 1.0e-4, 1e-15);
        EXPECT_EQ(r.optimum.constantDegrees, 2);
        found.push_back(r.optimum);
    }
    // The comparison is exact on purpose: the order in which threads finish must not change the
    // result in any bit.
    for (std::size_t k = 1; k < found.size(); ++k) {
        EXPECT_EQ(found[k].maxScore, found[0].maxScore) << k;
        EXPECT_EQ(found[k].sweepRate, found[0].sweepRate) << k;
        EXPECT_EQ(found[k].delay, found[0].delay) << k;
        EXPECT_EQ(found[k].constantDegrees, found[0].constantDegrees) << k;
    }
}

class CountingObserver : public SequentialGridSearchObserver {
public:
    int points = 0;
    int improvements = 0;
    void gridPointDone(std::int64_t, std::int64_t, double) override { ++points; }
    void optimumChanged(const PhaseOptimum&) override { ++improvements; }
};

TEST(PhaseSequentialSearch, SequentialAndConstantParallelFindTheKnownPhase) {
    const SpectrumRecord record = syntheticPhased(300.0, 1.0e-4, 2.0, 400000.0);
    PhaseGridSearchOptions o = syntheticOptions();
    o.delaySteps = 4; // 0.9 .. 1.3 (e-4), five values
    CountingObserver observer;
    os::TraceCapture capture;
    const PhaseOptimum seq = runSequentialGridSearch(o, record, observer, 0);
    // Five rates by five delays: this grid includes both ends, unlike the rows of the row search,
    // where the same four steps give four delays.
    EXPECT_EQ(observer.points, 25);
    EXPECT_DOUBLE_EQ(seq.sweepRate, 300.0);
    EXPECT_NEAR(seq.delay, 1.0e-4, 1e-15);
    EXPECT_EQ(seq.constantDegrees, 2);

    PhaseSearchWorkspace ws;
    CountingObserver parallelObserver;
    const PhaseOptimum par = runConstantParallelGridSearch(o, record, ws, parallelObserver, 0);
    EXPECT_EQ(parallelObserver.points, 25);
    EXPECT_DOUBLE_EQ(par.sweepRate, 300.0);
    EXPECT_EQ(par.constantDegrees, 2);
    // The two searches reach the same maximum by different paths, so the scores are compared
    // within a relative margin.
    EXPECT_NEAR(par.maxScore, seq.maxScore, 1e-6 * seq.maxScore);

    // A window outside the spectrum scores nothing.
    o.windowStart = 4000;
    // 1000 points from 4000 would run past the 4096 of the record. No candidate is scored and the
    // best score keeps its starting value of -1.
    EXPECT_EQ(runSequentialGridSearch(o, record, observer, 0).maxScore, -1.0);
}

// What a single-data-set search tells its observer at each grid point, halting after a given
// number of points.
class GridWalkObserver : public SequentialGridSearchObserver {
public:
    explicit GridWalkObserver(int haltAfter) : haltAfter_(haltAfter) {}
    std::vector<std::pair<double, double>> started; // (delay, rate)
    std::vector<std::int64_t> done;
    std::vector<std::int64_t> totals;
    std::vector<double> doneScores;
    std::vector<double> lastCandidates; // the last candidate's score at each point's end
    std::vector<double> bests;          // the best so far at each point's end
    void gridPointStarted(double delay, double rate) override { started.emplace_back(delay, rate); }
    // Overwritten on each call, so at the end of a grid point it holds the score of the last
    // candidate tried there, whether or not that was an improvement.
    void candidate(const std::vector<double>&, int, double score, bool) override { lastCandidate_ = score; }
    void optimumChanged(const PhaseOptimum& o) override { best_ = o.maxScore; }
    void gridPointDone(std::int64_t d, std::int64_t total, double score) override {
        done.push_back(d);
        totals.push_back(total);
        doneScores.push_back(score);
        lastCandidates.push_back(lastCandidate_);
        bests.push_back(best_);
    }
    // Counts finished grid points, so a halt cannot take effect before the current point has been
    // reported as done.
    bool halted() const override { return static_cast<int>(done.size()) >= haltAfter_; }

private:
    int haltAfter_;
    double lastCandidate_ = 0.0;
    // Matches the starting score of the searches, so a point that ends before any improvement
    // compares equal.
    double best_ = -1.0;
};

// Both searches walk the grid delays outer, rates inner, each point started before it is done,
// and stop after the point at which the observer halts. The sequential search ends a point with
// its last candidate's score, the constant-parallel one with the best so far.
TEST(PhaseSequentialSearch, BothSearchesWalkTheGridDelaysOuterAndStopAtTheHalt) {
    const SpectrumRecord record = syntheticPhased(300.0, 1.0e-4, 2.0, 400000.0);
    PhaseGridSearchOptions o = syntheticOptions();
    o.delaySteps = 4;
    o.iterateConstant = 1;
    const std::vector<double> delays = gridSearchAxis(o.lowerDelay, o.upperDelay, o.delaySteps);
    const std::vector<double> rates = gridSearchAxis(o.lowerSweep, o.upperSweep, o.sweepSteps);
    os::TraceCapture capture;
    for (const bool parallel : {false, true}) {
        SCOPED_TRACE(parallel ? "constant-parallel" : "sequential");
        // A limit of 7 stops the walk inside the second delay, after two of its five rates. A
        // limit of 100 is beyond the 25 points and lets the grid finish.
        for (const int haltAfter : {7, 100}) {
            GridWalkObserver observer(haltAfter);
            PhaseSearchWorkspace ws;
            if (parallel)
                runConstantParallelGridSearch(o, record, ws, observer, 0);
            else
                runSequentialGridSearch(o, record, observer, 0);
            const std::size_t points = std::min<std::size_t>(haltAfter, delays.size() * rates.size());
            ASSERT_EQ(observer.started.size(), points);
            ASSERT_EQ(observer.done.size(), points);
            for (std::size_t k = 0; k < points; ++k) {
                // The rate runs fastest: point 6 is delay 6 / 5 = 1 and rate 6 % 5 = 1.
                EXPECT_EQ(observer.started[k].first, delays[k / rates.size()]) << k;
                EXPECT_EQ(observer.started[k].second, rates[k % rates.size()]) << k;
                EXPECT_EQ(observer.done[k], static_cast<std::int64_t>(k + 1));
                EXPECT_EQ(observer.totals[k], 25);
                EXPECT_EQ(observer.doneScores[k], parallel ? observer.bests[k] : observer.lastCandidates[k])
                    << k;
            }
        }
    }
}

TEST(PhaseSequentialSearch, AxesAndStageSteps) {
    // The limits may come in either order, and n steps give n + 1 values including both ends.
    EXPECT_EQ(gridSearchAxis(2.0, 1.0, 4), (std::vector<double>{1.0, 1.25, 1.5, 1.75, 2.0}));
    // Zero steps leave just the smaller limit, while a negative count gives an empty axis.
    EXPECT_EQ(gridSearchAxis(3.0, 1.0, 0), (std::vector<double>{1.0}));
    EXPECT_TRUE(gridSearchAxis(3.0, 1.0, -1).empty());
    // Equal excitation durations give equal rates.
    const double r1 = phaseGridSearchRateFromDuration(400000.0, 100000.0, 2.0);
    // The band is 300000 Hz wide; divided by the duration of 2 and by 1000 it gives 150.
    EXPECT_DOUBLE_EQ(r1, 150.0);
    // Equal limits are not merged: three steps still give four values, so the same rate is tried
    // four times.
    EXPECT_EQ(gridSearchAxis(r1, r1, 3), (std::vector<double>(4, r1)));
    const ConstantStageSteps s12 = constantStageSteps(12);
    // A full turn in 12 parts gives steps of 30 degrees, and the later stages narrow down around
    // the best value.
    EXPECT_EQ(s12.coarseStep, 30);
    EXPECT_EQ(s12.fineHalfWidth, 25);
    EXPECT_EQ(s12.fineStep, 4);
    EXPECT_EQ(s12.finestHalfWidth, 4);
    const ConstantStageSteps s0 = constantStageSteps(0);
    // A count of 0 cannot divide the turn, so the coarse step falls back to 36 degrees and the
    // finest stage reaches further, 10 instead of 4.
    EXPECT_EQ(s0.coarseStep, 36);
    EXPECT_EQ(s0.finestHalfWidth, 10);
}

// ---------------------------------------------------------------- helpers

TEST(PhaseGridSearchHelpers, NoiseEstimateMatchesNumpy) {
    // Values between 0 and 10 with 30 added at every seventh point, so the estimate has to cope
    // with strong outliers.
    std::vector<double> x;
    for (int i = 0; i < 200; ++i)
        x.push_back(((i * 37) % 101) / 10.0 + (i % 7 == 0 ? 30.0 : 0.0));
    // Preset to a value that no width can have, so a call that left it unset would show.
    double width = -1.0;
    EXPECT_NEAR(CalculateNoiseIndexed(x.data(), &width, 0, 200), 0.37284140554208367, 1e-12);
    EXPECT_NEAR(width, 4.8198995631229664, 1e-12);

    // Every point equal to the median: the median, width 0.
    const std::vector<double> flat(50, 3.5);
    EXPECT_DOUBLE_EQ(CalculateNoiseIndexed(flat.data(), &width, 0, 50), 3.5);
    EXPECT_EQ(width, 0.0);
    // The end index is exclusive, so 5 to 5 is an empty range and gives 0 instead of reading a
    // sample.
    EXPECT_EQ(CalculateNoiseIndexed(flat.data(), &width, 5, 5), 0.0);
}

TEST(PhaseGridSearchHelpers, RollCorrectionMatchesNumpy) {
    std::vector<double> y;
    for (int i = 0; i < 40; ++i)
        y.push_back(0.5 + 0.4 * std::cos(i * 0.7) + (i % 13 == 0 ? 5.0 : 0.0) - 0.02 * i);
    CorrectRoll(y.data(), 40);
    // The two ends keep their input values: point 0 is 0.5 + 0.4 + 5 = 5.9 before and after. The
    // points between them have the joined baseline taken off.
    const std::pair<int, double> expected[] = {{0, 5.9000000000000004},   {1, 0.78593687491379538},
                                               {5, 0.025417325083681414}, {12, 0.15883342985679369},
                                               {20, 0.42284126566588559}, {30, 0.14852216052670558},
                                               {39, 4.4953122896475408}};
    for (const auto& [i, v] : expected)
        EXPECT_NEAR(y[static_cast<std::size_t>(i)], v, 1e-12) << i;

    // No anchor (no local minimum below 1): only the clamp.
    std::vector<double> rising{5.0, -200000.0, 10.0, 20.0, 30.0};
    CorrectRoll(rising.data(), 5);
    // Only the second value changes, raised from -200000 to the lower bound of -150000.
    EXPECT_EQ(rising, (std::vector<double>{5.0, -150000.0, 10.0, 20.0, 30.0}));
    // 20 points or fewer: the anchors are joined but not averaged.
    std::vector<double> shortTrace(20, 2.0);
    shortTrace[5] = 0.5;
    shortTrace[9] = 0.5;
    CorrectRoll(shortTrace.data(), 20);
    EXPECT_DOUBLE_EQ(shortTrace[5], 0.0);
    // The anchors at points 5 and 9 are both 0.5, so the line joining them is 0.5 at point 7 and
    // 2.0 - 0.5 = 1.5 remains.
    EXPECT_DOUBLE_EQ(shortTrace[7], 1.5);
    EXPECT_DOUBLE_EQ(shortTrace[9], 0.0);
    EXPECT_DOUBLE_EQ(shortTrace[10], 2.0); // B is 0 after the last anchor
}

TEST(PhaseGridSearchHelpers, WindowFromTheExcitationBand) {
    // 1000 points over 10000 Hz: 10 Hz per point.
    GridSearchWindow w = gridSearchWindowFromFrequencies(10000.0, 1000, 3000.0, 1000.0);
    // The band edges of 1000 and 3000 Hz are points 100 and 300, so the centre is 200 with 100
    // points on each side. Swapping the two frequencies must change nothing.
    EXPECT_EQ(w.centre, 200);
    EXPECT_EQ(w.lower, 100);
    EXPECT_EQ(w.upper, 100);
    const GridSearchWindow down = gridSearchWindowFromFrequencies(10000.0, 1000, 1000.0, 3000.0);
    EXPECT_EQ(down.centre, w.centre);
    EXPECT_EQ(down.lower, w.lower);
    EXPECT_EQ(down.upper, w.upper);
    w = gridSearchWindowFromFrequencies(10000.0, 1000, 20000.0, 5000.0); // beyond the bandwidth
    // The upper edge would be point 2000 and is held at the last point, 999, while the lower edge
    // stays at 5000 / 10 = 500.
    EXPECT_EQ(w.centre + w.upper, 999);
    EXPECT_EQ(w.centre - w.lower, 500);
    w = gridSearchWindowFromFrequencies(10000.0, 1000, 4000.0, 4000.0);
    EXPECT_EQ(w.lower, 0);
    EXPECT_EQ(w.upper, 0);

    // PSFreqFix: width [|I/h - F/h|] = 201, centre [floor(2002.5/10 ... )] and the sides.
    const GridSearchWindow fix = gridSearchFreqFixWindow(10000.0, 1000, 3005.0, 995.0);
    EXPECT_EQ(fix.centre, 200);
    // The edges are points 300.5 and 99.5, which are 201 apart; the odd point goes to the upper
    // side.
    EXPECT_EQ(fix.lower, 100);
    EXPECT_EQ(fix.upper, 101);
}

TEST(PhaseGridSearchHelpers, IndexPairsFromMz) {
    SpectrumRecord r = flatRecord(1000);
    r.calA = 1.0e8;
    r.calB = 0.0;
    r.bandwidth = 1.0e6;
    r.detectMode = 0;
    const float centres[] = {500.0f};
    int pairs[2] = {0, 0};
    GetIndexArray(r, 1, centres, pairs, 1.0f);
    // The higher mass has the lower frequency and so the lower point, which is why 501 gives the
    // first index. Rounding down at the start and up at the end widens the pair, so the whole mass
    // range is covered.
    EXPECT_EQ(pairs[0], static_cast<int>(std::floor(One_mass_topt(501.0, r))));
    EXPECT_EQ(pairs[1], static_cast<int>(std::ceil(One_mass_topt(499.0, r))));
    EXPECT_LE(pairs[0], pairs[1]);
    // A centre of 500 with a half width of 1 and the range 499 to 501 describe the same region, so
    // both functions must give the same pair.
    const float ranges[] = {499.0f, 501.0f};
    int pairs2[2] = {0, 0};
    GetIndexArray2(r, 1, ranges, pairs2);
    EXPECT_EQ(pairs2[0], pairs[0]);
    EXPECT_EQ(pairs2[1], pairs[1]);
}

// ---------------------------------------------------------------- front-end inputs

TEST(PhaseGridSearchInputs, RegionTables) {
    // Cells of 1.0 or less are dropped, the limit itself included.
    EXPECT_EQ(centreRegionsFromCells({500.5, 0.8, 1.0}), (std::vector<float>{500.5f}));
    // The first row is put in rising order. The second is dropped for being almost without width,
    // and the third because its start is below 1.
    const auto pairs = pairRegionsFromRows({{700.0, 650.0}, {650.0, 650.00005}, {0.5, 800.0}});
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0], (std::pair<float, float>{650.0f, 700.0f}));
}

TEST(PhaseGridSearchInputs, ReferenceMassFile) {
    // Comment and section lines, the bare 12 and the negative number are passed over, while
    // leading blanks and a carriage return do not spoil a mass.
    std::istringstream in("; comment 123.4\n12\n[section]\n-45.6\n  622.02896\r\n922.009798\n");
    EXPECT_EQ(readReferenceMasses(in), (std::vector<double>{622.02896, 922.009798}));
}

TEST(PhaseGridSearchInputs, ThermoParameterFile) {
    // The sample mixes the forms to be accepted: a value on the line after its key, a unit after
    // the number, text before the key and a key in lower case.
    std::istringstream in("Header\nFTDDelay = \n0.5\nFTWFHIF = 812345.5 Hz\nx FTWFLOF = 101000\n"
                          "ftexwflength[ftcmodemsr] = 2.25\nFTWFHIF = FTWFLOF = 7\n");
    const ThermoPhaseLimits t = readThermoPhaseLimits(in);
    ASSERT_TRUE(t.delay);
    EXPECT_DOUBLE_EQ(*t.delay, 0.5);
    ASSERT_TRUE(t.initialFreq);
    // The last line holds both keys; the first in key order (FTWFHIF) is used, without a number.
    EXPECT_DOUBLE_EQ(*t.initialFreq, 812345.5);
    // The later line with 7 does not replace this value, because it was taken as a line for the
    // other key.
    EXPECT_DOUBLE_EQ(*t.finalFreq, 101000.0);
    EXPECT_DOUBLE_EQ(*t.exciteLength, 2.25);

    std::istringstream none("nothing here\n");
    const ThermoPhaseLimits empty = readThermoPhaseLimits(none);
    // Keys that are not found leave their fields empty, so a caller can tell a missing value from
    // a zero.
    EXPECT_FALSE(empty.delay || empty.initialFreq || empty.finalFreq || empty.exciteLength);
}

TEST(PhaseGridSearchInputs, QueuePasses) {
    // One item: position 1 processed.
    QueuePass p = nextQueuePass({false});
    EXPECT_EQ(p.positions, (std::vector<int>{1}));
    // The positions count from 1, but process is an index from 0, so position 1 goes with process
    // 0.
    EXPECT_EQ(p.process, 0);
    // Three items, the second ticked: pass 1 takes the first, pass 2 the third, pass 3 ends.
    p = nextQueuePass({false, true, false});
    EXPECT_EQ(p.positions, (std::vector<int>{1}));
    p = nextQueuePass({true, true, false});
    // The walk records the ticked items it passes on its way to the third, and process names that
    // third item as index 2.
    EXPECT_EQ(p.positions, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(p.process, 2);
    p = nextQueuePass({true, true, true});
    EXPECT_EQ(p.positions, (std::vector<int>{1, 2, 3}));
    // When every item is ticked the walk visits them all, finds nothing to process and reports the
    // end of the run. An empty queue does not report an end.
    EXPECT_EQ(p.process, -1);
    EXPECT_TRUE(p.runEnds);
    EXPECT_FALSE(nextQueuePass({}).runEnds);
}

} // namespace
