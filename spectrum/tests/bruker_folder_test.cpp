/*
 * Checks how Bruker experiment folders are read, written and refused. Most tests build a folder
 * from strings in a scratch directory, call readBrukerData, and compare the result code, the
 * messages caught by a RecordingSink and the fields of the record. storeDataXmass is tested by
 * reading its output back, and Get_Bruker2_Data with a count put into the record beforehand. The
 * last test works on flex folders, which are fetched when not at hand, and is skipped if their fid
 * cannot be found.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/os/launch.h"

#include "spectrum/bruker_folder.h"
#include "spectrum/calibration_law.h"

#include "spectrum/tests/vendor_file_fixture.h"

namespace {

namespace fs = std::filesystem;

// The single blank after the equals sign matters: the case with two blanks is refused. A plain
// pointer has to be wrapped in std::string before a literal can be joined to it.
constexpr const char* kTitle = "##TITLE= XMASS Parameter file\n";

struct ReadCase {
    const char* what;
    std::string acqus;
    std::string fid;
    int rc;
    std::string title; // of the message, empty for none
    std::string text;
};

// What a folder of acqus and fid reads as: result, message, and on success the record.
class BrukerFolderTest : public ::testing::Test {
protected:
    // Each call writes to a folder of its own, exp1, exp2 and so on, so files of an earlier call
    // cannot affect a later one. GoogleTest makes a new fixture object for each test, so the
    // numbering restarts.
    int read(const std::string& acqus, const std::string& fid, SpectrumRecord& record, RecordingSink& sink) {
        const fs::path dir = fs::path(folder / ("exp" + std::to_string(++made_)));
        fixture::writeBrukerFolder(dir, acqus, fid);
        return readBrukerData(dir.string(), record, sink);
    }
    fixture::ScratchFolder folder;

private:
    int made_ = 0;
};

TEST_F(BrukerFolderTest, FoldersReadOrAreRefusedWithTheirMessage) {
    // Eight bytes, two samples of four: a ##$TD= of 2 just fits and 3 is one too many.
    const std::string twoSamples = fixture::little32(258) + fixture::little32(-7);
    // Strings with zero bytes are given their length, as the constructor would otherwise stop at
    // the first one. In the case with keys after END, a count of 5 would overrun the two samples
    // and Calmet 1 would be refused, so success shows that neither was used. The huge count asks
    // for 8000000000 bytes against 8.
    const std::vector<ReadCase> cases = {
        {"UXNMR title after empty lines", "\n\r\n##TITLE= UXNMR Parameter file\n##$TD= 2\n##END=\n",
         twoSamples, 0, "", ""},
        {"lower-case key and key after other text",
         std::string(kTitle) + "##$td= 2\nsome text ##$SW_h= 2500.5\n##END=\n", twoSamples, 0, "", ""},
        {"BYTORDA 1 reads big-endian", std::string(kTitle) + "##$BYTORDA= 1\n##$TD= 1\n##END=\n",
         std::string("\x00\x00\x01\x02", 4), 0, "", ""},
        {"BYTORDA 0 reads little-endian", std::string(kTitle) + "##$BYTORDA= 0\n##$TD= 1\n##END=\n",
         std::string("\x02\x01\x00\x00", 4), 0, "", ""},
        {"Calmet 0 accepted", std::string(kTitle) + "##$Calmet= 0\n##$TD= 2\n##END=\n", twoSamples, 0, "",
         ""},
        {"Calmet 1 refused", std::string(kTitle) + "##$TD= 2\n##$Calmet= 1\n##END=\n", twoSamples, -1,
         "Data Error", "Can not convert calibration!\n Please use 2 point linear calibration."},
        {"keys after END ignored", std::string(kTitle) + "##$TD= 2\n##END=\n##$TD= 5\n##$Calmet= 1\n",
         twoSamples, 0, "", ""},
        {"no title", "##TITLE= Something else\n##$TD= 2\n##END=\n", twoSamples, -1,
         "Error Opening Bruker Data File", "Not Valid BRUKER Data File Format."},
        {"title with two blanks", "##TITLE=  XMASS Parameter file\n##$TD= 2\n##END=\n", twoSamples, -1,
         "Error Opening Bruker Data File", "Not Valid BRUKER Data File Format."},
        {"no END line", std::string(kTitle) + "##$TD= 2\n", twoSamples, -1, "File Input Error",
         "No Data Marker Found"},
        {"no TD", std::string(kTitle) + "##$SW_h= 10\n##END=\n", twoSamples, -1, "File Input Error",
         "No Data Count Specified"},
        {"negative TD", std::string(kTitle) + "##$TD= -4\n##END=\n", twoSamples, -1, "File Input Error",
         "No Data Count Specified"},
        {"short fid", std::string(kTitle) + "##$TD= 3\n##END=\n", twoSamples, -1,
         "Error Opening Bruker Data File", "Data File (fid) holds fewer points than ##$TD= gives."},
        {"huge TD against a small fid", std::string(kTitle) + "##$TD= 2000000000\n##END=\n", twoSamples, -1,
         "Error Opening Bruker Data File", "Data File (fid) holds fewer points than ##$TD= gives."},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new record and sink for each case, so the message count below belongs to this case
        // alone.
        SpectrumRecord record;
        RecordingSink sink;
        ASSERT_EQ(read(c.acqus, c.fid, record, sink), c.rc);
        if (c.title.empty()) {
            EXPECT_TRUE(sink.messages.empty());
        } else {
            ASSERT_EQ(sink.messages.size(), 1u);
            EXPECT_EQ(sink.messages[0].title, c.title);
            EXPECT_EQ(sink.messages[0].text, c.text);
        }
    }
}

TEST_F(BrukerFolderTest, ValuesTakenFromTheFolder) {
    SpectrumRecord record;
    RecordingSink sink;
    // 258 is 0x0102, so a wrong byte order shows: these four bytes taken as little-endian would
    // give 33619968.
    ASSERT_EQ(read(std::string(kTitle) + "##$BYTORDA= 1\n##$TD= 1\n##END=\n",
                   std::string("\x00\x00\x01\x02", 4), record, sink),
              0);
    EXPECT_EQ(record.samples[0], 258.0f);
    ASSERT_EQ(read(std::string(kTitle) + "##$BYTORDA= 0\n##$TD= 1\n##END=\n",
                   std::string("\x02\x01\x00\x00", 4), record, sink),
              0);
    EXPECT_EQ(record.samples[0], 258.0f);

    // The lower-case key, the key in mid-line and the count after END are accepted in the table
    // above; here the values they leave in the record are checked.
    ASSERT_EQ(
        read(std::string(kTitle) + "##$td= 2\nx ##$SW_h= 2500.5\n##$ML1= 7.5\n##$ML2= -3\n##END=\n##$TD= 5\n",
             fixture::little32(1) + fixture::little32(-7), record, sink),
        0);
    EXPECT_EQ(record.pointCount, 2);
    EXPECT_EQ(record.samples[1], -7.0f);
    EXPECT_EQ(record.bandwidth, 2500.5);
    EXPECT_EQ(record.calA, 7.5);
    EXPECT_EQ(record.calB, -3.0);
    EXPECT_EQ(record.calType, kCalTwoTerm);
}

TEST_F(BrukerFolderTest, PointTwoThousandIsMassFiftyThousandByTheBrukerForm) {
    SpectrumRecord record;
    RecordingSink sink;
    // 1000000 Hz over 1000000 points is 1 Hz a point, so point 2000 stands for 2000 Hz and 1.0e8 /
    // 2000 = 50000, with ML2 at 0 adding nothing. The fid needs 4 bytes a point, hence 4000000.
    ASSERT_EQ(
        read(std::string(kTitle) + "##$ML1= 1.0e8\n##$ML2= 0\n##$SW_h= 1000000\n##$TD= 1000000\n##END=\n",
             std::string(4000000, '\0'), record, sink),
        0);
    record.fileType = kFileTypeBruker;
    EXPECT_DOUBLE_EQ(One_pt_tomass(2000.0, record), 50000.0);
}

TEST_F(BrukerFolderTest, MissingAcqusOrFid) {
    SpectrumRecord record;
    RecordingSink sink;
    EXPECT_EQ(readBrukerData((folder / "nothing"), record, sink), -1);
    EXPECT_EQ(sink.messages.back().text, "Parameter File (acqus) not found.");
    fs::create_directories(folder / "nofid");
    // A valid acqus, so that the refusal can only come from the fid.
    fixture::writeBytes((fs::path(folder / "nofid") / "acqus").string(),
                        std::string(kTitle) + "##$TD= 2\n##END=\n");
    EXPECT_EQ(readBrukerData((folder / "nofid"), record, sink), -1);
    EXPECT_EQ(sink.messages.back().title, "Error Opening Bruker Data File");
    EXPECT_EQ(sink.messages.back().text, "Data File (fid) not found.");
}

TEST_F(BrukerFolderTest, XmassTreeWrittenFromARecordReadsBack) {
    SpectrumRecord source;
    Set_Default_Parameters(source);
    source.pointCount = 4;
    source.bandwidth = 250000.0;
    source.samples = sig::FloatArray::copyOf(std::vector<float>{1.0f, -0.5f, 0.25f, 4096.0f});
    RecordingSink sink;
    const std::string dat = (folder / "run.dat");
    ASSERT_EQ(storeDataXmass(dat, source, sink), 0);
    EXPECT_TRUE(sink.messages.empty());
    // run.dat names the tree: the extension is dropped and the experiment goes to run/1.
    const fs::path tree = fs::path(folder / "run");
    for (const char* file : {"1/acqu", "1/acqus", "1/fid", "1/SPTYPE", "1/pdata/1/proc", "1/pdata/1/procs"})
        EXPECT_TRUE(fs::exists(tree / file)) << file;
    EXPECT_EQ(fixture::readBytes((tree / "1/SPTYPE").string()), "icr\n");
    const std::string acqus = fixture::readBytes((tree / "1/acqus").string());
    EXPECT_EQ(acqus.rfind("##TITLE= XMASS Parameter file\n##JCAMPDX= 5.0\n", 0), 0u);
    // The two parameter files differ in number format: acqus has 0 where acqu has 0.000000.
    EXPECT_NE(acqus.find("##$VD= 0 \n"), std::string::npos);
    EXPECT_NE(fixture::readBytes((tree / "1/acqu").string()).find("##$VD= 0.000000 \n"), std::string::npos);
    EXPECT_NE(fixture::readBytes((tree / "1/pdata/1/procs").string()).find("##$SI= 4 \n"), std::string::npos);

    SpectrumRecord back;
    ASSERT_EQ(readBrukerData((tree / "1").string(), back, sink), 0);
    EXPECT_EQ(back.pointCount, 4);
    EXPECT_EQ(back.bandwidth, 250000.0);
    // The samples come back multiplied by 524288, which is 2^19; powers of two keep the comparison
    // exact. 4096 * 2^19 is 2^31, one above the largest 32-bit integer, so it is held at
    // 2147483647, which as a float rounds to 2^31 again.
    EXPECT_EQ(back.samples[0], 524288.0f);
    EXPECT_EQ(back.samples[1], -262144.0f);
    EXPECT_EQ(back.samples[2], 131072.0f);
    EXPECT_EQ(back.samples[3], 4096.0f * 524288.0f);
}

TEST_F(BrukerFolderTest, SamplesBeyondTheIntegerRangeAreHeldAtItsEnds) {
    SpectrumRecord source;
    Set_Default_Parameters(source);
    source.pointCount = 2;
    source.samples = sig::FloatArray::copyOf(std::vector<float>{1.0e6f, -1.0e6f});
    RecordingSink sink;
    ASSERT_EQ(storeDataXmass((folder / "big.dat"), source, sink), 0);
    SpectrumRecord back;
    ASSERT_EQ(readBrukerData((fs::path(folder / "big") / "1").string(), back, sink), 0);
    // The literal 2147483647.0f is itself rounded to 2147483648, so the value read back compares
    // equal. 1.0e6 * 524288 is about 5.2e11, far outside the 32-bit range.
    EXPECT_EQ(back.samples[0], 2147483647.0f);
    EXPECT_EQ(back.samples[1], -2147483648.0f);
}

TEST_F(BrukerFolderTest, SecondReaderTakesTheCountFromTheRecord) {
    const fs::path dir = fs::path(folder / "only-fid");
    // With an empty acqus there is no ##$TD= to go by. The fid has three samples: two asked for
    // give two, and four are refused.
    fixture::writeBrukerFolder(dir, "", fixture::little32(5) + fixture::little32(-6) + fixture::little32(7));
    SpectrumRecord record;
    record.pointCount = 2;
    ASSERT_EQ(Get_Bruker2_Data(dir.string(), 0, record), 0);
    ASSERT_EQ(record.samples.size(), 2u);
    EXPECT_EQ(record.samples[1], -6.0f);
    record.pointCount = 4;
    EXPECT_EQ(Get_Bruker2_Data(dir.string(), 0, record), -1);
}

// The flex folders of Debian's r-cran-readbrukerflexdata (fetched by the test set-up, not
// kept in the repository): `acqu` but no `acqus`, a title with two blanks, a time-of-flight
// calibration. They are not experiment folders of this reader.
// QV_FLEX_DATA names an unpacked copy; otherwise the build folder's copy is fetched once.
fs::path flexRoot() {
    if (const char* given = std::getenv("QV_FLEX_DATA"))
        return given;
    const fs::path root = QV_FLEX_DATA_DIR;
    if (!fs::exists(root)) {
        // The status is not looked at: after a failed fetch the caller finds no fid and skips its
        // test.
        int status = 0;
        os::runProgram({"sh", QV_FLEX_FETCH_SCRIPT, root.string()}, status);
    }
    return root;
}

TEST(BrukerFlexFolders, AreRefusedAndTheirFidReads) {
    const fs::path dir =
        flexRoot() / "usr/lib/R/site-library/readBrukerFlexData/Examples/2010_05_19_Gibb_C8_A1/0_A1/1/1SLin";
    if (!fs::exists(dir / "fid"))
        GTEST_SKIP() << "the flex example folders could not be fetched";

    SpectrumRecord record;
    RecordingSink sink;
    EXPECT_EQ(readBrukerData(dir.string(), record, sink), -1);
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_EQ(sink.messages[0].text, "Parameter File (acqus) not found.");

    // Their `acqu` taken as `acqus`.
    fixture::ScratchFolder folder;
    // The copy has an acqus, so the reader gets past the missing file and on to the title, which
    // it refuses.
    const fs::path copy = fs::path(folder / "flex");
    fs::create_directories(copy);
    fs::copy_file(dir / "acqu", copy / "acqus");
    fs::copy_file(dir / "fid", copy / "fid");
    EXPECT_EQ(readBrukerData(copy.string(), record, sink), -1);
    EXPECT_EQ(sink.messages.back().text, "Not Valid BRUKER Data File Format.");

    // 22431 samples of 4 bytes are the 89724 bytes checked below, so the count covers the whole
    // fid. The call reads the original folder, which has no acqus.
    record.pointCount = 22431;
    ASSERT_EQ(Get_Bruker2_Data(dir.string(), 0, record), 0);
    ASSERT_EQ(record.samples.size(), 22431u);
    EXPECT_EQ(record.samples[0], 11278.0f);
    EXPECT_EQ(record.samples[1], 11350.0f);
    EXPECT_EQ(record.samples[2], 10879.0f);
    EXPECT_EQ(record.samples[3], 10684.0f);
    EXPECT_EQ(fs::file_size(dir / "fid"), 89724u);
}

} // namespace
