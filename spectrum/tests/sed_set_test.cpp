// Reading SED sets into the slot table: where the values of each signal go, the slots and
// the phasing state a set leaves, and where a set read stops.
#include "spectrum/sed_set.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "spectrum/dat_reader.h"
#include "spectrum/spectrum_state.h"
#include "spectrum/tests/data_file_fixture.h"

namespace {

using fixture::SedFile;
using fixture::sedSignal;
using fixture::SedStorage;

constexpr std::size_t kPoints = 64;

class SedSetRead : public ::testing::Test {
protected:
    // Reads the file into slot 0, made current as the open commands make it.
    int read(const SedFile& file, int into = 0) {
        fixture::writeBytes(path(), file.bytes());
        gCurrentSlot = into;
        return readOrvexData(path(), slot(into).spectrum, extras, sink);
    }
    int readDual(const SedFile& file) {
        fixture::writeBytes(path(), file.bytes());
        gCurrentSlot = 0;
        return readOrvexDataSed(path(), slot(0).spectrum, "SED Data:", extras, sink);
    }
    std::string path() const { return folder / "set.dat"; }
    static SpectrumSlot& slot(int i) { return gSpectrumSlots[static_cast<std::size_t>(i)]; }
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

    fixture::SpectrumDefaults defaults;
    fixture::ScratchFolder folder;
    DataFileExtras extras;
    RecordingSink sink;
};

struct StorageCase {
    SedStorage storage;
    double scale;
    int phasingMode;
};

class DualSetStorage : public SedSetRead, public ::testing::WithParamInterface<StorageCase> {};

// Each signal lands in its own slot; float64 values stay in the first record (the second
// block's in data64Second), and a float64 set is not left in phasing mode by the read's
// windows step, but the header's dual mode is 1 for every storage.
TEST_P(DualSetStorage, EachSignalFillsItsOwnSlot) {
    const StorageCase c = GetParam();
    SedFile f;
    f.storage = c.storage;
    f.voltageScale = c.scale;
    f.signals = {sedSignal(0, kPoints), sedSignal(1, kPoints)};
    slot(1).inUse = 1; // a window already open: the companion takes the next free slot
    ASSERT_EQ(read(f), 0);
    EXPECT_TRUE(sink.messages.empty()) << ::testing::PrintToString(texts());
    EXPECT_EQ(gPhaseSlot, 0);
    EXPECT_EQ(gPhaseCompanionSlot, 2);
    EXPECT_EQ(gCurrentSlot, 0);
    EXPECT_EQ(gPhasingMode, c.phasingMode);
    ASSERT_TRUE(extras.sedSet);
    EXPECT_EQ(extras.sedSet->count, 2);
    EXPECT_EQ(extras.sedSet->slots[1], 2);
    const SpectrumRecord& first = slot(0).spectrum;
    const SpectrumRecord& second = slot(2).spectrum;
    expectSamples(first, sedSignal(0, kPoints), c.scale);
    expectSamples(second, sedSignal(1, kPoints), c.scale);
    EXPECT_EQ(second.pointCount, static_cast<int>(kPoints));
    EXPECT_DOUBLE_EQ(second.calA, first.calA);
    EXPECT_DOUBLE_EQ(second.trapVoltage, 1.5);
    EXPECT_EQ(second.path, path());
    EXPECT_EQ(second.phased, 1);
    EXPECT_EQ(second.parentSlot, -1);
    EXPECT_EQ(slot(2).initialZoomPending, 1);
    EXPECT_EQ(slot(2).inUse, 0); // the window is opened by the caller
    EXPECT_TRUE(second.data64.empty());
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

TEST_F(SedSetRead, Version3ReadsSed2AsADualSet) {
    SedFile f;
    f.firstLine = "ORVEX Data File v3";
    f.collectionMode = "SED2";
    f.signals = {sedSignal(0, kPoints), sedSignal(1, kPoints), sedSignal(2, kPoints)};
    ASSERT_EQ(read(f), 0);
    ASSERT_TRUE(extras.sedSet);
    EXPECT_EQ(extras.sedSet->count, 2);
    EXPECT_EQ(gPhasingMode, 1);
    EXPECT_EQ(gPhaseCompanionSlot, 1);
    expectSamples(slot(1).spectrum, sedSignal(1, kPoints));
    EXPECT_TRUE(slot(2).spectrum.samples.empty());
}

TEST_F(SedSetRead, Version4Sed2FillsThreeSlotsAndKeepsTheLastFloat64Block) {
    SedFile f;
    f.collectionMode = "SED2";
    f.storage = SedStorage::Float64;
    f.signals = {sedSignal(0, kPoints), sedSignal(1, kPoints), sedSignal(2, kPoints)};
    ASSERT_EQ(read(f), 0);
    ASSERT_TRUE(extras.sedSet);
    EXPECT_EQ(extras.sedSet->count, 3);
    EXPECT_TRUE(extras.sedSet->triple);
    EXPECT_EQ(gPhasingMode, 0);
    EXPECT_EQ(slot(0).spectrum.phased, 0);
    EXPECT_EQ(gPhaseCompanionSlot, 1);
    expectSamples(slot(2).spectrum, sedSignal(2, kPoints));
    const SpectrumRecord& first = slot(0).spectrum;
    ASSERT_EQ(first.data64Second.size(), kPoints);
    EXPECT_DOUBLE_EQ(first.data64Second[7], sedSignal(2, kPoints)[7]);
    EXPECT_TRUE(slot(1).spectrum.data64.empty());
    EXPECT_TRUE(slot(2).spectrum.data64.empty());
}

// Where a set read stops: what was read stays, the slot claimed for the missing signal
// stays free, and the read itself succeeds.
struct StopCase {
    const char* name;
    std::string (*file)();
    int companion;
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
    gCurrentSlot = 0;
    ASSERT_EQ(readOrvexData(path(), slot(0).spectrum, extras, sink), 0);
    EXPECT_EQ(texts(), std::vector<std::string>{c.message});
    ASSERT_TRUE(extras.sedSet);
    EXPECT_EQ(extras.sedSet->count, c.companion < 0 ? 1 : 2);
    EXPECT_EQ(gPhaseSlot, 0);
    EXPECT_EQ(gPhaseCompanionSlot, c.companion);
    EXPECT_EQ(gCurrentSlot, 0);
    expectSamples(slot(0).spectrum, sedSignal(0, kPoints));
}

INSTANTIATE_TEST_SUITE_P(Stops, SetReadStops,
                         ::testing::Values(StopCase{"NoSecondMarker", noSecondMarker, -1,
                                                    "File Input Error / No Data Marker Found"},
                                           StopCase{"ShortSecondBlock", shortSecondBlock, -1,
                                                    std::string("File Input Error / ") + kTruncatedBlockText},
                                           StopCase{"NoThirdMarker", noThirdMarker, 1,
                                                    "File Input Error / No Data Marker Found"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SedSetRead, NoFreeSlotForTheSecondSignal) {
    for (int i = 0; i < kSpectrumSlotCount; ++i)
        slot(i).inUse = i == 31 ? 0 : 1;
    SedFile f;
    f.signals = {sedSignal(0, kPoints), sedSignal(1, kPoints)};
    ASSERT_EQ(read(f, 31), 0);
    EXPECT_EQ(texts(),
              std::vector<std::string>{"Warning / Too many files open, close some files and reload."});
    EXPECT_EQ(gPhaseSlot, 31);
    EXPECT_EQ(gPhaseCompanionSlot, -1);
    EXPECT_EQ(gCurrentSlot, 31);
}

// The Dual readers: the first signal behind "SED:", the second behind the next "Data:".
TEST_F(SedSetRead, DualReaderFindsTheFirstSignalBehindSed) {
    SedFile f;
    f.firstMarker = "SED:";
    f.secondMarker = "Data:";
    f.signals = {sedSignal(0, kPoints), sedSignal(1, kPoints)};
    ASSERT_EQ(readDual(f), 0);
    EXPECT_EQ(gPhasingMode, 1);
    EXPECT_EQ(gPhaseCompanionSlot, 1);
    expectSamples(slot(1).spectrum, sedSignal(1, kPoints));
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
    EXPECT_DOUBLE_EQ(slot(0).spectrum.optimizedConstant, 2.0);
    EXPECT_DOUBLE_EQ(slot(0).spectrum.zeroOrderPhase, 2.75);
    EXPECT_FALSE(extras.sedSet);
    EXPECT_EQ(gPhasingMode, 0);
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
        gPhasingMode = 1;
        ASSERT_EQ(readOrvexDataSed(path(), slot(0).spectrum, "SED Data:", extras, sink), 0);
        EXPECT_TRUE(sink.messages.empty());
        const SpectrumRecord& r = slot(0).spectrum;
        ASSERT_EQ(r.samples.size(), 4u);
        EXPECT_FLOAT_EQ(r.samples[3], 4.0f);
        EXPECT_EQ(r.domain, c.domain);
        EXPECT_EQ(r.calType, kCalTwoTerm);
        EXPECT_EQ(gPhasingMode, 0);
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
    std::string first;
    ASSERT_GT(Get_Next_Line(file.get(), first), 0);
    gPhasingMode = 1;
    gCurrentSlot = 0;
    ASSERT_EQ(
        readOrvexDataSedAs(std::move(file), slot(0).spectrum, DualReader::Version40SedData, extras, sink), 0);
    EXPECT_EQ(gPhasingMode, 0);
    EXPECT_EQ(slot(0).spectrum.phased, 0);
    EXPECT_DOUBLE_EQ(slot(0).spectrum.firstOrderPhase, 3.0);
    EXPECT_FALSE(extras.sedSet);
    expectSamples(slot(0).spectrum, sedSignal(0, kPoints));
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
