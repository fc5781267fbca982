/*
 * Orders the Kendrick records of a block and numbers them into CH2 series, all in place.
 * SortKendrick has to run before KMD_Series_Sorting, because the cut compares only neighbouring
 * records. The cut and the merge both rely on Check_KMD_flags for whether two records fit. The
 * `series` field holds provisional labels during the merge and the final numbers afterwards.
 */
#include "formula/kendrick_sorting.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <set>
#include <vector>

#include "formula/kendrick.h"

namespace {

// A view, not a copy: sorting it reorders the record's own array.
std::span<KendrickRecord> blockOf(sig::Array<KendrickRecord>& array, std::int32_t count) {
    const std::size_t n = std::min<std::size_t>(array.size(), static_cast<std::size_t>(std::max(count, 0)));
    return {array.data(), n};
}

} // namespace

int compar(const KendrickRecord& a, const KendrickRecord& b) {
    // Subtracting as doubles keeps two extreme integer KMDs from overflowing.
    const double kmdDifference = static_cast<double>(a.kmdMilli) - static_cast<double>(b.kmdMilli);
    if (std::fabs(kmdDifference) >= 1.0)
        return kmdDifference < 0.0 ? -1 : 1;
    if (a.zStar != b.zStar)
        return a.zStar > b.zStar ? -1 : 1;
    // Settled before the values are compared, so NaN never reaches the < below; two non-finite m/z
    // compare equal.
    const bool aFinite = std::isfinite(a.mz), bFinite = std::isfinite(b.mz);
    if (aFinite != bFinite)
        return aFinite ? -1 : 1;
    if (aFinite && a.mz != b.mz)
        return a.mz < b.mz ? -1 : 1;
    return 0;
}

void SortKendrick(std::span<KendrickRecord> block) {
    std::stable_sort(block.begin(), block.end(),
                     [](const KendrickRecord& a, const KendrickRecord& b) { return compar(a, b) < 0; });
}

void SortKendrick(SpectrumRecord& record) {
    SortKendrick(blockOf(record.kendrickEven, record.kendrickEvenCount));
    SortKendrick(blockOf(record.kendrickOdd, record.kendrickOddCount));
}

double kmdSortingTolerance(double tolerancePpm) {
    // 1.5 stays 1.5, while 2.0, 0, negative values and NaN give the default.
    return tolerancePpm > 0.0 && tolerancePpm < 2.0 ? tolerancePpm : kKmdSortingDefaultPpm;
}

bool Check_KMD_flags(const KendrickRecord& a, const KendrickRecord& b, double tolerancePpm) {
    if (std::fabs(static_cast<double>(a.kmdMilli) - static_cast<double>(b.kmdMilli)) >= 1.0)
        return false;
    if (a.zStar != b.zStar)
        return false;
    if (!std::isfinite(a.mz) || !std::isfinite(b.mz))
        return false;
    const double difference = std::fabs(b.mz - a.mz);
    // For m/z 300.0 and 328.0313 the difference 28.0313 rounds to 2 steps and misses by about
    // 0.0000001, well within 0.5 ppm of 328 (0.00016). Equal m/z gives 0 steps and also fits.
    const double steps = std::round(difference / kKmdSortingCh2);
    const double miss = std::fabs(difference - steps * kKmdSortingCh2);
    return miss <= kmdSortingTolerance(tolerancePpm) * 1e-6 * std::max(std::fabs(a.mz), std::fabs(b.mz));
}

bool Check_series_for_same_nominal_mass(std::span<const KendrickRecord> block, std::int32_t s1,
                                        std::int32_t s2) {
    std::set<std::int32_t> first;
    for (const KendrickRecord& r : block)
        if (r.series == s1)
            first.insert(kendrickNominalMass(r.mz));
    for (const KendrickRecord& r : block)
        if (r.series == s2 && first.count(kendrickNominalMass(r.mz)) != 0)
            return true;
    return false;
}

std::int32_t KMD_Series_Sorting(std::span<KendrickRecord> block, double tolerancePpm) {
    if (block.empty())
        return 0;
    // The cut between neighbours; firstOf[s] is the first record of series s.
    std::vector<std::size_t> firstOf{0};
    block[0].series = 0;
    for (std::size_t i = 1; i < block.size(); ++i) {
        if (!Check_KMD_flags(block[i - 1], block[i], tolerancePpm))
            firstOf.push_back(i);
        // Until the merge, block[firstOf[s]] carries label s.
        block[i].series = static_cast<std::int32_t>(firstOf.size()) - 1;
    }
    // The merge: a later series joins an earlier one whose first member it fits.
    const std::size_t count = firstOf.size();
    std::vector<bool> joined(count, false);
    for (std::size_t s = 0; s < count; ++s) {
        if (joined[s])
            continue;
        for (std::size_t t = s + 1; t < count; ++t) {
            if (joined[t] || !Check_KMD_flags(block[firstOf[s]], block[firstOf[t]], tolerancePpm))
                continue;
            const auto s32 = static_cast<std::int32_t>(s), t32 = static_cast<std::int32_t>(t);
            // Reads the current labels, so records that joined s earlier count too.
            if (Check_series_for_same_nominal_mass(block, s32, t32))
                continue;
            for (KendrickRecord& r : block)
                if (r.series == t32)
                    r.series = s32;
            // Its records now carry s, so t must neither take in others nor be tried again.
            joined[t] = true;
        }
    }
    // Numbers from 0 without gaps, in order of the series' first records.
    std::vector<std::int32_t> number(count, -1);
    std::int32_t next = 0;
    for (KendrickRecord& r : block) {
        std::int32_t& n = number[static_cast<std::size_t>(r.series)];
        if (n < 0)
            n = next++;
        r.series = n;
    }
    return next;
}
