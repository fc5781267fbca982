#pragma once
// Elemental-formula search: every composition of carbon, hydrogen, nitrogen, oxygen,
// sulfur, phosphorus and up to six user-defined elements whose mass lies within a ppm
// tolerance of a measured m/z, checked against the double-bond-equivalent (DBE) rules and
// scored (the lowest score wins).
//
// One enumeration core serves both formula calculators:
//  - the series calculator (MOLECAL, find_masses) keeps only the best candidate and the
//    number of hits: searchBestFormula;
//  - the single-peak calculator (MOLECALUNO, find_masses_single) lists every accepted
//    candidate in enumeration order: searchAllFormulas. Its search differs in the residual
//    mass, the carbon start, the meaning of the isotope marks, the score and the acceptance
//    (see searchAllFormulas).
//
// The engine knows no panel: the commands read the calculator panel afresh at every call,
// fill a FormulaSearchSettings, ask the 1 Da question (formulaToleranceNeedsWarning) before
// the search runs, and hand the result to the hit assignment. The search itself reports
// nothing and allocates nothing except the candidate list of searchAllFormulas (and the
// result list of searchBestFormulas, which runs many series searches on the pool).
//
// Enumeration order (both searches): carbon descends from its start value to its minimum;
// inside each carbon count nitrogen, oxygen, sulfur, phosphorus and user elements 1 to 6
// ascend, nested in this order, each from its minimum to its maximum. A level ends as soon
// as its lightest completion (inner levels at their minima, hydrogen at its minimum, the
// electron term) lies more than the tolerance above m/z. Hydrogen is solved, not looped:
// h = floor((m/z - M0) / m(H)) with M0 the mass of all other atoms plus the electron term;
// the candidate takes h, or h + 1 when h misses the tolerance, and only a count within the
// hydrogen limits. Each in-tolerance combination is one candidate.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formula/formula_options.h"
#include "spectrum/kendrick_record.h"

// ---------------------------------------------------------------- constants

// The electron mass of the formula assignment.
inline constexpr double kFormulaElectronMass = 0.00054858;
// Symbol given to a user element whose symbol is empty.
inline constexpr const char* kFormulaUnnamedSymbol = "??";
// Longest user-element symbol kept in a FormulaHit (the record's 8-character field).
inline constexpr std::size_t kFormulaSymbolLength = 7;

// ---------------------------------------------------------------- settings

// The settings of a search: FormulaSearchSettings (formula/formula_options.h).

// The start values of the series calculator MOLECAL and of the single-peak calculator
// MOLECALUNO (kSeriesCalculatorStart, kSinglePeakCalculatorStart of formula/formula_options.h)
// as settings. (topDown is not read by the single-peak search.)
FormulaSearchSettings seriesCalculatorDefaults();
FormulaSearchSettings singlePeakCalculatorDefaults();

// ---------------------------------------------------------------- request

// One search: the measured value and what the caller passes besides the panel values.
struct FormulaSearchRequest {
    double mz = 0.0;                  // measured m/z
    double ppm = 1.0;                 // tolerance in ppm of mz
    std::int32_t userCap1 = 10000;    // cap for the maximum of user element 1
    std::int32_t userCap2 = 10000;    // cap for the maximum of user element 2
    std::int32_t positiveFlag = 0;    // the positive-mode flag: oxygen counts as heteroatom
    std::int32_t topDownOverride = 0; // series search: non-zero switches top-down off
    // Series search only, for the series check of the odd Kendrick block: the array that
    // holds the searched peak, the peak's index in it, and whether it is the odd array.
    // An empty span skips the check.
    std::span<const KendrickRecord> records{};
    std::int32_t peakIndex = 0;
    bool oddArray = false;
};

// Tolerance in Da: mz x ppm / 1 000 000.
double formulaToleranceDa(double mz, double ppm);
// Whether the tolerance reaches 1 Da, where the commands ask the 1 Da question before the
// search runs. The search itself accepts any tolerance.
bool formulaToleranceNeedsWarning(double mz, double ppm);

// ---------------------------------------------------------------- the hit

// Count block of hydrogen, nitrogen, oxygen, sulfur and phosphorus.
struct FormulaCountBlock {
    std::int32_t count = 0; // the candidate's count (see FormulaHit)
    std::int32_t max = 0;   // the limits the search used (after caps and derivation)
    std::int32_t min = 0;
    std::int32_t best = 0; // the best candidate's count
    bool operator==(const FormulaCountBlock&) const = default;
};

// Count block of carbon (its fields stand in a different order).
struct FormulaCarbonBlock {
    std::int32_t count = 0;
    std::int32_t max = 0;
    std::int32_t best = 0;
    std::int32_t min = 0;
    bool operator==(const FormulaCarbonBlock&) const = default;
};

// One user element of a hit.
struct FormulaUserBlock {
    std::int32_t count = 0;
    std::string symbol = kFormulaUnnamedSymbol; // at most 7 characters; "??" = no symbol
    std::int32_t max = 0;
    std::int32_t min = 0;
    std::int32_t best = 0;
    std::int32_t enabled = 0; // the element's isotope box
    bool operator==(const FormulaUserBlock&) const = default;
};

// The state and best candidate of one search, handed by value to the hit assignment
// (assign_single_hit, BuildFormula).
//
// The searches hand over a hit whose count and best fields both hold the composition found
// (the best candidate of the series search, the listed candidate of the single-peak
// search), so readers of either field get the same counts; mass and bestMass, score and
// bestScore likewise agree. Without a candidate every count is 0, dbe 0, mass 0 and both
// scores -1.
struct FormulaHit {
    FormulaCountBlock hydrogen;
    FormulaCarbonBlock carbon;
    FormulaCountBlock nitrogen;
    FormulaCountBlock oxygen;
    FormulaCountBlock sulfur;
    FormulaCountBlock phosphorus;
    std::array<FormulaUserBlock, kFormulaUserElementCount> user{};
    double dbe = 0.0;        // DBE of the candidate (0 when there is none)
    double mass = 0.0;       // mass of the candidate, electron term included
    double bestMass = 0.0;   // the same for the best candidate
    double bestScore = -1.0; // score of the best candidate, -1 while there is none
    double score = -1.0;     // score of the candidate, -1 = invalid
    bool operator==(const FormulaHit&) const = default;
};

// ---------------------------------------------------------------- series search

// Result of searchBestFormula.
struct FormulaSearchResult {
    FormulaHit hit;              // the best candidate (counts 0 when none)
    bool found = false;          // a best candidate exists
    std::int32_t hitCount = 0;   // accepted candidates with a valid score
    std::int32_t iterations = 0; // candidates examined (in tolerance, accepted or not)
    // Value for the searched peak's isotopeCode: 100 x U2 + U1 of the best candidate;
    // -1 when there is none (the peak's code stays as it was).
    std::int32_t isotopeCode = -1;
    bool operator==(const FormulaSearchResult&) const = default;
};

// The series calculator's search (find_masses without the panel, the popups and the
// assignment). Best candidate: the lowest valid score among the accepted candidates; on
// equal scores the earlier one (more carbon, then fewer N, O, S, P, user atoms) stays.
// A contender in the odd Kendrick block (top-down in force, index not 0) must keep C - n
// and H - 2n non-negative against each earlier member of its series, n the CH2 units
// between the masses; otherwise it is dropped and not counted. "Max Iterations" ends the
// enumeration when the number of candidates equals it. m/z 0 or below, or a carbon start
// below the carbon minimum, gives no candidate.
FormulaSearchResult searchBestFormula(const FormulaSearchSettings& settings,
                                      const FormulaSearchRequest& request);

// The smallest share of searchBestFormulas one thread takes: a list shorter than twice this
// is searched on the calling thread alone. A search takes from about 3 microseconds (C, H
// and O in narrow limits) to about 100 (C, H, O, N and S in wide ones); handing a share to a
// worker of the pool costs some 10 microseconds, and on a loaded machine a worker may start
// late. Measured with bench/formula_search_bench (FewSearches, 8 processors): at 16 per
// thread no list is slower on all processors than on one (32 cheap searches on two threads
// break even, 64 on four take 0.46 of the time; 32 dear ones take 0.52), while 8 cheap
// searches per thread could be slower.
inline constexpr std::size_t kFormulaSearchesPerThread = 16;

// searchBestFormula for every request, with the same settings: result i is exactly
// searchBestFormula(settings, requests[i]), whatever the number of threads. The searches are
// independent, so they run on the program's pool, one batch of requests per thread: batch b
// takes requests b, b + B, b + 2B, ... (B batches), so that a list ordered by m/z, whose
// later searches take longer, still gives every thread its share. At most maxThreads
// threads, at most the calling thread's cap (thr::ScopedThreadCap), and at least
// kFormulaSearchesPerThread requests per thread.
std::vector<FormulaSearchResult> searchBestFormulas(const FormulaSearchSettings& settings,
                                                    std::span<const FormulaSearchRequest> requests,
                                                    int maxThreads = 64);

// What find_masses hands to assign_single_hit and returns.
struct FormulaSearchOutcome {
    double confidence = 0.0;    // 100 one hit, 50 several (or one hit with a cap of 0), 0 none
    std::int32_t labelCode = 0; // 1, 100, or 0 with no hit
    std::int32_t hitCount = 0;  // hit count passed on and returned
};
FormulaSearchOutcome seriesSearchOutcome(const FormulaSearchResult& result, std::int32_t userCap1,
                                         std::int32_t userCap2);

// ---------------------------------------------------------------- single-peak search

// One accepted candidate of the single-peak search.
struct FormulaCandidate {
    FormulaHit hit;        // count == best; dbe, mass, score of this candidate
    double ppmError = 0.0; // (m/z - mass) x 1 000 000 / m/z, signed
};

// Result of searchAllFormulas: the accepted candidates in enumeration order (a candidate's
// position is its index here) and the number of candidates examined.
struct FormulaCandidateList {
    std::vector<FormulaCandidate> candidates;
    std::int32_t iterations = 0;
};

// The single-peak calculator's search (find_masses_single without the panel): every
// accepted candidate, in enumeration order. Differences from the series search:
//  - no top-down rule, no override, no series check; every user element is searched within
//    its limits whatever its isotope mark; the caps apply before maxima are derived;
//  - residual R = m/z + tol - (the minima of all twelve elements x their masses) - the
//    electron term; maxima of -1 come from this R; carbon starts at floor((R + Cmin x m(C))
//    / m(C)), lowered to the carbon maximum;
//  - "Only 1 isotope per structure" looks at the isotope marks;
//  - score = |e| A + (O x positive flag + N + S + P) B + (mark1 U1 + mark2 U2) C, invalid
//    (-1) when U1 > C or U2 > S;
//  - "Show All Combos" (above 0) accepts every candidate, also one with an invalid score;
//    otherwise a valid score, -0.5 <= DBE <= Max DBE and an integral DBE (within 1e-4) or
//    "Allow Radicals";
//  - every accepted candidate is a hit; "Max Iterations" counts every candidate.
// m/z 0 or below, or a carbon start below the minimum, gives an empty list.
FormulaCandidateList searchAllFormulas(const FormulaSearchSettings& settings,
                                       const FormulaSearchRequest& request);

// The candidate the search itself prefers: the position of the lowest valid score (one
// that differs from -1 by more than 1e-4), the earlier on equal scores, as the series
// search picks its best. 0 when no score is valid, -1 for an empty list. The quick
// calibration takes this candidate when it opens on a series, whatever the order the
// list is shown in.
std::int32_t bestScoredCandidate(const FormulaCandidateList& list);

// Label code for assigning a listed candidate: with s = sum over the six user elements of
// isotope mark x count: s 0 and one line -> 1; s 0 otherwise -> 100; s above 0 and one line
// -> 200; s above 0 otherwise -> 400. lineCount is the number of lines the list had.
std::int32_t singleSearchLabelCode(const FormulaHit& hit, std::int32_t lineCount);
// Hit count handed on when the candidate at this position is assigned: the position, or 1
// for position 0.
std::int32_t singleSearchHitCount(std::int32_t position);

// ---------------------------------------------------------------- sorting by error

// One line of the single-peak list for the sort: its value (absolute ppm error) and its
// position before the sort.
struct ErrorSortEntry {
    double value = 0.0;
    std::int32_t position = 0;
};

// The calculator's comparison: 0 when the values differ by less than 1e-8, else -1 when a
// is smaller and 1 when larger. It is no strict weak order (near values chain), so no sort
// may use it; sortByError orders on the exact values instead.
int ErrorCompare(const ErrorSortEntry& a, const ErrorSortEntry& b);

// The entries in ascending order of their exact values, equal values in their given order
// (stable). Entries ErrorCompare calls equal may come in either relative order.
std::vector<ErrorSortEntry> sortByError(std::vector<ErrorSortEntry> entries);
