/*
 * Exercises readXcaliburData and GetNumberFilesinRaw against RAW files that exist only in memory.
 * A test builds scans with massList, twoPackets and scanOf, installs them by path for the lifetime
 * of a MemoryRawFileScope, reads into a SpectrumRecord and then checks that record and the
 * messages caught by a RecordingSink. Prompt plays the user who is asked for a scan number. The
 * last test swaps in a reader factory of its own to log the calls, and must put the former one
 * back.
 */
#include <gtest/gtest.h>

#include "platform/rawfile/raw_file.h"

#include "spectrum/xcalibur_reader.h"

namespace {

using rawfile::Matrix;
using rawfile::MemoryScan;

// The values lie row after row: first all m/z values, then all intensities. For m/z 100, 200 and
// intensities 5, 6 they are 100, 200, 5, 6 in a matrix of 2 rows and 2 columns. Both vectors must
// have the same length, since the column count comes from mz alone.
Matrix massList(const std::vector<double>& mz, const std::vector<double>& intensity) {
    Matrix m{2, static_cast<int>(mz.size()), mz};
    m.values.insert(m.values.end(), intensity.begin(), intensity.end());
    return m;
}

// Packets at m/z 200 and 400: (noise - baseline)/3 of 10 and 30, baselines 100 and 300.
Matrix twoPackets() {
    // The rows are m/z, noise and baseline, so the first packet is the column 200, 130, 100.
    return Matrix{3, 2, {200.0, 400.0, 130.0, 390.0, 100.0, 300.0}};
}

MemoryScan scanOf(const std::vector<double>& mz, const std::vector<double>& intensity,
                  Matrix noise = twoPackets()) {
    return MemoryScan{massList(mz, intensity), std::move(noise)};
}

// A prompt that answers with a fixed text and counts its questions.
struct Prompt {
    std::optional<std::string> answer;
    int asked = 0;
    int lastSeen = 0;
    // The returned function holds a pointer to this object, so the Prompt must outlive it and must
    // not be moved meanwhile; the counts can then be read from the object after the call.
    ScanPrompt function() {
        return [this](int last) {
            ++asked;
            lastSeen = last;
            return answer;
        };
    }
};

TEST(XcaliburReader, BaselineAndNoiseInterpolatedBetweenPackets) {
    rawfile::MemoryRawFileScope files(
        {{"run.raw", {scanOf({150.0, 200.0, 300.0, 400.0, 500.0}, {110.0, 100.0, 260.0, 330.0, 300.0})}}});
    SpectrumRecord record;
    RecordingSink sink;
    Prompt prompt;
    ASSERT_EQ(readXcaliburData("run.raw", record, 0, prompt.function(), sink), 0);
    EXPECT_EQ(prompt.asked, 0) << "one scan opens without a question";
    EXPECT_TRUE(sink.messages.empty());
    ASSERT_EQ(record.pointCount, 5);
    EXPECT_EQ(record.domain, kDomainMassList);
    EXPECT_EQ(record.peakCount, 0);
    EXPECT_EQ(record.peaks.size(), 0u);

    // The point at 150 lies before the first packet and takes its values, and the one at 500 keeps
    // those of the last. The point at 300 is halfway between the packets: (100 + 300) / 2 = 200
    // for the baseline and (10 + 30) / 2 = 20 for the noise.
    const float baseline[] = {100.0f, 100.0f, 200.0f, 300.0f, 300.0f};
    const float noise[] = {10.0f, 10.0f, 20.0f, 30.0f, 30.0f};
    // Signal to noise is (intensity - baseline) / noise: (110 - 100) / 10 = 1 for the first point
    // and (260 - 200) / 20 = 3 for the third.
    const float sn[] = {1.0f, 0.0f, 3.0f, 1.0f, 0.0f};
    for (std::size_t j = 0; j < 5; ++j) {
        SCOPED_TRACE(record.xData[j]);
        EXPECT_FLOAT_EQ(record.baselineArray[j], baseline[j]);
        EXPECT_FLOAT_EQ(record.noiseArray[j], noise[j]);
        EXPECT_FLOAT_EQ(record.snArray[j], sn[j]);
    }
    EXPECT_EQ(record.xData[2], 300.0);
    EXPECT_EQ(record.samples[2], 260.0f);
}

TEST(XcaliburReader, ScansWithoutUsablePacketsGetZeros) {
    // An empty matrix, one with two rows instead of three, and one that declares 3 x 2 values but
    // holds only two. None of them may stop the read: the scan's points still count, only the
    // derived arrays are 0.
    const Matrix wrongShapes[] = {Matrix{}, Matrix{2, 2, {200.0, 400.0, 1.0, 2.0}}, Matrix{3, 2, {1.0, 2.0}}};
    for (const Matrix& noise : wrongShapes) {
        rawfile::MemoryRawFileScope files({{"run.raw", {scanOf({100.0, 200.0}, {5.0, 6.0}, noise)}}});
        SpectrumRecord record;
        RecordingSink sink;
        ASSERT_EQ(readXcaliburData("run.raw", record, 1, {}, sink), 0);
        for (std::size_t j = 0; j < 2; ++j) {
            EXPECT_EQ(record.baselineArray[j], 0.0f);
            EXPECT_EQ(record.noiseArray[j], 0.0f);
            EXPECT_EQ(record.snArray[j], 0.0f);
        }
    }
}

TEST(XcaliburReader, ScanChosenByTheUser) {
    // The scans hold one, two and three points, so pointCount alone tells which scan was read.
    rawfile::MemoryRawFileScope files({{"three.raw",
                                        {scanOf({100.0}, {1.0}), scanOf({200.0, 201.0}, {2.0, 2.0}),
                                         scanOf({300.0, 301.0, 302.0}, {3.0, 3.0, 3.0})}}});
    struct Case {
        std::optional<std::string> answer;
        int rc;
        std::int32_t points; // of the scan read
        bool refusedMessage;
    };
    // The valid answers are 1 to 3. A number outside that range, or text that is no number, still
    // succeeds but falls back to scan 1 with a message; a cancelled question fails with -1 and
    // without any message.
    const Case cases[] = {{"2", 0, 2, false},          {"3", 0, 3, false}, {"0", 0, 1, true},
                          {"-1", 0, 1, true},          {"4", 0, 1, true},  {"abc", 0, 1, true},
                          {std::nullopt, -1, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.value_or("(cancelled)"));
        Prompt prompt{c.answer};
        SpectrumRecord record;
        RecordingSink sink;
        // The scan argument 0 leaves the choice open, which for a file of several scans leads to
        // the question.
        ASSERT_EQ(readXcaliburData("three.raw", record, 0, prompt.function(), sink), c.rc);
        EXPECT_EQ(prompt.asked, 1);
        EXPECT_EQ(prompt.lastSeen, 3);
        if (c.rc == 0)
            EXPECT_EQ(record.pointCount, c.points);
        else
            EXPECT_EQ(record.samples.size(), 0u) << "a cancelled question reads nothing";
        if (c.refusedMessage) {
            ASSERT_EQ(sink.messages.size(), 1u);
            EXPECT_EQ(sink.messages[0].title, "Scan Number sleceted does not exist");
            EXPECT_EQ(sink.messages[0].text, "Scan 1 was chosen instead.");
        } else {
            EXPECT_TRUE(sink.messages.empty());
        }
    }
    // The batch names its scan; nothing is asked.
    Prompt prompt;
    SpectrumRecord record;
    RecordingSink sink;
    ASSERT_EQ(readXcaliburData("three.raw", record, 3, prompt.function(), sink), 0);
    EXPECT_EQ(prompt.asked, 0);
    EXPECT_EQ(record.pointCount, 3);
    EXPECT_EQ(GetNumberFilesinRaw("three.raw"), 3);
}

TEST(XcaliburReader, UnreadableFilesAndEmptyScansAreReported) {
    // The mass list in flat.raw has three rows where two are expected, and is reported like a scan
    // without points.
    rawfile::MemoryRawFileScope files(
        {{"empty.raw", {scanOf({}, {})}}, {"flat.raw", {MemoryScan{Matrix{3, 1, {1, 2, 3}}, twoPackets()}}}});
    struct Case {
        const char* path;
        const char* text;
    };
    const Case cases[] = {{"missing.raw", "The RAW file cannot be read."},
                          {"empty.raw", "The scan holds no data points."},
                          {"flat.raw", "The scan holds no data points."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        SpectrumRecord record;
        RecordingSink sink;
        EXPECT_EQ(readXcaliburData(c.path, record, 0, {}, sink), -1);
        ASSERT_EQ(sink.messages.size(), 1u);
        EXPECT_EQ(sink.messages[0].title, "Thermo RAW File Error");
        EXPECT_EQ(sink.messages[0].text, c.text);
        EXPECT_EQ(record.samples.size(), 0u);
    }
    // A file that cannot be read counts as having no scans; this call takes no sink, so 0 is its
    // only sign.
    EXPECT_EQ(GetNumberFilesinRaw("missing.raw"), 0);
}

// No MemoryRawFileScope is set up here on purpose: the test depends on no reader factory being
// installed when it starts.
TEST(XcaliburReader, WithoutAVendorReaderNothingIsRead) {
    SpectrumRecord record;
    RecordingSink sink;
    EXPECT_EQ(readXcaliburData("run.raw", record, 0, {}, sink), -1);
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_EQ(sink.messages[0].text, kRawNoReaderText);
    EXPECT_EQ(GetNumberFilesinRaw("run.raw"), 0);
}

TEST(XcaliburReader, ReaderCallsInOrderAndClosedOnEveryPath) {
    auto files = std::make_shared<const rawfile::MemoryRawFile::Files>(
        rawfile::MemoryRawFile::Files{{"run.raw", {scanOf({100.0}, {1.0})}}});
    std::vector<std::vector<std::string>> seen;
    // The lambda refers to the local variables files and seen, so it must be uninstalled before
    // this test returns.
    auto previous = rawfile::setRawFileReaderFactory([&]() -> std::unique_ptr<rawfile::RawFileReader> {
        struct Recording final : rawfile::MemoryRawFile {
            Recording(std::shared_ptr<const Files> f, std::vector<std::vector<std::string>>& out)
                : MemoryRawFile(std::move(f)), out_(out) {}
            // The log is copied out while the base class part still exists. A "close" in it was
            // therefore called before destruction began, not by a base class destructor.
            ~Recording() override { out_.push_back(calls); }
            std::vector<std::vector<std::string>>& out_;
        };
        return std::make_unique<Recording>(files, seen);
    });
    SpectrumRecord record;
    RecordingSink sink;
    readXcaliburData("run.raw", record, 0, {}, sink);
    readXcaliburData("missing.raw", record, 0, {}, sink);
    // Restored ahead of the assertions, because a failing ASSERT returns at once and would leave
    // the factory pointing at dead locals.
    rawfile::setRawFileReaderFactory(std::move(previous));
    ASSERT_EQ(seen.size(), 2u);
    // One reader was made for each read. The noise packets are fetched before the mass list, and
    // the file is closed last.
    EXPECT_EQ(seen[0], (std::vector<std::string>{"open", "controller", "last", "noise", "mass", "close"}));
    // Even when the file could not be opened, the reader's last call is the close.
    EXPECT_EQ(seen[1].back(), "close");
}

} // namespace
