#pragma once
// State of the automatic isotope-cluster search that outlives one run.

// Number of clusters in the result table of the last search.
extern int gThrashResultCount;
// Set to stop a running search.
extern int gThrashStop;
