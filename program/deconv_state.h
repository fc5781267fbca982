#pragma once
// The deconvolution subsystem's state: what the automatic isotope-cluster search keeps
// between runs. Each global starts at the default written beside it; applyDeconvDefaults()
// puts both back (start-up, test fixtures).

// ---------------------------------------------------------------- start-up values

inline constexpr int kDefaultThrashResultCount = 0;
inline constexpr int kDefaultThrashStop = 0;

// ---------------------------------------------------------------- state

// The search and its panel are not part of this build yet: start-up and the test fixtures
// are the only writers so far.
//
// Number of clusters in the result table of the last search. To be written by the search
// when it fills the table, and read by the commands that show, save or clear the table.
extern int gThrashResultCount;
// 1 asks a running search to stop. To be set by the Stop button of the search and read by
// the search between two clusters.
extern int gThrashStop;

// ---------------------------------------------------------------- defaults

// Puts every global of this header to its start-up value.
void applyDeconvDefaults();
