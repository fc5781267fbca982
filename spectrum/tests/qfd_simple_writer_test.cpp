// The plain frequency-file writer: its layout, and a file the frequency-file reader takes back
// with the same samples and header values.
#include "spectrum/qfd_simple_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "spectrum/dat_reader.h"
#include "spectrum/report_sink.h"
#include "spectrum/tests/data_file_fixture.h"

namespace {

namespace fs = std::filesystem;
using fixture::readBytes;

// Google Test builds a new fixture object for each test, so the two tests share neither a folder
// nor the files in it.
class SimpleQfdWriter : public ::testing::Test {
protected:
    fixture::ScratchFolder folder;
    // The eight values match the count of 8 passed to the writer. They mix signs, zero, a tiny and
    // a large magnitude, so a detour through fixed-decimal text would show: with six decimals
    // 1e-7f would come back as 0.
    const std::vector<float> samples = {1.5f, -2.25f, 3.0f, 0.0f, 1e-7f, -4e6f, 7.0f, 8.125f};
};

TEST_F(SimpleQfdWriter, FileReadsBackThroughTheFrequencyReader) {
    fixture::writeSourceTransient(folder / "run.dat");
    ASSERT_EQ(StoreQFDFileSimple(folder / "run.dat", folder / "run.qfd", 8, 1000000.0, 107374182.25,
                                 -3379711463.5, -1.5, samples.data(), 0),
              0);

    const std::string bytes = readBytes(folder / "run.qfd");
    // A backward search from position 0 can match only at the very start, so 0 means the file
    // begins with this text and a mismatch gives npos.
    EXPECT_EQ(
        bytes.rfind("Trevalon Frequency Datafile v1.1\r\n\r\nBegin Original DAT Header Information\r\n\r\n"
                    "Trevalon Data File v4.00\r\nData Collected on bench 3\r\n",
                    0),
        0u);
    // The hzppt line is derived rather than passed in: 1000000 / 8 points = 125000.
    const std::string parameters =
        "End Original DAT Header Information\r\n\r\nPhased Data Parameters\r\n\r\n"
        "Datatype: FREQUENCY_DOMAIN\r\nDatacount: 8\r\nBandwidth: 1000000.000000000000000\r\n"
        "hzppt: 125000.0000000000000000\r\nAterm: 107374182.250000\r\nBterm: -3379711463.500000\r\n"
        "Trapvoltage: -1.500000\r\nOptimizedSecondorder: 0.000000\r\nOptimizedFirstorder: 0.000000\r\n"
        "Zeroorder: 0.000000\r\nZeroDegrees: 0\r\nPhased: 0\r\n\r\n\r\nData:\r\n";
    // The copied source header before this block has a length of its own, so the block is searched
    // for, and its offset then anchors the size check below.
    const std::size_t at = bytes.find(parameters);
    ASSERT_NE(at, std::string::npos);
    // Exactly 8 * 4 = 32 bytes follow the marker line, so neither padding nor a trailing line may
    // come after the samples.
    EXPECT_EQ(bytes.size() - (at + parameters.size()), 8u * sizeof(float));

    SpectrumRecord back;
    DataFileExtras extras;
    RecordingSink sink;
    ASSERT_EQ(readOrvexData(folder / "run.qfd", back, ReaderSettings{}, extras, sink), 0);
    EXPECT_TRUE(sink.messages.empty());
    EXPECT_EQ(back.domain, kDomainFrequencyFile);
    EXPECT_EQ(back.pointCount, 8);
    EXPECT_DOUBLE_EQ(back.bandwidth, 1000000.0);
    EXPECT_DOUBLE_EQ(back.hzppt, 125000.0);
    EXPECT_DOUBLE_EQ(back.calA, 107374182.25);
    EXPECT_DOUBLE_EQ(back.calB, -3379711463.5);
    EXPECT_DOUBLE_EQ(back.trapVoltage, -1.5);
    EXPECT_EQ(back.phased, 0);
    EXPECT_EQ(back.zeroOrderPhase, 0.0);
    EXPECT_EQ(back.collectedOn, "bench 3");
    EXPECT_EQ(std::vector<float>(back.samples.begin(), back.samples.end()), samples);
}

TEST_F(SimpleQfdWriter, FailedWritesLeaveWhatWasThere) {
    fixture::writeSourceTransient(folder / "run.dat");
    const std::string source = readBytes(folder / "run.dat");
    // The source itself as output would lose its header: refused, the source intact.
    EXPECT_EQ(StoreQFDFileSimple(folder / "run.dat", folder / "run.dat", 8, 1.0e6, 1.0, 2.0, 1.0,
                                 samples.data(), 0),
              -1);
    EXPECT_EQ(readBytes(folder / "run.dat"), source);
    // A folder that cannot exist.
    EXPECT_EQ(StoreQFDFileSimple(folder / "run.dat", folder / "run.dat/x.qfd", 8, 1.0e6, 1.0, 2.0, 1.0,
                                 samples.data(), 0),
              -1);
    // Samples missing.
    EXPECT_EQ(
        StoreQFDFileSimple(folder / "run.dat", folder / "none.qfd", 8, 1.0e6, 1.0, 2.0, 1.0, nullptr, 0), -1);
    EXPECT_FALSE(fs::exists(folder / "none.qfd"));
    // The one entry is run.dat itself. A partial or temporary output left behind by one of the
    // three refused calls would raise the count.
    EXPECT_EQ(folder.entryCount(), 1u);
}

} // namespace
