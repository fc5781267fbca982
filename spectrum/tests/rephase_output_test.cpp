/*
 * Checks the writers that store a processed spectrum or transient, and the output steps that call
 * for such files, an optional picture and the move of the source. A small source file is written
 * to a scratch folder, a ProcessData record is pointed at it, and the results are read back as
 * bytes or through the readers. Sample values encode which array they came from, so a wrong choice
 * of array shows at once. The steps sort their results into the folders Phased, Rephased, Snapshot
 * and Completed beside the source, and a failure must leave the source where it was. RecordingHost
 * stands in for the program's window and keeps the waits and pictures it is asked for.
 */
#include "spectrum/rephase_output.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/os/testing.h"
#include "spectrum/dat_reader.h"
#include "spectrum/trevalon_reader.h"

namespace {

namespace fs = std::filesystem;

void writeBytes(const std::string& path, const std::string& bytes) {
    // Binary mode keeps the bytes as given. In text mode some platforms would turn LF into CR LF
    // and damage the sample blocks.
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
    // The transient holds 100 .. 107, a range of its own, so its values cannot be mistaken for
    // either spectrum.
    r.rawTransient = sig::FloatArray::zeros(8);
    for (std::size_t i = 0; i < 8; ++i) {
        r.absorption[i] = static_cast<float>(i);
        r.rephasedFull[i] = static_cast<float>(10 + i);
        r.rawTransient[i] = static_cast<float>(100 + i);
    }
    // This must agree with zoomStart and zoomCount above: elements 2 to 4 of the full array, which
    // are 12, 13 and 14.
    r.rephasedZoom = sig::FloatArray::copyOf(r.rephasedFull.data() + 2, 3);
    return r;
}

// The floats after the last "Data:" line of a file.
std::vector<float> dataAfterMarker(const std::string& bytes) {
    // The last marker is taken because an output can carry the source's header, which may have a
    // "Data:" line of its own.
    std::size_t at = bytes.rfind("Data:");
    // Looking for LF alone steps past the line whether it ends in LF or CR LF.
    at = bytes.find('\n', at) + 1;
    std::vector<float> v((bytes.size() - at) / 4);
    // The samples can start at an odd offset in the string, so they are copied out rather than
    // read through a float pointer.
    std::memcpy(v.data(), bytes.data() + at, v.size() * 4);
    return v;
}

TEST(RephaseOutputWriters, UncalledWritersReadBack) {
    os::testing::ScratchFolder dir("rpout");
    const std::string src = dir / "s.dat";
    // The 16 zero bytes are the 8 int16 samples the header announces. As they are all zero, a
    // nonzero value in an output cannot come from the source's data.
    writeBytes(src,
               "Trevalon Data\nStorage Type: int\nData Points: 8\nBandwidth: 800.0\nsweeprate: 1.0\nData:\n" +
                   std::string(16, '\0'));
    ProcessData r = record(src);

    ASSERT_EQ(StoreQFDFile_OfPhase(r, dir / "p.qfd", src), 0);
    const std::string phase = os::testing::readAll(dir / "p.qfd");
    // The writer's own count line comes directly before the line copied from the source.
    EXPECT_NE(phase.find("Datacount: 8\r\nData Points: 8\r\n"), std::string::npos);
    // The phase file ends with its marker line: no samples follow.
    EXPECT_TRUE(phase.ends_with("\r\n\r\nData:\r\n"));

    // The transient file reads back as float32 although the source said int16.
    ASSERT_EQ(SaveOrvexFile(r, dir / "o.dat", src), 0);
    ProcessData back;
    SilentSink sink;
    ASSERT_EQ(OpenTrevalonFile(dir / "o.dat", back, 1, sink), 0);
    ASSERT_EQ(back.rawTransient.size(), 8u);
    // 107 is the record's last transient value, which shows that the samples come from the record
    // and not from the zeros in the source.
    EXPECT_EQ(back.rawTransient[7], 107.0F);

    ASSERT_EQ(StorePhasedQFDasRephasedQFDFile(r, dir / "a.qfd", src, 0), 0);
    // With the last argument 0 the whole absorption array is written, although the record has a
    // zoom window.
    EXPECT_EQ(dataAfterMarker(os::testing::readAll(dir / "a.qfd")),
              std::vector<float>({0, 1, 2, 3, 4, 5, 6, 7}));
    r.rephased = 1;
    ASSERT_EQ(StorePhasedQFDasRephasedQFDFile(r, dir / "b.qfd", src, 1), 0);
    const std::string b = os::testing::readAll(dir / "b.qfd");
    // The source's header is copied with its LF line ends turned into CR LF.
    EXPECT_EQ(b.find("Trevalon Data\r\n"), 0u);
    // With re-phasing chosen and no sections, only the 3 points of the zoom window are written,
    // not the 8 of the full array.
    EXPECT_EQ(dataAfterMarker(b), std::vector<float>({12, 13, 14}));
    // With sections, their tables (the two text lines ended by CR LF) and the whole re-phased
    // spectrum.
    r.rephaseSections = 2;
    // The two sections cover points 0 to 3 and 4 to 7, so each table holds one entry per section
    // in the same order.
    r.rephaseStarts = sig::IntArray::copyOf(std::vector<std::int32_t>{0, 4});
    r.rephaseEnds = sig::IntArray::copyOf(std::vector<std::int32_t>{3, 7});
    r.rephaseDTerms = sig::DoubleArray::copyOf(std::vector<double>{0.25, -2.0});
    ASSERT_EQ(StorePhasedQFDasRephasedQFDFile(r, dir / "c.qfd", src, 1), 0);
    // Gives the bytes of the values as they lie in memory, to be set between the text lines of the
    // expected file.
    auto raw = [](const auto& v) {
        return std::string(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(v[0]));
    };
    const std::string tables =
        "Rephased: 1\r\nRephase Sections: 2\r\nRephase Section Initial Indexes as Int32:\r\n" +
        raw(std::vector<std::int32_t>{0, 4}) + "\n\nRephase Section Final Indexes as Int32:\n" +
        raw(std::vector<std::int32_t>{3, 7}) + "\n\nRephase D Terms as Real64:\n" +
        raw(std::vector<double>{0.25, -2.0}) + "\n\nData:\n" +
        raw(std::vector<float>{10, 11, 12, 13, 14, 15, 16, 17});
    EXPECT_TRUE(os::testing::readAll(dir / "c.qfd").ends_with(tables));
    // Back to a record without sections, so the tables do not carry over into the next writer's
    // file.
    r.rephaseSections = 0;

    ASSERT_EQ(StoreQFDFileRephase_RP(r, dir / "v10.qfd"), 0);
    const std::string v10 = os::testing::readAll(dir / "v10.qfd");
    EXPECT_EQ(v10.find("Trevalon Frequency Datafile v1.0\r\n"), 0u);
    // 17 is the last value of the full re-phased array. The zoom window would end at 14 and the
    // absorption at 7.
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
    // This step leaves the source in place, which the next call relies on, since it is given the
    // same record and path.
    EXPECT_TRUE(fs::exists(src));
    EXPECT_EQ(SaveandRenameFiles(r, 1, 0, 1, 1, 1, 0, sink).status, 0);
    // Both endings of "x.dat.new" are dropped for the spectrum's name, while the moved source
    // keeps its full name.
    EXPECT_TRUE(fs::exists(dir / "Phased/x.qfd"));
    EXPECT_TRUE(fs::exists(dir / "Completed/x.dat.new"));
    // A window the spectrum does not cover is not written, and the source stays.
    const std::string src2 = dir / "y.dat";
    writeBytes(src2, "Data:\n");
    ProcessData bad = record(src2);
    // The window would run from point 2 over 100 points, far past the 8 the record holds.
    bad.zoomCount = 100;
    RecordingSink told;
    EXPECT_EQ(SaveandRenameFilesThreaded(bad, 1, 0, 1, 1, 1, 0, 0.5, told).status, -1);
    EXPECT_TRUE(fs::exists(src2));
    EXPECT_FALSE(fs::exists(dir / "Phased/y.qfd"));
    ASSERT_FALSE(told.messages.empty());
    EXPECT_EQ(told.messages[0].title, "File Error");
}

// An output host that records what the step asks of it; a picture is a small stand-in file.
class RecordingHost final : public RephaseOutputHost {
public:
    struct Picture {
        int panel;
        std::string path;
        int quality;
    };
    std::vector<double> waits;
    std::vector<Picture> pictures;
    // Set before the call to make the next pictures fail with the cause "no room".
    bool failPictures = false;

    // Only notes the time, so a test with a delay of 1.5 s does not really wait.
    void wait(double seconds) override { waits.push_back(seconds); }
    int savePanelPicture(int panel, const std::string& path, int quality, std::string& cause) override {
        // The request is recorded before the failure is decided, so a picture that fails is listed
        // too.
        pictures.push_back({panel, path, quality});
        if (failPictures) {
            cause = "no room";
            return -1;
        }
        // writeBytes creates no folder, so the step must have made Snapshot before it asks for the
        // picture.
        writeBytes(path, "picture");
        return 0;
    }
};

TEST(RephaseOutputStep, WaitsOnlyAboveOneSecondAndNamesItsOutputs) {
    os::testing::ScratchFolder dir("rpout");
    struct Case {
        const char* source;
        double delay;
        const char* base;
    };
    // The delays lie on both sides of the limit and on it: exactly 1.0 does not wait, 1.5 does.
    // The sources cover the three endings to be dropped, one of them in capitals.
    const Case cases[] = {
        {"a1.dat", 0.0, "a1"}, {"b2.dat.new", 0.5, "b2"}, {"run7.DAT", 1.0, "run7"}, {"c3.dat", 1.5, "c3"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const std::string src = dir / c.source;
        writeBytes(src, "Data Points: 8\nData:\n");
        RecordingHost host;
        SilentSink sink;
        EXPECT_EQ(SaveandRenameFilesThreaded(record(src), 1, 0, 1, 1, 1, 0, c.delay, sink, &host).status, 0);
        // A wait is asked for once and with the full delay, not with the part above one second.
        EXPECT_EQ(host.waits, c.delay > 1.0 ? std::vector<double>{c.delay} : std::vector<double>{});
        EXPECT_TRUE(fs::exists(dir / (std::string("Phased/") + c.base + ".qfd")));
        EXPECT_TRUE(fs::exists(dir / (std::string("Rephased/") + c.base + ".qfd")));
        EXPECT_TRUE(fs::exists(dir / (std::string("Completed/") + c.source)));
        EXPECT_FALSE(fs::exists(src));
        EXPECT_TRUE(host.pictures.empty());
    }
    EXPECT_FALSE(fs::exists(dir / "Snapshot"));
}

TEST(RephaseOutputStep, ASnapshotIsTheGivenPanelsPictureAndPanelZeroTakesNone) {
    os::testing::ScratchFolder dir("rpout");
    const std::string src = dir / "a1.dat";
    SilentSink sink;
    // Panel 0 (the workers' panel) and snapshot 0 take no picture and make no folder.
    for (const auto& [panel, snapshot] : {std::pair{0, 1}, std::pair{7, 0}}) {
        writeBytes(src, "Data:\n");
        RecordingHost host;
        EXPECT_EQ(
            SaveandRenameFilesThreaded(record(src), 1, panel, 1, 1, 0, snapshot, 0.0, sink, &host).status, 0);
        EXPECT_TRUE(host.pictures.empty());
        EXPECT_FALSE(fs::exists(dir / "Snapshot"));
    }
    RecordingHost host;
    // The source is still there after the loop, whose calls pass 0 where this one passes 1. Here
    // it is moved to Completed at the end.
    EXPECT_EQ(SaveandRenameFilesThreaded(record(src), 1, 7, 1, 1, 1, 1, 0.0, sink, &host).status, 0);
    ASSERT_EQ(host.pictures.size(), 1u);
    EXPECT_EQ(host.pictures[0].panel, 7);
    EXPECT_EQ(host.pictures[0].path, dir / "Snapshot/a1.jpg");
    EXPECT_EQ(host.pictures[0].quality, 80);
    EXPECT_TRUE(fs::exists(dir / "Completed/a1.dat"));

    // The uncalled steps: the earlier one saves a BMP picture, the re-phased-only one a JPEG.
    const std::string src2 = dir / "b.dat.new";
    writeBytes(src2, "Data:\n");
    RecordingHost more;
    EXPECT_EQ(SaveandRenameQFDFilesThreaded(record(src2), 1, 5, sink, &more).status, 0);
    // This call reuses the source of the one before, which works because the re-phased-only step
    // does not move it. The pictures below are in the order of the two calls.
    EXPECT_EQ(SaveandRenameFiles(record(src2), 1, 5, 1, 1, 0, 1, sink, &more).status, 0);
    ASSERT_EQ(more.pictures.size(), 2u);
    EXPECT_EQ(more.pictures[0].path, dir / "Snapshot/b.jpg");
    EXPECT_EQ(more.pictures[0].quality, 80);
    EXPECT_EQ(more.pictures[1].path, dir / "Snapshot/b.bmp");
    EXPECT_EQ(more.pictures[1].quality, 0);

    // A picture that cannot be saved is told and keeps the source where it was.
    const std::string src3 = dir / "c.dat";
    writeBytes(src3, "Data:\n");
    RecordingHost failing;
    failing.failPictures = true;
    RecordingSink told;
    // The move to Completed has to come after the picture, or a failed picture could not leave the
    // source in place.
    const RephaseOutputResult r =
        SaveandRenameFilesThreaded(record(src3), 1, 7, 1, 1, 1, 1, 0.0, told, &failing);
    EXPECT_EQ(r.status, -1);
    EXPECT_EQ(r.failedPath, dir / "Snapshot/c.jpg");
    ASSERT_EQ(told.messages.size(), 1u);
    EXPECT_EQ(told.messages[0].title, "File Error");
    // The host's cause is put at the end of the message, after the path of the picture.
    EXPECT_EQ(told.messages[0].text, "Could not write the file " + (dir / "Snapshot/c.jpg") + ": no room");
    EXPECT_TRUE(fs::exists(src3));
    EXPECT_FALSE(fs::exists(dir / "Completed/c.dat"));
    // Without a host that can take pictures, a requested one is told as missing too.
    writeBytes(src3, "Data:\n");
    RecordingSink plain;
    EXPECT_EQ(SaveandRenameFilesThreaded(record(src3), 1, 7, 1, 1, 1, 1, 0.0, plain).status, -1);
    EXPECT_TRUE(fs::exists(src3));
}

TEST(RephaseOutputStep, AZoomFileReadsBackWithTheCopiedDatacount) {
    os::testing::ScratchFolder dir("rpout");
    const std::string src = dir / "z.dat";
    writeBytes(src, "Trevalon Data\ndatacount: 64\nBandwidth: 1000.0\nData:\n" + std::string(64 * 4, '\0'));
    ProcessData r;
    r.path = src;
    r.pointCount = 64;
    r.zerofills = 1;
    r.bandwidth = 1000.0;
    // The window covers points 10 to 14 of the 64.
    r.zoomStart = 10;
    r.zoomCount = 5;
    r.phased = 1;
    r.absorption = sig::FloatArray::zeros(64);
    for (std::size_t i = 0; i < 64; ++i)
        r.absorption[i] = static_cast<float>(i);
    const std::string out = dir / "z.qfd";
    ASSERT_EQ(StoreQFDZoomFile(r, out, src, 0), 0);
    SpectrumRecord back;
    ReaderSettings settings;
    DataFileExtras extras;
    RecordingSink sink;
    // If the read fails, the first message the reader reported is added to the test's output.
    ASSERT_EQ(readOrvexData(out, back, settings, extras, sink), 0)
        << (sink.messages.empty() ? "" : sink.messages[0].text);
    // The count is the 64 of the copied header and not the 5 stored points. The window is told
    // apart by its start and length.
    EXPECT_EQ(back.pointCount, 64);
    EXPECT_EQ(back.startIndex, 10);
    EXPECT_EQ(back.zoomCount, 5);
    // The record gets room for all 64 points and the 5 stored values go to their original places,
    // so sample 10 is the first one read from the file.
    ASSERT_EQ(back.samples.size(), 64u);
    for (std::size_t i = 10; i < 15; ++i)
        EXPECT_EQ(back.samples[i], static_cast<float>(i)) << i;
}

} // namespace
