/*
 * Builds Odyssey files in memory, writes them to a scratch folder and checks what readOdysseyData
 * makes of them. The fixture's read helper handles plain files; the container tests call the
 * reader themselves after switching unpacking on. Results are judged by the return code, the
 * filled SpectrumRecord and the messages caught by a RecordingSink. Container tests also count the
 * folder's entries before and after, because the temporary copy is made there and has to be gone
 * again. The last test covers the byte-order helpers without any file.
 */
#include <gtest/gtest.h>

#include "spectrum/odyssey_file.h"
#include "spectrum/zip_container.h"

#include "spectrum/tests/vendor_file_fixture.h"

namespace {

namespace fs = std::filesystem;
using fixture::OdysseyFile;

// GoogleTest constructs a new fixture for each test, so a test may change settings without
// affecting the others.
class OdysseyFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings.zipEnabled = 0;
        settings.zipToolPath.clear();
        // Temporary copies land in the scratch folder, where entryCount can reveal one left
        // behind.
        settings.tempFolder = folder.path();
    }

    // Writes bytes as a file and reads it.
    int read(const std::string& bytes, SpectrumRecord& record, RecordingSink& sink) {
        // The name is the same on each call, so tests that loop over cases reuse one path.
        const std::string path = folder / "run.odyssey";
        fixture::writeBytes(path, bytes);
        return readOdysseyData(path, record, settings, sink);
    }

    fixture::ScratchFolder folder;
    ReaderSettings settings;
};

TEST_F(OdysseyFileTest, ReadsSamplesAndTheParameterTable) {
    OdysseyFile file;
    file.data = OdysseyFile::samples({1.0f, -2.5f, 3.25f});
    // The numbers are exactly representable in their stored types, so the checks below can compare
    // with EXPECT_EQ. The "Unused" entry sits between known ones to show that it disturbs neither
    // its neighbours nor the result.
    file.params = {fixture::odysseyFloat("Signal_Bandwidth", 2500000.0f),
                   fixture::odysseyDouble("Reference_Frequency", 12345.5),
                   fixture::odysseyDouble("Trap_Voltage", -1.25), fixture::odysseyInt("Unused", 99),
                   fixture::odysseyCalibration({10.0, 20.0, 30.0, 40.0, 50.0})};
    SpectrumRecord record;
    RecordingSink sink;
    ASSERT_EQ(read(file.build(), record, sink), 0);
    EXPECT_TRUE(sink.messages.empty());
    ASSERT_EQ(record.pointCount, 3);
    ASSERT_EQ(record.samples.size(), 3u);
    EXPECT_EQ(record.samples[0], 1.0f);
    EXPECT_EQ(record.samples[1], -2.5f);
    EXPECT_EQ(record.samples[2], 3.25f);
    EXPECT_EQ(record.bandwidth, 2500000.0);
    EXPECT_EQ(record.referenceFrequency, 12345.5);
    EXPECT_EQ(record.trapVoltage, -1.25);
    EXPECT_EQ(record.calA, 10.0);
    EXPECT_EQ(record.calB, 20.0);
    EXPECT_EQ(record.calC, 30.0);
    EXPECT_EQ(record.calD, 40.0);
    EXPECT_EQ(record.calE, 50.0);
    EXPECT_EQ(record.domain, kDomainTransient);
}

TEST_F(OdysseyFileTest, WithoutParametersTheDefaultsStay) {
    OdysseyFile file;
    file.data = OdysseyFile::samples({0.5f, 0.25f});
    SpectrumRecord record;
    // Both fields start away from their defaults, so the checks prove that the reader resets a
    // record that was used before.
    record.bandwidth = 7.0;
    record.calType = kCalThreeTerm;
    RecordingSink sink;
    ASSERT_EQ(read(file.build(), record, sink), 0);
    EXPECT_EQ(record.bandwidth, 1000000.0);
    EXPECT_EQ(record.calType, kCalTwoTerm);
    EXPECT_EQ(record.detectMode, 0);
    EXPECT_EQ(record.pointCount, 2);
}

TEST_F(OdysseyFileTest, DetectModeAndCalibrationTypeCodes) {
    struct Case {
        const char* name;
        std::int32_t value;
        std::int32_t detectMode;
        std::int32_t calType;
    };
    // Heterodyne_Flag selects detect mode 3 for the value 1 alone; 0 and 2 both give 0. Calib_Type
    // selects the three-term calibration for 3, while 1 and 2 give the two-term one.
    const Case cases[] = {
        {"Heterodyne_Flag", 1, 3, kCalTwoTerm}, {"Heterodyne_Flag", 0, 0, kCalTwoTerm},
        {"Heterodyne_Flag", 2, 0, kCalTwoTerm}, {"Calib_Type", 1, 0, kCalTwoTerm},
        {"Calib_Type", 3, 0, kCalThreeTerm},    {"Calib_Type", 2, 0, kCalTwoTerm},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.value));
        OdysseyFile file;
        file.data = OdysseyFile::samples({1.0f});
        file.params = {fixture::odysseyInt(c.name, c.value)};
        SpectrumRecord record;
        // No case expects 2, so a match shows that the reader has set the field.
        record.detectMode = 2;
        RecordingSink sink;
        ASSERT_EQ(read(file.build(), record, sink), 0);
        EXPECT_EQ(record.detectMode, c.detectMode);
        EXPECT_EQ(record.calType, c.calType);
    }
}

TEST_F(OdysseyFileTest, TransientLengthAndByteOrder) {
    OdysseyFile file;
    // The samples are big-endian: 3F 80 00 00 is 1.0 and 40 00 00 00 is 2.0. The explicit length 4
    // is needed because a plain C string would end at the first zero byte. The trailing "ab" is
    // half a sample and is dropped.
    file.data = std::string("\x3F\x80\x00\x00", 4) + std::string("\x40\x00\x00\x00", 4) + "ab";
    SpectrumRecord record;
    RecordingSink sink;
    ASSERT_EQ(read(file.build(), record, sink), 0);
    ASSERT_EQ(record.pointCount, 2); // 10 bytes: two whole samples
    EXPECT_EQ(record.samples[0], 1.0f);
    EXPECT_EQ(record.samples[1], 2.0f);
}

// Files whose header, entries or names do not fit the file are refused before anything is
// read past its end; so is a file without the signature in its exact case.
TEST_F(OdysseyFileTest, DamagedFilesAreRefused) {
    OdysseyFile good;
    good.data = OdysseyFile::samples({1.0f, 2.0f});
    good.params = {fixture::odysseyFloat("Signal_Bandwidth", 2.0f),
                   fixture::odysseyCalibration({1, 2, 3, 4, 5})};
    const std::string bytes = good.build();
    // The sum is 100, where the entry table starts. Entries are 16 bytes apart, so entries + 4 =
    // 104 is the first entry's name offset and entries + 16 + 8 = 124 is the second entry's block
    // offset.
    const std::size_t entries = 64 + 26 + 2 + 8; // header, section 1, section 2, data

    struct Case {
        const char* what;
        std::string bytes;
    };
    std::vector<Case> cases;
    // Each damaged file differs from the good one in one respect, so a refusal can be traced to
    // that change.
    OdysseyFile lower = good;
    lower.signature = "odyssey instrument control script";
    cases.push_back({"lower-case signature", lower.build()});
    cases.push_back({"shorter than the header", bytes.substr(0, 40)});
    cases.push_back({"truncated in the names", bytes.substr(0, bytes.size() - 50)});
    cases.push_back({"truncated in the calibration block", bytes.substr(0, bytes.size() - 8)});
    std::string longData = bytes;
    // The length is 2147483632 and the data starts at byte 92. Their sum exceeds 2147483647, so a
    // bounds check done in signed 32-bit arithmetic would overflow.
    fixture::putBig32(longData, 16, 0x7ffffff0u);
    cases.push_back({"transient length past the end", longData});
    std::string manyEntries = bytes;
    fixture::putBig32(manyEntries, 32, 1000000u);
    cases.push_back({"entry count past the end", manyEntries});
    std::string longName = bytes;
    // One more than the longest name length allowed, to pin the limit itself.
    fixture::putBig32(longName, 44, 257u);
    cases.push_back({"name length above 256", longName});
    std::string farName = bytes;
    fixture::putBig32(farName, entries + 4, 0x00ffffffu);
    cases.push_back({"name offset past the end", farName});
    std::string farBlock = bytes;
    fixture::putBig32(farBlock, entries + 16 + 8, 0x00ffffffu);
    cases.push_back({"block offset past the end", farBlock});
    std::string hugeSection = bytes;
    // Added to the 64-byte header in unsigned 32-bit arithmetic, this length would wrap round to
    // 63 and seem to fit.
    fixture::putBig32(hugeSection, 8, 0xffffffffu);
    cases.push_back({"script length past the end", hugeSection});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SpectrumRecord record;
        RecordingSink sink;
        // ASSERT ends the whole test at the first case that fails; SCOPED_TRACE names that case.
        ASSERT_EQ(read(c.bytes, record, sink), -1);
        ASSERT_EQ(sink.messages.size(), 1u);
        EXPECT_EQ(sink.messages[0].title, "Open Odyssey File Error");
        EXPECT_EQ(sink.messages[0].text, "This is NOT an Odyssey Data File");
        EXPECT_EQ(record.samples.size(), 0u);
    }
}

TEST_F(OdysseyFileTest, MissingFileIsReported) {
    SpectrumRecord record;
    RecordingSink sink;
    EXPECT_EQ(readOdysseyData(folder / "absent.odyssey", record, settings, sink), -1);
    ASSERT_EQ(sink.messages.size(), 1u);
    // A missing file has its own title and text, distinct from those of a file that exists but is
    // refused.
    EXPECT_EQ(sink.messages[0].title, "Error");
    EXPECT_EQ(sink.messages[0].text, "Can not find the file!");
}

TEST_F(OdysseyFileTest, ContainerIsUnpackedIntoATemporaryCopyThatGoes) {
    OdysseyFile file;
    file.data = OdysseyFile::samples({4.0f});
    const std::string path = folder / "scan.odyssey";
    fixture::writeBytes(path, file.build());
    ASSERT_EQ(zip1(path, folder.path()), 0);
    // With the plain file gone, the sample can come from the container alone.
    std::filesystem::remove(path);
    settings.zipEnabled = 1;
    // Counted after the removal, so an equal count later means that the unpacked copy was deleted.
    const std::size_t before = folder.entryCount();
    SpectrumRecord record;
    RecordingSink sink;
    ASSERT_EQ(readOdysseyData(path + ".Z", record, settings, sink), 0);
    EXPECT_EQ(record.samples[0], 4.0f);
    EXPECT_EQ(folder.entryCount(), before);

    // A damaged container with no archiver to fall back on.
    fixture::writeBytes(folder / "bad.Z", "not a zip");
    SpectrumRecord untouched;
    // Unpacking fails before the record is reset to defaults, so this value has to survive.
    untouched.bandwidth = 5.0;
    EXPECT_EQ(readOdysseyData(folder / "bad.Z", untouched, settings, sink), -1);
    // The sink is shared with the first read, so the latest message is the one to check.
    EXPECT_EQ(sink.messages.back().text, "Cannot unzip file!");
    EXPECT_EQ(untouched.bandwidth, 5.0);
    // The one extra entry is bad.Z itself; the failed attempt leaves nothing behind.
    EXPECT_EQ(folder.entryCount(), before + 1);
}

// A container minizip cannot open goes to the external archiver, started with its
// arguments ("-min", "-e", archive, folder); what it unpacks is read and removed.
TEST_F(OdysseyFileTest, ArchiverUnpacksWhatMinizipCannot) {
    OdysseyFile file;
    file.data = OdysseyFile::samples({6.0f, 7.0f});
    fixture::writeBytes(folder / "payload", file.build());
    const std::string archiver = folder / "archiver.sh";
    // Records its arguments and puts the payload into the folder under the archive's name
    // less ".Z".
    fixture::writeBytes(archiver, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + std::string(folder / "args") +
                                      "\"\nname=$(basename \"$3\" .Z)\ncp \"" +
                                      std::string(folder / "payload") + "\" \"$4/$name\"\n");
    // The script has to be executable before the reader can start it.
    fs::permissions(archiver, fs::perms::owner_all);
    // The space in the name shows that the path arrives as one argument. If it were split, "$3"
    // would end at "scan" and "$4" would no longer be the folder.
    const std::string archive = folder / "scan two.Z";
    fixture::writeBytes(archive, "not a zip archive");
    settings.zipEnabled = 1;
    settings.zipToolPath = archiver;
    // Payload, script and archive already exist here. The run adds the argument record, and the
    // unpacked "scan two" must be removed again.
    const std::size_t before = folder.entryCount();
    SpectrumRecord record;
    RecordingSink sink;
    ASSERT_EQ(readOdysseyData(archive, record, settings, sink), 0);
    EXPECT_TRUE(sink.messages.empty());
    ASSERT_EQ(record.pointCount, 2);
    EXPECT_EQ(record.samples[1], 7.0f);
    const std::string args = fixture::readBytes(folder / "args");
    // The script writes one argument per line, so the text in front of the archive path is exactly
    // the two switches.
    EXPECT_EQ(args.substr(0, args.find(archive)), "-min\n-e\n");
    EXPECT_NE(args.find(archive + "\n" + folder.path()), std::string::npos);
    EXPECT_EQ(folder.entryCount(), before + 1) << "only the argument record is new";
}

TEST(OdysseyByteOrder, FlipHelpers) {
    const double value = 1234.5;
    unsigned char bytes[8];
    std::memcpy(bytes, &value, 8);
    unsigned char swapped[8];
    // Exchanges the two 4-byte halves and keeps the byte order inside each. 1234.5 has the halves
    // 40934A00 and 00000000, which differ, so the exchange is visible.
    Unflip_double(bytes, swapped);
    EXPECT_EQ(std::memcmp(swapped, bytes + 4, 4), 0);
    EXPECT_EQ(std::memcmp(swapped + 4, bytes, 4), 0);
    EXPECT_EQ(Flip_double(swapped), value);

    std::uint32_t words[2] = {0x0000803Fu, 0x11223344u};
    // The count limits the work: word 0 is reversed to 3F800000 while word 1 stays. The second
    // call, with count 2, reaches word 1 as well.
    Flip_float(words, 1);
    EXPECT_EQ(words[0], 0x3F800000u);
    EXPECT_EQ(words[1], 0x11223344u);
    Flip_float(words, 2);
    EXPECT_EQ(words[1], 0x44332211u);
}

} // namespace
