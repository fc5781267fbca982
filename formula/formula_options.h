#pragma once
// The options of the formula engines: what a Kendrick analysis, a formula search, a hit
// assignment and a series formula assignment read, by value, each member with its meaning
// and valid range, and the start-up values of the formula subsystem's state
// (program/formula_state.h).
//
// The engines take these structs and plain values as arguments and read no global: the
// commands (formula/commands/) fill them from the panels and store what the engines
// return (series tables, ranking, tolerance) in the state.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

struct SpectrumRecord; // spectrum/spectrum_record.h

// ---------------------------------------------------------------- start-up values

inline constexpr int kDefaultFormulaSinglePanelTop = 60;   // pixels from the top of the screen, >= 0
inline constexpr int kDefaultFormulaSinglePanelLeft = 100; // pixels from the left of the screen, >= 0
// The largest DBE assigned since the last Kendrick analysis (gMaxDbe), >= 0.
inline constexpr int kDefaultMaxDbe = 0;
// Tolerance of a series formula assignment (gFormulaTolerancePpm), ppm, > 0.
inline constexpr double kDefaultFormulaTolerancePpm = 1.0;

// ---------------------------------------------------------------- constants

// Number of user-defined elements of the calculators.
inline constexpr int kFormulaUserElementCount = 6;
// Exact CH2 mass, 12C + 2 x 1H: the step between neighbouring members of a Kendrick series.
inline constexpr double kKendrickCh2Step = 14.01565006446;

// ---------------------------------------------------------------- Kendrick analysis

// How the series are grown. The commands fill it from the peak-list panel (KENFIT, ABUNHI,
// ABUNLO, percentages divided by 100), the calibration panel, or the defaults below for any
// other caller.
struct KendrickSettings {
    double tolerancePpm = 1.0;  // mass window of one CH2 step, ppm of the target m/z, > 0
    double upperFraction = 0.5; // abundance may exceed the previous member's by this fraction, >= 0
    double lowerFraction = 0.5; // abundance may fall below the previous member's by this fraction, 0 to 1
    double ch2Step = kKendrickCh2Step; // step between neighbouring members, m/z, > 0
};

// ---------------------------------------------------------------- heteroatom class filter

// The limits of the body filter (formula/class_filter.h). The defaults refuse no class: a
// filter that was never set up lets everything through.
struct BodyFilterLimits {
    std::int32_t nitrogen = 99; // most nitrogen atoms a class may hold, >= 0
    std::int32_t oxygen = 99;   // most oxygen atoms, >= 0
    std::int32_t sulfur = 99;   // most sulfur atoms, >= 0
    bool vanadium = true;       // classes holding vanadium pass
    bool nickel = true;         // classes holding nickel pass
};

// ---------------------------------------------------------------- formula search

// Count limits of one element (min >= 0); a maximum of -1 means "derive from the mass"
// (for hydrogen: no upper limit).
struct FormulaElementLimits {
    std::int32_t min = 0;
    std::int32_t max = -1;
    bool operator==(const FormulaElementLimits&) const = default;
};

// One user-defined element of a calculator panel.
struct FormulaUserElement {
    std::string symbol;   // element text; empty becomes "??"
    double mass = 0.0;    // exact mass, >= 0
    std::int32_t min = 0; // count limits, min >= 0; max -1 = derive from the mass
    std::int32_t max = 0;
    std::int32_t valence = 0; // used only in the DBE
    // The isotope box. Series calculator: off forces the element's count to 0. Single-peak
    // calculator: the element is searched either way; the mark makes elements 1 and 2 count
    // in the isotope term of the score, counts for "Only 1 isotope per structure" and for
    // the label code.
    bool isotope = false;
    bool operator==(const FormulaUserElement&) const = default;
};

// Everything the searches read from a calculator panel. The commands fill it from the
// panel at every call; the two factories (formula/formula_search.h) give the panels'
// resource defaults.
struct FormulaSearchSettings {
    FormulaElementLimits carbon{0, -1};
    FormulaElementLimits hydrogen{0, -1};
    FormulaElementLimits nitrogen{0, 5};
    FormulaElementLimits oxygen{0, 25};
    FormulaElementLimits sulfur{0, 3};
    FormulaElementLimits phosphorus{0, 0};
    std::array<FormulaUserElement, kFormulaUserElementCount> user{};
    double maxDbe = 100.0;             // "Max DBE": largest DBE accepted, >= -0.5
    std::int32_t maxIterations = 1000; // "Max Iterations": 0 or less = no limit
    bool allowRadicals = false;        // "Allow Radicals": accept half-integral DBE
    std::int32_t showAll = 0;          // "Show All Combos": above 0 = accept every candidate
    bool onlyOneIsotope = false;       // "Only 1 isotope per structure"
    bool topDown = true;               // "Isotope assigned top down only" (series calculator only)
    std::int32_t positive = 0;         // the "+" button: electron term -m(e-), DBE +0.5
    std::int32_t negative = 1;         // the "-" button (read when "+" is off): +m(e-), DBE -0.5
    double massErrorConstant = 50.0;   // "Mass Error Constant": weight of |ppm error|, >= 0
    double heteroConstant = 80.0;      // "Hetero Constant": weight of each heteroatom, >= 0
    double isotopeConstant = 70.0;     // "Isotope Constant": weight of user elements 1 and 2, >= 0
    // Field for field (a mass that is not a number equals nothing).
    bool operator==(const FormulaSearchSettings&) const = default;
};

// ---------------------------------------------------------------- hit assignment

// What assign_single_hit and CalculateTheorMass take from the calculator panels.
struct HitAssignmentOptions {
    // Exact masses of user elements 1 to 6 (MOLECAL_USER_MASS_1.. while the series
    // calculator is loaded, else MOLECALUNO's), >= 0.
    std::array<double, kFormulaUserElementCount> userMasses{};
    // Over-limit errors are traced unless "Ignore Overlimit" is on.
    bool reportOverlimit = true;
};

// ---------------------------------------------------------------- series assignment

// Which pass runs.
enum class SeriesPass {
    // calcform3: rebuilds the ranking (gKendrickRanking) and searches every group not yet
    // assigned; with top-down on it stores each positive result and confirms the group's
    // isotope partners.
    Ordinary,
    // calcform4: works on the existing ranking (none: assigns nothing), skips groups with
    // last - first below minNumber, searches with top-down override 1, stores every
    // positive result, confirms nothing.
    NoHits
};

// What the isotope confirmation reads besides the record and the ranking.
struct IsotopeConfirmationSettings {
    double tolerancePpm = kDefaultFormulaTolerancePpm; // MOLECAL_MASS_ACCURACY, ppm, > 0
    std::int32_t positive = 0;                         // MOLECAL_POS: 0 negative, other positive
    // MOLECAL's user elements: masses (user 1 = 13C, user 2 = 34S give the partner offsets;
    // all six go to CalculateTheorMass) and whether over-limit errors are traced.
    HitAssignmentOptions assignment{};
    // MOLECAL's six user-element symbols (an empty one becomes "??").
    std::array<std::string, kFormulaUserElementCount> userSymbols{};
    // Spectrum whose samples give the noise for a missing S/N (the current slot's record);
    // null: the record being assigned.
    const SpectrumRecord* noiseRecord = nullptr;
    // When set, replaces CalculateNoise(noise record, mz, 5.0, &width): returns the noise
    // level and writes the width (tests, callers with their own noise estimate).
    std::function<double(double mz, double* width)> noise{};
};

// Everything one pass reads from the calculator panel (and PETRO_MINLIMIT).
struct SeriesAssignmentSettings {
    SeriesPass pass = SeriesPass::Ordinary;
    bool topDown = true;        // MOLECAL_TOPDOWN (ordinary pass only)
    double assignmentSn = 10.0; // MOLECAL_ASSIGN_SN, "Assignment SN", >= 0
    std::int32_t minNumber = 2; // PETRO_MINLIMIT, "Min Number" (no-hits pass only), >= 0
    // Tolerance, polarity, user elements, symbols and noise source; tolerancePpm and
    // positive are also what the member search is given.
    IsotopeConfirmationSettings isotope{};
    // The limits of the member searches (MOLECAL as the pass starts). Set, and with more
    // than one thread to use, the pass searches the members of the coming groups ahead on
    // the program's pool, a wave at a time, and hands each result to the member search
    // with its request (SeriesMemberSearch::searched); unset, the member search searches
    // every member itself.
    std::optional<FormulaSearchSettings> memberLimits{};
};
