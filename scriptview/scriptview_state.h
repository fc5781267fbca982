#pragma once
// The state of the experiment-script viewer: what the script reader took from the script it
// read last. Each global starts at the default written beside it; applyScriptviewDefaults()
// puts every one back (start-up, test fixtures).

// Start-up defaults, one per global below.
inline constexpr int kDefaultAcquiredPoints = 0;

// The data count of the detection event of the experiment script read last; 0 before any
// script was read. Written by the script reader; read by the simple phasing, which never
// writes it. User-interface thread only.
extern int gAcquiredPoints;

// Puts every global of this header to its start-up default.
void applyScriptviewDefaults();
