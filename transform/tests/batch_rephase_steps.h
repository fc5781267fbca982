#pragma once
// The per-file steps of the batch re-phasing worker in its order, on a record the reader would
// have filled, stopping at the first step that fails (as the worker skips such a file); the
// saver and the release are left to the caller.
#include "peaks/magnitude_noise.h"
#include "platform/signal/inplace_fft.h"
#include "transform/process_record_steps.h"
#include "transform/record_auto_phasing.h"
#include "transform/record_baseline.h"
#include "transform/section_rephasing.h"

namespace synthetic {

// 0 when every step ran; otherwise the number (1 ..) of the step that failed.
inline int runWorkerSteps(ProcessData& r) {
    int (*const steps[])(ProcessData*) = {
        BaselineCorrectMagnitude,          SetZoomSpace,           MagnitudeCalculate,
        FindMagnitudeNoiseThreaded_RP,     simple_phase2_threaded, CopyAbsDatatoZoomArr,
        CopyPhaseDataToZoomArr64f,         SetZoomSpace,           RephaseDataThreaded64f,
        BaseLineRemoveZoomRephaseThreaded,
    };
    int number = 1;
    for (auto step : steps) {
        if (step(&r) != 0) {
            return number;
        }
        ++number;
    }
    return 0;
}

} // namespace synthetic
