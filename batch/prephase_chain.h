#pragma once
// The per-file steps of the prephase pipeline on six threads (ProcessFile2Threaded). Each works
// on the worker's own record, in place, reports nothing and returns 0, or -1 having changed
// nothing when its input is missing. Most are the threaded batch re-phasing's steps under the
// pipeline's names; the DC step, the noise step and the phasing are its own.
#include "spectrum/process_data.h"

// DC removal over the acquired points (acquiredCount, or pointCount when 0): their mean is
// subtracted from them in rawTransient, and workTransient := pointCount values, those points
// followed by zeros; fftCount := pointCount. -1 below 1024 acquired points (or points).
int RemoveDCOffset_MagnitudeandAbsorbanceSkinny(ProcessData* record);
// The zoom window of SetZoomSpace (sweepRate negated on reversed limits, on every call).
int SetZoomSpaceSkinny(ProcessData* record);
// The magnitude spectrum of workTransient and its zoom copy zoomMagnitude (MagnitudeCalculate).
int MagnitudeCalculateSkinny(ProcessData* record);
// noiseLevel := CalculateThrashNoiseForRePhaseCalcs of the zoomCount values of zoomMagnitude,
// noiseWidth its width; zoomMagnitude is released.
int FindMagnitudeNoiseThreadedSkinny(ProcessData* record);
// The phased FFT (Fourier_Transform_Phased_RP): fftRe, fftIm of M = N/2 points, scale 500000/M,
// fftIm[0] the real part of point M.
int FourierTransformPhasedThread(ProcessData* record);

// Automatic absorption-mode phasing:
//  1. the mean of the acquired samples (all when acquiredCount is 0) is subtracted from them;
//  2. sample i of N is multiplied by 0.5 (1 + cos(pi i / (N - 1))), in single precision;
//  3. zero fill to round(N 2^zerofills) points (a negative count fills nothing);
//  4. FourierTransformPhasedThread; h = bandwidth / M;
//  5. search points start .. end - 1: start = floor(low / h), end = min(ceil(high / h), M), low
//     and high the limits in increasing order, start held at 0 or above; the rate R is the
//     record's sweepRate, negated when highFreq <= lowFreq;
//  6. phaseFull[i] = pi (f - lowFreq)^2 / (R 1e6) - 2 pi f (pretriggerDelay + exciteDuration -
//     1 / bandwidth), f = i h; secondOrderPhase = pi / (R 1e6), firstOrderPhase = 2 pi
//     (pretriggerDelay - 1 / bandwidth);
//  7. constant search, T = noiseWidth x phaseSnThreshold + noiseLevel: the score P of d degrees
//     is the sum of a^2 over the searched points with a > T (Q over a < -T), a the absorption at
//     phi + pi d / 180 stored as float; stages -180 .. 135 step 45, then best +- 40 step 10, +- 8
//     step 4, +- 4 step 2, +- 1 step 1, each stage's upper end following the best and the best
//     itself skipped; only a strictly greater P moves the best, which starts at P = 0, 400
//     degrees, 0 rad (an empty search range leaves it there);
//  8. zeroOrderPhase, zeroDegrees, phaseScore, phaseScoreNegative, phased := 1; absorption over
//     all M points at the best constant, less its roll (anchors at strict minima below 1.0 with
//     |right / left| < 2, straight lines between anchors, no mean, no clamp; none leaves it);
//  9. pointCount := M; SetZoomSpaceSkinny.
// -1 without rawTransient of pointCount >= 2 values, a zero sweep rate or bandwidth.
int SimplePhaseThreaded64fSkinny(ProcessData* record);

// The candidate angles the constant search of SimplePhaseThreaded64fSkinny evaluates, in order,
// for a score function of the angle in degrees; the best angle is returned in bestDegrees.
template <class Score> int prephaseConstantSearch(Score score, int& bestDegrees, double& bestScore);

// Zoom copies and the re-phasing steps (CopyAbsDatatoZoomArr, CopyPhaseDataToZoomArr64f,
// RephaseDataThreaded64f, BaseLineRemoveZoomRephaseThreaded, CleanupProcessDataMemoryThreaded).
int CopyAbsDataToZoomArrSkinny(ProcessData* record);
int CopyPhaseDataToZoomArr64fSkinny(ProcessData* record);
int RephaseDataThreaded64fSkinny(ProcessData* record);
int BaseLineRemoveZoomRephaseThreadedSkinny(ProcessData* record);
int CleanupProcessDataMemoryThreadedSkinny(ProcessData* record);

// ---------------------------------------------------------------- implementation of the template

// Returns the number of evaluations.
template <class Score> int prephaseConstantSearch(Score score, int& bestDegrees, double& bestScore) {
    int evaluations = 0;
    bestDegrees = 400;
    bestScore = 0.0;
    const auto tryAngle = [&](int d) {
        ++evaluations;
        const double p = score(d);
        if (p > bestScore) {
            bestScore = p;
            bestDegrees = d;
        }
    };
    for (int d = -180; d <= 135; d += 45)
        tryAngle(d);
    const int stages[4][3] = {{40, 10, 30}, {8, 4, 4}, {4, 2, 2}, {1, 1, 0}};
    for (const auto& stage : stages) {
        int d = bestDegrees - stage[0];
        int last = 0;
        do {
            last = d;
            if (d != bestDegrees)
                tryAngle(d);
            d += stage[1];
        } while (last <= bestDegrees + stage[2]);
    }
    return evaluations;
}
