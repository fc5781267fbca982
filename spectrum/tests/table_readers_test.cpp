// Float32 tables (Zov, Dolvet) and standing time-of-flight text read into records, with
// the counts the user chooses checked against the files.
#include "spectrum/table_readers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/os/testing.h"
#include "spectrum/data_file_common.h"
#include "spectrum/tests/data_file_fixture.h"

namespace {

using fixture::bytesOf;
using fixture::writeBytes;

// A Zov file: header (count, interval, values per row, 0, 0) and rows whose value v of row
// r is r * 10 + v.
std::string zovFile(float count, float interval, float perRowHeader, int rows, int perRow) {
    std::vector<float> values = {count, interval, perRowHeader, 0.0F, 0.0F};
    for (int r = 0; r < rows; ++r)
        for (int v = 0; v < perRow; ++v)
            values.push_back(static_cast<float>(r * 10 + v));
    return bytesOf(values);
}

class TableReaders : public ::testing::Test {
protected:
    std::string file(const std::string& name, const std::string& bytes) {
        const std::string path = folder.path() + "/" + name;
        writeBytes(path, bytes);
        return path;
    }
    fixture::ScratchFolder folder;
    RecordingSink sink;
};

TEST_F(TableReaders, ZovHeaderGivesBandwidthAndRowWidth) {
    ZovHeader h;
    ASSERT_EQ(readZovHeader(file("a.zov", zovFile(65536.0F, 1e-6F, 0.0F, 4, 5)), h, sink), 0);
    EXPECT_EQ(h.valuesPerRow, 5); // 0 means 5
    EXPECT_NEAR(h.bandwidth, 500000.0, 1e-6 * 500000.0);
    EXPECT_EQ(h.dataBytes, 4 * 5 * 4);
    ASSERT_EQ(readZovHeader(file("b.zov", zovFile(8.0F, 0.5F, 3.9F, 4, 3)), h, sink), 0);
    EXPECT_EQ(h.valuesPerRow, 3); // rounded down
    EXPECT_DOUBLE_EQ(h.bandwidth, 1.0);
    EXPECT_TRUE(sink.messages.empty());

    EXPECT_EQ(zovCountEntry(131072.4), 1);
    EXPECT_EQ(zovCountEntry(4194304.0), 6);
    EXPECT_EQ(zovCountEntry(1000.0), 0); // none of the ring's values: the first entry
}

TEST_F(TableReaders, ZovHeadersThatAreNoneAreRefused) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"short", std::string(12, '\0')},
        {"one value a row", zovFile(4.0F, 1e-6F, 1.0F, 4, 1)},
        {"zero interval", zovFile(4.0F, 0.0F, 5.0F, 4, 5)},
        {"negative interval", zovFile(4.0F, -1e-6F, 5.0F, 4, 5)},
        {"no number", zovFile(4.0F, std::nanf(""), 5.0F, 4, 5)},
        {"row wider than the file", zovFile(4.0F, 1e-6F, 3.0e9F, 1, 5)},
        {"negative row", zovFile(4.0F, 1e-6F, -5.0F, 1, 5)},
    };
    for (const Case& c : cases) {
        RecordingSink s;
        ZovHeader h;
        EXPECT_EQ(readZovHeader(file("x.zov", c.bytes), h, s), -2) << c.name;
        ASSERT_EQ(s.messages.size(), 1u) << c.name;
        EXPECT_EQ(s.messages[0].title, kFileInputErrorTitle);
        EXPECT_EQ(s.messages[0].text, kNotValidFormatText);
    }
    ZovHeader h;
    EXPECT_EQ(readZovHeader(folder.path() + "/missing.zov", h, sink), -1);
    EXPECT_EQ(readZovHeader(folder.path(), h, sink), -1);
    EXPECT_TRUE(sink.messages.empty());
}

TEST_F(TableReaders, ZovSamplesAreTheSecondValueOfEachRow) {
    const std::string path = file("a.zov", zovFile(4.0F, 1e-6F, 0.0F, 6, 5));
    ZovHeader h;
    ASSERT_EQ(readZovHeader(path, h, sink), 0);
    SpectrumRecord r;
    r.calA = 123.0; // written by the dialog before the samples are read: kept
    ASSERT_EQ(readZovSamples(path, h, 4, kZovDisplayTimeDomain, r, sink), 0);
    ASSERT_EQ(r.pointCount, 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(r.samples[static_cast<std::size_t>(i)], static_cast<float>(i * 10 + 1));
    EXPECT_EQ(r.calA, 123.0);
    // Another choice than Time Domain reads no samples.
    ASSERT_EQ(readZovSamples(path, h, 6, kZovDisplayMagnitude, r, sink), 0);
    EXPECT_EQ(r.pointCount, 6);
    for (float v : r.samples)
        EXPECT_EQ(v, 0.0F);
    // More rows than the file holds: refused, the record as it was.
    ASSERT_EQ(readZovSamples(path, h, 7, kZovDisplayTimeDomain, r, sink), -1);
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_EQ(sink.messages[0].text, kTruncatedBlockText);
    EXPECT_EQ(r.pointCount, 6);
}

TEST_F(TableReaders, CoaddedRowsAndDolvetChoices) {
    std::vector<double> sums = {1.0, 1.0};
    ASSERT_EQ(addZovRows(file("b.zov", zovFile(2.0F, 1e-6F, 5.0F, 2, 5)), 2, 5, sums, sink), 0);
    EXPECT_EQ(sums, (std::vector<double>{2.0, 12.0}));
    EXPECT_EQ(addZovRows(file("c.zov", zovFile(2.0F, 1e-6F, 5.0F, 1, 5)), 2, 5, sums, sink), -1);
    EXPECT_EQ(sums, (std::vector<double>{2.0, 12.0}));

    // Dolvet rows: bandwidth, 0, a, b, magnitude.
    const std::vector<float> table = {100.0F, 0.0F, 1.0F,   1.0F, 5.0F, 200.0F, 0.0F, 2.0F,
                                      -2.0F,  7.0F, 300.0F, 0.0F, 0.0F, 0.0F,   9.0F};
    const std::string path = file("d.tab", bytesOf(table));
    struct Case {
        int display;
        std::vector<float> samples;
    };
    const float q = static_cast<float>(std::atan(1.0));
    for (const Case& c :
         {Case{kZovDisplayAbsorbance, {1.0F, 2.0F, 0.0F}}, Case{kZovDisplayPhase, {q, -q, 0.0F}},
          Case{kZovDisplayMagnitude, {5.0F, 7.0F, 9.0F}}, Case{kZovDisplayDispersion, {1.0F, -2.0F, 0.0F}},
          Case{kZovDisplayTimeDomain, {0.0F, 0.0F, 0.0F}}}) {
        SpectrumRecord r;
        ASSERT_EQ(readDolvetTable(path, 3, c.display, r, sink), 0);
        EXPECT_EQ(std::vector<float>(r.samples.begin(), r.samples.end()), c.samples) << c.display;
        EXPECT_EQ(r.bandwidth, 300.0);
    }
    SpectrumRecord r;
    EXPECT_EQ(readDolvetTable(path, 4, kZovDisplayMagnitude, r, sink), -1);
}

// What is no time-of-flight table to read (a FIFO, a link to /dev/zero, a folder, a sparse file
// over the cap) is refused at once with the file and the cause; a file in which no line begins
// with a number is said to hold no points. The Zov and Dolvet readers name the true cause of a
// file they cannot open too.
TEST_F(TableReaders, WhatIsNoFileToReadIsRefusedAtOnceWithTheCause) {
    os::testing::HostileFiles files("qv-table-hostile");
    ASSERT_TRUE(files.ok());
    auto cases = files.refusedUnderCap("The file is larger than 256 MiB");
    for (const auto& file : cases) {
        SCOPED_TRACE(file.name);
        RecordingSink told;
        std::vector<TofPoint> points = {TofPoint{1.0, 2.0}};
        EXPECT_EQ(readStandingTofLines(file.path, points, told), -1);
        EXPECT_EQ(points.size(), 1u);
        ASSERT_EQ(told.messages.size(), 1u);
        EXPECT_EQ(told.messages[0].title, kFileInputErrorTitle);
        EXPECT_EQ(told.messages[0].text, "Could not read the file " + file.path + ": " + file.cause);
    }
    RecordingSink told;
    std::vector<TofPoint> points;
    const std::string words = file("words.txt", "time counts\nno numbers here\n");
    EXPECT_EQ(readStandingTofLines(words, points, told), -1);
    SpectrumRecord r;
    const std::string fifo = files.notRegular()[0].path;
    EXPECT_EQ(readZovSamples(fifo, ZovHeader{}, 1, kZovDisplayTimeDomain, r, told), -1);
    EXPECT_EQ(readDolvetTable(fifo, 1, kZovDisplayTimeDomain, r, told), -1);
    EXPECT_EQ(readDolvetTable(files / "missing", 1, kZovDisplayTimeDomain, r, told), -1);
    ASSERT_EQ(told.messages.size(), 4u);
    EXPECT_EQ(told.messages[0].text, "No time-of-flight points in " + words);
    EXPECT_EQ(told.messages[1].text, "Not Valid ORVEX Data File Format\n" + fifo + ": Not a regular file");
    EXPECT_EQ(told.messages[2].text, told.messages[1].text);
    EXPECT_EQ(told.messages[3].text, "Not Valid ORVEX Data File Format");
}

TEST_F(TableReaders, StandingTimeOfFlightBins) {
    const std::string path = file("tof.txt", "0.05 3\n0.15 4\n0.31 5\r\n-1.0 9\n1.0 1\nnoblank\n");
    std::vector<TofPoint> points;
    ASSERT_EQ(readStandingTofLines(path, points, sink), 0);
    ASSERT_EQ(points.size(), 6u);
    EXPECT_EQ(points[5].count, 0.0);
    // The bins reach the last line's x: leave out the line without a number.
    points.pop_back();
    SpectrumRecord r;
    ASSERT_EQ(fillStandingTof(points, 0.2, r, sink), 0);
    ASSERT_EQ(r.pointCount, 6); // ceil(1.0 / 0.2) + 1
    const std::vector<float> bins = {7.0F, 5.0F, 0.0F, 0.0F, 0.0F, 1.0F};
    EXPECT_EQ(std::vector<float>(r.samples.begin(), r.samples.end()), bins);
    EXPECT_DOUBLE_EQ(r.xData[5], 1.0);
    EXPECT_EQ(r.domain, kDomainXyList);
    // No binning: one point a line.
    ASSERT_EQ(fillStandingTof(points, 0.0, r, sink), 0);
    EXPECT_EQ(r.pointCount, 5);
    EXPECT_EQ(r.samples[3], 9.0F);
    // Absurdly many bins are refused.
    points.back().x = 1.0e12;
    EXPECT_EQ(fillStandingTof(points, 0.1, r, sink), -1);
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_EQ(sink.messages[0].text, kCountTooLargeText);
    EXPECT_EQ(r.pointCount, 5);
}

} // namespace
