#pragma once
// Noise level and width of a stretch of magnitude spectrum from its amplitude histogram.
//
// The cumulative amplitude distribution of the samples is sampled at 100 levels spanning
// the median +- 2 standard deviations, smoothed five times (Zemt_smooth, width 5) and
// differentiated; the level where the density peaks is the noise level, and half the
// full width at half maximum of that density is the noise width.
//
// These functions touch only their arguments and keep no shared state: the batch
// pipelines call them from several pool threads at once.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// Scratch memory of one estimate at a time: a caller that estimates many stretches, such as
// a picker going through its windows, keeps one per thread and hands it to every call, so
// that no call allocates. Holds nothing a later call reads.
struct NoiseWorkspace {
    std::vector<std::uint32_t> counts;     // bucket counts of the median selection, one table per block
    std::unique_ptr<std::uint32_t[]> keys; // the samples around the median, as ordering keys
    std::size_t keyRoom = 0;               // how many keys `keys` holds
    std::vector<std::int64_t> levels;      // level counts, one table per block
};

// Noise level of `count` samples (sample units); the noise width goes through
// `widthOut` when it is not null. No samples give level 0 and width 0.
double CalculateThrashNoise_RP(const float* samples, int count, double* widthOut);

// The same estimate with the caller's scratch memory. From about a million samples on, the
// passes over the samples run in blocks on the program's pool (as many threads as
// thr::loopThreads() allows); the result does not depend on the number of threads.
double CalculateThrashNoise_RP(const float* samples, int count, double* widthOut, NoiseWorkspace& workspace);

// The same estimate under the name the batch re-phasing workers use.
double CalculateThrashNoiseForRePhaseCalcs(const float* samples, int count, double* widthOut);
