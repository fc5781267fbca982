#pragma once
// Hit assignment: turns a found composition into what the Kendrick views show and store.
//
// BuildFormula writes a composition as two texts, the element list ("C,16,H,31,,,O,2,...")
// and the heteroatom class ("O2 "). assign_single_hit writes a composition into one record
// of a Kendrick block and, shifted by whole CH2 units, into every other member of that
// record's CH2 series (label, hits, theoretical m/z, ppm error, DBE, confidence).
// assign_xxx_isotope derives the formula of a 13C or 34S isotopologue from its parent
// record and assigns it the same way. The mass tables give the exact masses of one formula
// calculation.
//
// Nothing here reads a panel: the commands pass the user-element masses and symbols and
// whether over-limit errors are reported, read from the calculator panels at each call.
// The diagnostics (carbon counts outside 2 to 10000, errors over the ppm limit) are trace
// lines: they go to the sink as messages with an empty title, which the commands write as
// trace lines (os::trace) and never show as popups. The assignment stands in either case.
//
// Masses come from gElementTable (the table is filled on first use when start-up has not
// done it yet).
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formula/formula_search.h"
#include "spectrum/kendrick_record.h"
#include "spectrum/report_sink.h"
#include "spectrum/spectrum_record.h"

// ---------------------------------------------------------------- constants

// CH2 step by which assign_single_hit counts the units between series members.
inline constexpr double kHitAssignmentCh2Step = 14.01565;
// Longest formula (class) text of a record, the leading comma included.
inline constexpr std::size_t kHitFormulaTextLength = 55;
// Width of a user element's piece of the element list.
inline constexpr std::size_t kUserElementPieceWidth = 7;
// Carbon counts outside this range are traced (the assignment goes on).
inline constexpr std::int32_t kHitCarbonTraceMin = 2;
inline constexpr std::int32_t kHitCarbonTraceMax = 10000;

// Label codes chosen by the caller of assign_single_hit.
enum HitLabelCode : std::int32_t {
    kHitLabelSingle = 1,         // one unambiguous hit: ","
    kHitLabelChosen = 100,       // chosen among several: "*, " (even) / "*," (odd)
    kHitLabelIsotope = 200,      // an isotopologue: "#, " / "#,"
    kHitLabelIsotopeChosen = 400 // an isotopologue chosen among several: "#*, " / "#*,"
};

// Confidence an isotopologue's series gets from assign_xxx_isotope.
inline constexpr double kIsotopePartnerConfidence = 102.0;

// ---------------------------------------------------------------- formula texts

// The two texts of a composition.
struct FormulaTexts {
    std::string elements; // element list: C, H, N, O, S, P, user elements 1 to 6
    std::string klass;    // heteroatom class: "N1 O2 ", "HC", "HC13C1 ", or empty
};

// The texts of the hit's current counts (count fields). Per element, count below 1: ",,".
// Carbon and hydrogen: "C," count "," (no class piece). Nitrogen to phosphorus: "N," count
// "," cut to 6 characters, class piece "N" count " ". User elements with a symbol other
// than "??": symbol "," count ", " cut or filled with blanks at its end to 7 characters,
// class piece symbol count " "; a "??" element adds nothing. The class becomes "HC" when
// the formula has carbon or hydrogen and no heteroatom but user elements 1 and 2, and "HC"
// goes in front of the pieces of user elements 1 and 2 when only they are present.
FormulaTexts BuildFormula(const FormulaHit& hit);
// The same into two caller strings (element list, hit, class text).
void BuildFormula(std::string& elements, const FormulaHit& hit, std::string& klass);

// ---------------------------------------------------------------- assignment

// What assign_single_hit and CalculateTheorMass take from the calculator panels:
// HitAssignmentOptions (formula/formula_options.h).

// Theoretical m/z of the record's hits (12 counts: C, H, N, O, S, P, user elements 1 to
// 6): the counts times the masses of 12C, 1H, 14N, 16O, 32S, 31P and the user masses, minus
// the electron mass when positive is non-zero, plus it otherwise (neutral mode included).
// Sets the record's theoreticalMz and ppmError ((mz - mass) / mass x 1e6) and returns the
// mass; returns -1.0 and leaves the record unchanged when hitCount is 0 or the record has
// no hit list.
double CalculateTheorMass(KendrickRecord& record, std::int32_t positive,
                          const std::array<double, kFormulaUserElementCount>& userMasses);

// Whether a composition can exist: no element count (C, H, N, O, S, P, user elements 1 to
// 6) below zero. Every write of a composition into a Kendrick record, in either block, asks
// it first (assign_single_hit); the member test of a series asks it of every earlier member
// (CheckForIncompatibleKendrickMembers).
bool compositionCanExist(std::span<const std::int32_t> counts);

// The counts of a composition moved by n CH2 units: carbon + n, hydrogen + 2n.
std::array<std::int32_t, KendrickRecord::kHitElementCount> shiftedByCh2(std::span<const std::int32_t> counts,
                                                                        std::int32_t n);

// Writes the hit into record `index` of the block chosen by arraySelector (0 kendrickEven,
// other kendrickOdd) and into every member of its CH2 series: the members follow each other
// in the block, from the record after the nearest earlier record of a smaller series number
// on, while the series number does not exceed the record's.
//
// confidence not 0: each member j gets n = nearest integer to (mz_j - mz_index) / 14.01565
// CH2 units, the hit's current carbon and hydrogen become best + n and best + 2n (the hit is
// changed), and j gets a new hits list, isotopeCode 100 x U2 + U1, the hit's dbe, the label
// of labelCode (kHitLabel*; any other code leaves the first member's label and sets the
// others to ","), hitCount, theoreticalMz and ppmError (CalculateTheorMass). Carbon counts
// outside 2 to 10000 and errors beyond +-ppmLimit (when reported) are traced.
// confidence 0 (no hit): "No Hit", a hits list of zeros, dbe 0 (also the hit's), hitCount;
// theoreticalMz and ppmError stay. Both: confidence, formula "," + class cut to 55.
// A member whose shifted counts cannot exist (a count below zero, compositionCanExist) is
// left unassigned instead: "No Hit", a hits list of zeros, dbe 0, isotopeCode 0, hitCount 0,
// confidence 0, formula ",", theoreticalMz -1 and ppmError 1000 as the analysis leaves them.
// An index outside the block assigns nothing.
void assign_single_hit(std::int32_t index, FormulaHit& hit, std::int32_t arraySelector, double confidence,
                       std::int32_t labelCode, double ppmLimit, std::int32_t positive, std::int32_t hitCount,
                       SpectrumRecord& record, const HitAssignmentOptions& options, ReportSink& sink);

// The label code's prefix for a block (odd: the arrays other than kendrickEven); empty for
// a code that writes no prefix.
std::string hitLabelPrefix(std::int32_t labelCode, bool odd);

// ---------------------------------------------------------------- isotopologues

// One series ("group") of the odd or even Kendrick block in the ranking of the series
// assignment.
struct KendrickGroupRank {
    std::int32_t first = 0;     // index of the series' first record in its block
    std::int32_t peakOfMax = 0; // index of its most abundant record
    std::int32_t last = 0;      // index of its last record
    std::int32_t group = 0;     // series number within its block
    double maxAbundance = 0.0;  // abundance of the most abundant record
    std::int32_t hitCount = 0;  // search result; -1 when assigned as an isotope partner
    std::int32_t odd = 0;       // 1 odd block, 0 even block
    double sumAbundance = 0.0;  // summed abundance of the series
};

// Marks the first entry of the block (arraySelector: 0 even, other odd) whose first and
// last index enclose index as assigned (hitCount -1). Returns 0, or -1 when none does.
int SetKenrankAssigned(std::span<KendrickGroupRank> ranking, std::int32_t arraySelector, std::int32_t index);

// The hit of an isotopologue whose element counts (C, H, N, O, S, P, user elements 1 to 6)
// are given: every count block fixed at its count, user symbols cut to 7 characters ("??"
// for an empty one), user elements 1 and 2 (13C, 34S) enabled, the parent's dbe, mass mz and
// score 100.
FormulaHit isotopologueHit(const std::array<std::int32_t, KendrickRecord::kHitElementCount>& counts,
                           const std::array<std::string, kFormulaUserElementCount>& userSymbols, double dbe,
                           double mz);

// Assigns record `isotopologue` the parent's formula with x13 carbons turned into user
// element 1 (13C) and x34 sulfurs into user element 2 (34S): confidence 102, label code 400
// when level is above 1 (else 200), hit count -1, theoretical m/z t as the hit's mass, the
// parent's dbe, and the whole isotopologue series through assign_single_hit; then marks its
// ranking entry (SetKenrankAssigned). userSymbols are MOLECAL's six symbols (empty: "??").
// Returns 0; -1 and nothing changed when either index lies outside the block or the parent
// has no hit list.
int assign_xxx_isotope(std::int32_t arraySelector, std::int32_t parent, std::int32_t isotopologue,
                       double theoreticalMz, double ppmLimit, std::int32_t positive,
                       std::span<KendrickGroupRank> ranking, std::int32_t x13, std::int32_t x34,
                       std::int32_t level, SpectrumRecord& record,
                       const std::array<std::string, kFormulaUserElementCount>& userSymbols,
                       const HitAssignmentOptions& options, ReportSink& sink);

// assign_xxx_isotope for an isotopologue that may lie in the other block than its parent
// (the 34S+13C partner, whose Kendrick mass lies about 3 higher): the parent is read from
// block parentSelector, the isotopologue written in block isotopologueSelector and the
// ranking entry of that block marked (0 even, other odd). Same result as above.
int assignIsotopologue(std::int32_t isotopologueSelector, std::int32_t parentSelector, std::int32_t parent,
                       std::int32_t isotopologue, double theoreticalMz, double ppmLimit,
                       std::int32_t positive, std::span<KendrickGroupRank> ranking, std::int32_t x13,
                       std::int32_t x34, std::int32_t level, SpectrumRecord& record,
                       const std::array<std::string, kFormulaUserElementCount>& userSymbols,
                       const HitAssignmentOptions& options, ReportSink& sink);

// ---------------------------------------------------------------- masses

// The 15 exact masses of one formula calculation, in this order.
enum FormulaMassIndex : int {
    kMassH1 = 0,
    kMassC12 = 1,
    kMassC13 = 2,
    kMassN14 = 3,
    kMassO16 = 4,
    kMassS32 = 5,
    kMassS34 = 6,
    kMassP31 = 7,
    kMassUser1 = 8, // user elements 1 to 6: 8 to 13
    kMassElectron = 14
};
using FormulaMassTable = std::array<double, 15>;

// The eight element masses, 13C and 34S as user elements 1 and 2, 0.0 for user elements 3
// to 6, and the electron mass. Returns 0.
int FillInMasslist3(FormulaMassTable& table);
// The eight element masses, the six given user masses and the electron mass. Returns 0.
int FillInMasslist2(FormulaMassTable& table, const std::array<double, kFormulaUserElementCount>& userMasses);
// 12C + 2 x 1H from the element table.
double CalculateMassCH2();

// ---------------------------------------------------------------- the Kendrick list

// Row of every record in the KENDRICK list (the layout of kendrickListLines): odd[i] is
// the list row of kendrickOdd[i], even[i] that of kendrickEven[i].
struct KendrickListRecordRows {
    std::vector<std::int32_t> odd;
    std::vector<std::int32_t> even;
};
KendrickListRecordRows kendrickListRecordRows(const SpectrumRecord& record);

// The list row with its formula columns removed: the text before the first column code
// ESC "p500l"; a text without that code whole.
std::string kendrickRowWithoutFormula(const std::string& text);
