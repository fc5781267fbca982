#pragma once
// Index sort of a float array, in the one-based manner of the classic numerical-methods
// toolkit; its vectors and error routine are in offset_arrays.h.
#include "spectrum/offset_arrays.h"

// Fills idx[1..n] so that a[idx[1]] <= a[idx[2]] <= ... <= a[idx[n]]; both arrays are
// addressed from 1 (element 0 is not touched) and a is not changed. The sort is not
// stable. Returns 0, or -1 after "NSTACK too small in indexx." (not reachable: the work
// stack holds the deepest nesting that a 32-bit count can produce).
int indexx(unsigned n, const float a[], unsigned idx[]);
