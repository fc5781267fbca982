/*
 * Checks the naming, the text and the writing of peak lists. The path functions derive the list's
 * name from the data file's, the text functions lay out a record's peaks under a header built from
 * the options, and writeBatchPeakList puts a finished text on disk. Full lists are compared with
 * reference files byte for byte, line ends included; single rules are checked on short pieces of
 * text. Most tests start from the same three peaks and change only what they are about.
 */
#include "batch/batch_peak_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "peaks/tests/peaks_test_support.h"

namespace {

// Three peaks in the order a pick finds them (high m/z first): abundance, m/z, FWHM, S/N,
// baseline.
SpectrumRecord threePeaks() {
    // The samples are all zero, so the peaks and their baselines in a list can only come from the
    // values set below.
    SpectrumRecord r = peaks_test::smallSpectrum(std::vector<float>(65536, 0.0f));
    r.detectTime = 0.5;
    const double values[3][5] = {{1234.5, 812.34567, 0.0123, 45.678, 10.25},
                                 {500.25, 600.5, 0.01, 12.5, 9.75},
                                 {99.875, 400.125, 0.004, 3.25, 10.0}};
    r.peaks = sig::Array<PeakRecord>::zeros(3);
    for (std::size_t k = 0; k < 3; ++k) {
        r.peaks[k].abundance = values[k][0];
        r.peaks[k].position = values[k][1];
        r.peaks[k].fwhm = values[k][2];
        r.peaks[k].sn = values[k][3];
        r.peaks[k].baseline = values[k][4];
    }
    // The count is kept apart from the array, so both have to say 3.
    r.peakCount = 3;
    return r;
}

// The range and both thresholds are printed in the list's header, so changing them here also
// changes the text that the reference files must match.
BatchPeakListOptions listOptions(int decimals) {
    BatchPeakListOptions o;
    o.searchStart = 300.0;
    o.searchEnd = 900.0;
    o.noiseThreshold = 1.0;
    o.peakThreshold = 2.0;
    o.maxAbundance = 1500.0;
    o.decimals = decimals;
    return o;
}

// QV_TEST_DATA must be defined by the build as the folder of the reference files.
std::string golden(const char* name) {
    return peaks_test::readFileBytes(std::string(QV_TEST_DATA) + "/" + name);
}

TEST(BatchPeakListPath, TheFileNamesLastDotBecomesAnUnderscore) {
    struct Case {
        const char* data;
        int fileType;
        int scanIndex;
        const char* list;
    };
    // File type 4 adds the scan number, counted from 1 and padded to four digits: index 11 gives
    // 0012, while index 9999 gives 10000, as longer numbers are not cut. Type 2 and an empty path
    // give no list path. In a.b/run the dot belongs to the folder, so only the ending is added.
    for (const Case& c : std::vector<Case>{{"/data/run_1.dat", 0, 0, "/data/run_1_dat.pks"},
                                           {"/data/run_1.dat.Z", 0, 0, "/data/run_1.dat_Z.pks"},
                                           {"/lc/x.raw", 4, 11, "/lc/x_raw_0012.pks"},
                                           {"/lc/x.raw", 4, 0, "/lc/x_raw_0001.pks"},
                                           {"/lc/x.raw", 4, 9999, "/lc/x_raw_10000.pks"},
                                           {"/lc/x.raw", 4, 123455, "/lc/x_raw_123456.pks"},
                                           {"a.b/run", 0, 0, "a.b/run.pks"},
                                           {"/data/odyssey.ody", 1, 0, "/data/odyssey_ody.pks"},
                                           {"/data/bruker.fid", 2, 0, ""},
                                           {"", 0, 0, ""}})
        EXPECT_EQ(batchPeakListPath(c.data, c.fileType, c.scanIndex), c.list) << c.data;
    // No scan number here, unlike the type 4 cases above for the same file.
    EXPECT_EQ(autoCalPeakListPath("/lc/x.raw"), "/lc/x_raw.pks");
    EXPECT_EQ(autoCalPeakListPath("a.b/run"), "a.b/run.pks");
}

TEST(BatchPeakListText, ZeroPeaksWriteTheSixHeaderLines) {
    SpectrumRecord r = peaks_test::smallSpectrum(std::vector<float>(16, 0.0f));
    BatchPeakListOptions o = listOptions(6);
    // The limits have three and four digits before the point, so the expected header shows both
    // padded to nine characters. They keep two decimals although the options ask for six.
    o.searchStart = 500.0;
    o.searchEnd = 1600.0;
    const std::string header =
        " Peak Location    Peak Height           Abundance         Resolving Power      Frequency";
    struct Case {
        double trapVoltage;
        BatchExtraColumn column;
        const char* mode;
        const char* extra;
    };
    // The sign of the trap voltage picks the ion mode line, and 0 counts as positive. An extra
    // column adds its title at the end of the column header even when there are no rows.
    for (const Case& c : std::vector<Case>{{0.0, BatchExtraColumn::None, "POSITIVE", ""},
                                           {-2.5, BatchExtraColumn::Sn, "NEGATIVE", "\t\tSN"},
                                           {1.0, BatchExtraColumn::Baseline, "POSITIVE", "\t\tBaseline"}}) {
        r.trapVoltage = c.trapVoltage;
        const std::string want = "There were 0 Peaks found from m/z=   500.00    to m/z=  1600.00.\r\n" +
                                 std::string(c.mode) +
                                 " ION MODE\r\n"
                                 "Noise threshold: 1.000000        Peak threshold: 2.000000\r\n"
                                 "\r\n"
                                 " Center of Mass for the Assigned Window is      0.0000\r\n"
                                 "\r\n" +
                                 header + c.extra + "\r\n\r\n";
        EXPECT_EQ(batchPeakListText(r, o, c.column), want);
    }
}

TEST(BatchPeakListText, ThreeDecimalsWithTheSnColumnMatchTheReferenceFile) {
    EXPECT_EQ(batchPeakListText(threePeaks(), listOptions(3), BatchExtraColumn::Sn),
              golden("three_peaks_sn3.pks"));
}

TEST(BatchPeakListText, BaselineColumnAndMassListRows) {
    SpectrumRecord r = threePeaks();
    const std::string text = batchPeakListText(r, listOptions(2), BatchExtraColumn::Baseline);
    EXPECT_NE(text.find("     9.75\r\n"), std::string::npos) << text;  // 600.5's baseline, 2 decimals
    // 400.125 is exact in binary and so a true tie at two decimals; it goes to the even digit,
    // giving 400.12 and not 400.13.
    EXPECT_NE(text.find("\n     400.12 "), std::string::npos) << text; // 400.125, 2 decimals
    // A mass list: first peak first, five decimals, frequency 0, no extra column.
    r.domain = kDomainMassList;
    // The options still ask for two decimals and an S/N column; the domain of the record overrides
    // both.
    const std::string list = batchPeakListText(r, listOptions(2), BatchExtraColumn::Sn);
    const std::size_t first = list.find("  812.34567 ");
    ASSERT_NE(first, std::string::npos) << list;
    EXPECT_LT(first, list.find("  400.12500 "));
    // The frequency of 0 stands directly before the line end, which shows that no extra column
    // follows it.
    EXPECT_NE(list.find("0.000000\r\n"), std::string::npos);
}

TEST(AutoCalPeakListText, PairsTheListsApexPositionsWithThePeaksInReverse) {
    SpectrumRecord r = threePeaks();
    const double positions[3] = {3456.25, 5012.5, 7800.75};
    // Overwrites the m/z values, because this list is matched by apex position.
    for (std::size_t k = 0; k < 3; ++k)
        r.peaks[k].position = positions[k];
    // The list reversed after the pick: its item i is peak n-1-i.
    const std::vector<double> items = {7800.75, 5012.5, 3456.25};
    // With n = 3, item 0 (7800.75) belongs to peak 2, the one of abundance 99.875, and item 2
    // (3456.25) to peak 0. Pairing them in the same order would put each outer position beside the
    // other's values.
    EXPECT_EQ(autoCalPeakListText(r, items, listOptions(6)), golden("three_peaks_autocal.pks"));
}

TEST(WriteBatchPeakList, AMissingFolderGivesTheSystemsCause) {
    const std::string folder = ::testing::TempDir() + "batch_list_missing_folder";
    // A folder left by an earlier run would let the first write succeed, so it is removed before
    // the failure is tested.
    std::filesystem::remove_all(folder);
    std::string cause;
    EXPECT_EQ(writeBatchPeakList(folder + "/run_dat.pks", "x\r\n", folder + "/run.dat", cause), -1);
    EXPECT_FALSE(cause.empty());
    std::filesystem::create_directories(folder);
    // The same call succeeds once the folder exists, so the missing folder was the cause of the
    // -1.
    EXPECT_EQ(writeBatchPeakList(folder + "/run_dat.pks", "x\r\n", folder + "/run.dat", cause), 0);
    EXPECT_EQ(peaks_test::readFileBytes(folder + "/run_dat.pks"), "x\r\n");
    std::filesystem::remove_all(folder);
}

} // namespace
