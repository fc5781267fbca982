/*
 * Turns a stretch of the current spectrum into the charge and masses of one isotope cluster and
 * shows them on the cluster result panel. A command passes the cursor range to Mass, which reads
 * the averagine table, runs the determination and then either reports the answer or clears the
 * panel and says why there is none. A record whose thrashPlotMode is 1 takes a second route, where
 * the peak comes from the match panel and calc_distrib makes the fit. That mode, the global panel
 * handles and gFittedPattern are shared state, so the order in which they are changed matters.
 */
#include "deconv/commands/mass_commands.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <span>
#include <string>

#include "deconv/cluster_fit.h"
#include "deconv/commands/sequence_panel.h"
#include "deconv/fragment_tables.h"
#include "deconv/mass_determination.h"
#include "deconv/thrash.h"
#include "platform/os/folders.h"
#include "platform/os/trace.h"
#include "platform/ui/controls.h"
#include "platform/ui/events.h"
#include "platform/ui/graph.h"
#include "platform/ui/model.h"
#include "platform/ui/panels.h"
#include "platform/ui/popups.h"
#include "program/deconv_state.h"
#include "program/setting_definitions.h"
#include "program/spectrum_slots.h"
#include "program/spectrum_state.h"
#include "spectrum/calibration_law.h"

#include "panels/deconv.h"
#include "panels/plotting.h"

namespace {

constexpr int kDarkGreen = 0x008000;

// "%f" gives six decimals, so 1234.5 becomes "1234.500000". The buffer bounds the text: a value
// needing more than 63 characters is cut short, not overrun.
std::string formatReal(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

// The record whose polarity the model's look-up reads: the current window's.
double currentTrapVoltage() {
    const SpectrumRecord* record = currentOpenRecord();
    return record != nullptr ? record->trapVoltage : 0.0;
}

void setText(int control, const std::string& text) {
    ui::setCtrlVal(gClusterResultPanel, control, text);
}

// The observed cluster as a thin red line and the fitted peaks as solid squares, the
// monoisotopic one black and the others dark green, on the cleared graph; the panel is shown.
void drawFittedPattern(int panel, int graph, const FittedPattern& fit) {
    // A handle of 0 or less means that the panel was not loaded, and nothing is drawn then.
    if (panel <= 0)
        return;
    ui::deleteGraphPlot(panel, graph, -1);
    ui::displayPanel(panel);
    if (!fit.observedMz.empty())
        ui::plotXYCopy(panel, graph, std::span<const double>(fit.observedMz),
                       std::span<const double>(fit.observedValue), ui::VAL_THIN_LINE, ui::VAL_NO_POINT,
                       ui::VAL_SOLID, ui::VAL_RED);
    for (std::size_t i = 0; i < fit.peaks.size(); ++i) {
        const double x = fit.peaks[i].first;
        const double y = fit.peaks[i].second;
        ui::plotXYCopy(panel, graph, std::span<const double>(&x, 1), std::span<const double>(&y, 1),
                       ui::VAL_SCATTER, ui::VAL_SOLID_SQUARE, ui::VAL_SOLID,
                       i == 0 ? ui::VAL_BLACK : kDarkGreen);
    }
}

void drawFittedPattern(const FittedPattern& fit) {
    drawFittedPattern(gClusterResultPanel, VIEWCLUSTER_GRAPH, fit);
}

void dimAssignment(bool dimmed) {
    for (int control : {VIEWCLUSTER_ASSIGNMENT, VIEWCLUSTER_THEORMASS, VIEWCLUSTER_MASSERROR})
        ui::setCtrlDimmed(gClusterResultPanel, control, dimmed);
}

// The assignment texts of the cluster (monoMz, z): with a loaded sequence every entry of the
// fragment assignment writes the same three controls (the last one stays), "Assignment: None"
// without one; without a sequence "Assignment: N/A".
void showAssignment(double monoMz, int z) {
    // Both conditions are needed: the flag tells that a sequence was chosen, and the tables must
    // hold the fragments that assign_thrash searches.
    if (gSequenceLoaded == 0 || !gFragmentTables.loaded) {
        setText(VIEWCLUSTER_ASSIGNMENT, "Assignment: N/A");
        setText(VIEWCLUSTER_MASSERROR, "Mass error: N/A");
        return;
    }
    const std::vector<FragmentAssignment> entries =
        assign_thrash(monoMz, z, currentTrapVoltage(), gFragmentTables, currentAssignmentOptions());
    if (entries.empty()) {
        setText(VIEWCLUSTER_ASSIGNMENT, "Assignment: None");
        setText(VIEWCLUSTER_MASSERROR, "Mass error: N/A");
        dimAssignment(true);
        return;
    }
    for (const FragmentAssignment& e : entries) {
        // Entries of ion type 8 write nothing. With entries of types 1, 2 and 8 in that order, the
        // texts of the second one stay on the panel.
        if (e.ionType == 8)
            continue;
        setText(VIEWCLUSTER_ASSIGNMENT, assignmentText(e));
        setText(VIEWCLUSTER_THEORMASS, "Theoretical mass: " + formatReal(e.theoreticalMass));
        setText(VIEWCLUSTER_MASSERROR, "Mass error: " + formatReal(e.massError));
        dimAssignment(false);
    }
}

// Steps 11 to 16 of a determination: the cluster whose most abundant peak is at mzMA, fitted
// and drawn, its masses, assignment and reliability (percent) on the cluster result panel.
void reportCluster(double mzMA, int z, const AveragineTable& table, double reliabilityPercent) {
    // Works back from the most abundant peak to the monoisotopic one. With charge 2 and a most
    // abundant isotope index of 3, the monoisotopic m/z lies 3 / 2 = 1.5 isotope steps below mzMA.
    // The neutral mass is then twice that m/z less two protons, and the most abundant mass is 3
    // whole steps above it. The charge divides and must not be 0.
    const SpectrumRecord* current = currentOpenRecord();
    IsotopeDistribution d{};
    MassDeterminationResult answer;
    answer.charge = z;
    answer.mostAbundant =
        static_cast<int>(std::trunc(distrib_calculation(mzMA, z, d, 2, table, currentIsotopeModelOptions(),
                                                        current != nullptr ? current->trapVoltage : 0.0)));
    answer.mostAbundantMz = mzMA;
    answer.monoMz = mzMA - answer.mostAbundant * kMassIsotopeStep / z;
    // Called for its side effects, as the returned size is not used: it stores the pattern in
    // gFittedPattern and, with plot 1, draws it. Where it draws depends on the current record's
    // thrashPlotMode, which massAtMatchCursor has set to 0 beforehand.
    calc_distrib(answer.monoMz, z, 0.0, 0, table, 1);
    answer.monoMass = z * answer.monoMz - z * kClusterProtonMass;
    answer.mostAbundantMass = answer.monoMass + answer.mostAbundant * kMassIsotopeStep;
    answer.reliability = reliabilityPercent;
    if (gClusterResultPanel <= 0)
        return;
    showAssignment(answer.monoMz, z);
    showClusterAnswer(answer);
}

// A run that cannot answer leaves no earlier cluster's answer on the result panel.
void clearClusterAnswer() {
    // Empties the graph and the texts but leaves the panel shown or hidden as it was.
    if (gClusterResultPanel <= 0)
        return;
    ui::deleteGraphPlot(gClusterResultPanel, VIEWCLUSTER_GRAPH, -1);
    for (int control : {VIEWCLUSTER_CHARGE, VIEWCLUSTER_MONOMZ, VIEWCLUSTER_MAMZ, VIEWCLUSTER_MONOMASS,
                        VIEWCLUSTER_MAMASS, VIEWCLUSTER_RL, VIEWCLUSTER_ASSIGNMENT, VIEWCLUSTER_MASSERROR,
                        VIEWCLUSTER_THEORMASS, VIEWCLUSTER_CAUTION})
        setText(control, "");
}

// Why a determination gives no charge and mass; empty when it answers.
std::string refusalText(const MassDeterminationResult& r) {
    // Callers take an empty text to mean that there is an answer, so a new failing status needs
    // its own case here; under the default it would be reported as a result.
    switch (r.status) {
    case MassStatus::NoCharge:
        return "No charge was found for the cluster between the cursors.";
    case MassStatus::EmptyRange:
        return "The range between the cursors holds no data point to search.";
    case MassStatus::NoCluster:
        return "No isotope cluster stands above the noise between the cursors.";
    default:
        return {};
    }
}

// The second path of Mass, from the match panel: the most abundant peak lies cursorIndex
// points above the point of m/z 2 of the match range (moved down by the most abundant isotope
// of m/z 1); the figure of merit is taken as 15.
int massAtMatchCursor(double cursorIndex, int z, const SpectrumRecord& record) {
    // The mode goes back to 0 before the guard and before reportCluster. That way a refused call
    // does not leave the match mode on, and calc_distrib, which reads the mode again, draws on the
    // cluster result panel and spaces the peaks by kFitIsotopeStep.
    if (SpectrumRecord* current = currentOpenRecord())
        current->thrashPlotMode = 0;
    // The charge divides the isotope step below, so values under 1 are turned away together with a
    // match range panel that is not loaded.
    if (z < 1 || gMatchRangePanel <= 0)
        return 0;
    const double mz1 = ui::ctrlDouble(gMatchRangePanel, WMATCHRANGE_MZ1);
    const double mz2 = ui::ctrlDouble(gMatchRangePanel, WMATCHRANGE_MZ2);
    IsotopeDistribution d{};
    const double k = distrib_calculation(mz1, z, d, 2, gAveragineTable, currentIsotopeModelOptions(),
                                         currentTrapVoltage());
    // The cursor index is rounded first, and the sum is then cut to a whole point. An index of
    // 12.4 and a range start at point 5000.7 give 12 + 5000.7 = 5012.7, hence point 5012, which is
    // converted back to m/z.
    const double point = std::trunc(static_cast<double>(std::llround(cursorIndex)) +
                                    One_mass_topt(mz2 - std::trunc(k) * kSpanIsotopeStep / z, record));
    const double mzMA = One_pt_tomass(point, record);
    constexpr double kCursorFigureOfMerit = 15.0;
    reportCluster(mzMA, z, gAveragineTable, 100.0 * convert_FOM_to_RL(kCursorFigureOfMerit, z));
    return 0;
}

} // namespace

std::string reliabilityText(double reliability) {
    return reliabilityValueText(reliability);
}

// The three cautions are tested independently, so they can appear together, each starting on a new
// line. The text is empty when none applies, which also wipes an earlier caution from the panel.
std::string massCautionText(const MassDeterminationResult& r) {
    std::string text;
    auto line = [&text](const std::string& caution) { text += (text.empty() ? "" : "\n") + caution; };
    if (r.chargeMayExceedMaximum())
        line("Caution: the charge may exceed Maximum Charge (" + std::to_string(r.maxCharge) +
             ").\nRaise Maximum Charge in Analyze > Spectrum Properties... and determine the mass again.");
    if (r.otherChargeFitsBetter())
        line("Caution: the cluster fits charge " + std::to_string(r.betterCharge) +
             " better (monoisotopic mass " + formatReal(r.betterMonoMass) + ").");
    // Rounding matters here: a limit of 0.29 times 100 is slightly below 29 in floating point, and
    // a plain cast would print 28%.
    if (r.unreliable)
        line("Caution: the fit is not reliable (RL below " +
             std::to_string(static_cast<int>(std::lround(100.0 * kMassMinReliability))) + "%).");
    return text;
}

// Fills in the texts before displaying the panel. The number after the most abundant mass is the
// isotope index, so " - 3" means three isotope steps above the monoisotopic mass. The assignment
// texts are not touched here; showAssignment writes them.
void showClusterAnswer(const MassDeterminationResult& r) {
    if (gClusterResultPanel <= 0)
        return;
    setText(VIEWCLUSTER_CHARGE, "Charge: " + std::to_string(r.charge));
    setText(VIEWCLUSTER_MONOMZ, "Monoisotopic M/Z: " + formatReal(r.monoMz));
    setText(VIEWCLUSTER_MAMZ, "Most abundant M/Z: " + formatReal(r.mostAbundantMz));
    setText(VIEWCLUSTER_MONOMASS, "Monoisotopic mass: " + formatReal(r.monoMass));
    setText(VIEWCLUSTER_MAMASS,
            "Most abundant mass: " + formatReal(r.mostAbundantMass) + " - " + std::to_string(r.mostAbundant));
    ui::setCtrlVal(gClusterResultPanel, VIEWCLUSTER_NUMBER, 1);
    setText(VIEWCLUSTER_RL, reliabilityText(r.reliability));
    setText(VIEWCLUSTER_CAUTION, massCautionText(r));
    ui::displayPanel(gClusterResultPanel);
}

// A program run from its build tree reads the table in the source data folder, and an installed
// one finds it relative to its own folder.
std::string averagineTablePath() {
    const std::string program = os::programFolder();
    if (os::isBuildTree(program))
        return std::string(QV_SOURCE_DATA_DIR) + "/" + kAveragineFileName;
    return program + "/" + QV_INSTALLED_DATA_FROM_PROGRAM + "/" + kAveragineFileName;
}

// Returns 0 once the table is read. On failure it shows a message that tells a file that cannot be
// opened from one that cannot be used, raises gThrashStop and returns -1, so callers need no
// message of their own.
int ReadAveragineTable(AveragineTable& table) {
    const AveragineReadResult read = readAveragineTableFile(averagineTablePath(), table);
    if (read.status == AveragineReadStatus::Read)
        return 0;
    if (read.status == AveragineReadStatus::CannotOpen)
        ui::messagePopup("Can't find file", "The file averagine_lookup2.txt could not be found. This file is "
                                            "required to do THRASH calculations.");
    else
        ui::messagePopup("Can't read file", "The file averagine_lookup2.txt is not an averagine table (" +
                                                read.reason +
                                                "). This file is required to do THRASH calculations.");
    gThrashStop = 1;
    return -1;
}

// Reads the controls afresh at each call, so a change on the panel counts from the next run. It
// also writes: the shift control is set to 0, in step with the mixtureShift of 0 returned. Without
// a loaded panel the other options keep their defaults.
IsotopeModelOptions currentIsotopeModelOptions() {
    IsotopeModelOptions options;
    if (gSpecPropsPanel > 0) {
        ui::setCtrlVal(gSpecPropsPanel, VIEWPROPS_SHIFT, 0);
        options.mixtureOn = ui::ctrlInt(gSpecPropsPanel, VIEWPROPS_MIXTURE);
        options.moleculeType = ui::ctrlInt(gSpecPropsPanel, VIEWPROPS_MOLECULE);
        options.maxCharge = ui::ctrlInt(gSpecPropsPanel, VIEWPROPS_MAXCHARGE);
        options.mixtureRatio = ui::ctrlDouble(gSpecPropsPanel, VIEWPROPS_RATIO);
        options.mixtureOffset = ui::ctrlDouble(gSpecPropsPanel, VIEWPROPS_OFFSET);
    }
    options.mixtureShift = 0;
    return options;
}

// Fits the pattern for a given monoisotopic m/z and charge, keeps its peaks in gFittedPattern and
// returns its size, or 0 when no record is current. The record's thrashPlotMode picks the
// destination: 1 is the match panel, 2 a new result row without drawing, and otherwise the cluster
// result panel. The plot argument matters only where something can be drawn.
int calc_distrib(double monoMz, int charge, double baseline, int source, const AveragineTable& table,
                 int plot) {
    SpectrumRecord* record = currentOpenRecord();
    if (record == nullptr)
        return 0;
    // The mass-determination display spaces the fitted peaks by the fit's isotope step; the
    // match panel and the stored pattern of the table by the span step.
    const int mode = record->thrashPlotMode;
    const SpectrumRecord copy = *record;
    const FittedPattern fit =
        fitClusterPattern(monoMz, charge, baseline, source, table, currentIsotopeModelOptions(),
                          copy.trapVoltage, copy, mode == 0 ? kFitIsotopeStep : kSpanIsotopeStep);
    gFittedPattern = fit.peaks;
    if (mode == 1) {
        if (plot == 1)
            drawFittedPattern(gMatchPanel, WMATCH_GRAPHB, fit);
    } else if (mode == 2) {
        // The pattern goes into a new row of the result list.
        ThrashResult result;
        // Copies no more peaks than the row's pattern has room for.
        const std::size_t pairs = std::min(fit.peaks.size(), result.pattern.size());
        std::copy_n(fit.peaks.begin(), pairs, result.pattern.begin());
        result.patternSize = fit.size;
        result.charge = charge;
        result.monoMz = monoMz;
        result.mostAbundant = fit.mostAbundant;
        gThrashResults.push_back(result);
        gThrashResultCount = static_cast<int>(gThrashResults.size());
        // Mode 2 lasts for one call: the next fit draws again unless the mode is set anew.
        record->thrashPlotMode = 0;
    } else if (plot == 1) {
        drawFittedPattern(fit);
    }
    return fit.size;
}

// Returns 0 on every path, so the outcome is seen only on the panel, in a message or in shared
// state. The table comes first because both routes need it. In mode 1 the arguments change
// meaning: lowMz is the cursor index and highMz the charge, so Mass(120, 3, record) means point
// 120 at charge 3.
int Mass(double lowMz, double highMz, const SpectrumRecord& record) {
    if (ReadAveragineTable(gAveragineTable) != 0) {
        if (SpectrumRecord* current = currentOpenRecord())
            current->thrashPlotMode = 0;
        return 0;
    }
    if (record.thrashPlotMode == 1)
        return massAtMatchCursor(lowMz, static_cast<int>(highMz), record);
    const IsotopeModelOptions options = currentIsotopeModelOptions();
    const MassDeterminationResult r =
        determineMass(lowMz, highMz, record, gAveragineTable, options, currentTrapVoltage());
    os::trace("roundcharge: %i\n", r.charge);
    if (r.status == MassStatus::NoCharge || r.status == MassStatus::EmptyRange) {
        clearClusterAnswer();
        ui::messagePopup("Mass Determination", refusalText(r));
        return 0;
    }
    for (std::size_t c2 = 0; c2 < r.distribution.size(); ++c2)
        os::trace("distrib[c2]: %f\n", r.distribution[c2]);
    os::trace("start: %f end: %f\n", r.startMz, r.endMz);
    os::trace("max_index: %i\n", r.bestIndex);
    // NoCluster is refused here, after the traces have been written, and the stored pattern is
    // emptied along with the panel so that no earlier fit remains.
    if (const std::string refusal = refusalText(r); !refusal.empty()) {
        gFittedPattern.clear();
        clearClusterAnswer();
        ui::messagePopup("Mass Determination", refusal);
        return 0;
    }

    // The fit of calc_distrib, made on the run's record, drawn on the cluster result panel.
    gFittedPattern = r.fit.peaks;
    drawFittedPattern(r.fit);
    if (gClusterResultPanel <= 0)
        return 0;
    showAssignment(r.monoMz, r.charge);
    showClusterAnswer(r);
    return 0;
}

void massDeterminationCommand() {
    SpectrumSlot* slot = currentSlotOrRefuse();
    if (slot == nullptr)
        return;
    double x1 = 0.0;
    double x2 = 0.0;
    double y = 0.0;
    ui::getGraphCursor(slot->panel, PLOTPANEL_GRAPH, 1, x1, y);
    ui::getGraphCursor(slot->panel, PLOTPANEL_GRAPH, 2, x2, y);
    const SpectrumRecord record = commandRecord(*slot);
    const WaitCursorScope wait;
    // The two cursors may stand in either order: at 905.2 and 903.8 the call still receives 903.8
    // as the low end and 905.2 as the high end.
    Mass(std::min(x1, x2), std::max(x1, x2), record);
}

void loadMassDeterminationPanels() {
    // A positive handle means the panel is already loaded, so a repeated call neither loads it
    // twice nor loses the user's settings.
    if (gSpecPropsPanel <= 0)
        gSpecPropsPanel = loadSettingPanel(0, "deconv.uir", VIEWPROPS);
    if (gClusterResultPanel <= 0) {
        gClusterResultPanel = loadSettingPanel(0, "deconv.uir", VIEWCLUSTER);
        if (gClusterResultPanel > 0)
            ui::setPanelCloseControl(gClusterResultPanel, VIEWCLUSTER_CLOSE);
    }
}

void spectrumPropertiesCommand() {
    // Tries the load again if the panel has no handle yet, and gives up quietly if that fails too.
    if (gSpecPropsPanel <= 0)
        gSpecPropsPanel = loadSettingPanel(0, "deconv.uir", VIEWPROPS);
    if (gSpecPropsPanel <= 0)
        return;
    ui::setPanelCloseControl(gSpecPropsPanel, VIEWPROPS_OKAY);
    ui::installPopup(gSpecPropsPanel);
}

// OK has nothing to copy, since currentIsotopeModelOptions reads the controls themselves. The
// handle stays in use after the popup is removed.
int SpecPropsCallback(int panel, int, int event, void*, int, int) {
    if (event == ui::EVENT_COMMIT)
        ui::removePopup(panel);
    return 0;
}

// Previous and Next are hidden along with the panel because showClusterAnswer displays it without
// setting them; otherwise a later single answer would appear with both buttons.
void closeClusterResultPanel() {
    if (gClusterResultPanel <= 0)
        return;
    ui::setCtrlVisible(gClusterResultPanel, VIEWCLUSTER_PREVIOUS, false);
    ui::setCtrlVisible(gClusterResultPanel, VIEWCLUSTER_NEXT, false);
    ui::hidePanel(gClusterResultPanel);
}

int ClusterResultCallback(int, int, int event, void*, int, int) {
    if (event == ui::EVENT_COMMIT)
        closeClusterResultPanel();
    return 0;
}
