/*
 * Turns the raw bytes of a placeable or enhanced metafile into header fields and a list of
 * records, building numbers from little-endian bytes. Both readers step through the buffer by the
 * size stored in each record, checking it against the bytes left before moving on. The first fault
 * ends the walk: error gets a message, and the records read until then stay in the result. The
 * text helpers work afterwards on a single stored record.
 */
#include "metafile_records.h"

namespace plotassist::test {

namespace {

// Does no bounds check, so the caller must know that at + 1 lies inside b. Bytes 34 12 give
// 0x1234.
std::uint16_t u16At(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

std::uint32_t u32At(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint32_t>(u16At(b, at)) | (static_cast<std::uint32_t>(u16At(b, at + 2)) << 16);
}

} // namespace

WmfFile readWmf(const std::vector<std::uint8_t>& b) {
    WmfFile f;
    // The placeable header takes 22 bytes and the metafile header 18, so this one check covers the
    // fixed offsets read below, up to byte 39.
    if (b.size() < 22 + 18) {
        f.error = "too short for the headers";
        return f;
    }
    f.key = u32At(b, 0);
    f.handle = u16At(b, 4);
    f.left = static_cast<std::int16_t>(u16At(b, 6));
    f.top = static_cast<std::int16_t>(u16At(b, 8));
    f.right = static_cast<std::int16_t>(u16At(b, 10));
    f.bottom = static_cast<std::int16_t>(u16At(b, 12));
    f.inch = u16At(b, 14);
    f.reserved = u32At(b, 16);
    f.checksum = u16At(b, 20);
    // XOR of the ten words before the stored checksum. A mismatch is no error here; the caller
    // compares the two fields.
    for (std::size_t i = 0; i < 20; i += 2)
        f.computedChecksum ^= u16At(b, i);

    f.type = u16At(b, 22);
    f.headerSize = u16At(b, 24);
    f.version = u16At(b, 26);
    f.sizeWords = u32At(b, 28);
    f.objects = u16At(b, 32);
    f.maxRecord = u32At(b, 34);
    f.members = u16At(b, 38);

    std::size_t at = 22 + 18;
    while (at < b.size()) {
        // at never passes b.size(), so the subtraction cannot wrap.
        if (b.size() - at < 6) {
            f.error = "record header cut off";
            return f;
        }
        WmfRecord r;
        r.sizeWords = u32At(b, at);
        r.function = u16At(b, at + 4);
        // Three words are the size and function fields alone; a smaller size, such as 0, would
        // stall the walk. The product is 64-bit because 0x80000000 words doubled in 32 bits would
        // give 0 and pass.
        if (r.sizeWords < 3 || r.sizeWords * 2ull > b.size() - at) {
            f.error = "record size out of the file";
            return f;
        }
        for (std::size_t p = at + 6; p < at + r.sizeWords * 2; p += 2)
            r.params.push_back(u16At(b, p));
        at += r.sizeWords * 2;
        f.records.push_back(std::move(r));
        if (f.records.back().function == 0 && at != b.size()) {
            f.error = "closing record before the end of the file";
            return f;
        }
    }
    if (f.records.empty() || f.records.back().function != 0)
        f.error = "no closing record";
    return f;
}

// The first parameter counts characters, packed two to a word with the low byte first. "m/z" is 3,
// 0x2F6D, 0x007A; the padding byte is not read.
std::string wmfText(const WmfRecord& r) {
    if (r.params.empty())
        return {};
    const std::size_t length = r.params[0];
    std::string text;
    for (std::size_t i = 0; i < length && 1 + i / 2 < r.params.size(); ++i) {
        const std::uint16_t w = r.params[1 + i / 2];
        text.push_back(static_cast<char>(i % 2 == 0 ? (w & 0xFF) : (w >> 8)));
    }
    return text;
}

// Gives 0 when the field does not fit in the record, so a zero can also mean a short record.
std::uint32_t EmfRecord::u32(std::size_t offset) const {
    return offset + 4 <= bytes.size() ? u32At(bytes, offset) : 0;
}

std::int16_t EmfRecord::i16(std::size_t offset) const {
    return offset + 2 <= bytes.size() ? static_cast<std::int16_t>(u16At(bytes, offset)) : 0;
}

EmfFile readEmf(const std::vector<std::uint8_t>& b) {
    EmfFile f;
    std::size_t at = 0;
    while (at < b.size()) {
        if (b.size() - at < 8) {
            f.error = "record header cut off";
            return f;
        }
        EmfRecord r;
        r.type = u32At(b, at);
        r.size = u32At(b, at + 4);
        if (r.size < 8 || r.size % 4 != 0 || r.size > b.size() - at) {
            f.error = "record size out of bounds";
            return f;
        }
        // The copy includes the type and size fields, so offsets into bytes count from the start
        // of the record.
        r.bytes.assign(b.begin() + static_cast<std::ptrdiff_t>(at),
                       b.begin() + static_cast<std::ptrdiff_t>(at + r.size));
        at += r.size;
        f.records.push_back(std::move(r));
        if (f.records.back().type == EMR_EOF && at != b.size()) {
            f.error = "closing record before the end of the file";
            return f;
        }
    }
    if (f.records.empty() || f.records.front().type != EMR_HEADER)
        f.error = "no header record";
    else if (f.records.back().type != EMR_EOF)
        f.error = "no closing record";
    return f;
}

std::u16string emfText(const EmfRecord& r) {
    // Bounds (16), graphics mode, x and y scale (12), then the text record:
    // reference point (8), character count, offset of the string.
    const std::uint32_t count = r.u32(8 + 16 + 12 + 8);
    // The count is at byte 44 and this offset at byte 48. The offset itself also counts from the
    // start of the record.
    const std::uint32_t offset = r.u32(8 + 16 + 12 + 12);
    std::u16string text;
    for (std::uint32_t i = 0; i < count && offset + 2 * i + 2 <= r.bytes.size(); ++i)
        text.push_back(static_cast<char16_t>(u16At(r.bytes, offset + 2 * i)));
    return text;
}

} // namespace plotassist::test
