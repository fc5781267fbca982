#include "deconv/commands/charge_commands.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "deconv/charge_decision.h"
#include "deconv/commands/graph_marks.h"
#include "deconv/commands/mass_domain_window.h"
#include "deconv/deconvolution.h"
#include "platform/ui/controls.h"
#include "platform/ui/event_loop.h"
#include "platform/ui/events.h"
#include "platform/ui/graph.h"
#include "platform/ui/model.h"
#include "platform/ui/panels.h"
#include "platform/ui/popups.h"
#include "program/deconv_state.h"
#include "program/popup_sink.h"
#include "program/screen_data.h"
#include "program/setting_definitions.h"
#include "program/spectrum_slots.h"
#include "program/spectrum_state.h"
#include "spectrum/calibration_law.h"
#include "windows/text_annotations.h"

#include "panels/deconv.h"
#include "panels/plotting.h"

namespace {

// Loads a panel of "deconv.uir" on first use and keeps its handle.
int optionPanel(int& handle, int panelId) {
    if (handle <= 0)
        handle = loadSettingPanel(0, "deconv.uir", panelId);
    return handle;
}

using deconv_marks::graphLine;

// Shows the Transform Options panel as a modal popup and waits, keeping the windows
// responsive, until its OK button has hidden it.
void askTransformOptions() {
    const int panel = optionPanel(gTransformOptionsPanel, TRANSFORM);
    if (panel <= 0)
        return;
    ui::setPanelCloseControl(panel, TRANSFORM_OKAY);
    ui::installPopup(panel);
    bool visible = true;
    while (ui::getPanelVisible(panel, visible) == 0 && visible) {
        ui::processSystemEvents();
        ui::delay(0.01);
    }
}

ChargeMethod methodOf(int menuItem) {
    switch (menuItem) {
    case PLOTMENU_SPECTRUM_DECONV_LOWZ:
        return ChargeMethod::WellResolved;
    case PLOTMENU_SPECTRUM_DECONV_HIGHZ:
        return ChargeMethod::PoorlyResolved;
    default:
        return ChargeMethod::Mixed;
    }
}

} // namespace

int reassign_display() {
    SpectrumSlot* slot = currentSpectrumSlot();
    if (slot == nullptr)
        return 0;
    const SpectrumRecord record = commandRecord(*slot);
    const long long held = std::min<long long>(static_cast<long long>(record.samples.size()),
                                               record.pointCount > 0 ? record.pointCount : 0);
    const double viewStart = std::max(slot->viewStart, 0.0);
    const long long first = static_cast<long long>(std::trunc(viewStart));
    long long n = static_cast<long long>(std::trunc(slot->viewEnd - viewStart + 1.0));
    n = std::clamp<long long>(n, 0, std::max<long long>(held - first, 0));

    sig::DoubleArray points = sig::DoubleArray::uninitialized(static_cast<std::size_t>(n));
    for (long long i = 0; i < n; ++i)
        points[static_cast<std::size_t>(i)] = viewStart + static_cast<double>(i);
    sig::DoubleArray x = sig::DoubleArray::uninitialized(static_cast<std::size_t>(n));
    sig::FloatArray y = sig::FloatArray::uninitialized(static_cast<std::size_t>(n));
    if (n > 0)
        Pt_tomass(points.data(), x.data(), static_cast<int>(n), record);
    for (long long i = 0; i < n; ++i)
        y[static_cast<std::size_t>(i)] = record.samples[static_cast<std::size_t>(first + i)];
    gScreenX = std::move(x);
    gScreenY = std::move(y);
    return static_cast<int>(n);
}

namespace {

// The window whose trace the charge tools read: the current one, refused without one. A
// transient's samples are no spectrum: the m/z of its time points mean nothing, so the
// tools leave it alone.
SpectrumSlot* spectrumWindowOrRefuse() {
    SpectrumSlot* slot = currentSlotOrRefuse();
    if (slot == nullptr || commandRecord(*slot).domain == kDomainTransient)
        return nullptr;
    return slot;
}

// Whether two plots are the level lines of one Charge & Mass run: a blue mean line and the red
// threshold line drawn right after it, both thin horizontal lines over the same x span.
bool isLevelLine(const ui::Plot& p, int color) {
    return p.kind == ui::PlotKind::Xy && p.count == 2 && p.color == color && p.style == ui::VAL_THIN_LINE &&
           p.yAt(0) == p.yAt(1);
}
bool areLevelLines(const ui::Plot& mean, const ui::Plot& threshold) {
    return isLevelLine(mean, ui::VAL_BLUE) && isLevelLine(threshold, ui::VAL_RED) &&
           mean.xAt(0) == threshold.xAt(0) && mean.xAt(1) == threshold.xAt(1);
}

// Takes the level lines of the window's earlier Charge & Mass runs off its graph.
void deleteLevelLines(int panel) {
    const ui::Panel* p = ui::findPanel(panel);
    if (p == nullptr)
        return;
    const auto control = p->controls.find(PLOTPANEL_GRAPH);
    if (control == p->controls.end())
        return;
    const std::vector<ui::Plot>& plots = control->second.graph.plots;
    std::vector<int> lines;
    for (std::size_t i = 0; i + 1 < plots.size(); ++i)
        if (areLevelLines(plots[i], plots[i + 1])) {
            lines.push_back(plots[i].handle);
            lines.push_back(plots[i + 1].handle);
            ++i;
        }
    for (int handle : lines)
        ui::deleteGraphPlot(panel, PLOTPANEL_GRAPH, handle);
}

} // namespace

void PlotSpectrumZdetCallback(int, int, void*, int panel) {
    if (spectrumWindowOrRefuse() == nullptr)
        return;
    const WaitCursorScope wait;
    gScreenCount = reassign_display();
    const sig::DoubleArray x = gScreenX;
    const sig::FloatArray y = gScreenY;
    const int s = mzTraceStart(gScreenCount, x.data());
    const int n = gScreenCount - s;
    if (n < 1)
        return;
    const double* xs = x.data() + s;
    const ChargeMassResult r = chargeAndMass(
        n, xs, y.data() + s, currentDeconvOptions(ChargeMethod::WellResolved).significanceMultiple);
    // The run's level lines and label replace those of the window's last run.
    deleteLevelLines(panel);
    graphLine(panel, xs[0], r.mean, xs[n - 1], r.mean, ui::VAL_BLUE);
    graphLine(panel, xs[0], r.threshold, xs[n - 1], r.threshold, ui::VAL_RED);
    deleteClusterLabels(panel);
    switch (r.status) {
    case ChargeMassStatus::Answered:
        drawClusterLabel(panel, xs[r.peak], r.top, r.label);
        break;
    case ChargeMassStatus::NoCluster:
        ui::messagePopup("Charge & Mass",
                         "No isotope cluster stands above the noise of the displayed range.");
        break;
    case ChargeMassStatus::NoCharge:
        ui::messagePopup("Charge & Mass", "No charge was found for the tallest peak of the displayed range.");
        break;
    }
}

DeconvOptions currentDeconvOptions(ChargeMethod method) {
    DeconvOptions options;
    options.method = method;
    if (gDeconvThresholdPanel > 0)
        options.significanceMultiple = ui::ctrlDouble(gDeconvThresholdPanel, OPTIONS_THRESHOLD);
    if (gTransformOptionsPanel > 0) {
        options.upperMassLimitKDa = ui::ctrlDouble(gTransformOptionsPanel, TRANSFORM_MAXMASS);
        options.massAccuracyPpm = ui::ctrlDouble(gTransformOptionsPanel, TRANSFORM_ACCURACY);
    }
    return options;
}

void PlotSpectrumDeconvCallback(int, int menuItem, void*, int panel) {
    if (spectrumWindowOrRefuse() == nullptr)
        return;
    const ChargeMethod method = methodOf(menuItem);
    if (method == ChargeMethod::PoorlyResolved)
        askTransformOptions();

    DeconvResult result;
    {
        const WaitCursorScope wait;
        gScreenCount = reassign_display();
        // The run's own references: a redraw during its event processing replaces the screen
        // arrays without freeing what the run reads.
        const sig::DoubleArray x = gScreenX;
        const sig::FloatArray y = gScreenY;
        const int s = mzTraceStart(gScreenCount, x.data());
        const DeconvOptions options = currentDeconvOptions(method);
        // Events are processed once per candidate: nothing may close a window meanwhile.
        const ui::BusyGuard busy;
        PopupSink sink;
        result = deconvoluteTrace(gScreenCount - s, x.data() + s, y.data() + s, options, sink);
    }
    if (ui::findPanel(panel) != nullptr) {
        // The run's labels replace the cluster labels of the window's last run.
        deleteClusterLabels(panel);
        for (const ClusterLabel& label : result.labels)
            drawClusterLabel(panel, label.x, label.y, label.text);
    }
    display_mass_domain(std::move(result.masses), std::move(result.abundances));
}

void PlotSpectrumDeconOptionCallback(int, int, void*, int) {
    const int panel = optionPanel(gDeconvThresholdPanel, OPTIONS);
    if (panel <= 0)
        return;
    ui::setPanelCloseControl(panel, OPTIONS_OKAY);
    ui::installPopup(panel);
}

int CloseOption(int panel, int, int event, void*, int, int) {
    if (event == ui::EVENT_COMMIT)
        ui::removePopup(panel);
    return 0;
}
