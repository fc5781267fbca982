#include "spectrum/peak_list_reader.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "platform/os/c_locale.h"
#include "platform/os/regular_file.h"
#include "spectrum/header_text.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const noexcept { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// One text line without its end (LF, CR LF), of which at most kPeakListLineKeep characters
// are kept. False at the end of the file with nothing read.
bool readLine(std::FILE* file, std::string& line) {
    line.clear();
    char buffer[4096];
    bool any = false;
    while (std::fgets(buffer, sizeof buffer, file)) {
        any = true;
        const std::size_t n = std::strlen(buffer);
        const bool ended = n > 0 && buffer[n - 1] == '\n';
        const std::size_t keep =
            std::min(ended ? n - 1 : n, kPeakListLineKeep - std::min(line.size(), kPeakListLineKeep));
        line.append(buffer, keep);
        if (ended)
            break;
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return any;
}

bool endsWithNoCase(std::string_view text, std::string_view ending) {
    return text.size() >= ending.size() &&
           hdr::startsWithNoCase(text.substr(text.size() - ending.size()), ending);
}

// The number at position pos of line (leading blanks skipped, "C" locale); 0 when the line
// is shorter or holds no number there.
double numberAt(const std::string& line, std::size_t pos) {
    if (pos >= line.size())
        return 0.0;
    return os::strtodC(line.c_str() + pos, nullptr);
}

long integerAt(const std::string& line, std::size_t pos) {
    if (pos >= line.size())
        return 0;
    return std::strtol(line.c_str() + pos, nullptr, 10);
}

bool endMarker(const std::string& line) {
    return !line.empty() && static_cast<unsigned char>(line[0]) == 0xFF;
}

// Up to count blank-separated numbers from text; the missing ones stay 0.
void rowNumbers(const std::string& line, double* values, int count) {
    const char* p = line.c_str();
    for (int i = 0; i < count; ++i) {
        char* end = nullptr;
        const double v = os::strtodC(p, &end);
        if (end == p)
            return;
        values[i] = v;
        p = end;
    }
}

// The number behind the first key found in line from `from` on; pos after it. 0 when none.
double numberBehind(const std::string& line, std::string_view key, std::size_t& from) {
    const std::size_t at = line.find(key, from);
    if (at == std::string::npos) {
        from = std::string::npos;
        return 0.0;
    }
    from = at + key.size();
    return numberAt(line, from);
}

constexpr std::string_view kWindowText = "Center of Mass for the Assigned Window is";
constexpr std::string_view kScanWindowText = " Center of Mass for the Assigned Window is";
constexpr std::string_view kDetectedText = "Data Detected at (seconds): ";

struct Row {
    double mz, height, abundance, resolvingPower, frequency, sn;
};

// The column header of a peak list whose rows end with the S/N: "... Frequency   S/N" (the
// peak-list panel's files) or "... Frequency\t\tSN" (the batch's).
bool snColumnHeader(std::string_view header) {
    while (!header.empty() && std::isspace(static_cast<unsigned char>(header.back())))
        header.remove_suffix(1);
    return header.find("Frequency") != std::string_view::npos &&
           (header.ends_with("S/N") || header.ends_with("SN"));
}

} // namespace

std::string peakListNameOfScan(const std::string& path) {
    if (!endsWithNoCase(path, ".Z"))
        return path;
    return path.substr(0, path.size() - 2) + "_Z.pks";
}

std::string scanNameOfPeakList(const std::string& path) {
    if (!endsWithNoCase(path, "_Z.pks"))
        return path;
    return path.substr(0, path.size() - 6) + ".Z";
}

int Get_Orvex_Peak_List(std::string& path, SpectrumRecord& record) {
    path = peakListNameOfScan(path);
    FilePtr file(os::openRegularFile(path));
    if (!file)
        return -1;
    Set_Default_Parameters(record);

    // Line 1: the announced count and the search range.
    std::string line;
    long announced = 0;
    double low = 100.0;
    double high = 1000.0;
    if (readLine(file.get(), line)) {
        const std::size_t count = line.find("There were ");
        announced = count == std::string::npos ? 0 : integerAt(line, count + 11);
        std::size_t from = count == std::string::npos ? 0 : count;
        const double start = numberBehind(line, "m/z=", from);
        const double end = from == std::string::npos ? 0.0 : numberBehind(line, "m/z=", from);
        low = start - 1.0;
        high = end + 1.0;
    }
    announced = std::max(announced, 0L);

    // Lines 2 to 4 skipped, line 5 tested, line 6 skipped, and with the window text lines 7
    // and 8 too: the rows begin at line 9, else at line 7.
    bool window = false;
    for (int n = 2; n <= 6; ++n) {
        if (!readLine(file.get(), line))
            break;
        if (n == 5)
            window = line.find(kWindowText) != std::string::npos;
    }
    std::string header;
    if (window) {
        readLine(file.get(), header);
        readLine(file.get(), line);
    }
    const bool snColumn = snColumnHeader(header);

    std::vector<Row> rows;
    while (static_cast<long>(rows.size()) < announced && readLine(file.get(), line)) {
        if (endMarker(line))
            break;
        if (line.size() < 6)
            continue;
        double v[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
        rowNumbers(line, v, snColumn ? 6 : 5);
        rows.push_back(Row{v[0], v[1], v[2], v[3], v[4], v[5]});
    }
    file.reset();

    const std::size_t n = rows.size();
    const std::size_t points = 5 * n + 2;
    record.xData = sig::DoubleArray::uninitialized(points);
    record.samples = sig::FloatArray::zeros(points);
    record.peaks = sig::Array<PeakRecord>::uninitialized(n);
    double* x = record.xData.data();
    x[0] = low;
    x[points - 1] = high;
    double base = low;
    for (std::size_t i = 0; i < n; ++i) {
        const Row& r = rows[i];
        x[5 * i + 1] = base + (r.mz - base) / 3.0;
        x[5 * i + 2] = base + 2.0 * (r.mz - base) / 3.0;
        x[5 * i + 3] = r.mz;
        x[5 * i + 4] = r.mz;
        x[5 * i + 5] = r.mz;
        record.samples[5 * i + 4] = static_cast<float>(r.height);
        base = r.mz;

        // Each value goes back into the field the list was written from, so that a list read
        // back is the list saved: the m/z, the height (the relative abundance, which is also
        // the stick's height and the abundance of the list), the S/N where the file has it.
        PeakRecord p;
        p.position = r.mz;
        p.mz = r.mz;
        p.abundance = static_cast<float>(r.height);
        p.relAbundance = static_cast<float>(r.height);
        p.frequency = r.frequency;
        p.resolvingPower = static_cast<float>(r.resolvingPower);
        // A resolving power of 0 gives no width (rather than an infinite one).
        p.fwhm = r.resolvingPower != 0.0 ? static_cast<float>(r.mz / r.resolvingPower) : 0.0;
        p.theoreticalMz = -1.0;
        p.calibrantFlag = 0;
        p.calibrantNumber = -1;
        p.sn = r.sn;
        record.peaks[i] = p;
    }
    record.peakCount = static_cast<std::int32_t>(n);
    record.pointCount = static_cast<std::int32_t>(points);
    record.domain = kDomainXyList;
    return 0;
}

ScanSum sumScanPeakList(const std::string& fileName, bool selected, double low, double high) {
    ScanSum result;
    FilePtr file(os::openRegularFile(fileName));
    if (!file)
        return result;
    result.opened = true;
    if (low > high)
        std::swap(low, high);

    std::string line;
    long announced = 0;
    if (readLine(file.get(), line))
        announced = std::max(integerAt(line, 11), 0L);
    bool ended = false;
    for (int n = 2; n <= 5 && !ended; ++n) {
        if (!readLine(file.get(), line)) {
            ended = true;
            break;
        }
        if (n == 4 && line.compare(0, kDetectedText.size(), kDetectedText) == 0) {
            char* end = nullptr;
            const char* text = line.c_str() + kDetectedText.size();
            const double t = os::strtodC(text, &end);
            if (end != text) {
                result.hasTime = true;
                result.time = t;
            }
        }
        if (n == 5)
            result.windowLine = hdr::containsNoCase(line, kScanWindowText);
    }
    if (ended)
        return result;
    if (result.windowLine)
        for (int n = 6; n <= 8; ++n)
            if (!readLine(file.get(), line))
                return result;
    const std::size_t column = result.windowLine ? 33 : 15;

    float sum = 0.0F;
    for (long row = 0; row < announced && readLine(file.get(), line); ++row) {
        if (endMarker(line))
            break;
        const double abundance = numberAt(line, column);
        if (selected) {
            const double mz = numberAt(line, 0);
            if (mz < low || mz > high)
                continue;
        }
        sum = static_cast<float>(static_cast<double>(sum) + abundance);
    }
    result.sum = sum;
    return result;
}

namespace {

// Rewrites the chromatogram's scans from their peak lists.
void recompute(SpectrumRecord& record, bool selected, double low, double high) {
    const std::size_t scans = std::min({static_cast<std::size_t>(std::max(record.pointCount, 0)),
                                        record.samples.size(), record.xData.size(), record.lcmsFiles.size()});
    for (std::size_t i = 0; i < scans; ++i) {
        const std::string file = peakListNameOfScan(record.lcmsFiles[i]);
        const ScanSum scan = sumScanPeakList(file, selected, low, high);
        record.xData[i] = scan.hasTime ? scan.time : static_cast<double>(i);
        record.samples[i] = static_cast<float>(scan.sum);
        record.lcmsFiles[i] = scanNameOfPeakList(file);
    }
}

} // namespace

int Get_Orvex_Lcms_Data(int fileCount, const std::vector<std::string>& files, SpectrumRecord& record) {
    Set_Default_Parameters(record);
    const std::size_t n = std::min(static_cast<std::size_t>(std::max(fileCount, 0)), files.size());
    record.lcmsFiles = sig::Array<std::string>::copyOf(files.data(), n);
    record.samples = sig::FloatArray::zeros(n);
    record.xData = sig::DoubleArray::zeros(n);
    record.pointCount = static_cast<std::int32_t>(n);
    record.lcmsFileCount = static_cast<std::int32_t>(n);
    record.domain = kDomainChromatogram;
    recompute(record, false, 0.0, 0.0);
    return 0;
}

int chromatogramSic(SpectrumRecord& record, double x1, double x2) {
    if (record.domain != kDomainChromatogram)
        return -1;
    recompute(record, true, std::min(x1, x2), std::max(x1, x2));
    return 0;
}

int chromatogramTic(SpectrumRecord& record) {
    if (record.domain != kDomainChromatogram)
        return -1;
    recompute(record, false, 0.0, 0.0);
    return 0;
}
