// Reading metafiles back, record by record, to check what the writers made.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plotassist::test {

struct WmfRecord {
    std::uint32_t sizeWords = 0;
    std::uint16_t function = 0;
    std::vector<std::uint16_t> params;
};

struct WmfFile {
    std::string error; // empty when the file reads cleanly
    std::uint32_t key = 0;
    std::uint16_t handle = 0;
    std::int16_t left = 0, top = 0, right = 0, bottom = 0;
    std::uint16_t inch = 0;
    std::uint32_t reserved = 0;
    std::uint16_t checksum = 0;
    std::uint16_t computedChecksum = 0;
    std::uint16_t type = 0, headerSize = 0, version = 0;
    std::uint32_t sizeWords = 0;
    std::uint16_t objects = 0;
    std::uint32_t maxRecord = 0;
    std::uint16_t members = 0;
    std::vector<WmfRecord> records;
};

// Reads a placeable metafile. Every record must lie inside the file, be at
// least three words long, and the last one must be the closing record
// ending exactly at the end of the file.
WmfFile readWmf(const std::vector<std::uint8_t>& bytes);

// The text of a text-out record.
std::string wmfText(const WmfRecord& record);

struct EmfRecord {
    std::uint32_t type = 0;
    std::uint32_t size = 0;
    std::vector<std::uint8_t> bytes; // the whole record
    std::uint32_t u32(std::size_t offset) const;
    std::int32_t i32(std::size_t offset) const { return static_cast<std::int32_t>(u32(offset)); }
    std::int16_t i16(std::size_t offset) const;
};

struct EmfFile {
    std::string error;
    std::vector<EmfRecord> records;
};

inline constexpr std::uint32_t EMR_HEADER = 1;
inline constexpr std::uint32_t EMR_POLYLINE = 4;
inline constexpr std::uint32_t EMR_EOF = 14;
inline constexpr std::uint32_t EMR_EXTTEXTOUTW = 84;
inline constexpr std::uint32_t EMR_POLYLINE16 = 87;

// Reads an enhanced metafile: records of at least 8 bytes, sizes in whole
// 32-bit words, all inside the file, the first a header and the last the
// closing record ending at the end of the file.
EmfFile readEmf(const std::vector<std::uint8_t>& bytes);

// The text of an EMR_EXTTEXTOUTW record.
std::u16string emfText(const EmfRecord& record);

} // namespace plotassist::test
