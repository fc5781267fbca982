#pragma once
// The steps of the batch re-phasing worker that reset and release a ProcessData record, turn its
// transient into spectra and copy their zoom windows. Each runs on the worker's pool thread on
// the worker's own record, reports nothing and processes no events; its transforms run with one
// FFT thread, so that six workers use six processors.
//
// The worker runs, per file: InitializeProcessDataThreaded, the reader, BaselineCorrectMagnitude,
// SetZoomSpace, MagnitudeCalculate, FindMagnitudeNoiseThreaded_RP, simple_phase2_threaded,
// CopyAbsDatatoZoomArr, CopyPhaseDataToZoomArr64f, SetZoomSpace, RephaseDataThreaded64f,
// BaseLineRemoveZoomRephaseThreaded, the saver and CleanupProcessDataMemoryThreaded.
//
// Every step returns 0 when done and -1 when its input is missing (an absent or too short
// array, a zero bandwidth) or its zoom window lies wholly outside the spectrum; a step that
// returns -1 has changed nothing, and the worker skips the file.
#include "spectrum/process_data.h"

// Zoom window of the phased spectrum, h = bandwidth / pointCount, F = 3 when harmonic is 1:
// with highFreq > lowFreq from floor(F lowFreq / h) to ceil(F highFreq / h); otherwise (also for
// equal limits) from floor(F highFreq / h) to ceil(F lowFreq / h), and sweepRate is negated in
// the record, on every such call. The window is then clamped into the spectrum (start at least 0,
// end at most pointCount - 1); zoomStart, zoomEnd, zoomCount = end - start + 1 and hzppt = h are
// set. -1 (nothing changed, sweepRate included) when the window is empty after clamping or the
// record has no points or no bandwidth.
int SetZoomSpace(ProcessData* record);

// The same for the magnitude spectrum: h = bandwidth / fftCount, no harmonic factor; sets
// magZoomStart and zoomCount (and negates sweepRate on reversed limits as well).
int SetZoomSpaceMagnitude(ProcessData* record);

// Resets the record before a file: pointCount and acquiredCount 0; bandwidth, sweepRate, the
// limits, pretriggerDelay, relativeX, the three phase terms, hzppt and noiseWidth 0;
// dataStorageMode -1, noiseLevel 1.0, rephased and phased 0. Leaves path, fftCount, the zoom
// fields, the batch settings and the arrays alone: arrays an earlier file left are released by
// CleanupProcessDataMemoryThreaded, not here. Returns 0.
int InitializeProcessDataThreaded(ProcessData* record);

// Releases every array of the record and empties path. Returns 0.
int CleanupProcessDataMemoryThreaded(ProcessData* record);

// Magnitude FFT of workTransient (n = fftCount values): a real forward transform, unscaled;
// fftCount := n/2; the magnitude spectrum is value 0 = R0 and values 1 .. n/2-1 = |X_k|, each
// times s = 10^6 / n (single precision). Then SetZoomSpaceMagnitude, zoomMagnitude := the
// zoomCount values from magZoomStart, and workTransient is released. A count that is not a power
// of two transforms its first 2^Log_2_N(n) points. -1 without a workTransient of n >= 2 values
// (nothing changed); -1 when the transform cannot run or the window is empty (workTransient
// released, no zoomMagnitude).
int MagnitudeCalculate(ProcessData* record);

// Phased FFT of rawTransient (n = pointCount): real forward transform, unscaled; rawTransient
// is released; pointCount := m = n/2, hzppt := bandwidth / m; fftRe[k] = R_k s and fftIm[k] =
// I_k s for k = 1 .. m-1, fftRe[0] = R_0 s and fftIm[0] = R_(n/2) s (the Nyquist term), with
// s = 500000 / m in single precision. -1 without a rawTransient of n >= 2 values (nothing
// changed) or when the transform cannot run (rawTransient kept).
int Fourier_Transform_Phased_RP(ProcessData* record);

// SetZoomSpace, then zoomRe and zoomIm := the zoomCount values of fftRe and fftIm from
// zoomStart. -1 without fftRe and fftIm of pointCount values.
int CopyAbsDatatoZoomArr(ProcessData* record);

// phaseZoom := the zoomCount values of phaseFull from zoomStart (the current window, not
// recalculated). -1 when phaseFull does not cover the window.
int CopyPhaseDataToZoomArr64f(ProcessData* record);

// ---- Twins that no worker runs

// As InitializeProcessDataThreaded, and path is emptied.
int InitializeProcessData(ProcessData* record);
// Releases rawTransient, workTransient, zoomMagnitude, fftRe, fftIm, zoomRe, zoomIm, phaseFull,
// phaseZoom, absorption, rephasedFull, rephasedZoom and the section arrays (the others are
// kept) and empties path. Returns 0.
int CleanupProcessDataMemory(ProcessData* record);
// The last part of MagnitudeCalculate on a workTransient that already holds the magnitude
// spectrum (fftCount values): SetZoomSpaceMagnitude, the zoomMagnitude copy, workTransient
// released.
int CopyMagDataToZoomArr(ProcessData* record);
// Fourier_Transform_Phased_RP then CopyAbsDatatoZoomArr.
int TransformAbsData(ProcessData* record);
// The magnitude spectrum of rawTransient (pointCount values) in its place: rawTransient :=
// the pointCount/2 values of MagnitudeCalculate's layout, pointCount := pointCount/2.
int Fourier_Transform_RP(ProcessData* record);
