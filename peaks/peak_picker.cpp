#include "peaks/peak_picker.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>

#include "peaks/noise.h"
#include "peaks/smoothed_rise.h"
#include "platform/threads/parallel_ranges.h"
#include "spectrum/calibration_law.h"

using peaks_detail::SampleView;

namespace {

// Width of one S/N window in m/z.
constexpr double kSnWindowWidth = 3.0;

// From this many samples in the S/N windows of a pick, the windows are measured on the pool.
constexpr std::int64_t kSnWindowsSplitFrom = 1 << 16;

// S/N of every peak of the record from the noise of the 3-m/z window that holds it.
int windowSignalToNoise(SpectrumRecord& record);

// Points of the record that hold samples.
std::int64_t sampleCount(const SpectrumRecord& record) {
    if (record.pointCount <= 0)
        return 0;
    return static_cast<std::int64_t>(
        std::min(record.samples.size(), static_cast<std::size_t>(record.pointCount)));
}

SampleView samplesOf(const SpectrumRecord& record) {
    return SampleView(record.samples.data(), sampleCount(record));
}

// A finite double as a point index, limited to [lo, hi]; NaN gives `nanValue`.
std::int64_t toIndex(double x, std::int64_t lo, std::int64_t hi, std::int64_t nanValue) {
    if (std::isnan(x))
        return nanValue;
    if (x <= static_cast<double>(lo))
        return lo;
    if (x >= static_cast<double>(hi))
        return hi;
    return static_cast<std::int64_t>(x);
}

// Point of an m/z for the S/N windows: the nearest integer to f(m) / hzppt, with the law
// written as 2 B |V| / (sqrt(A^2 + 4 B |V| m) - A). Where that form has no value (B or V
// zero) the law is taken in its other form. NaN when the m/z has no frequency.
double snWindowPoint(const SpectrumRecord& record, double mz) {
    const double a = record.calA;
    const double bv = record.calB * std::fabs(record.trapVoltage);
    double f = 2.0 * bv / (std::sqrt(a * a + 4.0 * bv * mz) - a);
    if (!std::isfinite(f))
        f = twoTermFrequency(record, mz);
    const double point = f / record.hzppt;
    if (!std::isfinite(point))
        return std::nan("");
    return std::round(point);
}

// The search regions of a pick in point indexes, in ascending order: [first, last] less
// the points whose m/z lies inside a notch.
std::vector<std::pair<std::int64_t, std::int64_t>> searchRegions(const SpectrumRecord& record,
                                                                 std::int64_t first, std::int64_t last,
                                                                 const PeakPickOptions& options) {
    std::vector<std::pair<std::int64_t, std::int64_t>> regions;
    if (first > last)
        return regions;
    if (!options.useExclude || options.notches.empty()) {
        regions.emplace_back(first, last);
        return regions;
    }
    // Points of a notch [s, e]: from the first point at or above f(e) to the last at or below f(s).
    std::vector<std::pair<std::int64_t, std::int64_t>> spans;
    for (const ExcludeNotch& notch : options.notches) {
        const double low = std::min(notch.start, notch.end);
        const double high = std::max(notch.start, notch.end);
        const double from = std::ceil(twoTermFrequency(record, high) / record.hzppt);
        const double to = std::floor(twoTermFrequency(record, low) / record.hzppt);
        if (std::isnan(from) || std::isnan(to) || from > to)
            continue;
        spans.emplace_back(toIndex(from, first, last + 1, first), toIndex(to, first - 1, last, last));
    }
    std::sort(spans.begin(), spans.end());
    std::int64_t next = first;
    for (const auto& [from, to] : spans) {
        if (from > to)
            continue;
        if (from > next)
            regions.emplace_back(next, from - 1);
        next = std::max(next, to + 1);
    }
    if (next <= last)
        regions.emplace_back(next, last);
    return regions;
}

// The next apex the smoothed-rise finder accepts in [r0, r1] from scan position i, or -1
// when the region holds no further one; i is left where the scan goes on (r1 once done).
template <typename View>
std::int64_t nextSmoothedRiseApex(const View& y, std::int64_t& i, std::int64_t r0, std::int64_t r1, double tp,
                                  double tn, double minWidth) {
    peaks_detail::RiseCandidate c;
    while (peaks_detail::riseAndFall(y, i, r1, c)) {
        if (!peaks_detail::qualifies(c, r1, minWidth, tn)) {
            i = c.valley;
            continue;
        }
        double maximum = 0.0;
        const std::int64_t a = peaks_detail::apexOf(y, c, maximum);
        const bool accepted = maximum > tp && a != r0 && a != r1 && y(a) > y(a - 1) && y(a) > y(a + 1);
        // After a candidate whose valley reaches the region end the region is done.
        i = c.valley >= r1 ? r1 : a + 1;
        if (accepted)
            return a;
    }
    i = r1;
    return -1;
}

// The two tests of the smoothed-rise scan as bits, for 4,096 points at a time:
// rise bit p = S(p + 1) > y(p) (a rise that reached p goes on) and fall bit q = S(q) > S(q + 1)
// (a fall that reached q goes on), S being the three-point smoothed value with the samples
// outside the array read as 0, worked out exactly as the scan works it out. The scan then
// finds where a rise or a fall stops by the first clear bit instead of point by point.
class RiseFallBits {
public:
    enum Test { rise = 0, fall = 1 };

    RiseFallBits(const float* y, std::int64_t n) : y_(y), n_(n) {}

    // The first point q in [p, limit) whose bit of test is clear; limit when there is none.
    std::int64_t firstClear(Test test, std::int64_t p, std::int64_t limit) {
        while (p < limit) {
            if (p < base_ || p >= base_ + kSpan)
                fill(p);
            const std::int64_t offset = p - base_;
            const std::uint64_t clear = ~bits_[test][static_cast<std::size_t>(offset >> 6)] >> (offset & 63);
            if (clear != 0)
                return std::min(p + std::countr_zero(clear), limit);
            p = base_ + ((offset >> 6) + 1) * 64;
        }
        return limit;
    }

private:
    static constexpr int kWords = 64;
    static constexpr std::int64_t kSpan = kWords * 64;

    // Sample k, 0 outside the array.
    double at(std::int64_t k) const { return k >= 0 && k < n_ ? static_cast<double>(y_[k]) : 0.0; }

    // 64 bytes of 0 or 1 as the bits of a word, byte j to bit j: the multiplication gathers the
    // low bits of eight bytes into the top byte of the product.
    static std::uint64_t packBytes(const std::array<std::uint8_t, 64>& bytes) {
        std::uint64_t word = 0;
        for (std::size_t k = 0; k < 8; ++k) {
            std::uint64_t eight = 0;
            for (std::size_t i = 0; i < 8; ++i)
                eight |= static_cast<std::uint64_t>(bytes[8 * k + i]) << (8 * i);
            word |= ((eight * 0x0102040810204080ULL) >> 56) << (8 * k);
        }
        return word;
    }

    // The bits of the kSpan points from the multiple of 64 at or below p.
    void fill(std::int64_t p) {
        base_ = p - (p & 63);
        std::array<double, 67> raw{}; // samples first - 1 .. first + 65
        std::array<double, 65> smooth{};
        for (int w = 0; w < kWords; ++w) {
            const std::int64_t first = base_ + 64 * w;
            if (first >= 1 && first + 65 < n_) {
                const float* y = y_ + first - 1;
                for (std::size_t j = 0; j < raw.size(); ++j)
                    raw[j] = static_cast<double>(y[j]);
            } else {
                for (std::size_t j = 0; j < raw.size(); ++j)
                    raw[j] = at(first - 1 + static_cast<std::int64_t>(j));
            }
            for (std::size_t j = 0; j < smooth.size(); ++j)
                smooth[j] = 0.25 * raw[j] + 0.5 * raw[j + 1] + 0.25 * raw[j + 2];
            std::array<std::uint8_t, 64> up{};
            std::array<std::uint8_t, 64> down{};
            for (std::size_t j = 0; j < 64; ++j) {
                up[j] = smooth[j + 1] > raw[j + 1] ? 1 : 0;
                down[j] = smooth[j] > smooth[j + 1] ? 1 : 0;
            }
            bits_[rise][static_cast<std::size_t>(w)] = packBytes(up);
            bits_[fall][static_cast<std::size_t>(w)] = packBytes(down);
        }
    }

    const float* y_;
    std::int64_t n_;
    std::int64_t base_ = std::numeric_limits<std::int64_t>::min() / 2;
    std::array<std::array<std::uint64_t, kWords>, 2> bits_{};
};

// One candidate of the smoothed-rise scan of [r0, r1] from position i, as
// nextSmoothedRiseApex takes it, with each rise and fall found from the bits. Returns the
// position the scan goes on from (r1: the region is done) and gives the accepted apex through
// apex (-1 when the candidate gives none).
template <typename View>
std::int64_t scanStep(const View& y, RiseFallBits& bits, std::int64_t i, std::int64_t r0, std::int64_t r1,
                      double tp, double tn, double minWidth, std::int64_t& apex) {
    apex = -1;
    peaks_detail::RiseCandidate c;
    c.start = i;
    // The rise: the first step compares with 0, each further one with the sample reached.
    if (y.smoothed(i + 1) > 0.0) {
        c.top = bits.firstClear(RiseFallBits::rise, i + 1, r1);
        if (c.top >= r1)
            return r1; // the rise reaches the region end: no candidate, the region is done
        c.topValue = y(c.top);
    } else {
        c.top = i;
        c.topValue = 0.0;
    }
    c.valley = bits.firstClear(RiseFallBits::fall, c.top + 1, r1);
    if (!peaks_detail::qualifies(c, r1, minWidth, tn))
        return c.valley;
    double maximum = 0.0;
    const std::int64_t a = peaks_detail::apexOf(y, c, maximum);
    if (maximum > tp && a != r0 && a != r1 && y(a) > y(a - 1) && y(a) > y(a + 1))
        apex = a;
    // After a candidate whose valley reaches the region end the region is done.
    return c.valley >= r1 ? r1 : a + 1;
}

// From this many points a region's scan is cut into blocks of at least kScanBlock points on
// the pool.
constexpr std::int64_t kScanSplitFrom = std::int64_t{1} << 18;
constexpr std::int64_t kScanBlock = std::int64_t{1} << 16;
// The candidates a block keeps of its own scan to meet the scan that comes from before it.
constexpr std::size_t kMeetingStarts = 64;

// One block of a cut scan. The scan is a chain of candidates, each starting where the one
// before it ends, so a block cannot know where its first candidate starts; it scans from its
// own first point instead. Where the scan coming from before reaches one of the block's own
// candidate starts, it goes on exactly as the block's scan did from there.
struct ScanBlock {
    std::int64_t from = 0; // the block holds the candidates starting in [from, to)
    std::int64_t to = 0;
    std::vector<std::int64_t> starts;                         // its first candidate starts
    std::vector<std::pair<std::size_t, std::int64_t>> apexes; // (candidate number, apex)
    std::int64_t exit = 0; // where its scan leaves it (at or past `to`; r1: the region is done)
};

// Smoothed-rise finder over [r0, r1]; appends the accepted apexes to `out`: the same scan as
// nextSmoothedRiseApex, candidate by candidate. A long region is scanned in blocks on the
// pool and the blocks joined as above; the apexes are those of the scan in one piece.
template <typename View>
void scanSmoothedRise(const View& y, const SampleView& samples, std::int64_t r0, std::int64_t r1, double tp,
                      double tn, double minWidth, std::vector<std::int64_t>& out) {
    const std::int64_t length = r1 - r0;
    const int threads =
        length >= kScanSplitFrom
            ? static_cast<int>(std::min<std::int64_t>(thr::loopThreads(), length / kScanBlock))
            : 1;
    RiseFallBits bits(samples.data(), samples.size());
    std::int64_t apex = -1;
    if (threads <= 1) {
        for (std::int64_t i = r0; i < r1;) {
            i = scanStep(y, bits, i, r0, r1, tp, tn, minWidth, apex);
            if (apex >= 0)
                out.push_back(apex);
        }
        return;
    }
    std::vector<ScanBlock> blocks(static_cast<std::size_t>(threads));
    for (int k = 0; k < threads; ++k) {
        blocks[static_cast<std::size_t>(k)].from = r0 + length * k / threads;
        blocks[static_cast<std::size_t>(k)].to = r0 + length * (k + 1) / threads;
    }
    thr::forEachRange(
        blocks.size(), 1,
        [&](std::size_t first, std::size_t last) {
            RiseFallBits own(samples.data(), samples.size());
            for (std::size_t k = first; k < last; ++k) {
                ScanBlock& b = blocks[k];
                std::int64_t i = b.from;
                std::int64_t found = -1;
                for (std::size_t number = 0; i < b.to; ++number) {
                    if (b.starts.size() < kMeetingStarts)
                        b.starts.push_back(i);
                    i = scanStep(y, own, i, r0, r1, tp, tn, minWidth, found);
                    if (found >= 0)
                        b.apexes.emplace_back(number, found);
                }
                b.exit = i;
            }
        },
        threads);
    // The scan in one piece: through each block until it meets the block's own scan.
    std::int64_t i = r0;
    for (const ScanBlock& b : blocks) {
        if (i >= r1)
            break;
        if (i >= b.to)
            continue; // a candidate reached past the whole block
        std::size_t j = 0;
        for (;;) {
            while (j < b.starts.size() && b.starts[j] < i)
                ++j;
            if (j < b.starts.size() && b.starts[j] == i) {
                for (const auto& [number, a] : b.apexes)
                    if (number >= j)
                        out.push_back(a);
                i = b.exit;
                break;
            }
            i = scanStep(y, bits, i, r0, r1, tp, tn, minWidth, apex);
            if (apex >= 0)
                out.push_back(apex);
            if (i >= b.to)
                break;
        }
    }
}

void findSmoothedRiseApexes(const SampleView& y, std::int64_t r0, std::int64_t r1, double tp, double tn,
                            double minWidth, std::vector<std::int64_t>& out) {
    if (r0 < 0 || r1 < r0)
        return;
    // The scan reads up to two samples past r1; where they exist the reads need no range test.
    if (r1 + 2 < y.size())
        scanSmoothedRise(peaks_detail::UncheckedSampleView(y.data(), y.size()), y, r0, r1, tp, tn, minWidth,
                         out);
    else
        scanSmoothedRise(y, y, r0, r1, tp, tn, minWidth, out);
}

// Simple finder over [r0, r1]: every point from r0 + 1 to r1 - 2 that stands above its
// neighbours, above tp, with both neighbours above tn.
void findSimpleApexes(const SampleView& y, std::int64_t r0, std::int64_t r1, double tp, double tn,
                      std::vector<std::int64_t>& out) {
    if (r0 < 0)
        r0 = 0;
    for (std::int64_t i = r0 + 1; i <= r1 - 2; ++i) {
        const double here = y(i);
        const double left = y(i - 1);
        const double right = y(i + 1);
        if (here > tp && left > tn && right > tn && here > left && here > right)
            out.push_back(i);
    }
}

std::vector<std::int64_t>& regionList(PeakIndexLists& lists, int region) {
    const std::size_t r = region < 0 ? 0 : static_cast<std::size_t>(region);
    if (lists.size() <= r)
        lists.resize(r + 1);
    return lists[r];
}

// Index of the first S/N window (in window order) holding mz, or -1. Windows 0 .. count-2
// are [start + 3j, start + 3j + 3], the last one [end - 3, end].
std::int64_t firstSnWindow(double mz, double start, double end, std::int64_t count) {
    if (std::isnan(mz))
        return -1;
    if (count > 1) {
        double t = (mz - start) / kSnWindowWidth;
        t = std::clamp(t, -4.0, static_cast<double>(count) + 4.0);
        const std::int64_t guess = static_cast<std::int64_t>(std::floor(t));
        const std::int64_t from = std::max<std::int64_t>(0, guess - 2);
        const std::int64_t to = std::min<std::int64_t>(count - 2, guess + 1);
        for (std::int64_t j = from; j <= to; ++j) {
            const double low = start + kSnWindowWidth * static_cast<double>(j);
            const double high = start + kSnWindowWidth * static_cast<double>(j) + kSnWindowWidth;
            if (low <= mz && mz <= high)
                return j;
        }
    }
    if (end - kSnWindowWidth <= mz && mz <= end)
        return count - 1;
    return -1;
}

} // namespace

std::int64_t FindTrevPeakIndexesOldAndNew(const SpectrumRecord& record, std::int64_t firstPoint,
                                          std::int64_t lastPoint, std::int64_t* countOut,
                                          PeakIndexLists& lists, double tp, double tn, int region,
                                          double minWidth) {
    std::vector<std::int64_t>& list = regionList(lists, region);
    const std::size_t before = list.size();
    const SampleView y = samplesOf(record);
    findSmoothedRiseApexes(y, firstPoint, std::min(lastPoint, y.size() - 1), tp, tn, minWidth, list);
    const auto found = static_cast<std::int64_t>(list.size() - before);
    if (countOut != nullptr)
        *countOut = found;
    return found;
}

std::int64_t FindPeakIndexScaledAbundance(const SpectrumRecord& record, std::int64_t& scanPosition,
                                          std::int64_t regionStart, std::int64_t regionEnd, double tp,
                                          double tn, double minWidth) {
    const SampleView y = samplesOf(record);
    const std::int64_t r1 = std::min(regionEnd, y.size() - 1);
    if (regionStart < 0 || r1 < regionStart)
        return -1;
    if (scanPosition < regionStart)
        scanPosition = regionStart;
    return nextSmoothedRiseApex(y, scanPosition, regionStart, r1, tp, tn, minWidth);
}

std::int64_t FindTrevPeakIndexes2(const SpectrumRecord& record, std::int64_t firstPoint,
                                  std::int64_t lastPoint, std::int64_t* countOut, PeakIndexLists& lists,
                                  double tp, double tn, int region, double minWidth) {
    std::vector<std::int64_t>& list = regionList(lists, region);
    const std::size_t before = list.size();
    std::int64_t scan = firstPoint;
    for (std::int64_t a;
         (a = FindPeakIndexScaledAbundance(record, scan, firstPoint, lastPoint, tp, tn, minWidth)) >= 0;)
        list.push_back(a);
    const auto found = static_cast<std::int64_t>(list.size() - before);
    if (countOut != nullptr)
        *countOut = found;
    return found;
}

std::int64_t FindTrevPeakIndexes(const SpectrumRecord& record, std::int64_t firstPoint,
                                 std::int64_t lastPoint, std::int64_t* countOut, PeakIndexLists& lists,
                                 double tp, double tn, int region) {
    std::vector<std::int64_t>& list = regionList(lists, region);
    const std::size_t before = list.size();
    const SampleView y = samplesOf(record);
    findSimpleApexes(y, firstPoint, std::min(lastPoint, y.size() - 1), tp, tn, list);
    const auto found = static_cast<std::int64_t>(list.size() - before);
    if (countOut != nullptr)
        *countOut = found;
    return found;
}

int AssignAllPeaks(SpectrumRecord& record, std::int64_t count, const std::vector<std::int64_t>& indexes) {
    const std::int64_t n = std::clamp<std::int64_t>(count, 0, static_cast<std::int64_t>(indexes.size()));
    const SampleView y = samplesOf(record);
    auto peaks = sig::Array<PeakRecord>::zeros(static_cast<std::size_t>(n));
    for (std::int64_t k = 0; k < n; ++k) {
        const std::int64_t apex = indexes[static_cast<std::size_t>(n - 1 - k)];
        const peaks_detail::ApexParabola parabola = peaks_detail::apexParabola(y, apex);
        const double d = parabola.vertexOffset();
        PeakRecord& p = peaks[static_cast<std::size_t>(k)];
        p.position = static_cast<double>(apex) + d;
        p.abundance = parabola.heightAt(d);
        p.frequency = record.hzppt * p.position;
        p.mz = twoTermMass(record, p.frequency);
        p.sn = -1.0;
        p.theoreticalMz = -1.0;
        p.calibrantFlag = 0;
        p.calibrantNumber = -1;
        p.fwhm = 1000.0;
        p.resolvingPower = -1.0;
    }
    record.peaks = peaks;
    record.peakCount = static_cast<std::int32_t>(n);
    CalculateRelativeAbundance(record);
    return 0;
}

int CalculateRelativeAbundance(SpectrumRecord& record) {
    const int n = std::clamp<int>(record.peakCount, 0, static_cast<int>(record.peaks.size()));
    if (n == 0)
        return 0;
    double largest = record.peaks[0].abundance;
    for (int k = 1; k < n; ++k)
        largest = std::max(largest, record.peaks[static_cast<std::size_t>(k)].abundance);
    for (int k = 0; k < n; ++k) {
        PeakRecord& p = record.peaks[static_cast<std::size_t>(k)];
        p.relAbundance = largest != 0.0 ? 100.0 * p.abundance / largest : 0.0;
    }
    return 0;
}

namespace {

// Sets the points of window w from its m/z limits (both ends included, limited to the samples
// that exist) and its count; no samples give firstPoint 0, lastPoint -1.
void setSnWindowPoints(const SpectrumRecord& record, SnWindow& w) {
    const std::int64_t n = sampleCount(record);
    const double from = snWindowPoint(record, w.highMz);
    const double to = snWindowPoint(record, w.lowMz);
    w.count = 0;
    if (std::isnan(from) || std::isnan(to) || n == 0) {
        w.firstPoint = 0;
        w.lastPoint = -1;
        return;
    }
    w.firstPoint = toIndex(from, 0, n, 0);
    w.lastPoint = toIndex(to, -1, n - 1, -1);
    if (w.firstPoint <= w.lastPoint)
        w.count = w.lastPoint - w.firstPoint + 1;
}

} // namespace

std::int64_t FillInEachSnRange(const SpectrumRecord& record, std::vector<SnWindow>& windows,
                               int windowNumber) {
    if (windowNumber < 0 || static_cast<std::size_t>(windowNumber) >= windows.size())
        return 0;
    SnWindow& w = windows[static_cast<std::size_t>(windowNumber)];
    setSnWindowPoints(record, w);
    w.samples.clear();
    if (w.count > 0) {
        const float* y = record.samples.data();
        w.samples.assign(y + w.firstPoint, y + w.lastPoint + 1);
    }
    return w.count;
}

int CalculateSignalToNoiseThrashStyle(SpectrumRecord& record) {
    if (record.snOverride != 0) {
        const int n = std::clamp<int>(record.peakCount, 0, static_cast<int>(record.peaks.size()));
        for (int k = 0; k < n; ++k) {
            PeakRecord& p = record.peaks[static_cast<std::size_t>(k)];
            p.sn = (p.abundance - record.snBaseline) / record.snSigma;
        }
        return 0;
    }
    return windowSignalToNoise(record);
}

namespace {

int windowSignalToNoise(SpectrumRecord& record) {
    const int n = std::clamp<int>(record.peakCount, 0, static_cast<int>(record.peaks.size()));
    const double start = record.pickStartMz;
    const double end = record.pickEndMz;
    // Number of windows: ceil of the range over 3 m/z, at least one.
    double windowCount = std::ceil((end - start) / kSnWindowWidth);
    if (!(windowCount >= 1.0))
        windowCount = 1.0;
    windowCount = std::min(windowCount, 1e15);
    const auto count = static_cast<std::int64_t>(windowCount);

    // Only the windows that hold a peak matter: each is measured once.
    std::vector<std::int64_t> windowOfPeak(static_cast<std::size_t>(n), -1);
    std::map<std::int64_t, int> slotOfWindow;
    std::vector<SnWindow> windows;
    for (int k = 0; k < n; ++k) {
        const std::int64_t j = firstSnWindow(record.peaks[static_cast<std::size_t>(k)].mz, start, end, count);
        windowOfPeak[static_cast<std::size_t>(k)] = j;
        if (j < 0 || slotOfWindow.count(j) != 0)
            continue;
        SnWindow w;
        if (j == count - 1) {
            w.lowMz = end - kSnWindowWidth;
            w.highMz = end;
        } else {
            w.lowMz = start + kSnWindowWidth * static_cast<double>(j);
            w.highMz = start + kSnWindowWidth * static_cast<double>(j) + kSnWindowWidth;
        }
        slotOfWindow[j] = static_cast<int>(windows.size());
        windows.push_back(std::move(w));
    }
    // The noise of each window straight from the record's samples (the same values
    // FillInEachSnRange copies), the windows shared among the pool's threads, the longest
    // first; each thread keeps one scratch for all its windows.
    std::vector<std::size_t> order(windows.size());
    std::int64_t points = 0;
    for (std::size_t s = 0; s < windows.size(); ++s) {
        setSnWindowPoints(record, windows[s]);
        order[s] = s;
        points += windows[s].count;
    }
    std::stable_sort(order.begin(), order.end(), [&windows](std::size_t a, std::size_t b) {
        return windows[a].count > windows[b].count;
    });
    const float* y = record.samples.data();
    std::atomic<std::size_t> next{0};
    auto measure = [&](std::size_t, std::size_t) {
        NoiseWorkspace workspace;
        for (std::size_t k; (k = next.fetch_add(1, std::memory_order_relaxed)) < order.size();) {
            SnWindow& w = windows[order[k]];
            // Windows of more samples than an int holds are not measured; they cannot occur
            // in a record, whose point count is an int.
            const int count = w.count > 0 && w.count <= INT32_MAX ? static_cast<int>(w.count) : 0;
            w.noiseLevel = CalculateThrashNoise_RP(count > 0 ? y + w.firstPoint : nullptr, count,
                                                   &w.noiseWidth, workspace);
        }
    };
    const std::size_t threads =
        points >= kSnWindowsSplitFrom ? std::min<std::size_t>(windows.size(), thr::loopThreads()) : 1;
    thr::forEachRange(threads, 1, measure, static_cast<int>(threads));
    for (int k = 0; k < n; ++k) {
        const std::int64_t j = windowOfPeak[static_cast<std::size_t>(k)];
        if (j < 0)
            continue;
        const SnWindow& w = windows[static_cast<std::size_t>(slotOfWindow[j])];
        PeakRecord& p = record.peaks[static_cast<std::size_t>(k)];
        p.sn = (p.abundance - w.noiseLevel) / w.noiseWidth;
    }
    return 0;
}

} // namespace

int CalculateRP(SpectrumRecord& record, int count) {
    const SampleView y = samplesOf(record);
    const std::int64_t points = y.size();
    const int n =
        std::clamp(count, 0, std::min<int>(record.peakCount, static_cast<int>(record.peaks.size())));
    for (int k = 0; k < n; ++k) {
        PeakRecord& p = record.peaks[static_cast<std::size_t>(k)];
        p.fwhm = 0.0;
        p.resolvingPower = -1.0;
        if (!std::isfinite(p.position) || points == 0)
            continue;
        const double h = p.abundance / 2.0;
        const std::int64_t centre = toIndex(std::round(p.position), 0, points - 1, 0);

        // Towards lower points: the last point above half height, the one before it at or below.
        std::int64_t i = centre;
        while (i > 0 && y(i - 1) > h)
            --i;
        if (i == 0)
            continue; // no sample at or below half height on this side
        const double xLeft = static_cast<double>(i - 1) + (h - y(i - 1)) / (y(i) - y(i - 1));

        // Towards higher points: the first point at or below half height.
        i = centre;
        while (i < points && y(i) > h)
            ++i;
        if (i == points || i == 0)
            continue;
        const double xRight = static_cast<double>(i - 1) + (h - y(i - 1)) / (y(i) - y(i - 1));

        // The lower point has the higher m/z, except on an axis whose frequency falls as the
        // point rises (detect mode 3): the width is the distance either way.
        p.fwhm = std::fabs(SPt_tomass(xLeft, record) - SPt_tomass(xRight, record));
        p.resolvingPower = p.mz / p.fwhm;
    }
    return 0;
}

int pickPeaks(SpectrumRecord& record, const PeakPickOptions& options) {
    record.pickStartMz = options.startMz;
    record.pickEndMz = options.endMz;
    record.pickPeakThreshold = options.peakThreshold;
    record.pickNoiseThreshold = options.noiseThreshold;
    if (record.hzppt <= 0.0 && record.pointCount > 0)
        record.hzppt = record.bandwidth / record.pointCount;

    // High m/z is low frequency is low point.
    const std::int64_t points = sampleCount(record);
    const std::int64_t upper = record.startIndex > 0
                                   ? static_cast<std::int64_t>(record.startIndex) + record.zoomCount
                                   : static_cast<std::int64_t>(record.pointCount) - 1;
    const double firstAt = std::floor(twoTermFrequency(record, options.endMz) / record.hzppt);
    const double lastAt = std::ceil(twoTermFrequency(record, options.startMz) / record.hzppt);
    std::int64_t first = 0;
    std::int64_t last = -1;
    if (!std::isnan(firstAt) && !std::isnan(lastAt) && points > 0) {
        // Kept inside the samples that exist.
        first = toIndex(firstAt, 0, std::min(upper, points - 1), 0);
        last = toIndex(lastAt, 0, points - 1, 0);
    }
    record.pickFirstIndex = first;
    record.pickLastIndex = last;

    const SampleView y = samplesOf(record);
    std::vector<std::int64_t> joined;
    for (const auto& [r0, r1] : searchRegions(record, first, last, options)) {
        std::vector<std::int64_t> found;
        if (options.simpleFinder) {
            findSimpleApexes(y, r0, r1, options.peakThreshold, options.noiseThreshold, found);
        } else {
            findSmoothedRiseApexes(y, r0, r1, options.peakThreshold, options.noiseThreshold, options.minWidth,
                                   found);
        }
        for (std::int64_t a : found) {
            if (joined.empty() || a > joined.back())
                joined.push_back(a);
        }
    }

    AssignAllPeaks(record, static_cast<std::int64_t>(joined.size()), joined);
    if (options.windowSnAlways)
        windowSignalToNoise(record);
    else
        CalculateSignalToNoiseThrashStyle(record);
    CalculateRP(record, record.peakCount);
    return record.peakCount;
}
