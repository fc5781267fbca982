/*
 * Assigns formulas to whole Kendrick series and confirms them through their isotope partners. The
 * records are grouped by series and ranked by largest abundance; the pass then walks the ranks,
 * searches a formula for one member of each open group and, in an ordinary top-down pass, looks
 * for the 13C, 2x13C, 34S and 34S+13C partners of its members. Finding a 13C partner closes the
 * group that holds it, so the result depends on the walk going in rank order. Formula searches may
 * be made ahead on several threads, but their results are taken up one rank at a time.
 */
#include "formula/series_assignment.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numeric>
#include <utility>

#include "formula/isotope_pattern.h"
#include "formula/kendrick.h"
#include "platform/threads/parallel_ranges.h"
#include "spectrum/noise_estimate.h"

namespace {

// The text is cut at 255 characters. The arguments go unchecked to a printf format, so their types
// have to match it.
template <typename... Args> void trace(ReportSink& sink, const char* format, Args... args) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, args...);
    sink.message({}, buffer);
}

// The first `count` records of a block (never more than it holds).
std::span<KendrickRecord> blockOf(SpectrumRecord& record, bool odd) {
    sig::Array<KendrickRecord>& array = odd ? record.kendrickOdd : record.kendrickEven;
    const std::int32_t count = odd ? record.kendrickOddCount : record.kendrickEvenCount;
    // The stored count may be negative or exceed the array; the view is cut to what both allow, so
    // indexes taken from it stay within the array.
    const std::size_t n = std::min(array.size(), static_cast<std::size_t>(std::max(count, 0)));
    return {array.data(), n};
}

std::span<const KendrickRecord> blockOf(const SpectrumRecord& record, bool odd) {
    const sig::Array<KendrickRecord>& array = odd ? record.kendrickOdd : record.kendrickEven;
    const std::int32_t count = odd ? record.kendrickOddCount : record.kendrickEvenCount;
    const std::size_t n = std::min(array.size(), static_cast<std::size_t>(std::max(count, 0)));
    return {array.data(), n};
}

// A record whose element list is too short for the asked element reads as 0 atoms, so callers need
// no separate test for records without a formula.
std::int32_t hitCountOf(const KendrickRecord& r, std::size_t element) {
    return r.hits.size() > element ? r.hits[element] : 0;
}
std::int32_t carbonsOf(const KendrickRecord& r) {
    return hitCountOf(r, 0);
}
// Sulfur is the fifth count, after C, H, N and O.
std::int32_t sulfursOf(const KendrickRecord& r) {
    return hitCountOf(r, 4);
}

double elementMass(FormulaMassIndex index) {
    FormulaMassTable table{};
    FillInMasslist3(table);
    return table[static_cast<std::size_t>(index)];
}

// Kept compositions of the single element of a one-element list, -1 when nothing could be
// computed (no atoms, no usable S/N).
std::int32_t keptCompositions(std::int32_t carbons, std::int32_t sulfurs, double sn, double factor) {
    // The threshold below divides by the S/N, so zero, negative, NaN and infinite values are
    // turned away first.
    if (!(sn > 0.0) || !std::isfinite(sn))
        return -1;
    // The list has room for one element only, so callers pass either carbons or sulfurs and leave
    // the other at 0.
    std::vector<IsotopeElement> list;
    if (BuildIsotopes(1, carbons, 0, sulfurs, list) != 0 || list.empty())
        return -1;
    // A stronger signal lowers the threshold: with a factor of 3, S/N 60 gives 0.05 and S/N 300
    // gives 0.01, so weaker isotope compositions can still be kept.
    CalculateIsotope(list, 1, factor / sn);
    // The count is read before the list is released.
    const std::int32_t kept = list.front().combinationCount;
    KillIsoArray(list, 1);
    return kept;
}

// The kept carbon compositions of a group's members, each computed once: the 13C walk and
// the 2x13C marks ask for the same member with the same carbon count and S/N.
class CarbonKept {
public:
    // keptCompositions(carbons, 0, sn, kIsotopeSnFactor) of member i.
    std::int32_t of(std::int32_t i, std::int32_t carbons, double sn) {
        // The S/N is compared exactly. That works because both walks pass the value stored in the
        // record; once a missing S/N has been replaced, the key differs and the count is computed
        // afresh.
        for (const Entry& e : entries_)
            if (e.member == i && e.carbons == carbons && e.sn == sn)
                return e.kept;
        const std::int32_t kept = keptCompositions(carbons, 0, sn, kIsotopeSnFactor);
        // A failed computation, -1, is stored as well and not tried again.
        entries_.push_back({i, carbons, sn, kept});
        return kept;
    }
    // check_c13_isotope (heavy 1) and check_2c13_isotope (heavy 2) of member i at factor
    // kIsotopeSnFactor.
    std::int32_t expected(std::int32_t i, std::int32_t carbons, double sn, std::int32_t heavy) {
        if (carbons <= 0)
            return 0;
        const std::int32_t kept = of(i, carbons, sn);
        // The all-light composition is among the kept ones, hence the subtraction. With 2 kept, a
        // 13C partner is expected (1) but a 2x13C partner is not (0). With 1 kept and heavy 2 the
        // result is -1, so callers test for above 0.
        return kept > 0 ? kept - heavy : 0;
    }

private:
    // Member, carbon count and S/N together form the key; kept is the value found for them.
    struct Entry {
        std::int32_t member;
        std::int32_t carbons;
        double sn;
        std::int32_t kept;
    };
    std::vector<Entry> entries_;
};

// Work list of a group: member indexes ordered by abundance, most abundant first (equal
// abundances: the later record first, as a walk down an ascending list meets them).
std::vector<std::int32_t> membersByAbundance(std::span<const KendrickRecord> block,
                                             const KendrickGroupRank& g) {
    std::vector<std::int32_t> members;
    // The group's range is cut to the block, so a rank that does not fit the record gives fewer
    // members, or none, instead of an index outside it.
    const std::int32_t last = std::min<std::int32_t>(g.last, static_cast<std::int32_t>(block.size()) - 1);
    for (std::int32_t i = std::max(g.first, 0); i <= last; ++i)
        members.push_back(i);
    // Sorting upwards and then reversing is not the same as a stable downward sort: abundances 5,
    // 9, 5 at indexes 0, 1, 2 give 0, 2, 1 and reversed 1, 2, 0, so the later of the equal records
    // comes first.
    std::stable_sort(members.begin(), members.end(), [&block](std::int32_t a, std::int32_t b) {
        return block[static_cast<std::size_t>(a)].abundance < block[static_cast<std::size_t>(b)].abundance;
    });
    std::reverse(members.begin(), members.end());
    return members;
}

// A missing S/N is replaced by (abundance - noise level) / noise width. Without a usable
// noise width the S/N stays missing, and a missing S/N expects no partner.
void ensureSn(KendrickRecord& member, const SpectrumRecord& record,
              const IsotopeConfirmationSettings& settings) {
    // A NaN fails this test and is therefore treated as missing too.
    if (std::fabs(member.sn) >= kIsotopeMissingSn)
        return;
    double width = 0.0;
    // The noise function of the settings has precedence, then their separate noise record, and
    // last the record being assigned. Either way the call also fills width, which the division
    // below needs.
    const double level = settings.noise
                             ? settings.noise(member.mz, &width)
                             : CalculateNoise(settings.noiseRecord ? *settings.noiseRecord : record,
                                              member.mz, kIsotopeNoiseWindow, &width);
    // A width of 0 makes this infinite or NaN; the test that follows keeps such a value out of the
    // record. The new S/N is stored in the member itself, so later steps read it without another
    // noise estimate.
    const double sn = (member.abundance - level) / width;
    if (width > 0.0 && std::isfinite(sn))
        member.sn = sn;
}

// A partner search: target mono.mz + offset, window target x ppm / 1e6, abundance limit of
// the exchange (x13, x34); over byMz when given, else by scanning the block.
std::int32_t findPartner(const KendrickRecord& mono, std::span<const KendrickRecord> block, double offset,
                         double ppm, std::int32_t count, std::int32_t& indexOut, double& mzOut,
                         std::int32_t x13, std::int32_t x34, const std::vector<std::int32_t>* byMz) {
    double target = mono.mz + offset;
    // At m/z 500 and 1 ppm the window is 0.0005 to either side. It is computed from the expected
    // partner mass, not from that of the member.
    const double window = target * ppm / 1000000.0;
    const double limit = partnerAbundanceLimit(mono, x13, x34);
    const std::int32_t n = byMz ? LocateKendrickMass(target, block, window, count, indexOut, limit, *byMz)
                                : LocateKendrickMass(target, block, window, count, indexOut, limit);
    // The search replaces target with the m/z of the partner it chose; without a candidate this
    // hands back the expected mass.
    mzOut = target;
    return n;
}

std::int32_t findC13(const KendrickRecord& mono, std::span<const KendrickRecord> block,
                     const IsotopeConfirmationSettings& settings, std::int32_t count, std::int32_t& indexOut,
                     double& mzOut, ReportSink& sink, const std::vector<std::int32_t>* byMz) {
    const std::int32_t n = findPartner(mono, block, c13Offset(settings), settings.tolerancePpm, count,
                                       indexOut, mzOut, 1, 0, byMz);
    trace(sink, "Found %i C13 matches for mz %f\n", n, mono.mz);
    return n;
}

const std::vector<std::int32_t>& byMzOf(const KendrickMzIndex& index, bool odd) {
    return odd ? index.odd : index.even;
}

// Steps shared by odd and even groups: expectation marks and a search in the group's own
// block for the 2x13C (x13 2) or 34S (x34 1) partner.
void confirmSameBlockPartner(bool odd, bool sulfurPartner, const std::vector<std::int32_t>& members,
                             std::span<KendrickGroupRank> ranking, SpectrumRecord& record,
                             const IsotopeConfirmationSettings& settings, ReportSink& sink,
                             const KendrickMzIndex& index, CarbonKept& carbonKept) {
    // Two 13C add about 2.0067 and one 34S about 1.9958. Both shifts are close to 2, which keeps
    // the parity of the Kendrick mass, so the partner is sought in the member's own block.
    const std::span<KendrickRecord> block = blockOf(record, odd);
    for (std::int32_t i : members) {
        KendrickRecord& m = block[static_cast<std::size_t>(i)];
        // All members are marked before the first partner is assigned, so the expectation rests on
        // the group as it stood when this step began.
        if (sulfurPartner) {
            if (sulfursOf(m) > 0) {
                ensureSn(m, record, settings);
                if (check_s34_isotope(sulfursOf(m), m.sn, kIsotopeSnFactor, m.mz) > 0)
                    m.s34Mark = 1;
            }
        } else {
            ensureSn(m, record, settings);
            // The S/N was completed just above, so a count already computed for the 13C walk with
            // the same S/N is reused here.
            if (carbonKept.expected(i, carbonsOf(m), m.sn, 2) > 0)
                m.c13x2Mark = 1;
        }
    }
    // This does not end the walk: the remaining marked members are still searched. It only
    // silences the not-found messages once one partner has been assigned.
    bool assigned = false;
    for (std::int32_t i : members) {
        const KendrickRecord& m = block[static_cast<std::size_t>(i)];
        if ((sulfurPartner ? m.s34Mark : m.c13x2Mark) != 1)
            continue;
        // The index is written only when a candidate exists, so it may be used only after the test
        // of n.
        std::int32_t found = -1;
        double foundMz = 0.0;
        const std::int32_t count = static_cast<std::int32_t>(block.size());
        // The last two numbers of the search say how many 13C and 34S the partner holds. They set
        // its abundance limit and have to agree with the offset chosen here and with the numbers
        // given to the assignment below.
        const std::int32_t n = findPartner(
            m, block, sulfurPartner ? s34Offset(settings) : 2.0 * c13Offset(settings), settings.tolerancePpm,
            count, found, foundMz, sulfurPartner ? 0 : 2, sulfurPartner ? 1 : 0, &byMzOf(index, odd));
        if (n > 0) {
            assign_xxx_isotope(odd ? 1 : 0, i, found, foundMz, settings.tolerancePpm, settings.positive,
                               ranking, sulfurPartner ? 0 : 2, sulfurPartner ? 1 : 0, n, record,
                               settings.userSymbols, settings.assignment, sink);
            assigned = true;
        } else if (!assigned) {
            trace(sink,
                  sulfurPartner ? "S34 isotope of mz %f not found.\n" : "2C13 isotope of mz %f not found.\n",
                  m.mz);
        }
    }
}

void markS34C13(bool odd, const std::vector<std::int32_t>& members, SpectrumRecord& record,
                const IsotopeConfirmationSettings& settings) {
    const std::span<KendrickRecord> block = blockOf(record, odd);
    for (std::int32_t i : members) {
        KendrickRecord& m = block[static_cast<std::size_t>(i)];
        if (sulfursOf(m) <= 0)
            continue;
        // Both the sulfur and the carbon check depend on the S/N, so a missing one is filled in
        // before the test.
        ensureSn(m, record, settings);
        if (check_s34_c13_isotope(sulfursOf(m), carbonsOf(m), m.sn, kIsotopeSnFactor, m.mz) > 0)
            m.s34c13Mark = 1;
    }
}

// The 34S+13C partner of the marked members with sulfur, most abundant first, up to the
// first found. It lies about 3 above the member, mostly in the other block: it is sought in
// the block of its own Kendrick mass and given the member's formula from the group's block.
void confirmS34C13Partner(bool odd, const std::vector<std::int32_t>& members,
                          std::span<KendrickGroupRank> ranking, SpectrumRecord& record,
                          const IsotopeConfirmationSettings& settings, ReportSink& sink,
                          const KendrickMzIndex& index) {
    const std::span<const KendrickRecord> block = blockOf(std::as_const(record), odd);
    // The sum is about 2.9992, an odd shift, which is why the partner usually has the other
    // parity.
    const double offset = s34Offset(settings) + c13Offset(settings);
    bool assigned = false;
    for (std::int32_t i : members) {
        const KendrickRecord& m = block[static_cast<std::size_t>(i)];
        if (sulfursOf(m) <= 0 || m.s34c13Mark != 1)
            continue;
        // The parity is taken from the expected mass and not simply reversed, because rounding to
        // the nominal Kendrick mass can leave both in the same block.
        const bool partnerOdd = kendrickIsOdd(m.mz + offset);
        const std::span<const KendrickRecord> partners = blockOf(std::as_const(record), partnerOdd);
        std::int32_t found = -1;
        double foundMz = 0.0;
        const std::int32_t n = findPartner(m, partners, offset, settings.tolerancePpm,
                                           static_cast<std::int32_t>(partners.size()), found, foundMz, 1, 1,
                                           &byMzOf(index, partnerOdd));
        if (n > 0) {
            // Two block selectors are needed here: the first belongs to the partner, the second to
            // the member whose formula is passed on. The index i counts in the member's block,
            // found in the partner's.
            assignIsotopologue(partnerOdd ? 1 : 0, odd ? 1 : 0, i, found, foundMz, settings.tolerancePpm,
                               settings.positive, ranking, 1, 1, n, record, settings.userSymbols,
                               settings.assignment, sink);
            // As in the same-block search, this flag only stops further not-found messages; the
            // members that remain are still tried.
            assigned = true;
        } else if (!assigned) {
            trace(sink, "S34 C13 isotope of mz %f not found.\n", m.mz);
        }
    }
}

} // namespace

// ---------------------------------------------------------------- settings

SeriesAssignmentSettings seriesAssignmentDefaults() {
    const FormulaSearchSettings defaults = seriesCalculatorDefaults();
    SeriesAssignmentSettings settings;
    settings.topDown = defaults.topDown;
    settings.isotope.tolerancePpm = 1.0;
    settings.isotope.positive = defaults.positive;
    // The masses and symbols are copied in step, so index k means the same user element in both.
    // The first two masses also set the 13C and 34S offsets of the partner searches.
    for (std::size_t k = 0; k < defaults.user.size(); ++k) {
        settings.isotope.assignment.userMasses[k] = defaults.user[k].mass;
        settings.isotope.userSymbols[k] = defaults.user[k].symbol;
    }
    return settings;
}

// ---------------------------------------------------------------- statistics

double Calculate_RMS_Error(double& largestOut, const SpectrumRecord& record, std::int32_t& assignedOut) {
    double sumSquares = 0.0;
    std::int32_t n = 0;
    double largest = 0.0;
    for (bool odd : {true, false}) {
        for (const KendrickRecord& r : blockOf(record, odd)) {
            if (r.hitCount == 0)
                continue;
            // Magnitudes are compared but the signed error is kept: errors 1 and -3 give -3 as the
            // largest and sqrt(10 / 2) = 2.236 as the RMS. Of equal magnitudes the first stays,
            // odd block before even.
            if (n == 0 || std::fabs(r.ppmError) > std::fabs(largest))
                largest = r.ppmError;
            sumSquares += r.ppmError * r.ppmError;
            ++n;
        }
    }
    assignedOut = n;
    // Without an assigned record the largest error is left as the caller had it; only the count
    // and the return value tell this case.
    if (n == 0)
        return kSeriesNoAssignedRms;
    largestOut = largest;
    return std::sqrt(sumSquares / n);
}

double Calculate_Percent_Assigned(double& seriesOut, const SpectrumRecord& record) {
    double total = 0.0, assigned = 0.0, totalSeries = 0.0, assignedSeries = 0.0;
    for (bool odd : {true, false}) {
        const std::span<const KendrickRecord> block = blockOf(record, odd);
        for (std::size_t i = 0; i < block.size(); ++i) {
            const KendrickRecord& r = block[i];
            // A record counts as part of a series when a direct neighbour has the same series
            // number, so the block has to hold the members of a series side by side. Take
            // abundances 50 and 30 in one series and 20 alone, with the 50 and the 20 assigned: 70
            // % of everything is assigned, but 50 / 80 = 62.5 % of the series.
            const bool inSeries = (i > 0 && block[i - 1].series == r.series) ||
                                  (i + 1 < block.size() && block[i + 1].series == r.series);
            total += r.abundance;
            if (r.hitCount != 0)
                assigned += r.abundance;
            if (inSeries) {
                totalSeries += r.abundance;
                if (r.hitCount != 0)
                    assignedSeries += r.abundance;
            }
        }
    }
    // An empty block pair, or one without any series, gives 0 instead of a division by zero.
    seriesOut = totalSeries != 0.0 ? 100.0 * assignedSeries / totalSeries : 0.0;
    return total != 0.0 ? 100.0 * assigned / total : 0.0;
}

SeriesAssignmentStatistics seriesAssignmentStatistics(const SpectrumRecord& record) {
    SeriesAssignmentStatistics s;
    double largest = 0.0;
    // This call fills numberAssigned, which the next line reads, so the two must stay in this
    // order.
    s.rmsError = Calculate_RMS_Error(largest, record, s.numberAssigned);
    s.rmsOutlier = s.numberAssigned > 0 ? largest : 0.0;
    s.percentAssigned = Calculate_Percent_Assigned(s.percentAssignedSeries, record);
    return s;
}

// ---------------------------------------------------------------- ranking

std::vector<KendrickGroupRank> RankKendrickGroups(std::span<const KendrickRecord> odd,
                                                  std::int32_t oddSeriesCount,
                                                  std::span<const KendrickRecord> even,
                                                  std::int32_t evenSeriesCount) {
    std::vector<KendrickGroupRank> groups;
    // The series counts only size the reservation. The groups themselves come from the records, so
    // a wrong or zero count does not change the result.
    groups.reserve(static_cast<std::size_t>(std::max(oddSeriesCount, 0) + std::max(evenSeriesCount, 0)));
    const auto addBlock = [&groups](std::span<const KendrickRecord> block, std::int32_t oddFlag) {
        std::size_t i = 0;
        while (i < block.size()) {
            KendrickGroupRank g;
            g.first = static_cast<std::int32_t>(i);
            g.peakOfMax = g.first;
            g.group = block[i].series;
            g.maxAbundance = block[i].abundance;
            g.odd = oddFlag;
            std::size_t j = i;
            // A group is a run of neighbouring records with one series number; the same number
            // appearing again after another series would start a second group.
            for (; j < block.size() && block[j].series == block[i].series; ++j) {
                // The strict comparison keeps the earliest of equally abundant records as the peak
                // of the maximum.
                if (block[j].abundance > g.maxAbundance) {
                    g.maxAbundance = block[j].abundance;
                    g.peakOfMax = static_cast<std::int32_t>(j);
                }
                g.sumAbundance += block[j].abundance;
            }
            // The last index is inclusive: a single-member group has first equal to last. The
            // inner loop takes at least record i, so j - 1 is not below first.
            g.last = static_cast<std::int32_t>(j - 1);
            groups.push_back(g);
            i = j;
        }
    };
    addBlock(odd, 1);
    addBlock(even, 0);
    // Descending by largest abundance; equal values keep their order (odd before even,
    // lower series first). A value that is not a number ranks last.
    const auto key = [](double v) { return std::isnan(v) ? -std::numeric_limits<double>::infinity() : v; };
    std::stable_sort(groups.begin(), groups.end(),
                     [&key](const KendrickGroupRank& a, const KendrickGroupRank& b) {
                         return key(a.maxAbundance) > key(b.maxAbundance);
                     });
    return groups;
}

std::vector<KendrickGroupRank> rankKendrickGroups(const SpectrumRecord& record) {
    return RankKendrickGroups(blockOf(record, true), 0, blockOf(record, false), 0);
}

// Picks the first member before the most abundant one whose S/N reaches the limit, and otherwise
// the most abundant one. With S/N 2, 6, 40 and a limit of 5 the second member is searched,
// although the third is the peak of the maximum.
std::int32_t seriesSearchIndex(std::span<const KendrickRecord> block, const KendrickGroupRank& group,
                               double assignmentSn) {
    for (std::int32_t i = group.first; i < group.peakOfMax && static_cast<std::size_t>(i) < block.size();
         ++i) {
        if (block[static_cast<std::size_t>(i)].sn >= assignmentSn)
            return i;
    }
    return group.peakOfMax;
}

// ---------------------------------------------------------------- the pass

namespace {

// Whether the pass searches group k as the record stands: hit count 0 and, no-hits pass,
// enough members. The trace of a skipped group is the caller's.
bool groupSearched(const KendrickGroupRank& group, const SeriesAssignmentSettings& settings) {
    // This covers groups that were assigned by a search as well as those set to -1 because they
    // hold the 13C partner of an earlier group.
    if (group.hitCount != 0)
        return false;
    // The difference of the inclusive indexes is one less than the number of members, so a
    // minNumber of 2 is met from three members on. An ordinary pass sets no such limit.
    return settings.pass == SeriesPass::Ordinary || group.last - group.first >= settings.minNumber;
}

// The member search of a group as the record stands; false when its index lies outside the
// block.
bool memberOf(const SpectrumRecord& record, const SeriesAssignmentSettings& settings,
              const KendrickGroupRank& group, SeriesMemberSearch& request) {
    const std::span<const KendrickRecord> block = blockOf(record, group.odd != 0);
    const std::int32_t index = seriesSearchIndex(block, group, settings.assignmentSn);
    if (index < 0 || static_cast<std::size_t>(index) >= block.size())
        return false;
    // The request is reset first, so that nothing from an earlier use, above all a pointer to a
    // finished search, is carried over.
    request = SeriesMemberSearch{};
    request.mz = block[static_cast<std::size_t>(index)].mz;
    request.index = index;
    request.arraySelector = group.odd != 0 ? 1 : 0;
    request.tolerancePpm = settings.isotope.tolerancePpm;
    request.positive = settings.isotope.positive;
    // The no-hits pass asks for the top-down override; the ordinary pass leaves the choice to the
    // search settings.
    request.topDownOverride = settings.pass == SeriesPass::Ordinary ? 0 : 1;
    return true;
}

// The member searches made ahead: for a rank of the current wave, its slot in results.
struct SearchAhead {
    std::vector<std::int32_t> slot;          // by rank; -1 none
    std::vector<SeriesMemberSearch> members; // by slot
    std::vector<FormulaSearchResult> results;
    std::size_t next = 0; // the first rank of the next wave
};

// Searches the next wave on the pool, from rank `from` on.
void searchWave(const SpectrumRecord& record, const SeriesAssignmentSettings& settings,
                std::span<const KendrickGroupRank> ranking, std::size_t from, std::size_t wave,
                SearchAhead& ahead) {
    std::fill(ahead.slot.begin(), ahead.slot.end(), -1);
    ahead.members.clear();
    std::vector<FormulaSearchRequest> requests;
    std::size_t k = from;
    // The wave is measured in searches, not ranks: skipped ranks take no slot, so a wave can reach
    // across many closed groups.
    for (; k < ranking.size() && ahead.members.size() < wave; ++k) {
        SeriesMemberSearch member;
        // A member whose tolerance calls for a warning is left out here and gets no slot; its
        // search then takes place when the pass itself reaches the rank.
        if (!groupSearched(ranking[k], settings) || !memberOf(record, settings, ranking[k], member) ||
            formulaToleranceNeedsWarning(member.mz, member.tolerancePpm))
            continue;
        ahead.slot[k] = static_cast<std::int32_t>(ahead.members.size());
        ahead.members.push_back(member);
        // The request holds a view of the record's block, so the record must not change before the
        // searches below have returned.
        requests.push_back(seriesMemberRequest(member, record));
    }
    // All ranks below k have now been considered, including those without a slot, so the pass
    // starts the next wave only on reaching k.
    ahead.next = k;
    ahead.results = searchBestFormulas(*settings.memberLimits, requests);
}

} // namespace

SeriesAssignmentStatistics runSeriesAssignment(SpectrumRecord& record,
                                               const SeriesAssignmentSettings& settings,
                                               std::vector<KendrickGroupRank>& ranking,
                                               const SeriesMemberSearchFn& searchMember, ReportSink& sink) {
    const bool ordinary = settings.pass == SeriesPass::Ordinary;
    // Only the ordinary pass ranks afresh. The no-hits pass works on the ranking handed in, whose
    // hit counts tell it which groups are still open.
    if (ordinary)
        ranking = rankKendrickGroups(record);

    // The m/z order is built once for the whole pass instead of once per group. It stays empty
    // when no isotope confirmation will run.
    const KendrickMzIndex masses =
        ordinary && settings.topDown ? indexKendrickMasses(record) : KendrickMzIndex{};
    const int threads = thr::loopThreads();
    // With a single thread nothing is gained by searching ahead, and a search whose group is
    // closed in the meantime would be wasted.
    const bool searchingAhead = settings.memberLimits.has_value() && threads > 1;
    SearchAhead ahead;
    if (searchingAhead)
        ahead.slot.assign(ranking.size(), -1);
    const auto groupCount = static_cast<std::int64_t>(ranking.size());
    for (std::size_t k = 0; k < ranking.size(); ++k) {
        sink.progress(static_cast<std::int64_t>(k), groupCount);
        const int rank = static_cast<int>(k);
        // A reference, so that the hit count is read when the rank's turn comes: confirming a more
        // abundant group may have set it to -1 since the ranking was made.
        KendrickGroupRank& group = ranking[k];
        if (group.hitCount != 0) {
            trace(sink, "Ken_rank %i ALREADY assigned.\n", rank);
            continue;
        }
        if (!groupSearched(group, settings)) {
            trace(sink, "Ken_rank %i Not enough members to assign.\n", rank);
            continue;
        }
        trace(sink, "Ken_rank %i is odd_even %i and group number %i \n", rank, group.odd, group.group);

        SeriesMemberSearch request;
        if (!memberOf(record, settings, group, request))
            continue;
        if (request.index != group.first)
            trace(sink, "Peak assigned for kenrank %i is not the first peak at testmass %f\n", rank,
                  request.mz);

        if (searchingAhead) {
            // Waves start only when the previous one is used up, which limits the searches made
            // for groups that confirmation then closes.
            if (k >= ahead.next)
                searchWave(record, settings, ranking, k,
                           kSeriesSearchWavePerThread * static_cast<std::size_t>(threads), ahead);
            const std::int32_t slot = ahead.slot[k];
            if (slot >= 0) {
                const SeriesMemberSearch& made = ahead.members[static_cast<std::size_t>(slot)];
                // A result made ahead is used only if the member chosen now is the one that was
                // searched. Otherwise, and for a rank without a slot, the pointer stays unset and
                // the member is searched anew.
                if (made.index == request.index && made.arraySelector == request.arraySelector &&
                    made.mz == request.mz)
                    request.searched = &ahead.results[static_cast<std::size_t>(slot)];
            }
        }
        const int result = searchMember(request, record);
        // The group's hit count stays 0 after a miss, which leaves the group open for a later
        // no-hits pass over the same ranking.
        if (result <= 0)
            continue;
        // The no-hits pass records the hit but confirms no isotopes. An ordinary pass that is not
        // top-down does neither at this point.
        if (!ordinary) {
            group.hitCount = result;
        } else if (settings.topDown) {
            group.hitCount = result;
            // This has to follow the member search, because the expectations are computed from the
            // carbon and sulfur counts in the members' hits.
            isotope_rules_single(ranking, rank, record, settings.isotope, sink, masses);
        }
    }
    sink.progress(groupCount, groupCount);
    return seriesAssignmentStatistics(record);
}

// ---------------------------------------------------------------- isotope confirmation

std::int32_t check_c13_isotope(std::int32_t carbons, double sn, double factor, double /*mz*/) {
    if (carbons <= 0)
        return 0;
    const std::int32_t kept = keptCompositions(carbons, 0, sn, factor);
    return kept > 0 ? kept - 1 : 0;
}

std::int32_t check_2c13_isotope(std::int32_t carbons, double sn, double factor, double /*mz*/) {
    if (carbons <= 0)
        return 0;
    const std::int32_t kept = keptCompositions(carbons, 0, sn, factor);
    // With only the all-light composition kept this gives -1, which callers have to read as no
    // partner expected, like 0.
    return kept > 0 ? kept - 2 : 0;
}

std::int32_t check_s34_isotope(std::int32_t sulfurs, double sn, double factor, double /*mz*/) {
    if (sulfurs <= 0)
        return 0;
    // With 0 carbons the single-element list describes sulfur alone.
    const std::int32_t kept = keptCompositions(0, sulfurs, sn, factor);
    return kept > 0 ? kept - 1 : 0;
}

std::int32_t check_s34_c13_isotope(std::int32_t sulfurs, std::int32_t carbons, double sn, double factor,
                                   double /*mz*/) {
    // The combined partner needs at least one atom of each element and, as the threshold is factor
    // / sn, a positive finite S/N.
    if (sulfurs <= 0 || carbons <= 0 || !(sn > 0.0) || !std::isfinite(sn))
        return 0;
    std::vector<IsotopeElement> list;
    if (BuildIsotopes(2, carbons, 0, sulfurs, list) != 0 || list.size() < 2)
        return 0;
    const double threshold = factor / sn;
    CalculateIsotope(list, 2, threshold);
    std::int32_t expected = 0;
    const IsotopeElement& carbon = list[0];
    const IsotopeElement& sulfur = list[1];
    // In the order of mass, carbon's index 1 is 13C and sulfur's index 2 is 34S. The sizes are
    // tested before those places are read.
    if (carbon.combinationCount > 0 && carbon.isotopes.size() > 1 && sulfur.isotopes.size() > 2)
        expected = threshold < carbon.isotopes[1].abundance * sulfur.isotopes[2].abundance ? 1 : 0;
    KillIsoArray(list, 2);
    return expected;
}

// Counts the unassigned records strictly inside the window and below the abundance limit, and
// picks the nearest. The index and target are changed only if there is one, so callers test the
// returned count first.
std::int32_t LocateKendrickMass(double& target, std::span<const KendrickRecord> block, double window,
                                std::int32_t count, std::int32_t& indexOut, double abundanceLimit) {
    const std::size_t n = std::min(block.size(), static_cast<std::size_t>(std::max(count, 0)));
    std::int32_t candidates = 0;
    std::int32_t best = -1;
    double bestDistance = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const KendrickRecord& r = block[i];
        const double distance = std::fabs(r.mz - target);
        // The first two comparisons are negated so that a NaN mass or abundance rejects the
        // record.
        if (!(distance < window) || !(r.abundance < abundanceLimit) || r.hitCount != 0)
            continue;
        ++candidates;
        // Records are visited in index order and only a smaller distance replaces the best, so the
        // lower index wins a tie.
        if (best < 0 || distance < bestDistance) {
            best = static_cast<std::int32_t>(i);
            bestDistance = distance;
        }
    }
    if (best >= 0) {
        indexOut = best;
        target = block[static_cast<std::size_t>(best)].mz;
    }
    return candidates;
}

// Gives the same answer as the scan of the whole block, but visits only the records near the
// target. The index list must have been made from this very block, since its entries are used to
// read masses before they are checked against count.
std::int32_t LocateKendrickMass(double& target, std::span<const KendrickRecord> block, double window,
                                std::int32_t count, std::int32_t& indexOut, double abundanceLimit,
                                const std::vector<std::int32_t>& byMz) {
    const std::size_t n = std::min(block.size(), static_cast<std::size_t>(std::max(count, 0)));
    const auto mzAt = [&block](std::int32_t i) { return block[static_cast<std::size_t>(i)].mz; };
    // Candidates lie strictly inside target +- window: from the first record not below
    // target - window up to the first one not below target + window.
    auto it = std::lower_bound(byMz.begin(), byMz.end(), target - window,
                               [&mzAt](std::int32_t i, double mz) { return mzAt(i) < mz; });
    std::int32_t candidates = 0;
    std::int32_t best = -1;
    double bestDistance = 0.0;
    for (; it != byMz.end() && mzAt(*it) < target + window; ++it) {
        const std::int32_t i = *it;
        // The list covers the whole block, while count may ask for only its first part.
        if (i < 0 || static_cast<std::size_t>(i) >= n)
            continue;
        const KendrickRecord& r = block[static_cast<std::size_t>(i)];
        const double distance = std::fabs(r.mz - target);
        // The distance is tested again because the rounded ends of the range need not agree
        // exactly with the strict window test of the scan.
        if (!(distance < window) || !(r.abundance < abundanceLimit) || r.hitCount != 0)
            continue;
        ++candidates;
        // Here the records come in mass order, so a tie has to be settled by index to match the
        // scan. With target 500 and candidates at 499.5 (index 7) and 500.5 (index 3), index 3
        // wins.
        if (best < 0 || distance < bestDistance || (distance == bestDistance && i < best)) {
            best = i;
            bestDistance = distance;
        }
    }
    if (best >= 0) {
        indexOut = best;
        target = block[static_cast<std::size_t>(best)].mz;
    }
    return candidates;
}

KendrickMzIndex indexKendrickMasses(const SpectrumRecord& record) {
    const auto sorted = [](std::span<const KendrickRecord> block) {
        std::vector<std::int32_t> order;
        order.reserve(block.size());
        // NaN masses are left out because they have no place in a sorted order. Nothing is lost,
        // as they could not match a target anyway.
        for (std::size_t i = 0; i < block.size(); ++i)
            if (!std::isnan(block[i].mz))
                order.push_back(static_cast<std::int32_t>(i));
        std::stable_sort(order.begin(), order.end(), [&block](std::int32_t a, std::int32_t b) {
            return block[static_cast<std::size_t>(a)].mz < block[static_cast<std::size_t>(b)].mz;
        });
        return order;
    };
    return {sorted(blockOf(record, true)), sorted(blockOf(record, false))};
}

// With 13.00335 as the first user mass this is 1.00335. The offset follows the settings, so
// changing that mass moves the search target too.
double c13Offset(const IsotopeConfirmationSettings& settings) {
    return settings.assignment.userMasses[0] - elementMass(kMassC12);
}

double s34Offset(const IsotopeConfirmationSettings& settings) {
    return settings.assignment.userMasses[1] - elementMass(kMassS32);
}

double expectedPartnerRatio(std::int32_t carbons, std::int32_t sulfurs, std::int32_t x13, std::int32_t x34) {
    // The value -1 stands for no usable ratio, for instance when more heavy atoms are asked for
    // than the formula has; the caller then falls back to a plain limit.
    if (x13 < 0 || x34 < 0 || carbons < x13 || sulfurs < x34 || carbons <= 0)
        return -1.0;
    // The isotopes of carbon and sulfur as the pattern calculator builds them.
    std::vector<IsotopeElement> list;
    const std::int32_t length = sulfurs > 0 ? 2 : 1;
    if (BuildIsotopes(length, carbons, 0, sulfurs, list) != 0 ||
        list.size() < static_cast<std::size_t>(length))
        return -1.0;
    // Probability of the composition with k heavy atoms over that of the all-light one.
    const auto ratio = [](const IsotopeElement& e, std::size_t heavy, std::int32_t k) {
        const std::size_t isotopes = e.isotopes.size();
        if (k == 0)
            return 1.0;
        // The count arrays hold six places, one for the total and up to five for isotopes, so an
        // element with more isotopes cannot be handled.
        if (heavy >= isotopes || isotopes + 1 > 6)
            return -1.0;
        double abundances[kIsotopeCalcMaxIsotopes] = {};
        // Place 0 holds the total number of atoms and the isotopes follow from place 1, hence
        // heavy + 1 below. For 30 carbons and one 13C the arrays begin 30, 30, 0 and 30, 29, 1.
        std::int32_t light[6] = {e.atomCount, e.atomCount};
        std::int32_t partner[6] = {e.atomCount, e.atomCount - k};
        for (std::size_t i = 0; i < isotopes; ++i)
            abundances[i] = e.isotopes[i].abundance;
        partner[heavy + 1] = k;
        const auto n = static_cast<std::int32_t>(isotopes + 1);
        const double p0 = AbundanceCalc(n, light, abundances, 0.0);
        const double p1 = AbundanceCalc(n, partner, abundances, 0.0);
        return p0 > 0.0 && p1 >= 0.0 ? p1 / p0 : -1.0;
    };
    const double carbon = ratio(list[0], 1, x13);
    // Without sulfur the list has a single element, so the second must not be read; the factor is
    // then 1, as no 34S can have been asked for.
    const double sulfur = sulfurs > 0 ? ratio(list[1], 2, x34) : (x34 == 0 ? 1.0 : -1.0);
    // The ratios read the isotope list, so it is released only after both are known.
    KillIsoArray(list, length);
    return carbon >= 0.0 && sulfur >= 0.0 ? carbon * sulfur : -1.0;
}

// Gives the abundance a partner must stay below, so that a strong unrelated peak at the right mass
// is not taken for an isotopologue.
double partnerAbundanceLimit(const KendrickRecord& mono, std::int32_t x13, std::int32_t x34) {
    const double expected = expectedPartnerRatio(carbonsOf(mono), sulfursOf(mono), x13, x34);
    // Without a usable ratio the only demand left is that the partner be weaker than the member.
    if (!(expected >= 0.0) || !std::isfinite(expected))
        return mono.abundance;
    const double noiseShare = mono.sn > 0.0 && std::isfinite(mono.sn) ? kIsotopeSnFactor / mono.sn : 0.0;
    // The noise share widens the limit for weak peaks. Were the two factors 2 and 3, an expected
    // ratio of 0.3 at S/N 100 would allow 0.6 + 0.03 = 63 % of the member's abundance.
    const double share = kPartnerAbundanceFactor * expected + noiseShare;
    // The limit is capped at the member's own abundance. Above about 92 carbons the 13C peak is
    // expected to be the stronger one, yet the cap still applies.
    return share < 1.0 ? mono.abundance * share : mono.abundance;
}

std::int32_t find_c13_isotope(const KendrickRecord& mono, std::span<const KendrickRecord> block,
                              const IsotopeConfirmationSettings& settings, std::int32_t count,
                              std::int32_t& indexOut, double& mzOut, ReportSink& sink) {
    return findC13(mono, block, settings, count, indexOut, mzOut, sink, nullptr);
}

std::int32_t find_2c13_isotope(const KendrickRecord& mono, std::span<const KendrickRecord> block,
                               const IsotopeConfirmationSettings& settings, std::int32_t count,
                               std::int32_t& indexOut, double& mzOut) {
    return findPartner(mono, block, 2.0 * c13Offset(settings), settings.tolerancePpm, count, indexOut, mzOut,
                       2, 0, nullptr);
}

std::int32_t find_s34_isotope(const KendrickRecord& mono, std::span<const KendrickRecord> block,
                              const IsotopeConfirmationSettings& settings, std::int32_t count,
                              std::int32_t& indexOut, double& mzOut) {
    return findPartner(mono, block, s34Offset(settings), settings.tolerancePpm, count, indexOut, mzOut, 0, 1,
                       nullptr);
}

std::int32_t find_s34_c13_isotope(const KendrickRecord& mono, std::span<const KendrickRecord> block,
                                  const IsotopeConfirmationSettings& settings, std::int32_t count,
                                  std::int32_t& indexOut, double& mzOut) {
    return findPartner(mono, block, s34Offset(settings) + c13Offset(settings), settings.tolerancePpm, count,
                       indexOut, mzOut, 1, 1, nullptr);
}

std::int32_t assign_c13_isotope(std::int32_t arraySelector, std::int32_t mono, std::int32_t partner,
                                double partnerMz, std::span<KendrickGroupRank> ranking,
                                std::int32_t candidates, SpectrumRecord& record,
                                const IsotopeConfirmationSettings& settings, ReportSink& sink) {
    // The selector names the partner's block. The member is always read from the opposite one,
    // which fits a shift of a single 13C.
    const bool partnerOdd = arraySelector != 0;
    const std::span<KendrickRecord> partners = blockOf(record, partnerOdd);
    const std::span<KendrickRecord> monos = blockOf(record, !partnerOdd);
    if (mono < 0 || static_cast<std::size_t>(mono) >= monos.size() || partner < 0 ||
        static_cast<std::size_t>(partner) >= partners.size())
        return -1;
    const KendrickRecord& source = monos[static_cast<std::size_t>(mono)];
    // The copy below reads the full number of element counts, so a member without a complete list
    // cannot pass on a formula.
    if (source.hits.size() < KendrickRecord::kHitElementCount)
        return -1;

    std::array<std::int32_t, KendrickRecord::kHitElementCount> counts{};
    std::copy_n(source.hits.data(), counts.size(), counts.begin());
    // One carbon moves to the first user element: C30 becomes C29 plus one 13C. The other counts
    // and the DBE are those of the member.
    counts[0] -= 1;
    counts[6] += 1;

    FormulaHit hit = isotopologueHit(counts, settings.userSymbols, source.dbe, partnerMz);

    partners[static_cast<std::size_t>(partner)].c13Mark = kC13PartnerMark;
    assign_single_hit(partner, hit, arraySelector, kC13PartnerConfidence,
                      candidates > 1 ? kHitLabelIsotopeChosen : kHitLabelIsotope, settings.tolerancePpm,
                      settings.positive, -1, record, settings.assignment, sink);

    const std::int32_t oddFlag = partnerOdd ? 1 : 0;
    // Closes the group that contains the partner. The -1 makes the pass skip it when its rank
    // comes up, so an isotopologue series is not searched as if it were a series of its own.
    for (std::size_t k = 0; k < ranking.size(); ++k) {
        KendrickGroupRank& g = ranking[k];
        if (g.odd == oddFlag && g.first <= partner && partner <= g.last) {
            g.hitCount = -1;
            return static_cast<std::int32_t>(k);
        }
    }
    return -1;
}

void isotope_rules_single(std::span<KendrickGroupRank> ranking, std::int32_t rankIndex,
                          SpectrumRecord& record, const IsotopeConfirmationSettings& settings,
                          ReportSink& sink) {
    // Sorts both blocks for this one call; a caller that confirms many groups does better to build
    // the index once and pass it in.
    isotope_rules_single(ranking, rankIndex, record, settings, sink, indexKendrickMasses(record));
}

void isotope_rules_single(std::span<KendrickGroupRank> ranking, std::int32_t rankIndex,
                          SpectrumRecord& record, const IsotopeConfirmationSettings& settings,
                          ReportSink& sink, const KendrickMzIndex& index) {
    if (rankIndex < 0 || static_cast<std::size_t>(rankIndex) >= ranking.size())
        return;
    // A copy, because assigning partners can change entries of the ranking while this group is
    // being worked on.
    const KendrickGroupRank group = ranking[static_cast<std::size_t>(rankIndex)];
    const bool odd = group.odd != 0;
    const std::span<KendrickRecord> block = blockOf(record, odd);
    const std::vector<std::int32_t> members = membersByAbundance(block, group);

    for (std::int32_t i : members) {
        const std::int32_t carbons = carbonsOf(block[static_cast<std::size_t>(i)]);
        // This only reports the large carbon count; the member is still confirmed like the others.
        if (carbons > kIsotopeCarbonTraceMax)
            trace(sink,
                  odd ? "Error : Isotope_rules_single odd_array[%i] has %i Carbons\n"
                      : "Error : Isotope_rules_single even_array[%i] has %i Carbons\n",
                  i, carbons);
    }

    // 13C expectation, most abundant first, until the first member without it; then the
    // 13C partner in the other block, tried for every evaluated member (odd and even groups
    // alike: a partner one 13C heavier lies in the block of the other parity).
    CarbonKept carbonKept;
    std::vector<std::int32_t> evaluated;
    for (std::int32_t i : members) {
        KendrickRecord& m = block[static_cast<std::size_t>(i)];
        ensureSn(m, record, settings);
        // Added before the test, so the member that ends the walk is searched for a partner as
        // well.
        evaluated.push_back(i);
        if (carbonKept.expected(i, carbonsOf(m), m.sn, 1) > 0) {
            m.c13Mark = 1;
        } else {
            // The members are in falling abundance, so the walk stops here and the weaker ones
            // keep whatever 13C mark they had.
            m.c13Mark = -1;
            break;
        }
    }
    const std::span<const KendrickRecord> other = blockOf(std::as_const(record), !odd);
    for (std::int32_t i : evaluated) {
        const KendrickRecord& m = block[static_cast<std::size_t>(i)];
        std::int32_t found = -1;
        double foundMz = 0.0;
        const std::int32_t n = findC13(m, other, settings, static_cast<std::int32_t>(other.size()), found,
                                       foundMz, sink, &byMzOf(index, !odd));
        // The first argument selects the partner's block, so an odd group passes 0 and an even
        // group 1.
        if (n > 0)
            assign_c13_isotope(odd ? 0 : 1, i, found, foundMz, ranking, n, record, settings, sink);
    }
    // The remaining partners follow in a fixed order. A record that one step has given a hit count
    // is no longer a candidate for the next, so reordering these calls could change which
    // isotopologue a record is assigned to.
    confirmSameBlockPartner(odd, false, members, ranking, record, settings, sink, index, carbonKept);
    confirmSameBlockPartner(odd, true, members, ranking, record, settings, sink, index, carbonKept);
    markS34C13(odd, members, record, settings);
    confirmS34C13Partner(odd, members, ranking, record, settings, sink, index);
}

FormulaSearchRequest seriesMemberRequest(const SeriesMemberSearch& member, const SpectrumRecord& record) {
    FormulaSearchRequest request;
    request.mz = member.mz;
    request.ppm = member.tolerancePpm;
    request.userCap1 = member.userCap1;
    request.userCap2 = member.userCap2;
    request.positiveFlag = member.positive;
    request.topDownOverride = member.topDownOverride;
    // The request only views the block and does not own it, so it must be used before the record's
    // arrays are replaced or resized.
    request.records = blockOf(record, member.arraySelector != 0);
    request.peakIndex = member.index;
    request.oddArray = member.arraySelector != 0;
    return request;
}

int searchAndAssignMember(const FormulaSearchSettings& settings, const HitAssignmentOptions& options,
                          const SeriesMemberSearch& member, SpectrumRecord& record, ReportSink& sink) {
    // A search made ahead is copied, so the stored one stays as it was; without one the search is
    // run here on the record as it stands.
    FormulaSearchResult result = member.searched != nullptr
                                     ? *member.searched
                                     : searchBestFormula(settings, seriesMemberRequest(member, record));
    const FormulaSearchOutcome outcome = seriesSearchOutcome(result, member.userCap1, member.userCap2);
    // The assignment is called whatever the outcome, so a search without a hit is passed on with
    // its own confidence and label.
    assign_single_hit(member.index, result.hit, member.arraySelector, outcome.confidence, outcome.labelCode,
                      member.tolerancePpm, member.positive, outcome.hitCount, record, options, sink);
    // The pass treats a value of 0 or less as a miss and otherwise stores it as the group's hit
    // count.
    return outcome.hitCount;
}
