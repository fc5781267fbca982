/*
 * Turns a trace whose m/z falls with the index into a list of neutral masses with summed
 * abundances. deconvoluteTrace takes seed points from the most abundant down, settles a charge for
 * each, follows its isotopes to both sides and passes the peak ranges to incorporate. That
 * function interpolates a range onto one geometric mass grid shared by the whole run, so charge
 * states of the same mass add up in one entry. Points are claimed as they are taken in, which
 * makes later results depend on earlier ones. A rejected cluster's new entries are cut off again,
 * and the list is sorted at the end.
 */
#include "deconv/deconvolution.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "spectrum/index_sort.h"
#include "spectrum/report_sink.h"

namespace {

// Most isotope peaks followed on either side of a cluster's main peak.
constexpr int kMaxIsotopeSteps = 63;

} // namespace

// Drops entries from the back until count remain, keeping the three parallel vectors and the grid
// map in step; a negative count empties the list. A map entry left behind would send later sums to
// a removed index.
void MassAccumulator::truncate(int count) {
    while (static_cast<int>(masses.size()) > std::max(count, 0)) {
        const std::size_t e = masses.size() - 1;
        auto it = entryOfGrid.find(gridOfEntry[e]);
        if (it != entryOfGrid.end() && it->second == static_cast<int>(e))
            entryOfGrid.erase(it);
        masses.pop_back();
        abundances.pop_back();
        gridOfEntry.pop_back();
    }
}

// Adds trace points L to R, both included, at charge z to the mass grid and returns the entry
// count. Points are claimed while they are read, so they stay claimed even when the range is too
// short or too low to add anything.
int incorporate(int L, int R, const ClusterTrace& t, int z, MassAccumulator& acc, double xLast, double ratio,
                float mean) {
    const int m = R - L;
    if (m < 0)
        return acc.count();
    std::vector<double> M(static_cast<std::size_t>(m + 1));
    std::vector<double> A(static_cast<std::size_t>(m + 1));
    for (int r = 0; r <= m; ++r) {
        const int i = L + r;
        // Neutral mass from m/z: 501.00728 at z = 2 gives about 1000. M falls with r as the m/z
        // does, so M[0] is the top.
        M[static_cast<std::size_t>(r)] = (t.x[i] - kProtonMass) * z;
        if (!t.claimed(i)) {
            A[static_cast<std::size_t>(r)] = t.y[i] - mean;
            if (t.used != nullptr)
                t.used[i] = static_cast<std::uint16_t>(z);
        } else {
            // A claimed point counts as zero, so its signal is not added twice.
            A[static_cast<std::size_t>(r)] = 0.0;
        }
    }
    const double top = M[0];
    const double bottom = M[static_cast<std::size_t>(m)];
    // One point spans no grid; a mass at or below 0 has no place on it.
    if (m == 0 || !(bottom > 0.0) || !(top > bottom))
        return acc.count();

    // Grid steps across the range plus a margin for the lead-in below bottom: 1000.0 to 1000.5 at
    // ratio 40000 gives 20 + 5 = 25.
    const int nGrid = static_cast<int>((top - bottom) * ratio / bottom + 5.0);
    const double step = 1.0 / ratio + 1.0;
    // The exponent counts from xLast, not from this range, so equal k means the same mass in every
    // call of a run.
    const long long k0 = static_cast<long long>(std::log(bottom / xLast) / std::log(step) - 1.5);
    double g = xLast * std::pow(step, static_cast<double>(k0));
    int s = m - 1; // segment M[s+1]..M[s] of the grid point; the grid ascends, s falls
    for (int r = 0; r < nGrid; ++r, g *= step) {
        double G = 0.0;
        if (g >= bottom && g <= top) {
            // The segment that holds g; on a node the later segment (larger s) wins.
            while (s > 0 && g >= M[static_cast<std::size_t>(s)])
                --s;
            while (s < m - 1 && g < M[static_cast<std::size_t>(s + 1)])
                ++s;
            if (s + 1 <= m - 1 && g == M[static_cast<std::size_t>(s + 1)])
                ++s;
            const double hiM = M[static_cast<std::size_t>(s)];
            const double loM = M[static_cast<std::size_t>(s + 1)];
            const double hiA = A[static_cast<std::size_t>(s)];
            const double loA = A[static_cast<std::size_t>(s + 1)];
            // Linear between the two nodes: masses 1000.0 and 1000.4 with heights 10 and 30 give
            // 15 at 1000.1. Grid points outside the range keep G = 0 but can still become entries.
            G = loA + (hiA - loA) * (g - loM) / (hiM - loM);
        }
        const long long k = k0 + r;
        auto it = acc.entryOfGrid.find(k);
        // Known grid points are still summed when the list is full; only new ones are dropped
        // then.
        if (it != acc.entryOfGrid.end()) {
            acc.abundances[static_cast<std::size_t>(it->second)] += static_cast<float>(G);
        } else if (acc.masses.size() < acc.capacity) {
            acc.entryOfGrid.emplace(k, acc.count());
            acc.masses.push_back(g);
            acc.abundances.push_back(static_cast<float>(G));
            acc.gridOfEntry.push_back(k);
        }
    }
    return acc.count();
}

void sort2(int count, double* masses, float* abundances) {
    if (count < 2)
        return;
    std::vector<int> order(static_cast<std::size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [masses](int a, int b) { return masses[a] < masses[b]; });
    std::vector<double> m(static_cast<std::size_t>(count));
    std::vector<float> a(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        m[static_cast<std::size_t>(i)] = masses[order[static_cast<std::size_t>(i)]];
        a[static_cast<std::size_t>(i)] = abundances[order[static_cast<std::size_t>(i)]];
    }
    std::copy(m.begin(), m.end(), masses);
    std::copy(a.begin(), a.end(), abundances);
}

DeconvResult deconvoluteTrace(int n, const double* x, const float* y, const DeconvOptions& options,
                              ReportSink& sink) {
    DeconvResult result;
    if (n < 2 || !isMzTrace(n, x))
        return result;
    const double xLast = x[n - 1];
    // Last m/z over the last point spacing: 400 with spacing 0.01 gives 40000, so the grid step is
    // a factor of 1.000025.
    const double ratio = x[n - 1] / (x[n - 2] - x[n - 1]);
    if (!(xLast > 0.0) || !std::isfinite(ratio) || !(ratio > 0.0))
        return result;

    // Order of the points by ascending abundance (one-based, as indexx fills it).
    std::vector<float> a1(static_cast<std::size_t>(n) + 1, 0.0f);
    std::copy(y, y + n, a1.begin() + 1);
    std::vector<unsigned> order(static_cast<std::size_t>(n) + 1, 0u);
    indexx(static_cast<unsigned>(n), a1.data(), order.data());

    std::vector<std::uint16_t> used(static_cast<std::size_t>(n), 0);
    const ClusterTrace trace{n, x, y, used.data()};
    MassAccumulator acc(static_cast<std::size_t>(n) + 4096);

    // indexx sorts ascending, so k = n - 1 picks the tallest point. A cancelled run keeps the
    // clusters found so far.
    for (int k = n - 1; k >= 1 && acc.count() <= n; --k) {
        sink.progress(n - 1 - k, n - 1);
        if (sink.cancelled())
            break;
        const int p = static_cast<int>(order[static_cast<std::size_t>(k) + 1]) - 1;
        if (trace.claimed(p))
            continue;
        int lo = 0;
        int hi = 0;
        chargeWindow(trace, p, lo, hi);
        double mean = 0.0;
        double sd = 0.0;
        const double T = auto_find_threshold(n, y, lo, hi, mean, sd);
        // Ends the whole run, not just this candidate. With mean 100, sd 20 and multiple 4, a
        // height below 180 stops it.
        if (y[p] - mean < options.significanceMultiple * sd)
            break;
        const float Tf = static_cast<float>(T);
        int L = 0;
        int R = 0;
        find_peak(n, y, p, kPeakSearchRange, kPeakSearchWidth, L, R, Tf);
        // A peak that does not stand above the noise of its window takes in no cluster: noise
        // alone reaches a few local deviations somewhere among thousands of points.
        const RangeNoise noise = noiseAround(y, lo, hi, L, R);
        if (!noise.reaches(y[p], kClusterMinSignalToNoise))
            continue;

        int z = 0;
        switch (options.method) {
        case ChargeMethod::WellResolved:
            z = determine_low_charge(trace, p, T, 0);
            break;
        case ChargeMethod::PoorlyResolved:
            z = determine_high_charge(trace, p, T, options.upperMassLimitKDa, options.massAccuracyPpm);
            break;
        case ChargeMethod::Mixed:
            z = determine_mixed_charge(trace, p, T, options.massAccuracyPpm);
            break;
        }
        if (z <= 0 || R - L < 2)
            continue;

        // Isotopes are held to a fixed three deviations, whatever multiple the options set for
        // seeds.
        const double cut = mean + 3.0 * sd;
        const float fmean = static_cast<float>(mean);
        int iso = 0;
        int added = 0;
        float tallestIsotope = -std::numeric_limits<float>::infinity();
        // Counts the isotope and the entries it appended; sums into existing entries are not in
        // added, so truncate can remove exactly the new tail.
        auto takeIn = [&](int apex) {
            tallestIsotope = std::max(tallestIsotope, y[apex]);
            int l = 0;
            int r = 0;
            find_peak(n, y, apex, kPeakSearchRange, kPeakSearchWidth, l, r, Tf);
            const int before = acc.count();
            incorporate(l, r, trace, z, acc, xLast, ratio, fmean);
            ++iso;
            added += acc.count() - before;
        };

        // Towards lower m/z.
        for (int j = 1, cur = p; j <= kMaxIsotopeSteps; ++j) {
            // Measured from the seed rather than from the last apex, so position errors do not
            // build up. Stopping at x[n - 1] also guarantees that the search for q ends inside the
            // trace.
            const double target = x[p] - j * kIsotopeSpacing / z;
            if (target <= x[n - 1] || cur + 1 >= n)
                break;
            int q = cur + 1;
            while (x[q] > target)
                ++q;
            const int apex = peakApex(trace, q, 15, q - 1);
            if (y[apex] <= cut)
                break;
            // A claimed isotope is stepped over without being counted, while one at or below cut
            // ends the walk.
            if (trace.claimed(apex)) {
                cur = q;
                continue;
            }
            takeIn(apex);
            cur = apex;
        }
        // Towards higher m/z.
        for (int j = 1, cur = p; j <= kMaxIsotopeSteps && cur > 0; ++j) {
            // Mirror of the walk above: higher m/z lies at lower indices, so cur > 0 keeps q from
            // going negative.
            const double target = x[p] + j * kIsotopeSpacing / z;
            if (x[0] <= target)
                break;
            int q = cur - 1;
            while (q > 0 && x[q] < target)
                --q;
            const int apex = peakApex(trace, q, 15, q - 1);
            if (y[apex] <= cut)
                break;
            if (trace.claimed(apex)) {
                if (q == 0)
                    break;
                cur = q - 1;
                continue;
            }
            takeIn(apex);
            cur = apex;
        }

        // Few isotopes at a high mass, none at all, or none that stands above the noise: not a
        // cluster. What it appended goes; what it added to earlier entries and its claims stay.
        if (iso == 0 || (iso <= 7 && x[p] * z > 1000.0 * std::pow(2.0, iso)) ||
            !noise.reaches(tallestIsotope, kIsotopeMinSignalToNoise)) {
            // The mass limit doubles with each isotope: 3 isotopes allow m/z times charge up to
            // 8000, so 900 at z = 10 is rejected and 900 at z = 8 passes. From 8 isotopes on there
            // is no limit.
            acc.truncate(acc.count() - added);
            continue;
        }
        find_peak(n, y, p, kPeakSearchRange, kPeakSearchWidth, L, R, Tf);
        // The seed's own peak goes in only once the cluster is accepted, so a rejected seed does
        // not claim its range here. Points its isotopes' ranges already claimed add nothing.
        incorporate(L, R, trace, z, acc, xLast, ratio, fmean);
        result.labels.push_back({x[p], static_cast<double>(y[p]), clusterLabel(x[p], z)});
    }

    // Sorting must come last: it reorders masses and abundances but not the grid map, whose
    // indices no longer fit afterwards.
    const int count = acc.count();
    if (count >= 2)
        sort2(count, acc.masses.data(), acc.abundances.data());
    result.masses = std::move(acc.masses);
    result.abundances = std::move(acc.abundances);
    return result;
}
