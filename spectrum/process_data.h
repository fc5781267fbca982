#pragma once
// The per-file working record of the batch re-phasing workers: one file's header values, its
// transient, every intermediate spectrum and phase array, the zoom window, the phase terms and
// the thresholds. Each worker slot owns one record; the steps that fill it (transform/) touch
// only the record they are handed, so workers never meet.
//
// Arrays are shared-ownership arrays: a copy of the record shares them (the per-section copies
// of the section re-phasing write their results through the shared arrays), "releasing" an
// array drops the record's reference to it, and the memory goes with its last holder.
#include <cstdint>
#include <string>

#include "platform/signal/array.h"

// Start values of a record and of its reset (InitializeProcessDataThreaded).
inline constexpr double kProcessDataNoiseLevel = 1.0;       // noiseLevel after a reset
inline constexpr std::int32_t kProcessDataStorageMode = -1; // dataStorageMode after a reset

struct ProcessData {
    // ---- File and header texts
    std::string path;        // the data file; set by the worker before the reader; emptied by the release
    std::string collectedOn; // header texts set by the reader
    std::string projectCode;
    std::string collectedBy;

    // ---- Arrays (empty when absent)
    sig::FloatArray rawTransient;  // transient as read, DC-removed in place; consumed by the phased FFT
    sig::FloatArray workTransient; // copy for the magnitude FFT, then the magnitude spectrum; released by it
    sig::FloatArray zoomMagnitude; // magnitude of the zoom window; read and released by the noise step
    sig::FloatArray fftRe;         // real part of the phased FFT, pointCount values
    sig::FloatArray fftIm;         // imaginary part (bin 0: the Nyquist term), pointCount values
    sig::FloatArray zoomRe;        // zoom-window copies of fftRe and fftIm, zoomCount values each
    sig::FloatArray zoomIm;
    sig::FloatArray phaseFull32;    // single-precision phase, full spectrum (single-precision twins only)
    sig::FloatArray phaseZoom32;    // single-precision phase, zoom window (single-precision twins only)
    sig::FloatArray absorption;     // absorption after the automatic phasing, pointCount values
    sig::FloatArray absorptionZoom; // zoom-window copy of absorption (a baseline twin only)
    sig::FloatArray rephasedFull;   // absorption after section re-phasing, full spectrum
    sig::FloatArray rephasedZoom;   // the same over the zoom window
    sig::DoubleArray phaseFull;     // phase in rad per point of the phased spectrum (without the constant)
    sig::DoubleArray phaseZoom;     // zoom-window copy of phaseFull
    sig::DoubleArray rephaseDTerms; // extra constant D of each re-phasing section, rad
    sig::IntArray rephaseStarts;    // first zoom-window index of each section
    sig::IntArray rephaseEnds;      // last zoom-window index of each section (the last one: zoomCount)
    sig::FloatArray truncMagnitude; // sqrt(re^2 + im^2) of the zoom window (CalculateTruncMagnitudeSpectrum)

    // ---- Counts, frequencies and the zoom window
    std::int32_t zeroDegrees = 0;   // zero-order phase found by the automatic phasing, whole degrees
    std::int32_t pointCount = 0;    // points of the transient, later of the phased spectrum
    std::int32_t fftCount = 0;      // points of the magnitude FFT input, later of the magnitude spectrum
    std::int32_t acquiredCount = 0; // acquired points (0 = all)
    double bandwidth = 0.0;         // Hz; the sampling rate is twice this
    double sweepRate = 0.0; // excitation sweep rate, Hz/us; negated by a zoom-window step on reversed limits
    double lowFreq = 0.0;   // low limit of the zoom window, Hz
    std::int32_t zoomStart = 0;      // first point of the zoom window of the phased spectrum
    std::int32_t magZoomStart = 0;   // first point of the zoom window of the magnitude spectrum
    double highFreq = 0.0;           // high limit of the zoom window, Hz
    std::int32_t zoomEnd = 0;        // last point of the zoom window
    std::int64_t zoomCount = 0;      // points in the zoom window
    double pretriggerDelay = 0.0;    // s
    double relativeX = 0.0;          // delay correction, s
    double exciteDuration = 0.0;     // s (reader)
    double secondOrderPhase = 0.0;   // pi / (SR 1e6) of the automatic phasing
    double firstOrderPhase = 0.0;    // 2 pi t of the automatic phasing
    double zeroOrderPhase = 0.0;     // constant found by the automatic phasing, rad
    double hzppt = 0.0;              // Hz per point of the phased spectrum
    double phaseScore = 0.0;         // prephase phasing: sum of a^2 above the threshold at the best constant
    double phaseScoreNegative = 0.0; // the same below minus the threshold

    // ---- Per-slot settings of the batch driver
    double phaseSnThreshold = 0.0;   // "Phase S/N Threshold" (the non-threaded phasing twin only)
    double rephaseSnThreshold = 0.0; // "RePhase S/N Threshold": threshold of the section search, noise widths
    double baselineScaler = 0.0;     // "Baseline Scaler": threshold of the baseline step, noise widths
    std::int32_t rephaseSections = 0; // "Number of Rephase Sections" (below 1 counts as 1)

    std::int32_t dataStorageMode = kProcessDataStorageMode; // "Data Storage Mode:" of the file
    double noiseLevel = kProcessDataNoiseLevel;             // noise of the zoom-window magnitude
    double noiseWidth = 0.0;
    double calA = 0.0; // calibration terms (reader), written out by the savers
    double calB = 0.0;
    double trapVoltage = 0.0;
    std::int32_t rephased = 0;    // 1 after section re-phasing
    std::int32_t phased = 0;      // 1 after the automatic phasing
    std::int32_t date = 0;        // "Date: " value (reader)
    std::int32_t truncations = 0; // halvings of the automatic phasing (batch driver: 0)
    std::int32_t zerofills = 0;   // doublings of the automatic phasing (batch driver: the panel's zero fill)
    std::int32_t threadSlot = 0;  // worker slot 1 .. 32; the worker clears busy flag threadSlot - 1
    std::int32_t harmonic = 0;    // 1: the phased spectrum's zoom window is taken at 3 x the limits
    std::int32_t baselineOption = 0; // "Baseline Correct" of the batch panel; no step reads it
    std::int32_t snapshot = 0;       // save a picture of the result (the savers)
    double saveDelay = 0.0;          // s, the savers' pause
};
