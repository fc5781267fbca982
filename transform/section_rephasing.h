#pragma once
// Re-phasing by sections (the batch re-phasing worker's step after the automatic phasing): the
// zoom window is split into sections and each gets an extra constant D that maximises its
// positive absorption above a noise-based threshold; the absorption is then rebuilt with each
// section's D, over the zoom window and over the full spectrum.
//
// Absorption of point k at D: A(k, D) = Re[k] cos(phi[k] + C + D) - Im[k] sin(phi[k] + C + D),
// in double, C = zeroOrderPhase, phi the phase array of the same window.
//
// Section layout, Z = zoomCount, S = rephaseSections (below 1 counts as 1), L = floor(Z / (S +
// 1)): section 0 starts at 0; section i ends at start_i + L and section i + 1 starts one point
// later; the last section ends at Z (it is scored up to Z - 1). A window shorter than S + 1
// points (L = 0) gets Z - 1 one-point sections, the last holding the final two points, and none
// when Z < 2; the section arrays then hold fewer entries than rephaseSections says.
//
// Each returns 0; -1 with nothing changed when its input arrays are missing or do not cover
// the window they are read over.
#include "spectrum/process_data.h"

// The first and last index of each section of a window of zoomCount points split into sections
// sections, as laid out above.
struct ZoomSectionLayout {
    sig::IntArray starts;
    sig::IntArray ends;
};
ZoomSectionLayout rephaseSectionLayout(std::int64_t zoomCount, std::int32_t sections);

// Lays out the sections (rephaseStarts, rephaseEnds, rephaseDTerms), searches each on a copy of
// the record that shares its arrays, rebuilds rephasedZoom and rephasedFull; rephased := 1.
int RephaseDataThreaded64f(ProcessData* record);

// D of section `section` over points first .. min(last, Z - 1) of zoomRe, zoomIm and phaseZoom,
// threshold T = noiseWidth x rephaseSnThreshold + noiseLevel, the score of D being the sum of
// A^2 over the points with A > T. Coarse: -180, -170, ..., 170 degrees; fine: best + 1 .. best +
// 9 degrees; only a strictly greater score replaces the best. A section in which no angle ever
// scores gets D = 0. Writes rephaseDTerms[section] (rad), which the copy shares with the
// worker's record.
int RephaseSection64f(ProcessData record, int first, int last, int section);

// rephasedZoom[z] = A(z, D of z's section) over the zoom window.
int RePhaseZoomData64f(ProcessData* record);
// rephasedFull[k] = A(k, D) over the full spectrum from fftRe, fftIm and phaseFull: D of the
// section holding k - zoomStart inside the zoom window, 0 outside it.
int RePhaseTheData64f(ProcessData* record);

// ---- Twins that no worker runs: the same, with the single-precision phase arrays
// (phaseZoom32, phaseFull32) in the 32f functions; RephaseData64f is RephaseDataThreaded64f.
int RephaseData64f(ProcessData* record);
int RephaseData32f(ProcessData* record);
int RephaseDataThreaded32f(ProcessData* record);
int RephaseSection32f(ProcessData record, int first, int last, int section);
int RePhaseZoomData32f(ProcessData* record);
int RePhaseTheData32f(ProcessData* record);
