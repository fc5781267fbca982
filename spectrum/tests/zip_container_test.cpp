/*
 * Checks packing a file into a ".Z" archive, unpacking it, comparing the two, and the error code
 * of each refusal, with real files in a scratch folder. Archives are also written and listed
 * directly through minizip, so that the code under test is not judged only by its own output, and
 * some are altered byte by byte to look damaged. Several tests put a file with known content at
 * the output name first, to show that a failed call leaves it alone. The free space override and
 * the sync observer stay in force until they are reset, so the tests that set them also clear
 * them.
 */
#include "spectrum/zip_container.h"

#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/atomic_file.h"
#include "platform/os/folders.h"
#include "platform/os/testing.h"
#include "spectrum/tests/data_file_fixture.h"

#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using fixture::readBytes;
using fixture::writeBytes;

// Gives the same bytes for the same n, so a test can build the expected content again instead of
// keeping it. The values start 0, 138, 25 and repeat after 251 bytes, as 251 is a prime that does
// not divide 7919.
std::string sampleBytes(std::size_t n) {
    std::string bytes(n, '\0');
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<char>((i * 7919) % 251);
    return bytes;
}

struct EntryInfo {
    std::string name;
    unz_file_info64 info{};
};

// An archive that cannot be opened gives an empty list, just like one without entries, so callers
// should assert the size before they index the result.
std::vector<EntryInfo> entriesOf(const std::string& archive) {
    std::vector<EntryInfo> entries;
    unzFile zf = unzOpen64(archive.c_str());
    if (zf == nullptr)
        return entries;
    // The loop ends on any code other than UNZ_OK, which covers both the end of the list and an
    // error.
    for (int rc = unzGoToFirstFile(zf); rc == UNZ_OK; rc = unzGoToNextFile(zf)) {
        EntryInfo e;
        // Names in these tests must stay below 256 characters, so that the terminating zero fits.
        char name[256] = {};
        unzGetCurrentFileInfo64(zf, &e.info, name, sizeof(name), nullptr, 0, nullptr, 0);
        e.name = name;
        entries.push_back(e);
    }
    unzClose(zf);
    return entries;
}

// An archive written entry by entry (method 0 stores the bytes as they are).
void writeArchive(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries,
                  int method = Z_DEFLATED) {
    zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    // A failing ASSERT leaves only this helper, not the test that called it; it also requires the
    // helper to return void.
    ASSERT_NE(zf, nullptr);
    for (const auto& [name, bytes] : entries) {
        ASSERT_EQ(zipOpenNewFileInZip64(zf, name.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, method,
                                        method == 0 ? 0 : 9, 0),
                  ZIP_OK);
        zipWriteInFileInZip(zf, bytes.data(), static_cast<unsigned>(bytes.size()));
        zipCloseFileInZip(zf);
    }
    // Closing writes the central directory, without which the archive could not be opened again.
    zipClose(zf, nullptr);
}

TEST(ZipContainer, PacksOneDeflatedEntryNamedAfterTheFileAndUnpacksIt) {
    fixture::ScratchFolder folder;
    const std::string bytes = sampleBytes(10000);
    writeBytes(folder / "run7.dat", bytes);

    ASSERT_EQ(zip1(folder / "run7.dat", folder.path()), 0);
    const auto entries = entriesOf(folder / "run7.dat.Z");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "run7.dat");
    EXPECT_EQ(entries[0].info.compression_method, static_cast<uLong>(Z_DEFLATED));
    // The entry carries no file time.
    EXPECT_EQ(entries[0].info.dosDate, 0u);
    EXPECT_EQ(entries[0].info.uncompressed_size, bytes.size());
    EXPECT_EQ(verifyContainer(folder / "run7.dat.Z", folder / "run7.dat"), 0);

    // A destination with a trailing separator names the same archive, replacing it.
    writeBytes(folder / "run7.dat", "new content");
    ASSERT_EQ(zip1(folder / "run7.dat", folder.path() + "/"), 0);
    // Only run7.dat and its archive are there: the second pack replaced the first archive and left
    // no temporary file behind.
    EXPECT_EQ(folder.entryCount(), 2u);

    ASSERT_EQ(unzip1(folder / "run7.dat.Z", folder.path(), "out.dat"), 0);
    EXPECT_EQ(readBytes(folder / "out.dat"), "new content");
    // The comparison looks at content and not at names: out.dat matches although the entry is
    // called run7.dat.
    EXPECT_EQ(verifyContainer(folder / "run7.dat.Z", folder / "out.dat"), 0);
    writeBytes(folder / "other.dat", "other content");
    EXPECT_EQ(verifyContainer(folder / "run7.dat.Z", folder / "other.dat"), -1);
}

TEST(ZipContainer, UnpacksOnlyTheFirstEntry) {
    fixture::ScratchFolder folder;
    writeArchive(folder / "two.Z", {{"first.dat", "first bytes"}, {"second.dat", "second bytes"}});
    // The output takes the name given by the caller; the entry's own name is not used.
    ASSERT_EQ(unzip1(folder / "two.Z", folder.path(), "x"), 0);
    EXPECT_EQ(readBytes(folder / "x"), "first bytes");
    EXPECT_FALSE(fs::exists(folder / "second.dat"));
}

TEST(ZipContainer, DamagedEntryIsRefusedAndNoOutputIsLeft) {
    fixture::ScratchFolder folder;
    const std::string bytes = sampleBytes(3000);
    // Stored without compression, the payload appears unchanged in the archive, so one of its
    // bytes can be altered without upsetting a decompressor. Only the CRC can then show the
    // damage.
    writeArchive(folder / "stored.Z", {{"s.dat", bytes}}, 0);
    std::string archive = readBytes(folder / "stored.Z");
    // The pattern repeats only after 251 bytes, so the first match is the payload's byte 100.
    const std::size_t at = archive.find(bytes.substr(100, 32));
    ASSERT_NE(at, std::string::npos);
    // An XOR with a value other than zero changes the byte whatever it was.
    archive[at] = static_cast<char>(archive[at] ^ 0x5a);
    writeBytes(folder / "stored.Z", archive);
    writeBytes(folder / "out", "kept");

    // The CRC can be judged only after the last byte, so the failure appears when the entry is
    // closed. By then all the data have been unpacked, which is why they must not go straight into
    // the existing file.
    EXPECT_EQ(unzip1(folder / "stored.Z", folder.path(), "out"), kUnzipCloseFailed);
    EXPECT_EQ(readBytes(folder / "out"), "kept") << "a failed extraction replaces nothing";
}

TEST(ZipContainer, ErrorCodes) {
    fixture::ScratchFolder folder;
    writeBytes(folder / "a.dat", "abc");
    EXPECT_EQ(zip1("", folder.path()), kZipNoSource);
    EXPECT_EQ(zip1(folder / "a.dat", ""), kZipNoDestination);
    EXPECT_EQ(zip1(folder / "missing.dat", folder.path()), kZipSourceNotOpened);
    EXPECT_EQ(zip1(folder / "a.dat", folder / "no/such/folder"), kZipArchiveNotCreated);
    // A folder exists under its name and can even be opened on POSIX systems, yet it counts as a
    // source that cannot be opened.
    fs::create_directory(folder / "dir.dat");
    EXPECT_EQ(zip1(folder / "dir.dat", folder.path()), kZipSourceNotOpened);

    EXPECT_EQ(unzip1(folder / "missing.Z", folder.path(), "x"), kUnzipNotOpened);
    // minizip does not open an archive without entries at all.
    writeArchive(folder / "empty.Z", {});
    EXPECT_EQ(unzip1(folder / "empty.Z", folder.path(), "x"), kUnzipNotOpened);
    // This archive is valid, so the refusals below come from the output path alone.
    ASSERT_EQ(zip1(folder / "a.dat", folder.path()), 0);
    EXPECT_EQ(unzip1(folder / "a.dat.Z", folder / "no/such/folder", "x"), kUnzipOutputNotCreated);
    // The archive itself is never the output.
    EXPECT_EQ(unzip1(folder / "a.dat.Z", folder.path(), "a.dat.Z"), kUnzipOutputNotCreated);
    EXPECT_FALSE(fs::exists(folder / "x"));
}

// An archive is written only into a regular file: what is no regular file at its name (a FIFO
// standing for a device) is refused and stays, nothing is left beside it; through a link to an
// archive the archive is replaced, the link and its permissions kept.
TEST(ZipContainer, PacksOnlyIntoARegularFile) {
    fixture::ScratchFolder folder;
    const std::string source = folder / "a.dat";
    writeBytes(source, sampleBytes(3000));
    const std::string archive = folder / "a.dat.Z";
    for (const os::testing::WriteTarget& target : os::testing::kRefusedWriteTargets) {
        SCOPED_TRACE(target.name);
        ASSERT_TRUE(os::testing::makeWriteTarget(target.kind, archive));
        // Comparing the folder's names before and after the call also reveals a temporary file
        // left behind.
        const auto before = os::testing::entryNames(folder.path());
        EXPECT_EQ(zip1(source, folder.path()), kZipArchiveNotCreated);
        EXPECT_EQ(os::lastWriteFailureCause(), "Not a regular file");
        EXPECT_TRUE(os::testing::writeTargetKept(target.kind, archive));
        EXPECT_EQ(os::testing::entryNames(folder.path()), before);
        // Frees the archive's name for the next kind of target.
        os::testing::removeWriteTarget(archive);
    }
    // From here on the archive's name is a link to a regular file, where packing has to succeed.
    ASSERT_TRUE(os::testing::makeLinkToRegularFile(archive, "old archive"));
    ASSERT_EQ(zip1(source, folder.path()), 0);
    EXPECT_TRUE(os::testing::linkAndModeKept(archive));
    EXPECT_EQ(unzip1(archive, folder.path(), "back.dat"), 0);
    EXPECT_EQ(readBytes(folder / "back.dat"), sampleBytes(3000));
}

TEST(ZipContainer, AnEntryMustBeAsLongAsItDeclares) {
    // The library checks the CRC only when the data reach the declared size; an entry
    // that ends early is refused all the same, and replaces nothing.
    fixture::ScratchFolder folder;
    writeBytes(folder / "a.dat", sampleBytes(5000));
    ASSERT_EQ(zip1(folder / "a.dat", folder.path()), 0);
    std::string archive = readBytes(folder / "a.dat.Z");
    // The entry really holds 5000 bytes, so its data end 1000 bytes before the declared size.
    const std::uint32_t declared = 6000;
    // The size is stored twice, in the local header and in the central directory, and both are
    // changed because minizip compares them when it opens an entry. It lies 22 bytes into the
    // local header and 24 bytes into the central one. All four signature bytes are checked, so a
    // chance "PK" in the compressed data is passed over.
    for (std::size_t at = 0; (at = archive.find("PK", at)) != std::string::npos; at += 2) {
        const bool local = archive.compare(at, 4, "PK\x03\x04") == 0;
        const bool central = archive.compare(at, 4, "PK\x01\x02") == 0;
        if (local || central)
            std::memcpy(archive.data() + at + (local ? 22 : 24), &declared, 4);
    }
    writeBytes(folder / "long.Z", archive);
    writeBytes(folder / "out", "kept");
    EXPECT_EQ(unzip1(folder / "long.Z", folder.path(), "out"), kUnzipCloseFailed);
    EXPECT_EQ(readBytes(folder / "out"), "kept");

    // Declared beyond the largest data file, or beyond the destination's free space.
    EXPECT_EQ(unzip1(std::string(QV_TEST_DATA) + "/container_declares_3gib.dat.Z", folder.path(), "out"),
              kUnzipTooLarge);
    // The entry needs 5000 bytes: one byte less is refused, and exactly 5000 is enough.
    os::overrideFreeSpace(4999);
    EXPECT_EQ(unzip1(folder / "a.dat.Z", folder.path(), "out"), kUnzipNoSpace);
    os::overrideFreeSpace(5000);
    EXPECT_EQ(unzip1(folder / "a.dat.Z", folder.path(), "out"), 0);
    // Returns to the real free space; the override would otherwise reach into later tests.
    os::overrideFreeSpace(std::nullopt);
    EXPECT_EQ(readBytes(folder / "out"), sampleBytes(5000));
}

TEST(ZipContainer, PackingSyncsTheArchiveAndItsFolderBeforeTheFileGoes) {
    fixture::ScratchFolder folder;
    const std::string source = folder / "run.dat";
    writeBytes(source, sampleBytes(4000));
    struct Sync {
        std::string path;
        bool sourceThere;
        bool archiveThere;
    };
    std::vector<Sync> synced;
    // At each sync the observer notes which of the two files exists, which turns the order of the
    // steps into something the test can compare.
    os::setSyncObserverForTesting([&](const std::string& path) {
        synced.push_back({path, fs::exists(source), fs::exists(folder / "run.dat.Z")});
    });
    const int rc = packBeside(source);
    // Removed before the first assertion, since the observer refers to locals that are gone once a
    // failing ASSERT returns.
    os::setSyncObserverForTesting({});
    ASSERT_EQ(rc, 0);
    EXPECT_FALSE(fs::exists(source));
    // The archive's bytes under its temporary name, then the folder with the archive's
    // name in it, both while the packed file is still there; the removal is synced last.
    ASSERT_EQ(synced.size(), 3u);
    EXPECT_EQ(fs::path(synced[0].path).parent_path(), fs::path(folder.path()));
    // The archive gets its final name only after its bytes are synced, so that name never stands
    // for a half-written file.
    EXPECT_FALSE(synced[0].archiveThere);
    EXPECT_TRUE(synced[0].sourceThere);
    EXPECT_EQ(fs::path(synced[1].path), fs::path(folder.path()));
    EXPECT_TRUE(synced[1].archiveThere);
    EXPECT_TRUE(synced[1].sourceThere);
    // The source goes last, after both the archive and its name are on disk; a crash before that
    // still leaves the source.
    EXPECT_FALSE(synced[2].sourceThere);
}

TEST(ZipContainer, NamesAndTemporaryCopies) {
    // The ending counts in either case but needs its dot: "Z" alone is no container name, and
    // ".zip" is a different ending.
    EXPECT_TRUE(isContainerName("run.dat.Z"));
    EXPECT_TRUE(isContainerName("run.z"));
    EXPECT_FALSE(isContainerName("run.zip"));
    EXPECT_FALSE(isContainerName("Z"));
    // The folder comes from the second argument and only the file name from the first.
    EXPECT_EQ(containerPathFor("/d/run7.dat", "/e"), "/e/run7.dat.Z");

    fixture::ScratchFolder folder;
    ReaderSettings settings;
    settings.tempFolder = folder / "temp";
    fs::create_directory(settings.tempFolder);
    writeBytes(folder / "a.dat", "payload");
    ASSERT_EQ(zip1(folder / "a.dat", folder.path()), 0);
    {
        // The inner block ends the life of the copy, so that the check after it can show that
        // TempFile removed the file.
        os::TempFile copy;
        ASSERT_EQ(unpackToTemporary(folder / "a.dat.Z", settings, copy), 0);
        EXPECT_EQ(readBytes(copy.path()), "payload");
        EXPECT_EQ(fs::path(copy.path()).parent_path(), fs::path(settings.tempFolder));
    }
    EXPECT_TRUE(fs::is_empty(settings.tempFolder));
}

// An unpacked copy that a killed or crashed process left in TEMP goes before the next unpack;
// one of a running process stays.
TEST(ZipContainer, UnpackRemovesCopiesOfProcessesThatNoLongerRun) {
    fixture::ScratchFolder folder;
    ReaderSettings settings;
    settings.tempFolder = folder / "temp";
    fs::create_directory(settings.tempFolder);
    writeBytes(folder / "a.dat", "payload");
    ASSERT_EQ(zip1(folder / "a.dat", folder.path()), 0);
    // The child exits at once and serves only to supply a process number that belonged to a real
    // process and is no longer in use. It leaves with _exit, so that it does not run the exit
    // handlers inherited from the test program.
    const pid_t gone = fork();
    ASSERT_GE(gone, 0);
    if (gone == 0)
        _exit(0);
    // Until it is waited for, an ended child remains as a zombie and its number still counts as
    // existing.
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    // The name carries the number of the process that made the copy, and that number decides
    // whether the file is removed.
    const std::string left = settings.tempFolder + "/qv-unpacked-" + std::to_string(gone) + "-AbCdEf";
    // The parent process is certain to be another one than this test, and it normally runs for as
    // long as the test does.
    const std::string running = settings.tempFolder + "/qv-unpacked-" + std::to_string(getppid()) + "-AbCdEf";
    writeBytes(left, "a copy nobody removes");
    writeBytes(running, "a copy in use");
    os::TempFile copy;
    ASSERT_EQ(unpackToTemporary(folder / "a.dat.Z", settings, copy), 0);
    EXPECT_FALSE(fs::exists(left));
    EXPECT_TRUE(fs::exists(running));
    EXPECT_EQ(readBytes(copy.path()), "payload");
}

// Without a tool path nothing is run and the result is -1. Otherwise the tool's exit status
// decides: /bin/true gives 0 and /bin/false gives -1. Both ignore their arguments, so a.Z need not
// exist.
TEST(ZipContainer, ExternalArchiverRunsOnlyWhenSet) {
    ReaderSettings settings;
    EXPECT_EQ(unzipWithArchiver("a.Z", "/tmp", settings), -1);
    settings.zipToolPath = "/bin/true";
    EXPECT_EQ(unzipWithArchiver("a.Z", "/tmp", settings), 0);
    settings.zipToolPath = "/bin/false";
    EXPECT_EQ(unzipWithArchiver("a.Z", "/tmp", settings), -1);
}

} // namespace
