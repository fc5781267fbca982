#pragma once
// Re-initialising an open spectrum window for a freshly read transient, without loading a new
// panel: the view set-up that opening a window does (Initialize_Display), on the window the
// slot already has. The phase-fix front ends use it when they read files one after another.
// User-interface thread only.

// Resets the slot's view (plot handle none; displayed, stored and previous ranges points 1 ..
// pointCount - 1; time axis, absolute units, local scale), recomputes its y extrema
// (Set_Global_MinMax) into both extrema pairs, places the window at the slot's cascade
// position, shows it, titles it with the record's path, names the x axis "Time (msec)", shows
// the point count and plots the transparent two-point placeholder. The slot is marked in use.
// panel is the parent the window belongs to (the main panel); it is not otherwise used. A slot
// outside the table or without a window is left alone. Returns 0.
int Reset_Display(int slot, int panel);
