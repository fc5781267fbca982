#pragma once
// Older and single-step forms of the isotope checks of assigned Kendrick series, beside the
// isotope confirmation that the series assignment runs (formula/series_assignment.h): the
// fixed 2x13C, 34S and 34S+13C isotopologue assignments, the test that an assigned odd-block
// series can carry its formula down to its earlier members, a pass of the expectation marks
// over every record, the pairing of 13C partners, and the abundance order of one group.
//
// Everything works on the record, the ranking and the settings handed in.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formula/formula_options.h"
#include "formula/hit_assignment.h"
#include "spectrum/kendrick_record.h"
#include "spectrum/report_sink.h"
#include "spectrum/spectrum_record.h"

// assign_xxx_isotope (formula/hit_assignment.h) with two 13C atoms, one 34S atom, or one 13C
// and one 34S atom exchanged; the other arguments and the result as there.
int assign_2c13_isotope(std::int32_t arraySelector, std::int32_t parent, std::int32_t isotopologue,
                        double theoreticalMz, double ppmLimit, std::int32_t positive,
                        std::span<KendrickGroupRank> ranking, std::int32_t level, SpectrumRecord& record,
                        const std::array<std::string, kFormulaUserElementCount>& userSymbols,
                        const HitAssignmentOptions& options, ReportSink& sink);
int assign_s34_isotope(std::int32_t arraySelector, std::int32_t parent, std::int32_t isotopologue,
                       double theoreticalMz, double ppmLimit, std::int32_t positive,
                       std::span<KendrickGroupRank> ranking, std::int32_t level, SpectrumRecord& record,
                       const std::array<std::string, kFormulaUserElementCount>& userSymbols,
                       const HitAssignmentOptions& options, ReportSink& sink);
int assign_s34_c13_isotope(std::int32_t arraySelector, std::int32_t parent, std::int32_t isotopologue,
                           double theoreticalMz, double ppmLimit, std::int32_t positive,
                           std::span<KendrickGroupRank> ranking, std::int32_t level, SpectrumRecord& record,
                           const std::array<std::string, kFormulaUserElementCount>& userSymbols,
                           const HitAssignmentOptions& options, ReportSink& sink);

// The CH2 step of the member test, u.
inline constexpr double kIncompatibleCh2 = 14.01565;

// The assigned members of a block (arraySelector: 0 kendrickEven, other kendrickOdd) that
// cannot carry their series' formula down to an earlier member: for every record i with a
// hit list (hitCount not 0) and every earlier record j of the same series (j < i),
// n = nearest integer to (m/z of j - m/z of i) / 14.01565; j is flagged when i's counts
// moved by n CH2 units cannot exist (compositionCanExist: C(i) + n or H(i) + 2n below 0).
// Returns the flagged indexes of the block, ascending, each once. The same test guards
// every assignment of either block (assign_single_hit).
std::vector<std::int32_t> CheckForIncompatibleKendrickMembers(const SpectrumRecord& record,
                                                              std::int32_t arraySelector);

// The S/N factor a partner must reach (3 times the noise).
inline constexpr double kIsotopeRulesFactor = 3.0;
// S/N values whose magnitude lies below this count as missing.
inline constexpr double kIsotopeRulesMissingSn = 1e-7;

// An older pass of the expectation checks over every record of both blocks that carries a
// hit list and a hit (hitCount above 0): c13Mark 1 when a 13C partner is expected (check_c13_
// isotope with its carbons, its S/N and 3.0), else -1 in the odd block and unchanged in the
// even block, as the confirmation of a series does; c13x2Mark 1 when a 2x13C partner is
// expected; s34Mark and s34c13Mark 1 when its formula holds sulfur and the 34S or the
// 34S+13C partner is expected. Records whose S/N is missing (magnitude below 1e-7) are not
// evaluated: this pass has no noise estimate to stand in for it. No partner is searched.
// Returns the number of records evaluated.
std::int32_t isotope_rules(SpectrumRecord& record);

// Pairs 13C partners across the blocks: for every record of either block whose c13Mark is
// not already -99, the closest record of the other block whose m/z lies strictly inside
// (m/z + c13Offset) +- that x ppm / 1e6, whose abundance is strictly below its own and whose
// c13Mark is 0 becomes its partner: the partner's c13Mark becomes -99 and the record's 99.
// The odd block is walked first, each block in its order. Returns the number of pairs.
std::int32_t match_c13_isotope(SpectrumRecord& record, double tolerancePpm, double c13Offset);

// One member of a group in abundance order.
struct AbundanceEntry {
    std::int32_t index = 0; // index in its block
    double abundance = 0.0;
};
// The comparison of the isotope confirmation's work list: 0 when the abundances differ by
// less than 1e-7, 1 when a's is larger, -1 when it is smaller.
int Sort_abunsort(const AbundanceEntry& a, const AbundanceEntry& b);
// The members first..last (inclusive, clipped to the block) of a block in ascending order
// of abundance. Sort_abunsort counts near values as equal and so is no ordering to sort
// with: the sort is stable on the exact abundances, so members of equal abundance keep their
// block order (NaN abundances last).
std::vector<AbundanceEntry> SortKendrickRange(std::span<const KendrickRecord> block, std::int32_t first,
                                              std::int32_t last);
