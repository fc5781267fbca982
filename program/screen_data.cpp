/*
 * Holds the last drawn trace as parallel arrays under one count.
 */
#include "program/screen_data.h"

std::int32_t gScreenCount = kDefaultScreenCount;
sig::DoubleArray gScreenX = sig::DoubleArray::zeros(kDefaultScreenCount);
sig::FloatArray gScreenY = sig::FloatArray::zeros(kDefaultScreenCount);
sig::FloatArray gScreenMirrorY = sig::FloatArray::zeros(kDefaultScreenCount);
int gScreenPanel = 0;

void ResetScreenArrays() {
    // Count and arrays are reset together: a larger count left over two-point arrays would lead
    // readers past their end.
    gScreenCount = kDefaultScreenCount;
    gScreenX = sig::DoubleArray::zeros(kDefaultScreenCount);
    gScreenY = sig::FloatArray::zeros(kDefaultScreenCount);
    gScreenMirrorY = sig::FloatArray::zeros(kDefaultScreenCount);
    gScreenPanel = 0;
}
