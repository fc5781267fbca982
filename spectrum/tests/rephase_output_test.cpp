#include "spectrum/rephase_output.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/os/testing.h"
#include "spectrum/trevalon_reader.h"

namespace {

namespace fs = std::filesystem;

void writeBytes(const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// A record of 8 points whose arrays hold 0 .. 7 (absorption), 10 .. 17 (rephasedFull) and
// a zoom window of 3 points from 2, read from the source src.
ProcessData record(const std::string& src) {
    ProcessData r;
    r.path = src;
    r.pointCount = 8;
    r.bandwidth = 800.0;
    r.zoomStart = 2;
    r.zoomCount = 3;
    r.absorption = sig::FloatArray::zeros(8);
    r.rephasedFull = sig::FloatArray::zeros(8);
    r.rawTransient = sig::FloatArray::zeros(8);
    for (std::size_t i = 0; i < 8; ++i) {
        r.absorption[i] = static_cast<float>(i);
        r.rephasedFull[i] = static_cast<float>(10 + i);
        r.rawTransient[i] = static_cast<float>(100 + i);
    }
    r.rephasedZoom = sig::FloatArray::copyOf(r.rephasedFull.data() + 2, 3);
    return r;
}

// The floats after the last "Data:" line of a file.
std::vector<float> dataAfterMarker(const std::string& bytes) {
    std::size_t at = bytes.rfind("Data:");
    at = bytes.find('\n', at) + 1;
    std::vector<float> v((bytes.size() - at) / 4);
    std::memcpy(v.data(), bytes.data() + at, v.size() * 4);
    return v;
}

TEST(RephaseOutputWriters, UncalledWritersReadBack) {
    os::testing::ScratchFolder dir("rpout");
    const std::string src = dir / "s.dat";
    writeBytes(src,
               "Trevalon Data\nStorage Type: int\nData Points: 8\nBandwidth: 800.0\nsweeprate: 1.0\nData:\n" +
                   std::string(16, '\0'));
    ProcessData r = record(src);

    ASSERT_EQ(StoreQFDFile_OfPhase(r, dir / "p.qfd", src), 0);
    const std::string phase = os::testing::readAll(dir / "p.qfd");
    EXPECT_NE(phase.find("Datacount: 8\r\nData Points: 8\r\n"), std::string::npos);
    EXPECT_TRUE(phase.ends_with("\r\n\r\nData:\r\n"));

    // The transient file reads back as float32 although the source said int16.
    ASSERT_EQ(SaveOrvexFile(r, dir / "o.dat", src), 0);
    ProcessData back;
    SilentSink sink;
    ASSERT_EQ(OpenTrevalonFile(dir / "o.dat", back, 1, sink), 0);
    ASSERT_EQ(back.rawTransient.size(), 8u);
    EXPECT_EQ(back.rawTransient[7], 107.0F);

    ASSERT_EQ(StorePhasedQFDasRephasedQFDFile(r, dir / "a.qfd", src, 0), 0);
    EXPECT_EQ(dataAfterMarker(os::testing::readAll(dir / "a.qfd")),
              std::vector<float>({0, 1, 2, 3, 4, 5, 6, 7}));
    r.rephased = 1;
    ASSERT_EQ(StorePhasedQFDasRephasedQFDFile(r, dir / "b.qfd", src, 1), 0);
    const std::string b = os::testing::readAll(dir / "b.qfd");
    EXPECT_EQ(b.find("Trevalon Data\r\n"), 0u);
    EXPECT_EQ(dataAfterMarker(b), std::vector<float>({12, 13, 14}));

    ASSERT_EQ(StoreQFDFileRephase_RP(r, dir / "v10.qfd"), 0);
    const std::string v10 = os::testing::readAll(dir / "v10.qfd");
    EXPECT_EQ(v10.find("Trevalon Frequency Datafile v1.0\r\n"), 0u);
    EXPECT_EQ(dataAfterMarker(v10).back(), 17.0F);
}

TEST(RephaseOutputWriters, UncalledOutputSteps) {
    os::testing::ScratchFolder dir("rpout");
    const std::string src = dir / "x.dat.new";
    writeBytes(src, "Data Points: 8\nData:\n");
    ProcessData r = record(src);
    r.rephased = 1;
    SilentSink sink;
    EXPECT_EQ(SaveandRenameQFDFilesThreaded(r, 1, 0, sink).status, 0);
    EXPECT_TRUE(fs::exists(dir / "Rephased/x.dat.new"));
    EXPECT_TRUE(fs::exists(src));
    EXPECT_EQ(SaveandRenameFiles(r, 1, 0, 1, 1, 1, 0, sink).status, 0);
    EXPECT_TRUE(fs::exists(dir / "Phased/x.qfd"));
    EXPECT_TRUE(fs::exists(dir / "Completed/x.dat.new"));
    // A window the spectrum does not cover is not written, and the source stays.
    const std::string src2 = dir / "y.dat";
    writeBytes(src2, "Data:\n");
    ProcessData bad = record(src2);
    bad.zoomCount = 100;
    RecordingSink told;
    EXPECT_EQ(SaveandRenameFilesThreaded(bad, 1, 0, 1, 1, 1, 0, 0.5, told).status, -1);
    EXPECT_TRUE(fs::exists(src2));
    EXPECT_FALSE(fs::exists(dir / "Phased/y.qfd"));
    ASSERT_FALSE(told.messages.empty());
    EXPECT_EQ(told.messages[0].title, "File Error");
}

} // namespace
