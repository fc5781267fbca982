// FTD files: a float64 SED set saved with its phase values and read back as the same set,
// from sources of version 3 and version 4, from an FTD file, and the sets and outputs that
// are refused.
#include "spectrum/ftd_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "spectrum/dat_reader.h"
#include "spectrum/dat_writer.h"
#include "spectrum/report_sink.h"
#include "spectrum/tests/data_file_fixture.h"

namespace {

using fixture::readBytes;
using fixture::SedFile;
using fixture::sedSignal;
using fixture::SedStorage;

constexpr std::size_t kPoints = 48;

class FtdFile : public ::testing::Test {
protected:
    // Reads path as File > Open does, with room for the companion; no message allowed.
    SpectrumRecord read(const std::string& path) {
        SpectrumRecord r;
        Set_Default_Parameters(r);
        RecordingSink sink;
        EXPECT_EQ(readOrvexData(path, r, settings, extras, sink, kMaxSedSetRoom), 0) << path;
        for (const auto& m : sink.messages)
            ADD_FAILURE() << m.title << ": " << m.text;
        return r;
    }
    // A float64 SED set of the given origin read into a record, with a phase set on it.
    SpectrumRecord set(const std::string& firstLine, std::vector<std::string> extra = {}) {
        SedFile f;
        f.firstLine = firstLine;
        f.storage = SedStorage::Float64;
        f.signals = {sedSignal(0, kPoints), sedSignal(1, kPoints)};
        f.extraLines = std::move(extra);
        const std::string path = folder / "set.dat";
        fixture::writeBytes(path, f.bytes());
        SpectrumRecord r = read(path);
        r.zeroOrderPhase = 1.25;
        r.firstOrderPhase = 0.003;
        r.phasedIntercept = 7;
        r.phasedDatacount = static_cast<std::int32_t>(kPoints);
        return r;
    }
    static void expectHalves(const SpectrumRecord& r, const SpectrumRecord& expected) {
        ASSERT_EQ(r.data64.size(), kPoints);
        ASSERT_EQ(r.data64Second.size(), kPoints);
        for (std::size_t i = 0; i < kPoints; ++i) {
            ASSERT_EQ(r.data64[i], expected.data64[i]) << i;
            ASSERT_EQ(r.data64Second[i], expected.data64Second[i]) << i;
            ASSERT_EQ(r.samples[i], static_cast<float>(expected.data64[i])) << i;
        }
    }

    fixture::ScratchFolder folder;
    ReaderSettings settings;
    DataFileExtras extras;
};

// The layout: the copied header with "Storage Type: double", the five phase lines, the two
// markers (CR LF) and the float64 blocks; read back it is a dual float64 set with the phase
// values saved, from a source of either version.
TEST_F(FtdFile, SetSavedAndReadBackFromEitherVersion) {
    for (const std::string first : {"ORVEX Data File v3", "Trevalon Data File v4.00"}) {
        SCOPED_TRACE(first);
        SpectrumRecord source = set(first);
        // A set read without a phased point count states its point count.
        if (first[0] == 'T')
            source.phasedDatacount = 0;
        const std::string out = folder / "set.ftd";
        ASSERT_TRUE(writeFtdFile(source, static_cast<int>(kPoints), out, settings).ok());
        const std::string bytes = readBytes(out);
        EXPECT_NE(bytes.find("Storage Type: double"), std::string::npos);
        EXPECT_NE(bytes.find("Phased_Zero= 1.250000\nPhased_First= 0.003000\nPhased_Intercept= 7\nDOMAIN= 1\n"
                             "Phased_Datacount= 48\nReal Data:\r\n"),
                  std::string::npos);
        const std::size_t imag = bytes.find("\r\n\r\nImaginary Data:\r\n");
        ASSERT_NE(imag, std::string::npos);
        EXPECT_EQ(bytes.size() - imag - 21, kPoints * sizeof(double)) << "nothing follows the second block";
        EXPECT_EQ(bytes.find("SED Data:"), std::string::npos);

        const SpectrumRecord back = read(out);
        ASSERT_TRUE(extras.sedSet);
        EXPECT_EQ(extras.sedSet->count, 2);
        EXPECT_EQ(back.pointCount, static_cast<int>(kPoints));
        EXPECT_EQ(back.domain, kDomainFrequency);
        EXPECT_DOUBLE_EQ(back.zeroOrderPhase, 1.25);
        EXPECT_DOUBLE_EQ(back.firstOrderPhase, 0.003);
        EXPECT_EQ(back.phasedIntercept, 7);
        expectHalves(back, source);
        ASSERT_EQ(extras.sedSet->furtherSamples[0].size(), kPoints);
        EXPECT_EQ(extras.sedSet->furtherSamples[0][3], static_cast<float>(source.data64Second[3]));
    }
}

// An FTD file saved from an FTD file carries the older phase lines in its copied header;
// the newer ones come later and win.
TEST_F(FtdFile, SavedFromAnFtdFileReadsTheNewerPhaseLines) {
    const SpectrumRecord source = set("ORVEX Data File v3");
    const std::string first = folder / "first.ftd";
    ASSERT_TRUE(writeFtdFile(source, static_cast<int>(kPoints), first, settings).ok());
    SpectrumRecord again = read(first);
    again.zeroOrderPhase = -0.5;
    again.phasedIntercept = 11;
    const std::string second = folder / "second.ftd";
    ASSERT_TRUE(writeFtdFile(again, static_cast<int>(kPoints), second, settings).ok());
    const std::string bytes = readBytes(second);
    EXPECT_NE(bytes.find("Phased_Zero= 1.250000"), std::string::npos);
    EXPECT_NE(bytes.find("Phased_Zero= -0.500000"), std::string::npos);
    const SpectrumRecord back = read(second);
    EXPECT_DOUBLE_EQ(back.zeroOrderPhase, -0.5);
    EXPECT_EQ(back.phasedIntercept, 11);
    expectHalves(back, source);
}

// A source without "Storage Type:" would give blocks read back as int16: the copy states
// the float64 storage itself.
TEST_F(FtdFile, SourceWithoutStorageTypeStillGivesFloat64Blocks) {
    SpectrumRecord source = set("ORVEX Data File v3");
    std::string bytes = readBytes(source.path);
    const std::size_t pos = bytes.find("Storage Type: double\n");
    ASSERT_NE(pos, std::string::npos);
    bytes.erase(pos, 21);
    fixture::writeBytes(source.path, bytes);
    const std::string out = folder / "set.ftd";
    ASSERT_TRUE(writeFtdFile(source, static_cast<int>(kPoints), out, settings).ok());
    expectHalves(read(out), source);
}

// Refusals write nothing: a set without float64 halves, the source itself as output, an
// output in a missing folder; the open file stays byte for byte.
TEST_F(FtdFile, RefusedSetsAndOutputsWriteNothing) {
    const SpectrumRecord source = set("Trevalon Data File v4.00");
    SpectrumRecord float32 = source;
    float32.data64.reset();
    const std::string out = folder / "none.ftd";
    FileWriteResult r = writeFtdFile(float32, static_cast<int>(kPoints), out, settings);
    EXPECT_EQ(r.text, kNoFloat64SetText);
    EXPECT_FALSE(std::filesystem::exists(out));

    const std::string before = readBytes(source.path);
    r = writeFtdFile(source, static_cast<int>(kPoints), source.path, settings);
    EXPECT_EQ(r.title, kSameFileTitle);
    EXPECT_EQ(r.text, kSameFileText);
    EXPECT_EQ(readBytes(source.path), before);

    const std::string missing = (folder / "no-such-folder") + "/set.ftd";
    r = writeFtdFile(source, static_cast<int>(kPoints), missing, settings);
    EXPECT_EQ(r.title, kFileWriteErrorTitle);
    EXPECT_EQ(r.text.rfind("Could not write the file " + missing, 0), 0u);
    EXPECT_FALSE(std::filesystem::exists(missing));
}

// The block writer: the markers of each part and a refusal of fewer values than asked.
TEST(FtdBlocks, MarkersPerPartAndShortValuesRefused) {
    const double v[2] = {1.5, -2.0};
    std::string out;
    EXPECT_EQ(StoreNewDataSED(v, 2, 2, out, 0), 0);
    EXPECT_EQ(out.substr(0, 12), "Real Data:\r\n");
    EXPECT_EQ(out.size(), 12u + 16u);
    out.clear();
    EXPECT_EQ(StoreNewDataSED(v, 1, 2, out, 1), 0);
    EXPECT_EQ(out.substr(0, 21), "\r\n\r\nImaginary Data:\r\n");
    out.clear();
    EXPECT_EQ(StoreNewDataSED(v, 3, 2, out, 2), -1);
    EXPECT_TRUE(out.empty());
}

} // namespace
