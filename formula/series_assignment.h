#pragma once
// Series formula assignment: gives every CH2 series of the Kendrick blocks a formula with
// one elemental-composition search, confirms it through the series' 13C and 34S partner
// series ("top down"), and computes the RMS error and the assigned share of the abundance.
//
// The engine knows no panel. The commands (calcform3, calcform4) read the calculator panel
// into a SeriesAssignmentSettings, pass a callable that searches one member (it reads the
// calculator afresh, asks the 1 Da question and runs find_masses, which writes the result
// into the whole series) and show the returned statistics. Trace lines go to the sink as
// messages with an empty title, as in hit_assignment.h.
//
// A pass works on a ranking its caller owns. The commands keep the ranking of the last
// ordinary pass in gKendrickRanking (program/formula_state.h): the no-hits pass, the
// isotope confirmation and the petroleomics tables read it. It indexes the record's
// Kendrick blocks, so it is dropped (dropKendrickRanking) whenever those blocks are
// rebuilt or released.
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "formula/formula_search.h"
#include "formula/hit_assignment.h"
#include "spectrum/kendrick_record.h"
#include "spectrum/report_sink.h"
#include "spectrum/spectrum_record.h"

// ---------------------------------------------------------------- constants

// RMS error shown when no record carries a hit.
inline constexpr double kSeriesNoAssignedRms = -10000.0;
// Caps handed to the member search for user elements 1 and 2.
inline constexpr std::int32_t kSeriesUserCap = 10000;
// A variant must reach this many times the noise to be expected.
inline constexpr double kIsotopeSnFactor = 3.0;
// An S/N whose magnitude is below this counts as missing and is computed from the noise.
inline constexpr double kIsotopeMissingSn = 1e-7;
// m/z window (full width) of the noise estimate for a missing S/N.
inline constexpr double kIsotopeNoiseWindow = 5.0;
// Confidence of a 13C partner series (other partners: kIsotopePartnerConfidence, 102).
inline constexpr double kC13PartnerConfidence = 101.0;
// c13Mark of a record that is itself a 13C partner.
inline constexpr std::int32_t kC13PartnerMark = -99;
// Carbon counts above this are traced by the confirmation (nothing else changes).
inline constexpr std::int32_t kIsotopeCarbonTraceMax = 250;
// A candidate partner whose abundance over the monoisotopic record's exceeds this many
// times the ratio the isotope pattern expects (plus the noise share) is no partner.
inline constexpr double kPartnerAbundanceFactor = 3.0;

// ---------------------------------------------------------------- settings

// Which pass runs and what it reads: SeriesPass, IsotopeConfirmationSettings and
// SeriesAssignmentSettings (formula/formula_options.h).

// Fills the settings from MOLECAL's resource defaults (seriesCalculatorDefaults): 1 ppm,
// negative mode, top-down on, Assignment SN 10, Min Number 2, user masses and symbols of
// the defaults ("13C", "34S", "Na", three empty ones).
SeriesAssignmentSettings seriesAssignmentDefaults();

// ---------------------------------------------------------------- the member search

// One call of find_masses, as the pass asks for it.
struct SeriesMemberSearch {
    double mz = 0.0;                        // the chosen record's m/z
    std::int32_t index = 0;                 // its index in its block
    std::int32_t arraySelector = 0;         // 0 kendrickEven, 1 kendrickOdd
    double tolerancePpm = 1.0;              // settings.isotope.tolerancePpm
    std::int32_t userCap1 = kSeriesUserCap; // 10000
    std::int32_t userCap2 = kSeriesUserCap; // 10000
    std::int32_t positive = 0;              // settings.isotope.positive
    std::int32_t topDownOverride = 0;       // 0 ordinary pass, 1 no-hits pass
    // The search of this very member, made ahead by the pass on the pool
    // (searchBestFormula with settings.memberLimits on the request of seriesMemberRequest);
    // null when the member search must search it itself.
    const FormulaSearchResult* searched = nullptr;
};

// A pass with more than one thread searches ahead this many groups per thread at a time
// (a wave): enough that a full wave keeps every thread busy (kFormulaSearchesPerThread) and
// the threads share the searches evenly, few enough that hardly any group of a wave is
// assigned as an isotope partner by an earlier group of the same wave (its search is then
// not used).
inline constexpr std::size_t kSeriesSearchWavePerThread = kFormulaSearchesPerThread;

// The search request of a member: its m/z, tolerance, caps, flags, and its block (the
// first kendrickOddCount / kendrickEvenCount records) for the series check.
FormulaSearchRequest seriesMemberRequest(const SeriesMemberSearch& member, const SpectrumRecord& record);

// Searches one member and assigns the result to its whole series in the record (the
// commands: read MOLECAL, ask the 1 Da question, searchBestFormula, seriesSearchOutcome,
// assign_single_hit). Returns the hit count of the search: above 0 a hit, 0 none, -1 when
// the user declined the 1 Da warning (nothing assigned).
using SeriesMemberSearchFn = std::function<int(const SeriesMemberSearch& request, SpectrumRecord& record)>;

// The member search with settings already read: searchBestFormula on the member (the
// member's searched result when it has one), then assign_single_hit with the outcome
// (trace lines to sink). Returns the hit count.
int searchAndAssignMember(const FormulaSearchSettings& settings, const HitAssignmentOptions& options,
                          const SeriesMemberSearch& member, SpectrumRecord& record, ReportSink& sink);

// ---------------------------------------------------------------- statistics

struct SeriesAssignmentStatistics {
    double rmsError = kSeriesNoAssignedRms; // RMS of the ppm errors of the assigned records
    double rmsOutlier = 0.0;                // the assigned error of largest magnitude, signed; 0 with none
    double percentAssigned = 0.0;           // 100 x assigned abundance / total; 0 with no abundance
    double percentAssignedSeries = 0.0;     // the same over records in series of two or more
    std::int32_t numberAssigned = 0;        // records with a non-zero hit count ("Number Assigned")
};

// Calculate_RMS_Error: over the odd block, then the even block, the ppmError of every record
// with a non-zero hitCount. Returns their RMS and writes the one of largest magnitude (a
// later one replaces it only when strictly larger) through largestOut and their number
// through assignedOut. With none: returns -10000.0, largestOut unwritten, assignedOut 0.
double Calculate_RMS_Error(double& largestOut, const SpectrumRecord& record, std::int32_t& assignedOut);

// Calculate_Percent_Assigned: 100 x assigned abundance / total abundance over both blocks;
// seriesOut gets the same over records whose series number equals that of the record
// before or after them in their block. A share whose total is 0 is 0.
double Calculate_Percent_Assigned(double& seriesOut, const SpectrumRecord& record);

// Both of the above into one value (rmsOutlier 0 when nothing is assigned).
SeriesAssignmentStatistics seriesAssignmentStatistics(const SpectrumRecord& record);

// ---------------------------------------------------------------- ranking

// RankKendrickGroups: one group per series of the odd block, then of the even block (a
// block without records contributes none), ranked by largest abundance descending; equal
// values keep the earlier group (odd before even, lower series first). hitCount 0.
// A group is a run of records with the same series number (the blocks are sorted by
// series); the series counts are not needed for that and are only checked as a reserve size.
std::vector<KendrickGroupRank> RankKendrickGroups(std::span<const KendrickRecord> odd,
                                                  std::int32_t oddSeriesCount,
                                                  std::span<const KendrickRecord> even,
                                                  std::int32_t evenSeriesCount);
// The same on a record's blocks (kendrickOddCount / kendrickEvenCount records; no series
// counts are needed).
std::vector<KendrickGroupRank> rankKendrickGroups(const SpectrumRecord& record);

// The record the pass searches for a group: from the group's first record upwards, the
// first whose sn is at least assignmentSn; none before the most abundant record: that one.
std::int32_t seriesSearchIndex(std::span<const KendrickRecord> block, const KendrickGroupRank& group,
                               double assignmentSn);

// ---------------------------------------------------------------- the pass

// One pass (calcform3 / calcform4 without the panels) on an explicit ranking: the ordinary
// pass replaces `ranking` by RankKendrickGroups of the record; then each group in ranking
// order with hit count 0 (and, no-hits pass, enough members) is searched at
// seriesSearchIndex through searchMember, its result stored and, ordinary pass with
// top-down on, its partners confirmed (isotope_rules_single) before the next group. A
// search returning -1 records nothing. Returns the statistics of the record afterwards.
// With settings.memberLimits set and more than one thread to use (thr::loopThreads), the
// searches are made ahead in waves on the pool: from the group in turn, the next
// kSeriesSearchWavePerThread x threads groups the pass would search as the record stands
// (hit count 0, enough members; members whose tolerance reaches 1 Da excepted: their
// search asks the 1 Da question in its turn). Every step that depends on an earlier one
// (which group is searched, the assignment, the partners, the marks, the trace lines and
// the progress) still runs in ranking order on the calling thread; a result made ahead is
// handed to searchMember only when the group is still searched and its request is the
// same, so the record comes out exactly as with the searches made one by one.
SeriesAssignmentStatistics runSeriesAssignment(SpectrumRecord& record,
                                               const SeriesAssignmentSettings& settings,
                                               std::vector<KendrickGroupRank>& ranking,
                                               const SeriesMemberSearchFn& searchMember, ReportSink& sink);
// (The command of the same name without a ranking, formula/commands/
// series_assignment_commands.h, runs it on the program's ranking.)

// ---------------------------------------------------------------- isotope confirmation

// Expectation checks. Each builds an isotope list (BuildIsotopes), keeps the compositions
// above factor / sn (CalculateIsotope) and releases the list. An sn of 0 or below, or a
// count not positive, expects nothing (returns 0).
// check_c13_isotope: kept carbon compositions - 1 (> 0: 13C partner expected).
std::int32_t check_c13_isotope(std::int32_t carbons, double sn, double factor, double mz);
// check_2c13_isotope: kept carbon compositions - 2 (> 0: 2x13C partner expected).
std::int32_t check_2c13_isotope(std::int32_t carbons, double sn, double factor, double mz);
// check_s34_isotope: kept sulfur compositions - 1.
std::int32_t check_s34_isotope(std::int32_t sulfurs, double sn, double factor, double mz);
// check_s34_c13_isotope: 1 when both counts are positive, carbon keeps a composition and
// factor / sn is below p(13C) x p(34S); else 0.
std::int32_t check_s34_c13_isotope(std::int32_t sulfurs, std::int32_t carbons, double sn, double factor,
                                   double mz);

// LocateKendrickMass: candidates are the first `count` records of block with mz strictly
// inside target +- window, abundance strictly below abundanceLimit and hitCount 0. Returns
// their number; with at least one, writes the closest (earlier wins on equal distance)
// through indexOut and replaces target by its mz.
std::int32_t LocateKendrickMass(double& target, std::span<const KendrickRecord> block, double window,
                                std::int32_t count, std::int32_t& indexOut, double abundanceLimit);

// The records of both Kendrick blocks by ascending m/z (equal m/z in block order; records
// whose m/z is not a number left out). A pass of partner searches looks the window up in
// it instead of scanning the block for each member; the m/z of the records must not change
// while it is used.
struct KendrickMzIndex {
    std::vector<std::int32_t> odd;
    std::vector<std::int32_t> even;
};
KendrickMzIndex indexKendrickMasses(const SpectrumRecord& record);

// LocateKendrickMass over block's entry of index (byMz, ascending m/z): the same
// candidates, count and choice as the scan.
std::int32_t LocateKendrickMass(double& target, std::span<const KendrickRecord> block, double window,
                                std::int32_t count, std::int32_t& indexOut, double abundanceLimit,
                                const std::vector<std::int32_t>& byMz);

// Partner offsets from the settings' user masses: 13C - 12C, 2 x that, 34S - 32S, and the
// sum of the 34S and 13C offsets.
double c13Offset(const IsotopeConfirmationSettings& settings);
double s34Offset(const IsotopeConfirmationSettings& settings);

// Abundance ratio partner / monoisotopic record that the isotope pattern expects for a
// formula of `carbons` carbons and `sulfurs` sulfurs when x13 carbons are 13C and x34
// sulfurs 34S: the ratio of the two compositions' multinomial probabilities (AbundanceCalc
// on the element table's abundances; 13C1 of C30 about 0.33, 13C2 of C31 about 0.056).
// -1 when it cannot be computed (no carbon, fewer atoms than exchanged).
double expectedPartnerRatio(std::int32_t carbons, std::int32_t sulfurs, std::int32_t x13, std::int32_t x34);

// Abundance limit of a candidate partner of `mono` (x13 13C, x34 34S exchanged): mono's
// abundance x (kPartnerAbundanceFactor x expectedPartnerRatio + 3 / mono's S/N), at most
// mono's abundance; mono's abundance when the ratio cannot be computed (no hit list). A
// true partner with the ordinary intensity scatter (+-30 %) stays well inside; a
// monoisotopic peak of another series at the partner's mass and far above the pattern's
// share is refused.
double partnerAbundanceLimit(const KendrickRecord& mono, std::int32_t x13, std::int32_t x34);

// The partner searches: target = mono.mz + offset, window target x ppm / 1e6, through
// LocateKendrickMass with partnerAbundanceLimit of mono as limit. mzOut gets the found m/z
// (the target when none). Return the number of candidates. find_c13_isotope traces
// "Found %i C13 matches for mz %f\n".
std::int32_t find_c13_isotope(const KendrickRecord& mono, std::span<const KendrickRecord> block,
                              const IsotopeConfirmationSettings& settings, std::int32_t count,
                              std::int32_t& indexOut, double& mzOut, ReportSink& sink);
std::int32_t find_2c13_isotope(const KendrickRecord& mono, std::span<const KendrickRecord> block,
                               const IsotopeConfirmationSettings& settings, std::int32_t count,
                               std::int32_t& indexOut, double& mzOut);
std::int32_t find_s34_isotope(const KendrickRecord& mono, std::span<const KendrickRecord> block,
                              const IsotopeConfirmationSettings& settings, std::int32_t count,
                              std::int32_t& indexOut, double& mzOut);
std::int32_t find_s34_c13_isotope(const KendrickRecord& mono, std::span<const KendrickRecord> block,
                                  const IsotopeConfirmationSettings& settings, std::int32_t count,
                                  std::int32_t& indexOut, double& mzOut);

// assign_c13_isotope: the partner (block arraySelector, index partner) and its series get
// the monoisotopic record's formula (block of the other parity, index mono) with one 12C
// exchanged for user element 1: confidence 101, label code 200 for one candidate and 400
// for several, hit count -1; the partner's c13Mark becomes -99. The first ranking entry of
// the partner's block enclosing the partner gets hit count -1; its position is returned
// (-1 when none, or nothing assigned because an index is outside its block or the
// monoisotopic record has no hit list).
std::int32_t assign_c13_isotope(std::int32_t arraySelector, std::int32_t mono, std::int32_t partner,
                                double partnerMz, std::span<KendrickGroupRank> ranking,
                                std::int32_t candidates, SpectrumRecord& record,
                                const IsotopeConfirmationSettings& settings, ReportSink& sink);

// isotope_rules_single: confirms the partners of the group at ranking[rankIndex] (members
// first..last of its block), most abundant member first. Each search walks on after a
// partner is found, so that every member's partner is assigned even where the Kendrick
// window split the partner series into several groups (a partner already assigned is no
// candidate, so a group is assigned once); the "not found" trace lines are written until
// the first success. A missing S/N (|sn| < 1e-7) is
// first replaced in the record by (abundance - noise level) / noise width. For a group of
// either block: 13C expectation walk (c13Mark 1 / -1, stops at the first not expected),
// 13C search in the other block over the evaluated members (assign_c13_isotope with the
// other block's selector); 2x13C and 34S marks and searches in the group's block; 34S+13C
// marks, then that partner's search over the marked members with sulfur in the block of
// the partner's own Kendrick mass (find_s34_c13_isotope, "S34 C13 isotope of mz %f not
// found.\n" on failure), assigned with one 13C and one 34S from the group's block
// (assignIsotopologue, confidence 102).
void isotope_rules_single(std::span<KendrickGroupRank> ranking, std::int32_t rankIndex,
                          SpectrumRecord& record, const IsotopeConfirmationSettings& settings,
                          ReportSink& sink);
// The same with the pass's index of record (indexKendrickMasses).
void isotope_rules_single(std::span<KendrickGroupRank> ranking, std::int32_t rankIndex,
                          SpectrumRecord& record, const IsotopeConfirmationSettings& settings,
                          ReportSink& sink, const KendrickMzIndex& index);
