/*
 * Runs one CalculateNoise estimate per call; the eight entry points differ only in the busy flag
 * they hand to noiseJob.
 */
#include "transform/noise_cal_threads.h"

#include "spectrum/noise_estimate.h"

#include <cstddef>

namespace {

int noiseJob(NoiseCalJob* job, int flag) {
    double width = 0.0;
    const double level = CalculateNoise(job->record, job->centreMz, job->windowWidth, &width);
    if (job->results) {
        job->results[job->resultIndex] = NoiseCalResult{level, width, job->id};
    }
    // The flag is cleared after the result is stored, so a caller that reads 0 with acquire also
    // sees the finished entry. Clearing it earlier would let the caller read a half-written
    // result.
    if (job->workerBusy) {
        job->workerBusy[flag].store(0, std::memory_order_release);
    }
    return 0;
}

} // namespace

int NoiseCalThread0(NoiseCalJob* job) {
    return noiseJob(job, 0);
}
int NoiseCalThread1(NoiseCalJob* job) {
    return noiseJob(job, 1);
}
int NoiseCalThread2(NoiseCalJob* job) {
    return noiseJob(job, 2);
}
int NoiseCalThread3(NoiseCalJob* job) {
    return noiseJob(job, 3);
}
int NoiseCalThread4(NoiseCalJob* job) {
    return noiseJob(job, 4);
}
int NoiseCalThread5(NoiseCalJob* job) {
    return noiseJob(job, 5);
}
int NoiseCalThread6(NoiseCalJob* job) {
    return noiseJob(job, 6);
}
int NoiseCalThread7(NoiseCalJob* job) {
    return noiseJob(job, 7);
}
