/*
 * Checks that noise and re-phasing work gives the same results on pool threads as on one thread.
 * The first test runs the worker steps on six records serially, then on identically built records
 * in a pool, and compares the two sets. The second hands eight noise jobs to the eight worker
 * functions and compares each stored result with a direct CalculateNoise call. In both, results
 * are read only after waitAll has returned.
 */
#include "transform/noise_cal_threads.h"
#include "transform/phase_search.h"
#include "transform/tests/batch_rephase_steps.h"
#include "transform/tests/synthetic_transient.h"

#include "platform/threads/thread_pool.h"
#include "spectrum/noise_estimate.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Compares bits, not values: 0.0 against -0.0 counts as different, and equal NaN patterns as the
// same. The size test comes first so that memcmp stays inside both arrays.
bool sameFloats(const sig::FloatArray& a, const sig::FloatArray& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// Six files, each processed alone on this thread and all six at once on six pool threads, give
// the same records bit for bit: the workers share nothing.
TEST(BatchRephaseThreads, SixRecordsOnSixThreadsAsOnOne) {
    std::vector<ProcessData> alone;
    std::vector<ProcessData> together;
    for (unsigned k = 0; k < 6; ++k) {
        // Gives -150, -95, -40, 15, 70 and 125 for k = 0 to 5.
        const double constant = -150.0 + 55.0 * k;
        alone.push_back(synthetic::transientRecord(32768, constant, k % 2 == 1, k + 1));
        together.push_back(synthetic::transientRecord(32768, constant, k % 2 == 1, k + 1));
    }
    for (ProcessData& r : alone) {
        ASSERT_EQ(synthetic::runWorkerSteps(r), 0);
    }
    std::array<int, 6> results{};
    {
        thr::ThreadPool pool(6);
        for (std::size_t k = 0; k < 6; ++k) {
            // k is captured by value because the loop changes it. The two containers are captured
            // by reference: they outlive the pool and are not resized, and each task touches only
            // element k.
            pool.schedule([&together, &results, k] { results[k] = synthetic::runWorkerSteps(together[k]); });
        }
        pool.waitAll(thr::WaitMode::Block);
    }
    for (std::size_t k = 0; k < 6; ++k) {
        const ProcessData& a = alone[k];
        const ProcessData& b = together[k];
        EXPECT_EQ(results[k], 0) << k;
        // Ties the serial run to the constant its record was built with; the other comparisons
        // only show that both runs agree.
        EXPECT_NEAR(a.zeroDegrees, -150 + 55 * static_cast<int>(k), 1) << k;
        EXPECT_EQ(b.zeroDegrees, a.zeroDegrees) << k;
        EXPECT_EQ(b.noiseLevel, a.noiseLevel) << k;
        EXPECT_EQ(b.noiseWidth, a.noiseWidth) << k;
        EXPECT_EQ(b.zoomStart, a.zoomStart) << k;
        EXPECT_EQ(b.zoomCount, a.zoomCount) << k;
        // Must stop the test on a mismatch, since the loop below indexes both containers by the
        // first one's size.
        ASSERT_EQ(b.rephaseDTerms.size(), a.rephaseDTerms.size()) << k;
        for (std::size_t i = 0; i < a.rephaseDTerms.size(); ++i) {
            EXPECT_EQ(b.rephaseDTerms[i], a.rephaseDTerms[i]) << k << " " << i;
        }
        EXPECT_TRUE(sameFloats(a.absorption, b.absorption)) << k;
        EXPECT_TRUE(sameFloats(a.rephasedFull, b.rephasedFull)) << k;
        EXPECT_TRUE(sameFloats(a.rephasedZoom, b.rephasedZoom)) << k;
    }
}

// 400 points at 10 Hz per point, m/z = frequency in negative heterodyne mode (m/z 4000 - 10 p).
SpectrumRecord noiseSpectrum() {
    SpectrumRecord r;
    Set_Default_Parameters(r);
    r.pointCount = 400;
    r.bandwidth = 4000.0;
    r.detectMode = 3;
    r.referenceFrequency = r.bandwidth;
    r.calType = kCalNone;
    r.domain = kDomainFrequency;
    r.samples = sig::FloatArray::uninitialized(400);
    for (std::size_t i = 0; i < 400; ++i) {
        // The remainder runs through 0 to 10, so the floor lies between 2.0 and 5.7; every 50th
        // point gets 40 more, e.g. point 50: 2 + 0.37 * 2 + 40 = 42.74.
        r.samples[i] =
            static_cast<float>(2.0 + 0.37 * static_cast<double>((i * 37) % 11) + (i % 50 == 0 ? 40 : 0));
    }
    return r;
}

TEST(NoiseCalThreads, EachWorkerStoresItsWindowAndClearsItsFlag) {
    int (*const workers[])(NoiseCalJob*) = {NoiseCalThread0, NoiseCalThread1, NoiseCalThread2,
                                            NoiseCalThread3, NoiseCalThread4, NoiseCalThread5,
                                            NoiseCalThread6, NoiseCalThread7};
    const SpectrumRecord spectrum = noiseSpectrum();
    PhaseSearchWorkspace workspace; // the busy flags of the worker slots
    std::array<NoiseCalResult, 8> results{};
    std::array<NoiseCalJob, 8> jobs;
    thr::ThreadPool pool(4);
    for (int k = 0; k < 8; ++k) {
        NoiseCalJob& job = jobs[static_cast<std::size_t>(k)];
        job.record = spectrum;
        job.centreMz = 3500.0 - 300.0 * k;
        job.windowWidth = 400.0;
        job.id = 100 + k;
        // Reversed, so that storing by worker number instead of resultIndex would show: job 0 has
        // id 100 and belongs in results[7].
        job.resultIndex = 7 - k;
        job.results = results.data();
        job.workerBusy = workspace.workerBusy.data();
        // Set before scheduling; afterwards, it could overwrite the clearing by a worker that had
        // already finished.
        workspace.workerBusy[static_cast<std::size_t>(k)].store(1, std::memory_order_release);
        pool.schedule([&job, worker = workers[k]] { worker(&job); });
    }
    pool.waitAll(thr::WaitMode::Block);
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(workspace.workerBusy[static_cast<std::size_t>(k)].load(std::memory_order_acquire), 0) << k;
        double width = 0.0;
        const double level = CalculateNoise(spectrum, 3500.0 - 300.0 * k, 400.0, &width);
        const NoiseCalResult& got = results[static_cast<std::size_t>(7 - k)];
        EXPECT_EQ(got.id, 100 + k);
        EXPECT_EQ(got.level, level) << k;
        EXPECT_EQ(got.width, width) << k;
    }
    // Job 0's result; equality alone would also hold if both sides were zero.
    EXPECT_GT(results[7].width, 0.0);
}

} // namespace
