/*
 * Searches for the sweep rate, delay and constant phase whose rotation of a complex spectrum
 * window scores best. The row search splits the grid into rows: one axis is fixed per row, and the
 * row's job walks the other axis and a fixed list of constants, writing its best records to a
 * shared score table. The calling thread hands rows to free slots, polls atomic flags while
 * serving its observer, and chooses among the finished rows once no job is running. The two
 * single-spectrum searches walk the same kind of grid point by point and refine the constant in
 * three stages, one on the calling thread and one through a pool slot. The remaining helpers
 * estimate noise, remove a baseline, and turn masses or frequencies into point windows.
 */
#include "batch/phase_grid_search.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <thread>

#include "platform/analysis/statistics.h"
#include "platform/os/trace.h"
#include "platform/threads/thread_pool.h"
#include "spectrum/calibration_law.h"
#include "spectrum/noise_estimate.h"
#include "transform/phase_builders.h"
#include "transform/phase_seeker.h"

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Constants are searched in whole degrees and applied in radians: 36 becomes 36 * 2pi / 360, about
// 0.628.
double radiansOf(int degrees) {
    return degrees * kTwoPi / 360.0;
}

// The steps are intervals, so limits 10 and 0 with 5 steps give 2.0 and six axis points. The order
// of the limits does not matter, and without a positive step count the axis stands still at step
// 0.
double axisStep(double a, double b, int steps) {
    return steps > 0 ? std::fabs(a - b) / steps : 0.0;
}

// The sum is formed in 64 bits because start + count could overflow an int and then pass the test.
// A window of no points is accepted, so callers that need data check the count themselves.
bool windowInside(int start, int count, int pointCount) {
    return start >= 0 && count >= 0 && std::int64_t{start} + count <= pointCount;
}

// The candidate's absorption v over the window.
void absorptionAt(const float* re, const float* im, const double* phase, int count, double constant,
                  std::vector<double>& v) {
    // This is the same rotation as the absorption part of addCandidateSums, but without the
    // threshold, so the trace holds the small points that the score leaves out.
    v.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const double a = phase[i] + constant;
        v[static_cast<std::size_t>(i)] = re[i] * std::cos(a) - im[i] * std::sin(a);
    }
}

} // namespace

// ---------------------------------------------------------------- scoring

std::vector<PhaseScoreKindSlot> phaseScoreKinds(int mode) {
    // A single mode puts its kind into slot 0, while the combined modes give each kind a slot of
    // its own. Slot 0 is the one rowBest reads, so it must stay filled for every accepted mode. An
    // unknown mode yields an empty list, and the row job then scores nothing.
    std::vector<PhaseScoreKindSlot> kinds;
    if ((mode >= PS_POS_SUM && mode <= PS_NEG_SQUARES) || mode == PS_DISPERSION) {
        kinds.push_back({mode, 0});
    } else if (mode == PS_ALL || mode == PS_ALL_DISP) {
        for (int k = 0; k <= PS_NEG_SQUARES; ++k)
            kinds.push_back({k, k});
        if (mode == PS_ALL_DISP)
            kinds.push_back({PS_DISPERSION, 8});
    }
    return kinds;
}

// The ratio kinds divide by the negative side without a test. With posSum 12 and negSum -3 the sum
// ratio is 4. With no point below the negative threshold it becomes infinite, or undefined when
// the positive side is empty too, and phaseKindBeats refuses the undefined case.
double phaseKindScore(int kind, const PhaseCandidateSums& s) {
    switch (kind) {
    case PS_POS_SUM:
        return s.posSum;
    case PS_NET_SUM:
        return s.posSum + s.negSum;
    case PS_SUM_RATIO:
        return std::fabs(s.posSum / s.negSum);
    case PS_NEG_SUM:
        return s.negSum;
    case PS_POS_SQUARES:
        return s.posSquares;
    case PS_SQUARES_DIFF:
        return s.posSquares - s.negSquares;
    case PS_SQUARES_RATIO:
        return s.posSquares / s.negSquares;
    case PS_NEG_SQUARES:
        return s.negSquares;
    case PS_DISPERSION:
        return s.dispPosSum + s.dispNegSum;
    default:
        return 0.0;
    }
}

// The start must lose against the first usable score. negSum is never above 0, so a start of 0
// could not be beaten and it begins at -1e99. The kinds that look for the smallest value begin at
// 1e99. The others begin at 0, so a candidate scoring 0 or less leaves no record in its slot.
double phaseKindStart(int kind) {
    if (kind == PS_NEG_SUM)
        return -1e99;
    if (kind == PS_NEG_SQUARES || kind == PS_DISPERSION)
        return 1e99;
    return 0.0;
}

// The comparisons are strict, so of two equal candidates the earlier one stays. Dispersion is
// compared by magnitude, because its score is a signed sum whose best value is the one nearest 0.
bool phaseKindBeats(int kind, double score, double best) {
    if (kind == PS_NEG_SQUARES)
        return score < best;
    if (kind == PS_DISPERSION)
        return std::fabs(score) < std::fabs(best);
    return score > best; // an undefined score compares false
}

// Adds to the sums without clearing them, so several ranges can go into one candidate. last is
// inclusive. Points between -threshold and threshold count on neither side, and a point exactly on
// the threshold is left out as well.
void addCandidateSums(const float* re, const float* im, const double* phase, int first, int last,
                      double constant, double threshold, bool withAbsorption, bool withDispersion,
                      PhaseCandidateSums& sums) {
    for (int i = first; i <= last; ++i) {
        const double a = phase[i] + constant;
        const double c = std::cos(a);
        const double s = std::sin(a);
        if (withAbsorption) {
            const double v = re[i] * c - im[i] * s;
            if (v > threshold) {
                sums.posSum += v;
                sums.posSquares += v * v;
            } else if (v < -threshold) {
                sums.negSum += v;
                sums.negSquares += v * v;
            }
        }
        if (withDispersion) {
            const double w = re[i] * s + im[i] * c;
            if (w > threshold)
                sums.dispPosSum += w;
            else if (w < -threshold)
                sums.dispNegSum += w;
        }
    }
}

// Gives the sums of addCandidateSums from data already turned by the phase model. Turning a0 and
// d0 by the constant equals turning re and im by phase + constant, by the angle addition formulas,
// so one sine and one cosine serve the whole range instead of a pair per point. Both functions
// must keep the same signs and the same threshold rule.
void addRotatedSums(const double* a0, const double* d0, int first, int last, double constant,
                    double threshold, bool withAbsorption, bool withDispersion, PhaseCandidateSums& sums) {
    const double c = std::cos(constant);
    const double s = std::sin(constant);
    // The loop works on locals and adds them to the caller's sums once at the end, which keeps the
    // totals of earlier regions.
    double posSum = 0.0, negSum = 0.0, posSquares = 0.0, negSquares = 0.0, dispPos = 0.0, dispNeg = 0.0;
    for (int i = first; i <= last; ++i) {
        if (withAbsorption) {
            const double v = a0[i] * c - d0[i] * s;
            if (v > threshold) {
                posSum += v;
                posSquares += v * v;
            } else if (v < -threshold) {
                negSum += v;
                negSquares += v * v;
            }
        }
        if (withDispersion) {
            const double w = d0[i] * c + a0[i] * s;
            if (w > threshold)
                dispPos += w;
            else if (w < -threshold)
                dispNeg += w;
        }
    }
    sums.posSum += posSum;
    sums.negSum += negSum;
    sums.posSquares += posSquares;
    sums.negSquares += negSquares;
    sums.dispPosSum += dispPos;
    sums.dispNegSum += dispNeg;
}

// ---------------------------------------------------------------- row jobs

void PhaseScoreArray::allocate(int rowCountIn, int slotCountIn) {
    // A negative row count becomes an empty table. The new rows are value-initialised, so no done
    // flag is set before its job has run.
    rowCount = std::max(0, rowCountIn);
    slotCount = slotCountIn;
    rows = std::make_unique<PhaseScoreRow[]>(static_cast<std::size_t>(rowCount));
}

void PhaseScoreArray::release() {
    rows.reset();
    rowCount = 0;
    slotCount = 0;
}

// The list has 32 entries: ten coarse ones from -180 to 144, twelve spaced mostly by 5 from -31 to
// 29, and ten near 0. The values -6, 0 and 4 occur twice, which changes no result because a
// repeated score does not beat itself. The static is built once under the language's own
// initialisation guard, so jobs on several threads can read it together.
const std::vector<int>& phaseRowConstants() {
    static const std::vector<int> constants = [] {
        std::vector<int> c;
        for (int d = -180; d < 180; d += 36)
            c.push_back(d);
        for (int d : {-31, -26, -21, -16, -11, -6, 4, 9, 14, 19, 24, 29})
            c.push_back(d);
        for (int d : {-6, -5, -4, -3, -2, 0, 1, 2, 3, 4})
            c.push_back(d);
        return c;
    }();
    return constants;
}

// Runs one row on a pool thread, or on the calling thread when the pool takes no job. It reads its
// own copies in the job record and writes to its own table row, so the data needs no lock.
// Whatever happens, it ends by clearing its busy flag, since the poll loop waits for that flag.
int BatchOptimizeTwoSequential(PhaseRowJob* job) {
    const std::vector<PhaseScoreKindSlot> kinds = phaseScoreKinds(job->mode);
    bool withAbsorption = false;
    bool withDispersion = false;
    std::array<double, kPhaseScoreSlotCount> best{};
    // Besides the start values, this notes which of the two rotated halves the kinds need, so that
    // addRotatedSums can skip the other one for each point.
    for (const PhaseScoreKindSlot& k : kinds) {
        best[static_cast<std::size_t>(k.slot)] = phaseKindStart(k.kind);
        (k.kind == PS_DISPERSION ? withDispersion : withAbsorption) = true;
    }
    // Without a table or with a row number outside it, row stays null. The scoring loop is then
    // skipped, but the flag at the end is still cleared.
    PhaseScoreRow* row = job->scores && job->row >= 0 && job->row < job->scores->rowCount
                             ? &job->scores->rows[static_cast<std::size_t>(job->row)]
                             : nullptr;

    // The inner axis includes both ends, hence the + 1: 10 steps give 11 points. With stepSweep 1
    // the job walks the sweep rate at a fixed delay, otherwise it walks the delay at a fixed rate.
    const int points = job->stepSweep == 1 ? job->sweepSteps + 1 : job->delaySteps + 1;
    const std::size_t n = static_cast<std::size_t>(std::max(0, job->count));
    std::vector<double> phase(n), a0(n), d0(n);
    for (int k = 0; k < points && !kinds.empty() && row; ++k) {
        const double rate = job->stepSweep == 1 ? job->sweepStart + k * job->sweepStep : job->sweepStart;
        const double delay = job->stepSweep == 1 ? job->delayStart : job->delayStart + k * job->delayStep;
        CalculateFirstOrderDelayAlt6(job->bandwidth, job->hzppt, job->startPoint, job->endPoint, phase.data(),
                                     rate, delay, job->finalFrequency, job->initialFrequency, 0,
                                     job->delayCorrection, 0);
        // The phase model is applied once per grid point here. Each of the 32 constants then needs
        // just the cheap rotation in addRotatedSums.
        for (std::size_t i = 0; i < n; ++i) {
            const double c = std::cos(phase[i]);
            const double s = std::sin(phase[i]);
            a0[i] = job->re[i] * c - job->im[i] * s;
            d0[i] = job->re[i] * s + job->im[i] * c;
        }
        for (int degrees : phaseRowConstants()) {
            const double constant = radiansOf(degrees);
            // The sums start fresh for each constant and are shared by all its regions, so the
            // regions are scored together as one candidate. Overlapping regions count their common
            // points twice.
            PhaseCandidateSums sums;
            if (job->useRegions == 1) {
                for (int r = 0; r < job->regionCount; ++r) {
                    // Clipped to the window: a region never reads outside the job's copies.
                    const int first = std::max(job->regions[2 * r], 0);
                    const int last = std::min(job->regions[2 * r + 1], job->count - 1);
                    if (first <= last)
                        addRotatedSums(a0.data(), d0.data(), first, last, constant, job->threshold,
                                       withAbsorption, withDispersion, sums);
                }
            } else {
                addRotatedSums(a0.data(), d0.data(), 0, job->count - 1, constant, job->threshold,
                               withAbsorption, withDispersion, sums);
            }
            // Each kind keeps its own winner, so one row can hold different rates, delays and
            // constants in its slots. The full set of sums is stored with the winner, because the
            // other engines rank rows by posSum whatever the kind was.
            for (const PhaseScoreKindSlot& kind : kinds) {
                const double score = phaseKindScore(kind.kind, sums);
                double& kept = best[static_cast<std::size_t>(kind.slot)];
                if (!phaseKindBeats(kind.kind, score, kept))
                    continue;
                kept = score;
                PhaseScoreRecord& out = row->slot[static_cast<std::size_t>(kind.slot)];
                out.sweepRate = rate;
                out.delay = delay;
                out.constantDegrees = degrees;
                out.constant = constant;
                out.posSum = sums.posSum;
                out.negSum = sums.negSum;
                out.posSquares = sums.posSquares;
                out.negSquares = sums.negSquares;
                out.dispPosSum = sums.dispPosSum;
                out.dispNegSum = sums.dispNegSum;
                out.mode = job->mode;
                out.bestscore = score;
            }
        }
    }
    // Taken while the row still belongs to this job. Once the flags below are cleared, the calling
    // thread may choose a result and release the table.
    const double slot0 = row ? row->slot[0].bestscore : 0.0;
    // The release store publishes the records above to rowFinished. It must come before the busy
    // flag is cleared: the poll loop ends when no slot is busy, and a row not yet marked as done
    // would then be missing from the choice.
    if (row)
        row->done.store(1, std::memory_order_release);
    os::trace("ScoreIndex = %i, PhaseScoreArray[%i].bestscore = %f, max_fitted_abun = %f, threadnum = %i\n",
              job->row, job->row, slot0, 0.0, job->busySlot);
    // This must be the job's last access to its record. As soon as the flag reads 0, handOutRow
    // may refill the same record for another row.
    if (job->busyFlags)
        job->busyFlags[job->busySlot].store(0, std::memory_order_release);
    return 1;
}

// The pool gets a pointer to the job, so the record must stay in place until its busy flag is
// cleared. When the pool returns a negative id, the row is worked off here, and it is already
// finished when this returns.
int DefaultPhaseRowPool::schedule(PhaseRowJob& job) {
    PhaseRowJob* p = &job;
    const int id = thr::defaultPool().schedule([p] { BatchOptimizeTwoSequential(p); });
    if (id < 0)
        BatchOptimizeTwoSequential(p);
    return id;
}

// A short sleep keeps the poll loop from using a whole core while the rows are in work, yet a free
// slot is noticed quickly.
void RowGridSearchObserver::pause() {
    std::this_thread::sleep_for(std::chrono::microseconds(100));
}

// ---------------------------------------------------------------- row search

bool rowRanksBetter(int mode, double score, double best) {
    // This ranks finished rows against each other, separately from the ranking of candidates
    // inside a row. Modes without a case let no row outrank another, so chooseRankedRow stays with
    // the earliest finished row and showLiveBest reports none.
    switch (mode) {
    case PS_POS_SUM:
    case PS_NET_SUM:
    case PS_SUM_RATIO:
        return score > best;
    case PS_NEG_SUM:
        return score < best;
    case PS_POS_SQUARES:
        return std::fabs(score) < std::fabs(best);
    default:
        return false;
    }
}

// Each start is chosen to lose against a first ordinary score: 1e99 where the smaller score wins,
// -1e99 where the larger one wins. The latter also works for the mode that compares magnitudes, as
// its magnitude is huge.
double rowRankStart(int mode) {
    return mode == PS_NEG_SUM ? 1e99 : -1e99;
}

namespace {

// The score is passed separately because the engines report different ones: the ranked engine its
// bestscore, the others posSum.
PhaseOptimum optimumOf(const PhaseScoreRecord& r, double score) {
    PhaseOptimum o;
    o.sweepRate = r.sweepRate;
    o.delay = r.delay;
    o.constant = r.constant;
    o.constantDegrees = r.constantDegrees;
    o.maxScore = score;
    return o;
}

// Looks at all slots, including those beyond the worker count, which the run has reset to 0. The
// acquire load pairs with the job's final release, so after a false result everything the jobs
// wrote can be read and their records reused.
bool anyBusy(const PhaseGridSearchWorkspace& ws) {
    for (const std::atomic<int>& flag : ws.workerBusy)
        if (flag.load(std::memory_order_acquire) != 0)
            return true;
    return false;
}

// The axes of a row search: the first value and the step of the sweep rate and of the delay,
// and the spectrum's Hz per point and bandwidth for the phase model.
struct RowGridAxes {
    double sweepStep = 0.0;
    double delayStep = 0.0;
    double sweepStart = 0.0;
    double delayStart = 0.0;
    double hzppt = 0.0;
    double bandwidth = 0.0;
};

// Each axis starts at the smaller limit and steps upwards, whichever way round the options give
// the limits. A record without points gets 0 Hz per point instead of a division by zero.
RowGridAxes rowGridAxes(const PhaseGridSearchOptions& o, const SpectrumRecord& record) {
    RowGridAxes axes;
    axes.sweepStep = axisStep(o.upperSweep, o.lowerSweep, o.sweepSteps);
    axes.delayStep = axisStep(o.upperDelay, o.lowerDelay, o.delaySteps);
    axes.sweepStart = std::min(o.upperSweep, o.lowerSweep);
    axes.delayStart = std::min(o.upperDelay, o.lowerDelay);
    axes.bandwidth = record.bandwidth;
    axes.hzppt = record.pointCount > 0 ? record.bandwidth / record.pointCount : 0.0;
    os::trace("hzppt=%f\n", axes.hzppt);
    return axes;
}

// The window the row jobs score: its halves from start (count points; none for a window
// outside the spectrum), the regions relative to it (clipped to it: pairs first, last) and the
// largest squared magnitude over them, or over the whole window without regions; also the
// squared magnitudes themselves.
struct RowWindow {
    // These point to the start of the spectrum, not of the window, so readers add start. The
    // regions and squares, in contrast, are indexed from the window's first point.
    const float* re = nullptr;
    const float* im = nullptr;
    int start = 0;
    int count = 0;
    bool useRegions = false;
    std::vector<std::int32_t> regions;
    std::vector<double> squares;
    double largest = 0.0;
};

RowWindow rowWindow(const float* re, const float* im, int start, int count,
                    const std::vector<std::pair<int, int>>& regions, RegionSource regionSource, bool ranked,
                    const RowSearchReporting& reporting) {
    RowWindow w;
    w.re = re;
    w.im = im;
    w.start = start;
    w.count = count;
    // The caller passes a count of 0 for a window outside the spectrum or for missing halves, so
    // neither this loop nor the region loop below touches re or im in that case.
    w.squares.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        w.squares[static_cast<std::size_t>(i)] =
            double{re[start + i]} * re[start + i] + double{im[start + i]} * im[start + i];
    // This stays true even if every region falls outside the window. The region list is then
    // empty, and the jobs score no points rather than falling back to the whole window.
    w.useRegions = regionSource != RegionSource::None;
    if (!w.useRegions) {
        for (double s : w.squares)
            w.largest = std::max(w.largest, s);
        return w;
    }
    const char* regionName = !ranked && regionSource == RegionSource::Pairs ? "PS2_range3"
                             : ranked                                       ? "PS_range"
                                                                            : "PS2_range2";
    for (const auto& [minPoint, maxPoint] : regions) {
        if (reporting.printInfo)
            os::trace("New %s. Minpoint = %i. Maxpoint = %i. \n", regionName, minPoint, maxPoint);
        // Regions arrive in spectrum points. With start 1000 and count 500, a region 900 to 1100
        // becomes 0 to 100, while 1600 to 1700 becomes 600 to 499 and is dropped.
        const int first = std::max(minPoint - start, 0);
        const int last = std::min(maxPoint - start, count - 1);
        if (first > last)
            continue;
        w.regions.push_back(first);
        w.regions.push_back(last);
        for (int i = first; i <= last; ++i)
            w.largest = std::max(w.largest, w.squares[static_cast<std::size_t>(i)]);
    }
    return w;
}

// The score threshold T of the row jobs: engine 1 takes fit x the noise width of the squared
// magnitudes (fit itself with regions), the other engines fit x the largest magnitude.
double rowThreshold(const PhaseGridSearchOptions& o, bool ranked, const RowWindow& w,
                    const RowSearchReporting& reporting) {
    // largest is a squared magnitude, so the root brings it back to the scale of the points being
    // compared: with largest 250000 and fit 0.1 the threshold is 50.
    if (!ranked)
        return o.fit * std::sqrt(w.largest);
    double threshold = o.fit;
    if (!w.useRegions && w.count > 0) {
        double width = 0.0;
        CalculateNoiseIndexed(w.squares.data(), &width, 0, w.count);
        threshold = o.fit * width;
    }
    if (reporting.printInfo)
        os::trace("Maxvalue is %f. Testfit = %f\n", std::sqrt(w.largest), threshold);
    return threshold;
}

// The job records of the slots: their own copies of the window and the regions, the axes and
// the threshold. Engines 2 and 3 fill only the slots that can take a row (k < rows).
void fillRowJobs(const PhaseGridSearchOptions& o, const RowGridAxes& axes, const RowWindow& w,
                 double threshold, bool ranked, int rows, PhaseGridSearchWorkspace& ws) {
    const float* re = w.re;
    const float* im = w.im;
    const int start = w.start;
    const int count = w.count;
    for (int k = 0; k < kRowJobSlotCount; ++k) {
        // Slot 0 is filled even for a run without rows, because runRowGridSearch reads its mode
        // and final frequency. A skipped slot keeps the null scores pointer left by
        // releaseRowJobs, and handOutRow recognises it by that.
        if (!ranked && k > 0 && rows <= k)
            continue;
        PhaseRowJob& job = ws.jobs[static_cast<std::size_t>(k)];
        job.reCopy.assign(re ? re + start : re, re ? re + start + count : re);
        job.imCopy.assign(im ? im + start : im, im ? im + start + count : im);
        // The pointers are taken after the copies are assigned, since assigning can move the
        // vectors' storage. The same holds for the regions pointer further down.
        job.re = job.reCopy.data();
        job.im = job.imCopy.data();
        job.count = count;
        job.threshold = threshold;
        job.busySlot = k;
        job.sweepStep = axes.sweepStep;
        job.sweepSteps = o.sweepSteps;
        job.sweepStart = axes.sweepStart;
        job.hzppt = axes.hzppt;
        // The phase model needs the position in the whole spectrum, so these stay absolute
        // although the copied halves begin at index 0. endPoint is one past the last point.
        job.startPoint = start;
        job.endPoint = start + count;
        job.finalFrequency = o.finalFrequency;
        job.initialFrequency = o.initialFrequency;
        job.delayStart = axes.delayStart;
        job.delayStep = axes.delayStep;
        job.delaySteps = o.delaySteps;
        job.bandwidth = axes.bandwidth;
        job.stepSweep = o.stepSweep;
        // For the other engines the mode already held by the job record stays in force and decides
        // which kinds its rows score.
        if (ranked)
            job.mode = o.scoreMode;
        job.delayCorrection = o.delayCorrection;
        job.regionCopy.clear();
        if (w.useRegions) {
            job.useRegions = 1;
            job.regionCount = static_cast<int>(w.regions.size() / 2);
            job.regionCopy = w.regions;
        } else {
            job.useRegions = 0;
            job.regionCount = 0;
        }
        job.regions = job.regionCopy.data();
        job.scores = &ws.scoreArray;
        job.busyFlags = ws.workerBusy.data();
    }
}

// Whether row r's job has ended (acquire: its row may be read once it has).
bool rowFinished(const PhaseScoreArray& scores, int r) {
    return scores.rows[static_cast<std::size_t>(r)].done.load(std::memory_order_acquire) != 0;
}

// The record belongs to the job until the row is done, so callers test rowFinished first.
const PhaseScoreRecord& rowBest(const PhaseScoreArray& scores, int r) {
    return scores.rows[static_cast<std::size_t>(r)].slot[0];
}

// The finished rows (with positiveOnly, those whose posSum is above 0).
int finishedRows(const PhaseScoreArray& scores, int rows, bool positiveOnly) {
    int n = 0;
    for (int r = 0; r < rows; ++r)
        if (rowFinished(scores, r) && (!positiveOnly || rowBest(scores, r).posSum > 0.0))
            ++n;
    return n;
}

// The rows still to hand out and the sweep rate or delay the next one starts at.
struct RowHandOut {
    int rowsLeft = 0;
    double nextSweep = 0.0;
    double nextDelay = 0.0;
};

// Hands the next row to the first free slot of the workers; false when none is free (or, on
// engines 2 and 3, the first free one is a slot whose record this run did not fill).
bool handOutRow(const PhaseGridSearchOptions& o, bool ranked, const RowGridAxes& axes, RowHandOut& next,
                PhaseGridSearchWorkspace& ws, PhaseRowPool& pool, RowGridSearchObserver& observer,
                RowSearchResult& result) {
    // The clamp keeps the slot index inside the arrays and guarantees at least one worker, without
    // which the poll loop would never hand out a row.
    const int workers = std::clamp(o.workerCount, 1, kRowJobSlotCount);
    for (int k = 0; k < workers; ++k) {
        std::atomic<int>& flag = ws.workerBusy[static_cast<std::size_t>(k)];
        if (flag.load(std::memory_order_acquire) != 0)
            continue;
        PhaseRowJob& job = ws.jobs[static_cast<std::size_t>(k)];
        if (!ranked && job.scores != &ws.scoreArray)
            return false;
        // The flag must be set before the job is scheduled, because the job clears it when it
        // ends. Set afterwards, it could overwrite that 0, and the poll loop would wait forever.
        flag.store(1, std::memory_order_relaxed);
        job.row = result.handedOut;
        // Rows are numbered in the order they are handed out, and each takes the next value of the
        // outer axis: with a start of 2 and a step of 0.5, rows 0, 1 and 2 begin at 2, 2.5 and 3.
        // The job itself walks the other axis from the start fillRowJobs set.
        if (o.stepSweep == 0) {
            job.sweepStart = next.nextSweep;
            next.nextSweep += axes.sweepStep;
        } else {
            job.delayStart = next.nextDelay;
            next.nextDelay += axes.delayStep;
        }
        observer.handedOut(k, job.row);
        ws.workerIds[static_cast<std::size_t>(k)] = pool.schedule(job);
        --next.rowsLeft;
        ++result.handedOut;
        return true;
    }
    return false;
}

// The live best among the finished rows, when one beats the best shown so far: engine 1 ranks
// the rows' best scores by its mode, engines 2 and 3 take the largest posSum. Engine 1 traces
// every row's best score first (a row still in work is its job's alone: it reads as 0 until
// done).
void showLiveBest(const PhaseScoreArray& scores, int rows, bool ranked, int mode, double& liveBest,
                  RowGridSearchObserver& observer) {
    if (ranked)
        for (int r = 0; r < rows; ++r)
            os::trace("PhaseScoreArray[%i][0].bestscore = %f\n", r,
                      rowFinished(scores, r) ? rowBest(scores, r).bestscore : 0.0);
    // liveBest is kept by the caller between passes, so a row is reported once and not again until
    // a better one finishes. If several improve in one pass, the observer hears of the best of
    // them alone.
    int bestRow = -1;
    for (int r = 0; r < rows; ++r) {
        if (!rowFinished(scores, r))
            continue;
        const double s = ranked ? rowBest(scores, r).bestscore : rowBest(scores, r).posSum;
        if (ranked ? rowRanksBetter(mode, s, liveBest) : s > liveBest) {
            liveBest = s;
            bestRow = r;
        }
    }
    if (bestRow >= 0) {
        const PhaseScoreRecord& b = rowBest(scores, bestRow);
        observer.liveBest(b, ranked ? b.bestscore : b.posSum);
    }
}

// The poll loop: each pass tells the progress and ends once every row handed out has finished
// with none left to hand out or a halt asked for (halt or not, no job is left running); else it
// processes the caller's events, hands a row to a free slot and goes round again, or, when it
// hands none out, shows a new live best (with visualize; engine 1 only when a row has finished
// since it last showed one) and pauses.
void pollRowJobs(const PhaseGridSearchOptions& o, bool ranked, int rows, int mode, const RowGridAxes& axes,
                 const RowSearchReporting& reporting, PhaseGridSearchWorkspace& ws, PhaseRowPool& pool,
                 RowGridSearchObserver& observer, RowSearchResult& result) {
    // All table reads and hand-outs happen on the calling thread, so next and result need no
    // protection. A run with no rows leaves in the first pass with loopDone set.
    RowHandOut next{rows, axes.sweepStart, axes.delayStart};
    int previousFinished = 0;
    bool displayDue = false;
    bool halted = false;
    // posSum is never negative, so with -1 as the start even a row whose posSum is 0 can be shown.
    double liveBest = ranked ? rowRankStart(mode) : -1.0;
    for (;;) {
        observer.progress(finishedRows(ws.scoreArray, rows, !ranked), rows);
        // The busy flags are read first: once none is set, each row handed out has its done flag
        // visible. A halt ends the loop early only after the running jobs have finished, since
        // they still use the workspace.
        if (!anyBusy(ws) && (next.rowsLeft == 0 || halted)) {
            if (next.rowsLeft == 0) {
                result.loopDone = true;
                os::trace("Loop Done at time = %f\n", observer.elapsed());
            }
            return;
        }
        observer.processEvents();
        // The halt is latched, so handing out does not resume if the observer later withdraws it.
        if (observer.halted())
            halted = true;
        // Going round again without a pause fills all free slots quickly, while events are still
        // processed between two hand-outs.
        if (!halted && next.rowsLeft > 0 && handOutRow(o, ranked, axes, next, ws, pool, observer, result)) {
            displayDue = true;
            continue;
        }
        const int finished = finishedRows(ws.scoreArray, rows, false);
        if (finished > previousFinished)
            displayDue = true;
        previousFinished = finished;
        if (reporting.visualize && (!ranked || displayDue)) {
            showLiveBest(ws.scoreArray, rows, ranked, mode, liveBest, observer);
            displayDue = false;
        }
        observer.pause();
    }
}

// Engine 1's choice: the finished row whose best score ranks first by the mode (the earliest on
// equal ranks), each later candidate traced; none without a finished row.
void chooseRankedRow(const PhaseScoreArray& scores, int rows, int mode, RowSearchResult& result) {
    int choice = -1;
    for (int r = 0; r < rows; ++r) {
        if (!rowFinished(scores, r))
            continue;
        const PhaseScoreRecord& rec = rowBest(scores, r);
        // The first finished row is taken without comparison, so a choice exists even if no score
        // ranks above another. The strict ranking afterwards keeps the earlier row on a tie.
        if (choice < 0) {
            choice = r;
            continue;
        }
        os::trace("opt_sweep[%i] = %f  ", r, rec.sweepRate);
        os::trace("opt_delay[%i] = %f  ", r, rec.delay);
        os::trace("bestscore[%i] = %f\n", r, rec.bestscore);
        if (rowRanksBetter(mode, rec.bestscore, rowBest(scores, choice).bestscore))
            choice = r;
    }
    if (choice < 0)
        return;
    const PhaseScoreRecord& c = rowBest(scores, choice);
    os::trace("\nbest_sweep = %f  ", c.sweepRate);
    os::trace("best_delay = %f  ", c.delay);
    os::trace("best_score = %f\n\n", c.bestscore);
    result.chosen = true;
    result.chosenRow = choice;
    result.optimum = optimumOf(c, c.bestscore);
}

// The choice of engines 2 and 3: the finished row of the largest posSum above -1, or, without
// one, the marker optimum (delay -0.001 s, score -1, constant -360).
void choosePositiveRow(const PhaseScoreArray& scores, int rows, RowSearchResult& result) {
    int choice = -1;
    double bestPos = -1.0;
    for (int r = 0; r < rows; ++r) {
        if (!rowFinished(scores, r))
            continue;
        const double s = rowBest(scores, r).posSum;
        if (s > bestPos) {
            bestPos = s;
            choice = r;
        }
    }
    // chosen is set even when no row qualified. A chosenRow of -1 is what tells the marker optimum
    // from a real one.
    result.chosen = true;
    result.chosenRow = choice;
    if (choice >= 0) {
        result.optimum = optimumOf(rowBest(scores, choice), bestPos);
    } else {
        result.optimum.sweepRate = 0.0;
        result.optimum.delay = -1.0 * 0.001;
        result.optimum.maxScore = -1.0;
        result.optimum.constant = -360.0;
        result.optimum.constantDegrees = 0;
    }
}

// The copies a run made and the score table, given back.
void releaseRowJobs(PhaseGridSearchWorkspace& ws) {
    // Called after the poll loop, when no job holds pointers into the copies any more. The null
    // scores pointer is also the mark by which the next run recognises slots it has not filled.
    for (PhaseRowJob& job : ws.jobs) {
        job.reCopy = {};
        job.imCopy = {};
        job.regionCopy = {};
        job.re = job.im = nullptr;
        job.regions = nullptr;
        job.scores = nullptr;
    }
    ws.scoreArray.release();
}

} // namespace

// The order of the steps matters: the job records are filled and the flags and table reset before
// the first hand-out, and the choice is made before releaseRowJobs discards the table. An invalid
// window still goes through the whole sequence with no rows, so the observer gets its calls and
// the result its threshold.
RowSearchResult runRowGridSearch(const PhaseGridSearchOptions& o, const SpectrumRecord& record,
                                 const std::vector<std::pair<int, int>>& regions, RegionSource regionSource,
                                 const RowSearchReporting& reporting, PhaseGridSearchWorkspace& ws,
                                 PhaseRowPool& pool, RowGridSearchObserver& observer) {
    const bool ranked = o.engine == RowEngineKind::Ranked;
    RowSearchResult result;
    const float* re = record.phasedRe.data();
    const float* im = record.phasedIm.data();
    const RowGridAxes axes = rowGridAxes(o, record);

    // A window outside the spectrum (or no data) gives a run without rows.
    const bool inside =
        re && im && o.windowCount > 0 && windowInside(o.windowStart, o.windowCount, phasedPointsHeld(record));
    // The rows lie on the axis the jobs do not walk: the delay with stepSweep 1, otherwise the
    // sweep rate. Row r stands r steps above the smaller limit.
    const int rows = inside ? std::max(0, o.stepSweep == 1 ? o.delaySteps : o.sweepSteps) : 0;
    result.rows = rows;
    observer.progress(0, rows);

    const RowWindow window = rowWindow(re, im, o.windowStart, inside ? o.windowCount : 0, regions,
                                       regionSource, ranked, reporting);
    result.threshold = rowThreshold(o, ranked, window, reporting);
    fillRowJobs(o, axes, window, result.threshold, ranked, rows, ws);
    if (!ranked)
        os::trace("\n\nThread0PData.finalfreq = %f\n\n", ws.jobs[0].finalFrequency);

    // Relaxed stores are enough, since no job of this run has been scheduled yet.
    for (int k = 0; k < kRowJobSlotCount; ++k)
        ws.workerBusy[static_cast<std::size_t>(k)].store(0, std::memory_order_relaxed);
    // The mode is read back from the record, not from the options, because the unranked engines do
    // not copy scoreMode into their jobs.
    const int mode = ws.jobs[0].mode;
    const int slots = ranked ? (mode == PS_ALL_DISP ? 9 : mode == PS_ALL ? 8 : 1) : 1;
    ws.scoreArray.allocate(rows, slots);

    observer.started(axes.delayStart, axes.sweepStart, rows);
    observer.processEvents();
    // Clearing the halt after the events have been processed drops a request made before the rows
    // start, so a leftover one cannot end this run.
    observer.clearHalt();
    pollRowJobs(o, ranked, rows, mode, axes, reporting, ws, pool, observer, result);
    result.finished = finishedRows(ws.scoreArray, rows, false);

    // The choice over the finished rows.
    if (ranked)
        chooseRankedRow(ws.scoreArray, rows, mode, result);
    else
        choosePositiveRow(ws.scoreArray, rows, result);
    releaseRowJobs(ws);
    return result;
}

// ---------------------------------------------------------------- single-data-set searches

std::vector<double> gridSearchAxis(double a, double b, int steps) {
    // Limits 3 and 1 with 4 steps give 1, 1.5, 2, 2.5 and 3. With 0 steps the smaller limit is the
    // one value, and a negative count gives an empty axis. Multiplying by k avoids the rounding
    // error that repeated adding would build up.
    std::vector<double> values;
    const double step = axisStep(a, b, steps);
    for (int k = 0; k <= steps; ++k)
        values.push_back(std::min(a, b) + k * step);
    return values;
}

namespace {

// What the sequential searches share: the window's halves, the score threshold (fit x the
// window's largest magnitude), the delay and sweep axes, the number of grid points and the
// phase model over the window at the current grid point. False (nothing searched) without
// phased halves or with a window outside them.
struct PhaseSearchGrid {
    const float* re = nullptr;
    const float* im = nullptr;
    int count = 0;
    double threshold = 0.0;
    std::vector<double> delays;
    std::vector<double> rates;
    std::int64_t total = 0;
    std::vector<double> phase;
};

bool searchGrid(const PhaseGridSearchOptions& o, const SpectrumRecord& record, int debug,
                PhaseSearchGrid& grid) {
    const float* re = record.phasedRe.data();
    const float* im = record.phasedIm.data();
    const int n = o.windowCount;
    if (debug)
        os::trace("hzppt=%f\n", record.pointCount > 0 ? record.bandwidth / record.pointCount : 0.0);
    if (!re || !im || n <= 0 || !windowInside(o.windowStart, n, phasedPointsHeld(record)))
        return false;
    // Here the pointers are moved to the window, so halves and phase share an index from 0. They
    // point into the record, which must therefore outlive the grid.
    grid.re = re + o.windowStart;
    grid.im = im + o.windowStart;
    grid.count = n;
    grid.threshold = o.fit * largestMagnitude(grid.re, grid.im, n);
    grid.delays = gridSearchAxis(o.lowerDelay, o.upperDelay, o.delaySteps);
    grid.rates = gridSearchAxis(o.lowerSweep, o.upperSweep, o.sweepSteps);
    // Both sizes are widened before multiplying, so a fine grid does not overflow the total
    // reported to the observer.
    grid.total = static_cast<std::int64_t>(grid.delays.size()) * static_cast<std::int64_t>(grid.rates.size());
    grid.phase.resize(static_cast<std::size_t>(n));
    return true;
}

// The grid walked point by point, the delays outer and the rates inner: at each point the phase
// model over the window (into grid.phase), then searchPoint(delay, rate), the point's search of
// the constant, which gives the score the observer is told when the point is done. Ends after
// the point at which the observer halts.
template <class SearchPoint>
void walkSearchGrid(const PhaseGridSearchOptions& o, const SpectrumRecord& record, PhaseSearchGrid& grid,
                    SequentialGridSearchObserver& observer, SearchPoint searchPoint) {
    std::int64_t done = 0;
    for (double delay : grid.delays) {
        for (double rate : grid.rates) {
            // The phase model is the costly part and does not depend on the constant being tried,
            // so it is computed once per point and reused by all candidates of searchPoint.
            observer.gridPointStarted(delay, rate);
            CalculateFirstOrderDelayAlt5(record, o.windowStart, o.windowStart + grid.count, grid.phase.data(),
                                         rate, delay, o.finalFrequency, o.initialFrequency, o.initialConstant,
                                         o.delayCorrection);
            const double score = searchPoint(delay, rate);
            observer.gridPointDone(++done, grid.total, score);
            // The halt is tested after the point is complete, so a started point is searched in
            // full and its result is counted in the optimum.
            if (observer.halted())
                return;
        }
    }
}

// The candidate (rate, delay, degrees) with its score as the best so far.
void takeOptimum(PhaseOptimum& best, double rate, double delay, int degrees, double score) {
    best.sweepRate = rate;
    best.delay = delay;
    best.constant = radiansOf(degrees);
    best.constantDegrees = degrees;
    best.maxScore = score;
}

} // namespace

// Maximises posSquares over the grid on the calling thread. If searchGrid refuses the window, the
// default optimum comes back and the observer is not called.
PhaseOptimum runSequentialGridSearch(const PhaseGridSearchOptions& o, const SpectrumRecord& record,
                                     SequentialGridSearchObserver& observer, int debug) {
    PhaseOptimum best;
    PhaseSearchGrid grid;
    if (!searchGrid(o, record, debug, grid))
        return best;
    const int n = grid.count;
    std::vector<double> trace;
    const bool traces = observer.wantsTraces();
    // b lives outside the walk and changes when the overall best does. A grid point that has not
    // improved on earlier ones therefore refines around the constant of the best candidate so far,
    // not around its own coarse best.
    int b = 0;
    walkSearchGrid(o, record, grid, observer, [&](double delay, double rate) {
        auto score = [&](double constant) {
            PhaseCandidateSums sums;
            addCandidateSums(grid.re, grid.im, grid.phase.data(), 0, n - 1, constant, grid.threshold, true,
                             false, sums);
            if (traces)
                absorptionAt(grid.re, grid.im, grid.phase.data(), n, constant, trace);
            return sums.posSquares;
        };
        double last = 0.0;
        // Without iteration the point is scored at the initial constant alone, reported as stage
        // 0, and the three stages below are skipped.
        if (o.iterateConstant == 0) {
            const double c0 = radiansOf(o.initialConstant);
            last = score(c0);
            const bool better = last > best.maxScore;
            if (better) {
                best.sweepRate = rate;
                best.delay = delay;
                best.constant = c0;
                best.maxScore = last;
            }
            observer.candidate(trace, 0, last, better);
            if (better)
                observer.optimumChanged(best);
            return last;
        }
        auto candidate = [&](int degrees, int stage) {
            last = score(radiansOf(degrees));
            if (debug)
                os::trace("Score = %f, Aterm = %f, Bterm = %f, Cterm = %f. \n", last, rate, delay,
                          (o.initialConstant + degrees) * kTwoPi / 360.0);
            const bool better = last > best.maxScore;
            if (better) {
                takeOptimum(best, rate, delay, degrees, last);
                b = degrees;
            }
            // Every candidate is reported, better or not, and optimumChanged follows only for a
            // better one, after best has been updated. Unless the observer asked for traces, the
            // trace passed is empty.
            observer.candidate(trace, stage, last, better);
            if (better)
                observer.optimumChanged(best);
        };
        for (int c = -180; c < 180; c += 36)
            candidate(c, 1);
        // The upper bound is evaluated again on each pass and follows b. Starting from b = 36 the
        // loop runs from 6 towards 66, but if 41 becomes the new best it continues to 71. The
        // 1-degree loop below behaves the same way.
        for (int c = b - 30; c <= b + 30; c += 5)
            candidate(c, 2);
        for (int c = b - 5; c <= b + 5; c += 1)
            candidate(c, 3);
        return last;
    });
    return best;
}

// Gives the step and half-width of each stage for w workers. For w = 1 that is 36, 30, 12 and 10,
// which means 10 coarse, 5 fine and 20 finest candidates. For w = 12 it is 30, 25, 4 and 4, which
// means 12, 13 and 8. A w outside 1 to 16 gets the values of w = 1.
ConstantStageSteps constantStageSteps(int w) {
    static constexpr int coarse[16] = {36, 36, 36, 36, 36, 36, 36, 36, 36, 36, 33, 30, 28, 26, 24, 23};
    static constexpr int fineHalf[16] = {30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 28, 25, 24, 22, 20, 19};
    static constexpr int fine[16] = {12, 12, 12, 12, 12, 10, 9, 8, 7, 6, 5, 4, 4, 3, 3, 3};
    static constexpr int finestHalf[16] = {10, 10, 10, 10, 10, 9, 8, 7, 6, 5, 4, 4, 3, 3, 3, 3};
    if (w < 1 || w > 16)
        return {36, 30, 12, 10};
    const int i = w - 1;
    return {coarse[i], fineHalf[i], fine[i], finestHalf[i]};
}

// Searches the same grid as runSequentialGridSearch, but scores through a pool job and uses stage
// widths taken from workerCount. The worker count changes the candidates tried, not the number of
// jobs running at once, which stays at one.
PhaseOptimum runConstantParallelGridSearch(const PhaseGridSearchOptions& o, const SpectrumRecord& record,
                                           PhaseSearchWorkspace& ws, SequentialGridSearchObserver& observer,
                                           int debug) {
    PhaseOptimum best;
    PhaseSearchGrid grid;
    if (!searchGrid(o, record, debug, grid))
        return best;
    const int n = grid.count;
    const ConstantStageSteps steps = constantStageSteps(o.workerCount);
    std::vector<double> trace;
    PhaseWorkerRecord& job = ws.workerData[0];
    int b = 0;

    // One candidate at a time in slot 0: the job's score arrives at index 0 of the workspace.
    auto scoreOnPool = [&](int degrees) {
        job.constant = std::numbers::pi * degrees / 180.0;
        job.resultIndex = 0;
        job.busyIndex = 0;
        job.workspace = &ws;
        // The score and the flag are set before scheduling, because the job may finish before
        // schedule returns and later writes here would wipe out its result.
        ws.scores[0] = 0.0;
        ws.workerBusy[0].store(1, std::memory_order_relaxed);
        PhaseWorkerRecord* p = &job;
        const int id = thr::defaultPool().schedule([p] { ScorePhase0(p); });
        ws.workerIds[0] = id;
        if (id < 0)
            ScorePhase0(p);
        else
            thr::defaultPool().wait(id, thr::WaitMode::Block);
        // The score is read only after the busy flag is seen at 0. The acquire load makes the
        // worker's writes visible first.
        while (ws.workerBusy[0].load(std::memory_order_acquire) != 0)
            std::this_thread::yield();
        return ws.scores[0];
    };

    walkSearchGrid(o, record, grid, observer, [&](double delay, double rate) {
        // The job's band has to be prepared again at each grid point, before the first candidate,
        // because grid.phase has just been recomputed.
        preparePhaseWorkerBand(job, grid.re, grid.im, grid.phase.data(), n, grid.threshold);
        for (std::atomic<int>& flag : ws.workerBusy)
            flag.store(0, std::memory_order_relaxed);
        // A halt asked for before this moment is dropped. One that arrives while the point is
        // being searched stops the walk after it.
        observer.clearHalt();
        const double before = best.maxScore;
        // A stage's candidates are all scored first, then taken in index order.
        auto stage = [&](int from, int below, int step) {
            // from and below are fixed when the stage is called, so a new b moves the next stage
            // and not the running one. The upper end is excluded: around b = 36 with half-width 30
            // and step 12 the candidates are 6, 18, 30, 42 and 54.
            std::vector<int> candidates;
            for (int c = from; c < below; c += step)
                candidates.push_back(c);
            std::vector<double> scores;
            for (int c : candidates)
                scores.push_back(scoreOnPool(c));
            for (std::size_t i = 0; i < candidates.size(); ++i) {
                if (debug)
                    os::trace("Score = %f, Aterm = %f, Bterm = %f, Cterm = %f. \n", scores[i], rate, delay,
                              (o.initialConstant + candidates[i]) * kTwoPi / 360.0);
                if (scores[i] > best.maxScore) {
                    takeOptimum(best, rate, delay, candidates[i], scores[i]);
                    b = candidates[i];
                }
            }
        };
        stage(-180, 180, steps.coarseStep);
        stage(b - steps.fineHalfWidth, b + steps.fineHalfWidth, steps.fineStep);
        stage(b - steps.finestHalfWidth, b + steps.finestHalfWidth, 1);
        // The observer hears of the optimum at most once per grid point, after all three stages,
        // however many candidates raised it.
        const bool rose = best.maxScore > before;
        if (rose)
            observer.optimumChanged(best);
        if (observer.wantsTraces()) {
            absorptionAt(grid.re, grid.im, grid.phase.data(), n, best.constant, trace);
            observer.candidate(trace, 3, best.maxScore, rose);
        }
        // The score reported for the point is the best of the whole search so far, so it never
        // falls from one point to the next.
        return best.maxScore;
    });
    FreePhase_struct(&job);
    return best;
}

// ---------------------------------------------------------------- helpers

int phasedPointsHeld(const SpectrumRecord& record) {
    // The smallest of the three counts wins: halves of 1000 and 900 points in a record of 1024
    // give 900. Window checks against this number keep both halves from being read past their end,
    // even if pointCount is larger.
    const std::size_t held = std::min(record.phasedRe.size(), record.phasedIm.size());
    return static_cast<int>(
        std::min<std::size_t>(held, static_cast<std::size_t>(std::max(0, record.pointCount))));
}

// Estimates where the values in start to end (end excluded) crowd together, and returns that
// level, with the width of the crowd in widthOut. It counts the values below 100 levels around the
// median, smooths the counts and takes their slope, which peaks where the values are densest.
// Without data, both results are 0.
double CalculateNoiseIndexed(const double* data, double* widthOut, int start, int end) {
    const int n = end - start;
    if (widthOut)
        *widthOut = 0.0;
    if (!data || n <= 0)
        return 0.0;
    const double* x = data + start;
    double median = 0.0;
    double sigma = 0.0;
    ana::Median(x, n, &median);
    ana::StdDev(x, n, nullptr, &sigma);
    const int half = n / 2;
    // The level spacing shrinks as the data grow: with n = 1000, sigma 250 and median 100, h is
    // 0.5 and the levels run from 75 to 124.5. A single value gives h = 0, so the median is
    // returned with width 0.
    const double h = half > 0 ? sigma / half : 0.0;
    double c[100];
    for (int k = 0; k < 100; ++k) {
        // Levels below 0 are raised to 0. No squared magnitude lies under 0, so such levels count
        // nothing.
        const double level = std::max(0.0, median + (k - 50) * h);
        int below = 0;
        for (int i = 0; i < n; ++i)
            if (x[i] < level)
                ++below;
        c[k] = below;
    }
    for (int pass = 0; pass < 5; ++pass)
        Zemt_smooth(c, 100, 5);
    double d[100];
    for (int k = 1; k < 99; ++k)
        d[k] = (c[k + 1] - c[k - 1]) / 2.0;
    // The two end points lack a neighbour on one side, so three-point one-sided differences
    // replace the central ones used between them.
    d[0] = (-3.0 * c[0] + 4.0 * c[1] - c[2]) / 2.0;
    d[99] = (3.0 * c[99] - 4.0 * c[98] + c[97]) / 2.0;
    int top = 0;
    for (int k = 1; k < 100; ++k)
        if (d[k] > d[top])
            top = k;
    // Counts the levels whose slope exceeds half the peak, whether or not they are adjacent.
    // Continuing the example, 30 such levels give a width of 0.5 * 0.5 * 30 = 7.5, and a peak at
    // level 46 gives a return value of 100 - 4 * 0.5 = 98.
    int wide = 0;
    for (int k = 0; k < 100; ++k)
        if (d[k] > 0.5 * d[top])
            ++wide;
    if (widthOut)
        *widthOut = 0.5 * h * wide;
    return median + (top - 50) * h;
}

// Subtracts a baseline drawn through the local minima of y, in place. b first holds the minima,
// then the straight lines between them, then their running mean. Before the first minimum and
// after the last one the baseline is 0 until the smoothing spreads into it.
int CorrectRoll(double* y, int n) {
    if (!y || n <= 0)
        return 0;
    std::vector<double> b(static_cast<std::size_t>(n), 0.0);
    // A point counts as a minimum if it lies strictly below both neighbours and below 1.0, and if
    // its right neighbour is less than twice its left one in magnitude. A 0 in b means no minimum
    // here, so a minimum of exactly 0 is passed over.
    for (int i = 1; i + 1 < n; ++i)
        if (y[i - 1] > y[i] && y[i + 1] > y[i] && y[i] < 1.0 && std::fabs(y[i + 1] / y[i - 1]) < 2.0)
            b[static_cast<std::size_t>(i)] = y[i];
    int anchor = -1;
    for (int i = 1; i + 1 < n; ++i)
        if (b[static_cast<std::size_t>(i)] != 0.0) {
            anchor = i;
            break;
        }
    if (anchor >= 0) {
        int j = anchor + 1;
        while (j < n - 1) {
            if (b[static_cast<std::size_t>(j)] == 0.0) {
                ++j;
                continue;
            }
            const double ba = b[static_cast<std::size_t>(anchor)];
            const double bj = b[static_cast<std::size_t>(j)];
            // Between minima of -4 at point 10 and -8 at point 14, points 11, 12 and 13 become -5,
            // -6 and -7.
            for (int t = 0; t < j - anchor; ++t)
                b[static_cast<std::size_t>(anchor + t)] = ba + t * (bj - ba) / (j - anchor);
            anchor = j;
            // Two adjacent points cannot both lie strictly below their neighbours, so the point
            // right after a minimum needs no look.
            j += 2;
        }
    }
    // The 21-point mean is written back while it runs, so the ten points before i are already
    // smoothed when they enter the sum. A separate output buffer would change the result. The ten
    // points at each end keep their unsmoothed values, and below 21 points nothing is smoothed.
    for (int i = 10; i <= n - 11; ++i) {
        double sum = 0.0;
        for (int k = i - 10; k <= i + 10; ++k)
            sum += b[static_cast<std::size_t>(k)];
        b[static_cast<std::size_t>(i)] = sum / 21.0;
    }
    for (int i = 1; i < n; ++i)
        y[i] = std::max(y[i] - b[static_cast<std::size_t>(i)], -150000.0);
    return 0;
}

// Turns each centre and its half-width into a pair of points, so pairs needs room for 2 * count
// entries. The upper edge gives the first entry and the lower edge the second, which puts the pair
// in rising order where the point number falls with mass. Rounding goes outwards: 1200.7 and
// 1210.2 become 1200 and 1211. The points are not clipped to the spectrum here.
int GetIndexArray(const SpectrumRecord& record, int count, const float* centres, int* pairs,
                  float halfWidth) {
    for (int j = 0; j < count; ++j) {
        const float high = centres[j] + halfWidth;
        const float low = centres[j] - halfWidth;
        pairs[2 * j] = static_cast<int>(std::lround(std::floor(One_mass_topt(high, record))));
        pairs[2 * j + 1] = static_cast<int>(std::lround(std::ceil(One_mass_topt(low, record))));
    }
    return 0;
}

// Works like GetIndexArray, but takes the two edges from ranges, lower then upper, and swaps them
// so that the upper one again gives the first point.
int GetIndexArray2(const SpectrumRecord& record, int count, const float* ranges, int* pairs) {
    for (int j = 0; j < count; ++j) {
        pairs[2 * j] = static_cast<int>(std::lround(std::floor(One_mass_topt(ranges[2 * j + 1], record))));
        pairs[2 * j + 1] = static_cast<int>(std::lround(std::ceil(One_mass_topt(ranges[2 * j], record))));
    }
    return 0;
}

// Gives the centre point between two frequencies and the distances to both ends, in either order
// of the frequencies. At 1 Hz per point, 200 and 301 give centre 250, lower 50 and upper 51, so
// centre - lower and centre + upper are exactly the end points. Without points or bandwidth the
// default window is returned.
GridSearchWindow gridSearchWindowFromFrequencies(double bandwidth, int pointCount, double finalFrequency,
                                                 double initialFrequency) {
    GridSearchWindow w;
    if (pointCount <= 0 || bandwidth <= 0.0)
        return w;
    const double h = bandwidth / pointCount;
    auto point = [&](double f) {
        const double p = std::round(f / h);
        // The clamp is applied before the conversion to int, so a frequency far outside the
        // spectrum lands on its first or last point instead of overflowing.
        return static_cast<int>(std::clamp(p, 0.0, static_cast<double>(pointCount - 1)));
    };
    const int pf = point(finalFrequency);
    const int pi = point(initialFrequency);
    const int hi = std::max(pf, pi);
    const int lo = std::min(pf, pi);
    w.centre = (lo + hi) / 2;
    w.lower = w.centre - lo;
    w.upper = hi - w.centre;
    return w;
}

// Here lower is the distance from the centre to the point of initialFrequency, on whichever side
// that lies, and upper is the rest of the rounded width. At 1 Hz per point, a final frequency of
// 100 and an initial one of 301 give width 201, centre 200, lower 101 and upper 100. The points
// are not clamped to the spectrum.
GridSearchWindow gridSearchFreqFixWindow(double bandwidth, int pointCount, double finalFrequency,
                                         double initialFrequency) {
    GridSearchWindow w;
    if (pointCount <= 0 || bandwidth <= 0.0)
        return w;
    const double h = bandwidth / pointCount;
    const double width = std::round(std::fabs(initialFrequency / h - finalFrequency / h));
    w.centre = static_cast<int>(std::round(std::floor((finalFrequency + initialFrequency) * 0.5 / h)));
    w.lower = std::abs(w.centre - static_cast<int>(std::round(std::ceil(initialFrequency / h))));
    w.upper = static_cast<int>(width) - w.lower;
    return w;
}

// Converts milliseconds to seconds and scales the rate to millions per second: from 100000 to
// 1100000 in 1000 ms is a rate of 1. The direction of the sweep is lost in the absolute value, and
// the duration must not be 0.
double phaseGridSearchRateFromDuration(double finalFrequency, double initialFrequency, double durationMs) {
    return std::fabs(finalFrequency - initialFrequency) / (durationMs * 0.001) / 1.0e6;
}

// Recomputes the phase model for the optimum and returns the absorption over the window, one value
// per point. The window, frequencies, initial constant and delay correction must be those of the
// search, or the trace will not match the score. An invalid window gives an empty vector.
std::vector<double> optimumAbsorption(const SpectrumRecord& record, int windowStart, int windowCount,
                                      const PhaseOptimum& optimum, double finalFrequency,
                                      double initialFrequency, int initialConstant, int delayCorrection) {
    std::vector<double> v;
    const float* re = record.phasedRe.data();
    const float* im = record.phasedIm.data();
    if (!re || !im || windowCount <= 0 || !windowInside(windowStart, windowCount, phasedPointsHeld(record)))
        return v;
    std::vector<double> phase(static_cast<std::size_t>(windowCount));
    CalculateFirstOrderDelayAlt5(record, windowStart, windowStart + windowCount, phase.data(),
                                 optimum.sweepRate, optimum.delay, finalFrequency, initialFrequency,
                                 initialConstant, delayCorrection);
    absorptionAt(re + windowStart, im + windowStart, phase.data(), windowCount, optimum.constant, v);
    return v;
}
