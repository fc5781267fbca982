/*
 * Loads one big-endian instrument file into a spectrum record and supplies the helpers that swap
 * bytes. The reader first settles which file to open, unpacking a container if needed, then fills
 * the layout from the header, because the positions of the samples, entries, names and blocks are
 * all sums of its lengths. One file handle is shared, and each read seeks to its own offset first,
 * so no step relies on where the last one stopped. Parameters go into the record as the entries
 * are walked, while samples and point count are set only after everything has succeeded.
 */
#include "spectrum/odyssey_file.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <new>

#include "platform/os/paths.h"
#include "platform/os/regular_file.h"
#include "platform/os/temp_file.h"

#include "spectrum/data_file_common.h"
#include "spectrum/header_text.h"
#include "spectrum/scratch_folder.h"
#include "spectrum/zip_container.h"

namespace {

// Builds the value by shifts, so the result does not depend on the host's byte order: 00 00 01 02
// gives 258. Each byte is widened to unsigned first, since a byte of 128 or more shifted by 24
// would not fit a signed int.
std::uint32_t bigEndian32(const unsigned char* bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
           (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
}

std::uint64_t bigEndian64(const unsigned char* bytes) {
    return (std::uint64_t{bigEndian32(bytes)} << 32) | bigEndian32(bytes + 4);
}

// Copies the bit pattern instead of casting the pointer, which would break the aliasing rules. The
// bits must already be in host order.
float floatFromBits(std::uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

double doubleFromBits(std::uint64_t bits) {
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

bool seekTo(std::FILE* file, std::int64_t offset) {
    return std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0;
}

// A short read counts as failure, though out may then be partly overwritten.
bool readBytes(std::FILE* file, std::int64_t offset, void* out, std::size_t size) {
    return seekTo(file, offset) && std::fread(out, 1, size, file) == size;
}

// Leaves the position at the end of the file, so a caller has to seek before it reads.
std::int64_t fileSizeOf(std::FILE* file) {
    if (std::fseek(file, 0, SEEK_END) != 0)
        return -1;
    const long size = std::ftell(file);
    return size < 0 ? -1 : static_cast<std::int64_t>(size);
}

// The line at offset 52 up to its line feed, at most one buffer less its terminator, NUL
// bytes read as blanks.
bool signatureFound(std::FILE* file) {
    std::array<char, kOdysseySignatureBuffer> buffer{};
    if (!seekTo(file, 52))
        return false;
    // A short read is accepted here: a small file may end before the buffer is full, and only the
    // got bytes are searched.
    const std::size_t got = std::fread(buffer.data(), 1, buffer.size() - 1, file);
    std::string line(buffer.data(), got);
    const std::size_t feed = line.find('\n');
    if (feed != std::string::npos)
        line.resize(feed);
    // The signature's words may be separated by NUL bytes in the file; as blanks they still match
    // the text.
    std::replace(line.begin(), line.end(), '\0', ' ');
    return line.find(kOdysseySignature) != std::string::npos;
}

// Reads the five calibration values of a coefficient block.
bool readCalibrationBlock(std::FILE* file, std::int64_t fileSize, const OdysseyLayout& layout,
                          const OdysseyEntry& entry, std::array<double, 5>& values) {
    // The entry gives an offset relative to the block area, so the whole 40-byte block is checked
    // against the file size before it is read.
    const std::int64_t offset = odyssey::calibrationBlockOffset(layout, entry);
    if (offset + odyssey::kCalibrationBlockSize > fileSize)
        return false;
    std::array<unsigned char, odyssey::kCalibrationBlockSize> bytes{};
    if (!readBytes(file, offset, bytes.data(), bytes.size()))
        return false;
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = doubleFromBits(bigEndian64(bytes.data() + 8 * i));
    return true;
}

// Reads the transient: dataLength / 4 big-endian float32 values.
bool readSamples(std::FILE* file, const OdysseyLayout& layout, sig::FloatArray& samples) {
    // Up to three odd bytes at the end are dropped: a length of 10 gives 2 samples. The layout
    // check has already bounded the length by the file size, which also bounds the allocation
    // below.
    const std::size_t count = layout.dataLength / 4;
    if (count == 0)
        return true;
    try {
        samples = sig::FloatArray::uninitialized(count);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!seekTo(file, layout.dataOffset()) || std::fread(samples.data(), 4, count, file) != count)
        return false;
    float* data = samples.data();
    // Swaps in place through an integer word, so unswapped bits are never handled as a float. The
    // swap is unconditional and therefore presumes a little-endian host.
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t word;
        std::memcpy(&word, data + i, 4);
        word = __builtin_bswap32(word);
        std::memcpy(data + i, &word, 4);
    }
    return true;
}

// The parameters the record takes from the entries.
bool readParameters(std::FILE* file, std::int64_t fileSize, const OdysseyLayout& layout,
                    SpectrumRecord& record) {
    // An entry counts only when both name and type code match; others are skipped. If a name
    // occurs twice, the later entry wins. Returning false from the visitor ends the walk and fails
    // the whole read.
    return odyssey::forEachEntry(file, fileSize, layout, [&](const OdysseyEntry& entry) {
        if (entry.name == "Signal_Bandwidth" && entry.typeCode == kOdysseyFloat32) {
            record.bandwidth = entry.floatValue;
        } else if (entry.name == "Reference_Frequency" && entry.typeCode == kOdysseyFloat64) {
            record.referenceFrequency = entry.doubleValue;
        } else if (entry.name == "Trap_Voltage" && entry.typeCode == kOdysseyFloat64) {
            record.trapVoltage = entry.doubleValue;
        } else if (entry.name == "Calib_Type" && entry.typeCode == kOdysseyInt32) {
            // Any value other than 3 or 1 leaves the calibration type as it was.
            if (entry.intValue == 3)
                record.calType = kCalThreeTerm;
            else if (entry.intValue == 1)
                record.calType = kCalTwoTerm;
        } else if (entry.name == "Heterodyne_Flag" && entry.typeCode == kOdysseyInt32) {
            if (entry.intValue == 1)
                record.detectMode = 3;
            else if (entry.intValue == 0)
                record.detectMode = 0;
        } else if (entry.name == "Calib_Coefficient_Table" && entry.typeCode == kOdysseyDataBlock) {
            std::array<double, 5> values{};
            if (!readCalibrationBlock(file, fileSize, layout, entry, values))
                return false;
            record.calA = values[0];
            record.calB = values[1];
            record.calC = values[2];
            record.calD = values[3];
            record.calE = values[4];
        }
        return true;
    });
}

// The name of path less its last two characters (".Z"), in the same folder or in another.
std::string nameLessContainerSuffix(const std::string& path) {
    // The suffix is not checked, only cut: "run1.Z" gives "run1", and a name of one or two
    // characters gives an empty string.
    const std::string name = os::fileNamePart(path);
    return name.size() > 2 ? name.substr(0, name.size() - 2) : std::string();
}

} // namespace

// ---------------------------------------------------------------- layout

namespace odyssey {

bool readLayout(std::FILE* file, std::int64_t fileSize, OdysseyLayout& layout) {
    std::array<unsigned char, kOdysseyHeaderSize> header{};
    if (fileSize < kOdysseyHeaderSize || !readBytes(file, 0, header.data(), header.size()))
        return false;
    layout.scriptLength = bigEndian32(header.data() + 8);
    layout.section2Length = bigEndian32(header.data() + 12);
    layout.dataLength = bigEndian32(header.data() + 16);
    layout.entriesLength = bigEndian32(header.data() + 20);
    layout.namesLength = bigEndian32(header.data() + 24);
    layout.paramCount = bigEndian32(header.data() + 32);
    layout.nameLength = bigEndian32(header.data() + 44);
    // The offsets are summed in 64 bits, so five lengths near the 32-bit limit cannot wrap round
    // and pass this test.
    if (layout.blocksOffset() > fileSize)
        return false;
    // The table's extent is taken from the entry count, not from the stored table length, because
    // the count is what drives the walk.
    if (layout.entriesOffset() + std::int64_t{layout.paramCount} * kOdysseyEntrySize > fileSize)
        return false;
    // This limit keeps each name within the fixed buffer that readEntry reads into.
    if (layout.nameLength > kOdysseyMaxNameLength)
        return false;
    return signatureFound(file);
}

bool readEntry(std::FILE* file, std::int64_t fileSize, const OdysseyLayout& layout, std::uint32_t index,
               OdysseyEntry& entry) {
    std::array<unsigned char, kOdysseyEntrySize> bytes{};
    entry.entryOffset = layout.entriesOffset() + std::int64_t{index} * kOdysseyEntrySize;
    if (entry.entryOffset + kOdysseyEntrySize > fileSize ||
        !readBytes(file, entry.entryOffset, bytes.data(), bytes.size()))
        return false;
    // Byte 1 holds the type, bytes 4 to 7 the name offset and bytes 8 to 15 the value. The value
    // is decoded in every form at once; the type code tells the caller which one has meaning.
    entry.typeCode = bytes[1];
    const std::int64_t nameOffset = layout.namesOffset() + bigEndian32(bytes.data() + 4);
    const unsigned char* value = bytes.data() + 8;
    entry.intValue = static_cast<std::int32_t>(bigEndian32(value));
    entry.floatValue = floatFromBits(bigEndian32(value));
    entry.doubleValue = doubleFromBits(bigEndian64(value));
    entry.blockOffset = bigEndian32(value);

    if (nameOffset + layout.nameLength > fileSize)
        return false;
    std::array<char, kOdysseyMaxNameLength> name{};
    if (layout.nameLength > 0 && !readBytes(file, nameOffset, name.data(), layout.nameLength))
        return false;
    // A name that fills all its bytes has no terminator, so the search for one stops at the name
    // length.
    entry.name.assign(name.data(), strnlen(name.data(), layout.nameLength));
    return true;
}

} // namespace odyssey

// ---------------------------------------------------------------- the reader

int readOdysseyData(const std::string& path, SpectrumRecord& record, const ReaderSettings& settings,
                    ReportSink& sink) {
    std::string readPath = path;
    // Both temporaries are declared before the file handle, so they outlive the reading and the
    // file is closed before they are destroyed.
    os::TempFile unpacked;
    ScratchFolder archiverFolder;
    if (settings.zipEnabled != 0 && isContainerName(path)) {
        if (unpackToTemporary(path, settings, unpacked) == 0) {
            readPath = unpacked.path();
        } else if (archiverFolder.create(temporaryFolder(settings), "qv-odyssey-") &&
                   unzipWithArchiver(path, archiverFolder.path(), settings) == 0) {
            // The archiver's output is looked for under the container's name without its last two
            // characters.
            readPath = os::joinPath(archiverFolder.path(), nameLessContainerSuffix(path));
        } else {
            sink.message(kUnzipErrorTitle, kUnzipErrorText);
            return -1;
        }
    }

    // Comes after unpacking, so a container that cannot be unpacked leaves the record untouched.
    Set_Default_Parameters(record);
    hdr::FileHandle file = hdr::openForReading(readPath);
    // Why the file itself could not be opened: a missing file keeps the program's words, one
    // that is there but is no file to read (a FIFO, a device, a folder) is named with the cause.
    const int error = file ? 0 : errno;
    // Tried only when nothing was unpacked: for "run1.Z" it looks for "run1" in the temporary
    // folder. If that fails too, the message still gives the cause of the first attempt.
    if (!file && readPath == path && !nameLessContainerSuffix(path).empty())
        file = hdr::openForReading(os::joinPath(temporaryFolder(settings), nameLessContainerSuffix(path)));
    if (!file) {
        sink.message(kOdysseyNotFoundTitle, os::openRefusalText(path, error, kOdysseyNotFoundText));
        return -1;
    }

    const std::int64_t fileSize = fileSizeOf(file.get());
    OdysseyLayout layout;
    sig::FloatArray samples;
    // The order matters: the samples and parameters are located through the layout, which must be
    // read and checked first.
    if (fileSize < 0 || !odyssey::readLayout(file.get(), fileSize, layout) ||
        !readSamples(file.get(), layout, samples) || !readParameters(file.get(), fileSize, layout, record)) {
        sink.message(kOdysseyErrorTitle, kNotOdysseyText);
        return -1;
    }
    record.pointCount = static_cast<std::int32_t>(layout.dataLength / 4);
    record.samples = std::move(samples);
    return 0;
}

// ---------------------------------------------------------------- byte-order helpers

double Flip_double(void* value) {
    // Bytes 0 to 7 become 4 5 6 7 0 1 2 3, with the order inside each half kept. Reversing both
    // words with Flip_float as well gives a full 8-byte reversal.
    unsigned char bytes[8];
    std::memcpy(bytes, value, 8);
    unsigned char swapped[8];
    std::memcpy(swapped, bytes + 4, 4);
    std::memcpy(swapped + 4, bytes, 4);
    std::memcpy(value, swapped, 8);
    double result;
    std::memcpy(&result, swapped, 8);
    return result;
}

void Unflip_double(const void* source, void* destination) {
    // The source is copied first, so source and destination may be the same memory.
    unsigned char bytes[8];
    std::memcpy(bytes, source, 8);
    unsigned char* out = static_cast<unsigned char*>(destination);
    std::memcpy(out, bytes + 4, 4);
    std::memcpy(out + 4, bytes, 4);
}

void Flip_float(std::uint32_t* words, int count) {
    // Happens before count is looked at, so words must point to at least one word even when count
    // is 0.
    words[0] = __builtin_bswap32(words[0]);
    for (int i = 1; i < count; ++i)
        words[i] = __builtin_bswap32(words[i]);
}
