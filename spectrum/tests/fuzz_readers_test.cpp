// Deterministic mutations of valid data files (bit flips, truncations, absurd numbers in
// header lines, dropped and repeated lines, stray bytes) fed to the readers. Every input
// must be read, or refused with a message to the sink; nothing may crash, read out of
// bounds or leave a record whose arrays disagree with its counts.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "spectrum/dat_reader.h"
#include "spectrum/freq_files.h"
#include "spectrum/report_sink.h"
#include "spectrum/tests/data_file_fixture.h"
#include "spectrum/zip_container.h"

namespace {

using fixture::bytesOf;
using fixture::datFile;

// Builds the seven files that the mutations start from, in differing header forms. The order
// matters: the test skips its checks for index 3, the SED file, and expects index 4 to be the one
// without a version. It also leaves source.dat and made.qfd in the folder, two of the five entries
// counted at the end of the test.
std::vector<std::string> validInputs(const fixture::ScratchFolder& folder) {
    std::vector<std::string> inputs;
    std::vector<std::int16_t> raw(64);
    // The largest value is 63 * 311 = 19593, so nothing wraps in int16.
    for (std::size_t i = 0; i < raw.size(); ++i)
        raw[i] = static_cast<std::int16_t>(i * 311);
    // Eight doubles, 64 raw bytes, four for each of the two regions the header declares. They
    // stand before the data marker, so mutations of the header part also meet binary bytes.
    const std::vector<double> regions = {1.0e8, 300000.0, -2.0e9, 200000.0,
                                         1.1e8, 200000.0, -2.1e9, 100000.0};
    inputs.push_back(
        "ORVEX Data File v4\r\nData Collected on today\r\nDate: 20240101\r\nexpcount: 4\r\n"
        "Phase Parameters:\r\nOptimized Sweep Rate:-12.5\r\nOptimized Constant:0.5\r\n"
        "Initial Constant:0.25\r\nDetection BW:400000\r\nComment :\r\nsome words\r\nEnd of Comment\r\n"
        "Walking Calibration Number of Terms = 2\r\nWalking Calibration Regions = 2\r\n" +
        bytesOf(regions) +
        "\r\nData Points: 64\r\nStorage Type: int\r\nVoltage Scale: 0.25\r\nBandwidth: 2000000\r\n"
        "lowfreq: 100000\r\nhifreq: 400000\r\nPhased_First=0.5\r\nData:\r\n" +
        bytesOf(raw));
    inputs.push_back(datFile("ORVEX Data File v3",
                             {"Data Points: 32", "Storage Type: float", "Phased_Zero=1.5",
                              "Phased_Datacount=32", "Detect Mode: 2", "DOMAIN=0"},
                             bytesOf(fixture::rampSamples(32))));
    inputs.push_back(datFile("ORVEX Data File v2.0",
                             {"Data Points: 16", "dbandwidth: 500000", "Source Coeff0: 1e8"},
                             bytesOf(fixture::rampSamples(16))));
    inputs.push_back(datFile("ORVEX Data File v3",
                             {"Data Points: 8", "Storage Type: double", "Collection Mode: SED"},
                             bytesOf(std::vector<double>(8, 0.5))));
    inputs.push_back(datFile("ORVEX Data File", {"Data Points: 8"}, bytesOf(fixture::rampSamples(8))));

    // Frequency files made by the writer: a zoom window with re-phase sections and a walking block.
    SpectrumRecord r;
    Set_Default_Parameters(r);
    r.domain = kDomainFrequency;
    r.pointCount = 2048;
    r.samples = sig::FloatArray::copyOf(fixture::rampSamples(2048));
    r.initialFrequency = 100000.0;
    r.finalFrequency = 300000.0;
    r.rephased = 1;
    r.rephaseSections = 2;
    // The sections 0 to 999 and 1000 to 2047 cover the 2048 points without gap or overlap. Starts,
    // ends and D terms must each hold as many entries as rephaseSections states.
    r.rephaseStarts = sig::IntArray::copyOf(std::vector<std::int32_t>{0, 1000});
    r.rephaseEnds = sig::IntArray::copyOf(std::vector<std::int32_t>{999, 2047});
    r.rephaseDTerms = sig::DoubleArray::copyOf(std::vector<double>{0.5, 0.25});
    r.walkRegionCount = 2;
    r.walkTerms = 2;
    r.walkRegions = sig::Array<WalkingCalRegion>::zeros(2);
    // The writer is given the path of a source file, so inputs[1] has to be on disk before the
    // call.
    fixture::writeBytes(folder / "source.dat", inputs[1]);
    writeQfdFile(r, folder / "made.qfd", folder / "source.dat", 1, ReaderSettings{}, 0);
    inputs.push_back(fixture::readBytes(folder / "made.qfd"));
    inputs.push_back("Trevalon Frequency Datafile v1.0\nGlobalParameters\nDatacount: 16\nTruncations: 1\n"
                     "Zerofills: 2\nScoreArray DataPoints as Int32: 2\nA Array as Real64:\n" +
                     bytesOf(std::vector<double>{1, 2}) + "\nData:\n" + bytesOf(fixture::rampSamples(16)));
    return inputs;
}

// Texts at or beyond the edges of the number types: the int32 limits, 2^32, which becomes 0 when
// cut to 32 bits, a value too large for 64 bits, and non-finite ones. The empty text leaves a
// field with no number at all.
const char* const kAbsurdNumbers[] = {
    "0",     "-1",  "-2147483648", "2147483647", "4294967296", "99999999999999999999",
    "1e308", "nan", "inf",         "0x7fffffff", "134217729",  "-0.5",
    ""};

// The header part: up to the first data marker, where numbers are worth replacing.
std::size_t headerEnd(const std::string& bytes) {
    const std::size_t at = bytes.find("Data:");
    return at == std::string::npos ? bytes.size() : at;
}

// Applies one of five equally likely kinds of damage to its own copy. The result can equal the
// input, for example when two flips hit the same bit or the header holds no digit.
std::string mutate(std::string bytes, std::mt19937& rng) {
    // Uniform over 0 to n - 1. Zero is handled apart because n - 1 would wrap to the largest
    // size_t.
    auto pick = [&](std::size_t n) {
        return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
    };
    switch (pick(5)) {
    case 0: { // bit flips
        const std::size_t flips = 1 + pick(8);
        // An earlier truncation may have left nothing, and pick(0) would then address the
        // terminator of an empty string.
        for (std::size_t i = 0; i < flips && !bytes.empty(); ++i) {
            bytes[pick(bytes.size())] ^= static_cast<char>(1 << pick(8));
        }
        break;
    }
    case 1: // truncation
        // The + 1 makes both ends possible: an empty file and the full length.
        bytes.resize(pick(bytes.size() + 1));
        break;
    case 2: { // an absurd number in place of a number of the header
        std::vector<std::size_t> starts;
        const std::size_t end = headerEnd(bytes);
        for (std::size_t i = 0; i < end; ++i) {
            const bool digit = bytes[i] >= '0' && bytes[i] <= '9';
            // Only the first digit of a run counts, so "2000000" is one candidate, while "12.5"
            // gives two, at the 1 and at the 5.
            if (digit && (i == 0 || !(bytes[i - 1] >= '0' && bytes[i - 1] <= '9')))
                starts.push_back(i);
        }
        if (starts.empty())
            break;
        const std::size_t at = starts[pick(starts.size())];
        std::size_t len = 0;
        // Dots belong to the number, so from the 1 "12.5" goes as a whole. A sign before it stays:
        // "-12.5" can become "--1".
        while (at + len < bytes.size() &&
               ((bytes[at + len] >= '0' && bytes[at + len] <= '9') || bytes[at + len] == '.')) {
            ++len;
        }
        bytes.replace(at, len, kAbsurdNumbers[pick(std::size(kAbsurdNumbers))]);
        break;
    }
    case 3: { // a header line dropped or repeated
        const std::size_t end = headerEnd(bytes);
        // The cut runs from one line end up to the next, taking the leading '\n' and leaving the
        // trailing one, so neighbouring lines stay separate: "a\nb\nc" becomes "a\nc" or
        // "a\nb\nb\nc". The first line of the file is never taken, but the marker line can be.
        const std::size_t from = bytes.find('\n', pick(end + 1));
        if (from == std::string::npos)
            break;
        const std::size_t to = bytes.find('\n', from + 1);
        if (to == std::string::npos)
            break;
        const std::string line = bytes.substr(from, to - from);
        if (pick(2) == 0) {
            bytes.erase(from, to - from);
        } else {
            bytes.insert(from, line);
        }
        break;
    }
    default: { // stray bytes
        const std::size_t n = 1 + pick(16);
        std::string stray;
        for (std::size_t i = 0; i < n; ++i)
            stray.push_back(static_cast<char>(pick(256)));
        bytes.insert(pick(bytes.size() + 1), stray);
        break;
    }
    }
    return bytes;
}

// The count is checked to be positive before it is cast to size_t, where a negative one would turn
// huge. A failed ASSERT leaves only this function, so the caller has to look for it.
void expectConsistent(const SpectrumRecord& r) {
    ASSERT_GT(r.pointCount, 0);
    ASSERT_LE(r.pointCount, kMaxPointCount);
    ASSERT_EQ(r.samples.size(), static_cast<std::size_t>(r.pointCount));
    ASSERT_LE(r.acquiredCount, r.pointCount);
    ASSERT_GE(r.walkRegionCount, 0);
    ASSERT_EQ(r.walkRegions.size(), static_cast<std::size_t>(r.walkRegionCount));
    if (r.domain == kDomainFrequencyFile) {
        // The zoom window must lie inside the points. The sum is formed in 64 bits, since two
        // large int32 values could overflow.
        ASSERT_GE(r.startIndex, 0);
        ASSERT_LE(static_cast<std::int64_t>(r.startIndex) + r.zoomCount, r.pointCount);
    }
}

TEST(FuzzReaders, MutatedFilesAreReadOrRefusedSafely) {
    fixture::ScratchFolder folder;
    ReaderSettings settings;
    // Unpacked copies go to the scratch folder, so the entry count at the end would reveal one
    // left behind.
    settings.tempFolder = folder.path();
    const std::vector<std::string> inputs = validInputs(folder);

    // Every valid input reads without a message (the SED file is refused by design); the
    // unversioned one leaves its detect mode to the caller.
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        fixture::writeBytes(folder / "valid.dat", inputs[i]);
        SpectrumRecord record;
        DataFileExtras extras;
        RecordingSink sink;
        const int rc = readOrvexData(folder / "valid.dat", record, settings, extras, sink);
        if (i == 3)
            continue;
        EXPECT_EQ(rc, 0) << "input " << i;
        EXPECT_TRUE(sink.messages.empty()) << "input " << i;
        EXPECT_EQ(extras.format == DataFileFormat::Unversioned, i == 4) << "input " << i;
    }

    // The fixed seed repeats the same mutations on each run with the same standard library. One
    // generator serves all rounds, so a failing round can only be reproduced by running those
    // before it.
    std::mt19937 rng(20240611);
    int read = 0;
    int refused = 0;
    constexpr int kRounds = 3000;
    for (int round = 0; round < kRounds; ++round) {
        // Seven inputs share no factor with the steps of 3, 10 and 20 used below, so every input
        // also gets its turn at double mutation, at packing and at a damaged container.
        const std::string& base = inputs[static_cast<std::size_t>(round) % inputs.size()];
        std::string bytes = mutate(base, rng);
        if (round % 3 == 0)
            bytes = mutate(bytes, rng);
        fixture::writeBytes(folder / "fuzz.dat", bytes);
        std::string path = folder / "fuzz.dat";
        // Now and then the input travels in a container, itself sometimes damaged.
        settings.zipEnabled = round % 10 == 0 ? 1 : 0;
        if (settings.zipEnabled != 0) {
            ASSERT_EQ(zip1(path, folder.path()), 0);
            path += ".Z";
            if (round % 20 == 0)
                fixture::writeBytes(path, mutate(fixture::readBytes(path), rng));
        }
        SpectrumRecord record;
        DataFileExtras extras;
        RecordingSink sink;
        const int rc = readOrvexData(path, record, settings, extras, sink);
        SCOPED_TRACE("round " + std::to_string(round));
        if (rc == 0) {
            ++read;
            expectConsistent(record);
        } else {
            ASSERT_EQ(rc, -1);
            ASSERT_FALSE(sink.messages.empty()) << "a refusal comes with its message";
            ++refused;
        }
        // Stops after a fatal failure inside expectConsistent, which would otherwise let the loop
        // go on.
        if (::testing::Test::HasFatalFailure())
            return;
    }
    // More than 300 of the 3000 rounds must end each way; otherwise the mutations would be too
    // mild or too harsh to exercise both paths.
    EXPECT_GT(read, kRounds / 10);
    EXPECT_GT(refused, kRounds / 10);
    // source.dat, made.qfd, valid.dat, fuzz.dat, fuzz.dat.Z: no unpacked copy stays behind.
    EXPECT_EQ(folder.entryCount(), 5u);
}

} // namespace
