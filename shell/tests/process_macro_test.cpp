// The processing macro through the program's own callbacks: from a noise window between the
// cursors to an applied calibration from the most abundant CH2 series.
#include "batch/tests/road_test_support.h"
#include "program_test_env.h"

#include "batch/commands/process_macro.h"
#include "batch/process_road.h"
#include "formula/commands/formula_calculator_commands.h"
#include "formula/commands/formula_calculator_panels.h"
#include "formula/commands/hit_assignment_commands.h"
#include "peaks/commands/calibration_table.h"
#include "peaks/tests/peaks_test_support.h"
#include "program/peaks_state.h"
#include "program/spectrum_state.h"
#include "spectrum/calibration_law.h"
#include "spectrum/dat_reader.h"
#include "windows/spectrum_window.h"

#include "platform/signal/vector_stats.h"
#include "platform/ui/ui.h"

#include "panels/Formula Calculator2.h"
#include "panels/plotting.h"
#include "panels/roroziri.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using road_test::anionMz;
constexpr int kPoints = road_test::kSeriesPoints;

// Deprotonated CHO ions of a negative-mode spectrum, their masses computed here from the
// monoisotopic masses rather than the program's element table.
struct ChoIon {
    int carbons = 0;
    int hydrogens = 0; // of the ion
    int oxygens = 0;
    int carbon13 = 0; // 0 the monoisotopic ion, 1 its partner with one 13C
    double mz = 0.0;
    double amplitude = 0.0; // of its tone in the transient
};

double choIonMz(int carbons, int hydrogens, int oxygens, int carbon13) {
    constexpr double kH = 1.00782503207;
    constexpr double kO = 15.99491461956;
    constexpr double kElectron = 0.00054857990946;
    constexpr double kC13Shift = 1.0033548378;
    return 12.0 * carbons + kH * hydrogens + kO * oxygens + kElectron + kC13Shift * carbon13;
}

// [M-H]- of CnH(2n+2-2 DBE)O4 for DBE 4 to 7 up to m/z 700, each with its 13C partner at the
// natural share of one 13C among n carbons (1.07 % against 98.93 % per carbon). DBE 4 to 6 start
// at m/z 200; the most abundant series, DBE 7, starts at C26 (m/z 415.285), where, read 2 ppm
// high, a near-isobar (C25H40NOS with one 13C, 3.8 ppm above it) lies nearer in error than the
// ion itself. No ion falls within m/z 438 to 467: the
// macro takes its noise window at m/z 445 to 460.
std::vector<ChoIon> choSeries() {
    struct Series {
        int dbe;
        int firstCarbons;
        double weight;
    };
    const Series series[] = {{4, 8, 0.7}, {5, 8, 0.6}, {6, 8, 0.4}, {7, 26, 2.5}};
    std::vector<ChoIon> ions;
    for (const Series& s : series) {
        for (int n = s.firstCarbons; n <= 50; ++n) {
            const int h = 2 * n + 2 - 2 * s.dbe - 1;
            const double mz = choIonMz(n, h, 4, 0);
            if (mz < 200.0 || mz + 1.0034 > 700.0 || (mz > 438.0 && mz < 467.0))
                continue;
            const double envelope = 0.2 + 0.8 * std::exp(-std::pow((mz - 400.0) / 150.0, 2));
            const double amplitude = s.weight * envelope;
            ions.push_back({n, h, 4, 0, mz, amplitude});
            ions.push_back({n, h, 4, 1, choIonMz(n, h, 4, 1), amplitude * n * 1.07 / 98.93});
        }
    }
    return ions;
}

// The two-term law m = A/f + B|V|/f^2 inverted: the frequency of m/z.
double lawFrequency(double a, double b, double v, double mz) {
    return (a + std::sqrt(a * a + 4.0 * mz * std::fabs(v) * b)) / (2.0 * mz);
}

// A DAT transient of the ions: one tone per ion at the frequency the law with the default terms
// gives its true m/z, sampled at twice the bandwidth, over normal noise of deviation 0.4. The
// header's terms are those scaled by 1 + offPpm / 1e6, so every m/z the file's law gives is
// offPpm too high.
void writeChoTransient(const std::string& path, const std::vector<ChoIon>& ions, double offPpm) {
    constexpr int kSamples = 1 << 20;
    constexpr double kBandwidth = 300000.0;
    constexpr double kTrap = -1.0;
    std::vector<double> x(kSamples, 0.0);
    peaks_test::NormalSource noise(11);
    for (double& v : x)
        v = 0.4 * noise.next();
    for (const ChoIon& ion : ions) {
        const double f = lawFrequency(kDefaultCalA, kDefaultCalB, kTrap, ion.mz);
        const double step = 2.0 * M_PI * f / (2.0 * kBandwidth);
        const std::complex<double> turn(std::cos(step), std::sin(step));
        std::complex<double> z(1.0, 0.0);
        for (int i = 0; i < kSamples; ++i) {
            if (i % 4096 == 0) // the phasor taken afresh, so rounding does not add up
                z = std::polar(1.0, step * i);
            x[static_cast<std::size_t>(i)] += ion.amplitude * z.real();
            z *= turn;
        }
    }
    const double scale = 1.0 + offPpm * 1e-6;
    char header[512];
    std::snprintf(header, sizeof header,
                  "Trevalon Data File v4.00\r\nData Points: %d\r\nStorage Type: float\r\n"
                  "Bandwidth: %.1f\r\nTrap Voltage: %.1f\r\nSource Coeff0: %.17g\r\n"
                  "Source Coeff1: %.17g\r\nData:\r\n",
                  kSamples, kBandwidth, kTrap, kDefaultCalA * scale, kDefaultCalB * scale);
    std::string text = header;
    std::vector<float> samples(x.begin(), x.end());
    text.append(reinterpret_cast<const char*>(samples.data()), samples.size() * sizeof(float));
    program_test::writeText(path, text);
}

// Errors, ppm, of the picked peaks nearest each ion (within 10 ppm), against the true m/z;
// unmatched counts the ions without a peak there.
std::vector<double> peakErrorsPpm(const SpectrumRecord& r, const std::vector<ChoIon>& ions, int& unmatched) {
    std::vector<double> errors;
    unmatched = 0;
    for (const ChoIon& ion : ions) {
        double best = 1e9;
        for (int i = 0; i < r.peakCount; ++i) {
            const double e = (r.peaks[static_cast<std::size_t>(i)].mz - ion.mz) / ion.mz * 1e6;
            if (std::fabs(e) < std::fabs(best))
                best = e;
        }
        if (std::fabs(best) < 10.0)
            errors.push_back(best);
        else
            ++unmatched;
    }
    return errors;
}

double medianAbs(std::vector<double> v) {
    for (double& e : v)
        e = std::fabs(e);
    std::sort(v.begin(), v.end());
    if (v.empty())
        return 1e9;
    const std::size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : 0.5 * (v[m - 1] + v[m]);
}

class ProcessMacroRun : public program_test::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        start();
    }

    // A negative-mode spectrum of the series n = first .. last whose file calibration reads every
    // m/z road_test::kSeriesOffPpm too high, in a window of its own, with the search range around the series.
    SpectrumSlot& seriesSpectrum(int first = 14, int last = 22) {
        SpectrumRecord r = road_test::seriesSpectrum(first, last);

        const std::string path = root_ + "/window.dat";
        program_test::writeTransient(path, 16);
        EXPECT_EQ(openDataFileInNewWindow(path), 0);
        const int index = gCurrentSlot;
        SpectrumSlot& slot = gSpectrumSlots[static_cast<std::size_t>(index)];
        slot.spectrum = std::move(r);
        slot.setStart = 1.0;
        slot.setEnd = kPoints - 2.0;
        slot.initialZoomPending = 1;
        slot.xAxisMode = kAxisMz;
        gCurrentRecord = &slot.spectrum;
        Update_Display(slot, index);
        ui::setCtrlVal(gPeakSearchPanel, ANALYZE_FPSTART, 200.0);
        ui::setCtrlVal(gPeakSearchPanel, ANALYZE_FPEND, 400.0);
        ui::setCtrlVal(gPeakSearchPanel, ANALYZE_FPRELATIVE, 0);
        return slot;
    }

    static void runMacro() { ui::callMenuCallback(gMainMenuBar, PARENTMENU_PROCESS_PROCESSTOLV, gMainPanel); }

    static void cursorsAtPoints(const SpectrumSlot& slot, double first, double second) {
        ui::setGraphCursor(slot.panel, PLOTPANEL_GRAPH, 1, SPt_tomass(first, slot.spectrum), 0.0);
        ui::setGraphCursor(slot.panel, PLOTPANEL_GRAPH, 2, SPt_tomass(second, slot.spectrum), 0.0);
    }

    // The settings the macro's steps take from their panels: the cursors, a fresh peak list's
    // and Kendrick panel's values and a fresh single-peak calculator with the element
    // preferences applied (the peak-search settings are those its search leaves).
    static RoadOptions panelOptions(const SpectrumSlot& slot) {
        RoadOptions options;
        double y = 0.0;
        options.noiseWindow.unit = RoadWindowUnit::Mz;
        ui::getGraphCursor(slot.panel, PLOTPANEL_GRAPH, 1, options.noiseWindow.from, y);
        ui::getGraphCursor(slot.panel, PLOTPANEL_GRAPH, 2, options.noiseWindow.to, y);
        const int list = ui::loadPanel(0, "roroziri.uir", PEAKLIST2);
        const int kendrick = ui::loadPanel(0, "roroziri.uir", KENDRICK);
        const int calculator = ui::loadPanel(0, "Formula Calculator2.uir", MOLECALUNO);
        EXPECT_GT(list, 0);
        EXPECT_GT(kendrick, 0);
        EXPECT_GT(calculator, 0);
        options.kendrick.tolerancePpm = ui::ctrlDouble(list, PEAKLIST2_KENFIT);
        options.kendrick.upperFraction = ui::ctrlDouble(list, PEAKLIST2_ABUNHI) / 100.0;
        options.kendrick.lowerFraction = ui::ctrlDouble(list, PEAKLIST2_ABUNLO) / 100.0;
        RoadQuickCalibrationOptions& quick = options.quickCalibration;
        quick.minSeries = ui::ctrlInt(kendrick, KENDRICK_MINSERIES);
        quick.lowMass = ui::ctrlDouble(kendrick, KENDRICK_LOWMASS);
        quick.highMass = ui::ctrlDouble(kendrick, KENDRICK_HIMASS);
        quick.mzDecimals = ui::ctrlInt(gPeakSearchPanel, ANALYZE_PRECISIONMZ);
        const int single = gFormulaSinglePanel;
        gFormulaSinglePanel = calculator;
        UseElementsPreferences(calculator);
        quick.formula = readSinglePeakCalculatorSettings(calculator);
        quick.sortByError = ui::ctrlInt(calculator, MOLECALUNO_SORT) != 0;
        quick.upMass = ui::ctrlDouble(calculator, MOLECALUNO_UPMASS);
        quick.hitAssignment = hitAssignmentOptionsFromPanels();
        gFormulaSinglePanel = single;
        for (int panel : {list, kendrick, calculator})
            ui::discardPanel(panel);
        return options;
    }
};

TEST_F(ProcessMacroRun, CalibratesFromTheMostAbundantSeries) {
    SpectrumSlot& slot = seriesSpectrum();
    SpectrumRecord& r = slot.spectrum;
    // Right to left, on a stretch of noise far above the series' frequencies.
    cursorsAtPoints(slot, 400000.5, 300000.5);
    const double m = sig::mean(r.samples.data() + 300000, 100001);
    const double s = sig::stdDev(r.samples.data() + 300000, 100001);

    runMacro();

    bool dimmed = true;
    ui::getMenuItemDimmed(gMainMenuBar, PARENTMENU_PROCESS_PROCESSTOLV, dimmed);
    EXPECT_FALSE(dimmed);
    EXPECT_EQ(r.snOverride, 1);
    EXPECT_DOUBLE_EQ(r.snBaseline, m);
    EXPECT_DOUBLE_EQ(r.snSigma, s);
    EXPECT_FLOAT_EQ(static_cast<float>(ui::ctrlDouble(gPeakSearchPanel, ANALYZE_FPRELTHRESD)),
                    static_cast<float>(m + 6.0 * s));
    EXPECT_FLOAT_EQ(static_cast<float>(ui::ctrlDouble(gPeakSearchPanel, ANALYZE_FPNOISETHRESD)),
                    static_cast<float>(m + 4.2 * s));

    ASSERT_GE(r.peakCount, 9);
    EXPECT_EQ(r.calType, kCalTwoTerm);
    // The record holds the fit of the calibration panel.
    EXPECT_DOUBLE_EQ(r.calA, ui::ctrlDouble(gCalibrationPanel, CALIBRATE_ATERM));
    EXPECT_DOUBLE_EQ(r.calB, ui::ctrlDouble(gCalibrationPanel, CALIBRATE_BTERM));
    for (int n = 14; n <= 22; ++n) {
        const double truth = anionMz(n);
        double nearest = 0.0;
        for (int i = 0; i < r.peakCount; ++i)
            if (std::abs(r.peaks[static_cast<std::size_t>(i)].mz - truth) < std::abs(nearest - truth))
                nearest = r.peaks[static_cast<std::size_t>(i)].mz;
        EXPECT_LT(std::abs(nearest - truth) / truth * 1e6, 1.0) << "n = " << n;
    }

    int top = 0, left = 0, width = 0, height = 0;
    ui::getPanelTop(gMainPanel, top);
    ui::getPanelLeft(gMainPanel, left);
    ui::getPanelWidth(gMainPanel, width);
    ui::getPanelHeight(gMainPanel, height);
    int listTop = 0, listLeft = 0, calTop = 0, calLeft = 0;
    ASSERT_GT(gPeakList2Panel, 0);
    ui::getPanelTop(gPeakList2Panel, listTop);
    ui::getPanelLeft(gPeakList2Panel, listLeft);
    ui::getPanelTop(gCalibrationPanel, calTop);
    ui::getPanelLeft(gCalibrationPanel, calLeft);
    EXPECT_EQ(listTop, top);
    EXPECT_EQ(listLeft, left + width + 50);
    EXPECT_EQ(calTop, top + height + 50);
    EXPECT_EQ(calLeft, left);
    EXPECT_FALSE(ui::isBusy());
}

// A transient is transformed first; the noise window is then taken on the spectrum.
TEST_F(ProcessMacroRun, TransformsATransientFirst) {
    const std::string path = root_ + "/transient.dat";
    program_test::writeTransient(path, 4096);
    ASSERT_EQ(openDataFileInNewWindow(path), 0);
    SpectrumSlot& slot = gSpectrumSlots[static_cast<std::size_t>(gCurrentSlot)];
    SpectrumRecord& r = slot.spectrum;
    ASSERT_EQ(r.domain, kDomainTransient);
    ui::setGraphCursor(slot.panel, PLOTPANEL_GRAPH, 1, 900.0, 0.0);
    ui::setGraphCursor(slot.panel, PLOTPANEL_GRAPH, 2, 700.0, 0.0);
    // The spectrum of the ramp holds peaks but no CH2 series.
    popups().expectMessage(kNoSeriesTitle, kNoSeriesText);
    runMacro();
    popups().finish();
    EXPECT_NE(r.domain, kDomainTransient);
    // The window is where the cursors stand on the transformed spectrum.
    double mz[2] = {0.0, 0.0};
    double y = 0.0;
    ui::getGraphCursor(slot.panel, PLOTPANEL_GRAPH, 1, mz[0], y);
    ui::getGraphCursor(slot.panel, PLOTPANEL_GRAPH, 2, mz[1], y);
    double points[2] = {0.0, 0.0};
    Mass_topt(mz, points, 2, r);
    const auto lo = static_cast<std::size_t>(std::min(points[0], points[1]));
    const auto hi = static_cast<std::size_t>(std::max(points[0], points[1]));
    ASSERT_LT(lo + 1, hi);
    EXPECT_EQ(r.snOverride, 1);
    EXPECT_DOUBLE_EQ(r.snSigma, sig::stdDev(r.samples.data() + lo, hi - lo + 1));
    EXPECT_DOUBLE_EQ(r.snBaseline, sig::mean(r.samples.data() + lo, hi - lo + 1));
    EXPECT_FALSE(ui::isBusy());
}

// A second run meets a filled calibration table: answering No to the quick calibration's
// question stops the run there, with the calibration and the table as they were.
TEST_F(ProcessMacroRun, NoToTheQuestionLeavesTheCalibration) {
    SpectrumSlot& slot = seriesSpectrum();
    SpectrumRecord& r = slot.spectrum;
    cursorsAtPoints(slot, 300000.5, 400000.5);
    runMacro();
    int rows = 0;
    ui::getNumTableRows(gCalibrationPanel, CALIBRATE_TABLE, rows);
    ASSERT_GE(rows, 2);
    const double a = r.calA;
    const double b = r.calB;

    popups().expectConfirm("This action will remove all current values from calibration table.",
                           "Press Yes to continue and remove all values.", false);
    runMacro();
    popups().finish();
    int rowsAfter = 0;
    ui::getNumTableRows(gCalibrationPanel, CALIBRATE_TABLE, rowsAfter);
    EXPECT_EQ(rowsAfter, rows);
    EXPECT_EQ(r.calA, a);
    EXPECT_EQ(r.calB, b);
    EXPECT_FALSE(ui::isBusy());
}

// Three members are no series: the run stops after the Kendrick analysis with its message.
TEST_F(ProcessMacroRun, StopsWithoutASeries) {
    SpectrumSlot& slot = seriesSpectrum(14, 16);
    SpectrumRecord& r = slot.spectrum;
    cursorsAtPoints(slot, 300000.5, 400000.5);
    const double a = r.calA;
    popups().expectMessage(kNoSeriesTitle, kNoSeriesText);
    runMacro();
    popups().finish();
    EXPECT_GE(r.peakCount, 3);
    EXPECT_EQ(r.calA, a);
    EXPECT_LT(gFormulaSinglePanel, 0);
    EXPECT_FALSE(ui::isBusy());
}

// The macro shows what the headless road computes: run on a copy of the same spectrum with
// the settings of the panels the macro reads, the road gives the peaks, the calibration table,
// the terms and the RMS of the calibration panel, and the record's new law.
TEST_F(ProcessMacroRun, ShowsWhatTheRoadComputes) {
    SpectrumSlot& slot = seriesSpectrum();
    cursorsAtPoints(slot, 400000.5, 300000.5);
    SpectrumRecord copy = slot.spectrum;

    RoadOptions options = panelOptions(slot);

    runMacro();
    SpectrumRecord& r = slot.spectrum;
    options.peakSearch = thresholdSearchOptionsFromSettings();

    RecordingSink sink;
    const RoadResult road = runProcessRoad(copy, options, sink);
    ASSERT_EQ(road.failedStep, RoadStep::None);
    EXPECT_TRUE(sink.messages.empty());

    EXPECT_EQ(copy.snBaseline, r.snBaseline);
    EXPECT_EQ(copy.snSigma, r.snSigma);
    EXPECT_FLOAT_EQ(static_cast<float>(road.peakThreshold),
                    static_cast<float>(ui::ctrlDouble(gPeakSearchPanel, ANALYZE_FPRELTHRESD)));
    ASSERT_EQ(copy.peakCount, r.peakCount);
    for (int i = 0; i < r.peakCount; ++i) {
        const auto k = static_cast<std::size_t>(i);
        EXPECT_EQ(copy.peaks[k].frequency, r.peaks[k].frequency) << "peak " << i;
        EXPECT_EQ(copy.peaks[k].mz, r.peaks[k].mz) << "peak " << i;
    }

    const std::vector<CalibrationRow> table = readCalibrationRows(gCalibrationPanel, CALIBRATE_TABLE);
    ASSERT_EQ(table.size(), road.calibrants.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(table[i].number, road.calibrants[i].number);
        EXPECT_EQ(table[i].frequency, road.calibrants[i].frequency);
        EXPECT_EQ(table[i].theoretical, road.calibrants[i].theoretical);
        EXPECT_DOUBLE_EQ(table[i].measured, road.calibrants[i].measured);
        EXPECT_NEAR(table[i].errorPpm, road.calibrants[i].errorPpm, 1e-9);
    }
    EXPECT_EQ(ui::ctrlDouble(gCalibrationPanel, CALIBRATE_ATERM), road.calA);
    EXPECT_EQ(ui::ctrlDouble(gCalibrationPanel, CALIBRATE_BTERM), road.calB);
    EXPECT_NEAR(ui::ctrlDouble(gCalibrationPanel, CALIBRATE_RMS), road.rms, 1e-12);
    EXPECT_EQ(copy.calType, r.calType);
    EXPECT_EQ(copy.calA, r.calA);
    EXPECT_EQ(copy.calB, r.calB);
    EXPECT_EQ(copy.calibrantCount, r.calibrantCount);

    // The peak list holds the road's peaks, and the Kendrick list (the analysis run again on
    // the new law) as many lines as the road's.
    int listed = 0;
    ui::getNumListItems(gPeakList2Panel, PEAKLIST2_NUMBER, listed);
    EXPECT_EQ(static_cast<std::size_t>(listed), road.peaks.peaks.size());
    ASSERT_GT(gKendrickPanel, 0);
    int kendrickRows = 0;
    ui::getNumListItems(gKendrickPanel, KENDRICK_NUMBER, kendrickRows);
    EXPECT_EQ(static_cast<std::size_t>(kendrickRows), road.kendrickLines.size());
}

// Keeping a filled calibration table, the run ends on the single-peak calculator: the
// Kendrick list shows the road's series checked, the calculator its candidates of the
// series' first member, searched with the 2 ppm of a recalibrated spectrum.
TEST_F(ProcessMacroRun, KeepingTheTableShowsTheSeriesAndTheCandidates) {
    SpectrumSlot& slot = seriesSpectrum();
    cursorsAtPoints(slot, 300000.5, 400000.5);
    runMacro();
    SpectrumRecord copy = slot.spectrum;
    RoadOptions options = panelOptions(slot);
    options.peakSearch = thresholdSearchOptionsFromSettings();
    options.quickCalibration.massAccuracyPpm = 2.0;
    options.end = RoadEnd::BeforeAssignment;
    RecordingSink sink;
    const RoadResult road = runProcessRoad(copy, options, sink);
    ASSERT_EQ(road.failedStep, RoadStep::None);
    ASSERT_FALSE(road.candidates.empty());

    popups().expectConfirm("This action will remove all current values from calibration table.",
                           "Press Yes to continue and remove all values.", false);
    runMacro();
    popups().finish();
    ASSERT_GT(gKendrickPanel, 0);
    int rows = 0;
    ui::getNumListItems(gKendrickPanel, KENDRICK_NUMBER, rows);
    ASSERT_EQ(static_cast<std::size_t>(rows), road.kendrickLines.size());
    std::vector<std::int32_t> checked;
    for (int row = 0; row < rows; ++row) {
        bool on = false;
        ui::isListItemChecked(gKendrickPanel, KENDRICK_NUMBER, row, on);
        if (on)
            checked.push_back(row);
    }
    EXPECT_EQ(checked, road.seriesRows);
    EXPECT_EQ(ui::ctrlDouble(gKendrickPanel, KENDRICK_CURR_K_ABUN), road.series.sum);
    ASSERT_GT(gFormulaSinglePanel, 0);
    EXPECT_EQ(ui::ctrlDouble(gFormulaSinglePanel, MOLECALUNO_MZ), road.candidateMz);
    EXPECT_EQ(ui::ctrlDouble(gFormulaSinglePanel, MOLECALUNO_MASS_ACCURACY), 2.0);
    int candidates = 0;
    ui::getNumListItems(gFormulaSinglePanel, MOLECALUNO_FORMULA, candidates);
    EXPECT_EQ(static_cast<std::size_t>(candidates), road.candidates.size());
    EXPECT_EQ(slot.spectrum.calA, copy.calA);
}

// The macro's arrangement on a screen of a given size: every panel it places or shows, the
// single-peak calculator included, lies whole inside the screen's area with its title bar and
// frame; the main window, larger than a small screen, stands at its top left corner.
struct ScreenSize {
    int height;
    int width;
};

class ProcessMacroOnScreen : public ProcessMacroRun, public ::testing::WithParamInterface<ScreenSize> {
protected:
    void SetUp() override {
        program_test::ProgramTest::SetUp();
        ui::setScreenArea(0, 0, GetParam().height, GetParam().width);
        start();
    }
    void TearDown() override {
        ui::setScreenArea(0, 0, 0, 0);
        ProcessMacroRun::TearDown();
    }
};

TEST_P(ProcessMacroOnScreen, EveryPanelOfTheArrangementLiesInsideTheScreen) {
    const ScreenSize screen = GetParam();
    // Every shown panel of the arrangement; returns how many there are.
    auto checkShown = [&] {
        int checked = 0;
        for (int panel : {gMainPanel, gPeakList2Panel, gCalibrationPanel, gKendrickPanel, gPeakSearchPanel,
                          gFormulaSinglePanel}) {
            bool shown = false;
            if (panel <= 0 || ui::getPanelVisible(panel, shown) != ui::UIE_OK || !shown)
                continue;
            ++checked;
            const ui::Panel* p = ui::findPanel(panel);
            if (p == nullptr)
                continue;
            SCOPED_TRACE(p->constant);
            const int outerHeight = p->titleBarThickness + p->height + p->frameThickness;
            const int outerWidth = 2 * p->frameThickness + p->width;
            const int top = p->top - p->titleBarThickness;
            const int left = p->left - p->frameThickness;
            // Only the main window (1240 x 880) is larger than a 1280 x 800 screen.
            if (panel != gMainPanel) {
                EXPECT_LE(outerHeight, screen.height);
                EXPECT_LE(outerWidth, screen.width);
            }
            EXPECT_GE(top, 0);
            EXPECT_GE(left, 0);
            if (outerHeight <= screen.height)
                EXPECT_LE(top + outerHeight, screen.height);
            else
                EXPECT_EQ(top, 0);
            if (outerWidth <= screen.width)
                EXPECT_LE(left + outerWidth, screen.width);
            else
                EXPECT_EQ(left, 0);
        }
        return checked;
    };

    SpectrumSlot& slot = seriesSpectrum();
    cursorsAtPoints(slot, 400000.5, 300000.5);
    runMacro();
    ASSERT_GT(gPeakList2Panel, 0);
    ASSERT_GT(gKendrickPanel, 0);
    EXPECT_GE(checkShown(), 4); // the main window, the peak list, the calibration and Kendrick panels
    // The peak list stays right of the main window and the calibration panel below it as far
    // as the screen lets them.
    int mainTop = 0, listTop = 0, calLeft = 0, mainLeft = 0;
    ui::getPanelTop(gMainPanel, mainTop);
    ui::getPanelLeft(gMainPanel, mainLeft);
    ui::getPanelTop(gPeakList2Panel, listTop);
    ui::getPanelLeft(gCalibrationPanel, calLeft);
    EXPECT_EQ(listTop, mainTop);
    EXPECT_EQ(calLeft, mainLeft);

    // Run again keeping the table: the run ends on the single-peak calculator.
    popups().expectConfirm("This action will remove all current values from calibration table.",
                           "Press Yes to continue and remove all values.", false);
    runMacro();
    popups().finish();
    bool calculatorShown = false;
    ASSERT_GT(gFormulaSinglePanel, 0);
    ui::getPanelVisible(gFormulaSinglePanel, calculatorShown);
    EXPECT_TRUE(calculatorShown);
    EXPECT_GE(checkShown(), 5);
}

INSTANTIATE_TEST_SUITE_P(Screens, ProcessMacroOnScreen,
                         ::testing::Values(ScreenSize{1000, 1600}, ScreenSize{800, 1280}),
                         [](const ::testing::TestParamInfo<ScreenSize>& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

// A step that fails shows, as the macro's popup, the message the road gives for it, and the
// run goes no further.
TEST_F(ProcessMacroRun, AFailingStepShowsTheRoadsMessage) {
    struct Case {
        const char* what;
        int last; // the series n = 14 .. last
        double first;
        double second;
        RoadStep step;
    };
    const Case cases[] = {
        {"a noise window of one point", 22, 300000.1, 300000.9, RoadStep::NoiseWindow},
        {"three members are no series", 16, 300000.5, 400000.5, RoadStep::Series},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SpectrumSlot& slot = seriesSpectrum(14, c.last);
        cursorsAtPoints(slot, c.first, c.second);
        SpectrumRecord copy = slot.spectrum;
        RoadOptions options;
        options.noiseWindow = {RoadWindowUnit::Point, c.first, c.second};
        options.peakSearch.startMz = 200.0;
        options.peakSearch.endMz = 400.0;
        RecordingSink sink;
        const RoadResult road = runProcessRoad(copy, options, sink);
        ASSERT_EQ(road.failedStep, c.step);
        ASSERT_EQ(sink.messages.size(), 1u);

        const double a = slot.spectrum.calA;
        popups().expectMessage(sink.messages[0].title, sink.messages[0].text);
        runMacro();
        popups().finish();
        EXPECT_EQ(slot.spectrum.calA, a);
        EXPECT_EQ(slot.spectrum.snOverride, c.step == RoadStep::NoiseWindow ? 0 : 1);
        EXPECT_FALSE(ui::isBusy());
    }
}

// A transient whose file law reads every m/z 2 ppm too high. The most abundant series starts
// where a near-isobar lies nearer in error than the ion itself; the quick calibration still
// takes the CHO formula built in (the candidate the search scores best), the calibration table
// holds that series' true masses, and after Apply the peaks stand within 0.2 ppm of their true
// m/z. The headless road on the same file does the same.
TEST_F(ProcessMacroRun, CalibratesATransientTwoPpmOffOnItsChoFormula) {
    const std::vector<ChoIon> ions = choSeries();
    const std::string path = root_ + "/cho.dat";
    writeChoTransient(path, ions, 2.0);
    // The first member of the most abundant series, C26H39O4-.
    const double firstMember = choIonMz(26, 39, 4, 0);
    auto isSeriesMass = [](double mz) {
        for (int n = 26; n <= 50; ++n)
            if (std::fabs(mz - choIonMz(n, 2 * n - 13, 4, 0)) < 1e-6)
                return true;
        return false;
    };

    ASSERT_EQ(openDataFileInNewWindow(path), 0);
    SpectrumSlot& slot = gSpectrumSlots[static_cast<std::size_t>(gCurrentSlot)];
    SpectrumRecord& r = slot.spectrum;
    ASSERT_EQ(r.domain, kDomainTransient);
    ASSERT_LT(r.trapVoltage, 0.0);
    ui::setCtrlVal(gPeakSearchPanel, ANALYZE_FPSTART, 195.0);
    ui::setCtrlVal(gPeakSearchPanel, ANALYZE_FPEND, 705.0);
    ui::setCtrlVal(gPeakSearchPanel, ANALYZE_FPRELATIVE, 0);

    runMacro();
    popups().finish();

    EXPECT_EQ(r.calApplied, 1);
    EXPECT_EQ(r.calType, kCalTwoTerm);
    const std::vector<CalibrationRow> table = readCalibrationRows(gCalibrationPanel, CALIBRATE_TABLE);
    ASSERT_GE(table.size(), 10u);
    EXPECT_NEAR(table.front().theoretical, firstMember, 1e-6);
    for (const CalibrationRow& row : table)
        EXPECT_TRUE(isSeriesMass(row.theoretical)) << row.theoretical;
    int unmatched = 0;
    const std::vector<double> errors = peakErrorsPpm(r, ions, unmatched);
    EXPECT_EQ(unmatched, 0);
    EXPECT_LT(medianAbs(errors), 0.2);

    // The road on the file as it was read.
    SpectrumRecord copy;
    DataFileExtras extras;
    RecordingSink readSink;
    ASSERT_EQ(readOrvexData(path, copy, currentReaderSettings(), extras, readSink), 0);
    RoadOptions options = panelOptions(slot);
    options.noiseWindow = {RoadWindowUnit::Mz, 445.0, 460.0};
    options.peakSearch = thresholdSearchOptionsFromSettings();
    RecordingSink sink;
    const RoadResult road = runProcessRoad(copy, options, sink);
    ASSERT_EQ(road.failedStep, RoadStep::None);
    EXPECT_TRUE(sink.messages.empty());
    EXPECT_NEAR((road.candidateMz - firstMember) / firstMember * 1e6, 2.0, 0.3);
    ASSERT_GE(road.candidatePosition, 0);
    const FormulaHit& chosen = road.candidates[static_cast<std::size_t>(road.candidatePosition)].hit;
    EXPECT_EQ(chosen.carbon.count, 26);
    EXPECT_EQ(chosen.hydrogen.count, 39);
    EXPECT_EQ(chosen.oxygen.count, 4);
    EXPECT_EQ(chosen.nitrogen.count + chosen.sulfur.count + chosen.phosphorus.count, 0);
    for (const FormulaUserBlock& user : chosen.user)
        EXPECT_EQ(user.count, 0) << user.symbol;
    EXPECT_NEAR(road.theoreticalBase, firstMember, 1e-6);
    // The list sorted by error would have put another candidate on top.
    const auto nearest = std::min_element(road.candidates.begin(), road.candidates.end(),
                                          [](const FormulaCandidate& a, const FormulaCandidate& b) {
                                              return std::fabs(a.ppmError) < std::fabs(b.ppmError);
                                          });
    EXPECT_NE(nearest - road.candidates.begin(), road.candidatePosition);
    EXPECT_TRUE(road.applied);
    EXPECT_LT(medianAbs(peakErrorsPpm(copy, ions, unmatched)), 0.2);
    EXPECT_EQ(unmatched, 0);
}

} // namespace
