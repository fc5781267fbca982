#pragma once
// Reading the values of the peak panels' controls.
//
// The search settings are single-precision values: a numeric control is read as the float
// the setting holds. A control that cannot be read (panel not loaded) gives the fallback.
#include <string>

#include "platform/ui/controls.h"
#include "platform/ui/status_codes.h"

namespace peaks_detail {

inline float readFloatControl(int panel, int control, float fallback) {
    double value = 0.0;
    if (panel <= 0 || ui::getCtrlVal(panel, control, value) != ui::UIE_OK)
        return fallback;
    return static_cast<float>(value);
}

inline int readIntControl(int panel, int control, int fallback) {
    int value = 0;
    if (panel <= 0 || ui::getCtrlVal(panel, control, value) != ui::UIE_OK)
        return fallback;
    return value;
}

} // namespace peaks_detail
