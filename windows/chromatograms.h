#pragma once
// The chromatogram of an LC-MS run held in a slot, recomputed in place from its scans' peak
// lists: as the selected-ion chromatogram of an m/z window, or back to the total-ion
// chromatogram. Neither redraws; the caller redraws the chromatogram's window.

// Recomputes slot's chromatogram as the SIC of [min(x1, x2), max(x1, x2)] in m/z. Returns 0;
// a slot that holds no open chromatogram (its window closed meanwhile, or another kind of
// data) is left alone.
int Calculate_SIC(int slot, double x1, double x2);

// Recomputes slot's chromatogram as the TIC. Returns 0, as Calculate_SIC.
int Calculate_TIC(int slot);
