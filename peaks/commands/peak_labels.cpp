#include "peaks/commands/peak_labels.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/os/c_locale.h"
#include "platform/ui/controls.h"
#include "platform/ui/graph.h"
#include "platform/ui/model.h"
#include "platform/ui/status_codes.h"
#include "program/annotation_table.h"
#include "program/preference_state.h"
#include "program/program_handles.h"
#include "program/spectrum_state.h"
#include "windows/text_annotations.h"

#include "panels/plotting.h"
#include "panels/roroziri.h"

namespace {

// Labels place a coordinate this close to an earlier one on the same spot.
constexpr double kSameSpot = 1e-6;

// value rounded to decimals places when they lie in 1..most, else to a whole number.
double rounded(double value, int decimals, int most) {
    if (decimals < 1 || decimals > most)
        return std::round(value);
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

// The number written in a peak column's label of row.
double labelNumber(int column, int row) {
    std::string label;
    if (gPeakListPanel <= 0 || ui::getLabelFromIndex(gPeakListPanel, column, row, label) != ui::UIE_OK)
        return 0.0;
    return os::strtodC(label.c_str(), nullptr);
}

bool alreadyLabelled(double x, double y) {
    for (const TextAnnotation& a : gTextAnnotations)
        if (std::fabs(a.x - x) <= kSameSpot && std::fabs(a.y - y) <= kSameSpot)
            return true;
    return false;
}

// The label font of the preferences: the face and point size chosen on the Graph page.
ui::Font labelFont() {
    ui::Font font;
    std::string face;
    if (gGraphPrefPage > 0 &&
        ui::getLabelFromIndex(gGraphPrefPage, GRAPH_FONTLIST, gTextFontIndex, face) == ui::UIE_OK)
        font.face = face;
    std::string size;
    if (gGraphPrefPage > 0 &&
        ui::getLabelFromIndex(gGraphPrefPage, GRAPH_SIZE, gTextSizeIndex, size) == ui::UIE_OK)
        font.size = std::atoi(size.c_str());
    return font;
}

} // namespace

void LabelPeaks(int rowCount) {
    if (gCurrentSlot < 0 || gCurrentSlot >= kSpectrumSlotCount || gPeakList2Panel <= 0)
        return;
    const int window = gSpectrumSlots[static_cast<std::size_t>(gCurrentSlot)].panel;
    ui::ScaleMode mode = ui::ScaleMode::Auto;
    double yMin = 0.0;
    double yMax = 0.0;
    ui::getAxisScalingMode(window, PLOTPANEL_GRAPH, ui::AxisId::Y, mode, yMin, yMax);

    bool anyChecked = false;
    for (int i = 0; i < rowCount && !anyChecked; ++i)
        ui::isListItemChecked(gPeakList2Panel, PEAKLIST2_NUMBER, i, anyChecked);
    if (!anyChecked)
        return;

    const ui::Font font = labelFont();
    for (int i = 0; i < rowCount; ++i) {
        bool checked = false;
        ui::isListItemChecked(gPeakList2Panel, PEAKLIST2_NUMBER, i, checked);
        if (!checked)
            continue;
        const double x = rounded(labelNumber(PEAKLIST_MZ, i), gDecimalsMz, 8);
        const double y = rounded(labelNumber(PEAKLIST_SCALED_ABUNDANCE, i), gDecimalsAbun, 4);
        if (!(1.1 * y < yMax)) {
            yMax = 1.1 * y;
            ui::setAxisScalingMode(window, PLOTPANEL_GRAPH, ui::AxisId::Y, mode, yMin, yMax);
        }
        // A peak labelled before ends the pass: this one and the later ones get no label.
        if (alreadyLabelled(x, y))
            break;
        const std::string text = os::formatC("%f, %f", x, y);
        const int plot =
            ui::plotText(window, PLOTPANEL_GRAPH, x, y, text, font, ui::VAL_BLACK, ui::VAL_TRANSPARENT);
        if (plot <= 0)
            continue;
        recordAnnotationPlot(plot);
        insertItemTextList(text, x, y);
    }
    openTextListPanel();
}
