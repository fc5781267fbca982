// Damaged Odyssey files and Bruker folders: every one is read into a consistent record or
// refused with a message; nothing is read past the end of a file.
#include <gtest/gtest.h>

#include <random>

#include "spectrum/bruker_folder.h"
#include "spectrum/odyssey_file.h"

#include "spectrum/tests/vendor_file_fixture.h"

namespace {

// Damages raw bytes without regard to any header, since the inputs are binary or mixed. As the
// argument is a copy, the caller's valid bytes stay intact.
std::string damage(std::string bytes, std::mt19937& rng) {
    auto pick = [&](std::size_t n) {
        return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
    };
    switch (pick(4)) {
    case 0: // bit flips
        for (std::size_t i = 0, n = 1 + pick(8); i < n && !bytes.empty(); ++i)
            bytes[pick(bytes.size())] ^= static_cast<char>(1 << pick(8));
        break;
    case 1: // truncation
        bytes.resize(pick(bytes.size() + 1));
        break;
    case 2: { // a 32-bit word replaced by an extreme value
        // A word needs four bytes. With 10 bytes the offset is 0 to 6, and a word at 6 ends
        // exactly at the last byte.
        if (bytes.size() < 4)
            break;
        const std::uint32_t words[] = {0u, 1u, 0x7fffffffu, 0x80000000u, 0xffffffffu, 256u, 257u};
        fixture::putBig32(bytes, pick(bytes.size() - 3), words[pick(std::size(words))]);
        break;
    }
    default: { // stray bytes
        std::string stray;
        for (std::size_t i = 0, n = 1 + pick(16); i < n; ++i)
            stray.push_back(static_cast<char>(pick(256)));
        bytes.insert(pick(bytes.size() + 1), stray);
        break;
    }
    }
    return bytes;
}

// Zero points are accepted here, provided the sample array is empty too.
void expectConsistent(const SpectrumRecord& r) {
    ASSERT_GE(r.pointCount, 0);
    ASSERT_EQ(r.samples.size(), static_cast<std::size_t>(r.pointCount));
}

// Drives both tests: read stores the bytes where its reader expects them and returns the reader's
// result, 0 or -1. Each round starts again from valid, so damage never builds up over rounds;
// every third round is damaged twice.
template <typename Read> void fuzz(const std::string& valid, int rounds, std::uint32_t seed, Read read) {
    std::mt19937 rng(seed);
    int accepted = 0;
    int refused = 0;
    for (int round = 0; round < rounds; ++round) {
        std::string bytes = damage(valid, rng);
        if (round % 3 == 0)
            bytes = damage(bytes, rng);
        SpectrumRecord record;
        RecordingSink sink;
        const int rc = read(bytes, record, sink);
        SCOPED_TRACE("round " + std::to_string(round));
        if (rc == 0) {
            ++accepted;
            expectConsistent(record);
        } else {
            ASSERT_EQ(rc, -1);
            ASSERT_FALSE(sink.messages.empty());
            ++refused;
        }
        // An ASSERT that fails in expectConsistent returns only from there, so the loop has to end
        // itself.
        if (::testing::Test::HasFatalFailure())
            return;
    }
    // With 3000 rounds, more than 150 must be accepted and more than 150 refused, so that neither
    // path goes nearly untested.
    EXPECT_GT(accepted, rounds / 20);
    EXPECT_GT(refused, rounds / 20);
}

TEST(FuzzVendorReaders, DamagedOdysseyFiles) {
    fixture::ScratchFolder folder;
    const ReaderSettings settings; // ".Z" handling off
    fixture::OdysseyFile file;
    // The 64 samples are joined by parameters of float, int, double and calibration kind, so
    // damage can reach each of these encodings.
    file.data = fixture::OdysseyFile::samples(fixture::rampSamples(64));
    file.params = {fixture::odysseyFloat("Signal_Bandwidth", 2.0e6f), fixture::odysseyInt("Calib_Type", 3),
                   fixture::odysseyInt("Heterodyne_Flag", 1), fixture::odysseyDouble("Trap_Voltage", 1.5),
                   fixture::odysseyCalibration({1, 2, 3, 4, 5})};
    const std::string path = folder / "fuzz.odyssey";
    fuzz(file.build(), 3000, 20261217,
         [&](const std::string& bytes, SpectrumRecord& record, RecordingSink& sink) {
             fixture::writeBytes(path, bytes);
             return readOdysseyData(path, record, settings, sink);
         });
}

TEST(FuzzVendorReaders, DamagedBrukerFolders) {
    fixture::ScratchFolder folder;
    const std::string acqus = "##TITLE= XMASS Parameter file\n##$BYTORDA= 1 \n##$Calmet= 0 \n##$ML1= 1.0e8 \n"
                              "##$ML2= 12.5 \n##$SW_h= 1000000 \n##$TD= 32 \n##END=\n";
    std::string fid;
    // The 32 values match the TD line above. The first is -7, so a negative sample is included.
    for (int i = 0; i < 32; ++i)
        fid += fixture::big32(static_cast<std::uint32_t>(i * 1000 - 7));
    // The acqus text and the fid are damaged alternately; a separator keeps them apart.
    const std::string valid = acqus + '\x01' + fid;
    fuzz(valid, 3000, 7, [&](const std::string& bytes, SpectrumRecord& record, RecordingSink& sink) {
        // The acqus text holds no such byte, so the first one found in undamaged input is the
        // separator. Damage may move the cut: a stray '\x01' within the text sends the rest of the
        // text to the fid, and a truncation before the separator leaves the fid empty.
        const std::size_t cut = bytes.find('\x01');
        const std::string text = cut == std::string::npos ? bytes : bytes.substr(0, cut);
        const std::string data = cut == std::string::npos ? std::string() : bytes.substr(cut + 1);
        fixture::writeBrukerFolder(folder / "exp", text, data);
        return readBrukerData((folder / "exp"), record, sink);
    });
}

} // namespace
