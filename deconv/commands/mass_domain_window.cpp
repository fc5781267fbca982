/*
 * Keeps one deconvolution result in the gMassDomain globals and draws it in a window of its own. A
 * hand-over stores the arrays and sets the range gMassDomainLow..gMassDomainHigh to the whole
 * spectrum; a zoom only changes that range. Drawing, the 100 % mark and a saved file work from the
 * stored arrays and the range, so the arrays themselves are not cut by a zoom. The handle
 * gMassDomainPanel is 0 while no window is open, and the callbacks compare against it before they
 * act.
 */
#include "deconv/commands/mass_domain_window.h"

#include <algorithm>
#include <string>
#include <utility>

#include "deconv/mass_domain.h"
#include "platform/os/atomic_file.h"
#include "platform/ui/backends.h"
#include "platform/ui/controls.h"
#include "platform/ui/events.h"
#include "platform/ui/graph.h"
#include "platform/ui/panels.h"
#include "platform/ui/popups.h"
#include "platform/ui/status_codes.h"
#include "program/deconv_state.h"
#include "program/file_dialogs.h"

#include "panels/deconv.h"

namespace {

// A zoom narrower than this (mass units) is ignored.
constexpr double kNarrowestZoom = 0.1;

void showCoordinate() {
    double x = 0.0;
    double y = 0.0;
    ui::getGraphCursor(gMassDomainPanel, MAIN_SPECTRUM, 1, x, y);
    ui::setCtrlVal(gMassDomainPanel, MAIN_COORDINATE, massDomainCoordinate(x, y));
}

// Empties the arrays along with the count, so a later hand-over starts clean. The handle goes back
// to 0 because display_mass_domain loads a new panel only when it finds none.
void closeMassDomain() {
    gMassDomainMass.clear();
    gMassDomainAbundance.clear();
    gMassDomainCount = 0;
    if (gMassDomainPanel > 0)
        ui::discardPanel(gMassDomainPanel);
    gMassDomainPanel = 0;
}

// Draws the range gMassDomainLow..gMassDomainHigh with the x axis `pad` wider on either side:
// the whole spectrum keeps its first and last masses clear of the frame (massDomainMargin)
// while the range itself, which the 100 % mark and a saved file use, stays the window's.
void drawMassDomain(double pad) {
    if (gMassDomainPanel <= 0)
        return;
    // The reference is recomputed at each draw from the current range, so zooming in on small
    // peaks stretches the tallest of them to 100 %.
    gMassDomainMaxAbundance =
        massDomainMaxAbundance(gMassDomainMass, gMassDomainAbundance, gMassDomainLow, gMassDomainHigh);
    const std::vector<float> relative = massDomainRelative(gMassDomainAbundance, gMassDomainMaxAbundance);
    // The index -1 removes all plots, otherwise each redraw would add another curve over the old
    // ones.
    ui::deleteGraphPlot(gMassDomainPanel, MAIN_SPECTRUM, -1);
    ui::setAxisScalingMode(gMassDomainPanel, MAIN_SPECTRUM, ui::AxisId::X, ui::ScaleMode::Manual,
                           gMassDomainLow - pad, gMassDomainHigh + pad);
    ui::setAxisScalingMode(gMassDomainPanel, MAIN_SPECTRUM, ui::AxisId::Y, ui::ScaleMode::Manual, 0.0, 100.0);
    ui::setAxisName(gMassDomainPanel, MAIN_SPECTRUM, ui::AxisId::X, "Mass");
    ui::plotXYCopy(gMassDomainPanel, MAIN_SPECTRUM, std::span<const double>(gMassDomainMass),
                   std::span<const float>(relative), ui::VAL_THIN_LINE, ui::VAL_NO_POINT, ui::VAL_SOLID,
                   ui::VAL_RED);
    // Each redraw ends a zoom in progress: the next cursor move sets a new start.
    gMassDomainZoomArmed = 0;
    showCoordinate();
}

// The whole spectrum: masses first - least .. last + least, drawn with the margin of
// massDomainMargin (least for a new spectrum 1.0, for the reset of a zoom 0.5).
void drawWholeMassDomain(double least) {
    // front() and back() need a filled array; both callers make sure of two entries or more.
    // Masses 1000 to 5000 with least 1.0 give the range 999 to 5001, and only the part of the
    // margin beyond least is passed on as pad.
    const double first = gMassDomainMass.front();
    const double last = gMassDomainMass.back();
    gMassDomainLow = first - least;
    gMassDomainHigh = last + least;
    drawMassDomain(massDomainMargin(first, last, least) - least);
}

void printSpectrum() {
    std::string printFile;
    // Cleared first, so that a cause reported below belongs to this print and not to an earlier
    // write.
    os::clearWriteFailureCause();
    const int printed = ui::printCtrl(gMassDomainPanel, MAIN_SPECTRUM, "", true, &printFile);
    // A print to a file that failed says so; the old file is left as it was.
    if (printed < 0 && printed != ui::UIE_CANCELLED && !printFile.empty())
        showFileWriteError(printFile, os::lastWriteFailureCause());
}

} // namespace

// Both arrays are cut to the shorter length, since drawing and saving pair them by index: 500
// masses with 498 abundances leave 498 points.
void display_mass_domain(std::vector<double> masses, std::vector<float> abundances) {
    const std::size_t count = std::min(masses.size(), abundances.size());
    masses.resize(count);
    abundances.resize(count);
    gMassDomainMass = std::move(masses);
    gMassDomainAbundance = std::move(abundances);
    gMassDomainCount = static_cast<int>(count);
    if (gMassDomainPanel <= 0) {
        gMassDomainPanel = ui::loadPanel(0, "deconv.uir", MAIN);
        // A failed load leaves the handle at 0, which the other functions read as no window; the
        // spectrum stays stored.
        if (gMassDomainPanel <= 0) {
            gMassDomainPanel = 0;
            return;
        }
        ui::displayPanel(gMassDomainPanel);
    }
    if (gMassDomainCount > 1)
        drawWholeMassDomain(1.0);
}

void display_spectrum() {
    drawMassDomain(0.0);
}

// The zoom takes two steps. The first cursor move after a redraw fixes the start, further moves
// only update the read-out, and a right-click takes the cursor's place as the end. A first move to
// 1200, then one to 1500 and a right-click show 1200 to 1500.
int Redisplay(int panel, int control, int event, void*, int, int) {
    if (panel != gMassDomainPanel)
        return 0;
    if (event == ui::EVENT_VAL_CHANGED) {
        double x = 0.0;
        double y = 0.0;
        ui::getGraphCursor(panel, control, 1, x, y);
        if (gMassDomainZoomArmed == 0) {
            gMassDomainZoomStart = x;
            gMassDomainZoomArmed = 1;
        }
        showCoordinate();
    } else if (event == ui::EVENT_RIGHT_CLICK) {
        // With fewer than two entries there is nothing to zoom in or show again.
        if (gMassDomainCount < 2)
            return 0;
        // No cursor move since the last redraw means no start, so the right-click returns to the
        // whole spectrum.
        if (gMassDomainZoomArmed == 0) {
            drawWholeMassDomain(0.5);
            return 0;
        }
        double y = 0.0;
        ui::getGraphCursor(panel, control, 1, gMassDomainZoomEnd, y);
        // The cursor may have gone to lower masses; the swap keeps low below high for the axis and
        // the saved range.
        if (gMassDomainZoomEnd < gMassDomainZoomStart)
            std::swap(gMassDomainZoomStart, gMassDomainZoomEnd);
        // Too narrow a range drops the zoom but leaves the view as it is.
        if (gMassDomainZoomEnd - gMassDomainZoomStart <= kNarrowestZoom) {
            gMassDomainZoomArmed = 0;
            return 0;
        }
        gMassDomainLow = gMassDomainZoomStart;
        gMassDomainHigh = gMassDomainZoomEnd;
        display_spectrum();
    }
    return 0;
}

int PanelCallback(int panel, int event, void*, int, int) {
    if (panel != gMassDomainPanel)
        return 0;
    if (event == ui::EVENT_CLOSE) {
        closeMassDomain();
    } else if (event == ui::EVENT_PANEL_SIZE) {
        int height = 0;
        int width = 0;
        ui::getPanelHeight(panel, height);
        ui::getPanelWidth(panel, width);
        // The lower bounds keep the sizes positive in a very small window. A panel 400 high and
        // 600 wide gets a graph of 300 by 592 with the read-out at 336.
        ui::setCtrlHeight(panel, MAIN_SPECTRUM, std::max(height - 100, 1));
        ui::setCtrlWidth(panel, MAIN_SPECTRUM, std::max(width - 8, 1));
        // The read-out stays just below the graph.
        ui::setCtrlTop(panel, MAIN_COORDINATE, std::max(height - 64, 0));
    }
    return 0;
}

void MainMenuCallback(int, int menuItem, void*, int) {
    if (gMassDomainPanel <= 0)
        return;
    switch (menuItem) {
    case MAINMENU_FILE_EXIT:
        closeMassDomain();
        break;
    case MAINMENU_FILE_SAVESPEC:
        SaveSpectrum();
        break;
    case MAINMENU_FILE_PRINT:
        printSpectrum();
        break;
    default:
        break;
    }
}

void SaveSpectrum() {
    std::string path;
    // Only status 1 or 2 goes on to write; with another status no file is touched.
    const int status = FileSelectPopupinThread(path, kMassDomainSaveTitle, "*.*", "*.*", ui::VAL_SAVE_BUTTON);
    if (status != 1 && status != 2)
        return;
    const std::string text = massDomainText(gMassDomainMass, gMassDomainAbundance, gMassDomainLow,
                                            gMassDomainHigh, path, kMassDomainSaveTitle);
    os::clearWriteFailureCause();
    if (os::writeFileAtomically(path, text) != 0)
        showFileWriteError(path, os::lastWriteFailureCause());
}
