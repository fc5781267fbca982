/*
 * Holds the steps shared by reading and copying data files: fetching header lines, turning a
 * stated count into record sizes, loading the sample block and wording an open failure. The point
 * count must be in the record before the block is read, because it sets the length of the arrays.
 * Block errors come back as a message text, with null meaning success.
 */
#include "spectrum/data_file_common.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <new>
#include <string>
#include <utility>

#include "platform/os/regular_file.h"
#include "spectrum/header_text.h"

int Get_Next_Line(std::FILE* file, std::string& line) {
    int skipped = 0;
    return Get_Next_LineExt(file, line, skipped);
}

// Lines for which readRawLine gives 0 are passed over and counted, so that a header copy can put
// the same number of empty lines back. Any other result ends the loop and goes to the caller as it
// is.
int Get_Next_LineExt(std::FILE* file, std::string& line, int& skipped) {
    skipped = 0;
    for (;;) {
        const int n = hdr::readRawLine(file, line);
        if (n != 0)
            return n;
        ++skipped;
    }
}

// Two counts are raised to the next power of two: 32000000 becomes 33554432 (2^25), with the
// stated value kept in acquiredCount. For other values, acquiredCount 0 means nothing needs
// padding.
void setPointCountWithLargeRule(SpectrumRecord& record, std::int32_t value) {
    if (value == 32000000) {
        record.pointCount = 33554432;
        record.acquiredCount = 32000000;
    } else if (value == 16000000) {
        record.pointCount = 16777216;
        record.acquiredCount = 16000000;
    } else {
        record.pointCount = value;
        record.acquiredCount = 0;
    }
}

// The record's arrays are replaced only after the whole block was read, so a failure leaves the
// old ones in place.
const char* readSampleBlock(std::FILE* file, SpectrumRecord& record, int storageType, float voltageScale,
                            std::int32_t acquiredCount) try {
    const std::int32_t count = record.pointCount;
    if (count <= 0)
        return kNoDataCountText;
    if (count > kMaxPointCount)
        return kCountTooLargeText;
    // Float64 ignores acquiredCount: the file must hold all count values, 8 bytes each.
    if (storageType == kStorageFloat64) {
        if (!hdr::holds(file, count, 8))
            return kTruncatedBlockText;
        // The arrays come with their pages mapped (sig::Array::uninitialized).
        sig::DoubleArray values = sig::DoubleArray::uninitialized(static_cast<std::size_t>(count));
        if (!hdr::readFloat64(file, values.data(), count))
            return kTruncatedBlockText;
        sig::FloatArray samples = sig::FloatArray::uninitialized(static_cast<std::size_t>(count));
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<float>(values[i]);
        record.data64 = std::move(values);
        record.samples = std::move(samples);
        return nullptr;
    }
    // Only the acquired values are stored when fewer than the point count.
    const std::int32_t stored = (acquiredCount > 0 && acquiredCount < count) ? acquiredCount : count;
    const std::int64_t size = storageType == kStorageInt16 ? 2 : 4;
    if (!hdr::holds(file, stored, size))
        return kTruncatedBlockText;
    sig::FloatArray samples = stored < count
                                  ? sig::FloatArray::tryZeros(static_cast<std::size_t>(count))
                                  : sig::FloatArray::uninitialized(static_cast<std::size_t>(count));
    // The count is above zero here, so an empty array means the memory was not obtained.
    if (samples.empty())
        return kCountTooLargeText;
    const bool read = storageType == kStorageInt16
                          ? hdr::readInt16Scaled(file, samples.data(), stored, voltageScale)
                          : hdr::readFloat32(file, samples.data(), stored);
    if (!read)
        return kTruncatedBlockText;
    record.samples = std::move(samples);
    return nullptr;
} catch (const std::bad_alloc&) {
    return kCountTooLargeText;
}

std::string notValidFormatText(const std::string& path, int error) {
    std::string text = kNotValidFormatText;
    // A missing file gets the plain text; other errors add the path and cause.
    if (error != ENOENT)
        text += "\n" + path + ": " + os::openFailureCause(error);
    return text;
}
