/*
 * Turns tables of float values and two-column text into spectrum records. The binary readers open
 * a file, compare its size with the rows asked for, and let forEachRow stream it in blocks to a
 * lambda that picks the values wanted. Results are gathered in locals and handed over as the last
 * step, so a refused file leaves the caller's data alone. The header from readZovHeader sets the
 * row width for readZovSamples, and the points from readStandingTofLines go on to fillStandingTof.
 */
#include "spectrum/table_readers.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/os/c_locale.h"
#include "platform/os/regular_file.h"
#include "spectrum/data_file_common.h"

namespace {

// unique_ptr calls its deleter only for a non-null pointer, so a failed open never reaches fclose.
struct FileCloser {
    void operator()(std::FILE* f) const noexcept { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Leaves the position at byte 0, so a caller can read a header at once. A failed seek or ftell
// gives -1, which the callers' size checks refuse like a file that is too short.
std::int64_t fileSize(std::FILE* file) {
    if (std::fseek(file, 0, SEEK_END) != 0)
        return -1;
    const long size = std::ftell(file);
    std::rewind(file);
    return size;
}

float floatAt(const unsigned char* bytes) {
    float v = 0.0F;
    std::memcpy(&v, bytes, sizeof v); // the files are little-endian, as is every target of this program
    return v;
}

// Rows of rowValues float32 values from the current position of file, handed to take(row
// index, first value of the row) a block at a time. False when the file ended early.
template <typename Take>
bool forEachRow(std::FILE* file, std::int64_t rows, std::int64_t rowValues, Take take) {
    const std::int64_t rowBytes = rowValues * 4;
    // About 1 MiB a block: five values make 20 bytes a row and so 52428 rows. A row wider than 1
    // MiB would give 0 rows and a loop that does not advance, hence the lower bound of 1.
    const std::int64_t rowsPerBlock = std::max<std::int64_t>(1, (std::int64_t{1} << 20) / rowBytes);
    std::vector<unsigned char> block(static_cast<std::size_t>(std::min(rows, rowsPerBlock) * rowBytes));
    for (std::int64_t done = 0; done < rows;) {
        const std::int64_t n = std::min(rows - done, rowsPerBlock);
        const auto bytes = static_cast<std::size_t>(n * rowBytes);
        // Rows of earlier blocks have already gone to take when a later block is short, so take
        // must write to storage the caller can throw away.
        if (std::fread(block.data(), 1, bytes, file) != bytes)
            return false;
        for (std::int64_t r = 0; r < n; ++r)
            take(done + r, block.data() + r * rowBytes);
        done += n;
    }
    return true;
}

// Whether the file, from offset on, holds rows × rowValues float32 values.
bool holdsRows(std::int64_t bytesAfter, std::int64_t rows, std::int64_t rowValues) {
    // Multiplied in double because two factors near 2^31 times 4 come to about 2^64, past the
    // 64-bit range. Refusing rowValues of 0 here also keeps forEachRow from dividing by zero.
    return rows >= 0 && rowValues > 0 &&
           static_cast<double>(rows) * static_cast<double>(rowValues) * 4.0 <=
               static_cast<double>(bytesAfter);
}

} // namespace

int readZovHeader(const std::string& path, ZovHeader& header, ReportSink& sink) {
    FilePtr file(os::openRegularFile(path));
    if (!file)
        return -1;
    const std::int64_t size = fileSize(file.get());
    unsigned char bytes[kZovHeaderBytes];
    if (size < kZovHeaderBytes || std::fread(bytes, 1, sizeof bytes, file.get()) != sizeof bytes) {
        sink.message(kFileInputErrorTitle, kNotValidFormatText);
        return -2;
    }
    ZovHeader h;
    h.pointCount = floatAt(bytes);
    h.interval = floatAt(bytes + 4);
    // Kept as a double until its range is checked, since casting NaN or a huge value to an integer
    // is undefined. 5.9 becomes 5; 0.5 becomes 0 and so selects the default of 5.
    const double perRow = std::floor(static_cast<double>(floatAt(bytes + 8)));
    h.dataBytes = size - kZovHeaderBytes;
    // An interval of 0, a negative one or no number gives no bandwidth; a row needs the
    // sample at index 1; a row wider than the file holds no sample at all.
    const bool rowFits = perRow == 0.0 || (perRow >= 2.0 && perRow <= static_cast<double>(INT32_MAX) &&
                                           perRow * 4.0 <= static_cast<double>(h.dataBytes));
    // Written as a negated comparison so that a NaN interval is refused too; a NaN row width fails
    // each test of rowFits.
    if (!(h.interval > 0.0) || !std::isfinite(0.5 / h.interval) || !rowFits) {
        sink.message(kFileInputErrorTitle, kNotValidFormatText);
        return -2;
    }
    h.valuesPerRow = perRow == 0.0 ? 5 : static_cast<std::int32_t>(perRow);
    h.bandwidth = 0.5 / h.interval;
    header = h;
    return 0;
}

// 65536.4 gives entry 0 and 131071.6 gives entry 1. 100000 and NaN equal no entry and also give 0,
// so the result does not tell a match from the fallback.
int zovCountEntry(double pointCount) {
    const double rounded = std::round(pointCount);
    for (std::size_t i = 0; i < kZovPointCounts.size(); ++i)
        if (rounded == static_cast<double>(kZovPointCounts[i]))
            return static_cast<int>(i);
    return 0;
}

int readZovSamples(const std::string& path, const ZovHeader& header, std::int32_t count, int display,
                   SpectrumRecord& record, ReportSink& sink) {
    FilePtr file(os::openRegularFile(path));
    if (!file) {
        sink.message(kFileInputErrorTitle, notValidFormatText(path, errno));
        return -1;
    }
    const std::int64_t size = fileSize(file.get());
    // 65536 rows of five values need 1310720 bytes after the header. The size is measured again
    // because the file is opened anew since readZovHeader.
    if (size < kZovHeaderBytes || !holdsRows(size - kZovHeaderBytes, count, header.valuesPerRow) ||
        std::fseek(file.get(), kZovHeaderBytes, SEEK_SET) != 0) {
        sink.message(kFileInputErrorTitle, kTruncatedBlockText);
        return -1;
    }
    sig::FloatArray samples = sig::FloatArray::zeros(static_cast<std::size_t>(count));
    if (display == kZovDisplayTimeDomain) {
        float* out = samples.data();
        const bool whole =
            forEachRow(file.get(), count, header.valuesPerRow,
                       [out](std::int64_t r, const unsigned char* row) { out[r] = floatAt(row + 4); });
        if (!whole) {
            sink.message(kFileInputErrorTitle, kTruncatedBlockText);
            return -1;
        }
    }
    record.bandwidth = header.bandwidth;
    record.pointCount = count;
    record.samples = samples;
    return 0;
}

int addZovRows(const std::string& path, std::int32_t count, std::int32_t valuesPerRow,
               std::vector<double>& sums, ReportSink& sink) {
    FilePtr file(os::openRegularFile(path));
    const std::int64_t size = file ? fileSize(file.get()) : -1;
    // A row needs two values, since the lambda below reads its bytes 4 to 7. A file that did not
    // open has size -1 and gets the same message as a short one.
    if (!file || size < kZovHeaderBytes || valuesPerRow < 2 ||
        !holdsRows(size - kZovHeaderBytes, count, valuesPerRow) ||
        sums.size() < static_cast<std::size_t>(count) ||
        std::fseek(file.get(), kZovHeaderBytes, SEEK_SET) != 0) {
        sink.message(kFileInputErrorTitle, kTruncatedBlockText);
        return -1;
    }
    // Collected apart from sums because a read may fail midway, when some rows have already been
    // delivered.
    std::vector<double> added(static_cast<std::size_t>(count), 0.0);
    if (!forEachRow(file.get(), count, valuesPerRow, [&added](std::int64_t r, const unsigned char* row) {
            added[static_cast<std::size_t>(r)] = floatAt(row + 4);
        })) {
        sink.message(kFileInputErrorTitle, kTruncatedBlockText);
        return -1;
    }
    for (std::size_t i = 0; i < added.size(); ++i)
        sums[i] += added[i];
    return 0;
}

int readDolvetTable(const std::string& path, std::int32_t count, int display, SpectrumRecord& record,
                    ReportSink& sink) {
    FilePtr file(os::openRegularFile(path));
    if (!file) {
        sink.message(kFileInputErrorTitle, notValidFormatText(path, errno));
        return -1;
    }
    const std::int64_t size = fileSize(file.get());
    // Zero rows are refused here, unlike in readZovSamples, because the bandwidth is taken from
    // the last row.
    if (count <= 0 || !holdsRows(size, count, 5)) {
        sink.message(kFileInputErrorTitle, kTruncatedBlockText);
        return -1;
    }
    sig::FloatArray samples = sig::FloatArray::zeros(static_cast<std::size_t>(count));
    float* out = samples.data();
    double lastBandwidth = 0.0;
    const bool whole = forEachRow(file.get(), count, 5, [&](std::int64_t r, const unsigned char* row) {
        const float v0 = floatAt(row);
        const float v2 = floatAt(row + 8);
        const float v3 = floatAt(row + 12);
        const float v4 = floatAt(row + 16);
        lastBandwidth = v0;
        switch (display) {
        case kZovDisplayAbsorbance:
            out[r] = v2;
            break;
        // The ratio does not keep the quadrant: 1 over 1 and -1 over -1 both give about 0.785. A
        // zero v2 with a nonzero v3 makes the ratio infinite and the result plus or minus pi/2.
        case kZovDisplayPhase:
            // atan of value 3 over value 2; 0 / 0 gives 0 rather than no number.
            out[r] =
                (v2 == 0.0F && v3 == 0.0F) ? 0.0F : static_cast<float>(std::atan(double{v3} / double{v2}));
            break;
        case kZovDisplayMagnitude:
            out[r] = v4;
            break;
        case kZovDisplayDispersion:
            out[r] = v3;
            break;
        default:
            break;
        }
    });
    if (!whole) {
        sink.message(kFileInputErrorTitle, kTruncatedBlockText);
        return -1;
    }
    record.pointCount = count;
    record.samples = samples;
    record.bandwidth = lastBandwidth;
    return 0;
}

std::string noTofPointsText(const std::string& path) {
    return "No time-of-flight points in " + path;
}

int readStandingTofLines(const std::string& path, std::vector<TofPoint>& points, ReportSink& sink) {
    // Only a regular file under the data-list caps is read: anything else is refused at once,
    // and a line over the cap ends the reading with the file refused.
    os::CappedLineReader file(path, os::kDataListLimit);
    std::vector<TofPoint> read;
    std::string line;
    bool anyNumber = false; // a line begins with an x value
    while (file.readLine(line)) {
        TofPoint p;
        char* end = nullptr;
        p.x = os::strtodC(line.c_str(), &end);
        anyNumber = anyNumber || end != line.c_str();
        // strtol skips further blanks and stops at the first character that is no digit: "12.5
        // 37" gives 37 and "12.5 3.9" gives 3. A tab is not looked for, so with a tab alone the
        // count stays 0.
        const std::size_t blank = line.find(' ');
        if (blank != std::string::npos)
            p.count = static_cast<double>(std::strtol(line.c_str() + blank + 1, nullptr, 10));
        read.push_back(p);
    }
    // Checked before anyNumber, since the loop also ends when the reader refuses the file, and the
    // lines gathered so far are then only a part.
    if (file.status() != os::TextFileStatus::Read) {
        sink.message(kFileInputErrorTitle, os::fileRefusalText(path, file.refusal()));
        return -1;
    }
    if (!anyNumber) {
        sink.message(kFileInputErrorTitle, noTofPointsText(path));
        return -1;
    }
    points = std::move(read);
    return 0;
}

int fillStandingTof(const std::vector<TofPoint>& points, double width, SpectrumRecord& record,
                    ReportSink& sink) {
    if (width > 0.0 && width < 100.0) {
        const double lastX = points.empty() ? 0.0 : points.back().x;
        // The x of the last point sets the range, not the largest x. A last x of 12 at width 3
        // gives 12 / 3 + 1 = 5 bins, at 0, 3, 6, 9 and 12; without the 1 the point at 12 would
        // have no bin. An empty list gives one bin.
        const double bins = std::max(0.0, std::ceil(lastX / width)) + 1.0;
        if (!(bins <= static_cast<double>(kMaxTofBins))) {
            sink.message(kFileInputErrorTitle, kCountTooLargeText);
            return -1;
        }
        const auto n = static_cast<std::size_t>(bins);
        sig::FloatArray samples = sig::FloatArray::zeros(n);
        sig::DoubleArray x = sig::DoubleArray::uninitialized(n);
        for (std::size_t k = 0; k < n; ++k)
            x[k] = static_cast<double>(k) * width;
        for (const TofPoint& p : points) {
            // x = 10 at width 3 goes to bin 3. The range is tested before the cast, which drops
            // points below 0 and, in unsorted input, those past the last bin.
            const double bin = std::floor(p.x / width);
            if (bin >= 0.0 && bin < bins)
                samples[static_cast<std::size_t>(bin)] += static_cast<float>(p.count);
        }
        record.samples = samples;
        record.xData = x;
        record.pointCount = static_cast<std::int32_t>(n);
    } else {
        if (static_cast<std::int64_t>(points.size()) > kMaxPointCount) {
            sink.message(kFileInputErrorTitle, kCountTooLargeText);
            return -1;
        }
        const std::size_t n = points.size();
        sig::FloatArray samples = sig::FloatArray::uninitialized(n);
        sig::DoubleArray x = sig::DoubleArray::uninitialized(n);
        for (std::size_t k = 0; k < n; ++k) {
            x[k] = points[k].x;
            samples[k] = static_cast<float>(points[k].count);
        }
        record.samples = samples;
        record.xData = x;
        record.pointCount = static_cast<std::int32_t>(n);
    }
    record.domain = kDomainXyList;
    return 0;
}
