#pragma once
// The options of the processing chain (Spectrum > Process), kept as program-wide ints.
// Start-up sets them to the defaults below; afterwards only the Processing Options panel
// writes them. Every later run of the chain, in windows and batch drivers alike, uses them.

// Apodisation windows (`gApodization`, the index of the "Apodization" ring).
inline constexpr int kApodizeNone = 0;         // "None" ("BoxCar" in window mode)
inline constexpr int kApodizeQuarterSine = 1;  // "Quarter Sine"
inline constexpr int kApodizeHamming = 2;      // "Hamming"
inline constexpr int kApodizeHann = 3;         // "Hann"
inline constexpr int kApodizeHalfHann = 4;     // "Half Hann"
inline constexpr int kApodizeHalfHamming = 5;  // "Half Hamming"
inline constexpr int kApodizeKaiser = 6;       // "Kaiser"

// Transforms (`gTransformType`, the index of the "Transform" ring).
inline constexpr int kTransformNone = 0;          // "None": the record stays a transient
inline constexpr int kTransformFftMagnitude = 1;  // "FFT/Magnitude"
inline constexpr int kTransformLomb = 2;          // "Non-linear/Lomb": periodogram of unevenly sampled data
inline constexpr int kTransformFftKeepZoom = 3;   // FFT that leaves hzppt and startIndex alone (no ring item)

// Shape parameter of the Kaiser window.
inline constexpr double kKaiserBeta = 6.0;

extern int gTruncateCount;      // halvings of the point count, done first (default 0)
extern int gBaselineOption;     // "Baseline Correct" box, kept for the panel; DC removal always runs (default 1)
extern int gApodization;        // window, kApodize* (default 3, Hann)
extern int gZeroFillCount;      // doublings of the point count after the window (default 1)
extern int gTransformType;      // transform, kTransform* (default 1, FFT magnitude)
extern int gProcessWindowMode;  // 1 "Window Between Cursors": suppresses the truncation (default 0)

// Puts the six options back to their start-up defaults.
void setDefaultProcessingOptions();
