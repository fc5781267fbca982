/*
 * Builds a float64 SED file in memory and puts it on disk in one atomic write. writeFtdFile checks
 * that the record has both halves, then copyHeaderText fills the byte string and StoreNewDataSED
 * appends the two blocks. Each block lands at the string's current end, so the calls must keep
 * this order.
 */
#include "spectrum/ftd_file.h"

#include <algorithm>
#include <cstring>

#include "platform/os/atomic_file.h"
#include "spectrum/dat_writer.h"

bool holdsFloat64Halves(const SpectrumRecord& record) {
    const std::int32_t n = record.pointCount;
    return n > 0 && record.data64.size() >= static_cast<std::size_t>(n) &&
           record.data64Second.size() >= static_cast<std::size_t>(n);
}

int StoreNewDataSED(const double* values, std::int32_t count, std::size_t available, std::string& output,
                    std::int32_t part) {
    // Tested before the marker goes in, so a refusal leaves output as it was. A count of 0 passes
    // even with null values and appends just the marker.
    if (count < 0 || static_cast<std::size_t>(count) > available || (count > 0 && !values))
        return -1;
    if (part == 0) {
        output += kFtdRealMarker;
        output += "\r\n";
    } else if (part == 1) {
        output += "\r\n\r\n";
        output += kFtdImaginaryMarker;
        output += "\r\n";
    }
    // Little-endian float64, as the readers take it on every platform the program runs on.
    const std::size_t bytes = static_cast<std::size_t>(count) * sizeof(double);
    const std::size_t at = output.size();
    output.resize(at + bytes);
    if (bytes > 0)
        std::memcpy(output.data() + at, values, bytes);
    return 0;
}

FileWriteResult writeFtdFile(const SpectrumRecord& phaseRecord, int headerCount,
                             const std::string& outputPath, const ReaderSettings& settings) {
    const std::int32_t n = phaseRecord.pointCount;
    if (!holdsFloat64Halves(phaseRecord))
        return FileWriteResult::failure(kWriteErrorTitle, kNoFloat64SetText);

    std::string bytes;
    FileWriteResult result =
        copyHeaderText(phaseRecord.path, outputPath, 1, phaseRecord, headerCount, 1, settings, bytes);
    if (!result.ok())
        return result;
    // Two halves of n 8-byte values; the 64 spare bytes cover the markers, 12 bytes for the real
    // block and 21 for the imaginary one.
    bytes.reserve(bytes.size() + 2 * static_cast<std::size_t>(n) * sizeof(double) + 64);
    // holdsFloat64Halves has shown that both arrays hold n values, so neither call can be refused.
    StoreNewDataSED(phaseRecord.data64.data(), n, phaseRecord.data64.size(), bytes, 0);
    StoreNewDataSED(phaseRecord.data64Second.data(), n, phaseRecord.data64Second.size(), bytes, 1);
    if (os::writeFileAtomically(outputPath, bytes, phaseRecord.path) != 0)
        return cannotWrite(outputPath, os::lastWriteFailureCause());
    return result;
}
