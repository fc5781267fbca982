/*
 * Checks assigned Kendrick series for isotope partners and for formulas that cannot reach earlier
 * series members. isotope_rules turns a record's formula and S/N into expectation marks, while
 * match_c13_isotope looks for actual partners between the odd and even blocks. Both use c13Mark,
 * so the order matters: a record that isotope_rules has marked 1 or -1 can no longer be chosen as
 * a partner, since that needs a mark of 0. The three assignment functions only fix the exchanged
 * atom counts and pass everything on to assign_xxx_isotope.
 */
#include "formula/isotope_checks.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "formula/kendrick.h"
#include "formula/series_assignment.h"

namespace {

// The view covers the smaller of the stated count and the array's real size. A negative count is
// raised to 0 before the cast; cast directly, it would become a huge unsigned number and the whole
// array would be taken.
std::span<KendrickRecord> blockOf(sig::Array<KendrickRecord>& array, std::int32_t count) {
    const std::size_t n = std::min<std::size_t>(array.size(), static_cast<std::size_t>(std::max(count, 0)));
    return {array.data(), n};
}

std::span<const KendrickRecord> blockOf(const sig::Array<KendrickRecord>& array, std::int32_t count) {
    const std::size_t n = std::min<std::size_t>(array.size(), static_cast<std::size_t>(std::max(count, 0)));
    return {array.data(), n};
}

// Positions in the hit list, whose order is C, H, N, O, S, P and then the user elements.
enum HitIndex : std::size_t { kC = 0, kH = 1, kS = 4 };

// Sets the expectation marks of one assigned record; false when its S/N is missing.
bool markExpectations(KendrickRecord& r, bool odd) {
    // The size test comes first because the counts are read by index below. A NaN S/N passes the
    // magnitude comparison, so the finite test has to catch it.
    if (r.hits.size() < KendrickRecord::kHitElementCount || std::fabs(r.sn) < kIsotopeRulesMissingSn ||
        !std::isfinite(r.sn))
        return false;
    const std::int32_t carbons = r.hits[kC];
    const std::int32_t sulfurs = r.hits[kS];
    if (check_c13_isotope(carbons, r.sn, kIsotopeRulesFactor, r.mz) > 0)
        r.c13Mark = 1;
    else if (odd)
        r.c13Mark = -1;
    // From here on marks are only raised: a check that fails leaves the value the record already
    // had.
    if (check_2c13_isotope(carbons, r.sn, kIsotopeRulesFactor, r.mz) > 0)
        r.c13x2Mark = 1;
    if (sulfurs > 0) {
        if (check_s34_isotope(sulfurs, r.sn, kIsotopeRulesFactor, r.mz) > 0)
            r.s34Mark = 1;
        if (check_s34_c13_isotope(sulfurs, carbons, r.sn, kIsotopeRulesFactor, r.mz) > 0)
            r.s34c13Mark = 1;
    }
    return true;
}

// The partner of `mono` in `other`, or -1.
std::int32_t closestPartner(const KendrickRecord& mono, std::span<const KendrickRecord> other, double ppm,
                            double offset) {
    const double target = mono.mz + offset;
    // The tolerance is scaled on the shifted m/z, not on the record's own. With mz 400, an offset
    // of 1.0 and 5 ppm, the target is 401 and the window 0.002005 to either side.
    const double window = target * ppm / 1e6;
    std::int32_t best = -1;
    double bestDistance = 0.0;
    for (std::size_t i = 0; i < other.size(); ++i) {
        const KendrickRecord& r = other[i];
        const double distance = std::fabs(r.mz - target);
        // The comparisons are negated so that a NaN m/z or abundance rejects the candidate. A
        // tolerance of 0 finds nothing, because the distance must be strictly below the window.
        if (!(distance < window) || !(r.abundance < mono.abundance) || r.c13Mark != 0)
            continue;
        // At equal distance the earlier index stays, as only a strictly smaller distance replaces
        // it.
        if (best < 0 || distance < bestDistance) {
            best = static_cast<std::int32_t>(i);
            bestDistance = distance;
        }
    }
    return best;
}

} // namespace

int assign_2c13_isotope(std::int32_t arraySelector, std::int32_t parent, std::int32_t isotopologue,
                        double theoreticalMz, double ppmLimit, std::int32_t positive,
                        std::span<KendrickGroupRank> ranking, std::int32_t level, SpectrumRecord& record,
                        const std::array<std::string, kFormulaUserElementCount>& userSymbols,
                        const HitAssignmentOptions& options, ReportSink& sink) {
    return assign_xxx_isotope(arraySelector, parent, isotopologue, theoreticalMz, ppmLimit, positive, ranking,
                              2, 0, level, record, userSymbols, options, sink);
}

int assign_s34_isotope(std::int32_t arraySelector, std::int32_t parent, std::int32_t isotopologue,
                       double theoreticalMz, double ppmLimit, std::int32_t positive,
                       std::span<KendrickGroupRank> ranking, std::int32_t level, SpectrumRecord& record,
                       const std::array<std::string, kFormulaUserElementCount>& userSymbols,
                       const HitAssignmentOptions& options, ReportSink& sink) {
    return assign_xxx_isotope(arraySelector, parent, isotopologue, theoreticalMz, ppmLimit, positive, ranking,
                              0, 1, level, record, userSymbols, options, sink);
}

int assign_s34_c13_isotope(std::int32_t arraySelector, std::int32_t parent, std::int32_t isotopologue,
                           double theoreticalMz, double ppmLimit, std::int32_t positive,
                           std::span<KendrickGroupRank> ranking, std::int32_t level, SpectrumRecord& record,
                           const std::array<std::string, kFormulaUserElementCount>& userSymbols,
                           const HitAssignmentOptions& options, ReportSink& sink) {
    // Both indexes refer to the block named by arraySelector. A partner lying in the other block
    // needs assignIsotopologue instead.
    return assign_xxx_isotope(arraySelector, parent, isotopologue, theoreticalMz, ppmLimit, positive, ranking,
                              1, 1, level, record, userSymbols, options, sink);
}

std::vector<std::int32_t> CheckForIncompatibleKendrickMembers(const SpectrumRecord& record,
                                                              std::int32_t arraySelector) {
    const std::span<const KendrickRecord> members =
        arraySelector != 0 ? blockOf(record.kendrickOdd, record.kendrickOddCount)
                           : blockOf(record.kendrickEven, record.kendrickEvenCount);
    // One flag per member keeps the result ascending and free of duplicates, even when several
    // later records rule out the same member.
    std::vector<bool> flagged(members.size(), false);
    for (std::size_t i = 0; i < members.size(); ++i) {
        const KendrickRecord& assigned = members[i];
        // Only 0 means unassigned here, so series assigned as isotope partners (hitCount -1) are
        // tested too.
        if (assigned.hitCount == 0 || assigned.hits.size() < KendrickRecord::kHitElementCount)
            continue;
        const std::span<const std::int32_t> counts(assigned.hits.data(), KendrickRecord::kHitElementCount);
        for (std::size_t j = 0; j < i; ++j) {
            if (members[j].series != assigned.series)
                continue;
            // For an assigned record at m/z 300.2000 with 3 hydrogens and an earlier member at
            // 272.1687, the difference of -28.0313 gives -2 steps. Hydrogen becomes 3 - 4 = -1, so
            // the earlier member is flagged.
            const double steps = std::round((members[j].mz - assigned.mz) / kIncompatibleCh2);
            // Converting a NaN or an out-of-range double to an integer is undefined. The 1e9 bound
            // also keeps the doubled step for hydrogen within 32 bits.
            if (!std::isfinite(steps) || std::fabs(steps) > 1e9)
                continue;
            if (!compositionCanExist(shiftedByCh2(counts, static_cast<std::int32_t>(steps))))
                flagged[j] = true;
        }
    }
    std::vector<std::int32_t> out;
    for (std::size_t j = 0; j < flagged.size(); ++j)
        if (flagged[j])
            out.push_back(static_cast<std::int32_t>(j));
    return out;
}

std::int32_t isotope_rules(SpectrumRecord& record) {
    std::int32_t evaluated = 0;
    for (const bool odd : {true, false}) {
        const std::span<KendrickRecord> block = odd ? blockOf(record.kendrickOdd, record.kendrickOddCount)
                                                    : blockOf(record.kendrickEven, record.kendrickEvenCount);
        // Unlike the member test above, this leaves out isotope partners with hitCount -1. Records
        // that markExpectations turns down are not counted.
        for (KendrickRecord& r : block)
            if (r.hitCount > 0 && markExpectations(r, odd))
                ++evaluated;
    }
    return evaluated;
}

std::int32_t match_c13_isotope(SpectrumRecord& record, double tolerancePpm, double c13Offset) {
    const std::span<KendrickRecord> odd = blockOf(record.kendrickOdd, record.kendrickOddCount);
    const std::span<KendrickRecord> even = blockOf(record.kendrickEven, record.kendrickEvenCount);
    std::int32_t pairs = 0;
    // The walk is greedy: a partner goes to the first record that claims it, even if a later one
    // lies closer. Changing the block order can therefore change the pairs.
    for (const bool fromOdd : {true, false}) {
        const std::span<KendrickRecord> own = fromOdd ? odd : even;
        const std::span<KendrickRecord> other = fromOdd ? even : odd;
        for (KendrickRecord& mono : own) {
            // Only records already taken as a partner are skipped. Those marked 1, -1 or 99 may
            // still look for one.
            if (mono.c13Mark == -99)
                continue;
            const std::int32_t partner = closestPartner(mono, other, tolerancePpm, c13Offset);
            if (partner < 0)
                continue;
            // Both marks are set at once because later searches depend on them: neither record can
            // be picked as a partner again, and the one marked -99 starts no search of its own.
            // The 99 replaces any expectation mark the record had.
            other[static_cast<std::size_t>(partner)].c13Mark = -99;
            mono.c13Mark = 99;
            ++pairs;
        }
    }
    return pairs;
}

// Equality within the tolerance does not carry over: 0 equals 0.6e-7 and that equals 1.2e-7, yet 0
// is smaller than 1.2e-7.
int Sort_abunsort(const AbundanceEntry& a, const AbundanceEntry& b) {
    if (std::fabs(a.abundance - b.abundance) < 1e-7)
        return 0;
    return a.abundance > b.abundance ? 1 : -1;
}

std::vector<AbundanceEntry> SortKendrickRange(std::span<const KendrickRecord> block, std::int32_t first,
                                              std::int32_t last) {
    std::vector<AbundanceEntry> entries;
    const std::int32_t size = static_cast<std::int32_t>(block.size());
    // A range that lies outside the block, or whose first exceeds its last, gives an empty list.
    for (std::int32_t i = std::max(first, 0); i <= last && i < size; ++i)
        entries.push_back({i, block[static_cast<std::size_t>(i)].abundance});
    std::stable_sort(entries.begin(), entries.end(), [](const AbundanceEntry& a, const AbundanceEntry& b) {
        // NaN needs its own rule, since a plain comparison would make it equivalent to every
        // number and break the ordering std::stable_sort requires.
        const bool aNan = std::isnan(a.abundance), bNan = std::isnan(b.abundance);
        if (aNan || bNan)
            return !aNan && bNan;
        return a.abundance < b.abundance;
    });
    return entries;
}
