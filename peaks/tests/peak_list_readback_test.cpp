// A peak list saved from the peak-list panel reads back as the same peaks as the batch's
// form of the same list.
#include "peaks/peak_list_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "spectrum/peak_list_reader.h"
#include "spectrum/tests/data_file_fixture.h"
#include "spectrum/tests/peak_list_fixture.h"

namespace {

// The same three rows are written once by peakListFileText and once by the fixture's batch writer.
// Both files then go through Get_Orvex_Peak_List, and the resulting records are compared exactly.
TEST(PeakListReadback, PanelAndBatchFormsGiveTheSamePeaks) {
    const std::vector<fixture::PeakRow> rows = {{250.125, 10.5, 1050.25, 80000, 430000.5},
                                                {400.5, 100.0, 10000.0, 50000, 268000.25},
                                                {612.75, 33.25, 3325.125, 30000, 175000.125}};
    SpectrumRecord r;
    Set_Default_Parameters(r);
    r.calType = kCalNone;
    r.peaks = sig::Array<PeakRecord>::zeros(rows.size());
    r.peakCount = static_cast<std::int32_t>(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        PeakRecord& p = r.peaks[i];
        // Positions 100, 200 and 300 differ from every m/z in the rows, so a position equal to the
        // m/z after reading must come from the m/z column.
        p.position = 100.0 * static_cast<double>(i + 1);
        p.mz = rows[i].mz;
        p.relAbundance = rows[i].height;
        p.abundance = rows[i].abundance;
        p.resolvingPower = rows[i].resolvingPower;
        p.frequency = rows[i].frequency;
    }
    PeakListFileFormat format;
    format.searchStart = 200.0;
    format.searchEnd = 700.0;
    // No row value has more than three decimals, so six lose nothing and exact comparison holds.
    format.mzDecimals = 6;
    format.abundanceDecimals = 6;
    format.frequencyDecimals = 6;

    fixture::ScratchFolder folder;
    std::string panelPath = folder.path() + "/panel.pks";
    std::string batchPath = folder.path() + "/batch.pks";
    fixture::writeBytes(panelPath, peakListFileText(r, false, format));
    fixture::writeBytes(batchPath, fixture::batchPeakList(rows, 200.0, 700.0));
    SpectrumRecord panel;
    SpectrumRecord batch;
    ASSERT_EQ(Get_Orvex_Peak_List(panelPath, panel), 0);
    ASSERT_EQ(Get_Orvex_Peak_List(batchPath, batch), 0);
    // A wrong count stops the test here, before the peaks are indexed.
    ASSERT_EQ(panel.peakCount, 3);
    ASSERT_EQ(batch.peakCount, 3);
    // The range 200 to 700 comes back one unit wider at each end.
    EXPECT_EQ(panel.xData[0], 199.0);
    EXPECT_EQ(panel.xData[16], 701.0);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const PeakRecord& a = panel.peaks[i];
        const PeakRecord& b = batch.peaks[i];
        EXPECT_EQ(a.position, rows[i].mz) << i;
        EXPECT_EQ(a.position, b.position) << i;
        EXPECT_EQ(a.abundance, b.abundance) << i;
        // The height, written from relAbundance, is read back as abundance: 10.5 for the first
        // row, not 1050.25. Reading therefore does not restore the fields of the saved record one
        // for one.
        EXPECT_EQ(a.abundance, rows[i].height) << i;
        EXPECT_EQ(a.relAbundance, b.relAbundance) << i;
        EXPECT_EQ(a.resolvingPower, b.resolvingPower) << i;
        EXPECT_EQ(a.frequency, b.frequency) << i;
        // No width was set on the saved record, so the two readings are compared only with each
        // other.
        EXPECT_EQ(a.fwhm, b.fwhm) << i;
    }
    for (std::size_t i = 0; i < panel.xData.size(); ++i)
        EXPECT_EQ(panel.xData[i], batch.xData[i]) << i;
}

} // namespace
