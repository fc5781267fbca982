// The chart as an enhanced metafile, the form the clipboard carries.
//
// The picture's frame is the canvas at 96 pixels per inch; its logical units
// are a whole fraction of a canvas pixel, mapped onto the frame.
#pragma once

#include <cstdint>
#include <vector>

#include "plotassist/chart_scene.h"

namespace plotassist {

// The enhanced metafile of scene; empty when it could not be made.
std::vector<std::uint8_t> writeEnhancedMetafile(const ChartScene& scene);

} // namespace plotassist
