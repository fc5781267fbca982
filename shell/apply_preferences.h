#pragma once
// Filling the preferences panel's pages from the preference variables, as start-up does once
// the preference set is loaded.
//
// User-interface thread only.

// The display variables onto the page "Graph", the switches and the m/z range onto the page
// "General" (the range shown clipped to the current window, when there is one), the
// element-limit sets onto the pages "Petro Update 1" and "Petro Update 2" (every control of
// both), the four decimals onto the page "Peaklist" and into the precision controls of the
// peak-search panel, and the panel's Apply dimmed. Pages that are not loaded are skipped.
void ApplyPreferences();
