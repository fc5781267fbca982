#include "spectrum/zip_container.h"

#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <zlib.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "platform/os/atomic_file.h"
#include "platform/os/launch.h"
#include "platform/os/paths.h"
#include "spectrum/spectrum_state.h"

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
    FileHandle source(std::fopen(sourcePath.c_str(), "rb"));
    if (!source)
        return kZipSourceNotOpened;

    const std::string name = os::fileNamePart(sourcePath);
    const std::string archivePath = containerPathFor(sourcePath, destinationFolder);
    // The archive is built under a temporary name beside its final place and renamed
    // over an existing archive only when complete.
    os::TempFile building = os::TempFile::create(destinationFolder, ".qvzip-", ".tmp");
    if (!building.valid())
        return kZipArchiveNotCreated;
    zipFile archive = zipOpen64(building.path().c_str(), APPEND_STATUS_CREATE);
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
    if (std::rename(building.path().c_str(), archivePath.c_str()) != 0)
        return kZipArchiveNotCreated;
    building.release();
    return 0;
}

namespace {

// Opens the archive's first entry, hands its bytes piece by piece to write (which opens
// its output on the first call through open) and checks the CRC at the end. 0 or a kUnzip code.
template <typename Open, typename Write>
int extractFirstEntry(const std::string& archivePath, Open&& open, Write&& write) {
    UnzHandle archive(unzOpen64(archivePath.c_str()));
    if (!archive)
        return kUnzipNotOpened;
    if (unzGoToFirstFile(archive.get()) != UNZ_OK)
        return kUnzipNoEntry;
    if (unzOpenCurrentFile(archive.get()) != UNZ_OK)
        return kUnzipNotOpened;
    if (!open()) {
        unzCloseCurrentFile(archive.get());
        return kUnzipOutputNotCreated;
    }
    std::array<char, kChunk> buffer{};
    for (;;) {
        const int n = unzReadCurrentFile(archive.get(), buffer.data(), static_cast<unsigned>(buffer.size()));
        if (n < 0) {
            unzCloseCurrentFile(archive.get());
            return kUnzipReadFailed;
        }
        if (n == 0)
            break;
        if (!write(buffer.data(), static_cast<std::size_t>(n))) {
            unzCloseCurrentFile(archive.get());
            return kUnzipOutputNotCreated;
        }
    }
    if (unzCloseCurrentFile(archive.get()) != UNZ_OK)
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
        archivePath,
        [&] { return output.open(os::joinPath(destinationFolder, outputName), archivePath) == 0; },
        [&](const char* data, std::size_t size) { return output.write(data, size); });
    if (rc != 0)
        return rc;
    return output.commit() == 0 ? 0 : kUnzipOutputNotCreated;
}

int unpackToTemporary(const std::string& archivePath, os::TempFile& copy) {
    copy = os::TempFile::create(temporaryFolder(), "qv-unpacked-", "");
    if (!copy.valid())
        return kUnzipOutputNotCreated;
    // The copy is a fresh file of this read alone, written in place.
    FileHandle output;
    int rc = extractFirstEntry(
        archivePath,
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
    FileHandle source(std::fopen(sourcePath.c_str(), "rb"));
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

    UnzHandle archive(unzOpen64(archivePath.c_str()));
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

int unzipWithArchiver(const std::string& archivePath, const std::string& folder) {
    if (gZipToolPath.empty())
        return -1;
    int status = 0;
    if (os::runProgram({gZipToolPath, "-min", "-e", archivePath, folder}, status) != 0)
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
    return 0;
}
