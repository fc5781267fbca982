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

// The peak lists are read line by line under the data-list caps: what is no regular file, a
// file larger than the cap or a line longer than 64 KiB is refused rather than read through.
struct PeakListFile : os::CappedLineReader {
    explicit PeakListFile(const std::string& path) : CappedLineReader(path, os::kDataListLimit) {}
    // Why the file was not read, for a message: the program's own words where it is not there.
    std::string refusalText(const std::string& path) const {
        if (status() == os::TextFileStatus::CannotOpen && error() == ENOENT)
            return kPeakListMissingText;
        return os::fileRefusalText(path, refusal());
    }
};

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

std::string noPeaksText(const std::string& path) {
    return "No peaks in " + path;
}

int Get_Orvex_Peak_List(std::string& path, SpectrumRecord& record) {
    SilentSink silent;
    return Get_Orvex_Peak_List(path, record, silent);
}

int Get_Orvex_Peak_List(std::string& path, SpectrumRecord& record, ReportSink& sink) {
    path = peakListNameOfScan(path);
    PeakListFile file(path);
    if (!file.isOpen()) {
        sink.message(kPeakListMissingTitle, file.refusalText(path));
        return -1;
    }

    // Line 1: the announced count and the search range.
    std::string line;
    long announced = 0;
    bool counted = false; // line 1 gave a peak count
    double low = 100.0;
    double high = 1000.0;
    if (file.readLine(line)) {
        const std::size_t count = line.find("There were ");
        counted = count != std::string::npos;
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
        if (!file.readLine(line))
            break;
        if (n == 5)
            window = line.find(kWindowText) != std::string::npos;
    }
    std::string header;
    if (window) {
        file.readLine(header);
        file.readLine(line);
    }
    const bool snColumn = snColumnHeader(header);

    std::vector<Row> rows;
    while (static_cast<long>(rows.size()) < announced && file.readLine(line)) {
        if (endMarker(line))
            break;
        if (line.size() < 6)
            continue;
        double v[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
        rowNumbers(line, v, snColumn ? 6 : 5);
        rows.push_back(Row{v[0], v[1], v[2], v[3], v[4], v[5]});
    }
    // A file the reading stopped in (a line over the cap, a read error) is refused whole; one
    // without a count or a row is read as the empty list it gives, and said to hold no peaks.
    if (file.status() != os::TextFileStatus::Read) {
        sink.message(kPeakListMissingTitle, file.refusalText(path));
        return -1;
    }
    if (!counted && rows.empty())
        sink.message(kPeakListMissingTitle, noPeaksText(path));
    Set_Default_Parameters(record);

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
    PeakListFile file(fileName);
    if (!file.isOpen()) {
        result.refusal = os::fileRefusalText(fileName, file.refusal());
        return result;
    }
    result.opened = true;
    if (low > high)
        std::swap(low, high);

    std::string line;
    long announced = 0;
    if (file.readLine(line))
        announced = std::max(integerAt(line, 11), 0L);
    bool ended = false;
    for (int n = 2; n <= 5 && !ended; ++n) {
        if (!file.readLine(line)) {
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
    if (!ended && result.windowLine)
        for (int n = 6; n <= 8; ++n)
            if (!file.readLine(line))
                break;
    const std::size_t column = result.windowLine ? 33 : 15;

    float sum = 0.0F;
    for (long row = 0; !ended && row < announced && file.readLine(line); ++row) {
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
    // A file the reading stopped in (a line over the cap, a read error) counts as not read.
    if (file.status() != os::TextFileStatus::Read) {
        result = ScanSum{};
        result.refusal = os::fileRefusalText(fileName, file.refusal());
    }
    return result;
}

namespace {

// Rewrites the chromatogram's scans from their peak lists; the reason of each scan that could
// not be read goes to refused when given.
void recompute(SpectrumRecord& record, bool selected, double low, double high,
               std::vector<std::string>* refused = nullptr) {
    const std::size_t scans = std::min({static_cast<std::size_t>(std::max(record.pointCount, 0)),
                                        record.samples.size(), record.xData.size(), record.lcmsFiles.size()});
    for (std::size_t i = 0; i < scans; ++i) {
        const std::string file = peakListNameOfScan(record.lcmsFiles[i]);
        const ScanSum scan = sumScanPeakList(file, selected, low, high);
        record.xData[i] = scan.hasTime ? scan.time : static_cast<double>(i);
        record.samples[i] = static_cast<float>(scan.sum);
        record.lcmsFiles[i] = scanNameOfPeakList(file);
        if (refused && !scan.opened)
            refused->push_back(scan.refusal);
    }
}

} // namespace

std::string unreadScansText(const std::vector<std::string>& refused) {
    std::string text;
    const std::size_t shown = std::min(refused.size(), kUnreadScansShown);
    for (std::size_t i = 0; i < shown; ++i)
        text += (i > 0 ? "\n" : "") + refused[i];
    if (refused.size() > shown)
        text += "\n... and " + std::to_string(refused.size() - shown) + " more files that could not be read";
    return text;
}

int Get_Orvex_Lcms_Data(int fileCount, const std::vector<std::string>& files, SpectrumRecord& record) {
    SilentSink silent;
    return Get_Orvex_Lcms_Data(fileCount, files, record, silent);
}

int Get_Orvex_Lcms_Data(int fileCount, const std::vector<std::string>& files, SpectrumRecord& record,
                        ReportSink& sink) {
    Set_Default_Parameters(record);
    const std::size_t n = std::min(static_cast<std::size_t>(std::max(fileCount, 0)), files.size());
    record.lcmsFiles = sig::Array<std::string>::copyOf(files.data(), n);
    record.samples = sig::FloatArray::zeros(n);
    record.xData = sig::DoubleArray::zeros(n);
    record.pointCount = static_cast<std::int32_t>(n);
    record.lcmsFileCount = static_cast<std::int32_t>(n);
    record.domain = kDomainChromatogram;
    std::vector<std::string> refused;
    recompute(record, false, 0.0, 0.0, &refused);
    if (!refused.empty())
        sink.message(kPeakListMissingTitle, unreadScansText(refused));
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
