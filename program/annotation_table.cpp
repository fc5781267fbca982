/*
 * Annotation rows and plot handles live in two vectors matched by position, and
 * gTextAnnotationCount follows the size of the handle vector. Recording touches the handles alone,
 * so that vector runs ahead of the rows until the caller adds the row. Removal erases the same
 * position from both, and draws nothing itself.
 */
#include "program/annotation_table.h"

#include <cmath>

std::vector<TextAnnotation> gTextAnnotations;
std::vector<int> gTextAnnotationPlots;
int gTextAnnotationCount = 0;
double gAnnotationX = kDefaultAnnotationAnchor;
double gAnnotationY = kDefaultAnnotationAnchor;
int gTextListWidened = kDefaultTextListWidened;
int gMainPanelSavedWidth = 0;
int gMainPanelSavedHeight = 0;

void resetAnnotationState() {
    gTextAnnotations.clear();
    gTextAnnotationPlots.clear();
    gTextAnnotationCount = 0;
    gAnnotationX = kDefaultAnnotationAnchor;
    gAnnotationY = kDefaultAnnotationAnchor;
    gTextListWidened = kDefaultTextListWidened;
    gMainPanelSavedWidth = 0;
    gMainPanelSavedHeight = 0;
}

void recordAnnotationPlot(int plotHandle) {
    // Cuts the handles back to the count, or pads them with 0, so the new handle lands exactly at
    // position gTextAnnotationCount.
    gTextAnnotationPlots.resize(static_cast<std::size_t>(gTextAnnotationCount));
    gTextAnnotationPlots.push_back(plotHandle);
    gTextAnnotationCount = static_cast<int>(gTextAnnotationPlots.size());
}

bool isRepeatedAnnotation(const std::vector<TextAnnotation>& table, const std::string& text, double x,
                          double y) {
    for (const TextAnnotation& entry : table)
        if (entry.text == text && std::fabs(x - entry.x) < 1e-05 && std::fabs(y - entry.y) < 1e-05)
            return true;
    return false;
}

RemovedAnnotation removeAnnotationAt(int index) {
    RemovedAnnotation removed;
    if (index < 0 || index >= static_cast<int>(gTextAnnotations.size()))
        return removed;
    const auto at = static_cast<std::size_t>(index);
    removed.slot = gTextAnnotations[at].slot;
    gTextAnnotations.erase(gTextAnnotations.begin() + index);
    // A row without a handle is still removed; plot then stays 0.
    if (at < gTextAnnotationPlots.size()) {
        removed.plot = gTextAnnotationPlots[at];
        gTextAnnotationPlots.erase(gTextAnnotationPlots.begin() + index);
    }
    gTextAnnotationCount = static_cast<int>(gTextAnnotationPlots.size());
    return removed;
}

void dropSlotAnnotations(int slot) {
    // Walks from the end because each removal shifts later rows down: with slots 1, 2, 2, a
    // forward walk dropping 2 would skip the last row.
    for (int i = static_cast<int>(gTextAnnotations.size()) - 1; i >= 0; --i)
        if (gTextAnnotations[static_cast<std::size_t>(i)].slot == slot)
            removeAnnotationAt(i);
}
