#include "transform/phase_search.h"

#include "platform/os/memory.h"
#include "platform/threads/parallel_ranges.h"
#include "platform/threads/thread_pool.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <utility>
#include <vector>

namespace {

// Points whose magnitude lies below T by more than this relative margin can never give an
// absorption beyond +-T; the margin keeps every point that rounding could carry across.
constexpr double kKeepMargin = 1.0e-9;

// Independent partial sums, so that the compiler can vectorise the scoring loop.
constexpr std::size_t kLanes = 4;

struct BandScores {
    double pos = 0.0;
    double neg = 0.0;
};

// pos and neg of the absorption a0 cos C - d0 sin C over n points; LinearNeg adds v rather
// than v^2 below -t.
template <bool LinearNeg>
BandScores scoreBand(const double* a0, const double* d0, std::size_t n, double constant, double t) {
    const double c = std::cos(constant);
    const double s = std::sin(constant);
    double pos[kLanes] = {};
    double neg[kLanes] = {};
    std::size_t i = 0;
    for (; i + kLanes <= n; i += kLanes) {
        for (std::size_t j = 0; j < kLanes; ++j) {
            const double v = a0[i + j] * c - d0[i + j] * s;
            pos[j] += v > t ? v * v : 0.0;
            neg[j] += v < -t ? (LinearNeg ? v : v * v) : 0.0;
        }
    }
    for (; i < n; ++i) {
        const double v = a0[i] * c - d0[i] * s;
        pos[0] += v > t ? v * v : 0.0;
        neg[0] += v < -t ? (LinearNeg ? v : v * v) : 0.0;
    }
    BandScores out;
    for (std::size_t j = 0; j < kLanes; ++j) {
        out.pos += pos[j];
        out.neg += neg[j];
    }
    return out;
}

template <bool LinearNeg> int scoreJob(PhaseWorkerRecord* record, int flag) {
    const BandScores scores =
        scoreBand<LinearNeg>(record->absorption0.data(), record->dispersion0.data(),
                             record->absorption0.size(), record->constant, record->threshold);
    PhaseSearchWorkspace* workspace = record->workspace;
    if (!workspace) {
        return 0;
    }
    const std::size_t slot = static_cast<std::size_t>(record->resultIndex);
    workspace->scores[slot] = scores.pos;
    workspace->negScores[slot] = scores.neg;
    workspace->workerBusy[static_cast<std::size_t>(flag)].store(0, std::memory_order_release);
    return 0;
}

// Runs job(0 .. jobs-1): job 0 on the calling thread, the others on the default pool (or on
// the calling thread when the pool does not accept them); returns when all have run.
template <class Job> void runSplit(int jobs, const Job& job) {
    thr::ThreadPool& pool = thr::defaultPool();
    std::vector<int> ids;
    for (int j = 1; j < jobs; ++j) {
        const int id = pool.schedule([&job, j] { job(j); });
        if (id < 0) {
            job(j);
        } else {
            ids.push_back(id);
        }
    }
    job(0);
    for (int id : ids) {
        pool.wait(id, thr::WaitMode::Block);
    }
}

// The phase of a band point: from an array, or from a function of the point.
struct PhaseSource {
    const double* values = nullptr;
    double (*at)(const void*, std::size_t) = nullptr;
    const void* context = nullptr;
    explicit operator bool() const { return values != nullptr || at != nullptr; }
    double operator()(std::size_t i) const { return values ? values[i] : at(context, i); }
};

// The scored band of count points, split into `jobs` parts worked on at once: first each part
// counts its points that can score, then writes their a0 and d0 at its offset.
void prepareScoredBand(PhaseWorkerRecord& record, const float* re, const float* im, const PhaseSource& phase,
                       int count, double threshold, int jobs) {
    const std::size_t n = count > 0 && re && im && phase ? static_cast<std::size_t>(count) : 0;
    const double keep = threshold * (1.0 - kKeepMargin);
    const double keep2 = keep > 0.0 ? keep * keep : 0.0;
    jobs =
        static_cast<int>(std::clamp<std::size_t>(n / 65536, 1, static_cast<std::size_t>(std::max(jobs, 1))));
    const auto partStart = [&](int j) {
        return n * static_cast<std::size_t>(j) / static_cast<std::size_t>(jobs);
    };
    const auto scores = [&](std::size_t i) {
        const double r = re[i];
        const double m = im[i];
        return r * r + m * m > keep2;
    };

    std::vector<std::size_t> kept(static_cast<std::size_t>(jobs) + 1, 0);
    runSplit(jobs, [&](int j) {
        std::size_t c = 0;
        const std::size_t end = partStart(j + 1);
        for (std::size_t i = partStart(j); i < end; ++i) {
            c += scores(i) ? 1 : 0;
        }
        kept[static_cast<std::size_t>(j) + 1] = c;
    });
    for (std::size_t j = 1; j < kept.size(); ++j) {
        kept[j] += kept[j - 1];
    }
    sig::DoubleArray a0 = sig::DoubleArray::uninitialized(kept.back());
    sig::DoubleArray d0 = sig::DoubleArray::uninitialized(kept.back());
    os::prepareForWrite(a0.data(), a0.size() * sizeof(double));
    os::prepareForWrite(d0.data(), d0.size() * sizeof(double));
    runSplit(jobs, [&](int j) {
        double* a = a0.data();
        double* d = d0.data();
        std::size_t out = kept[static_cast<std::size_t>(j)];
        const std::size_t end = partStart(j + 1);
        for (std::size_t i = partStart(j); i < end; ++i) {
            if (!scores(i)) {
                continue;
            }
            const double r = re[i];
            const double m = im[i];
            const double angle = phase(i);
            const double c = std::cos(angle);
            const double s = std::sin(angle);
            a[out] = r * c - m * s;
            d[out] = m * c + r * s;
            ++out;
        }
    });
    record.absorption0 = a0;
    record.dispersion0 = d0;
    record.threshold = threshold;
}

// Record of worker slot k: record 0 for slot 0, record k + 6 for the others.
PhaseWorkerRecord& slotRecord(PhaseSearchWorkspace& ws, int slot) {
    return ws.workerData[static_cast<std::size_t>(slot == 0 ? 0 : slot + 6)];
}

std::atomic<int>& slotFlag(PhaseSearchWorkspace& ws, int slot) {
    return ws.workerBusy[static_cast<std::size_t>(slot)];
}

void clearScores(PhaseSearchWorkspace& ws) {
    ws.scores.fill(0.0);
    ws.negScores.fill(0.0);
}

// Scores candidates 0 .. count-1 of the workspace's candidates (but the skipped one) on the slots:
// each free slot takes the next candidate, in slot order; then the scheduler waits for the
// oldest job still out. A slot is free once its job has cleared its flag, or once the pool has
// run the job (a job that left its flag set frees its slot that way). Ends when every candidate
// is scored and every slot is free, so no job of the stage runs on after it.
void dispatchStage(PhaseSearchWorkspace& ws, int count, int skipped, int slots, const PhaseScorer& scorer) {
    thr::ThreadPool& pool = thr::defaultPool();
    std::array<int, kPhaseSearchSlotCount> task{};         // pool task id of the slot's job, 0 when none
    std::array<long, kPhaseSearchSlotCount> scheduledAt{}; // order in which the jobs went out
    long sequence = 0;
    int next = 0;
    int remaining = count - (skipped >= 0 && skipped < count ? 1 : 0);
    for (;;) {
        for (int k = 0; k < slots && remaining > 0; ++k) {
            const std::size_t at = static_cast<std::size_t>(k);
            if (slotFlag(ws, k).load(std::memory_order_acquire) != 0) {
                continue;
            }
            if (task[at] != 0) {
                pool.wait(task[at], thr::WaitMode::Block); // cleared its flag: finishing
            }
            if (next == skipped) {
                ++next;
            }
            PhaseWorkerRecord* record = &slotRecord(ws, k);
            record->constant = ws.candidates[static_cast<std::size_t>(next)];
            record->resultIndex = next;
            slotFlag(ws, k).store(1, std::memory_order_release);
            const int id = pool.schedule([&scorer, record] { scorer(record); });
            ws.workerIds[at] = id;
            task[at] = id > 0 ? id : 0;
            scheduledAt[at] = ++sequence;
            if (id <= 0) {
                scorer(record);
            }
            ++next;
            --remaining;
        }
        int oldest = -1;
        for (int k = 0; k < slots; ++k) {
            const std::size_t at = static_cast<std::size_t>(k);
            if (task[at] != 0 && slotFlag(ws, k).load(std::memory_order_acquire) == 0) {
                pool.wait(task[at], thr::WaitMode::Block); // cleared its flag: finishing
                task[at] = 0;
            }
            if (task[at] != 0 &&
                (oldest < 0 || scheduledAt[at] < scheduledAt[static_cast<std::size_t>(oldest)])) {
                oldest = k;
            }
        }
        if (oldest >= 0) {
            const std::size_t at = static_cast<std::size_t>(oldest);
            pool.wait(task[at], thr::WaitMode::Block);
            task[at] = 0;
            slotFlag(ws, oldest).store(0, std::memory_order_release);
            continue;
        }
        // No job is out: a slot still flagged was scored on this thread and is free.
        for (int k = 0; k < slots; ++k) {
            slotFlag(ws, k).store(0, std::memory_order_release);
        }
        if (remaining == 0) {
            return;
        }
    }
}

struct Best {
    int degrees = 0;
    double score = 0.0;
    double neg = 0.0;
};

// Candidates first, first + step, ... (count of them, the one at index `skipped` not scored);
// the best so far is replaced by a strictly greater score, in index order.
void runStage(PhaseSearchWorkspace& ws, Best& best, int first, int step, int count, int skipped, int slots,
              const PhaseScorer& scorer) {
    for (int i = 0; i < count; ++i) {
        ws.candidates[static_cast<std::size_t>(i)] = std::numbers::pi * (first + step * i) / 180.0;
    }
    dispatchStage(ws, count, skipped, slots, scorer);
    for (int i = 0; i < count; ++i) {
        const std::size_t at = static_cast<std::size_t>(i);
        if (ws.scores[at] > best.score) {
            best.degrees = first + step * i;
            best.score = ws.scores[at];
            best.neg = ws.negScores[at];
        }
    }
}

} // namespace

void PhaseSearchWorkspace::reset() {
    for (PhaseWorkerRecord& record : workerData) {
        record = PhaseWorkerRecord{};
    }
    for (std::atomic<int>& busy : workerBusy) {
        busy.store(kDefaultWorkerBusy, std::memory_order_release);
    }
    workerIds.fill(kDefaultPhaseWorkerId);
    candidates.fill(kDefaultPhaseCandidate);
    scores.fill(kDefaultPhaseScore);
    negScores.fill(kDefaultPhaseScore);
}

double phaseSearchThreshold(const float* re, const float* im, int count) {
    if (!re || !im || count <= 0) {
        return 0.0;
    }
    // The largest of the squares is the same whatever order they are compared in, so the band
    // is taken in blocks over the threads of this thread's loops.
    constexpr std::size_t kBlock = std::size_t{1} << 16;
    const auto n = static_cast<std::size_t>(count);
    std::vector<float> largestOf((n + kBlock - 1) / kBlock, 0.0f);
    thr::forEachRange(largestOf.size(), 2, [&](std::size_t first, std::size_t last) {
        for (std::size_t b = first; b < last; ++b) {
            float largest = 0.0f;
            for (std::size_t i = b * kBlock; i < std::min(n, (b + 1) * kBlock); ++i) {
                const float m2 = re[i] * re[i] + im[i] * im[i];
                largest = std::max(largest, m2);
            }
            largestOf[b] = largest;
        }
    });
    float largest = 0.0f;
    for (const float m : largestOf)
        largest = std::max(largest, m);
    return 0.05 * std::sqrt(static_cast<double>(largest));
}

double phaseDropRatio(double neg, double pos) {
    return pos == 0.0 ? 0.0 : neg / pos;
}

void preparePhaseWorkerBand(PhaseWorkerRecord& record, const float* re, const float* im, const double* phase,
                            int count, double threshold) {
    prepareScoredBand(record, re, im, PhaseSource{phase}, count, threshold, 1);
}

int ScorePhase0(PhaseWorkerRecord* record) {
    return scoreJob<false>(record, record->busyIndex);
}
int ScorePhase1(PhaseWorkerRecord* record) {
    return scoreJob<true>(record, 1);
}
int ScorePhase2(PhaseWorkerRecord* record) {
    return scoreJob<false>(record, 2);
}
int ScorePhase3(PhaseWorkerRecord* record) {
    return scoreJob<false>(record, 3);
}
int ScorePhase4(PhaseWorkerRecord* record) {
    return scoreJob<false>(record, 4);
}
int ScorePhase5(PhaseWorkerRecord* record) {
    return scoreJob<false>(record, 5);
}
int ScorePhase6(PhaseWorkerRecord* record) {
    return scoreJob<false>(record, 6);
}
int ScorePhase7(PhaseWorkerRecord* record) {
    return scoreJob<false>(record, 7);
}

int InitializeThreadData(PhaseWorkerRecord* record, int n, double threshold, int busyIndex, int unused,
                         double sweepRate, double delay, int bandStart, int bandEnd,
                         const SpectrumRecord* window, const double* phaseCurve) {
    (void)unused;
    const std::size_t count = n > 0 ? static_cast<std::size_t>(n) : 0;
    record->reData = sig::FloatArray::zeros(count);
    record->imData = sig::FloatArray::zeros(count);
    record->phaseData = sig::DoubleArray::zeros(count);
    record->pointCount = static_cast<std::int32_t>(count);
    record->threshold = threshold;
    record->busyIndex = busyIndex;
    record->sweepRate = sweepRate;
    record->delay = delay;
    record->traceSwitch = 0;
    record->markerA = -1.0f;
    record->markerB = -1.0f;
    if (window && bandStart >= 0 && bandEnd > bandStart) {
        const std::size_t first = static_cast<std::size_t>(bandStart);
        const std::size_t width = std::min(count, static_cast<std::size_t>(bandEnd - bandStart));
        for (std::size_t j = 0; j < width; ++j) {
            const std::size_t i = first + j;
            if (i < window->phasedRe.size()) {
                record->reData[j] = window->phasedRe[i];
            }
            if (i < window->phasedIm.size()) {
                record->imData[j] = window->phasedIm[i];
            }
            if (phaseCurve) {
                record->phaseData[j] = phaseCurve[i];
            }
        }
    }
    preparePhaseWorkerBand(*record, record->reData.data(), record->imData.data(), record->phaseData.data(),
                           record->pointCount, threshold);
    return 0;
}

int FreePhase_struct(PhaseWorkerRecord* record) {
    if (record) {
        *record = PhaseWorkerRecord{};
    }
    return 0;
}

PhaseSearchResult searchConstantPhase(const PhaseSearchBand& band, int workerCount, PhaseSearchWorkspace& ws,
                                      const PhaseScorer& scorer) {
    const int slots = std::clamp(workerCount, 1, kPhaseSearchSlotCount);

    clearScores(ws);
    PhaseWorkerRecord prepared;
    const PhaseSource phase{band.phase, band.phase ? nullptr : band.phaseAt, band.phaseContext};
    prepareScoredBand(prepared, band.re, band.im, phase, band.count, band.threshold, slots);
    for (int k = 0; k < slots; ++k) {
        PhaseWorkerRecord& record = slotRecord(ws, k);
        record = PhaseWorkerRecord{};
        record.workspace = &ws;
        record.pointCount = std::max(band.count, 0);
        record.threshold = band.threshold;
        record.busyIndex = k;
        record.sweepRate = band.sweepRate;
        record.delay = band.delay;
        record.absorption0 = prepared.absorption0; // shared, read-only while the search runs
        record.dispersion0 = prepared.dispersion0;
        slotFlag(ws, k).store(0, std::memory_order_release);
    }

    Best best;
    runStage(ws, best, -180, 36, 10, -1, slots, scorer);
    clearScores(ws);
    runStage(ws, best, best.degrees - 32, 4, 17, 8, slots, scorer);
    clearScores(ws);
    runStage(ws, best, best.degrees - 4, 1, 9, 4, slots, scorer);

    for (int k = 0; k < slots; ++k) {
        slotRecord(ws, k) = PhaseWorkerRecord{};
    }

    PhaseSearchResult result;
    result.degrees = best.degrees;
    result.constant = std::numbers::pi * best.degrees / 180.0;
    result.score = best.score;
    result.negScore = best.neg;
    return result;
}
