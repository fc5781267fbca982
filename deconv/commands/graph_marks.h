#pragma once

// Lines and labels drawn on the graph of a plotting window by the deconvolution
// commands (charge-state and statistics marks).

#include <span>
#include <string>

#include "platform/ui/graph.h"

#include "panels/plotting.h"

namespace deconv_marks {

// A line across the graph from (x0, y0) to (x1, y1).
inline int graphLine(int panel, double x0, double y0, double x1, double y1, int color) {
    const double xs[2] = {x0, x1};
    const double ys[2] = {y0, y1};
    return ui::plotXYCopy(panel, PLOTPANEL_GRAPH, std::span<const double>(xs, 2),
                          std::span<const double>(ys, 2), ui::VAL_THIN_LINE, ui::VAL_NO_POINT, ui::VAL_SOLID,
                          color);
}

// A blue label on the graph, transparent background.
inline void graphLabel(int panel, double x, double y, const std::string& text) {
    ui::plotText(panel, PLOTPANEL_GRAPH, x, y, text, ui::Font{}, ui::VAL_BLUE, ui::VAL_TRANSPARENT);
}

} // namespace deconv_marks
