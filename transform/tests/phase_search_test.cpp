/*
 * Checks a three-stage search for the constant phase that gives a band its best score, with the
 * scorers, threshold and job records behind it. The order of candidates and the choice rules are
 * tested with TableScorer, which ignores the band, while syntheticBand builds data whose right
 * answer is known. Candidates reach a scorer through a worker record; it writes both scores into
 * the shared workspace and clears a busy flag. Searches within one test reuse the fixture's
 * workspace, so a search must leave it fit for the next.
 */
#include "transform/phase_search.h"

#include "transform_test_support.h"

#include "platform/threads/parallel_ranges.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <memory>
#include <mutex>
#include <numbers>
#include <vector>

namespace {

using transform_test::EngineTest;

// Rounds to the nearest whole degree, because a constant made as degrees * pi / 180 may come back
// a hair below the integer, and truncation would then give 35 for 36.
int degreesOf(double constant) {
    return static_cast<int>(std::lround(constant * 180.0 / std::numbers::pi));
}

// A scorer that gives each candidate score(degrees) and records the candidates in the order
// they are scored.
class TableScorer {
public:
    explicit TableScorer(std::function<double(int)> score) : score_(std::move(score)) {}
    // The returned function holds this object's address, so the TableScorer must outlive the
    // search that uses it.
    PhaseScorer scorer() {
        return [this](PhaseWorkerRecord* r) {
            const int d = degreesOf(r->constant);
            {
                // With several workers the scorer may run on more than one thread at once, and
                // push_back on a shared vector needs the lock.
                std::lock_guard lock(mutex_);
                seen_.push_back(d);
            }
            r->workspace->scores[r->resultIndex] = score_(d);
            r->workspace->negScores[r->resultIndex] = 0.5 * score_(d);
            // Clearing the flag comes last, with release order, so a thread that reads 0 with
            // acquire order also sees both scores.
            r->workspace->workerBusy[r->busyIndex].store(0, std::memory_order_release);
            return 0;
        };
    }
    const std::vector<int>& seen() const { return seen_; }

private:
    std::function<double(int)> score_;
    std::mutex mutex_;
    std::vector<int> seen_;
};

// Lists first + step * i for i below count, leaving out index skipped; -1 leaves out nothing. For
// example grid(4, 4, 17, 8) runs 4 .. 68 without 36, the centre that the stage before has already
// scored.
std::vector<int> grid(int first, int step, int count, int skipped) {
    std::vector<int> out;
    for (int i = 0; i < count; ++i)
        if (i != skipped)
            out.push_back(first + step * i);
    return out;
}

std::vector<int> concat(std::vector<int> a, const std::vector<int>& b, const std::vector<int>& c) {
    a.insert(a.end(), b.begin(), b.end());
    a.insert(a.end(), c.begin(), c.end());
    return a;
}

// Phased halves whose absorption at phase[i] + constant is a few positive Lorentzian peaks over a
// little noise, the dispersion their partner.
struct SyntheticBand {
    std::vector<float> re, im;
    std::vector<double> phase;
    // The band points into this object's vectors, so the object must stay alive and its vectors
    // unresized while the band is in use.
    PhaseSearchBand band() const {
        PhaseSearchBand b;
        b.re = re.data();
        b.im = im.data();
        b.phase = phase.data();
        b.count = static_cast<int>(re.size());
        b.threshold = phaseSearchThreshold(re.data(), im.data(), b.count);
        return b;
    }
};

// Builds z = (a + i d) * exp(-i (phase + c0)), so turning each point by phase + C gives back the
// absorption a when C equals c0. All four peaks fall inside the band only if n is above 1800.
SyntheticBand syntheticBand(int n, double constantDegrees) {
    SyntheticBand s;
    s.re.resize(n);
    s.im.resize(n);
    s.phase.resize(n);
    const double c0 = constantDegrees * std::numbers::pi / 180.0;
    const double peaks[][3] = {
        {300, 1000, 3}, {900, 400, 2}, {1500, 700, 4}, {1800, 150, 2}}; // at, height, width
    for (int i = 0; i < n; ++i) {
        double a = 0.01 * std::sin(0.7 * i), d = 0.01 * std::cos(1.3 * i);
        for (const auto& p : peaks) {
            const double x = (i - p[0]) / p[2];
            a += p[1] / (1 + x * x);
            d += p[1] * x / (1 + x * x);
        }
        s.phase[i] = 2.0e-6 * i * i - 0.013 * i;
        const std::complex<double> z =
            std::complex<double>(a, d) * std::exp(std::complex<double>(0.0, -(s.phase[i] + c0)));
        s.re[i] = static_cast<float>(z.real());
        s.im[i] = static_cast<float>(z.imag());
    }
    return s;
}

class PhaseSearch : public EngineTest {
protected:
    PhaseSearchWorkspace ws;
};

TEST_F(PhaseSearch, ScoresThirtyFourCandidatesInTheTextsOrder) {
    // The peak at 50 lies off both the 36 and the 4 degree grids, so all three stages are needed:
    // 36 scores 986, 48 scores 998 and 50 scores 1000.
    TableScorer table([](int d) { return 1000.0 - std::abs(d - 50); });
    const PhaseSearchResult r = searchConstantPhase(PhaseSearchBand{}, 1, ws, table.scorer());
    // coarse best 36; fine 4 .. 68, where 48 and 52 tie and the earlier (48) wins; finest 44 .. 52.
    EXPECT_EQ(table.seen(), concat(grid(-180, 36, 10, -1), grid(4, 4, 17, 8), grid(44, 1, 9, 4)));
    EXPECT_EQ(r.degrees, 50);
    EXPECT_DOUBLE_EQ(r.constant, 50 * std::numbers::pi / 180);
    EXPECT_EQ(r.score, 1000.0);
    EXPECT_EQ(r.negScore, 500.0);
}

// One rule decides each case. With -36 and 36 both at 5, the first one stays. With every score 0
// no candidate is taken, and the fine stage centres on 0, not on -180. With the peak at -200 the
// coarse best is -180, and the fine stage steps past it without wrapping to 160.
TEST_F(PhaseSearch, ChoiceRules) {
    const struct {
        const char* what;
        std::function<double(int)> score;
        int expected;
        std::vector<int> fine; // the fine stage's candidates, when checked
    } cases[] = {
        {"tie goes to the lower angle", [](int d) { return d == -36 || d == 36 ? 5.0 : 1.0; }, -36, {}},
        {"no score gives 0", [](int) { return 0.0; }, 0, grid(-32, 4, 17, 8)},
        {"beyond -180, not wrapped", [](int d) { return std::max(0.0, 100.0 - std::abs(d + 200)); }, -200,
         grid(-212, 4, 17, 8)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (int workers : {1, 4}) {
            TableScorer table(c.score);
            EXPECT_EQ(searchConstantPhase(PhaseSearchBand{}, workers, ws, table.scorer()).degrees,
                      c.expected);
            // 10 coarse, 16 fine and 8 finest candidates, whatever the worker count. An ASSERT is
            // needed because the slice below would run past the end of a shorter list.
            ASSERT_EQ(table.seen().size(), 34u);
            if (!c.fine.empty() && workers == 1) {
                EXPECT_EQ(std::vector<int>(table.seen().begin() + 10, table.seen().begin() + 26), c.fine);
            }
        }
    }
}

TEST_F(PhaseSearch, FindsTheConstantTheBandWasBuiltWith) {
    const SyntheticBand s = syntheticBand(2048, 37.0);
    const PhaseSearchBand band = s.band();
    EXPECT_NEAR(band.threshold, 0.05 * 1000, 1.0);

    const PhaseSearchResult one = searchConstantPhase(band, 1, ws);
    EXPECT_EQ(one.degrees, 37);
    // Every worker count, the slots beyond the search's eight included, finds the same
    // constant with the same scores.
    for (const int workers : thr::kTestedWorkerCounts) {
        SCOPED_TRACE(testing::Message() << workers << " workers");
        const PhaseSearchResult many = searchConstantPhase(band, workers, ws);
        EXPECT_EQ(many.degrees, one.degrees);
        // Scores are compared exactly: sharing out the work must not change how a candidate's sum
        // is formed.
        EXPECT_EQ(many.score, one.score);
        EXPECT_EQ(many.negScore, one.negScore);
    }

    // The score is the text's sum over Re cos(phi + C) - Im sin(phi + C) > T.
    double pos = 0.0;
    for (int i = 0; i < band.count; ++i) {
        const double phi = s.phase[i] + one.constant;
        const double v = s.re[i] * std::cos(phi) - s.im[i] * std::sin(phi);
        if (v > band.threshold)
            pos += v * v;
    }
    EXPECT_NEAR(one.score, pos, 1e-9 * pos);

    // The search leaves its records empty and its flags clear.
    for (int k : {0, 7, 8, 9})
        EXPECT_TRUE(ws.workerData[k].absorption0.empty()) << k;
    for (const auto& busy : ws.workerBusy)
        EXPECT_EQ(busy.load(), 0);
}

// A band whose phase comes from a function of the point gives the search of the same phase
// held in an array, on one worker and on four.
TEST_F(PhaseSearch, PhaseFromAFunctionIsThePhaseFromAnArray) {
    const SyntheticBand s = syntheticBand(2048, -121.0);
    const PhaseSearchBand array = s.band();
    PhaseSearchBand computed = array;
    computed.phase = nullptr;
    computed.phaseContext = &s;
    // Repeats the formula in syntheticBand with the same order of operations, so the phases match
    // and the scores can be compared for equality. The context is not used.
    computed.phaseAt = [](const void*, std::size_t i) {
        return 2.0e-6 * static_cast<double>(i) * static_cast<double>(i) - 0.013 * static_cast<double>(i);
    };
    for (const int workers : {1, 4}) {
        const PhaseSearchResult want = searchConstantPhase(array, workers, ws);
        const PhaseSearchResult got = searchConstantPhase(computed, workers, ws);
        EXPECT_EQ(want.degrees, -121);
        EXPECT_EQ(got.degrees, want.degrees);
        EXPECT_EQ(got.score, want.score);
        EXPECT_EQ(got.negScore, want.negScore);
    }
}

TEST_F(PhaseSearch, ScorersAndTheirFlags) {
    const double t = 0.5;
    const float re[] = {-1.0f, 2.0f, 0.25f}; // absorption at C = 0: -2T, 4T, below T
    const float im[] = {0.0f, 0.0f, 0.0f};
    const double phase[] = {0.0, 0.0, 0.0};
    PhaseWorkerRecord r;
    preparePhaseWorkerBand(r, re, im, phase, 3, t);
    EXPECT_EQ(r.absorption0.size(), 2u); // 0.25 can never pass T
    r.resultIndex = 3;
    r.busyIndex = 0;
    r.workspace = &ws;

    ws.workerBusy[0] = 1;
    EXPECT_EQ(ScorePhase0(&r), 0);
    EXPECT_EQ(ws.workerBusy[0].load(), 0);
    // 4.0 is 2 squared, from the point above T, and 1.0 is -1 squared, from the point below -T.
    EXPECT_DOUBLE_EQ(ws.scores[3], 4.0);
    EXPECT_DOUBLE_EQ(ws.negScores[3], 1.0);

    const std::vector<std::pair<std::function<int(PhaseWorkerRecord*)>, int>> fixedFlags = {
        {ScorePhase1, 1}, {ScorePhase2, 2}, {ScorePhase3, 3}, {ScorePhase4, 4},
        {ScorePhase5, 5}, {ScorePhase6, 6}, {ScorePhase7, 7}};
    for (const auto& [score, flag] : fixedFlags) {
        SCOPED_TRACE(flag);
        ws.workerBusy[0] = 1;
        ws.workerBusy[flag] = 1;
        score(&r);
        EXPECT_EQ(ws.workerBusy[flag].load(), 0);
        EXPECT_EQ(ws.workerBusy[0].load(), 1); // busyIndex is not looked at
        EXPECT_DOUBLE_EQ(ws.scores[3], 4.0);
        // With T at 0.5 the negative point is -1: ScorePhase1 adds it unsquared and gives -1,
        // while the other six square it and give 1.
        EXPECT_DOUBLE_EQ(ws.negScores[3], flag == 1 ? -2 * t : 4 * t * t);
    }
}

// The threshold of a long band, taken in blocks over the threads: the largest magnitude wherever
// it lies (first, inside, last point; a NaN is passed over), on one thread and on all alike.
TEST_F(PhaseSearch, ThresholdOfALongBandOnEveryThreadCount) {
    for (const int n : {65537, 300001}) {
        for (const int at : {0, n / 2 + 17, n - 1}) {
            std::vector<float> re(static_cast<std::size_t>(n)), im(static_cast<std::size_t>(n));
            for (int i = 0; i < n; ++i) {
                re[static_cast<std::size_t>(i)] = static_cast<float>(std::sin(0.3 * i));
                im[static_cast<std::size_t>(i)] = static_cast<float>(std::cos(0.7 * i));
            }
            re[static_cast<std::size_t>(at)] = 30.0f;
            im[static_cast<std::size_t>(at)] = 40.0f;
            // n / 3 never meets one of the three peak places (for 65537 points, 21845 against 0,
            // 32785 and 65536), so the NaN cannot erase the peak.
            re[static_cast<std::size_t>(n / 3)] = std::nanf("");
            for (const int workers : thr::kTestedWorkerCounts) {
                SCOPED_TRACE(testing::Message()
                             << n << " points, largest at " << at << ", " << workers << " workers");
                // phaseSearchThreshold takes no worker count, so the count is set through this
                // object. It needs a name: an unnamed one would be gone before the next line.
                const thr::ScopedProcessorCount processors(workers);
                EXPECT_DOUBLE_EQ(phaseSearchThreshold(re.data(), im.data(), n), 2.5);
            }
        }
    }
}

TEST_F(PhaseSearch, ThresholdDropAndJobRecords) {
    const float re[] = {3.0f, 0.0f, -1.0f};
    const float im[] = {4.0f, 1.0f, 0.0f};
    // The largest magnitude is that of 3 + 4i, which is 5, and the threshold is a twentieth of it:
    // 0.25.
    EXPECT_DOUBLE_EQ(phaseSearchThreshold(re, im, 3), 0.25);
    EXPECT_EQ(phaseSearchThreshold(re, im, 0), 0.0);
    EXPECT_EQ(phaseDropRatio(5.0, 0.0), 0.0);
    EXPECT_EQ(phaseDropRatio(1.0, 4.0), 0.25);

    SpectrumRecord window;
    window.phasedRe = sig::FloatArray::copyOf(re, 3);
    window.phasedIm = sig::FloatArray::copyOf(im, 3);
    const double curve[] = {0.1, 0.2, 0.3};
    PhaseWorkerRecord& r = ws.workerData[0];
    // The record receives points 1 and 2 of the window and of the curve, and its absorption is
    // prepared in the same call. Both points have magnitude 1, above the threshold of 0.25, so
    // neither is dropped.
    EXPECT_EQ(InitializeThreadData(&r, 2, 0.25, 5, 0, 150.0, 0.001, 1, 3, &window, curve), 0);
    EXPECT_EQ(r.pointCount, 2);
    EXPECT_EQ(std::vector<float>(r.reData.begin(), r.reData.end()), (std::vector<float>{0.0f, -1.0f}));
    EXPECT_EQ(std::vector<float>(r.imData.begin(), r.imData.end()), (std::vector<float>{1.0f, 0.0f}));
    EXPECT_EQ(std::vector<double>(r.phaseData.begin(), r.phaseData.end()), (std::vector<double>{0.2, 0.3}));
    EXPECT_EQ(r.busyIndex, 5);
    EXPECT_EQ(r.threshold, 0.25);
    EXPECT_EQ(r.sweepRate, 150.0);
    EXPECT_EQ(r.traceSwitch, 0);
    EXPECT_EQ(r.markerA, -1.0f);
    EXPECT_EQ(r.absorption0.size(), 2u);
    EXPECT_EQ(FreePhase_struct(&r), 0);
    EXPECT_TRUE(r.reData.empty());
    EXPECT_TRUE(r.absorption0.empty());
    EXPECT_EQ(r.pointCount, 0);
}

} // namespace
