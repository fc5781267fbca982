#include "peaks/commands/peak_picker_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "peaks_ui_test.h"
#include "platform/os/c_locale.h"

namespace {

using peaks_test::Line;
using peaks_test::syntheticSpectrum;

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
    ui::setCtrlVal(gPeakSearchPanel, ANALYZE_ACLOSE, 1);
    ui::displayPanel(gPeakSearchPanel);

    ASSERT_EQ(ui::callCtrlCallback(gPeakSearchPanel, ANALYZE_NEWFIND, ui::EVENT_COMMIT), 0);
    ASSERT_EQ(r.peakCount, 2);
    ASSERT_GT(gPeakListPanel, 0);
    ASSERT_GT(gPeakList2Panel, 0);
    bool visible = true;
    ui::getPanelVisible(gPeakSearchPanel, visible);
    EXPECT_FALSE(visible);
    ui::getPanelVisible(gPeakList2Panel, visible);
    EXPECT_TRUE(visible);

    // Hidden columns: exact numbers as values, "%f" labels.
    for (int column : {PEAKLIST_NUMBER, PEAKLIST_MZ, PEAKLIST_FREQUENCY, PEAKLIST_ABUNDANCE, PEAKLIST_SCALED_ABUNDANCE,
                       PEAKLIST_RP, PEAKLIST_SN})
        EXPECT_EQ(listCount(gPeakListPanel, column), 2) << column;
    const PeakRecord& p = r.peaks[1];
    EXPECT_EQ(listValue(gPeakListPanel, PEAKLIST_NUMBER, 1), 2.0);
    EXPECT_EQ(listLabel(gPeakListPanel, PEAKLIST_NUMBER, 1), "2");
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
    const auto fields = ui::splitListColumns(listLabel(gPeakList2Panel, PEAKLIST2_NUMBER, 1));
    ASSERT_EQ(fields.size(), 7u);
    EXPECT_EQ(fields[0].pixel, 30);
    EXPECT_EQ(fields[0].align, 'c');
    EXPECT_EQ(fields[0].text, "2");
    EXPECT_EQ(fields[1].pixel, 100);
    EXPECT_EQ(fields[1].text, os::formatC("%.3f", p.mz));
    EXPECT_EQ(fields[2].text, os::formatC("%.2f", p.frequency));
    EXPECT_EQ(fields[3].text, os::formatC("%.4f", p.relAbundance));
    EXPECT_EQ(fields[4].text, os::formatC("%.4f", p.abundance));
    EXPECT_EQ(fields[5].text, os::formatC("%.0f", p.resolvingPower));
    EXPECT_EQ(fields[6].pixel, 600);
    EXPECT_EQ(fields[6].text, os::formatC("%.4f", p.sn));

    std::string report;
    ui::getCtrlVal(gPeakList2Panel, PEAKLIST2_PEAKSREPORT, report);
    EXPECT_EQ(report.rfind("New Peaklist Analysis revealed 2 peaks in ", 0), 0u) << report;
    EXPECT_GE(gPeakSearchEndTime, gPeakSearchStartTime);

    // A second pick replaces both panels.
    const int oldList = gPeakListPanel;
    ui::callCtrlCallback(gPeakSearchPanel, ANALYZE_NEWFINDSN, ui::EVENT_COMMIT);
    EXPECT_EQ(ui::findPanel(oldList), nullptr);
    EXPECT_GT(r.peakCount, 0);
}

TEST_F(PeakPickerPanels, WithoutASpectrumTheCommandsSaySo) {
    popups().expectMessage("Operator Error", "No Spectrum Chosen");
    popups().expectMessage("Operator Error", "No Spectrum Chosen");
    ui::callCtrlCallback(gPeakSearchPanel, ANALYZE_NEWFIND, ui::EVENT_COMMIT);
    ui::callCtrlCallback(gPeakSearchPanel, ANALYZE_NEWFINDSN, ui::EVENT_COMMIT);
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
    r.peaks[0].mz = 401.5;  // as a calibration would
    ui::setCtrlVal(gPeakList2Panel, PEAKLIST2_REDRAWPEAKLIST, 1);
    ui::callCtrlCallback(gPeakList2Panel, PEAKLIST2_REDRAWPEAKLIST, ui::EVENT_COMMIT);
    EXPECT_EQ(listLabel(gPeakListPanel, PEAKLIST_MZ, 0), "401.500000");
    EXPECT_EQ(ui::splitListColumns(listLabel(gPeakList2Panel, PEAKLIST2_NUMBER, 0))[1].text, "401.50000");
    int value = -1;
    ui::getCtrlVal(gPeakList2Panel, PEAKLIST2_REDRAWPEAKLIST, value);
    EXPECT_EQ(value, 0);
}

} // namespace
