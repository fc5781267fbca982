/*
 * Measures the stretch of a spectrum between cursors 1 and 2 and draws the result on its graph.
 * Background and report work on the displayed points and are linked through gBackgroundLevel,
 * which the first sets and the second uses as its baseline. The standard deviation works on the
 * record's samples instead, stores its result there as noise values and can pass thresholds to the
 * peak search panel. Saving writes the displayed points as text.
 */
#include "deconv/commands/statistics_commands.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>

#include "deconv/commands/charge_commands.h"
#include "deconv/commands/graph_marks.h"
#include "deconv/spectrum_statistics.h"
#include "peaks/commands/commands.h"
#include "platform/os/atomic_file.h"
#include "platform/os/c_locale.h"
#include "platform/ui/controls.h"
#include "platform/ui/graph.h"
#include "platform/ui/popups.h"
#include "platform/ui/status_codes.h"
#include "program/deconv_state.h"
#include "program/file_dialogs.h"
#include "program/program_handles.h"
#include "program/screen_data.h"
#include "program/spectrum_slots.h"
#include "program/spectrum_state.h"

#include "panels/plotting.h"
#include "panels/roroziri.h"

namespace {

constexpr int kDarkGreen = 0x008000;

using deconv_marks::graphLabel;
using deconv_marks::graphLine;

// x of cursors 1 and 2 of a window's graph, smaller first.
std::pair<double, double> cursorRange(const SpectrumSlot& slot) {
    // The cursors can be placed in either order; sorting them gives the callers a range with lo
    // not above hi.
    double x1 = 0.0;
    double x2 = 0.0;
    double y = 0.0;
    ui::getGraphCursor(slot.panel, PLOTPANEL_GRAPH, 1, x1, y);
    ui::getGraphCursor(slot.panel, PLOTPANEL_GRAPH, 2, x2, y);
    return {std::min(x1, x2), std::max(x1, x2)};
}

} // namespace

void PlotSpectrumAnalysisCallback(int, int menuItem, void*, int panel) {
    SpectrumSlot* slot = currentSlotOrRefuse();
    // The calculations take x as m/z, so a window with another axis is left alone.
    if (slot == nullptr || slot->xAxisMode != kAxisMz)
        return;
    gScreenCount = reassign_display();
    const sig::DoubleArray x = gScreenX;
    const sig::FloatArray y = gScreenY;
    const int n = gScreenCount;
    // At least one point is needed for x[0] and x[n - 1], the ends of the lines drawn below.
    if (n < 1)
        return;
    const auto [lo, hi] = cursorRange(*slot);
    const double xFirst = x[0];
    const double xLast = x[static_cast<std::size_t>(n - 1)];

    if (menuItem == PLOTMENU_SPECTRUM_BACKGROUND) {
        const std::optional<double> level = backgroundLevel(n, x.data(), y.data(), lo, hi);
        // No point between the cursors: no level to propose, the old one stands.
        if (!level)
            return;
        // The level is stored and drawn before the question, so the user judges it on the graph. A
        // refusal removes the line and sets the level to 0.0, not to the value it had before.
        gBackgroundLevel = *level;
        const int line = graphLine(panel, xFirst, *level, xLast, *level, ui::VAL_BLUE);
        if (ui::confirmPopup("", kBackgroundQuestion) == 0) {
            ui::deleteGraphPlot(panel, PLOTPANEL_GRAPH, line);
            gBackgroundLevel = 0.0;
        }
    } else if (menuItem == PLOTMENU_SPECTRUM_REPORT) {
        // The baseline is the level last accepted by the background command, or 0.0 after a
        // refusal.
        const double b = gBackgroundLevel;
        const CentroidArea r = centroidArea(n, x.data(), y.data(), lo, hi, b);
        graphLine(panel, xFirst, b, xLast, b, ui::VAL_BLUE);
        // Nothing counted between the cursors: no centroid to show.
        if (r.sum == 0.0)
            return;
        graphLine(panel, r.centroid, 0.0, r.centroid, r.yMax, ui::VAL_BLUE);
        // The two labels hang below the top of the centroid line: with yMax 200 the centroid
        // stands at 190 and the area at 180.
        graphLabel(panel, r.centroid, 0.95 * r.yMax, centroidText(r.centroid));
        graphLabel(panel, r.centroid, 0.9 * r.yMax, areaText(r.area));
    }
}

void PlotSpectrumSaveCallback(int, int, void*, int) {
    std::string path;
    const int status = FileSelectPopupinThread(path, kSaveDisplayedTitle, "*.*", "*.*", ui::VAL_SAVE_BUTTON);
    if (status != 1 && status != 2)
        return;
    // The smallest of the three sizes keeps the loop inside both arrays. A negative count is
    // raised to 0 first, as the conversion to an unsigned size would make it huge.
    const std::size_t n =
        std::min({static_cast<std::size_t>(std::max(gScreenCount, 0)), gScreenX.size(), gScreenY.size()});
    std::string text;
    for (std::size_t i = 0; i < n; ++i)
        text += os::formatC("  %f        %f\n", gScreenX[i], static_cast<double>(gScreenY[i]));
    os::clearWriteFailureCause();
    if (os::writeFileAtomically(path, text) != 0)
        showFileWriteError(path, os::lastWriteFailureCause());
}

// Takes mean and standard deviation of the samples between the cursors, shows them as three lines
// with a report, and asks for a factor k. The noise values are in the record before the question,
// so they stay even when it is cancelled.
void stdDevAndAverage(int panel) {
    SpectrumSlot* slot = currentSlotOrRefuse();
    if (slot == nullptr)
        return;
    SpectrumRecord& record = commandRecord(*slot);
    double x1 = 0.0;
    double x2 = 0.0;
    double y = 0.0;
    ui::getGraphCursor(slot->panel, PLOTPANEL_GRAPH, 1, x1, y);
    ui::getGraphCursor(slot->panel, PLOTPANEL_GRAPH, 2, x2, y);
    // The same x means a different sample on each kind of axis, hence the axis mode; an axis that
    // yields no index ends in the message below.
    const std::optional<double> i1 = cursorSampleIndex(record, slot->xAxisMode, x1);
    const std::optional<double> i2 = cursorSampleIndex(record, slot->xAxisMode, x2);
    if (!i1 || !i2) {
        ui::messagePopup(kOperatorError, kStdDevAxisText);
        return;
    }
    const std::optional<SampleStatistics> s = sampleStatistics(record, *i1, *i2);
    if (!s) {
        ui::messagePopup(kOperatorError, kStdDevTooFewText);
        return;
    }
    // All three fields are set together, so the override never goes with a sigma or baseline from
    // another measurement.
    record.snOverride = 1;
    record.snSigma = s->sd;
    record.snBaseline = s->mean;

    // The plot handles are kept so that just these lines can be removed after the prompt.
    const int lines[3] = {graphLine(panel, x1, s->mean, x2, s->mean, kDarkGreen),
                          graphLine(panel, x1, s->mean + s->sd, x2, s->mean + s->sd, ui::VAL_YELLOW),
                          graphLine(panel, x1, s->mean - s->sd, x2, s->mean - s->sd, ui::VAL_YELLOW)};
    const std::string report = os::formatC(
        "Average: %f\nStandard Deviation: %f\nThreshhold for baseline  plus 3 sigma:  %f\nThreshhold for "
        "baseline "
        " plus 6 sigma: %f\nInput 3 (for 3 sigma) or 6 (for 6 sigma) to push values to peak picking panel.",
        s->mean, s->sd, s->mean + 3.0 * s->sd, s->mean + 6.0 * s->sd);
    std::string answer;
    const int asked = ui::promptPopup(kAnalysisReportTitle, report, answer, 10);
    // Removed before the answer is looked at, so cancelling, an empty answer and a refused factor
    // all leave the graph without them.
    for (int line : lines)
        if (line > 0)
            ui::deleteGraphPlot(panel, PLOTPANEL_GRAPH, line);
    if (asked != 0 || answer.empty())
        return;
    const double k = os::strtodC(answer.c_str(), nullptr);
    if (k < 2.0) {
        ui::messagePopup(kLowerLimitTitle, kLowerLimitText);
        return;
    }
    // With mean 10, deviation 2 and k = 3 the first threshold is 16 and the second 10 + 0.7 * 3 *
    // 2 = 14.2. Both are set before the options command runs.
    ui::setCtrlVal(gPeakSearchPanel, ANALYZE_FPRELTHRESD, s->mean + k * s->sd);
    ui::setCtrlVal(gPeakSearchPanel, ANALYZE_FPNOISETHRESD, s->mean + 0.7 * k * s->sd);
    peakSearchOptionsCommand();
}

void SpectrumCallback(int, int menuItem, void*, int panel) {
    if (menuItem == PLOTMENU_SPECTRUM_STDAVE)
        stdDevAndAverage(panel);
}

// The main menu's way to the same measurement: it has no plot panel of its own to pass, so it
// takes the current window's.
void StdDev_callback(int, int menuItem, void*, int) {
    if (menuItem != PARENTMENU_CALSTDDEV)
        return;
    const SpectrumSlot* slot = currentSpectrumSlot();
    if (slot != nullptr)
        stdDevAndAverage(slot->panel);
}
