/*
 * Turns the peaks of a spectrum into Kendrick series: records whose m/z values lie one CH2 step
 * after another. Each peak becomes a record in the odd or even block, in ascending m/z, with
 * series -1 meaning unassigned. Growth then numbers the series of each block from 0, the sort
 * groups the records by that number, and the start tables are read off the sorted block, so these
 * steps must run in this order. The table rows, list lines and marks further down read the
 * finished blocks and depend on that grouping. The search and panel helpers at the end work on
 * rows, lines and numbers handed in by the caller.
 */
#include "formula/kendrick.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <numeric>

#include "platform/os/c_locale.h"

// ---------------------------------------------------------------- conventions

std::int32_t kendrickRoundNearest(double value) {
    // NaN gives 0 and values beyond the 32-bit range give the nearest limit, because casting such
    // a double to an integer is undefined in C++. With halves going away from zero, 2.5 becomes 3
    // and -2.5 becomes -3.
    if (std::isnan(value)) {
        return 0;
    }
    const double r = std::round(value); // halves away from zero
    if (r >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (r <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(r);
}

double kendrickMass(double mz) {
    return mz / kKendrickFactor;
}

std::int32_t kendrickNominalMass(double mz) {
    return kendrickRoundNearest(kendrickMass(mz));
}

// The defect is nominal minus exact Kendrick mass in thousandths, so its sign is the reverse of
// the fractional excess: a Kendrick mass of 300.123 gives -123 and one of 299.9 gives +100. As the
// nominal mass is the nearest integer, the result stays between -500 and 500 while the mass fits
// the 32-bit range.
std::int32_t kendrickKmdMilli(double mz) {
    const double km = kendrickMass(mz);
    return kendrickRoundNearest((static_cast<double>(kendrickRoundNearest(km)) - km) * 1000.0);
}

std::int32_t kendrickZStar(std::int32_t nominal) {
    // The second modulo brings a negative remainder back into 0 to 13, so the result is between
    // -14 and -1 for negative masses too. A nominal mass of 300 leaves 6 and gives -8; an exact
    // multiple of 14 gives -14.
    const std::int32_t rest = ((nominal % 14) + 14) % 14;
    return rest - 14;
}

bool kendrickIsOdd(double mz) {
    const double km = kendrickMass(mz);
    if (!std::isfinite(km)) {
        return true;
    }
    return std::fmod(std::floor(km), 2.0) != 0.0;
}

KendrickRecord makeKendrickRecord(const PeakRecord& peak, std::int32_t peakIndex) {
    KendrickRecord r;
    const std::int32_t nominal = kendrickNominalMass(peak.mz);
    r.hitCount = 0;
    r.kmdMilli = kendrickKmdMilli(peak.mz);
    r.peakIndex = peakIndex;
    r.zStar = kendrickZStar(nominal);
    // Growth takes -1 as the mark of a record that is still free, so a new record must start with
    // it.
    r.series = -1;
    r.theoreticalMz = -1.0;
    r.mz = peak.mz;
    r.relAbundance = peak.relAbundance;
    r.resolvingPower = peak.resolvingPower;
    r.sn = peak.sn;
    r.abundance = peak.abundance;
    r.ppmError = kKendrickUnassignedPpmError;
    r.frequency = peak.frequency;
    return r;
}

// ---------------------------------------------------------------- series tables

KendrickSeriesRange kendrickSeriesRange(const KendrickSeriesTable& table, std::int32_t series) {
    // The last table entry is the index of the last record, not one past it, so the final series
    // needs 1 added to get an exclusive end. For the table {0, 2, 4}, series 0 is records 0 to 1
    // and series 1 is records 2 to 4. An unknown series number gives the default range.
    if (series < 0 || table.size() < 2 || static_cast<std::size_t>(series) + 1 >= table.size()) {
        return {};
    }
    const auto j = static_cast<std::size_t>(series);
    const std::int32_t first = table[j];
    const std::int32_t end = (j + 2 < table.size()) ? table[j + 1] : table[j + 1] + 1;
    if (end <= first) {
        return {};
    }
    return {first, end};
}

// The block must already be sorted by series, since a new entry is made only where the number
// rises from one record to the next. The entry's position equals the series number because growth
// numbers without gaps. Series 0, 0, 1, 1, 1 give {0, 2, 4}. An empty block gives {0, -1}, which
// kendrickSeriesRange reads as having no records.
KendrickSeriesTable kendrickSeriesTable(std::span<const KendrickRecord> sortedBlock) {
    KendrickSeriesTable table{0};
    for (std::size_t i = 1; i < sortedBlock.size(); ++i) {
        if (sortedBlock[i].series > sortedBlock[i - 1].series) {
            table.push_back(static_cast<std::int32_t>(i));
        }
    }
    table.push_back(static_cast<std::int32_t>(sortedBlock.size()) - 1);
    return table;
}

namespace {

// The usable length is the stored count held between 0 and the array's size, so a negative or too
// large count cannot lead past the data. The odd block is bounded in the same way.
std::span<KendrickRecord> evenBlock(SpectrumRecord& record) {
    const std::size_t n = std::min<std::size_t>(
        record.kendrickEven.size(), static_cast<std::size_t>(std::max(record.kendrickEvenCount, 0)));
    return {record.kendrickEven.data(), n};
}
std::span<KendrickRecord> oddBlock(SpectrumRecord& record) {
    const std::size_t n = std::min<std::size_t>(
        record.kendrickOdd.size(), static_cast<std::size_t>(std::max(record.kendrickOddCount, 0)));
    return {record.kendrickOdd.data(), n};
}
std::span<const KendrickRecord> evenBlock(const SpectrumRecord& record) {
    return evenBlock(const_cast<SpectrumRecord&>(record));
}
std::span<const KendrickRecord> oddBlock(const SpectrumRecord& record) {
    return oddBlock(const_cast<SpectrumRecord&>(record));
}

// Ascending m/z with the values that are not finite after all finite ones.
bool mzLess(double a, double b) {
    // Values that are not finite all compare as equal to each other. This keeps the order a strict
    // weak one, which the standard sorts require and which a plain less-than on NaN would break.
    const bool fa = std::isfinite(a);
    const bool fb = std::isfinite(b);
    if (fa != fb) {
        return fa;
    }
    return fa && a < b;
}

// Length of the leading run of records with finite m/z.
std::size_t finitePrefix(std::span<const KendrickRecord> block) {
    // Counting stops at the first value that is not finite, so this covers all the finite ones
    // only when the block is in mzLess order.
    std::size_t m = 0;
    while (m < block.size() && std::isfinite(block[m].mz)) {
        ++m;
    }
    return m;
}

// One step's choice among the candidates of the mass window.
struct StepChoice {
    // An index of -1 means that the step has taken nothing yet; the walk then moves its reference
    // by the bare step.
    std::ptrdiff_t index = -1;
    bool inWindow = false;
};

// Offers candidate i to the step: takes it when it is the first candidate, or when it is
// in the abundance window and the choice is not, or when both are alike and it lies
// strictly nearer to the target. A taken record joins the series at once and leaves the
// pool; its m/z and abundance become the walk's reference.
void offerCandidate(std::span<KendrickRecord> block, std::span<double> pool, std::ptrdiff_t i, double target,
                    double abundLow, double abundHigh, std::int32_t series, StepChoice& choice,
                    double& refMass, double& refAbundance) {
    // The target and the abundance limits are passed by value and stay fixed for the whole step,
    // although a taken record changes the references at once. Abundance is a preference, not a
    // filter: the first free record in the mass window is taken even when its abundance is outside
    // the limits. When a later candidate replaces the choice, the earlier one keeps the series
    // number, and only the reference moves on.
    KendrickRecord& r = block[static_cast<std::size_t>(i)];
    const bool inWindow = abundLow < r.abundance && r.abundance < abundHigh;
    bool take = false;
    if (choice.index < 0) {
        take = true;
    } else if (inWindow != choice.inWindow) {
        take = inWindow;
    } else {
        const double chosenMz = block[static_cast<std::size_t>(choice.index)].mz;
        // Strictly nearer means that of two equally distant candidates the one offered first stays
        // chosen: the heavier in the downward walk, the lighter in the upward walk.
        take = std::fabs(r.mz - target) < std::fabs(chosenMz - target);
    }
    if (!take) {
        return;
    }
    r.series = series;
    pool[static_cast<std::size_t>(i)] = 0.0;
    refMass = r.mz;
    refAbundance = r.abundance;
    choice.index = i;
    choice.inWindow = inWindow;
}

} // namespace

// ---------------------------------------------------------------- growth

namespace {

// One series, with the m/z of the block's records of finite m/z at hand in one contiguous
// array (the walks' binary searches stay in cache).
void growOne(std::span<KendrickRecord> fullBlock, std::span<const double> finiteMz, std::span<double> pool,
             std::int32_t seed, std::int32_t series, const KendrickSettings& settings) {
    // A seed outside the block or a pool shorter than the block changes nothing. The pool is
    // indexed like the block, with 0 for records already taken.
    if (seed < 0 || static_cast<std::size_t>(seed) >= fullBlock.size() || pool.size() < fullBlock.size()) {
        return;
    }
    const auto s = static_cast<std::ptrdiff_t>(seed);
    // The seed joins before the checks on its m/z and on the step, so it still forms a series of
    // its own when no walk is possible.
    fullBlock[static_cast<std::size_t>(s)].series = series;
    pool[static_cast<std::size_t>(s)] = 0.0;

    // The walks run over the records of finite m/z, which lead the block in ascending order.
    const std::span<KendrickRecord> block = fullBlock.first(finiteMz.size());
    const auto n = static_cast<std::ptrdiff_t>(block.size());
    if (s >= n) {
        return;
    }
    const double t = settings.tolerancePpm / 1000000.0;
    const double u = settings.upperFraction;
    const double l = settings.lowerFraction;
    const double step = settings.ch2Step;
    // Written as a negated comparison so that a NaN step is turned away along with zero and
    // negative ones.
    if (!(step > 0.0) || !std::isfinite(step)) {
        return;
    }
    const auto mzAt = [&](std::ptrdiff_t i) { return finiteMz[static_cast<std::size_t>(i)]; };

    // Downward walk.
    {
        double refMass = block[static_cast<std::size_t>(s)].mz;
        double refAbundance = block[static_cast<std::size_t>(s)].abundance;
        std::ptrdiff_t next = s - 1; // first record the next step examines
        while (true) {
            // The tolerance is relative to the target and the abundance limits to the last record
            // taken. With 1 ppm, a target of 400 accepts m/z strictly between 399.9996 and
            // 400.0004. With a lower fraction of 0.5 and an upper fraction of 1.0, a reference
            // abundance of 100 prefers candidates strictly between 50 and 200.
            const double target = refMass - step;
            if (!(target < refMass)) {
                break; // the step no longer moves the reference
            }
            const double lo = (1.0 - t) * target;
            const double hi = (1.0 + t) * target;
            const double abundLow = (1.0 - l) * refAbundance;
            const double abundHigh = (1.0 + u) * refAbundance;
            // The walk ends when even the lightest record is at or above the window, when the
            // window is empty (a tolerance of 0, or a target that has reached 0 or below), or when
            // no records remain to examine.
            if (mzAt(0) >= hi || !(lo < hi) || next < 0) {
                break;
            }
            // Records at or above the window's upper end are neither candidates nor the end
            // of the scan: start at the last record below it.
            const auto above = std::lower_bound(finiteMz.begin(), finiteMz.begin() + next + 1, hi);
            std::ptrdiff_t i = (above - finiteMz.begin()) - 1;
            StepChoice choice;
            bool reachedStart = true;
            for (; i >= 0; --i) {
                const double mz = mzAt(i);
                if (!(mz > lo)) {
                    reachedStart = false;
                    break;
                }
                // Records of earlier series are passed over without ending the scan, so series can
                // interleave in the same mass range.
                if (block[static_cast<std::size_t>(i)].series == -1) {
                    offerCandidate(block, pool, i, target, abundLow, abundHigh, series, choice, refMass,
                                   refAbundance);
                }
            }
            // A missing member does not end the series. With a step of 14 and nothing free near
            // 386 below a record at 400, the reference becomes 386 and the next target is 372. The
            // reference abundance stays that of the last record taken.
            if (choice.index < 0) {
                refMass -= step;
            }
            if (reachedStart) {
                break;
            }
            // Record i is at or below this window, so the next step begins there. The start index
            // thus never moves back up, and records already passed are not examined again in this
            // walk.
            next = i;
        }
    }

    // Upward walk, the mirror image.
    {
        // The references start again from the seed, not from where the downward walk ended, so
        // what was found below has no influence on the abundance limits above.
        double refMass = block[static_cast<std::size_t>(s)].mz;
        double refAbundance = block[static_cast<std::size_t>(s)].abundance;
        std::ptrdiff_t next = s + 1;
        while (true) {
            const double target = refMass + step;
            if (!(target > refMass)) {
                break;
            }
            const double lo = (1.0 - t) * target;
            const double hi = (1.0 + t) * target;
            const double abundLow = (1.0 - l) * refAbundance;
            const double abundHigh = (1.0 + u) * refAbundance;
            if (mzAt(n - 1) <= lo || !(lo < hi) || next >= n) {
                break;
            }
            // The search finds the first record strictly above the lower end, from where the scan
            // runs upward until it meets a record at or above the upper end.
            const auto below = std::upper_bound(finiteMz.begin() + next, finiteMz.end(), lo);
            std::ptrdiff_t i = below - finiteMz.begin();
            StepChoice choice;
            bool reachedEnd = true;
            for (; i < n; ++i) {
                const double mz = mzAt(i);
                if (!(mz < hi)) {
                    reachedEnd = false;
                    break;
                }
                if (block[static_cast<std::size_t>(i)].series == -1) {
                    offerCandidate(block, pool, i, target, abundLow, abundHigh, series, choice, refMass,
                                   refAbundance);
                }
            }
            if (choice.index < 0) {
                refMass += step;
            }
            if (reachedEnd) {
                break;
            }
            next = i;
        }
    }
}

std::vector<double> finiteMzOf(std::span<const KendrickRecord> block) {
    const std::size_t m = finitePrefix(block);
    std::vector<double> mz(m);
    for (std::size_t i = 0; i < m; ++i) {
        mz[i] = block[i].mz;
    }
    return mz;
}

} // namespace

void growOneKendrickSeries(std::span<KendrickRecord> block, std::span<double> pool, std::int32_t seed,
                           std::int32_t series, const KendrickSettings& settings) {
    // The m/z array is built anew for this one call, whereas growKendrickSeries builds it once and
    // shares it among all its seeds.
    const std::vector<double> mz = finiteMzOf(block);
    growOne(block, mz, pool, seed, series, settings);
}

// Expects the block in ascending m/z with each series at -1, and returns the number of series. The
// most abundant free record seeds each new one. With a step of 14 and m/z (abundance) of 372 (50),
// 386 (80), 390 (30) and 400 (100), the seed 400 takes 386 and 372 as series 0, then 390 becomes
// series 1, and 2 is returned.
std::int32_t growKendrickSeries(std::span<KendrickRecord> block, const KendrickSettings& settings) {
    const std::size_t n = block.size();
    const std::vector<double> finiteMz = finiteMzOf(block);
    const std::size_t m = finiteMz.size();
    std::vector<double> pool(n, 0.0);
    std::vector<std::int32_t> order;
    order.reserve(m);
    for (std::size_t i = 0; i < m; ++i) {
        if (block[i].abundance > 0.0) { // 0, negative and NaN seed nothing
            pool[i] = block[i].abundance;
            order.push_back(static_cast<std::int32_t>(i));
        }
    }
    // Pool values only ever drop to 0, so one sorted order with the taken records skipped
    // finds the largest value left each time.
    std::stable_sort(order.begin(), order.end(), [&](std::int32_t a, std::int32_t b) {
        return pool[static_cast<std::size_t>(a)] > pool[static_cast<std::size_t>(b)];
    });
    std::int32_t series = 0;
    for (const std::int32_t seed : order) {
        if (!(pool[static_cast<std::size_t>(seed)] > 0.0)) {
            continue;
        }
        growOne(block, finiteMz, pool, seed, series, settings);
        ++series;
    }
    // What is left has no positive abundance or no finite m/z and was not reached by a walk.
    // Giving each such record its own number keeps the numbering without gaps and leaves no -1, as
    // the series tables need.
    for (KendrickRecord& r : block) {
        if (r.series == -1) {
            r.series = series++;
        }
    }
    return series;
}

namespace {
KendrickSettings settingsOf(double tolerancePpm, double upperFraction, double lowerFraction, double ch2Step) {
    KendrickSettings s;
    s.tolerancePpm = tolerancePpm;
    s.upperFraction = upperFraction;
    s.lowerFraction = lowerFraction;
    s.ch2Step = ch2Step;
    return s;
}
} // namespace

// Only the series numbers and counts are set here. The blocks stay in m/z order, so they must be
// sorted with sortKendrickBlock before setKendrickSeriesTables can describe them.
void growKendrickRecord(SpectrumRecord& record, const KendrickSettings& settings, KendrickSeries& series) {
    series.evenSeriesCount = growKendrickSeries(evenBlock(record), settings);
    series.oddSeriesCount = growKendrickSeries(oddBlock(record), settings);
}

// Grows a single series in the even block from loose parameters. The caller keeps the pool between
// calls and must size it to at least the block, otherwise nothing is assigned.
void AssignKendrickEven(SpectrumRecord& record, std::span<double> pool, std::int32_t seed,
                        std::int32_t series, double tolerancePpm, double upperFraction, double lowerFraction,
                        double ch2Step) {
    growOneKendrickSeries(evenBlock(record), pool, seed, series,
                          settingsOf(tolerancePpm, upperFraction, lowerFraction, ch2Step));
}

void AssignKendrickOdd(SpectrumRecord& record, std::span<double> pool, std::int32_t seed, std::int32_t series,
                       double tolerancePpm, double upperFraction, double lowerFraction, double ch2Step) {
    growOneKendrickSeries(oddBlock(record), pool, seed, series,
                          settingsOf(tolerancePpm, upperFraction, lowerFraction, ch2Step));
}

// ---------------------------------------------------------------- sort and tables

int compar1(const KendrickRecord& a, const KendrickRecord& b) {
    // Orders by series, then m/z, then peak index, which settles equal m/z. The key comparison in
    // sortKendrickBlock follows the same three steps, so a change to one has to be made in the
    // other.
    if (a.series != b.series) {
        return a.series < b.series ? -1 : 1;
    }
    if (mzLess(a.mz, b.mz)) {
        return -1;
    }
    if (mzLess(b.mz, a.mz)) {
        return 1;
    }
    if (a.peakIndex != b.peakIndex) {
        return a.peakIndex < b.peakIndex ? -1 : 1;
    }
    return 0;
}

void sortKendrickBlock(std::span<KendrickRecord> block) {
    // Sorts small keys and moves each record once: the records are large.
    struct Key {
        std::int32_t series;
        double mz;
        std::int32_t peakIndex;
        std::uint32_t at;
    };
    std::vector<Key> keys(block.size());
    for (std::size_t i = 0; i < block.size(); ++i) {
        keys[i] = {block[i].series, block[i].mz, block[i].peakIndex, static_cast<std::uint32_t>(i)};
    }
    std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        if (a.series != b.series) {
            return a.series < b.series;
        }
        if (mzLess(a.mz, b.mz)) {
            return true;
        }
        if (mzLess(b.mz, a.mz)) {
            return false;
        }
        return a.peakIndex < b.peakIndex;
    });
    // Position i takes the record now at keys[i].at: follow each cycle of that permutation
    // with swaps, so that no second block is allocated.
    std::vector<std::uint32_t> from(block.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        from[i] = keys[i].at;
    }
    // Each swap puts the right record at position j and marks it done by pointing it at itself, so
    // later rounds skip it. For records A, B, C and sources {2, 0, 1}, swapping 0 with 2 gives C,
    // B, A, and swapping 2 with 1 gives C, A, B. The cycle closes when the source is the starting
    // position, whose record has by then been moved into place.
    for (std::size_t i = 0; i < from.size(); ++i) {
        std::size_t j = i;
        while (from[j] != i) {
            const std::size_t k = from[j];
            std::swap(block[j], block[k]);
            from[j] = static_cast<std::uint32_t>(j);
            j = k;
        }
        from[j] = static_cast<std::uint32_t>(j);
    }
}

// Both blocks must already be sorted by series; the record itself is only read.
void setKendrickSeriesTables(const SpectrumRecord& record, KendrickSeries& series) {
    series.oddSeriesStart = kendrickSeriesTable(oddBlock(record));
    series.evenSeriesStart = kendrickSeriesTable(evenBlock(record));
}

// ---------------------------------------------------------------- the analysis

int analyseKendrick(std::span<const PeakRecord> peaks, const KendrickSettings& settings,
                    KendrickResult& result) {
    // Indices are sorted instead of peaks, so that each record can keep its peak's position in the
    // caller's list. The stable sort leaves peaks of equal m/z in list order.
    std::vector<std::int32_t> order(peaks.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::int32_t a, std::int32_t b) {
        return mzLess(peaks[static_cast<std::size_t>(a)].mz, peaks[static_cast<std::size_t>(b)].mz);
    });
    std::size_t oddCount = 0;
    // Counting first gives the exact block sizes. The fill loop below applies the same parity
    // test, so its two write positions end exactly at these counts.
    for (const PeakRecord& p : peaks) {
        oddCount += kendrickIsOdd(p.mz) ? 1 : 0;
    }
    const std::size_t evenCount = peaks.size() - oddCount;

    // Everything is built in a local result and moved out at the end, so a failed allocation
    // returns -1 with the caller's result unchanged. An empty block is not allocated, so it cannot
    // be mistaken for a failure.
    KendrickResult out;
    if (evenCount > 0) {
        out.even = sig::Array<KendrickRecord>::tryZeros(evenCount);
        if (out.even.size() != evenCount) {
            return -1;
        }
    }
    if (oddCount > 0) {
        out.odd = sig::Array<KendrickRecord>::tryZeros(oddCount);
        if (out.odd.size() != oddCount) {
            return -1;
        }
    }
    std::size_t e = 0;
    std::size_t o = 0;
    // Going through the peaks in m/z order puts both blocks in ascending order, with values that
    // are not finite at the end of the odd block. The growth walks rely on this for their binary
    // searches.
    for (const std::int32_t i : order) {
        const PeakRecord& p = peaks[static_cast<std::size_t>(i)];
        if (kendrickIsOdd(p.mz)) {
            out.odd.data()[o++] = makeKendrickRecord(p, i);
        } else {
            out.even.data()[e++] = makeKendrickRecord(p, i);
        }
    }
    const std::span<KendrickRecord> even(out.even.data(), evenCount);
    const std::span<KendrickRecord> odd(out.odd.data(), oddCount);
    out.evenSeriesCount = growKendrickSeries(even, settings);
    out.oddSeriesCount = growKendrickSeries(odd, settings);
    sortKendrickBlock(even);
    sortKendrickBlock(odd);
    out.evenSeriesStart = kendrickSeriesTable(even);
    out.oddSeriesStart = kendrickSeriesTable(odd);
    result = std::move(out);
    return 0;
}

int runKendrickAnalysis(SpectrumRecord& record, const KendrickSettings& settings, KendrickSeries& series) {
    // A peak count that is negative or larger than the array is held to what the array contains.
    const std::size_t n =
        std::min<std::size_t>(record.peaks.size(), static_cast<std::size_t>(std::max(record.peakCount, 0)));
    KendrickResult result;
    // The record and the series data are written only after this succeeds, so on -1 they still
    // hold the previous analysis.
    if (analyseKendrick(std::span<const PeakRecord>(record.peaks.data(), n), settings, result) != 0) {
        return -1;
    }
    record.kendrickEven = result.even;
    record.kendrickOdd = result.odd;
    record.kendrickEvenCount = static_cast<std::int32_t>(result.even.size());
    record.kendrickOddCount = static_cast<std::int32_t>(result.odd.size());
    series.evenSeriesStart = std::move(result.evenSeriesStart);
    series.oddSeriesStart = std::move(result.oddSeriesStart);
    series.evenSeriesCount = result.evenSeriesCount;
    series.oddSeriesCount = result.oddSeriesCount;
    return 0;
}

// ---------------------------------------------------------------- the Kendrick table

std::vector<KendrickTableRow> kendrickTableRows(const SpectrumRecord& record) {
    std::vector<KendrickTableRow> rows;
    const auto addBlock = [&](std::span<const KendrickRecord> block, std::int32_t oddEven) {
        // The numbering restarts at 1 in each block, while the peak list number refers to the
        // whole peak list, also counted from 1.
        std::int32_t number = 1;
        for (const KendrickRecord& r : block) {
            KendrickTableRow row;
            row.number = number++;
            row.mz = r.mz;
            row.relAbundance = r.relAbundance;
            row.resolvingPower = r.resolvingPower;
            row.kendrickMass = kendrickMass(r.mz);
            row.nominalMass = kendrickRoundNearest(row.kendrickMass);
            row.oddEven = oddEven;
            row.zStar = r.zStar;
            row.kmdMilli = r.kmdMilli;
            row.series = r.series;
            row.peaklistNumber = r.peakIndex + 1;
            row.sn = r.sn;
            rows.push_back(row);
        }
    };
    const std::span<const KendrickRecord> odd = oddBlock(record);
    const std::span<const KendrickRecord> even = evenBlock(record);
    rows.reserve(odd.size() + even.size());
    // Odd records come before even ones, the same order as in the Kendrick list.
    // kendrickTableMarks finds the block boundary from the resulting change in the odd/even value.
    addBlock(odd, 1);
    addBlock(even, 0);
    return rows;
}

std::vector<KendrickTableMark> kendrickTableMarks(std::span<const KendrickTableRow> rows) {
    std::vector<KendrickTableMark> marks;
    // Going from the bottom up gives the marks in descending row order, so inserting a line at one
    // mark does not shift the rows of those that follow. Odd rows of series 0, 0, 1 followed by
    // even rows of series 0, 1 give row 5, then row 4 as the block boundary, then row 3.
    for (std::size_t i = rows.size(); i-- > 1;) {
        const KendrickTableRow& upper = rows[i - 1];
        const KendrickTableRow& lower = rows[i];
        const auto row = static_cast<std::int32_t>(i + 1); // 1-based row of `lower`
        // The block change is tested first because numbering restarts at 0 in each block: the rows
        // on both sides of the boundary can have the same series number.
        if (lower.oddEven != upper.oddEven) {              // the boundary of the blocks
            marks.push_back({row, true});
        } else if (lower.series != upper.series) {
            marks.push_back({row, false});
        }
    }
    return marks;
}

// ---------------------------------------------------------------- the Kendrick list

std::vector<KendrickListLine> kendrickListLines(const SpectrumRecord& record, int mzDecimals) {
    const int d = std::clamp(mzDecimals, 0, 15);
    std::vector<KendrickListLine> lines;
    const std::span<const KendrickRecord> odd = oddBlock(record);
    const std::span<const KendrickRecord> even = evenBlock(record);
    lines.reserve(odd.size() + even.size() + 16);

    // Kept across both blocks, so the first even record is compared with the last odd one. If both
    // have the same series number, no blank line is put at the boundary.
    const KendrickRecord* previous = nullptr;
    const auto addBlock = [&](std::span<const KendrickRecord> block, int oddEven) {
        int number = 1;
        for (const KendrickRecord& r : block) {
            if (previous != nullptr && previous->series != r.series) {
                KendrickListLine blank;
                blank.kind = KendrickListLine::Kind::Blank;
                blank.value = previous->peakIndex;
                // Before the asterisk line when the change falls across the blocks.
                const bool acrossBlocks = oddEven == 0 && &r == block.data() && !odd.empty();
                if (acrossBlocks) {
                    // The asterisk line is already the last entry here, so inserting one place
                    // before the end puts the blank above it.
                    lines.insert(lines.end() - 1, blank);
                } else {
                    lines.push_back(blank);
                }
            }
            KendrickListLine line;
            line.kind = KendrickListLine::Kind::Record;
            line.value = r.peakIndex;
            const double km = kendrickMass(r.mz);
            line.fields[0] = os::formatC("%d", number++);
            line.fields[1] = os::formatC("%.*f", d, r.mz);
            line.fields[2] = os::formatC("%.4f", r.relAbundance);
            line.fields[3] = os::formatC("%.4f", km);
            line.fields[4] = os::formatC("%d", kendrickRoundNearest(km));
            line.fields[5] = os::formatC("%d", oddEven);
            line.fields[6] = os::formatC("%d", r.zStar);
            line.fields[7] = os::formatC("%d", r.kmdMilli);
            line.fields[8] = os::formatC("%d", r.series);
            lines.push_back(std::move(line));
            previous = &r;
        }
    };
    addBlock(odd, 1);
    if (!odd.empty()) {
        KendrickListLine stars;
        stars.kind = KendrickListLine::Kind::Asterisks;
        stars.value = 0;
        lines.push_back(stars);
    }
    addBlock(even, 0);
    return lines;
}

std::string kendrickListLineText(const KendrickListLine& line, const std::array<std::string, 9>& codes) {
    switch (line.kind) {
    case KendrickListLine::Kind::Blank:
        return {};
    case KendrickListLine::Kind::Asterisks:
        return std::string(kKendrickAsteriskCount, '*');
    case KendrickListLine::Kind::Record:
        break;
    }
    // Each field is preceded by the code of the same index, so the codes must be in the order in
    // which kendrickListLines fills the fields.
    std::string text;
    for (std::size_t i = 0; i < line.fields.size(); ++i) {
        text += codes[i];
        text += line.fields[i];
    }
    return text;
}

// ---------------------------------------------------------------- panel helpers

KendrickPanelLayout kendrickPanelLayout(int height) {
    KendrickPanelLayout layout;
    // Heights up to 497 are laid out as 497. The fixed 27 lines agree with the formula, as (497 -
    // 123) / 13.5 is 27.7, so the count does not jump at the limit. A height of 600 gives 35
    // lines.
    if (height <= 497) {
        layout.height = 497;
        layout.visibleLines = 27;
    } else {
        layout.height = height;
        layout.visibleLines = static_cast<int>(std::floor((height - 123) / 13.5));
    }
    layout.bottomButtonsTop = layout.height - 35;
    layout.labelButtonsTop = layout.height - 72;
    layout.displaysTop = layout.height - 68;
    return layout;
}

// The search starts on the line after searchedIndex and does not wrap round, so passing the last
// hit finds the next one and -1 starts at the top. Case is ignored byte by byte. An empty pattern
// matches the first line examined, and -1 means no match.
int kendrickFindLine(std::span<const std::string> lines, std::string_view pattern, int searchedIndex) {
    // The parameter is an unsigned char because std::tolower is undefined for negative values
    // other than EOF, which plain char can hold for bytes above 127.
    const auto lower = [](unsigned char c) { return static_cast<char>(std::tolower(c)); };
    std::string needle(pattern.size(), '\0');
    std::transform(pattern.begin(), pattern.end(), needle.begin(), lower);
    const long start = std::max<long>(static_cast<long>(searchedIndex) + 1, 0);
    for (long i = start; i < static_cast<long>(lines.size()); ++i) {
        const std::string& text = lines[static_cast<std::size_t>(i)];
        std::string hay(text.size(), '\0');
        std::transform(text.begin(), text.end(), hay.begin(), lower);
        if (hay.find(needle) != std::string::npos) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

KendrickLabelStyle kendrickLabelStyle(const KendrickRecord& record, bool odd) {
    KendrickLabelStyle style;
    style.offsetX = 10;
    style.offsetY = odd ? 10 : 0;
    // A negative hit count marks an isotope, and 0, 1 and more stand for none, single and multiple
    // hits. Odd records show their formula where even ones show a word, except that both show "No
    // Hit" for 0. Colour parts not set here keep the style's defaults.
    if (record.hitCount < 0) {
        style.caption = odd ? record.formula : "Isotope";
        style.blue = 255;
    } else if (record.hitCount == 0) {
        style.caption = "No Hit";
    } else if (record.hitCount == 1) {
        style.caption = odd ? record.formula : "Single";
        style.red = 255;
    } else {
        style.caption = odd ? record.formula : "Multiple";
        style.red = 255;
        style.blue = 255;
    }
    return style;
}

bool kendrickMassWindowOn(double low, double high) {
    // A lower limit of 1 or less switches the window off, as do limits that are equal, reversed or
    // NaN.
    return low > 1.0 && high > low;
}

KendrickAbundResult findAbundKendrick(std::span<const KendrickSearchRow> rows, std::int32_t minSeries,
                                      bool windowOn, double low, double high, bool nextMax,
                                      double currentSum) {
    // The member count covers each data row of the run, while the sum takes only rows inside the
    // mass window. A run of three rows with one in the window therefore still meets a minimum of
    // 3.
    struct Run {
        std::int32_t series = 0;
        std::int32_t firstRow = 0;
        std::int32_t firstInWindow = -1;
        std::int32_t members = 0;
        double sum = 0.0;
    };
    KendrickAbundResult best;
    Run run;
    bool continuedSinceBest = false;
    const auto inWindow = [&](float mz) { return !windowOn || (mz >= low && mz <= high); };
    const auto judge = [&](const Run& r) {
        // The strict comparison keeps the earlier of two runs with equal sums. With nextMax only
        // sums below currentSum qualify, so passing the last result steps downward: among judged
        // sums of 50, 30 and 20, a current sum of 50 leads to 30.
        if (r.sum > best.sum && r.members >= minSeries && (!nextMax || r.sum < currentSum)) {
            best.sum = r.sum;
            best.series = r.series;
            best.startRow = windowOn ? std::max(r.firstInWindow, 0) : r.firstRow;
            continuedSinceBest = false;
        }
    };
    bool havePrevious = false;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const KendrickSearchRow& row = rows[i];
        if (!row.data) {
            continue;
        }
        const auto index = static_cast<std::int32_t>(i);
        if (row.series != run.series) {
            judge(run);
            run = Run{};
            run.series = row.series;
            run.firstRow = index;
        } else if (havePrevious) {
            continuedSinceBest = true;
        }
        havePrevious = true;
        ++run.members;
        if (inWindow(row.mz)) {
            run.sum += row.relAbundance;
            if (run.firstInWindow < 0) {
                run.firstInWindow = index;
            }
        }
    }
    if (continuedSinceBest) {
        judge(run);
    }
    return best;
}

// The rows returned are the unbroken stretch of data rows around the given one; separator rows
// bound it and series numbers are not compared. With data in rows 0, 1, 3, 4 and 5, row 4 gives 3
// to 5. A separator gives just itself, and a row outside the table gives nothing.
std::vector<std::int32_t> kendrickSeriesBlockRows(std::span<const KendrickSearchRow> rows, std::int32_t row) {
    std::vector<std::int32_t> out;
    if (row < 0 || static_cast<std::size_t>(row) >= rows.size()) {
        return out;
    }
    if (!rows[static_cast<std::size_t>(row)].data) {
        out.push_back(row);
        return out;
    }
    std::int32_t first = row;
    while (first > 0 && rows[static_cast<std::size_t>(first - 1)].data) {
        --first;
    }
    std::int32_t last = row;
    while (static_cast<std::size_t>(last) + 1 < rows.size() &&
           rows[static_cast<std::size_t>(last + 1)].data) {
        ++last;
    }
    for (std::int32_t i = first; i <= last; ++i) {
        out.push_back(i);
    }
    return out;
}

std::vector<std::int32_t> kendrickWindowRows(std::span<const KendrickSearchRow> rows, std::int32_t startRow,
                                             double low, double high) {
    std::vector<std::int32_t> out;
    if (startRow < 0 || static_cast<std::size_t>(startRow) >= rows.size() ||
        !rows[static_cast<std::size_t>(startRow)].data) {
        return out;
    }
    const std::int32_t series = rows[static_cast<std::size_t>(startRow)].series;
    for (std::size_t i = static_cast<std::size_t>(startRow); i < rows.size(); ++i) {
        const KendrickSearchRow& r = rows[i];
        if (!r.data) {
            continue;
        }
        // Rows below the window are passed over. The first row at or above its lower end that has
        // another series or exceeds the upper end stops the search, which relies on ascending m/z
        // within a series. For a window of 300 to 400, a series at 290, 310, 350 and 410 gives the
        // rows of 310 and 350.
        if (r.series == series && r.mz >= low && r.mz <= high) {
            out.push_back(static_cast<std::int32_t>(i));
        } else if (r.mz >= low) {
            break;
        }
    }
    return out;
}

// ---------------------------------------------------------------- naming of report files

std::string kendrickReportPathForMode(const std::string& sourcePath, int namingMode) {
    // The last four characters are cut whatever they are, which fits a dot and a three-letter
    // extension: "run1.dat" in mode 2 becomes "run1_processed.csv". A shorter path leaves an empty
    // base, and a mode other than 1 to 3 returns the base without any extension.
    std::string base = sourcePath.substr(0, sourcePath.size() >= 4 ? sourcePath.size() - 4 : 0);
    switch (namingMode) {
    case 1:
        return base + "_preprocessed.csv";
    case 2:
        return base + "_processed.csv";
    case 3:
        return base + "_save3.csv";
    default:
        return base;
    }
}
