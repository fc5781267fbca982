/*
 * Turns a spectrum record into CSV text, raw float32, a binary m/z file or a wave placeholder, and
 * appends values to an existing file. The record writers limit themselves to the samples the
 * record really holds, open an atomic writer with the record's source path, put out their pieces
 * and let one shared step either rename the result into place or throw it away. CSV rows pass
 * through a buffer that remembers a failed write, so its last flush tells whether the whole text
 * went out.
 */
#include "spectrum/raw_export.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/os/atomic_file.h"
#include "platform/os/c_locale.h"
#include "platform/os/paths.h"
#include "spectrum/calibration_law.h"
#include "spectrum/header_text.h"

namespace {

// Samples the record holds of its point count.
std::size_t heldPoints(const SpectrumRecord& record) {
    // A negative pointCount becomes 0 before the cast, which would otherwise turn it into a huge
    // unsigned number. With pointCount 1000 and 800 samples the result is 800, so loops bounded by
    // it stay inside samples.
    return std::min(record.samples.size(), static_cast<std::size_t>(std::max(0, record.pointCount)));
}

// The m/z of points 0 .. count - 1 through the record's calibration law, |V| and the
// calibration type included, as the window shows them; kNegativeMzSentinel at point 0
// (frequency 0) and wherever the law gives no finite, non-negative m/z.
std::vector<double> massAxis(const SpectrumRecord& record, std::size_t count) {
    std::vector<double> mz(count);
    for (std::size_t i = 0; i < count; ++i)
        mz[i] = static_cast<double>(i);
    if (count > 0)
        Pt_tomass(mz.data(), mz.data(), static_cast<int>(count), record);
    for (std::size_t i = 0; i < count; ++i) {
        if (i == 0 || !std::isfinite(mz[i]) || mz[i] < 0.0)
            mz[i] = kNegativeMzSentinel;
    }
    return mz;
}

// Writes bytes in pieces so that a large text never has to be held whole.
class ChunkedOutput {
public:
    // The reserve leaves 256 bytes beyond the 65536 threshold, so a short row that crosses it does
    // not make the buffer grow.
    explicit ChunkedOutput(os::AtomicFileWriter& out) : out_(out) { buffer_.reserve(kChunk + 256); }
    void add(const std::string& text) {
        buffer_ += text;
        if (buffer_.size() >= kChunk)
            flush();
    }
    bool flush() {
        // The write stands before ok_ so that it is attempted even after an earlier failure; ok_
        // then stays false for good.
        ok_ = out_.write(buffer_) && ok_;
        buffer_.clear();
        return ok_;
    }

private:
    static constexpr std::size_t kChunk = 1 << 16;
    os::AtomicFileWriter& out_;
    std::string buffer_;
    bool ok_ = true;
};

// Writes the CSV text of the record through out; false when a write failed.
bool writeCsv(const SpectrumRecord& record, double scale, ChunkedOutput& out) {
    const std::size_t held = heldPoints(record);
    auto sample = [&](std::size_t i) { return static_cast<double>(record.samples[i]) * scale; };

    if (record.detectMode == 2) {
        out.add(os::formatC("Number of Points: %d\r\n", record.pointCount / 2));
        out.add(os::formatC("Bandwidth: %.15f\r\n", record.bandwidth));
        out.add("Data:\r\n");
        const std::size_t pairs = static_cast<std::size_t>(std::max(0, record.pointCount / 2));
        // Stops at whichever ends first, the announced pairs or the held samples. A pointCount of
        // 8 with 5 samples announces 4 points but writes 2 rows, since the third pair would need
        // index 5.
        for (std::size_t i = 0; i < pairs && 2 * i + 1 < held; ++i)
            out.add(os::formatC("%.3f, %.3f\r\n", sample(2 * i), sample(2 * i + 1)));
        return out.flush();
    }

    out.add(os::formatC("Number of Points: %d\r\n", record.pointCount));
    out.add(os::formatC("Bandwidth: %.15f\r\n", record.bandwidth));
    // The spacing follows the announced pointCount, not the held samples: bandwidth 1000 over 4
    // points gives 250, so point 3 lies at 750.000000. The test avoids a division by zero.
    const double hzPerPoint = record.pointCount > 0 ? record.bandwidth / record.pointCount : 0.0;
    switch (record.domain) {
    case kDomainTransient:
        out.add("Data:\r\n");
        // The time step is half the reciprocal of the bandwidth: 500000 Hz puts point 1 at
        // 1.000000e-06 s.
        for (std::size_t i = 0; i < held; ++i)
            out.add(os::formatC("%.6e,%.3f\r\n", static_cast<double>(i) * 0.5 / record.bandwidth, sample(i)));
        break;
    case kDomainFrequency:
        out.add("Data:\r\n");
        // Point 0 gets a fixed zero row whatever its sample holds, so the loop starts at 1.
        if (held > 0)
            out.add(os::formatC("%.6f,%.3f\r\n", 0.0, 0.0));
        for (std::size_t i = 1; i < held; ++i)
            out.add(os::formatC("%.6f,%.3f\r\n", static_cast<double>(i) * hzPerPoint, sample(i)));
        break;
    case kDomainFrequencyFile: {
        out.add(os::formatC("Coeff 0 = %.6f\r\n", record.calA));
        out.add(os::formatC("Coeff 1 = %.6f\r\n", record.calB));
        out.add("Data:\r\n");
        const std::vector<double> mz = massAxis(record, held);
        for (std::size_t i = 0; i < held; ++i)
            out.add(os::formatC("%.6f,%.3f\r\n", mz[i], sample(i)));
        break;
    }
    default:
        break;
    }
    return out.flush();
}

// An empty vector counts as written without a call. The bytes go out as they lie in memory, so T
// must be a plain number type.
template <typename T> bool writeValues(os::AtomicFileWriter& out, const std::vector<T>& values) {
    return values.empty() || out.write(values.data(), values.size() * sizeof(T));
}

// Last step of the record writers: a failed write discards the temporary file, a complete one is
// committed, and an empty result stands for success.
FileWriteResult commitOrRefuse(os::AtomicFileWriter& out, bool written, const std::string& path) {
    if (!written) {
        out.discard();
        return cannotWrite(path, out.failureCause());
    }
    if (out.commit() != 0)
        return cannotWrite(path, out.failureCause());
    return {};
}

} // namespace

FileWriteResult writeCsvSpectrum(const SpectrumRecord& record, const std::string& path) {
    os::AtomicFileWriter out;
    if (out.open(path, record.path) != 0)
        return cannotWrite(path, out.failureCause());
    ChunkedOutput chunks(out);
    return commitOrRefuse(out, writeCsv(record, 1.0, chunks), path);
}

FileWriteResult writeRawSpectrum(const SpectrumRecord& record, const std::string& path, double scale) {
    const std::size_t held = heldPoints(record);
    std::vector<float> values(held);
    for (std::size_t i = 0; i < held; ++i)
        values[i] = static_cast<float>(static_cast<double>(record.samples[i]) * scale);
    os::AtomicFileWriter out;
    if (out.open(path, record.path) != 0)
        return cannotWrite(path, out.failureCause());
    return commitOrRefuse(out, writeValues(out, values), path);
}

FileWriteResult writeBinaryXY(const SpectrumRecord& record, const std::string& path) {
    const std::size_t held = heldPoints(record);
    const std::vector<double> mz = massAxis(record, held);
    std::vector<float> axis(held);
    for (std::size_t i = 0; i < held; ++i)
        axis[i] = static_cast<float>(mz[i]);
    // The count is the held number, so it matches both blocks that follow: 800 points give 20 +
    // 3200 + 3200 = 6420 bytes.
    const std::vector<std::int32_t> head = {static_cast<std::int32_t>(held), 0, 0, 0, 0};
    os::AtomicFileWriter out;
    if (out.open(path, record.path) != 0)
        return cannotWrite(path, out.failureCause());
    const bool written = writeValues(out, head) && writeValues(out, axis) &&
                         (held == 0 || out.write(record.samples.data(), held * sizeof(float)));
    return commitOrRefuse(out, written, path);
}

std::string binaryXYFileName(const std::string& chosen) {
    constexpr std::string_view kBin = ".bin";
    // The length test keeps the subtraction from wrapping below zero. The name scan becomes
    // scan.bin, while scan.BIN stays as it is.
    const bool hasBin = chosen.size() >= kBin.size() &&
                        os::equalsNoCase(std::string_view(chosen).substr(chosen.size() - kBin.size()), kBin);
    return hasBin ? chosen : chosen + ".bin";
}

FileWriteResult writeWaveFile(const SpectrumRecord& record, const std::string& path) {
    const std::size_t held = heldPoints(record);
    os::AtomicFileWriter out;
    if (out.open(path, record.path) != 0)
        return cannotWrite(path, out.failureCause());
    const bool written = out.write("RIFF") && out.write("WAVEfmt ") && out.write("fact") &&
                         out.write("data") &&
                         (held == 0 || out.write(record.samples.data(), held * sizeof(float)));
    return commitOrRefuse(out, written, path);
}

// Reads the whole old file into memory, then writes it again with the new values behind it. A
// count of 0 accepts a null pointer and rewrites the old bytes alone.
int StoreNewData(const float* values, int count, const std::string& path) {
    if (count < 0 || (count > 0 && values == nullptr))
        return -1;
    std::string old;
    if (hdr::FileHandle existing = hdr::openForReading(path)) {
        char buffer[1 << 15];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, existing.get())) > 0)
            old.append(buffer, n);
        // fread also returns 0 on an error; without this test a partly read file would replace the
        // complete one.
        if (std::ferror(existing.get()))
            return -1;
    }
    os::AtomicFileWriter out;
    if (out.open(path) != 0)
        return -1;
    const bool written =
        out.write(old) && (count == 0 || out.write(values, static_cast<std::size_t>(count) * sizeof(float)));
    if (!written) {
        out.discard();
        return -1;
    }
    return out.commit() == 0 ? 0 : -1;
}
