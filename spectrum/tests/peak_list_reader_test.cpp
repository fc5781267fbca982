// Peak lists read back as stick spectra, and chromatograms summed from scan peak lists
// (totals and selected-ion windows pinned against an independent numpy computation).
#include "spectrum/peak_list_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/os/c_locale.h"
#include "platform/os/regular_file.h"
#include "platform/os/testing.h"
#include "spectrum/report_sink.h"
#include "spectrum/tests/data_file_fixture.h"
#include "spectrum/tests/peak_list_fixture.h"

namespace {

using fixture::batchPeakList;
using fixture::PeakRow;
using fixture::writeBytes;

std::vector<PeakRow> risingRows(int n, double first = 200.0, double step = 1.5) {
    std::vector<PeakRow> rows;
    for (int i = 0; i < n; ++i)
        rows.push_back({first + step * i, 10.0 + i, 1000.0 + 3.0 * i, 50000 + i, 300000.0 - i});
    return rows;
}

class PeakListReader : public ::testing::Test {
protected:
    std::string file(const std::string& name, const std::string& text) {
        const std::string path = folder.path() + "/" + name;
        writeBytes(path, text);
        return path;
    }
    SpectrumRecord readList(std::string path) {
        SpectrumRecord r;
        EXPECT_EQ(Get_Orvex_Peak_List(path, r), 0);
        return r;
    }
    fixture::ScratchFolder folder;
};

TEST_F(PeakListReader, CountAndRangeOfLineOneForEveryCountWidth) {
    struct Case {
        int n;
        double start, end;
    };
    for (const Case c : {Case{12, 200.0, 2000.0}, Case{5, 1000.0, 2000.0}, Case{1000, 150.25, 1600.5},
                         Case{1001, 99.5, 12000.75}}) {
        const SpectrumRecord r = readList(file("list.pks", batchPeakList(risingRows(c.n), c.start, c.end)));
        ASSERT_EQ(r.peakCount, c.n) << c.n;
        ASSERT_EQ(r.pointCount, 5 * c.n + 2);
        EXPECT_DOUBLE_EQ(r.xData[0], c.start - 1.0) << c.n;
        EXPECT_DOUBLE_EQ(r.xData[static_cast<std::size_t>(5 * c.n + 1)], c.end + 1.0) << c.n;
        EXPECT_EQ(r.domain, kDomainXyList);
    }
}

TEST_F(PeakListReader, StickSpectrumRisesThroughEveryPoint) {
    const std::vector<PeakRow> rows = {{250.0, 40.0, 4000.0, 100000, 500000.0},
                                       {400.0, 80.0, 8000.0, 0, 0.0},
                                       {400.0, 20.0, 2000.0, 1000, 1.0}};
    const SpectrumRecord r = readList(file("list.pks", batchPeakList(rows, 200.0, 500.0)));
    ASSERT_EQ(r.pointCount, 17);
    // low 199; sticks at 250 (thirds from 199: 216, 233), 400 (thirds from 250: 300, 350), 400.
    const std::vector<double> x = {199, 216, 233, 250, 250, 250, 300, 350, 400,
                                   400, 400, 400, 400, 400, 400, 400, 501};
    const std::vector<float> y = {0, 0, 0, 0, 40, 0, 0, 0, 0, 80, 0, 0, 0, 0, 20, 0, 0};
    for (std::size_t i = 0; i < x.size(); ++i) {
        EXPECT_NEAR(r.xData[i], x[i], 1e-9) << i;
        EXPECT_EQ(r.samples[i], y[i]) << i;
        if (i > 0) {
            EXPECT_GE(r.xData[i], r.xData[i - 1]) << i;
        }
    }
    const PeakRecord& p = r.peaks[0];
    EXPECT_DOUBLE_EQ(p.position, 250.0);
    EXPECT_DOUBLE_EQ(p.abundance, 40.0);
    EXPECT_DOUBLE_EQ(p.relAbundance, 40.0); // the relative abundance the list was written with
    EXPECT_DOUBLE_EQ(p.resolvingPower, 100000.0);
    EXPECT_DOUBLE_EQ(p.frequency, 500000.0);
    EXPECT_DOUBLE_EQ(p.fwhm, static_cast<float>(250.0 / 100000.0));
    EXPECT_EQ(p.theoreticalMz, -1.0);
    EXPECT_EQ(p.calibrantFlag, 0);
    EXPECT_EQ(p.calibrantNumber, -1);
    EXPECT_DOUBLE_EQ(p.mz, 250.0);
    EXPECT_EQ(p.sn, 0.0); // the list has no S/N column
    // A resolving power of 0 gives no width instead of an infinite one.
    EXPECT_EQ(r.peaks[1].fwhm, 0.0);
}

TEST_F(PeakListReader, TheSnColumnIsReadWhereTheHeaderNamesIt) {
    // The batch's list with its S/N column or its baseline column after the frequency.
    struct Case {
        const char* header;
        double sn;
    };
    for (const Case c : {Case{"Frequency\t\tSN", 42.125}, Case{"Frequency\t\tBaseline", 0.0}}) {
        std::string text = batchPeakList({{250.0, 40.0, 4000.0, 100000, 500000.0}}, 200.0, 300.0);
        text.replace(text.find("Frequency"), 9, c.header);
        text.insert(text.rfind('\n'), "     42.125");
        const SpectrumRecord r = readList(file("sn.pks", text));
        ASSERT_EQ(r.peakCount, 1) << c.header;
        EXPECT_DOUBLE_EQ(r.peaks[0].mz, 250.0) << c.header;
        EXPECT_DOUBLE_EQ(r.peaks[0].frequency, 500000.0) << c.header;
        EXPECT_EQ(r.peaks[0].sn, c.sn) << c.header;
    }
}

TEST_F(PeakListReader, ReadsTheLayoutOfFixedColumnsWithoutWindowLine) {
    // Values at characters 0, 21, 39, 65 and 81; no window line, so the rows begin at line 7.
    auto at = [](std::string line, std::size_t pos, const std::string& value) {
        if (line.size() < pos)
            line.resize(pos, ' ');
        return line + value;
    };
    std::string row =
        at(at(at(at(at("", 0, "523.25"), 21, "77.5"), 39, "1234.5"), 65, "80000"), 81, "271000.5");
    const std::string text = "There were 1 Peaks found from m/z=   500.00    to m/z=   600.00.\n"
                             "POSITIVE ION MODE\nthresholds\n\nsomething else\n\n" +
                             row + "\n";
    const SpectrumRecord r = readList(file("fixed.pks", text));
    ASSERT_EQ(r.peakCount, 1);
    EXPECT_DOUBLE_EQ(r.xData[0], 499.0);
    EXPECT_DOUBLE_EQ(r.xData[6], 601.0);
    EXPECT_DOUBLE_EQ(r.peaks[0].position, 523.25);
    EXPECT_DOUBLE_EQ(r.peaks[0].mz, 523.25);
    EXPECT_DOUBLE_EQ(r.peaks[0].abundance, 77.5);
    EXPECT_DOUBLE_EQ(r.peaks[0].relAbundance, 77.5);
    EXPECT_DOUBLE_EQ(r.peaks[0].resolvingPower, 80000.0);
    EXPECT_DOUBLE_EQ(r.peaks[0].frequency, 271000.5);
}

TEST_F(PeakListReader, ZippedScanNameOpensItsPeakList) {
    // The folder's own ".Z" is not the name's ending.
    const std::string sub = folder.path() + "/runs.Zdata";
    std::filesystem::create_directory(sub);
    writeBytes(sub + "/run12_Z.pks", batchPeakList(risingRows(2), 100.0, 300.0));
    std::string path = sub + "/run12.Z";
    SpectrumRecord r;
    ASSERT_EQ(Get_Orvex_Peak_List(path, r), 0);
    EXPECT_EQ(path, sub + "/run12_Z.pks");
    EXPECT_EQ(r.peakCount, 2);

    EXPECT_EQ(peakListNameOfScan("/a.Z/b/run.dat.z"), "/a.Z/b/run.dat_Z.pks");
    EXPECT_EQ(peakListNameOfScan("/a.Z/b/run.dat"), "/a.Z/b/run.dat");
    EXPECT_EQ(scanNameOfPeakList("/x_Z.pks/run13_z.PKS"), "/x_Z.pks/run13.Z");
    EXPECT_EQ(scanNameOfPeakList("/x/run13.pks"), "/x/run13.pks");
}

TEST_F(PeakListReader, SkipsShortLinesAndStopsAtTheEndMarker) {
    std::string text = batchPeakList(risingRows(2), 100.0, 300.0, 0.0, 4, "\r\n");
    // Between the rows: an empty line and a short one; after two rows a 0xFF line ends them.
    const std::size_t second = text.rfind(" 201.5");
    text.insert(second, "\r\n  \r\n");
    text += "\xFF rest\r\n 900.0 1 2 3 4\r\n";
    const SpectrumRecord r = readList(file("gaps.pks", text));
    ASSERT_EQ(r.peakCount, 2);
    EXPECT_DOUBLE_EQ(r.peaks[1].position, 201.5);
    EXPECT_DOUBLE_EQ(r.xData[11], 301.0);
}

TEST_F(PeakListReader, IrregularFilesGiveTheRowsTheyHold) {
    // Announced far more rows than written: the arrays follow the rows read.
    SpectrumRecord r = readList(file("few.pks", batchPeakList(risingRows(3), 100.0, 300.0, 0.0, 2147483647)));
    EXPECT_EQ(r.peakCount, 3);
    EXPECT_EQ(r.peaks.size(), 3u);
    EXPECT_EQ(r.pointCount, 17);
    // No rows: the two ends of the range.
    r = readList(file("none.pks", batchPeakList({}, 100.0, 300.0)));
    EXPECT_EQ(r.pointCount, 2);
    EXPECT_EQ(r.xData[0], 99.0);
    EXPECT_EQ(r.xData[1], 301.0);
    // An empty file: the range 100 to 1000 of a missing line 1.
    r = readList(file("empty.pks", ""));
    EXPECT_EQ(r.pointCount, 2);
    EXPECT_EQ(r.xData[0], 100.0);
    EXPECT_EQ(r.xData[1], 1000.0);
    // A negative count reads no rows.
    std::string negative = batchPeakList(risingRows(3), 100.0, 300.0);
    negative.replace(negative.find("3 Peaks"), 1, "-3");
    r = readList(file("negative2.pks", negative));
    EXPECT_EQ(r.peakCount, 0);
    // A row line of 64 KiB is read as one row; its tail is no further row.
    std::string longRow = batchPeakList(risingRows(1), 100.0, 300.0, 0.0, 2);
    const std::size_t rowStart = longRow.find_last_of('\n', longRow.size() - 2) + 1;
    longRow.insert(longRow.size() - 1,
                   std::string(os::kTextLineLimit - (longRow.size() - 1 - rowStart), '7'));
    longRow += " 250.0 1 2 3 4\n";
    r = readList(file("long.pks", longRow));
    ASSERT_EQ(r.peakCount, 2);
    EXPECT_DOUBLE_EQ(r.peaks[1].position, 250.0);
    // Binary bytes: no count, nothing read, nothing broken.
    std::string binary(4096, '\0');
    for (std::size_t i = 0; i < binary.size(); ++i)
        binary[i] = static_cast<char>((i * 131 + 7) & 0xFF);
    r = readList(file("binary.pks", binary));
    EXPECT_EQ(r.pointCount, static_cast<std::int32_t>(r.samples.size()));
    EXPECT_EQ(r.peakCount, static_cast<std::int32_t>(r.peaks.size()));
    // A file that is not there, or not a regular file: -1 and the record untouched.
    SpectrumRecord untouched;
    untouched.pointCount = 7;
    std::string missing = folder.path() + "/missing.pks";
    EXPECT_EQ(Get_Orvex_Peak_List(missing, untouched), -1);
    std::string dir = folder.path();
    EXPECT_EQ(Get_Orvex_Peak_List(dir, untouched), -1);
    // A line one byte over 64 KiB refuses the whole file, whatever was read before it.
    longRow.insert(rowStart, "7");
    std::string tooLong = file("too-long.pks", longRow);
    EXPECT_EQ(Get_Orvex_Peak_List(tooLong, untouched), -1);
    EXPECT_EQ(untouched.pointCount, 7);
}

// What is no peak list to read (a FIFO, a link to /dev/zero, a folder, a sparse file over the
// cap) is refused before it is read through, with the file and the cause, and a missing file
// keeps the program's words; a file read without a count line or a row gives the empty list and
// is said to hold no peaks.
TEST_F(PeakListReader, WhatIsNoFileToReadIsRefusedAtOnceWithTheCause) {
    os::testing::HostileFiles files("qv-peak-list-hostile");
    ASSERT_TRUE(files.ok());
    auto cases = files.refusedUnderCap("The file is larger than 256 MiB");
    for (const auto& file : cases) {
        SCOPED_TRACE(file.name);
        const std::string refusal = "Could not read the file " + file.path + ": " + file.cause;
        RecordingSink sink;
        SpectrumRecord untouched;
        untouched.pointCount = 7;
        std::string path = file.path;
        EXPECT_EQ(Get_Orvex_Peak_List(path, untouched, sink), -1);
        EXPECT_EQ(untouched.pointCount, 7);
        ASSERT_EQ(sink.messages.size(), 1u);
        EXPECT_EQ(sink.messages[0].title, kPeakListMissingTitle);
        EXPECT_EQ(sink.messages[0].text, refusal);
        const ScanSum scan = sumScanPeakList(file.path, false, 0.0, 0.0);
        EXPECT_FALSE(scan.opened);
        EXPECT_EQ(scan.refusal, refusal);
    }
    RecordingSink sink;
    SpectrumRecord r;
    std::string missing = files / "missing.pks";
    EXPECT_EQ(Get_Orvex_Peak_List(missing, r, sink), -1);
    std::string empty = file("empty.pks", "");
    EXPECT_EQ(Get_Orvex_Peak_List(empty, r, sink), 0);
    EXPECT_EQ(r.pointCount, 2);
    std::string none = file("none.pks", batchPeakList({}, 100.0, 300.0));
    EXPECT_EQ(Get_Orvex_Peak_List(none, r, sink), 0); // a list of no peaks says nothing
    ASSERT_EQ(sink.messages.size(), 2u);
    EXPECT_EQ(sink.messages[0].text, kPeakListMissingText);
    EXPECT_EQ(sink.messages[1].text, "No peaks in " + empty);
}

// ---------------------------------------------------------------- chromatograms

// The scans of the numpy oracle: scan s, row k: m/z 300 + 50k + 0.25s, abundance
// 1000.123457 + 37.3 k (s + 1) + 0.0001234 s, written with the batch's decimals.
std::vector<PeakRow> oracleRows(int s) {
    std::vector<PeakRow> rows;
    for (int k = 0; k < 6; ++k) {
        const double mz = 300.0 + 50.0 * k + 0.25 * s;
        const double abundance = 1000.123457 + 37.3 * k * (s + 1) + 0.0001234 * s;
        rows.push_back({mz, abundance / 100.0, abundance, 10000, 100000.0});
    }
    return rows;
}

class Chromatogram : public PeakListReader {
protected:
    std::vector<std::string> oracleRun() {
        std::vector<std::string> files;
        for (int s = 0; s < 5; ++s)
            files.push_back(file(os::formatC("scan%d_Z.pks", s),
                                 batchPeakList(oracleRows(s), 200.0, 700.0, 12.5 * s + 3.0)));
        return files;
    }
    SpectrumRecord run(const std::vector<std::string>& files) {
        SpectrumRecord r;
        EXPECT_EQ(Get_Orvex_Lcms_Data(static_cast<int>(files.size()), files, r), 0);
        return r;
    }
};

// numpy: float32 sums of the float64 values, as the program adds them.
constexpr double kOracleTic[] = {6560.24072265625, 7119.7412109375, 7679.24169921875, 8238.7431640625,
                                 8798.2431640625};
constexpr double kOracleSic[] = {3224.17041015625, 3447.970703125, 3671.77099609375, 3895.571533203125,
                                 4119.37158203125};

TEST_F(Chromatogram, TotalAndSelectedIonCurrentsAgreeWithTheOracle) {
    SpectrumRecord r = run(oracleRun());
    ASSERT_EQ(r.pointCount, 5);
    EXPECT_EQ(r.domain, kDomainChromatogram);
    EXPECT_EQ(r.lcmsFileCount, 5);
    for (int s = 0; s < 5; ++s) {
        EXPECT_DOUBLE_EQ(r.xData[s], 12.5 * s + 3.0);
        EXPECT_EQ(r.samples[s], static_cast<float>(kOracleTic[s])) << s;
        EXPECT_EQ(r.lcmsFiles[s], folder.path() + os::formatC("/scan%d.Z", s));
    }
    // [349, 451]: rows 1 to 3; the last scan's row 3 lies exactly on 451 and counts.
    ASSERT_EQ(chromatogramSic(r, 349.0, 451.0), 0);
    for (int s = 0; s < 5; ++s)
        EXPECT_EQ(r.samples[s], static_cast<float>(kOracleSic[s])) << s;
    const std::vector<float> forward(r.samples.begin(), r.samples.end());
    ASSERT_EQ(chromatogramSic(r, 451.0, 349.0), 0);
    EXPECT_EQ(std::vector<float>(r.samples.begin(), r.samples.end()), forward);
    // A window of one peak's exact m/z holds that peak.
    ASSERT_EQ(chromatogramSic(r, 400.5, 400.5), 0);
    EXPECT_EQ(r.samples[2], static_cast<float>(oracleRows(2)[2].abundance));
    EXPECT_EQ(r.samples[0], 0.0F);
    // TIC after SIC sums every row again.
    ASSERT_EQ(chromatogramTic(r), 0);
    for (int s = 0; s < 5; ++s)
        EXPECT_EQ(r.samples[s], static_cast<float>(kOracleTic[s])) << s;
    for (int s = 0; s < 5; ++s)
        EXPECT_EQ(r.lcmsFiles[s], folder.path() + os::formatC("/scan%d.Z", s));
}

TEST_F(Chromatogram, ScanNamesTimesAndRowLimits) {
    const std::vector<PeakRow> rows = {{100.0, 1.0, 10.0, 1, 1.0},
                                       {200.0, 2.0, 20.0, 1, 1.0},
                                       {300.0, 4.0, 40.0, 1, 1.0},
                                       {400.0, 8.0, 80.0, 1, 1.0}};
    std::string ended = batchPeakList(rows, 0.0, 500.0);
    ended.insert(ended.rfind('\n', ended.find(" 300.0000")) + 1, "\xFF\n");
    const std::vector<std::string> files = {
        file("run12_Z.pks", batchPeakList(rows, 0.0, 500.0, 0.0, 3)), // 3 announced: 10 + 20 + 40
        file("run13_Z.pks", ended),                                   // stops at the 0xFF line: 10 + 20
        folder.path() + "/run14_Z.pks",                               // not there: 0 at its index
        file("run15.pks", fixture::plainScanList(rows, 7.5)),         // no window line: heights
    };
    const SpectrumRecord r = run(files);
    ASSERT_EQ(r.pointCount, 4);
    EXPECT_EQ(r.lcmsFiles[0], folder.path() + "/run12.Z");
    EXPECT_EQ(r.lcmsFiles[1], folder.path() + "/run13.Z");
    EXPECT_EQ(r.lcmsFiles[3], folder.path() + "/run15.pks"); // no "_Z.pks": as it was
    const std::vector<double> x = {0.0, 1.0, 2.0, 7.5};
    const std::vector<float> y = {70.0F, 30.0F, 0.0F, 15.0F};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(r.xData[i], x[i]) << i;
        EXPECT_EQ(r.samples[i], y[i]) << i;
    }
}

TEST_F(Chromatogram, EachScanDecidesItsOwnAbundanceColumn) {
    // A run whose first scan has the window line and the second not: the second is read at
    // its own column (the heights), not at the first one's.
    const std::vector<PeakRow> rows = {{100.0, 1.0, 10.0, 1, 1.0}, {200.0, 2.0, 20.0, 1, 1.0}};
    SpectrumRecord r = run({file("a_Z.pks", batchPeakList(rows, 0.0, 500.0, 1.0)),
                            file("b_Z.pks", fixture::plainScanList(rows, 2.0))});
    EXPECT_EQ(r.samples[0], 30.0F);
    EXPECT_EQ(r.samples[1], 3.0F);
    ASSERT_EQ(chromatogramTic(r), 0);
    EXPECT_EQ(r.samples[1], 3.0F);
}

// Scans that cannot be read count 0 at their place, and one message names each with its cause
// (the first kUnreadScansShown of them, and how many more).
TEST_F(Chromatogram, ScansThatCannotBeReadAreNamedInOneMessage) {
    os::testing::HostileFiles hostile("qv-chromatogram-hostile");
    ASSERT_TRUE(hostile.ok());
    std::vector<std::string> files = oracleRun();
    const std::vector<std::string> good = files;
    files.insert(files.begin() + 1, hostile / "pipe");
    files.push_back(hostile.oversized().path);
    RecordingSink sink;
    SpectrumRecord r;
    ASSERT_EQ(Get_Orvex_Lcms_Data(static_cast<int>(files.size()), files, r, sink), 0);
    ASSERT_EQ(r.pointCount, 7);
    EXPECT_EQ(r.samples[1], 0.0F);
    EXPECT_EQ(r.samples[6], 0.0F);
    EXPECT_FLOAT_EQ(r.samples[2], static_cast<float>(kOracleTic[1]));
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_EQ(sink.messages[0].title, kPeakListMissingTitle);
    EXPECT_EQ(sink.messages[0].text, "Could not read the file " + files[1] +
                                         ": Not a regular file\nCould not read the file " + files[6] +
                                         ": The file is larger than 256 MiB");
    // A run of good scans says nothing.
    RecordingSink quiet;
    Get_Orvex_Lcms_Data(static_cast<int>(good.size()), good, r, quiet);
    EXPECT_TRUE(quiet.messages.empty());
    std::vector<std::string> many(kUnreadScansShown + 3, "Could not read the file x: y");
    const std::string text = unreadScansText(many);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), static_cast<long>(kUnreadScansShown));
    EXPECT_NE(text.find("\n... and 3 more files that could not be read"), std::string::npos);
}

TEST_F(Chromatogram, RecordsThatAreNoChromatogramOrDisagreeWithTheirArrays) {
    SpectrumRecord transient;
    transient.pointCount = 4;
    EXPECT_EQ(chromatogramTic(transient), -1);
    SpectrumRecord r = run({file("a_Z.pks", batchPeakList(oracleRows(0), 0.0, 500.0))});
    r.pointCount = 1000; // more points than names: only the named scans are read
    EXPECT_EQ(chromatogramSic(r, 0.0, 1000.0), 0);
    EXPECT_EQ(r.samples[0], static_cast<float>(kOracleTic[0]));
    const SpectrumRecord empty = run({});
    EXPECT_EQ(empty.pointCount, 0);
}

} // namespace
