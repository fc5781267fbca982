// Reading SED sets: where the values of each signal go, the room the caller gives for the
// further signals, the phasing mode a set reports, and where a set read stops.
#include "spectrum/sed_set.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "spectrum/dat_reader.h"
#include "spectrum/tests/data_file_fixture.h"

namespace {

using fixture::SedFile;
using fixture::sedSignal;
using fixture::SedStorage;

constexpr std::size_t kPoints = 64;

class SedSetRead : public ::testing::Test {
protected:
    // Reads the file with room for room further signals.
    int read(const SedFile& file, int room = kMaxSedSetRoom) {
        fixture::writeBytes(path(), file.bytes());
        return readOrvexData(path(), first, ReaderSettings{}, extras, sink, room);
    }
    int readDual(const SedFile& file) {
        fixture::writeBytes(path(), file.bytes());
        return readOrvexDataSed(path(), first, "SED Data:", ReaderSettings{}, extras, sink, kMaxSedSetRoom);
    }
    std::string path() const { return folder / "set.dat"; }
    // The samples of further signal k (1 the second, 2 the third) as a record holds them.
    SpectrumRecord further(int k) const {
        SpectrumRecord r;
        r.samples = extras.sedSet->furtherSamples[static_cast<std::size_t>(k - 1)];
        return r;
    }
    static void expectSamples(const SpectrumRecord& r, const std::vector<double>& v, double scale = 1.0) {
        ASSERT_EQ(r.samples.size(), v.size());
        for (std::size_t i = 0; i < v.size(); ++i)
            ASSERT_FLOAT_EQ(r.samples[i], static_cast<float>(v[i] * scale)) << i;
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> t;
        for (const auto& m : sink.messages)
            t.push_back(m.title + " / " + m.text);
        return t;
    }

    fixture::ScratchFolder folder;
    SpectrumRecord first;
    DataFileExtras extras;
    RecordingSink sink;
};

struct StorageCase {
    SedStorage storage;
    double scale;
    int phasingMode;
};

class DualSetStorage : public SedSetRead, public ::testing::WithParamInterface<StorageCase> {};

// Each further signal comes back with its own samples; float64 values stay in the first
// record (the second block's in data64Second), and the header's dual mode reports phasing
// mode 1 for every storage.
TEST_P(DualSetStorage, EachSignalIsReadIntoItsOwnSamples) {
    const StorageCase c = GetParam();
    SedFile f;
    f.storage = c.storage;
    f.voltageScale = c.scale;
    f.signals = {sedSignal(0, kPoints), sedSignal(1, kPoints)};
    ASSERT_EQ(read(f), 0);
    EXPECT_TRUE(sink.messages.empty()) << ::testing::PrintToString(texts());
    EXPECT_EQ(extras.phasingMode, c.phasingMode);
    EXPECT_EQ(first.phased, 1);
    ASSERT_TRUE(extras.sedSet);
    EXPECT_EQ(extras.sedSet->count, 2);
    EXPECT_FALSE(extras.sedSet->outOfRoom);
    EXPECT_EQ(extras.sedSet->slots[1], -1); // placed by the caller
    expectSamples(first, sedSignal(0, kPoints), c.scale);
    expectSamples(further(1), sedSignal(1, kPoints), c.scale);
    EXPECT_TRUE(extras.sedSet->furtherSamples[1].empty());
    if (c.storage == SedStorage::Float64) {
        ASSERT_EQ(first.data64.size(), kPoints);
        ASSERT_EQ(first.data64Second.size(), kPoints);
        EXPECT_DOUBLE_EQ(first.data64Second[5], sedSignal(1, kPoints)[5]);
    } else {
        EXPECT_TRUE(first.data64Second.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Storage, DualSetStorage,
                         ::testing::Values(StorageCase{SedStorage::Float32, 1.0, 1},
                                           StorageCase{SedStorage::Int16, 0.5, 1},
                                           StorageCase{SedStorage::Float64, 1.0, 1}));

// A further signal prepared for its window takes the header fields of the first and no phase.
TEST(SedSetSlot, PreparedRecordTakesTheFirstSignalsHeaderAndNoPhase) {
    SpectrumRecord first;
    first.pointCount = 64;
    first.calA = 1.25e8;
    first.trapVoltage = 1.5;
    first.path = "/data/set.dat";
    SpectrumRecord second;
    second.parentSlot = 4;
    second.zeroOrderPhase = 0.3;
    second.data64 = sig::DoubleArray::zeros(2);
    prepareSedSetRecord(second, first);
    EXPECT_EQ(second.pointCount, 64);
    EXPECT_DOUBLE_EQ(second.calA, first.calA);
    EXPECT_DOUBLE_EQ(second.trapVoltage, 1.5);
    EXPECT_EQ(second.path, first.path);
    EXPECT_EQ(second.phased, 1);
    EXPECT_EQ(second.parentSlot, -1);
    EXPECT_EQ(second.zeroOrderPhase, 0.0);
    EXPECT_TRUE(second.data64.empty());
}

TEST_F(SedSetRead, Version3ReadsSed2AsADualSet) {
    SedFile f;
    f.firstLine = "ORVEX Data File v3";
    f.collectionMode = "SED2";
    f.signals = {sedSignal(0, kPoints), sedSignal(1, kPoints), sedSignal(2, kPoints)};
    ASSERT_EQ(read(f), 0);
    ASSERT_TRUE(extras.sedSet);
    EXPECT_EQ(extras.sedSet->count, 2);
    EXPECT_EQ(extras.phasingMode, 1);
    expectSamples(further(1), sedSignal(1, kPoints));
    EXPECT_TRUE(extras.sedSet->furtherSamples[1].empty());
}

TEST_F(SedSetRead, Version4Sed2ReadsThreeSignalsAndKeepsTheLastFloat64Block) {
    SedFile f;
    f.collectionMode = "SED2";
    f.storage = SedStorage::Float64;
    f.signals = {sedSignal(0, kPoints), sedSignal(1, kPoints), sedSignal(2, kPoints)};
    ASSERT_EQ(read(f), 0);
    ASSERT_TRUE(extras.sedSet);
    EXPECT_EQ(extras.sedSet->count, 3);
    EXPECT_TRUE(extras.sedSet->triple);
    EXPECT_EQ(extras.phasingMode, 0);
    EXPECT_EQ(first.phased, 0);
    expectSamples(further(1), sedSignal(1, kPoints));
    expectSamples(further(2), sedSignal(2, kPoints));
    ASSERT_EQ(first.data64Second.size(), kPoints);
    EXPECT_DOUBLE_EQ(first.data64Second[7], sedSignal(2, kPoints)[7]);
}

// Where a set read stops: what was read stays, and the read itself succeeds.
struct StopCase {
    const char* name;
    std::string (*file)();
    int count;
    std::string message;
};

std::string noSecondMarker() {
    SedFile f;
    f.signals = {sedSignal(0, kPoints), sedSignal(1, kPoints)};
    f.secondMarker = "Other:";
    return f.bytes();
}
std::string shortSecondBlock() {
    SedFile f;
    f.signals = {sedSignal(0, kPoints), sedSignal(1, kPoints)};
    std::string bytes = f.bytes();
    return bytes.substr(0, bytes.size() - 8);
}
std::string noThirdMarker() {
    SedFile f;
    f.collectionMode = "SED2";
    f.signals = {sedSignal(0, kPoints), sedSignal(1, kPoints), sedSignal(2, kPoints)};
    f.thirdMarker = "Other:";
    return f.bytes();
}

class SetReadStops : public SedSetRead, public ::testing::WithParamInterface<StopCase> {};

TEST_P(SetReadStops, KeepsWhatWasRead) {
    const StopCase c = GetParam();
    fixture::writeBytes(path(), c.file());
    ASSERT_EQ(readOrvexData(path(), first, ReaderSettings{}, extras, sink, kMaxSedSetRoom), 0);
    EXPECT_EQ(texts(), std::vector<std::string>{c.message});
    ASSERT_TRUE(extras.sedSet);
    EXPECT_EQ(extras.sedSet->count, c.count);
    EXPECT_FALSE(extras.sedSet->outOfRoom);
    expectSamples(first, sedSignal(0, kPoints));
}

INSTANTIATE_TEST_SUITE_P(Stops, SetReadStops,
                         ::testing::Values(StopCase{"NoSecondMarker", noSecondMarker, 1,
                                                    "File Input Error / No Data Marker Found"},
                                           StopCase{"ShortSecondBlock", shortSecondBlock, 1,
                                                    std::string("File Input Error / ") + kTruncatedBlockText},
                                           StopCase{"NoThirdMarker", noThirdMarker, 2,
                                                    "File Input Error / No Data Marker Found"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The room the caller gives: a signal past it stops the read without a message (the caller
// refuses it), and a record of no window keeps the first signal alone.
TEST_F(SedSetRead, FurtherSignalsBeyondTheRoomAreNotRead) {
    SedFile f;
    f.collectionMode = "SED2";
    f.signals = {sedSignal(0, kPoints), sedSignal(1, kPoints), sedSignal(2, kPoints)};
    const struct {
        int room;
        int count;
        bool outOfRoom;
    } cases[] = {{0, 1, true}, {1, 2, true}, {2, 3, false}, {kNoSedSetRoom, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.room);
        ASSERT_EQ(read(f, c.room), 0);
        EXPECT_TRUE(sink.messages.empty()) << ::testing::PrintToString(texts());
        ASSERT_TRUE(extras.sedSet);
        EXPECT_EQ(extras.sedSet->count, c.count);
        EXPECT_EQ(extras.sedSet->outOfRoom, c.outOfRoom);
        expectSamples(first, sedSignal(0, kPoints));
    }
}

// The Dual readers: the first signal behind "SED:", the second behind the next "Data:".
TEST_F(SedSetRead, DualReaderFindsTheFirstSignalBehindSed) {
    SedFile f;
    f.firstMarker = "SED:";
    f.secondMarker = "Data:";
    f.signals = {sedSignal(0, kPoints), sedSignal(1, kPoints)};
    ASSERT_EQ(readDual(f), 0);
    EXPECT_EQ(extras.phasingMode, 1);
    ASSERT_TRUE(extras.sedSet);
    EXPECT_EQ(extras.sedSet->count, 2);
    expectSamples(further(1), sedSignal(1, kPoints));
}

TEST_F(SedSetRead, DualReaderRefusesAFileWithoutSedMarker) {
    SedFile f;
    f.collectionMode = "normal";
    f.signals = {sedSignal(0, kPoints)};
    EXPECT_EQ(readDual(f), -1);
    EXPECT_EQ(texts(), std::vector<std::string>{"File Input Error / No Data Marker Found"});
    EXPECT_FALSE(extras.sedSet);
}

TEST_F(SedSetRead, Version30DualReaderKeepsTheWholePartOfTheOptimizedConstant) {
    SedFile f;
    f.firstLine = "ORVEX Data File v3";
    f.collectionMode = "none";
    f.firstMarker = "SED:";
    f.extraLines = {"Phase Parameters:", "Optimized Constant: 2.75"};
    f.signals = {sedSignal(0, kPoints)};
    ASSERT_EQ(readDual(f), 0);
    EXPECT_DOUBLE_EQ(first.optimizedConstant, 2.0);
    EXPECT_DOUBLE_EQ(first.zeroOrderPhase, 2.75);
    EXPECT_FALSE(extras.sedSet);
    EXPECT_EQ(extras.phasingMode, 0);
}

// The Dual readers that never read a set: one float32 block behind their own marker line
// (the frequency reader takes no zoom window: all four values are read).
TEST_F(SedSetRead, SingleBlockDualReaders) {
    struct Case {
        const char* name;
        const char* firstLine;
        std::vector<std::string> header;
        const char* marker;
        int domain;
    };
    const Case cases[] = {
        {"v2.0", "ORVEX Data File v2.0", {"Data Points: 4"}, "SED:", kDomainTransient},
        {"frequency",
         "Trevalon Frequency Datafile v1",
         {"Datatype: FREQUENCY_DOMAIN", "Datacount: 4", "Zoomcount: 2", "lowfreq: 5", "Aterm: 3"},
         "Data:",
         kDomainFrequencyFile},
        {"unversioned", "ORVEX Data File", {"Data Points: 4"}, "SED Data:", kDomainTransient},
    };
    const std::vector<float> values{1, 2, 3, 4};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixture::writeBytes(path(),
                            fixture::datFile(c.firstLine, c.header, fixture::bytesOf(values), c.marker));
        extras.phasingMode = 1;
        ASSERT_EQ(
            readOrvexDataSed(path(), first, "SED Data:", ReaderSettings{}, extras, sink, kMaxSedSetRoom), 0);
        EXPECT_TRUE(sink.messages.empty());
        const SpectrumRecord& r = first;
        ASSERT_EQ(r.samples.size(), 4u);
        EXPECT_FLOAT_EQ(r.samples[3], 4.0f);
        EXPECT_EQ(r.domain, c.domain);
        EXPECT_EQ(r.calType, kCalTwoTerm);
        EXPECT_EQ(extras.phasingMode, 0);
        EXPECT_FALSE(extras.sedSet);
    }
}

// The version 4 readers behind "SED Data:" never read a set and keep only the whole part
// of "Optimized Delay:".
TEST_F(SedSetRead, SedDataReaderReadsOneBlock) {
    SedFile f;
    f.firstMarker = "SED Data:";
    f.extraLines = {"Phase Parameters:", "Optimized Delay: 3.5"};
    f.signals = {sedSignal(0, kPoints)};
    fixture::writeBytes(path(), f.bytes());
    hdr::FileHandle file = hdr::openForReading(path());
    std::string firstLine;
    ASSERT_GT(Get_Next_Line(file.get(), firstLine), 0);
    extras.phasingMode = 1;
    ASSERT_EQ(readOrvexDataSedAs(std::move(file), first, DualReader::Version40SedData, extras, sink,
                                 kMaxSedSetRoom),
              0);
    EXPECT_EQ(extras.phasingMode, 0);
    EXPECT_EQ(first.phased, 0);
    EXPECT_DOUBLE_EQ(first.firstOrderPhase, 3.0);
    EXPECT_FALSE(extras.sedSet);
    expectSamples(first, sedSignal(0, kPoints));
}

// Writes a dual float32 SED file of 4096 points per signal to the path in
// QV_WRITE_DUAL_SED (for a look at it in the program); does nothing without it.
TEST(SedSampleFile, WritesDualFloat32FileOnRequest) {
    const char* target = std::getenv("QV_WRITE_DUAL_SED");
    if (!target || !*target)
        GTEST_SKIP() << "QV_WRITE_DUAL_SED not set";
    fixture::writeBytes(target, fixture::dualFloat32SedFile(4096));
    EXPECT_EQ(fixture::readBytes(target).size(), fixture::dualFloat32SedFile(4096).size());
}

} // namespace
