#include "deconv/commands/match_commands.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "deconv/averagine.h"
#include "deconv/cluster_fit.h"
#include "deconv/commands/mass_commands.h"
#include "deconv/commands/sequence_panel.h"
#include "deconv/point_index.h"
#include "platform/os/trace.h"
#include "platform/ui/controls.h"
#include "platform/ui/events.h"
#include "platform/ui/graph.h"
#include "platform/ui/panels.h"
#include "platform/ui/popups.h"
#include "program/deconv_state.h"
#include "program/setting_definitions.h"
#include "program/spectrum_slots.h"
#include "spectrum/calibration_law.h"

#include "panels/deconv.h"

namespace {

constexpr int kDarkBlue = 0x000080;

// Whole points of the match tools: bounded, so that a range or a calibration that puts an m/z
// at no point, or at one beyond the integers, gives a point far outside the data.
using deconv_points::nearest;

// The range of the match set-up: m/z 1 and m/z 2 of the range dialog.
double rangeMz(int control) {
    return gMatchRangePanel > 0 ? ui::ctrlDouble(gMatchRangePanel, control) : 0.0;
}

// The charge chosen in the match panel's list (0 when the list is empty).
int matchCharge() {
    if (gMatchPanel <= 0)
        return 0;
    int count = 0;
    ui::getNumListItems(gMatchPanel, WMATCH_CHARGE, count);
    return count > 0 ? ui::ctrlInt(gMatchPanel, WMATCH_CHARGE) : 0;
}

// x of cursor 1 on graph A of the match panel.
double cursorOnCurve() {
    double x = 0.0;
    double y = 0.0;
    if (gMatchPanel > 0)
        ui::getGraphCursor(gMatchPanel, WMATCH_GRAPHA, 1, x, y);
    return x;
}

} // namespace

void display_match(std::span<const double> curve) {
    const SpectrumRecord* record = currentOpenRecord();
    if (record == nullptr || gMatchPanel <= 0)
        return;
    const double mz1 = rangeMz(WMATCHRANGE_MZ1);
    const double mz2 = rangeMz(WMATCHRANGE_MZ2);
    const long long p1 = nearest(One_mass_topt(mz1, *record));
    const long long n = p1 - nearest(One_mass_topt(mz2, *record)) + 1;
    ui::deleteGraphPlot(gMatchPanel, WMATCH_GRAPHA, -1);
    ui::deleteGraphPlot(gMatchPanel, WMATCH_GRAPHB, -1);
    if (n < 1)
        return;
    // The curve has one value per point of the range; a shorter one is drawn as far as it goes.
    const std::size_t shown = std::min(static_cast<std::size_t>(n), curve.size());
    std::vector<double> index(shown);
    for (std::size_t i = 0; i < shown; ++i)
        index[i] = static_cast<double>(i);
    if (shown > 0)
        ui::plotXYCopy(gMatchPanel, WMATCH_GRAPHA, std::span<const double>(index), curve.first(shown),
                       ui::VAL_THIN_LINE, ui::VAL_NO_POINT, ui::VAL_SOLID, kDarkBlue);
    // The samples of the range, from m/z 1 upwards (the point index falls as m/z grows).
    const long long count = static_cast<long long>(record->samples.size());
    std::vector<double> x;
    std::vector<double> y;
    // Only the points of the range that lie in the data: p1 - i from count - 1 down to 0.
    const long long first = std::max(0LL, p1 - (count - 1));
    const long long end = std::min(n, p1 + 1);
    for (long long i = first; i < end; ++i) {
        const long long p = p1 - i;
        x.push_back(One_pt_tomass(static_cast<double>(p), *record));
        y.push_back(record->samples[static_cast<std::size_t>(p)]);
    }
    if (!x.empty())
        ui::plotXYCopy(gMatchPanel, WMATCH_GRAPHB, std::span<const double>(x), std::span<const double>(y),
                       ui::VAL_THIN_LINE, ui::VAL_NO_POINT, ui::VAL_SOLID, ui::VAL_BLACK);
}

void testpeak() {
    SpectrumRecord* record = currentOpenRecord();
    const int z = matchCharge();
    if (record == nullptr || z < 1)
        return;
    auto table = std::make_unique<AveragineTable>();
    if (ReadAveragineTable(*table) != 0)
        return;
    const IsotopeModelOptions options = currentIsotopeModelOptions();
    IsotopeDistribution d{};
    const double mz1 = rangeMz(WMATCHRANGE_MZ1);
    const double k = distrib_calculation(mz1, z, d, 2, *table, options, record->trapVoltage);
    const double shift = k * kSpanIsotopeStep / z;
    const double mz2 = rangeMz(WMATCHRANGE_MZ2) - shift;
    const long long q = nearest(cursorOnCurve()) + nearest(One_mass_topt(mz2, *record));
    const double mzMA = One_pt_tomass(static_cast<double>(q), *record);
    const double k2 = distrib_calculation(mzMA, z, d, 2, *table, options, record->trapVoltage);
    record->thrashRunning = 0;
    record->thrashPlotMode = 1;
    calc_distrib(mzMA - k2 * kSpanIsotopeStep / z, z, 0.0, 0, *table, 1);
    record->thrashPlotMode = 0;
}

void newmatch() {
    const SpectrumRecord* record = currentOpenRecord();
    if (record == nullptr || gMatchRangePanel <= 0)
        return;
    auto table = std::make_unique<AveragineTable>();
    if (ReadAveragineTable(*table) != 0)
        return;
    const int first = ui::ctrlInt(gMatchRangePanel, WMATCHRANGE_FIRSTINDEX);
    const int last = ui::ctrlInt(gMatchRangePanel, WMATCHRANGE_LASTINDEX);
    const double mz1 = rangeMz(WMATCHRANGE_MZ1);
    const double mz2 = rangeMz(WMATCHRANGE_MZ2);
    const int z = matchCharge();
    const int moleculeType = currentIsotopeModelOptions().moleculeType;
    const long long p1 = nearest(One_mass_topt(mz1, *record));
    const long long p2 = nearest(One_mass_topt(mz2, *record));
    // The work array of the range; the match itself goes no further than this set-up.
    const long long size = static_cast<long long>(last) - first + 1;
    if (size < 1 || size > static_cast<long long>(record->samples.size()))
        return;
    const std::vector<double> work(static_cast<std::size_t>(size), 0.0);
    os::trace("newmatch: points %lld to %lld, charge %d, molecule type %d, %zu values\n", p1, p2, z,
              moleculeType, work.size());
}

int NewmatchCallback(int, int control, int event, void*, int, int) {
    if (event != ui::EVENT_COMMIT)
        return 0;
    switch (control) {
    case WMATCH_MATCH:
        newmatch();
        break;
    case WMATCH_TEST:
        testpeak();
        break;
    case WMATCH_CLOSE:
        if (gMatchPanel > 0)
            ui::hidePanel(gMatchPanel);
        break;
    case WMATCH_MASS: {
        SpectrumRecord* record = currentOpenRecord();
        if (record == nullptr) {
            ui::messagePopup(kOperatorError, kNoSpectrumChosen);
            break;
        }
        record->thrashPlotMode = 1;
        Mass(cursorOnCurve(), matchCharge(), *record);
        break;
    }
    default:
        break;
    }
    return 0;
}

int NewokCallback(int panel, int control, int event, void*, int, int) {
    if (event != ui::EVENT_COMMIT)
        return 0;
    if (control == WMATCHRANGE_CANCEL) {
        ui::hidePanel(panel);
        return 0;
    }
    if (control != WMATCHRANGE_OKAY)
        return 0;
    ui::hidePanel(panel);
    const int lowest = ui::ctrlInt(panel, WMATCHRANGE_LOWCHARGE);
    const int highest = ui::ctrlInt(panel, WMATCHRANGE_HIGHCHARGE);
    loadMatchPanels();
    if (gMatchPanel <= 0)
        return 0;
    ui::clearListCtrl(gMatchPanel, WMATCH_CHARGE);
    for (int c = lowest; c <= highest; ++c)
        ui::insertListItem(gMatchPanel, WMATCH_CHARGE, -1, std::to_string(c), ui::Value(c));
    ui::displayPanel(gMatchPanel);
    return 0;
}

void loadMatchPanels() {
    if (gSequencePanel <= 0)
        gSequencePanel = loadSettingPanel(0, "deconv.uir", VIEWTHRASHSEQ);
    if (gMatchPanel <= 0)
        gMatchPanel = loadSettingPanel(0, "deconv.uir", WMATCH);
    if (gMatchRangePanel <= 0)
        gMatchRangePanel = loadSettingPanel(0, "deconv.uir", WMATCHRANGE);
}
