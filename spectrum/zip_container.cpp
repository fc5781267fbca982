#include "spectrum/zip_container.h"

#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/os/atomic_file.h"
#include "platform/os/folders.h"
#include "platform/os/launch.h"
#include "platform/os/paths.h"
#include "platform/os/regular_file.h"
#include "spectrum/data_file_common.h"

static_assert(kMaxUnpackedEntryBytes >= static_cast<std::uint64_t>(kMaxPointCount) * sizeof(double),
              "the largest data file the readers accept is unpacked");

namespace {

// Both directions move the data in pieces of this size; no file is held in memory whole.
constexpr std::size_t kChunk = 2048;

struct UnzCloser {
    void operator()(unzFile file) const noexcept { unzClose(file); }
};
using UnzHandle = std::unique_ptr<void, UnzCloser>;

struct FileCloser {
    void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

std::string folderOf(const std::string& path) {
    std::string folder = os::folderPart(path);
    return folder.empty() ? std::string(".") : folder;
}

} // namespace

std::string containerPathFor(const std::string& sourcePath, const std::string& destinationFolder) {
    return os::joinPath(destinationFolder, os::fileNamePart(sourcePath) + ".Z");
}

bool isContainerName(std::string_view path) {
    return path.size() >= 2 && path[path.size() - 2] == '.' && (path.back() == 'z' || path.back() == 'Z');
}

int zip1(const std::string& sourcePath, const std::string& destinationFolder) {
    if (sourcePath.empty())
        return kZipNoSource;
    if (destinationFolder.empty())
        return kZipNoDestination;
    FileHandle source(os::openRegularFile(sourcePath));
    if (!source)
        return kZipSourceNotOpened;

    const std::string name = os::fileNamePart(sourcePath);
    const std::string archivePath = containerPathFor(sourcePath, destinationFolder);
    // The archive is built by the atomic writer under a temporary name beside its final place
    // and put in place of an existing archive only when complete; what is no regular file
    // there is never replaced.
    os::AtomicFileWriter building;
    if (building.open(archivePath, sourcePath) != 0 || building.temporaryPath().empty())
        return kZipArchiveNotCreated;
    zipFile archive = zipOpen64(building.temporaryPath().c_str(), APPEND_STATUS_CREATE);
    if (archive == nullptr)
        return kZipArchiveNotCreated;

    std::error_code ec;
    const auto size = std::filesystem::file_size(sourcePath, ec);
    const int zip64 = (!ec && size >= 0xffffffffULL) ? 1 : 0;
    if (zipOpenNewFileInZip64(archive, name.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                              Z_BEST_COMPRESSION, zip64) != ZIP_OK) {
        zipClose(archive, nullptr);
        return kZipArchiveNotCreated;
    }
    std::array<char, kChunk> buffer{};
    for (;;) {
        const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), source.get());
        if (n == 0)
            break;
        if (zipWriteInFileInZip(archive, buffer.data(), static_cast<unsigned>(n)) != ZIP_OK) {
            zipCloseFileInZip(archive);
            zipClose(archive, nullptr);
            return kZipCloseFailed;
        }
    }
    const bool readFailed = std::ferror(source.get()) != 0;
    const int entryClosed = zipCloseFileInZip(archive);
    const int archiveClosed = zipClose(archive, nullptr);
    if (readFailed)
        return kZipSourceNotOpened;
    if (entryClosed != ZIP_OK || archiveClosed != ZIP_OK)
        return kZipCloseFailed;
    // The archive reaches the disk before its name does, and its name before the caller
    // may remove the packed file.
    if (os::syncFile(building.temporaryPath()) != 0)
        return kZipCloseFailed;
    return building.commit() == 0 ? 0 : kZipArchiveNotCreated;
}

namespace {

// What the central record of the archive's current entry declares.
struct EntryInfo {
    ZPOS64_T size = 0;           // unpacked bytes
    ZPOS64_T compressedSize = 0; // packed bytes
    uLong crc = 0;
    bool wideSizes = false; // the sizes came from the entry's zip64 field
};

std::uint64_t littleEndian(const unsigned char* bytes, int count) {
    std::uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

// The record's 32-bit size fields hold 0xFFFFFFFF when the true sizes are in the zip64
// extra field (id 1). This minizip reads that field only where `unsigned long` has 32
// bits, so on a 64-bit system it reports such an entry as 4 GiB long and then reads past
// the end of its data. The field is read here instead. False when the sizes are unknown.
bool readEntryInfo(unzFile archive, EntryInfo& entry) {
    unz_file_info64 info{};
    std::vector<unsigned char> extra(0xffff);
    if (unzGetCurrentFileInfo64(archive, &info, nullptr, 0, extra.data(), static_cast<uLong>(extra.size()),
                                nullptr, 0) != UNZ_OK)
        return false;
    constexpr ZPOS64_T kWide = 0xffffffffULL;
    entry.size = info.uncompressed_size;
    entry.compressedSize = info.compressed_size;
    entry.crc = info.crc;
    const bool wideSize = info.uncompressed_size == kWide;
    const bool wideCompressed = info.compressed_size == kWide;
    if (!wideSize && !wideCompressed)
        return true;
    const std::size_t length = std::min<std::size_t>(info.size_file_extra, extra.size());
    for (std::size_t at = 0; at + 4 <= length;) {
        const auto id = littleEndian(&extra[at], 2);
        const auto fieldLength = static_cast<std::size_t>(littleEndian(&extra[at + 2], 2));
        const std::size_t body = at + 4;
        if (body + fieldLength > length)
            return false;
        if (id == 1) {
            std::size_t p = body;
            if (wideSize) {
                if (p + 8 > body + fieldLength)
                    return false;
                entry.size = littleEndian(&extra[p], 8);
                p += 8;
            }
            if (wideCompressed) {
                if (p + 8 > body + fieldLength)
                    return false;
                entry.compressedSize = littleEndian(&extra[p], 8);
            }
            entry.wideSizes = true;
            return true;
        }
        at = body + fieldLength;
    }
    return false;
}

// Refuses an entry larger than any data file the readers take, or than the free space of
// the folder it is unpacked into, before anything is written. 0 or a kUnzip code.
int roomFor(ZPOS64_T size, const std::string& folder) {
    if (size > kMaxUnpackedEntryBytes)
        return kUnzipTooLarge;
    const std::optional<std::uint64_t> free = os::freeSpace(folder);
    if (free && size > *free)
        return kUnzipNoSpace;
    return 0;
}

// Inflates an entry whose sizes minizip misreads (see readEntryInfo) straight from the
// archive file, within the declared sizes, and checks its length and CRC.
template <typename Write>
int inflateWideEntry(const std::string& archivePath, unzFile archive, const EntryInfo& entry, Write&& write) {
    int method = 0;
    int level = 0;
    if (unzOpenCurrentFile2(archive, &method, &level, 1) != UNZ_OK)
        return kUnzipNotOpened;
    const ZPOS64_T dataStart = unzGetCurrentFileZStreamPos64(archive);
    unzCloseCurrentFile(archive);
    if (method != Z_DEFLATED)
        return kUnzipReadFailed;
    FileHandle input(os::openRegularFile(archivePath));
    if (!input || fseeko(input.get(), static_cast<off_t>(dataStart), SEEK_SET) != 0)
        return kUnzipNotOpened;

    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return kUnzipReadFailed;
    std::array<unsigned char, kChunk> in{};
    std::array<unsigned char, kChunk> out{};
    ZPOS64_T packedLeft = entry.compressedSize;
    ZPOS64_T produced = 0;
    uLong crc = crc32(0L, Z_NULL, 0);
    int rc = 0;
    bool ended = false;
    while (!ended && rc == 0) {
        if (stream.avail_in == 0) {
            if (packedLeft == 0)
                break;
            const std::size_t want = static_cast<std::size_t>(std::min<ZPOS64_T>(in.size(), packedLeft));
            const std::size_t got = std::fread(in.data(), 1, want, input.get());
            if (got == 0) {
                rc = kUnzipReadFailed;
                break;
            }
            packedLeft -= got;
            stream.next_in = in.data();
            stream.avail_in = static_cast<uInt>(got);
        }
        stream.next_out = out.data();
        stream.avail_out = static_cast<uInt>(out.size());
        const int z = inflate(&stream, Z_NO_FLUSH);
        if (z == Z_STREAM_END)
            ended = true;
        else if (z != Z_OK && z != Z_BUF_ERROR)
            rc = kUnzipReadFailed;
        const std::size_t n = out.size() - stream.avail_out;
        produced += n;
        if (produced > entry.size)
            rc = kUnzipReadFailed; // more data than declared
        else if (n > 0) {
            crc = crc32(crc, out.data(), static_cast<uInt>(n));
            if (!write(reinterpret_cast<const char*>(out.data()), n))
                rc = kUnzipOutputNotCreated;
        }
    }
    inflateEnd(&stream);
    if (rc != 0)
        return rc;
    return ended && produced == entry.size && crc == entry.crc ? 0 : kUnzipCloseFailed;
}

// Opens the archive's first entry, checks its declared size against the limits of
// folder, hands its bytes piece by piece to write (which opens its output on the first
// call through open) and checks its length and CRC at the end. 0 or a kUnzip code.
template <typename Open, typename Write>
int extractFirstEntry(const std::string& archivePath, const std::string& folder, Open&& open, Write&& write) {
    UnzHandle archive(os::isRegularFile(archivePath) ? unzOpen64(archivePath.c_str()) : nullptr);
    if (!archive)
        return kUnzipNotOpened;
    if (unzGoToFirstFile(archive.get()) != UNZ_OK)
        return kUnzipNoEntry;
    EntryInfo entry;
    if (!readEntryInfo(archive.get(), entry))
        return kUnzipNotOpened;
    if (const int rc = roomFor(entry.size, folder); rc != 0)
        return rc;
    if (entry.wideSizes) {
        if (!open())
            return kUnzipOutputNotCreated;
        return inflateWideEntry(archivePath, archive.get(), entry, write);
    }
    if (unzOpenCurrentFile(archive.get()) != UNZ_OK)
        return kUnzipNotOpened;
    if (!open()) {
        unzCloseCurrentFile(archive.get());
        return kUnzipOutputNotCreated;
    }
    std::array<char, kChunk> buffer{};
    ZPOS64_T total = 0;
    for (;;) {
        const int n = unzReadCurrentFile(archive.get(), buffer.data(), static_cast<unsigned>(buffer.size()));
        if (n < 0) {
            unzCloseCurrentFile(archive.get());
            return kUnzipReadFailed;
        }
        if (n == 0)
            break;
        total += static_cast<ZPOS64_T>(n);
        if (!write(buffer.data(), static_cast<std::size_t>(n))) {
            unzCloseCurrentFile(archive.get());
            return kUnzipOutputNotCreated;
        }
    }
    // The library checks the CRC only when the data ran to the declared size.
    const bool whole = total == entry.size;
    if (unzCloseCurrentFile(archive.get()) != UNZ_OK || !whole)
        return kUnzipCloseFailed;
    if (unzClose(archive.release()) != UNZ_OK)
        return kUnzipCloseFailed;
    return 0;
}

} // namespace

int unzip1(const std::string& archivePath, const std::string& destinationFolder,
           const std::string& outputName) {
    // The output replaces an existing file only once the whole entry was read and checked.
    os::AtomicFileWriter output;
    const int rc = extractFirstEntry(
        archivePath, destinationFolder.empty() ? std::string(".") : destinationFolder,
        [&] { return output.open(os::joinPath(destinationFolder, outputName), archivePath) == 0; },
        [&](const char* data, std::size_t size) { return output.write(data, size); });
    if (rc != 0)
        return rc;
    return output.commit() == 0 ? 0 : kUnzipOutputNotCreated;
}

std::string temporaryFolder(const ReaderSettings& settings) {
    return settings.tempFolder.empty() ? os::tempFolder() : settings.tempFolder;
}

int unpackToTemporary(const std::string& archivePath, const ReaderSettings& settings, os::TempFile& copy) {
    const std::string folder = temporaryFolder(settings);
    // Copies that a process which no longer runs left here would eat the room this one needs.
    os::removeLeftoverTemporaries(folder);
    copy = os::TempFile::create(folder, "qv-unpacked-", "");
    if (!copy.valid())
        return kUnzipOutputNotCreated;
    // The copy is a fresh file of this read alone, written in place.
    FileHandle output;
    int rc = extractFirstEntry(
        archivePath, folder,
        [&] {
            output.reset(std::fopen(copy.path().c_str(), "wb"));
            return output != nullptr;
        },
        [&](const char* data, std::size_t size) { return std::fwrite(data, 1, size, output.get()) == size; });
    if (rc == 0 && std::fclose(output.release()) != 0)
        rc = kUnzipOutputNotCreated;
    if (rc != 0)
        copy.remove();
    return rc;
}

int verifyContainer(const std::string& archivePath, const std::string& sourcePath) {
    FileHandle source(os::openRegularFile(sourcePath));
    if (!source)
        return -1;
    uLong crc = crc32(0L, Z_NULL, 0);
    ZPOS64_T size = 0;
    std::vector<unsigned char> buffer(1 << 16);
    for (;;) {
        const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), source.get());
        if (n == 0)
            break;
        crc = crc32(crc, buffer.data(), static_cast<uInt>(n));
        size += n;
    }
    if (std::ferror(source.get()))
        return -1;

    UnzHandle archive(os::isRegularFile(archivePath) ? unzOpen64(archivePath.c_str()) : nullptr);
    if (!archive || unzGoToFirstFile(archive.get()) != UNZ_OK)
        return -1;
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(archive.get(), &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return -1;
    if (info.crc != crc || info.uncompressed_size != size)
        return -1;
    // A test extraction: the data must inflate whole and match the stored CRC.
    if (unzOpenCurrentFile(archive.get()) != UNZ_OK)
        return -1;
    ZPOS64_T read = 0;
    for (;;) {
        const int n = unzReadCurrentFile(archive.get(), buffer.data(), static_cast<unsigned>(buffer.size()));
        if (n < 0) {
            unzCloseCurrentFile(archive.get());
            return -1;
        }
        if (n == 0)
            break;
        read += static_cast<ZPOS64_T>(n);
    }
    if (unzCloseCurrentFile(archive.get()) != UNZ_OK)
        return -1;
    return read == size ? 0 : -1;
}

int unzipWithArchiver(const std::string& archivePath, const std::string& folder,
                      const ReaderSettings& settings) {
    if (settings.zipToolPath.empty())
        return -1;
    int status = 0;
    if (os::runProgram({settings.zipToolPath, "-min", "-e", archivePath, folder}, status) != 0)
        return -1;
    return status == 0 ? 0 : -1;
}

int packBeside(const std::string& path) {
    const std::string folder = folderOf(path);
    const std::string archive = containerPathFor(path, folder);
    if (zip1(path, folder) != 0)
        return -1;
    if (verifyContainer(archive, path) != 0) {
        std::remove(archive.c_str());
        return -1;
    }
    std::remove(path.c_str());
    os::syncFolder(folder);
    return 0;
}
