/*
 * Drives the peak picking commands by setting controls on the options panel, firing callbacks or
 * calling the pick functions, and comparing the record's peaks with what the two list panels show.
 * A pick writes its peaks into the spectrum record first, and the hidden and visible lists are
 * then read as two views of those peaks. The panels, the current spectrum and the search settings
 * are globals shared with the commands, so a test sets the spectrum and controls before it picks.
 * The later tests call the pick functions directly and take the settings and reload the panels
 * themselves.
 */
#include "peaks/commands/peak_picker_commands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "peaks/commands/peak_list.h"
#include "peaks/peak_picker.h"
#include "peaks_ui_test.h"
#include "platform/os/c_locale.h"

namespace {

using peaks_test::Line;
using peaks_test::syntheticSpectrum;

// 2 to the power of 19 points, used for every synthetic spectrum here, so picks in different tests
// work on the same sampling.
constexpr int kPoints = 524288;

class PeakPickerPanels : public peaks_test::PeaksUiTest {};

TEST_F(PeakPickerPanels, NewPeakPickFillsBothListsAndReports) {
    const std::vector<Line> lines = {{400.0, 5.0, 300.0, false}, {600.0, 5.0, 150.0, false}};
    SpectrumRecord& r = makeCurrent(syntheticSpectrum(kPoints, 10.0, 1.0, lines));
    ui::setCtrlVal(gPeakSearchPanel, ANALYZE_FPSTART, 300.0);
    ui::setCtrlVal(gPeakSearchPanel, ANALYZE_FPEND, 700.0);
    ui::setCtrlVal(gPeakSearchPanel, ANALYZE_FPRELTHRESD, 40.0);
    ui::setCtrlVal(gPeakSearchPanel, ANALYZE_FPNOISETHRESD, 25.0);
    ui::setCtrlVal(gPeakSearchPanel, ANALYZE_PRECISIONMZ, 3);
    // With this set the pick has to hide the options panel, which is displayed first so that the
    // hiding can be seen.
    ui::setCtrlVal(gPeakSearchPanel, ANALYZE_ACLOSE, 1);
    ui::displayPanel(gPeakSearchPanel);

    ASSERT_EQ(ui::callCtrlCallback(gPeakSearchPanel, ANALYZE_NEWFIND, ui::EVENT_COMMIT), 0);
    ASSERT_EQ(r.peakCount, 2);
    ASSERT_GT(gPeakListPanel, 0);
    ASSERT_GT(gPeakList2Panel, 0);
    // Starts as true so that a read which left it alone would fail the hidden check; the next read
    // then starts from false and has to turn it true.
    bool visible = true;
    ui::getPanelVisible(gPeakSearchPanel, visible);
    EXPECT_FALSE(visible);
    ui::getPanelVisible(gPeakList2Panel, visible);
    EXPECT_TRUE(visible);

    // Hidden columns: exact numbers as values, "%f" labels.
    for (int column : {PEAKLIST_NUMBER, PEAKLIST_MZ, PEAKLIST_FREQUENCY, PEAKLIST_ABUNDANCE,
                       PEAKLIST_SCALED_ABUNDANCE, PEAKLIST_RP, PEAKLIST_SN})
        EXPECT_EQ(listCount(gPeakListPanel, column), 2) << column;
    // The second peak tells the numberings apart: its index is 1 while its number in the lists is
    // 2.
    const PeakRecord& p = r.peaks[1];
    EXPECT_EQ(listValue(gPeakListPanel, PEAKLIST_NUMBER, 1), 2.0);
    EXPECT_EQ(listLabel(gPeakListPanel, PEAKLIST_NUMBER, 1), "2");
    // Value and label carry different fields in these columns: position beside mz, abundance
    // beside relAbundance, fwhm beside resolvingPower. A value read back is therefore not a more
    // exact copy of its label.
    EXPECT_EQ(listValue(gPeakListPanel, PEAKLIST_MZ, 1), p.position);
    EXPECT_EQ(listLabel(gPeakListPanel, PEAKLIST_MZ, 1), os::formatC("%f", p.mz));
    EXPECT_EQ(listValue(gPeakListPanel, PEAKLIST_ABUNDANCE, 1), p.abundance);
    EXPECT_EQ(listLabel(gPeakListPanel, PEAKLIST_ABUNDANCE, 1), os::formatC("%f", p.relAbundance));
    EXPECT_EQ(listValue(gPeakListPanel, PEAKLIST_RP, 1), p.fwhm);
    EXPECT_EQ(listLabel(gPeakListPanel, PEAKLIST_RP, 1), os::formatC("%f", p.resolvingPower));
    EXPECT_EQ(listValue(gPeakListPanel, PEAKLIST_SN, 1), p.sn);

    // Visible rows: value the index from 0, seven centred columns.
    ASSERT_EQ(listCount(gPeakList2Panel, PEAKLIST2_NUMBER), 2);
    EXPECT_EQ(listValue(gPeakList2Panel, PEAKLIST2_NUMBER, 1), 1.0);
    // One list item holds the whole row, with pixel positions and alignment inside its label, so
    // it is split before the texts are compared.
    const auto fields = ui::splitListColumns(listLabel(gPeakList2Panel, PEAKLIST2_NUMBER, 1));
    ASSERT_EQ(fields.size(), 7u);
    EXPECT_EQ(fields[0].pixel, 30);
    EXPECT_EQ(fields[0].align, 'c');
    EXPECT_EQ(fields[0].text, "2");
    EXPECT_EQ(fields[1].pixel, 100);
    // Three decimals because ANALYZE_PRECISIONMZ was set to 3 above; a mass of 600 reads 600.000.
    EXPECT_EQ(fields[1].text, os::formatC("%.3f", p.mz));
    // The peak list's decimals (the options panel's, the preferences' without it).
    EXPECT_EQ(fields[2].text, os::formatC("%.*f", peakListFrequencyDecimals(), p.frequency));
    EXPECT_EQ(fields[3].text, os::formatC("%.*f", peakListAbundanceDecimals(), p.relAbundance));
    EXPECT_EQ(fields[4].text, os::formatC("%.*f", peakListAbundanceDecimals(), p.abundance));
    EXPECT_EQ(fields[5].text, os::formatC("%.0f", p.resolvingPower));
    EXPECT_EQ(fields[6].pixel, 600);
    EXPECT_EQ(fields[6].text, os::formatC("%.4f", p.sn));

    // "Tallest Peak": the list's tallest peak, the one of 100 % relative abundance.
    EXPECT_DOUBLE_EQ(r.peaks[0].relAbundance, 100.0);
    // Keeps an abundance of 0 from matching an unfilled display in the next check.
    EXPECT_GT(r.peaks[0].abundance, 0.0);
    EXPECT_NEAR(ui::ctrlDouble(gPeakList2Panel, PEAKLIST2_TALLPEAK), r.peaks[0].abundance, 1e-6);

    std::string report;
    ui::getCtrlVal(gPeakList2Panel, PEAKLIST2_PEAKSREPORT, report);
    // A backward search from position 0 can match only at the start, so this compares the prefix
    // and leaves whatever follows "in " unchecked.
    EXPECT_EQ(report.rfind("New Peaklist Analysis revealed 2 peaks in ", 0), 0u) << report;
    // Equal times pass, since two clock reads close together may return the same value.
    EXPECT_GE(gPeakSearchEndTime, gPeakSearchStartTime);

    // A second pick replaces both panels.
    const int oldList = gPeakListPanel;
    // The other pick button is pressed here, so the replacement of the panels is checked across
    // both commands.
    ui::callCtrlCallback(gPeakSearchPanel, ANALYZE_NEWFINDSN, ui::EVENT_COMMIT);
    // The old id no longer finds a panel, so an id saved before a pick must not be used after it;
    // gPeakListPanel has to be read again.
    EXPECT_EQ(ui::findPanel(oldList), nullptr);
    EXPECT_GT(r.peakCount, 0);
}

TEST_F(PeakPickerPanels, WithoutASpectrumTheCommandsSaySo) {
    // Queued twice because each of the two presses below raises its own message.
    popups().expectMessage("Operator Error", "No Spectrum Chosen");
    popups().expectMessage("Operator Error", "No Spectrum Chosen");
    ui::callCtrlCallback(gPeakSearchPanel, ANALYZE_NEWFIND, ui::EVENT_COMMIT);
    ui::callCtrlCallback(gPeakSearchPanel, ANALYZE_NEWFINDSN, ui::EVENT_COMMIT);
    // A loaded panel has an id above 0, so this shows that the refused commands stopped before
    // loading a list.
    EXPECT_LE(gPeakListPanel, 0);
    // Other events do nothing.
    EXPECT_EQ(ui::callCtrlCallback(gPeakSearchPanel, ANALYZE_NEWFIND, ui::EVENT_VAL_CHANGED), 0);
}

TEST_F(PeakPickerPanels, RedrawShowsTheRecordsAsTheyAreNow) {
    SpectrumRecord& r = makeCurrent(syntheticSpectrum(kPoints, 10.0, 1.0, {{400.0, 5.0, 300.0, false}}));
    ui::setCtrlVal(gPeakSearchPanel, ANALYZE_FPSTART, 300.0);
    ui::setCtrlVal(gPeakSearchPanel, ANALYZE_FPEND, 500.0);
    ui::setCtrlVal(gPeakSearchPanel, ANALYZE_FPRELTHRESD, 40.0);
    ui::setCtrlVal(gPeakSearchPanel, ANALYZE_FPNOISETHRESD, 25.0);
    ui::callCtrlCallback(gPeakSearchPanel, ANALYZE_NEWFIND, ui::EVENT_COMMIT);
    ASSERT_EQ(r.peakCount, 1);
    r.peaks[0].mz = 401.5; // as a calibration would
    // The control is switched on before its callback runs, and the redraw has to put it back to 0,
    // as checked at the end.
    ui::setCtrlVal(gPeakList2Panel, PEAKLIST2_REDRAWPEAKLIST, 1);
    ui::callCtrlCallback(gPeakList2Panel, PEAKLIST2_REDRAWPEAKLIST, ui::EVENT_COMMIT);
    EXPECT_EQ(listLabel(gPeakListPanel, PEAKLIST_MZ, 0), "401.500000");
    // This test leaves the mass decimals alone and gets five, where the first test set three. The
    // hidden list keeps its six "%f" decimals either way.
    EXPECT_EQ(ui::splitListColumns(listLabel(gPeakList2Panel, PEAKLIST2_NUMBER, 0))[1].text, "401.50000");
    int value = -1;
    ui::getCtrlVal(gPeakList2Panel, PEAKLIST2_REDRAWPEAKLIST, value);
    EXPECT_EQ(value, 0);
}

// Serves tests that call the pick functions directly instead of pressing their buttons, so the
// settings are taken from the panel by hand beforehand.
class EarlierPicks : public PeakPickerPanels {
protected:
    // Lines at 400, 500 and 600 over noise 10 +- 1, the options panel set for them.
    SpectrumRecord& threeLines() {
        // A reference to the stored record, not a copy: picks made through gSpectrumSlots show up
        // in it.
        SpectrumRecord& r = makeCurrent(syntheticSpectrum(
            kPoints, 10.0, 1.0,
            {{400.0, 5.0, 300.0, false}, {500.0, 5.0, 150.0, false}, {600.0, 5.0, 150.0, false}}));
        ui::setCtrlVal(gPeakSearchPanel, ANALYZE_FPSTART, 300.0);
        ui::setCtrlVal(gPeakSearchPanel, ANALYZE_FPEND, 700.0);
        ui::setCtrlVal(gPeakSearchPanel, ANALYZE_FPRELTHRESD, 40.0);
        ui::setCtrlVal(gPeakSearchPanel, ANALYZE_FPNOISETHRESD, 25.0);
        takePeakSearchSettings(gPeakSearchPanel); // as the panel takes them
        return r;
    }
    // Rounds to whole masses so that lists can be compared exactly: a peak found at 399.98 counts
    // as 400. The order is that of the records.
    std::vector<double> masses(const SpectrumRecord& r) {
        std::vector<double> m;
        for (int k = 0; k < r.peakCount; ++k)
            m.push_back(std::round(r.peaks[static_cast<std::size_t>(k)].mz));
        return m;
    }
};

TEST_F(EarlierPicks, NewTrevPeakPickTakesTheWindowSnEvenWhenTheNoiseIsGiven) {
    SpectrumRecord& r = threeLines();
    // The same pick by the simple finder with the noise estimated: the S/N expected.
    SpectrumRecord expected = r;
    // This pick goes into the copy and leaves r unpicked. The range and thresholds must stay equal
    // to those in threeLines, because positions and S/N are compared exactly below.
    PeakPickOptions options;
    options.startMz = 300.0;
    options.endMz = 700.0;
    options.peakThreshold = 40.0;
    options.noiseThreshold = 25.0;
    options.simpleFinder = true;
    ASSERT_EQ(pickPeaks(expected, options), 3);

    // The given noise, baseline 1 and sigma 2, differs from the generated 10 and 1. An abundance
    // of 301 would give an S/N of (301 - 1) / 2 = 150 from it, which can be told from the
    // estimated one.
    r.snOverride = 1;
    r.snSigma = 2.0;
    r.snBaseline = 1.0;
    ASSERT_EQ(reloadPeakListPanels(), 0);
    EXPECT_EQ(NewTrevPeakPick(gSpectrumSlots, 0, gPeakSearchPanel), 0);
    ASSERT_EQ(r.peakCount, 3);
    for (int k = 0; k < 3; ++k) {
        const PeakRecord& p = r.peaks[static_cast<std::size_t>(k)];
        EXPECT_EQ(p.position, expected.peaks[static_cast<std::size_t>(k)].position);
        EXPECT_EQ(p.sn, expected.peaks[static_cast<std::size_t>(k)].sn);
        EXPECT_NE(p.sn, (p.abundance - 1.0) / 2.0);
    }
    EXPECT_EQ(listCount(gPeakList2Panel, PEAKLIST2_NUMBER), 3);
    bool visible = false;
    ui::getPanelVisible(gPeakList2Panel, visible);
    EXPECT_TRUE(visible);
    // The pick of the New PeakPick button takes the given noise.
    NewTrevPeakPick2(gSpectrumSlots, 0, gPeakSearchPanel);
    EXPECT_EQ(r.peaks[0].sn, (r.peaks[0].abundance - 1.0) / 2.0);
    // A slot of -1 means no spectrum, and the pick answers with -1.
    EXPECT_EQ(NewTrevPeakPick(gSpectrumSlots, -1, gPeakSearchPanel), -1);
}

TEST_F(EarlierPicks, NewTrevPeakPickSN2LeavesTheNotchesAside) {
    SpectrumRecord& r = threeLines();
    ui::setCtrlVal(gPeakSearchPanel, ANALYZE_USEEXCLUDE, 1);
    ui::setCtrlVal(gPeakSearchPanel, ANALYZE_NOTCHNUM, 1);
    // The count's callback gives the table its row, so it has to run before the cells are written.
    ui::callCtrlCallback(gPeakSearchPanel, ANALYZE_NOTCHNUM, ui::EVENT_COMMIT);
    ui::setTableCellVal(gPeakSearchPanel, ANALYZE_TABLE, 1, 1, 490.0);
    ui::setTableCellVal(gPeakSearchPanel, ANALYZE_TABLE, 1, 2, 510.0);
    // threeLines took the settings before the notch was entered, so the notches are taken
    // separately here.
    takeExcludeNotches(gPeakSearchPanel);
    ASSERT_EQ(reloadPeakListPanels(), 0);
    NewTrevPeakPickSN(r, gPeakSearchPanel);
    EXPECT_EQ(masses(r), (std::vector<double>{400.0, 600.0}));
    ASSERT_EQ(reloadPeakListPanels(), 0);
    // The settings are the same as for the pick before; only the function differs. The line at
    // 500, inside the notch from 490 to 510, is back, so this pick ignores the notches.
    EXPECT_EQ(NewTrevPeakPickSN2(r, gPeakSearchPanel), 0);
    EXPECT_EQ(masses(r), (std::vector<double>{400.0, 500.0, 600.0}));
    EXPECT_EQ(listCount(gPeakList2Panel, PEAKLIST2_NUMBER), 3);

    // ClearPeaklist2 empties the table (and waits a second); without the panel it does nothing.
    EXPECT_EQ(ClearPeaklist2(), 0);
    EXPECT_EQ(listCount(gPeakList2Panel, PEAKLIST2_NUMBER), 0);
    EXPECT_EQ(r.peakCount, 3); // the records stay
    ui::discardPanel(gPeakList2Panel);
    // Zeroed by hand after the discard, so that ClearPeaklist2 meets the state of no panel and not
    // an id that has gone.
    gPeakList2Panel = 0;
    EXPECT_EQ(ClearPeaklist2(), 0);
}

} // namespace
