#include "batch/commands/process_macro.h"

#include "formula/commands/formula_calculator_commands.h"
#include "formula/commands/kendrick_commands.h"
#include "formula/commands/quick_calibration_commands.h"
#include "peaks/commands/calibration_panel.h"
#include "peaks/commands/commands.h"
#include "peaks/commands/peak_search_options.h"
#include "peaks/commands/threshold_search_command.h"
#include "transform/commands/commands.h"
#include "windows/plot_menu.h"

#include "program/formula_state.h"
#include "program/peaks_state.h"
#include "program/popup_sink.h"
#include "program/preference_state.h"
#include "program/program_handles.h"
#include "program/setting_definitions.h"
#include "program/spectrum_slots.h"
#include "program/spectrum_state.h"
#include "spectrum/spectrum_record.h"

#include "platform/signal/vector_stats.h"
#include "platform/ui/controls.h"
#include "platform/ui/event_loop.h"
#include "platform/ui/graph.h"
#include "platform/ui/panels.h"
#include "platform/ui/popups.h"
#include "platform/ui/status_codes.h"

#include "panels/Formula Calculator2.h"
#include "panels/plotting.h"
#include "panels/roroziri.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <vector>

namespace {

struct PanelBox {
    int top = 0;
    int left = 0;
    int width = 0;
    int height = 0;
};

PanelBox panelBox(int panel) {
    PanelBox box;
    ui::getPanelTop(panel, box.top);
    ui::getPanelLeft(panel, box.left);
    ui::getPanelWidth(panel, box.width);
    ui::getPanelHeight(panel, box.height);
    return box;
}

// The noise window between graph cursors 1 and 2 of the spectrum window, on the m/z axis;
// empty when a cursor cannot be read.
std::optional<RoadNoiseWindow> cursorWindow(const SpectrumSlot& slot) {
    double mz[2] = {0.0, 0.0};
    for (int cursor = 1; cursor <= 2; ++cursor) {
        double y = 0.0;
        if (ui::getGraphCursor(slot.panel, PLOTPANEL_GRAPH, cursor, mz[cursor - 1], y) != ui::UIE_OK)
            return std::nullopt;
    }
    return RoadNoiseWindow{RoadWindowUnit::Mz, mz[0], mz[1]};
}

bool peakSearchPossible(const SpectrumSlot& slot, const SpectrumRecord& record) {
    const bool domain = record.domain == kDomainFrequency || record.domain == kDomainFrequencyFile ||
                        record.domain == kDomainMassList;
    return domain && slot.xAxisMode == kAxisMz;
}

// Lets the panels repaint (and, with systemEvents, questions be answered) between steps.
void settle(bool systemEvents) {
    ui::processDrawEvents();
    if (systemEvents)
        ui::processSystemEvents();
}

int calibrationTableRows() {
    int rows = 0;
    if (gCalibrationPanel > 0)
        ui::getNumTableRows(gCalibrationPanel, CALIBRATE_TABLE, rows);
    return rows;
}

// The thresholds of the noise of points first..last on the options panel, and the record's
// S/N reference, where the spectrum on show cannot be searched for peaks.
void noiseReferenceOnly(SpectrumRecord& record, const RoadOptions& options, std::size_t first,
                        std::size_t last) {
    const float* noise = record.samples.data() + first;
    const std::size_t n = last - first + 1;
    const double m = sig::mean(noise, n);
    const double s = sig::stdDev(noise, n);
    record.snOverride = 1;
    record.snSigma = s;
    record.snBaseline = m;
    ui::setCtrlVal(gPeakSearchPanel, ANALYZE_FPRELTHRESD, m + options.thresholdSigmas * s);
    ui::setCtrlVal(gPeakSearchPanel, ANALYZE_FPNOISETHRESD,
                   m + options.noiseThresholdShare * options.thresholdSigmas * s);
}

// The Kendrick settings of the peak list (a fresh one: the search loads it anew) and the
// series search settings of the Kendrick panel, the open one or a fresh one.
void readKendrickSettings(RoadOptions& options) {
    options.kendrick = kendrickSettingsOfPanel(gPeakList2Panel);
    RoadQuickCalibrationOptions& quick = options.quickCalibration;
    const bool open = gKendrickPanel > 0;
    const int kendrick = open ? gKendrickPanel : loadSettingPanel(0, "roroziri.uir", KENDRICK);
    if (kendrick > 0) {
        quick.minSeries = ui::ctrlInt(kendrick, KENDRICK_MINSERIES);
        quick.lowMass = ui::ctrlDouble(kendrick, KENDRICK_LOWMASS);
        quick.highMass = ui::ctrlDouble(kendrick, KENDRICK_HIMASS);
    }
    if (!open && kendrick > 0)
        ui::discardPanel(kendrick);
    int decimals = gDecimalsMz;
    ui::getCtrlVal(gPeakSearchPanel, ANALYZE_PRECISIONMZ, decimals);
    quick.mzDecimals = decimals;
}

// The rows of the calibration table as the quick calibration builds them, before any fit:
// each measured m/z that of the search.
std::vector<CalibrationRow> tableBeforeFit(const RoadResult& road) {
    std::vector<CalibrationRow> rows = road.calibrants;
    for (CalibrationRow& row : rows) {
        const auto peak = static_cast<std::size_t>(row.number - 1);
        if (peak < road.peaks.peaks.size())
            row.measured = road.peaks.peaks[peak].mz;
        row.errorPpm = 0.0;
    }
    return rows;
}

// The measured m/z of the first checked series member, which the calibration panel shows.
double firstMemberMz(const RoadResult& road) {
    if (road.seriesPeaks.empty())
        return 0.0;
    const auto peak =
        static_cast<std::size_t>(*std::min_element(road.seriesPeaks.begin(), road.seriesPeaks.end()));
    return peak < road.peaks.peaks.size() ? road.peaks.peaks[peak].mz : 0.0;
}

// The settings of every step of the road, from the panels as each step would find them: the
// peak search's (the peak lists loaded anew), the Kendrick and series search's, and the quick
// calibration's (its mass accuracy 2 ppm on a calibrated spectrum whose table is filled); a
// walking calibration on the calibration panel ends the road before the fit. Whether the
// calibration table is filled.
bool readRoadSettings(const SpectrumRecord& record, RoadOptions& options) {
    if (gPeakListPanel > 0) {
        ui::discardPanel(gPeakListPanel);
        ui::discardPanel(gPeakList2Panel);
    }
    gPeakSearchStartTime = ui::timer();
    loadPeakListPanels();
    options.peakSearch = thresholdSearchOptionsFromSettings();
    readKendrickSettings(options);
    RoadQuickCalibrationOptions& quick = options.quickCalibration;
    const QuickCalibrationSettings calculator = freshQuickCalibrationSettings();
    quick.formula = calculator.formula;
    quick.sortByError = calculator.sortByError;
    quick.upMass = calculator.upMass;
    quick.hitAssignment = calculator.hitAssignment;
    const bool tableFilled = calibrationTableRows() >= 2;
    quick.massAccuracyPpm = tableFilled && record.calApplied != 0 ? 2.0 : kDefaultRoadMassAccuracyPpm;
    if (gCalibrationPanel > 0 && ui::ctrlInt(gCalibrationPanel, CALIBRATE_WALKING) != 0)
        options.end = RoadEnd::BeforeFit;
    return tableFilled;
}

// What the road's questions decided: the single-peak candidates are listed, and the road went
// on to assign the series and calibrate.
struct RoadAnswers {
    bool listCandidates = false;
    bool assign = false;
};

// The road up to the candidate search of the quick calibration; its questions are asked there,
// in their order, and the road goes on when they are answered so.
RoadAnswers runRoadWithQuestions(SpectrumRecord& record, RoadOptions& options, bool tableFilled,
                                 RoadResult& road, ReportSink& sink) {
    RoadAnswers answers;
    const RoadQuickCalibrationOptions& quick = options.quickCalibration;
    const RoadEnd end = options.end;
    options.end = RoadEnd::BeforeAssignment;
    road = runProcessRoad(record, options, sink);
    const bool searched =
        road.failedStep == RoadStep::None || (road.failedStep == RoadStep::QuickCalibration &&
                                              road.candidatePosition < 0 && road.candidateMz > 0.0);
    if (!searched)
        return answers;
    options.end = end;
    answers.listCandidates = singlePeakToleranceAccepted(road.candidateMz, quick.massAccuracyPpm);
    bool assign = !road.candidates.empty() && road.failedStep == RoadStep::None;
    if (tableFilled && ui::confirmPopup("This action will remove all current values from calibration table.",
                                        "Press Yes to continue and remove all values.") == 0)
        assign = false;
    if (assign && answers.listCandidates)
        assign = singlePeakToleranceAccepted(road.candidateMz, quick.massAccuracyPpm);
    else
        assign = false;
    if (assign)
        resumeProcessRoad(record, options, road, sink);
    answers.assign = assign;
    return answers;
}

// The thresholds as the options panel and the search settings hold them, and the peaks in the
// peak list; false when no peak list is on show.
bool showThresholdsAndPeaks(SpectrumRecord& record, const RoadResult& road) {
    ui::setCtrlVal(gPeakSearchPanel, ANALYZE_FPRELTHRESD, road.peakThreshold);
    ui::setCtrlVal(gPeakSearchPanel, ANALYZE_FPNOISETHRESD, road.noiseThreshold);
    gPeakRelThreshold = static_cast<float>(road.peakThreshold);
    gPeakNoiseThreshold = static_cast<float>(road.noiseThreshold);
    ui::getCtrlVal(gPeakSearchPanel, ANALYZE_FPSTART, record.pickStartMz);
    ui::getCtrlVal(gPeakSearchPanel, ANALYZE_FPEND, record.pickEndMz);
    listThresholdPeaks(record, road.peaks, gPeakListPanel, gPeakList2Panel);
    finishPeakList(record, false);
    return gPeakList2Panel > 0 && record.peakCount > 0;
}

// The Kendrick panel with the analysis and the most abundant series checked (in the quick
// calibration's mass window when it is on); false where the road ended before the series.
bool showKendrickSeries(SpectrumRecord& record, const RoadResult& road,
                        const RoadQuickCalibrationOptions& quick) {
    if (road.failedStep == RoadStep::Kendrick)
        return false;
    gMaxDbe = 0;
    showKendrickAnalysis(record, road.kendrickSeries, 1);
    if (gKendrickPanel <= 0 || gPeakList2Panel <= 0)
        return false;
    double low = quick.lowMass;
    double high = quick.highMass;
    const bool windowOn = kendrickMassWindowOn(low, high);
    if (!windowOn)
        low = high = -1.0;
    showKendrickAbundSeries(gKendrickPanel, road.series, windowOn, low, high, false);
    return road.failedStep != RoadStep::Series;
}

// The single-peak calculator on the series' first member, with its candidates; false when it
// did not open.
bool showSinglePeakCalculator(const RoadResult& road, const RoadQuickCalibrationOptions& quick,
                              bool listCandidates) {
    const int single = openQuickCalibrationCalculator(gKendrickPanel);
    if (single <= 0)
        return false;
    ui::setCtrlVal(single, MOLECALUNO_MASS_ACCURACY, quick.massAccuracyPpm);
    if (listCandidates) {
        listSinglePeakCandidates(road.candidates);
        // The line shown selected is the candidate the road calibrates on: the one the search
        // scores best, whatever order the list is shown in.
        selectCandidateLine(road.candidatePosition);
    }
    if (gFormulaSinglePanel == single)
        ui::displayPanel(single);
    return true;
}

// The calibration table of the series, the fit and the new law (or the walking calibration of
// the calibration panel); false when nothing is left to apply.
bool showSeriesFit(SpectrumRecord& record, const RoadOptions& options, const RoadResult& road) {
    showSeriesCalibration(record, road.theoreticalBase, tableBeforeFit(road), firstMemberMz(road));
    settle(false);
    ui::setCtrlDimmed(gCalibrationPanel, CALIBRATE_APPLY, true);
    if (options.end == RoadEnd::BeforeFit) {
        calculateCalibration(gCalibrationPanel);
    } else {
        record.calibrantCount = static_cast<std::int64_t>(road.calibrants.size());
        enableRecalButtons(false);
        if (road.failedStep == RoadStep::Fit)
            return false;
        showTwoTermFit(gCalibrationPanel, road.calA, road.calB, record.trapVoltage);
    }
    bool applyDimmed = true;
    ui::getCtrlDimmed(gCalibrationPanel, CALIBRATE_APPLY, applyDimmed);
    return !applyDimmed;
}

// Applies the new calibration, the Kendrick panel's place kept with the spectrum, and brings
// the peak list and the Kendrick panel to the front.
void applyMacroCalibration() {
    settle(false);
    ui::setWaitCursor(true);
    if (gKendrickPanel >= 0) {
        if (SpectrumSlot* now = currentSpectrumSlot()) {
            SpectrumRecord& current = commandRecord(*now);
            ui::getPanelTop(gKendrickPanel, current.kendrickPanelTop);
            ui::getPanelLeft(gKendrickPanel, current.kendrickPanelLeft);
        }
    }
    ApplyCalibration(gCalibrationPanel, 0, 1);
    ui::setWaitCursor(false);
    settle(true);
    if (gPeakList2Panel > 0)
        ui::displayPanel(gPeakList2Panel);
    if (gKendrickPanel > 0)
        ui::displayPanel(gKendrickPanel);
}

} // namespace

void ProcessMacroCallback(int /*menuBar*/, int /*menuItem*/, void* callbackData, int panel) {
    const PanelBox main = panelBox(panel);
    SpectrumSlot* slot = currentSlotOrRefuse();
    if (slot == nullptr)
        return;
    if (slot->panel <= 0) {
        ui::messagePopup(kOperatorError, kNoSpectrumChosen);
        return;
    }
    const ui::BusyGuard busy;
    SpectrumRecord& record = commandRecord(*slot);

    // A transient is transformed by the Process command first (the absorption-mode pipeline
    // while phasing), which shows the spectrum and places the cursors the noise window is
    // read from; it reports its own refusals.
    if (record.domain == kDomainTransient) {
        processCommand(callbackData, panel);
        if (record.domain == kDomainTransient)
            return;
    }

    PopupSink sink;
    RoadOptions options;
    const std::optional<RoadNoiseWindow> cursors = cursorWindow(*slot);
    if (!cursors) {
        ui::messagePopup(kNoiseWindowTitle, kNoiseWindowText);
        return;
    }
    options.noiseWindow = *cursors;
    std::size_t first = 0;
    std::size_t last = 0;
    if (!roadNoiseWindowPoints(record, options.noiseWindow, first, last)) {
        // The road stops at the noise window with its message, before it changes anything.
        runProcessRoad(record, options, sink);
        return;
    }
    zoomIn(callbackData == nullptr);

    peakSearchOptionsCommand();
    if (!peakSearchPossible(*slot, record)) {
        noiseReferenceOnly(record, options, first, last);
        return;
    }
    if (takeFindPeaksSettings(gPeakSearchPanel) != 0)
        return;

    const bool tableFilled = readRoadSettings(record, options);
    RoadResult road;
    const RoadAnswers answers = runRoadWithQuestions(record, options, tableFilled, road, sink);
    if (!showThresholdsAndPeaks(record, road))
        return;
    ui::setPanelPos(gPeakList2Panel, main.top, main.left + main.width + kMacroPanelGap);
    ui::setPanelPos(gCalibrationPanel, main.top + main.height + kMacroPanelGap, main.left);
    settle(true);

    const RoadQuickCalibrationOptions& quick = options.quickCalibration;
    if (!showKendrickSeries(record, road, quick) ||
        !showSinglePeakCalculator(road, quick, answers.listCandidates))
        return;
    if (!answers.assign || road.failedStep == RoadStep::QuickCalibration)
        return;
    if (showSeriesFit(record, options, road))
        applyMacroCalibration();
}
