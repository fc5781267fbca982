#include "program/screen_data.h"

namespace {
constexpr std::int32_t kStartupScreenCount = 2;
}

std::int32_t gScreenCount = kStartupScreenCount;
sig::DoubleArray gScreenX = sig::DoubleArray::zeros(kStartupScreenCount);
sig::FloatArray gScreenY = sig::FloatArray::zeros(kStartupScreenCount);
sig::FloatArray gScreenMirrorY = sig::FloatArray::zeros(kStartupScreenCount);

void ResetScreenArrays()
{
    gScreenCount = kStartupScreenCount;
    gScreenX = sig::DoubleArray::zeros(kStartupScreenCount);
    gScreenY = sig::FloatArray::zeros(kStartupScreenCount);
    gScreenMirrorY = sig::FloatArray::zeros(kStartupScreenCount);
}
