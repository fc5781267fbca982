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
#include <string_view>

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

// ---------------------------------------------------------------- the calculators' start values

// One user-element row of a calculator panel as the panel starts (FormulaUserElement).
struct CalculatorUserElementStart {
    std::string_view symbol;
    double mass = 0.0;
    std::int32_t min = 0;
    std::int32_t max = 0;
    std::int32_t valence = 0;
    bool isotope = false;
};

// What a calculator panel starts with, for its search (FormulaSearchSettings, whose members
// are described there): the start values of the series calculator MOLECAL and of the
// single-peak calculator MOLECALUNO, written once here. The panels' resources hold the same
// (the setting definitions take these values and a test compares them with the resources);
// seriesCalculatorDefaults and singlePeakCalculatorDefaults (formula/formula_search.h) give
// them as settings.
struct CalculatorStart {
    FormulaElementLimits carbon;
    FormulaElementLimits hydrogen;
    FormulaElementLimits nitrogen;
    FormulaElementLimits oxygen;
    FormulaElementLimits sulfur;
    FormulaElementLimits phosphorus;
    std::array<CalculatorUserElementStart, kFormulaUserElementCount> user;
    double maxDbe = 100.0;
    std::int32_t maxIterations = 1000;
    bool allowRadicals = false;
    std::int32_t showAll = 0;
    bool onlyOneIsotope = false;
    bool topDown = true; // the series calculator only
    std::int32_t positive = 0;
    std::int32_t negative = 1;
    double massErrorConstant = 50.0;
    double heteroConstant = 80.0;
    double isotopeConstant = 70.0;
};
inline constexpr CalculatorStart kSeriesCalculatorStart{
    .carbon = {0, -1},
    .hydrogen = {0, -1},
    .nitrogen = {0, 5},
    .oxygen = {0, 25},
    .sulfur = {0, 3},
    .phosphorus = {0, 0},
    .user = {{{"13C", 13.003354838, 0, 2, 4, true},
              {"34S", 33.967866831, 0, 1, 2, true},
              {"Na", 22.989769, 0, 0, 1, false},
              {"", 0.0, 0, 0, 1, false},
              {"", 0.0, 0, 0, 1, false},
              {"", 0.0, 0, 0, 0, false}}},
};
inline constexpr CalculatorStart kSinglePeakCalculatorStart{
    .carbon = {0, -1},
    .hydrogen = {0, -1},
    .nitrogen = {0, 1},
    .oxygen = {0, 30},
    .sulfur = {0, 1},
    .phosphorus = {0, 0},
    .user = {{{"13C", 13.00335483507, 0, 0, 4, true},
              {"34S", 33.967867004, 0, 0, 2, true},
              {"Na", 22.989769282, 0, 0, 1, false},
              {"Cl", 34.968852682, 0, 0, 1, false},
              {"37Cl", 36.965902602, 0, 0, 1, false},
              {"F", 18.99840316273, 0, 0, 1, false}}},
};
// The single-peak calculator's "Sort" (the list sorted by |ppm error|) and "Upper Mass for
// Recal" (the top of the quick calibration's CH2 ladder, m/z) as it starts.
inline constexpr int kDefaultCalculatorSort = 1;
inline constexpr double kDefaultRecalUpperMass = 2000.0;

// Everything the searches read from a calculator panel. The commands fill it from the
// panel at every call; the two factories (formula/formula_search.h) give the panels'
// start values (the members start as the series calculator does, but the user elements).
struct FormulaSearchSettings {
    FormulaElementLimits carbon = kSeriesCalculatorStart.carbon;
    FormulaElementLimits hydrogen = kSeriesCalculatorStart.hydrogen;
    FormulaElementLimits nitrogen = kSeriesCalculatorStart.nitrogen;
    FormulaElementLimits oxygen = kSeriesCalculatorStart.oxygen;
    FormulaElementLimits sulfur = kSeriesCalculatorStart.sulfur;
    FormulaElementLimits phosphorus = kSeriesCalculatorStart.phosphorus;
    std::array<FormulaUserElement, kFormulaUserElementCount> user{};
    // "Max DBE": largest DBE accepted, >= -0.5
    double maxDbe = kSeriesCalculatorStart.maxDbe;
    // "Max Iterations": 0 or less = no limit
    std::int32_t maxIterations = kSeriesCalculatorStart.maxIterations;
    // "Allow Radicals": accept half-integral DBE
    bool allowRadicals = kSeriesCalculatorStart.allowRadicals;
    // "Show All Combos": above 0 = accept every candidate
    std::int32_t showAll = kSeriesCalculatorStart.showAll;
    // "Only 1 isotope per structure"
    bool onlyOneIsotope = kSeriesCalculatorStart.onlyOneIsotope;
    // "Isotope assigned top down only" (series calculator only)
    bool topDown = kSeriesCalculatorStart.topDown;
    // the "+" button: electron term -m(e-), DBE +0.5
    std::int32_t positive = kSeriesCalculatorStart.positive;
    // the "-" button (read when "+" is off): +m(e-), DBE -0.5
    std::int32_t negative = kSeriesCalculatorStart.negative;
    // "Mass Error Constant": weight of |ppm error|, >= 0
    double massErrorConstant = kSeriesCalculatorStart.massErrorConstant;
    // "Hetero Constant": weight of each heteroatom, >= 0
    double heteroConstant = kSeriesCalculatorStart.heteroConstant;
    // "Isotope Constant": weight of user elements 1 and 2, >= 0
    double isotopeConstant = kSeriesCalculatorStart.isotopeConstant;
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

// "Assignment SN" of the series calculator and "Min Number" of the Petro panel as they start.
inline constexpr double kDefaultAssignmentSn = 10.0;
inline constexpr std::int32_t kDefaultSeriesMinNumber = 2;

// Everything one pass reads from the calculator panel (and PETRO_MINLIMIT).
struct SeriesAssignmentSettings {
    SeriesPass pass = SeriesPass::Ordinary;
    bool topDown = kSeriesCalculatorStart.topDown; // MOLECAL_TOPDOWN (ordinary pass only)
    double assignmentSn = kDefaultAssignmentSn;    // MOLECAL_ASSIGN_SN, "Assignment SN", >= 0
    std::int32_t minNumber =
        kDefaultSeriesMinNumber; // PETRO_MINLIMIT, "Min Number" (no-hits pass only), >= 0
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
