/*
 * Places texts and arrows on the current spectrum window's graph, keeps them in a table and shows
 * that table in a listing panel. An insertion has a fixed order: takeAnchor stores the position in
 * gAnnotationX and gAnnotationY, drawAtAnchor plots there and records the handle, then
 * insertItemTextList adds the row or takes the plot back. Removals change the table first and then
 * rebuild the listing from it. The cluster labels at the end stay outside the table and are found
 * again by their look.
 */
#include "windows/text_annotations.h"

#include "program/annotation_table.h"
#include "program/program_handles.h"
#include "program/spectrum_slots.h"
#include "windows/trace_drawing.h"

#include "platform/os/c_locale.h"
#include "platform/ui/callbacks.h"
#include "platform/ui/controls.h"
#include "platform/ui/events.h"
#include "platform/ui/graph.h"
#include "platform/ui/panels.h"

#include "panels/plotting.h"
#include "panels/text.h"
#include "panels/textlist.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kArrowPointSize = 20;

// Null for an index outside the slots, a slot not in use or one without a panel, so that callers
// have one test before touching a graph.
const SpectrumSlot* windowOfSlot(int slot) {
    if (slot < 0 || slot >= kSpectrumSlotCount)
        return nullptr;
    const SpectrumSlot& s = gSpectrumSlots[static_cast<std::size_t>(slot)];
    return s.inUse != 0 && s.panel > 0 ? &s : nullptr;
}

void deletePlotOfSlot(int slot, int plot) {
    // The handle must be positive: deleteGraphPlot takes -1 as every plot of the graph, and the
    // trace would go too.
    if (const SpectrumSlot* s = windowOfSlot(slot); s && plot > 0)
        ui::deleteGraphPlot(s->panel, PLOTPANEL_GRAPH, plot);
}

// The anchor: the cross cursor of the current window, or the centre of the visible plot when
// the cross cursor lies outside it (the text would be drawn where no one sees it). false
// without a current window.
bool takeAnchor() {
    const SpectrumSlot* slot = currentSpectrumSlot();
    if (!slot)
        return false;
    // The position goes straight into the shared anchor. If the cursor lies outside and no centre
    // can be had, the cursor's position stays.
    ui::getGraphCursor(slot->panel, PLOTPANEL_GRAPH, 3, gAnnotationX, gAnnotationY);
    double x = 0.0;
    double y = 0.0;
    if (!insideVisiblePlot(slot->panel, gAnnotationX, gAnnotationY, false) &&
        visiblePlotCentre(slot->panel, x, y)) {
        gAnnotationX = x;
        gAnnotationY = y;
    }
    return true;
}

// Draws text at the anchor on the current window and records its handle.
bool drawAtAnchor(const std::string& text, const ui::Font& font, int color) {
    const SpectrumSlot* slot = currentSpectrumSlot();
    if (!slot)
        return false;
    const int plot = ui::plotText(slot->panel, PLOTPANEL_GRAPH, gAnnotationX, gAnnotationY, text, font, color,
                                  ui::VAL_TRANSPARENT);
    // Until insertItemTextList runs there is one more handle than there are rows, which is how
    // that function knows that a plot was just drawn.
    recordAnnotationPlot(plot);
    return true;
}

// One entry into the hidden columns of TEXTLIST_2 and the listing, as its row.
void appendRow(const TextAnnotation& e, int row) {
    if (const int p = gTextList2Panel; p > 0) {
        ui::insertListItem(p, TEXTLIST_2_ID, -1, os::formatC("%i", e.number), e.number);
        ui::insertListItem(p, TEXTLIST_2_TEXT, -1, e.text, e.text);
        ui::insertListItem(p, TEXTLIST_2_X_POINT, -1, os::formatC("%f", e.x), e.x);
        ui::insertListItem(p, TEXTLIST_2_Y_POINT, -1, os::formatC("%f", e.y), e.y);
        ui::insertListItem(p, TEXTLIST_2_GRAPH_ID, -1, os::formatC("%i", e.slot + 1), e.slot);
    }
    if (gTextListPanel > 0) {
        const std::string label =
            ui::listColumnCode(20, 'c') + os::formatC("%i", row + 1) + ui::listColumnCode(115, 'c') + e.text +
            ui::listColumnCode(220, 'c') + os::formatC("%f", e.x) + ui::listColumnCode(295, 'c') +
            os::formatC("%f", e.y) + ui::listColumnCode(360, 'c') + os::formatC("%i", e.slot + 1);
        ui::insertListItem(gTextListPanel, TEXTLIST_LIST, -1, label, row);
    }
}

void removeRow(int index) {
    // The removed entry tells which window and plot to clear. The listing stays out of date until
    // the caller runs updateTextList.
    const RemovedAnnotation removed = removeAnnotationAt(index);
    deletePlotOfSlot(removed.slot, removed.plot);
}

} // namespace

void insertItemTextList(const std::string& text, double x, double y) {
    if (isRepeatedAnnotation(gTextAnnotations, text, x, y)) {
        // The surplus handle is the last one and lies on the current window, even when the earlier
        // equal entry belongs to another window.
        if (gTextAnnotationCount > static_cast<int>(gTextAnnotations.size())) {
            deletePlotOfSlot(gCurrentSlot, gTextAnnotationPlots.back());
            gTextAnnotationPlots.pop_back();
            gTextAnnotationCount = static_cast<int>(gTextAnnotationPlots.size());
        }
        return; // the listing shows the table as it was
    }
    gTextAnnotations.push_back({gTextAnnotationCount, text, x, y, gCurrentSlot});
    // The rows before it stay as they are: the new one is added at the end, as a rebuild
    // would give it, without redoing every row for every label.
    appendRow(gTextAnnotations.back(), static_cast<int>(gTextAnnotations.size()) - 1);
}

void updateTextList() {
    // appendRow only adds, so both panels are emptied first. Removals need the rebuild because
    // labels and item values carry the row number: once row 0 is gone, the old row 1 must become 0
    // and show 1.
    if (gTextList2Panel > 0)
        for (int list :
             {TEXTLIST_2_ID, TEXTLIST_2_TEXT, TEXTLIST_2_X_POINT, TEXTLIST_2_Y_POINT, TEXTLIST_2_GRAPH_ID})
            ui::clearListCtrl(gTextList2Panel, list);
    if (gTextListPanel > 0)
        ui::clearListCtrl(gTextListPanel, TEXTLIST_LIST);
    int row = 0;
    for (const TextAnnotation& e : gTextAnnotations)
        appendRow(e, row++);
}

void openTextListPanel() {
    if (gTextListPanel <= 0)
        return;
    ui::displayPanel(gTextListPanel);
    // While the main panel is widened its size is not saved again, or hiding the listing would
    // restore the widened width.
    if (gTextListWidened == -1)
        return;
    ui::getPanelWidth(gMainPanel, gMainPanelSavedWidth);
    ui::getPanelHeight(gMainPanel, gMainPanelSavedHeight);
    int windowWidth = 0;
    if (const SpectrumSlot* slot = currentSpectrumSlot())
        ui::getPanelWidth(slot->panel, windowWidth);
    int listWidth = 0;
    ui::getPanelWidth(gTextListPanel, listWidth);
    // With a main panel of 1000, a window of 800 and a listing of 300, the sum of 1100 does not
    // fit: the main panel becomes 1300 wide and the listing goes to 820. If both fit, the flag is
    // left alone and the next opening measures again.
    if (windowWidth + listWidth > gMainPanelSavedWidth) {
        ui::setPanelSize(gMainPanel, gMainPanelSavedHeight, gMainPanelSavedWidth + listWidth);
        ui::setPanelPos(gTextListPanel, 50, windowWidth + 20);
        gTextListWidened = -1;
    }
}

void hideTextListPanel() {
    if (gTextListPanel > 0)
        ui::hidePanel(gTextListPanel);
    if (gMainPanelSavedWidth > 0) {
        // The height is read now, so a change made while the listing was open survives; only the
        // width goes back.
        int height = 0;
        ui::getPanelHeight(gMainPanel, height);
        ui::setPanelSize(gMainPanel, height, gMainPanelSavedWidth);
    }
    gTextListWidened = 0;
}

void insertArrow(const std::string& glyph, const std::string& name) {
    if (!takeAnchor())
        return;
    ui::Font font;
    font.face = "Arial";
    font.size = kArrowPointSize;
    if (!drawAtAnchor(glyph, font, ui::VAL_BLACK))
        return;
    // The table gets the name, not the glyph, so the same arrow placed again at the same anchor
    // counts as a repeat and its new plot is deleted.
    insertItemTextList(name, gAnnotationX, gAnnotationY);
    openTextListPanel();
}

void addTextCommand() {
    // The anchor is fixed before the dialog appears; plottingTextCB draws there later without
    // reading the cursor again.
    if (gPlotTextPanel <= 0 || !takeAnchor())
        return;
    ui::setPanelCloseControl(gPlotTextPanel, PLOTTEXT_CANCEL);
    ui::installPopup(gPlotTextPanel);
}

void arrowCommand(int floatMenuItem) {
    switch (floatMenuItem) {
    case FLOAT_MENU_INSERTARROW_LEFTARROW:
        insertArrow("\u2190", "Left Arrow");
        break;
    case FLOAT_MENU_INSERTARROW_RIGHTARRO:
        insertArrow("\u2192", "Right Arrow");
        break;
    case FLOAT_MENU_INSERTARROW_DOWNARROW:
        insertArrow("\u2193", "Down Arrow");
        break;
    case FLOAT_MENU_INSERTARROW_UPARROW:
        insertArrow("\u2191", "Up Arrow");
        break;
    default:
        break;
    }
}

void removePreviousTextCommand() {
    if (gTextAnnotations.empty())
        return;
    removeRow(static_cast<int>(gTextAnnotations.size()) - 1);
    updateTextList();
}

void removeAllTextCommand() {
    // Cluster labels have no rows, so they must go before the empty-table test can end the
    // command.
    for (const SpectrumSlot& slot : gSpectrumSlots)
        if (slot.panel > 0)
            deleteClusterLabels(slot.panel);
    if (gTextAnnotations.empty())
        return;
    // The loop relies on each removal shortening the table; the listing is rebuilt once, after the
    // last one.
    while (!gTextAnnotations.empty())
        removeRow(static_cast<int>(gTextAnnotations.size()) - 1);
    updateTextList();
}

void dropWindowAnnotations(int slotIndex) {
    const std::size_t before = gTextAnnotations.size();
    dropSlotAnnotations(slotIndex);
    if (gTextAnnotations.size() != before)
        updateTextList();
}

int textListingCB(int panel, int control, int event, void*, int, int) {
    if (event != ui::EVENT_COMMIT)
        return 0;
    if (control == TEXTLIST_CLOSE) {
        hideTextListPanel();
        return 0;
    }
    if (control != TEXTLIST_REMOVE)
        return 0;
    int rows = 0;
    ui::getNumListItems(panel, TEXTLIST_LIST, rows);
    if (rows <= 0)
        return 0;
    int checkedCount = 0;
    ui::getNumCheckedItems(panel, TEXTLIST_LIST, checkedCount);
    if (checkedCount == 0) {
        // List rows and table entries have the same order, so the highlighted row's index serves
        // as the table index.
        int index = -1;
        ui::getCtrlIndex(panel, TEXTLIST_LIST, index);
        removeRow(index);
    } else {
        int removed = 0;
        for (int row = 0; row < rows; ++row) {
            bool checked = false;
            ui::isListItemChecked(panel, TEXTLIST_LIST, row, checked);
            if (!checked)
                continue;
            // The list keeps its old rows during the loop while the table shrinks. With rows 1 and
            // 3 checked, the first call removes entry 1 and the second removes entry 3 - 1 = 2,
            // which was entry 3 before.
            removeRow(row - removed);
            ++removed;
        }
    }
    updateTextList();
    return 0;
}

int plottingTextCB(int panel, int control, int event, void*, int, int) {
    if (event != ui::EVENT_COMMIT)
        return 0;
    if (control == PLOTTEXT_CANCEL) {
        ui::removePopup(panel);
        return 0;
    }
    if (control != PLOTTEXT_OK)
        return 0;
    // The popup is taken down before its controls are read, so the panel must stay loaded.
    ui::removePopup(panel);
    ui::Font font;
    int index = 0;
    ui::getCtrlIndex(panel, PLOTTEXT_FONTLIST, index);
    ui::getLabelFromIndex(panel, PLOTTEXT_FONTLIST, index, font.face);
    std::string size;
    ui::getCtrlIndex(panel, PLOTTEXT_SIZE, index);
    ui::getLabelFromIndex(panel, PLOTTEXT_SIZE, index, size);
    font.size = std::atoi(size.c_str());
    font.bold = ui::ctrlInt(panel, PLOTTEXT_BOLD) != 0;
    font.italic = ui::ctrlInt(panel, PLOTTEXT_ITALICS) != 0;
    font.underline = ui::ctrlInt(panel, PLOTTEXT_UNDERLINE) != 0;
    font.strikeout = ui::ctrlInt(panel, PLOTTEXT_STRIKEOUT) != 0;
    std::string text;
    ui::getCtrlVal(panel, PLOTTEXT_TEXT, text);
    if (!drawAtAnchor(text, font, ui::ctrlInt(panel, PLOTTEXT_COLOR)))
        return 0;
    openTextListPanel();
    insertItemTextList(text, gAnnotationX, gAnnotationY);
    return 0;
}

void registerTextAnnotationCallbacks() {
    ui::registerControlCallback("textListingCB", textListingCB);
    ui::registerControlCallback("plottingTextCB", plottingTextCB);
}

// ---------------------------------------------------------------- cluster labels

namespace {

// "%10.4f (%d+)": blanks, a number with four decimals, " (", a whole number, "+)".
bool isClusterLabelText(const std::string& text) {
    // For " 1234.5678 (12+)" the search skips one blank, digits passes 1234, the point follows,
    // exactly four decimals must come next, then " (", the digits 12, and "+)" as all that is
    // left.
    std::size_t i = text.find_first_not_of(' ');
    if (i == std::string::npos)
        return false;
    auto digits = [&](std::size_t& at) {
        const std::size_t from = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9')
            ++at;
        return at - from;
    };
    if (text[i] == '-')
        ++i;
    if (digits(i) == 0 || i >= text.size() || text[i] != '.')
        return false;
    ++i;
    if (digits(i) != 4 || text.compare(i, 2, " (") != 0)
        return false;
    i += 2;
    if (i < text.size() && text[i] == '-')
        ++i;
    if (digits(i) == 0)
        return false;
    return text.compare(i, std::string::npos, "+)") == 0;
}

} // namespace

bool isClusterLabel(const ui::Plot& plot) {
    // Colours and font must stay those drawClusterLabel uses; changed in one place only, the
    // labels would no longer be found for deletion.
    return plot.kind == ui::PlotKind::Text && plot.textColor == ui::VAL_BLUE &&
           plot.backColor == ui::VAL_TRANSPARENT && plot.font == ui::Font{} && isClusterLabelText(plot.text);
}

int deleteClusterLabels(int panel) {
    const ui::Panel* p = ui::findPanel(panel);
    if (p == nullptr)
        return 0;
    const auto control = p->controls.find(PLOTPANEL_GRAPH);
    if (control == p->controls.end())
        return 0;
    // Handles are gathered first because deleting a plot changes the list being walked.
    std::vector<int> labels;
    for (const ui::Plot& plot : control->second.graph.plots)
        if (isClusterLabel(plot))
            labels.push_back(plot.handle);
    for (int handle : labels)
        ui::deleteGraphPlot(panel, PLOTPANEL_GRAPH, handle);
    return static_cast<int>(labels.size());
}

void placeInsidePlotArea(int panel, int control, const std::string& text, double& x, double& y) {
    ui::PlotArea area;
    ui::ScaleMode mode = ui::ScaleMode::Auto;
    double xLow = 0.0, xHigh = 0.0, yLow = 0.0, yHigh = 0.0;
    if (ui::getGraphPlotArea(panel, control, area) < 0 ||
        ui::getAxisScalingMode(panel, control, ui::AxisId::X, mode, xLow, xHigh) < 0 ||
        ui::getAxisScalingMode(panel, control, ui::AxisId::Y, mode, yLow, yHigh) < 0)
        return;
    // Written as !(high > low), the tests also turn away ends that are not numbers; the position
    // then stays as asked.
    if (area.width <= 0 || area.height <= 0 || !(xHigh > xLow) || !(yHigh > yLow))
        return;
    constexpr double kPixelsPerPoint = 96.0 / 72.0;
    const double em = ui::Font{}.size * kPixelsPerPoint;
    const double width = 0.62 * em * static_cast<double>(text.size());
    const double height = 1.3 * em;
    // With a 12-point font, em is 16 pixels and 16 characters take 158.72. On an area 800 pixels
    // wide showing 0 to 1000, xRoom is 1000 - 158.72 / 800 * 1000 = 801.6, so an x of 900 moves
    // there.
    const double xRoom = xHigh - width / area.width * (xHigh - xLow);
    const double yRoom = yHigh - height / area.height * (yHigh - yLow);
    // The lower end is applied last and wins: a text too large for the area starts there and runs
    // over the far side.
    x = std::max(std::min(x, xRoom), xLow);
    y = std::max(std::min(y, yRoom), yLow);
}

int drawClusterLabel(int panel, double x, double y, const std::string& text) {
    placeInsidePlotArea(panel, PLOTPANEL_GRAPH, text, x, y);
    return ui::plotText(panel, PLOTPANEL_GRAPH, x, y, text, ui::Font{}, ui::VAL_BLUE, ui::VAL_TRANSPARENT);
}
