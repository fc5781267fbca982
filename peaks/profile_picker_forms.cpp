#include "peaks/profile_picker_forms.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <span>
#include <string>

#include "peaks/noise.h"
#include "platform/os/c_locale.h"
#include "platform/threads/parallel_ranges.h"
#include "platform/threads/thread_pool.h"
#include "spectrum/calibration_law.h"

namespace {

constexpr int kMaxWorkers = 64;

// A point number for the messages, whatever its size.
long long wide(std::int64_t v) {
    return static_cast<long long>(v);
}

// The samples of record that the pickers read: pointCount of them, or fewer when the array
// is shorter.
std::span<const float> dataOf(const SpectrumRecord& record) {
    const std::size_t n =
        std::min(record.samples.size(), static_cast<std::size_t>(std::max(record.pointCount, 0)));
    return {record.samples.data(), n};
}

// Picks the points first .. last of y with the profile picker, reading no sample at or past
// readEnd (> last). The picker sees the slice from first on against the points 0, 1, 2, ...;
// its window is 0 up to, not including, last - first + 1, so its rounding and cutting leave
// it as it is. The points of the peaks are taken back to the record's.
std::vector<ProfilePeak> pickPoints(std::span<const float> y, std::span<const float> sn, std::int64_t first,
                                    std::int64_t last, std::int64_t readEnd, ProfilePickOptions options) {
    const auto from = static_cast<std::size_t>(first);
    const auto length = static_cast<std::size_t>(readEnd - first);
    options.searchStart = 0.0;
    options.searchEnd = static_cast<double>(last - first + 1);
    const std::span<const float> snSlice =
        sn.size() >= y.size() ? sn.subspan(from, length) : std::span<const float>();
    std::vector<ProfilePeak> peaks = pickProfilePeaksOnPoints(y.subspan(from, length), snSlice, options);
    // A run's apex may lie on its valley, where the next run starts; when that run's highest
    // point is the same sample, the picker gives the peak twice. It is listed once.
    peaks.erase(std::unique(peaks.begin(), peaks.end(),
                            [](const ProfilePeak& a, const ProfilePeak& b) { return a.apex == b.apex; }),
                peaks.end());
    for (ProfilePeak& p : peaks) {
        p.apex += from;
        p.left += from;
        p.right += from;
        // The vertex offset again, from the same samples by the picker's formula, so that
        // the position does not depend on where the slice began.
        const double before = y[p.apex - 1];
        const double at = y[p.apex];
        const double after = y[p.apex + 1];
        const double t = -((after - before) / 2.0) / (2.0 * ((after + before) / 2.0 - at));
        p.position = static_cast<double>(p.apex) + t;
    }
    return peaks;
}

// Turns a list in scan order (ascending points) into ascending m/z: on the usual axis the
// m/z falls as the point rises, so the list is turned round; an axis that runs the other
// way is sorted all the same. Not-a-number m/z go last.
void byAscendingMz(std::vector<ProfilePeak>& peaks) {
    std::reverse(peaks.begin(), peaks.end());
    std::stable_sort(peaks.begin(), peaks.end(), [](const ProfilePeak& a, const ProfilePeak& b) {
        return a.mz < b.mz || (std::isnan(b.mz) && !std::isnan(a.mz));
    });
}

// The last point of the region that starts at p: the points whose m/z lies within half the
// S/N width of p's, at least three; the whole remainder up to last when the calibration
// gives no usable step.
std::int64_t regionEnd(const SpectrumRecord& record, std::int64_t p, std::int64_t last, double halfWidth) {
    const double mz = SPt_tomass(static_cast<double>(p), record);
    double next = -1.0;
    for (const double target : {mz - halfWidth, mz + halfWidth}) {
        const double q = One_mass_topt(target, record);
        if (std::isfinite(q) && q > static_cast<double>(p))
            next = next < 0.0 ? q : std::min(next, q);
    }
    if (!(next > 0.0) || next - static_cast<double>(p) > static_cast<double>(last - p))
        return last;
    // The region holds the points below the boundary.
    const auto end = static_cast<std::int64_t>(std::ceil(next)) - 1;
    return std::clamp(end, p + 2, last);
}

// The regions of the window first .. last (inclusive), in the order of the points.
void cutRegions(const SpectrumRecord& record, std::int64_t first, std::int64_t last, std::int64_t n,
                double snWidth, std::vector<PickRegion>& regions) {
    // Reuse the regions' peak lists, and so their memory.
    std::size_t count = 0;
    auto add = [&regions, &count](std::int64_t start, std::int64_t end) {
        if (count == regions.size())
            regions.emplace_back();
        PickRegion& r = regions[count];
        r.number = static_cast<int>(count) + 1;
        r.start = start;
        r.end = end;
        r.check = RegionCheck::usable;
        r.noiseLevel = 0.0;
        r.noiseWidth = 0.0;
        r.peaks.clear();
        r.failure = nullptr;
        ++count;
    };
    if (first >= n || last < first + 2 || n - 1 < first + 2) {
        add(first, last); // a window its worker will refuse
    } else {
        const std::int64_t cutLast = std::min(last, n - 1);
        const double halfWidth = snWidth / 2.0;
        const bool cut = std::isfinite(halfWidth) && halfWidth > 0.0;
        std::int64_t p = first;
        while (p <= cutLast) {
            std::int64_t e = cut ? regionEnd(record, p, cutLast, halfWidth) : cutLast;
            if (cutLast - e < 3)
                e = cutLast; // a remainder shorter than three points joins this region
            add(p, e);
            p = e + 1;
        }
        regions[count - 1].end = last;
    }
    regions.resize(count);
}

} // namespace

double Interp_midpoint_thread(std::int64_t i, double v, const float* y) {
    const double before = y[i - 1];
    const double at = y[i];
    if (before == at)
        return static_cast<double>(i - 1);
    return static_cast<double>(i - 1) + (before - v) / (before - at);
}

IndexPickResult FindProfilePeaks(const SpectrumRecord& record, const IndexPickOptions& options,
                                 PointAxisWorkspace& /*workspace*/, ReportSink& sink) {
    IndexPickResult result;
    const std::span<const float> y = dataOf(record);
    const auto n = static_cast<std::int64_t>(y.size());
    const std::int64_t first = std::max<std::int64_t>(options.startPoint, 0);
    const std::int64_t last = std::min(options.endPoint, n - 1);
    if (first >= n || options.endPoint < options.startPoint || last - first + 1 < 3) {
        sink.message("Operator Error", "Incorrect Mass Range");
        result.refused = true;
        return result;
    }
    ProfilePickOptions pick;
    pick.apexThreshold = options.apexThreshold;
    pick.riseThreshold = options.riseThreshold;
    pick.relative = options.relative;
    pick.maxAbundance = options.maxAbundance;
    pick.minWidth = options.minWidth;
    // Up to two samples past the window are read, as the picker reads them past its window.
    const std::int64_t readEnd = std::min(n, last + 3);
    const std::span<const float> sn(record.snArray.data(), record.snArray.size());
    result.peaks = pickPoints(y, sn, first, last, readEnd, pick);
    for (ProfilePeak& p : result.peaks) {
        p.mz = SPt_tomass(p.position, record);
        p.fwhm = std::fabs(SPt_tomass(static_cast<double>(p.left), record) -
                           SPt_tomass(static_cast<double>(p.right), record));
    }
    byAscendingMz(result.peaks);
    return result;
}

void Peak0Thread(const SpectrumRecord& record, const ThreadedPickOptions& options,
                 const std::vector<double>& axis, PickRegion& region) {
    NoiseWorkspace noise;
    Peak0Thread(record, options, axis, region, noise);
}

void Peak0Thread(const SpectrumRecord& record, const ThreadedPickOptions& options,
                 const std::vector<double>& /*axis*/, PickRegion& region, NoiseWorkspace& noise) {
    const std::span<const float> y = dataOf(record);
    const auto n = static_cast<std::int64_t>(y.size());
    region.peaks.clear();
    if (region.start < 0 || region.start >= n) {
        region.check = RegionCheck::startPastData;
        return;
    }
    if (region.end >= n) {
        region.check = RegionCheck::endPastData;
        return;
    }
    if (region.end < region.start + 2) {
        region.check = RegionCheck::tooShort;
        return;
    }
    region.check = RegionCheck::usable;
    const std::int64_t count = region.end - region.start + 1;
    const float* samples = y.data() + region.start;
    double width = 0.0;
    const double level = CalculateThrashNoise_RP(samples, static_cast<int>(count), &width, noise);
    region.noiseLevel = level;
    region.noiseWidth = width;

    ProfilePickOptions pick;
    pick.apexThreshold = static_cast<float>(level + options.snRatio * width);
    pick.riseThreshold = static_cast<float>(level + options.shoulderThreshold * width);
    pick.minWidth = options.minWidth;
    // As the picker reads up to two samples past its window, a region's last runs are
    // smoothed with the first samples after it (never past the data); cut at the region's
    // end instead, the picker would take the two last points for a run of their own.
    region.peaks = pickPoints(y, {}, region.start, region.end, std::min(n, region.end + 3), pick);

    for (ProfilePeak& p : region.peaks) {
        p.mz = SPt_tomass(p.position, record);
        // The half-height crossings between the samples around them, when both samples lie in
        // the region and enclose the level; the sample itself otherwise.
        const double half = static_cast<double>(y[p.apex]) / 2.0;
        const auto L = static_cast<std::int64_t>(p.left);
        const auto R = static_cast<std::int64_t>(p.right);
        double left = static_cast<double>(L);
        double right = static_cast<double>(R);
        if (L > region.start && y[static_cast<std::size_t>(L - 1)] < half &&
            half <= y[static_cast<std::size_t>(L)])
            left = Interp_midpoint_thread(L, half, y.data());
        if (R > L && y[static_cast<std::size_t>(R - 1)] > half && half >= y[static_cast<std::size_t>(R)])
            right = Interp_midpoint_thread(R, half, y.data());
        p.fwhm = std::fabs(SPt_tomass(right, record) - SPt_tomass(left, record));
        p.sn = width > 0.0 ? (p.height - level) / width : -1.0;
    }
}

std::vector<ProfilePeak> FindPeaksThread(const SpectrumRecord& record, const ThreadedPickOptions& options,
                                         ThreadedPickWorkspace& workspace, ReportSink& sink) {
    const auto n = static_cast<std::int64_t>(dataOf(record).size());
    const std::int64_t first = std::max<std::int64_t>(options.startPoint, 0);
    std::vector<PickRegion>& regions = workspace.regions;
    cutRegions(record, first, options.endPoint, n, options.snWidth, regions);

    const std::vector<double>& axis = workspace.axis.axis; // not read: the workers pick on point numbers

    // The regions go to the workers one at a time as each becomes free, the longest first:
    // on the usual axis the regions grow with the point, and the longest last would leave
    // the other workers idle at the end.
    std::vector<std::size_t>& order = workspace.order;
    order.resize(regions.size());
    for (std::size_t r = 0; r < order.size(); ++r)
        order[r] = r;
    std::stable_sort(order.begin(), order.end(), [&regions](std::size_t a, std::size_t b) {
        return regions[a].end - regions[a].start > regions[b].end - regions[b].start;
    });
    const int workers = std::clamp(options.workers, 1, kMaxWorkers);
    const int helpers = std::min<int>(workers, static_cast<int>(regions.size())) - 1;
    if (workspace.noise.size() < static_cast<std::size_t>(helpers + 1))
        workspace.noise.resize(static_cast<std::size_t>(helpers + 1));
    std::atomic<std::size_t> next{0};
    auto work = [&](std::size_t worker) {
        const thr::ScopedThreadCap ownLoops(1);
        NoiseWorkspace& noise = workspace.noise[worker];
        for (;;) {
            const std::size_t k = next.fetch_add(1, std::memory_order_relaxed);
            if (k >= order.size())
                return;
            const std::size_t r = order[k];
            try {
                Peak0Thread(record, options, axis, regions[r], noise);
            } catch (...) {
                regions[r].peaks.clear();
                regions[r].failure = std::current_exception();
            }
        }
    };
    if (helpers > 0) {
        thr::ThreadPool pool(helpers);
        for (int t = 1; t <= helpers; ++t)
            pool.schedule([&work, t] { work(static_cast<std::size_t>(t)); });
        work(0);
        pool.waitAll(thr::WaitMode::Block);
    } else {
        work(0);
    }

    for (const PickRegion& r : regions)
        if (r.failure)
            std::rethrow_exception(r.failure);

    // Each kind of message once, from the first region that met it.
    bool told[4] = {false, false, false, false};
    for (const PickRegion& r : regions) {
        const auto kind = static_cast<std::size_t>(r.check);
        if (r.check == RegionCheck::usable || told[kind])
            continue;
        told[kind] = true;
        const std::string title = os::formatC("Operation Error in Module %i", r.number);
        switch (r.check) {
        case RegionCheck::startPastData:
            sink.message(title,
                         os::formatC("Startpoint (%lld) exceeds datacount (%lld).", wide(r.start), wide(n)));
            break;
        case RegionCheck::endPastData:
            sink.message(title,
                         os::formatC("Endpoint (%lld) exceeds datacount (%lld).", wide(r.end), wide(n)));
            break;
        case RegionCheck::tooShort:
            sink.message(title,
                         os::formatC("Endpoint (%lld) must be 2 datapoints higher than startpoint (%lld).",
                                     wide(r.end), wide(r.start)));
            break;
        case RegionCheck::usable:
            break;
        }
    }

    std::size_t total = 0;
    for (const PickRegion& r : regions)
        total += r.peaks.size();
    std::vector<ProfilePeak> peaks;
    peaks.reserve(total);
    for (const PickRegion& r : regions)
        peaks.insert(peaks.end(), r.peaks.begin(), r.peaks.end());
    byAscendingMz(peaks);
    return peaks;
}
