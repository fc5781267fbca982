// The PHD file: a copy of a data file with the phase-parameter block inserted, its counts
// shifted and its samples copied, read back by the transient readers.
#include <minizip/unzip.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "spectrum/dat_reader.h"
#include "spectrum/phase_block.h"
#include "spectrum/report_sink.h"
#include "spectrum/tests/data_file_fixture.h"
#include "spectrum/zip_container.h"

namespace {

namespace fs = std::filesystem;
using fixture::bytesOf;
using fixture::datFile;
using fixture::readBytes;
using fixture::writeBytes;

// Each value is picked for what it shows later: the sweep rate has more digits than a double can
// hold, the bandwidth has a half that the reader drops, and 0.5 and 2.0 give different sums
// depending on whether the reader adds the initial constant. Changing one means changing the
// literals in the tests below.
PhaseCoeffValues sampleValues() {
    PhaseCoeffValues v;
    v.sweepRate = -123.456789012345678;
    v.delay = 0.000123456789;
    v.constant = 0.5;
    v.finalFrequency = 250000.0;
    v.initialFrequency = 1500000.0;
    v.initialConstant = 2.0;
    v.useDelayFlag = 0;
    v.detectionBandwidth = 2000000.5;
    return v;
}

// Counts by searching again one character past the last hit, so overlapping matches would count
// too; for the multi-line block and the header keys searched here that makes no difference.
std::size_t countOf(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The bytes behind the first line that holds "Data:" (the line end included).
std::string afterMarker(const std::string& file) {
    // The search takes the first "Data:" anywhere in the text, which also matches inside "SED
    // Data:". A file without the marker comes back whole, because npos + 1 wraps to 0, so call
    // this on a copy that is known to have one.
    const std::size_t at = file.find("Data:");
    const std::size_t end = file.find('\n', at);
    return file.substr(end + 1);
}

// The scratch folder serves both as the place of the test files and as the temporary folder for
// unpacking, so a listing of it also shows temporary files left behind. The sink gathers messages
// over the whole test; a test that saves more than once clears it before counting.
struct PhdFixture : ::testing::Test {
    fixture::ScratchFolder folder;
    ReaderSettings settings;
    RecordingSink sink;
    PhdFixture() { settings.tempFolder = folder.path(); }

    // Saves with the fixed sample values, so a test varies just the paths and the shift. The shift
    // is a power of two by which the sample count is divided: 0 keeps all samples, 1 half of them,
    // 2 a quarter.
    PhaseCoeffSaveResult save(const std::string& source, const std::string& destination, int shift = 0) {
        return Save_ORVEX_Phase_Coeff(source, destination, sampleValues(), shift, settings, sink);
    }
};

// Reals appear in the shortest form that still gives the same double: 17 digits for the sweep
// rate, but "250000" and "2" without a decimal point. The tenth line is the empty one that closes
// the block.
TEST(PhaseBlockText, TenLinesEndedByLineFeedsWithRealsThatReadBackExactly) {
    EXPECT_EQ(phaseBlockText(sampleValues()), "Phase Parameters:\n"
                                              "Optimized Sweep Rate:-123.45678901234568\n"
                                              "Optimized Delay:0.000123456789\n"
                                              "Optimized Constant:0.5\n"
                                              "Final Frequency:250000\n"
                                              "Initial Frequency:1500000\n"
                                              "Initial Constant:2\n"
                                              "Detection BW:2000000.5\n"
                                              "Use Phase Delay F:0\n"
                                              "\n");
}

// The expected copy is built from the same header without "trailing", then the block is inserted
// by hand before each key line. The block keeps its bare line feeds even though the header around
// it uses CR LF.
TEST_F(PhdFixture, BlockStandsBeforeEveryDataParametersLineAndTheRestIsCopiedByteForByte) {
    const std::string samples = bytesOf(fixture::rampSamples(16));
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::size_t blocks;
    } cases[] = {
        {"none", {"Data Points: 16", "Bandwidth: 1000000"}, 0},
        {"one", {"Data Parameters:", "Data Points: 16"}, 1},
        {"two", {"Data Parameters:", "Data Points: 16", "data parameters: again"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = folder / "run.dat";
        // CR LF lines and a leading empty line are copied as they are.
        writeBytes(source,
                   "\r\n" + datFile("ORVEX Data File v3", c.lines, samples + "trailing", "Data:", "\r\n"));
        // All cases share one sink, so it is emptied here for the check that a successful save
        // says nothing.
        sink.messages.clear();
        const PhaseCoeffSaveResult r = save(source, source + ".phd");
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(r.path, source + ".phd");
        EXPECT_TRUE(sink.messages.empty());
        const std::string out = readBytes(r.path);
        EXPECT_EQ(countOf(out, phaseBlockText(sampleValues())), c.blocks);
        std::string expected = "\r\n" + datFile("ORVEX Data File v3", c.lines, samples, "Data:", "\r\n");
        for (std::size_t at = expected.find("Data Parameters:"); at != std::string::npos;
             at = expected.find("Data Parameters:", at + 1)) {
            // The block goes in at the start of the line holding the key, not at the key itself.
            const std::size_t lineStart = expected.rfind('\n', at) + 1;
            expected.insert(lineStart, phaseBlockText(sampleValues()));
            // The insertion pushes the key along by the length of the block. Without this step the
            // search from at + 1 would find the same key again and the loop would not end.
            at += phaseBlockText(sampleValues()).size();
        }
        // The loop above matches the exact spelling, so in the case of two blocks it has placed
        // just the first one.
        if (c.blocks == 2) { // the lower-case key is found without regard to case
            const std::string block = phaseBlockText(sampleValues());
            const std::size_t at = expected.find("data parameters: again");
            expected.insert(expected.rfind('\n', at) + 1, block);
        }
        EXPECT_EQ(out, expected) << "the samples end the copy; what followed them is dropped";
    }
}

// 524288 samples shifted by 1 leave 262144. The copy takes the first half of the block as it
// stands, neither every second sample nor an average of pairs, and the rewritten count line keeps
// its CR LF.
TEST_F(PhdFixture, TruncationShiftHalvesTheCountAndCopiesThatManySamples) {
    const std::string source = folder / "big.dat";
    const std::vector<float> samples = fixture::rampSamples(524288);
    writeBytes(source, datFile("Trevalon Data File v4.00", {"Data Points: 524288", "Data Parameters:"},
                               bytesOf(samples), "Data:", "\r\n"));
    ASSERT_TRUE(save(source, folder / "big.phd", 1).ok());
    const std::string out = readBytes(folder / "big.phd");
    EXPECT_NE(out.find("Data Points: 262144\r\n"), std::string::npos);
    EXPECT_EQ(afterMarker(out), bytesOf(std::vector<float>(samples.begin(), samples.begin() + 262144)));
}

// With a shift of 2 the first line goes from 64 to 16 and the second from 8 to 2. Both come out in
// one spelling, "Data Points: N", without the extra space, the lower case or the word after the
// number. The last count rules the copy, so 2 samples of 4 bytes follow the marker although 64
// were there.
TEST_F(PhdFixture, TheLastCountLineDecidesAndEveryCountLineIsRewritten) {
    const std::string source = folder / "two.dat";
    writeBytes(source, datFile("ORVEX Data File v3", {"Data Points:  64", "data points:8 points"},
                               bytesOf(fixture::rampSamples(64))));
    ASSERT_TRUE(save(source, folder / "two.phd", 2).ok());
    const std::string out = readBytes(folder / "two.phd");
    EXPECT_NE(out.find("\nData Points: 16\n"), std::string::npos);
    EXPECT_NE(out.find("\nData Points: 2\n"), std::string::npos);
    EXPECT_EQ(afterMarker(out).size(), 2u * 4u);
}

// The bytes after the four samples look like more header, with a count of 99 and a marker of their
// own. Had the header scan run past the "SED Data:" line, the count would have been taken from
// there; instead they are dropped as whatever follows the samples.
TEST_F(PhdFixture, AnSedDataLineEndsTheHeader) {
    const std::string source = folder / "sed.dat";
    writeBytes(source, datFile("ORVEX Data File v4", {"Data Points: 4", "Data Parameters:"},
                               bytesOf(fixture::rampSamples(4)) + "Data Points: 99\nData:\n", "SED Data:"));
    ASSERT_TRUE(save(source, folder / "sed.phd").ok());
    const std::string out = readBytes(folder / "sed.phd");
    EXPECT_EQ(out.substr(out.size() - 16), bytesOf(fixture::rampSamples(4)));
    EXPECT_EQ(countOf(out, "Data Points:"), 1u);
}

// For a zipped source the destination passed in is not used: the result is named after the source,
// "run.dat.new.Z", and r.path is where the caller learns it. A file already named "run.dat.new"
// must survive, though the entry inside the new container bears that very name.
TEST_F(PhdFixture, AZippedSourceGivesThePackedNewCopyBesideIt) {
    const std::string plain = folder / "run.dat";
    writeBytes(plain, datFile("ORVEX Data File v3", {"Data Parameters:", "Data Points: 8"},
                              bytesOf(fixture::rampSamples(8))));
    ASSERT_EQ(zip1(plain, folder.path()), 0);
    fs::remove(plain);
    writeBytes(folder / "run.dat.new", "the user's own file");
    const std::string container = folder / "run.dat.Z";

    // Zipping has to be on for the save to unpack the container, and it stays on for the read back
    // further down, which opens a packed file too.
    settings.zipEnabled = 1;
    const PhaseCoeffSaveResult r = save(container, container + ".phd");
    ASSERT_TRUE(r.ok()) << (sink.messages.empty() ? "" : sink.messages[0].text);
    EXPECT_EQ(r.path, folder / "run.dat.new.Z");
    EXPECT_FALSE(fs::exists(container + ".phd"));
    EXPECT_EQ(readBytes(folder / "run.dat.new"), "the user's own file");

    // The container is opened with minizip directly, so its single entry and the entry's name are
    // checked without relying on the program's own unzip code.
    unzFile zf = unzOpen64(r.path.c_str());
    ASSERT_NE(zf, nullptr);
    unz_global_info64 info{};
    unzGetGlobalInfo64(zf, &info);
    EXPECT_EQ(info.number_entry, 1u);
    char name[256] = {};
    unzGoToFirstFile(zf);
    unzGetCurrentFileInfo64(zf, nullptr, name, sizeof name, nullptr, 0, nullptr, 0);
    EXPECT_STREQ(name, "run.dat.new");
    unzClose(zf);
    // Nothing of the run is left in the temporary folder.
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(folder.path()))
        left.push_back(e.path().filename().string());
    // A directory iterator gives its entries in no fixed order. Sorting compares bytes, so the
    // capital Z places "run.dat.Z" before "run.dat.new".
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"run.dat.Z", "run.dat.new", "run.dat.new.Z"}));

    // Unpacked again, the copy holds the block and reads back.
    SpectrumRecord record;
    Set_Default_Parameters(record);
    DataFileExtras extras;
    ASSERT_EQ(readOrvexData(r.path, record, settings, extras, sink), 0);
    EXPECT_EQ(record.hasPhaseParameters, 1);
    EXPECT_EQ(record.pointCount, 8);

    // Without zipping the container is read as it is, and is no data file.
    settings.zipEnabled = 0;
    sink.messages.clear();
    EXPECT_FALSE(save(container, folder / "direct.phd").ok());
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_EQ(sink.messages[0].title, "File Input Error");
    EXPECT_EQ(sink.messages[0].text, "Not Valid ORVEX Data File Format");
    EXPECT_FALSE(fs::exists(folder / "direct.phd"));
}

// Each case fails one check and must give exactly one message. The absurd count is reported as too
// large and not as a short block, so the limit is tested before the size of the data; the short
// block announces 9 samples, 36 bytes, where 32 are present.
TEST_F(PhdFixture, EveryRefusalIsToldAndLeavesAnExistingDestinationAsItWas) {
    const std::string samples = bytesOf(fixture::rampSamples(8));
    struct Case {
        const char* name;
        std::string source;
        const char* title;
        const char* text;
    } cases[] = {
        {"no magic", datFile("Some Other File", {"Data Points: 8"}, samples), "File Input Error",
         "Not Valid ORVEX Data File Format"},
        {"empty input", "", "File Input Error", "Not Valid ORVEX Data File Format"},
        {"no marker", "ORVEX Data File v3\nData Points: 8\nBandwidth: 1\n", "File Input Error",
         "No Data Marker Found"},
        {"no count", datFile("ORVEX Data File v3", {"Bandwidth: 1"}, samples), "File Input Error",
         "No Data Count Specified"},
        {"negative count", datFile("ORVEX Data File v3", {"Data Points: -8"}, samples), "File Input Error",
         "No Data Count Specified"},
        {"absurd count", datFile("ORVEX Data File v3", {"Data Points: 2000000000"}, samples),
         "File Input Error", "Data Count Too Large"},
        {"short block", datFile("ORVEX Data File v3", {"Data Points: 9"}, samples), "File Input Error",
         "Data Block Shorter Than Data Count"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = folder / "in.dat";
        writeBytes(source, c.source);
        // The destination is filled anew for each case. Finding "kept" afterwards shows that a
        // refused save has not emptied or replaced it.
        writeBytes(folder / "in.dat.new", "kept");
        sink.messages.clear();
        EXPECT_FALSE(save(source, folder / "in.dat.new").ok());
        ASSERT_EQ(sink.messages.size(), 1u);
        EXPECT_EQ(sink.messages[0].title, c.title);
        EXPECT_EQ(sink.messages[0].text, c.text);
        EXPECT_EQ(readBytes(folder / "in.dat.new"), "kept");
    }

    // A container whose data file has no marker: the unpacked copy goes too.
    const fixture::ScratchFolder zipFolder;
    // A folder of its own, used as the temporary folder too, lets the entry count prove the
    // cleanup: one entry means that neither the unpacked copy nor a partial result stayed behind.
    writeBytes(zipFolder / "nomarker.dat", "ORVEX Data File v3\nData Points: 8\n");
    ASSERT_EQ(zip1(zipFolder / "nomarker.dat", zipFolder.path()), 0);
    fs::remove(zipFolder / "nomarker.dat");
    settings.zipEnabled = 1;
    settings.tempFolder = zipFolder.path();
    sink.messages.clear();
    EXPECT_FALSE(save(zipFolder / "nomarker.dat.Z", zipFolder / "x.phd").ok());
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_EQ(sink.messages[0].text, "No Data Marker Found");
    EXPECT_EQ(zipFolder.entryCount(), 1u) << "the container alone";
    settings.tempFolder = folder.path();

    // A damaged container: nothing is made.
    writeBytes(folder / "bad.dat.Z", "not a zip archive");
    settings.zipEnabled = 1;
    sink.messages.clear();
    EXPECT_FALSE(save(folder / "bad.dat.Z", folder / "bad.phd").ok());
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_EQ(sink.messages[0].title, "Error");
    EXPECT_EQ(sink.messages[0].text, "Cannot unzip file!");
    EXPECT_FALSE(fs::exists(folder / "bad.dat.new"));
    EXPECT_FALSE(fs::exists(folder / "bad.dat.new.Z"));
}

TEST_F(PhdFixture, AnUnwritableDestinationAndTheSourceItselfAreRefused) {
    const std::string source = folder / "run.dat";
    const std::string bytes =
        datFile("ORVEX Data File v3", {"Data Points: 8"}, bytesOf(fixture::rampSamples(8)));
    writeBytes(source, bytes);
    const std::string missing = folder / "no such folder/run.phd";
    EXPECT_FALSE(save(source, missing).ok());
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_EQ(sink.messages[0].title, "File Error");
    // Searching backwards from position 0 can match just at the start, so this checks the
    // beginning of the message and leaves the cause after it open.
    EXPECT_EQ(sink.messages[0].text.rfind("Could not write the file " + missing, 0), 0u);

    sink.messages.clear();
    // The "./" spells the source's path differently, so comparing the two strings would not notice
    // that both name one file. Writing there would overwrite the input while it is being copied,
    // hence the check that its bytes are unchanged.
    EXPECT_FALSE(save(source, folder / "./run.dat").ok());
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_EQ(readBytes(source), bytes);
}

// The stored constants as the two reader versions add them up.
TEST_F(PhdFixture, TheBlockReadsBackThroughBothReaderVersions) {
    struct Case {
        const char* magic;
        double zeroOrder;
        int degrees;
    } cases[] = {{"ORVEX Data File v3", 0.5, 29}, {"Trevalon Data File v4.00", 2.5, 143}};
    // The v3 reader takes the constant alone, 0.5, while the v4.00 reader adds the initial
    // constant, 0.5 + 2.0 = 2.5. As radians these are 28.6 and 143.2 degrees, rounded to 29 and
    // 143.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.magic);
        const std::string source = folder / "run.dat";
        writeBytes(source, datFile(c.magic, {"Data Parameters:", "Data Points: 8", "Bandwidth: 1000000"},
                                   bytesOf(fixture::rampSamples(8))));
        ASSERT_TRUE(save(source, source + ".phd").ok());
        SpectrumRecord record;
        Set_Default_Parameters(record);
        DataFileExtras extras;
        ASSERT_EQ(readOrvexData(source + ".phd", record, settings, extras, sink), 0);
        EXPECT_EQ(record.hasPhaseParameters, 1);
        EXPECT_DOUBLE_EQ(record.zeroOrderPhase, c.zeroOrder);
        EXPECT_EQ(record.zeroOrderDegrees, c.degrees);
        // Compared without a tolerance, since the block writes enough digits for the text to give
        // back the same double.
        EXPECT_EQ(record.sweepRate, sampleValues().sweepRate) << "exactly";
        EXPECT_EQ(record.phaseDelay, sampleValues().delay);
        EXPECT_EQ(record.finalFrequency, 250000.0);
        EXPECT_EQ(record.initialFrequency, 1500000.0);
        EXPECT_EQ(record.detectionBw, 2000000.0) << "the whole part";
        EXPECT_EQ(record.usePhaseDelayF, 0);
        // The samples read as those of the source do.
        SpectrumRecord original;
        Set_Default_Parameters(original);
        ASSERT_EQ(readOrvexData(source, original, settings, extras, sink), 0);
        // The counts must agree before the bytes are compared, as a shorter copy would let memcmp
        // read past its end. Comparing bytes asks for the same bit patterns, not just for equal
        // values.
        ASSERT_EQ(record.pointCount, original.pointCount);
        EXPECT_EQ(std::memcmp(record.samples.data(), original.samples.data(), 4 * original.samples.size()),
                  0);
    }
}

} // namespace
