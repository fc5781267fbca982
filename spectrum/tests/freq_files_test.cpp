/*
 * Writes spectra to frequency files in a scratch folder, reads them back, and compares header
 * text, exact sizes and the restored record. Round trips go from spectrum() through a writer to
 * disk, then through read(), which leaves its result in the fixture's back. Other tests hand the
 * reader headers built as text, to pin down how it places a window and which files it refuses. The
 * last tests call the header-copying helpers directly and check how output names derive from input
 * names.
 */
#include "spectrum/freq_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "spectrum/dat_reader.h"
#include "spectrum/report_sink.h"
#include "spectrum/tests/data_file_fixture.h"

namespace {

namespace fs = std::filesystem;
using fixture::bytesOf;
using fixture::readBytes;
using fixture::spectrum;
using fixture::writeBytes;
using fixture::writeSourceTransient;

// The reader reports to a recording sink; a test expects the messages it names and no other.
class FrequencyFileTest : public ::testing::Test {
protected:
    // The streamed text is evaluated only when the expectation fails, so front() is not called on
    // an empty list. A test that provokes a message must clear the sink itself before it ends.
    void TearDown() override { EXPECT_TRUE(sink.messages.empty()) << sink.messages.front().text; }
    // Resets back first, so a value left by an earlier read cannot satisfy a later check. Returns
    // the reader's code: 0 when the file was read, -1 when it was refused.
    int read(const std::string& path) {
        back = SpectrumRecord{};
        DataFileExtras extras;
        return readOrvexData(path, back, ReaderSettings{}, extras, sink);
    }
    // GoogleTest builds a new fixture object for each test, so file names may repeat between tests
    // without clashing.
    fixture::ScratchFolder folder;
    SpectrumRecord back;
    RecordingSink sink;
};

// Follows one band through the file: only the points inside it are stored, and reading puts them
// back at their old indexes in a full-length array with zeros elsewhere.
TEST_F(FrequencyFileTest, ExcitationBandIsStoredAndExpandedOnReading) {
    writeSourceTransient(folder / "run.dat", {"lowfreq: 100000", "highfreq: 400000"});
    SpectrumRecord r = spectrum(65536);
    r.initialFrequency = 100000.0;
    r.finalFrequency = 400000.0;
    ASSERT_EQ(writeQfdFile(r, folder / "run.qfd", folder / "run.dat", 0, ReaderSettings{}, 0), 0);

    const std::string bytes = readBytes(folder / "run.qfd");
    // rfind with position 0 can match only at the start, so a result of 0 means the file begins
    // with this text.
    EXPECT_EQ(
        bytes.rfind("Trevalon Frequency Datafile v1.1\r\n\r\nBegin Previous Header Information\r\n\r\n", 0),
        0u);
    // The source transient's header is copied into the new file, including its first line and its
    // blank lines.
    EXPECT_NE(bytes.find("Trevalon Data File v4.00\r\nData Collected on bench 3\r\n"), std::string::npos);
    EXPECT_NE(bytes.find("Optimized Constant:0.25\r\n\r\nData Parameters:\r\n"), std::string::npos);
    // One point spans 1000000 / 65536 = 15.2587890625 Hz. 100000 Hz falls at 6553.6, taken down to
    // 6553, and 400000 Hz at 26214.4, taken up to 26215, so the window has 26215 - 6553 + 1 =
    // 19663 points.
    EXPECT_NE(bytes.find("Zoomcount: 19663\r\nStart Index: 6553\r\n"), std::string::npos);
    EXPECT_NE(bytes.find("Bandwidth: 1000000.000000000000000\r\nhzppt: 15.2587890625000000\r\n"),
              std::string::npos);
    // The phase is written in exponent form with six decimals; -125.5 survives this exactly, but a
    // value with more digits would come back rounded.
    EXPECT_NE(bytes.find("OptimizedSecondorder: -1.255000e+02\r\n"), std::string::npos);
    const std::string marker = "\r\n\r\nData:\r\n";
    ASSERT_NE(bytes.find(marker), std::string::npos);
    // Everything behind the marker is the window alone: 19663 floats, or 78652 bytes, instead of
    // the 262144 bytes of the whole spectrum.
    EXPECT_EQ(bytes.size() - (bytes.find(marker) + marker.size()), 19663u * 4);

    ASSERT_EQ(read(folder / "run.qfd"), 0);
    // The domain changes on the way: a record written as kDomainFrequency comes back as
    // kDomainFrequencyFile.
    EXPECT_EQ(back.domain, kDomainFrequencyFile);
    EXPECT_EQ(back.pointCount, 65536);
    EXPECT_EQ(back.startIndex, 6553);
    EXPECT_EQ(back.zoomCount, 19663);
    EXPECT_EQ(back.zoomValid, 1);
    EXPECT_EQ(back.magnitudeData, 0);
    // The record written never had this value set here; it comes from the source transient's line
    // in the nested header, so the reader must parse that part too.
    EXPECT_EQ(back.collectedOn, "bench 3");
    EXPECT_DOUBLE_EQ(back.initialFrequency, 100000.0);
    EXPECT_DOUBLE_EQ(back.bandwidth, 1000000.0);
    EXPECT_DOUBLE_EQ(back.hzppt, 15.2587890625);
    EXPECT_DOUBLE_EQ(back.calA, r.calA);
    EXPECT_DOUBLE_EQ(back.calB, r.calB);
    EXPECT_DOUBLE_EQ(back.trapVoltage, -1.5);
    EXPECT_DOUBLE_EQ(back.secondOrderPhase, -125.5);
    EXPECT_DOUBLE_EQ(back.firstOrderPhase, 0.00123);
    EXPECT_DOUBLE_EQ(back.zeroOrderPhase, 0.75);
    EXPECT_EQ(back.zeroOrderDegrees, 43);
    ASSERT_EQ(back.samples.size(), 65536u);
    // spectrum() makes no sample smaller than 1, so a zero can only mean a point outside the
    // window. The last stored index is 6553 + 19663 - 1 = 26215.
    for (std::size_t i = 0; i < 65536; ++i) {
        const float want = (i >= 6553 && i <= 26215) ? r.samples[i] : 0.0f;
        ASSERT_EQ(back.samples[i], want) << i;
    }
}

struct Processing {
    int truncations;
    int zerofills;
};

// The reader scales the stored count by the truncations and zero fills in the header, so the
// writer has to store a count that leads back to the record's 4096 points for each combination.
TEST_F(FrequencyFileTest, PointCountAndAxisSurviveTruncationAndZeroFill) {
    for (const Processing p : {Processing{1, 2}, Processing{1, 1}, Processing{0, 3}, Processing{2, 0}}) {
        SCOPED_TRACE(std::to_string(p.truncations) + " truncations, " + std::to_string(p.zerofills) +
                     " zero fills");
        SpectrumRecord r = spectrum(4096);
        r.truncations = p.truncations;
        r.zerofills = p.zerofills;
        // The band is given from high to low, as in a downward sweep, and must still give an
        // ascending window. At 244.140625 Hz per point, 125000 Hz is index 512 and 250000 Hz is
        // index 1024.
        r.initialFrequency = 250000.0;
        r.finalFrequency = 125000.0;
        // No none.dat exists in the folder; a missing source for the previous header does not make
        // the writer fail.
        ASSERT_EQ(writeQfdFile(r, folder / "p.qfd", folder / "none.dat", 0, ReaderSettings{}, 0), 0);
        ASSERT_EQ(read(folder / "p.qfd"), 0);
        EXPECT_EQ(back.pointCount, 4096);
        EXPECT_DOUBLE_EQ(back.hzppt, r.bandwidth / 4096);
        EXPECT_EQ(back.startIndex, 512);
        EXPECT_EQ(back.samples[512], r.samples[512]);
        EXPECT_EQ(back.samples[1024], r.samples[1024]);
        // unused
        EXPECT_EQ(back.samples[1025], 0.0f);
    }
}

// Without a usable band the window falls back to all points, so no data is lost for want of
// excitation frequencies.
TEST_F(FrequencyFileTest, UnknownBandKeepsTheWholeSpectrum) {
    SpectrumRecord r = spectrum(1000); // no excitation frequencies
    ASSERT_EQ(writeQfdFile(r, folder / "w.qfd", folder / "none.dat", 0, ReaderSettings{}, 0), 0);
    ASSERT_EQ(read(folder / "w.qfd"), 0);
    ASSERT_EQ(back.pointCount, 1000);
    EXPECT_EQ(back.startIndex, 0);
    EXPECT_EQ(back.zoomCount, 1000);
    for (std::size_t i = 0; i < 1000; ++i)
        ASSERT_EQ(back.samples[i], r.samples[i]) << i;

    // A band wholly outside the spectrum counts as unknown too.
    r.initialFrequency = 3.0e6;
    // Both limits lie above the 1000000 Hz bandwidth, so no point of the spectrum falls inside the
    // band.
    r.finalFrequency = 4.0e6;
    CalculateZoomDataParameters(r);
    EXPECT_EQ(r.startIndex, 0);
    EXPECT_EQ(r.zoomCount, 1000);
}

// The source header is nested in the new file, so names such as Start Index occur twice with
// different values. The file's own lines have to win over the nested ones.
TEST_F(FrequencyFileTest, QfdMadeFromAQfdTakesItsOwnLines) {
    writeSourceTransient(folder / "run.dat");
    SpectrumRecord r = spectrum(65536);
    r.initialFrequency = 100000.0;
    r.finalFrequency = 400000.0;
    r.truncations = 1;
    ASSERT_EQ(writeQfdFile(r, folder / "first.qfd", folder / "run.dat", 0, ReaderSettings{}, 0), 0);

    // A nested start of 6553 would lie beyond these 2048 points, so a mix-up of the two headers
    // shows at once.
    SpectrumRecord whole = spectrum(2048); // own lines: Start Index 0, no truncation
    ASSERT_EQ(writeQfdFile(whole, folder / "second.qfd", folder / "first.qfd", 0, ReaderSettings{}, 0), 0);
    const std::string bytes = readBytes(folder / "second.qfd");
    EXPECT_NE(bytes.find("Start Index: 6553"), std::string::npos) << "the earlier header is nested";
    ASSERT_EQ(read(folder / "second.qfd"), 0);
    EXPECT_EQ(back.pointCount, 2048);
    EXPECT_EQ(back.startIndex, 0);
    EXPECT_EQ(back.fileTruncations, 0);
    for (std::size_t i = 0; i < 2048; ++i)
        ASSERT_EQ(back.samples[i], whole.samples[i]) << i;
}

// The section tables are binary data in the middle of a text header, so the reader must take them
// by count and not line by line.
TEST_F(FrequencyFileTest, RephaseSectionsRoundTrip) {
    SpectrumRecord r = spectrum(512);
    r.rephased = 1;
    r.rephaseSections = 3;
    r.rephaseStarts = sig::IntArray::copyOf(std::vector<std::int32_t>{0, 100, 200});
    r.rephaseEnds = sig::IntArray::copyOf(std::vector<std::int32_t>{99, 199, 511});
    r.rephaseDTerms = sig::DoubleArray::copyOf(std::vector<double>{0.5, -1.25, 1e-9});
    ASSERT_EQ(writeQfdFile(r, folder / "r.qfd", folder / "none.dat", 0, ReaderSettings{}, 0), 0);
    // The section tables as raw bytes behind their two text lines, which end in LF here.
    auto raw = [](const auto& v) {
        return std::string(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(v[0]));
    };
    // Three sections give 12 bytes of starts, 12 of ends and 24 of D terms. The mix of LF and CR
    // LF around them is part of the expected layout, so a changed line end fails the search.
    const std::string block =
        "Rephased: 1\r\nRephase Sections: 3\nRephase Section Initial Indexes as Int32:\n" +
        raw(std::vector<std::int32_t>{0, 100, 200}) + "\n\nRephase Section Final Indexes as Int32:\n" +
        raw(std::vector<std::int32_t>{99, 199, 511}) + "\n\nRephase D Terms as Real64:\n" +
        raw(std::vector<double>{0.5, -1.25, 1e-9}) + "\r\n\r\nData:\r\n";
    EXPECT_NE(readBytes(folder / "r.qfd").find(block), std::string::npos);

    // The header of a re-phased file is copied up to its "Rephased: 1" line only.
    SpectrumRecord again = spectrum(512);
    ASSERT_EQ(writeQfdFile(again, folder / "again.qfd", folder / "r.qfd", 0, ReaderSettings{}, 0), 0);
    const std::string nested = readBytes(folder / "again.qfd");
    // The end line follows at once, so none of the binary tables gets into the nested header,
    // which is read as text.
    EXPECT_NE(nested.find("Rephased: 1\r\nEnd Previous Header Information"), std::string::npos);

    ASSERT_EQ(read(folder / "r.qfd"), 0);
    EXPECT_EQ(back.rephased, 1);
    EXPECT_EQ(back.phased, 1);
    ASSERT_EQ(back.rephaseSections, 3);
    ASSERT_EQ(back.rephaseStarts.size(), 3u);
    EXPECT_EQ(back.rephaseStarts[1], 100);
    EXPECT_EQ(back.rephaseEnds[2], 511);
    EXPECT_EQ(back.rephaseDTerms[2], 1e-9);
    EXPECT_EQ(back.samples[300], r.samples[300]);
}

// The domain is checked before the output is opened: the call returns -2 and leaves no empty file
// behind.
TEST_F(FrequencyFileTest, TransientsAreNotWrittenAsFrequencyFiles) {
    SpectrumRecord r = spectrum(16);
    r.domain = kDomainTransient;
    EXPECT_EQ(writeQfdFile(r, folder / "t.qfd", folder / "none.dat", 0, ReaderSettings{}, 0), -2);
    EXPECT_FALSE(fs::exists(folder / "t.qfd"));
}

TEST_F(FrequencyFileTest, OlderLayoutWriterKeepsTheSpectrumAndItsPhase) {
    SpectrumRecord r = spectrum(4096);
    r.collectedOn = "noon";
    r.projectCode = "QV";
    r.collectedBy = "bench 3";
    r.date = 20240601;
    r.secondOrderPhase = 3.1415926e-8; // pi / (R x 10^6) of a 100 Hz/us sweep
    r.firstOrderPhase = 6.2831853e-5;
    // The writer must fill the block up to pointCount; the 96 missing samples come back as zeros.
    r.samples = sig::FloatArray::copyOf(r.samples.data(), 4000); // fewer samples than points
    ASSERT_EQ(writeVersion10QfdFile(r, folder / "old.qfd", 1), 0);

    const std::string bytes = readBytes(folder / "old.qfd");
    const std::string head =
        "Trevalon Frequency Datafile v1.0\r\nGlobalParameters\r\nData Collected at noon\r\n"
        "Project Code = QV\r\nData Collected by bench 3\r\nDate: 20240601\r\nDatatype: FREQUENCY_DOMAIN\r\n"
        "Datacount: 4096\r\nBandwidth: 1000000.000000000000000\r\nhzppt: 244.1406250000000000\r\n";
    EXPECT_EQ(bytes.rfind(head, 0), 0u);
    // Exponent form matters for phases this small: with six fixed decimals the second-order term
    // would be written as 0.000000.
    EXPECT_NE(bytes.find("OptimizedSecondorder: 3.141593e-08\r\nOptimizedFirstorder: 6.283185e-05\r\n"
                         "Zeroorder: 0.750000\r\nZeroDegrees: 43\r\nPhased: 1\r\n\r\n\r\nData:\r\n"),
              std::string::npos);
    EXPECT_EQ(bytes.find("Truncations:"), std::string::npos);
    // The 7 is the length of the marker with its CR LF. The block holds 4096 floats although the
    // record had only 4000.
    EXPECT_EQ(bytes.size() - (bytes.find("Data:\r\n") + 7), 4096u * 4);

    ASSERT_EQ(read(folder / "old.qfd"), 0);
    EXPECT_EQ(back.pointCount, 4096);
    EXPECT_EQ(back.phased, 1);
    EXPECT_EQ(back.projectCode, "QV");
    EXPECT_EQ(back.collectedBy, "bench 3");
    EXPECT_EQ(back.date, 20240601);
    // The value expected is the one rounded to the file's six decimals, not the 3.1415926e-8 that
    // was set above.
    EXPECT_DOUBLE_EQ(back.secondOrderPhase, 3.141593e-8);
    EXPECT_DOUBLE_EQ(back.firstOrderPhase, 6.283185e-5);
    EXPECT_DOUBLE_EQ(back.calA, r.calA);
    ASSERT_EQ(back.samples.size(), 4096u);
    EXPECT_EQ(back.samples[3999], r.samples[3999]);
    EXPECT_EQ(back.samples[4000], 0.0f);

    r.domain = kDomainTransient;
    EXPECT_EQ(writeVersion10QfdFile(r, folder / "t.qfd", 1), -2);
    EXPECT_FALSE(fs::exists(folder / "t.qfd"));
    // The domain has to be valid again, or the call would stop at -2 before it tries the path and
    // returns -1.
    r.domain = kDomainFrequencyFile;
    EXPECT_EQ(writeVersion10QfdFile(r, folder / "old.qfd/inside.qfd", 1), -1); // a path under a file
}

// This file stores all eight samples, and the reader clears those outside the band. At 1000000 / 8
// = 125000 Hz per point, 250000 to 500000 Hz covers indexes 2 to 4.
TEST_F(FrequencyFileTest, OlderLayoutIsReducedToItsBand) {
    writeBytes(folder / "old.qfd",
               "Trevalon Frequency Datafile v1.0\nGlobalParameters\nData Collected at noon\nDatacount: 8\n"
               "Bandwidth: 1000000\nstartfreq: 250000\nendfreq: 500000\nPhased: 0\n\n\nData:\n" +
                   bytesOf(std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8}));
    ASSERT_EQ(read(folder / "old.qfd"), 0);
    EXPECT_EQ(back.pointCount, 8);
    EXPECT_EQ(back.bandStartIndex, 2);
    EXPECT_EQ(back.bandEndIndex, 4);
    EXPECT_EQ(back.zoomCount, 3);
    const std::vector<float> want = {0, 0, 3, 4, 5, 0, 0, 0};
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_EQ(back.samples[i], want[i]) << i;
}

TEST_F(FrequencyFileTest, LargeCountRuleAndZoomWindowPlacement) {
    writeBytes(folder / "big.qfd", "Trevalon Frequency Datafile v1.1\nDatacount: 32000000\nZoomcount: 4\n"
                                   "Start Index: 33554430\nData:\n" +
                                       bytesOf(std::vector<float>{1, 2, 3, 4}));
    ASSERT_EQ(read(folder / "big.qfd"), 0);
    // The count of 32000000 is replaced by 33554432, which is 2 to the power 25, while
    // acquiredCount keeps the number from the file.
    EXPECT_EQ(back.pointCount, 33554432);
    EXPECT_EQ(back.acquiredCount, 32000000);
    EXPECT_EQ(back.samples[33554430], 1.0f);
    EXPECT_EQ(back.samples[33554431], 2.0f); // values beyond the last point are dropped
    EXPECT_EQ(back.startIndex, 33554430);
    // Four values are stored from index 33554430 on, but only two points remain there, so the
    // window shrinks to 2.
    EXPECT_EQ(back.zoomCount, 2);
    // The large-count rule applies first: 33554432 points, halved for this pair of one truncation
    // and one zero fill, give 16777216. Two further fills multiply by four, so 4096 becomes 8192
    // in the next line. A result too large to represent gives -1.
    EXPECT_EQ(frequencyFilePointCount(32000000, 1, 1), 16777216);
    EXPECT_EQ(frequencyFilePointCount(4096, 1, 3), 8192);
    EXPECT_EQ(frequencyFilePointCount(4096, 0, 40), -1);
}

TEST_F(FrequencyFileTest, AWindowReadIsKeptWithinTheSpectrumAndWrittenBackReadably) {
    const std::string head = "Trevalon Frequency Datafile v1.1\n";
    const std::string four = bytesOf(std::vector<float>{1, 2, 3, 4});
    struct Case {
        const char* name;
        std::string bytes;
        std::int32_t points, start, zoom;
    };
    // A window that runs past the end is cut: 6 points from start 4 leave 2. A start beyond the
    // end drops the window for the whole spectrum, start 0 and all 6 points. A start without a
    // Zoomcount runs to the end: 4 - 1 = 3.
    const Case cases[] = {
        {"qfd_start_beyond_count.qfd", readBytes(std::string(QV_TEST_DATA) + "/qfd_start_beyond_count.qfd"),
         1, 0, 1},
        {"window_past_the_end", head + "Datacount: 6\nZoomcount: 4\nStart Index: 4\nData:\n" + four, 6, 4, 2},
        {"window_beyond_the_end", head + "Datacount: 6\nZoomcount: 4\nStart Index: 9\nData:\n" + four, 6, 0,
         6},
        {"start_without_count", head + "Datacount: 4\nStart Index: 1\nData:\n" + four, 4, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // readBytes returns an empty string for a file it cannot open, so this reports a missing
        // data file before the reader is blamed.
        ASSERT_GT(c.bytes.size(), 0u);
        writeBytes(folder / "in.qfd", c.bytes);
        ASSERT_EQ(read(folder / "in.qfd"), 0);
        EXPECT_EQ(back.pointCount, c.points);
        EXPECT_EQ(back.startIndex, c.start);
        EXPECT_EQ(back.zoomCount, c.zoom);
        EXPECT_EQ(back.zoomValid, 1);

        // What is saved from the window opens again.
        const SpectrumRecord first = back;
        // The input file is also the header source, so its original out-of-range window lines may
        // sit nested in the output; the corrected window must still be the one read.
        ASSERT_EQ(writeQfdFile(first, folder / "out.qfd", folder / "in.qfd", 0, ReaderSettings{}, 0), 0);
        ASSERT_EQ(read(folder / "out.qfd"), 0);
        EXPECT_EQ(back.pointCount, c.points);
        EXPECT_GT(back.zoomCount, 0);
        EXPECT_LE(back.startIndex + back.zoomCount, back.pointCount);
    }
}

TEST_F(FrequencyFileTest, AWindowOfTheLargestCountIsAccepted) {
    // Within the reader's limit: 134217728 points, from the count itself or from zero fills.
    for (const char* name : {"qfd_huge_window.qfd", "qfd_huge_zero_fill.qfd"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(read(std::string(QV_TEST_DATA) + "/" + name), 0);
        EXPECT_EQ(back.pointCount, kMaxPointCount);
        EXPECT_EQ(back.samples.size(), static_cast<std::size_t>(kMaxPointCount));
        // The sum is formed in 64 bits so that a wrong, very large start or count cannot overflow
        // and slip under the limit.
        EXPECT_LE(static_cast<std::int64_t>(back.startIndex) + back.zoomCount, back.pointCount);
        // Releases the samples, 134217728 floats or 512 MiB, as soon as they are checked.
        back = SpectrumRecord{};
    }
}

// Each refusal must return -1 and report exactly one message with the text that fits its cause.
TEST_F(FrequencyFileTest, BadFilesAreRefused) {
    const std::string head = "Trevalon Frequency Datafile v1.1\n";
    const std::string four = bytesOf(std::vector<float>{1, 2, 3, 4});
    struct Case {
        const char* name;
        std::string bytes;
        const char* text;
    };
    // The blocks are just too small or the counts impossible: 100 points need 400 bytes and 5 need
    // 20, where 16 exist; 4 points halved five times leave none; 7 walking regions of 32 bytes
    // need 224. The absurd count asks for a window of one value only, so the point count itself
    // must be checked.
    const Case cases[] = {
        {"no_marker", head + "Datacount: 4\n", kNoDataMarkerText},
        {"zero_count", head + "Datacount: 0\nData:\n" + four, kNoDataCountText},
        {"count_beyond_file", head + "Datacount: 100\nData:\n" + four, kTruncatedBlockText},
        {"short_zoom_window", head + "Datacount: 100\nZoomcount: 5\nStart Index: 3\nData:\n" + four,
         kTruncatedBlockText},
        {"absurd_count", head + "Datacount: 2147483647\nZoomcount: 1\nStart Index: 1\nData:\n" + four,
         kCountTooLargeText},
        {"absurd_zero_fill", head + "Datacount: 4\nZerofills: 99\nData:\n" + four, kCountTooLargeText},
        {"truncated_away", head + "Datacount: 4\nTruncations: 5\nData:\n" + four, kNoDataCountText},
        {"rephase_count_beyond_file",
         head + "Rephase Sections: 1000\nRephase Section Initial Indexes as Int32:\n" + four + "\nData:\n",
         kBadBlockCountText},
        {"negative_score_count", head + "ScoreArray DataPoints as Int32: -2\nA Array as Real64:\n" + four,
         kBadBlockCountText},
        {"walking_beyond_file", head + "Walking Calibration Regions = 7\n" + four + "\nData:\n" + four,
         kBadBlockCountText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(folder / "bad.qfd", c.bytes);
        EXPECT_EQ(read(folder / "bad.qfd"), -1);
        // An assertion that stops the test, because the next lines index the first message.
        ASSERT_EQ(sink.messages.size(), 1u);
        EXPECT_EQ(sink.messages[0].title, kFileInputErrorTitle);
        EXPECT_EQ(sink.messages[0].text, c.text);
        // Needed for the count of 1 in the next case and for the empty sink that TearDown demands.
        sink.messages.clear();
    }
}

TEST_F(FrequencyFileTest, HeaderCopyStopsWhereTheSourceHeaderEnds) {
    struct Case {
        const char* source;
        const char* copied;
    };
    // The copy ends at a data marker in any letter case shown here, after a "Rephased: 1" line, or
    // at the walking calibration block. LF line ends of the source become CR LF in the copy.
    const Case cases[] = {
        {"\nfirst\n\nsecond\nsed data: x\nafter\n", "second\r\n"},
        {"first\nRephased: 1\nafter\n", "first\r\nRephased: 1\r\n"},
        {"first\nWalking Calibration Parameters\nWalking Calibration Regions = "
         "1\n12345678901234567890123456789012after\n",
         "first\r\n"},
    };
    for (const Case& c : cases) {
        writeBytes(folder / "src", c.source);
        hdr::FileHandle source = hdr::openForReading(folder / "src");
        hdr::FileHandle output(std::fopen((folder / "out").c_str(), "wb"));
        ASSERT_EQ(CopyExperimentScript(source.get(), output.get(), 0), 0);
        // Closes the file so that buffered output reaches the disk before it is read back.
        output.reset();
        const std::string copied = readBytes(folder / "out");
        EXPECT_NE(copied.find(c.copied), std::string::npos) << copied;
        EXPECT_EQ(copied.find("after"), std::string::npos) << copied;
    }
    // The walking block is skipped whole: the next line after it is readable.
    writeBytes(folder / "src", "x\nWalking Calibration Regions = 1\n12345678901234567890123456789012next\n");
    hdr::FileHandle source = hdr::openForReading(folder / "src");
    // One region takes 32 bytes with no line end behind them, so "next" follows directly. The
    // calls share the file position, and their order therefore matters.
    EXPECT_EQ(DealWithWalkingCal(source.get(), 0), -1);
    std::string line;
    EXPECT_GT(Get_Next_Line(source.get(), line), 0);
    EXPECT_EQ(line, "next");
    EXPECT_EQ(DealWithWalkingCal(source.get(), 1), 0);
}

// Only the last path component is changed, so ".dat" or ".new" in a folder name stays. A known
// ending is replaced whatever its case, also with ".new" or ".Z" behind it; otherwise the new
// ending is appended, which keeps run.qfd from becoming its own output name.
TEST(FrequencyFileNames, ComeFromTheFileNameOnly) {
    EXPECT_EQ(qfdFileName("/data/run.dat"), "/data/run.qfd");
    EXPECT_EQ(qfdFileName("/data.dat/old.new/run.DAT"), "/data.dat/old.new/run.qfd");
    EXPECT_EQ(qfdFileName("/d/run.dat.new"), "/d/run.qfd");
    EXPECT_EQ(qfdFileName("/d/run.dat.Z"), "/d/run.qfd");
    EXPECT_EQ(qfdFileName("/d/run.datfile"), "/d/run.datfile.qfd");
    EXPECT_EQ(qfdFileName("/d/run.qfd"), "/d/run.qfd.qfd");
    // Here a .qfd ending is replaced as well, unlike in qfdFileName, and the result goes into a
    // subfolder beside the input.
    EXPECT_EQ(wcdFileName("/d/run.qfd"), "/d/Walking Calibrated QFD/run.wcd");
    EXPECT_EQ(wcdFileName("/d.new/run.dat"), "/d.new/Walking Calibrated QFD/run.wcd");
    EXPECT_EQ(rephasedQfdFileName("/d/run.dat"), "/d/Rephased/run.qfd");
    EXPECT_EQ(phasedQfdFileName("/d/run.dat.new"), "/d/Phased/run.qfd");
}

} // namespace
