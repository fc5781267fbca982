/*
 * Describes the program's settings in one constant table and lets callers look entries up, check
 * values against an entry's limits and write start values into freshly loaded panels. Small
 * constexpr helpers fill the repeated kinds of entry, and the lookups hand out pointers into the
 * table, found by resource, panel and control or by file key. A value that arrives under a file
 * key is looked up and then kept, clamped, replaced by the start value or refused as its entry
 * says; a refusal leaves the caller's current value in force. A panel has to be loaded before its
 * start values can be written, and loadSettingPanel does both in that order. The functions share
 * nothing but the table and never change it.
 */
#include "program/setting_definitions.h"

#include "program/formula_state.h"
#include "program/peaks_state.h"
#include "program/preference_state.h"
#include "program/settings_state.h"
#include "program/spectrum_state.h"
#include "program/transform_state.h"

#include "batch/batch_options.h"
#include "batch/rephase_batch.h"
#include "deconv/deconv_options.h"
#include "formula/formula_options.h"
#include "peaks/peaks_options.h"
#include "transform/phase_parameters.h"
#include "transform/transform_options.h"

#include "panels/Formula Calculator.h"
#include "panels/Formula Calculator2.h"
#include "panels/batch.h"
#include "panels/batchphaseseek.h"
#include "panels/deconv.h"
#include "panels/petro.h"
#include "panels/phase.h"
#include "panels/phase_optimize.h"
#include "panels/phasefix.h"
#include "panels/phaseseek.h"
#include "panels/roroziri.h"

#include "platform/ui/controls.h"
#include "platform/ui/panels.h"
#include "platform/ui/status_codes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

// The decimal a panel shows for a start value the program keeps in single precision: the
// shortest one that reads back as that value (0.06 for 0.06f), as the panel resources write
// it. Values up to nine significant digits and magnitudes from 1e-13 to 1e22.
constexpr double nearestWhole(double x) {
    // Adds a half and cuts the fraction off, so 5.99999987 becomes 6 and 2.5 becomes 3. This
    // rounds correctly only for values that are not negative: -1.4 would give 0 and not -1, which
    // is why decimalOf passes magnitudes. The detour over long long needs a value that fits it;
    // decimalOf asks for at most nine digits, far below that limit. It is written by hand because
    // the rounding functions of cmath cannot be relied on in constant expressions.
    return static_cast<double>(static_cast<long long>(x + 0.5));
}
// Multiplies up from 1 in place of calling std::pow, which standard C++20 does not offer in
// constant expressions. Powers of ten up to 10^22 are held exactly by a double, so each product on
// the way there is exact as well. Above that the results would be rounded and decimalOf could miss
// the double nearest to the written decimal.
constexpr double powerOfTen(int n) {
    double p = 1.0;
    // For n of zero or less the body does not run and the result is 1. A negative power is
    // therefore not available here, and decimalOf switches to the other operation instead of
    // passing a negative n.
    for (int i = 0; i < n; ++i)
        p *= 10.0;
    return p;
}
// Tries decimals of one, two and up to nine significant digits and returns the first that narrows
// back to the same float. For 0.06f, held as about 0.0599999987, the exponent is -2, one digit
// means two decimals, 5.99999987 rounds to 6, and 6 / 100 is 0.06. For 1400.0f one digit gives
// 1000, which is another float; two digits round 14.0 hundreds to 14 and give 1400.
constexpr double decimalOf(float value) {
    // Widening a float to a double is exact, so v is the precise stored value with its long binary
    // tail, 0.0599999987 and so on for 0.06f. Shown in a panel as it stands, it would reveal that
    // tail; the rest of the function looks for the short decimal behind it.
    const double v = value;
    // Zero and NaN leave here, as neither is greater nor less than zero. Zero must not reach the
    // scaling loops, because multiplying it by ten never brings it up to 1 and the second loop
    // would not end. NaN would pass both loops untouched and then be converted to an integer,
    // which has no defined result.
    if (!(v > 0.0 || v < 0.0))
        return v;
    // The search runs on the magnitude since nearestWhole rounds correctly only upwards from zero.
    // The sign is put back when a candidate is returned, so -2.5e-7f is searched as 2.5e-7 and
    // comes out negative again.
    const double a = v < 0.0 ? -v : v;
    // The exponent is counted on a separate copy m, so that a keeps its exact value for the
    // candidates. Repeated scaling by ten may pick up rounding errors in m, and these must not get
    // into the result.
    int exponent = 0; // a = m 10^exponent, 1 <= m < 10
    // Counts up for magnitudes of ten or more: 1400 goes to 140, 14 and 1.4, which gives an
    // exponent of 3. A magnitude between 1 and 10 passes through both loops without a step and
    // keeps exponent 0.
    for (double m = a; m >= 10.0; m /= 10.0)
        ++exponent;
    // Counts down for magnitudes below one: 0.06 goes to 0.6 and then to 6, which gives -2. At
    // most one of the two loops does any work, as a value cannot be at least 10 and below 1 at
    // once.
    for (double m = a; m < 1.0; m *= 10.0)
        --exponent;
    // The digit count rises, so the first match is also the shortest decimal. Nine is enough as an
    // upper end: nine significant decimal digits tell any two single-precision values apart.
    for (int digits = 1; digits <= 9; ++digits) {
        // Turns a count of significant digits into a count of places after the decimal point. With
        // exponent -2 and one digit it is 1 - 1 + 2 = 2, hundredths. With exponent 3 and two
        // digits it is 2 - 1 - 3 = -2, which means rounding to whole hundreds.
        const int decimals = digits - 1 - exponent;
        // Both branches scale the wanted digits in front of the point, round them to a whole
        // number and scale back. The two forms exist so that the power of ten is always a whole
        // one, which a double holds exactly; a factor such as 0.01 would already be rounded. As
        // the whole number and the power are both exact, the last division or multiplication is
        // the only rounding, and the result is the same double a compiler makes of the written
        // decimal.
        const double candidate = decimals >= 0
                                     ? nearestWhole(a * powerOfTen(decimals)) / powerOfTen(decimals)
                                     : nearestWhole(a / powerOfTen(-decimals)) * powerOfTen(-decimals);
        // The comparison is made in single precision on purpose. Compared as doubles, 0.06 and the
        // widened 0.06f differ and no short candidate would pass; narrowed to float they are the
        // same value, which is the meaning of 'reads back'.
        if (static_cast<float>(candidate) == static_cast<float>(a))
            return v < 0.0 ? -candidate : candidate;
    }
    // Reached when no candidate of up to nine digits narrows back to the value. The exact widened
    // value is returned then, so the caller still gets the right number, only with more digits.
    return v;
}
// Checks the conversion while compiling, so a change that breaks it stops the build. The cases
// cover the branches: small values with places after the point, a round number that needs a
// negative place count, a negative value with a small exponent, and zero with its early return.
// Add a case here when the supported span is changed.
static_assert(decimalOf(0.06f) == 0.06 && decimalOf(0.03f) == 0.03 && decimalOf(1400.0f) == 1400.0 &&
              decimalOf(-2.5e-7f) == -2.5e-7 && decimalOf(0.0f) == 0.0);

// The resource names below are half of an entry's address. Lookups compare them character by
// character with the name the caller passes, so the two spellings must agree, case included. A
// name that differs does not raise an error: the lookup finds nothing and a loaded panel keeps the
// values of its resource.
constexpr std::string_view kRoroziri = "roroziri.uir";
constexpr std::string_view kBatch = "batch.uir";
constexpr std::string_view kDeconv = "deconv.uir";
// Only the Petro entry uses this name, but it needs one of its own: panel and control numbers are
// compared together with the resource, so the same numbers in two resources stay apart.
constexpr std::string_view kPetro = "petro.uir";

// The limits of the processing counts on the panels that set them (Processing Options and
// the batch panel): 2^20 halvings leave no transient worth transforming, and 8 doublings make
// a spectrum 256 times its acquisition, past any memory a transform can take.
constexpr int kMaxTruncations = 20;
// The bound is shared more widely than by those panels: Absorption Mode, the batch phase seekers,
// the QFD re-phasing and the segmentation take their zero-fill limit from it too. Changing the
// number moves the limit of all of these at once. Phasing the Data passes its own zero-fill count
// through phaseOption, which sets no such limit.
constexpr int kMaxZerofills = 8;
// Rows a notch table of the peak search or of a batch panel can be given.
constexpr int kMaxNotches = 100;
// The search range both batch panels (BATCH, BATCHQFD) start with, m/z; the panels alone hold it.
constexpr double kBatchSearchFrom = 500.0;
// The upper end belongs with kBatchSearchFrom: BATCH and BATCHQFD both start with the window 500
// to 1600. The entries that use the pair give no limits with it, unlike the decimals or the
// truncations of the same panels. The Peak Search Options have start values of their own, so a
// change here leaves the interactive search as it is.
constexpr double kBatchSearchTo = 1600.0;

// The chain's apodisation ring, value by value.
constexpr std::array<double, kChainApodizationRing.size()> kChainApodizationChoices = [] {
    // The array takes its length from the ring, so an apodisation added to kChainApodizationRing
    // turns up among the choices without an edit here. The braces give every element a value
    // before the loop runs.
    std::array<double, kChainApodizationRing.size()> values{};
    // Only the value of each ring item is copied, in ring order. The position is not relied on
    // when a panel is filled: applySettingDefinitions asks the control for the item that carries
    // the start value and selects that one.
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = kChainApodizationRing[i].value;
    // The parentheses after the lambda call it on the spot, so the constant holds the finished
    // array and not a function. Being constexpr, the whole copy takes place in the compiler and
    // costs nothing at start-up.
    return values;
}();
// These are the values the items of the transform ring stand for, not their positions.
// kDefaultTransformType has to be one the control knows; otherwise applySettingDefinitions finds
// no item to select and leaves the ring as the resource set it.
constexpr double kTransformChoices[] = {kTransformNone, kTransformFftMagnitude, kTransformLomb};
// Deconvolute Options' "S/N Threshold": the label shows a ratio, the value is the
// significance multiple the charge decision uses.
constexpr double kSignificanceChoices[] = {1.0, 2.0, 3.0, 4.0, 5.0, 12.5, 25.0};
// The whole numbers are written into an array of double since the choice lists of all settings
// share that element type; the tolerance units need fractions such as 1e-6.
// applySettingDefinitions turns the start value back into an int when the control holds ints.
constexpr double kMoleculeChoices[] = {0, 1, 2};
// The codes count from 1, not from 0, and the start value of 'Sequence: Fragmentation' is 1, the
// first of them. A code is therefore not an index into this array: code 1 stands at index 0.
constexpr double kFragmentationChoices[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
// "Unit" of the sequence match: the factor that turns the tolerance into Da (Da, ppm, mDa).
constexpr double kToleranceUnitChoices[] = {1.0, 1e-6, 1e-3};
// Sections a batch re-phasing splits a transient into (the panels' limit).
constexpr int kMaxRephaseSections = 1000;
// One code for each x axis that the meaning of 'Segmentation: Domain' names. The start value 0 is
// the first code, so here code and index happen to agree, other than with the fragmentation codes
// above.
constexpr double kSegmentDomainChoices[] = {0, 1, 2, 3};
constexpr double kSegmentFileChoices[] = {0, 1}; // "Filetype" of the segments: CSV export, data file

// ---------------------------------------------------------------- formula calculators

constexpr std::string_view kCalculator = "Formula Calculator.uir";
// The single-peak calculator has a resource and a panel of its own, although its rows look like
// those of the series calculator. Entries for both must therefore be kept side by side: an entry
// written for one is not found for the other, even where the rest of the setting name is the same.
constexpr std::string_view kSingleCalculator = "Formula Calculator2.uir";
// Largest count limit the calculators' rows take; -1 as a maximum means "derive it from the
// mass" (hydrogen: no upper limit).
constexpr int kMaxElementCount = 100000;

// The minimum or maximum atom count of one element row of a calculator.
constexpr SettingDefinition countLimit(std::string_view name, std::string_view meaning,
                                       std::string_view storage, std::string_view resource, int panel,
                                       int control, int start) {
    // Starts from a default-made entry, so every field not assigned below keeps the default of the
    // struct; state and fileKey are among them. Take care with the argument order when adding
    // rows: name, meaning, storage and resource are all string views, so the compiler does not
    // notice when two of them are swapped. The result would be an entry that no lookup by control
    // can find.
    SettingDefinition d;
    d.name = name;
    // Int makes applySettingDefinitions hand the limits and the start value to the control, the
    // value as an int. The calculators' valences are Int as well but come from calculatorValue,
    // which sets no limits.
    d.type = SettingType::Int;
    // All numeric start values are kept as double, whatever the type of the setting. An int
    // converts without loss, so the cast back in applySettingDefinitions gives the same number
    // again.
    d.defaultValue = start;
    // The floor is -1 and not 0 because a maximum of -1 is a real entry that asks for a limit
    // derived from the mass. The rows for minimum counts come from the same helper and share the
    // range. Raising the floor to 0 would turn each -1 of a maximum row into 0 atoms, since values
    // outside are clamped.
    d.minValue = -1;
    d.maxValue = kMaxElementCount;
    // A count outside the range is moved to the nearer end: 250000 becomes 100000 and -7 becomes
    // -1. For a maximum row the second case means that any negative number is taken as 'derive it
    // from the mass'.
    d.outOfRange = OutOfRange::Clamp;
    d.meaning = meaning;
    // Comes in as an argument, other than in the helpers below, because the two kinds of row
    // differ: minimum counts live in the panel alone, while maximum counts can also be kept in the
    // preference set.
    d.storage = storage;
    // Resource, panel and control together are the address under which findSettingOfControl finds
    // the entry. applySettingDefinitions uses the first two to select the entries of a panel and
    // the third to write to the control.
    d.control = {resource, panel, control};
    return d;
}

// A value of a calculator that the panel alone holds: the search reads it at each run.
constexpr SettingDefinition calculatorValue(std::string_view name, SettingType type, double start,
                                            std::string_view meaning, std::string_view resource, int panel,
                                            int control) {
    // Serves Int, Double and Switch values; text goes through calculatorText, and the count rows
    // through countLimit because they need limits. Fields that are not assigned keep the defaults
    // of the struct, so these entries name no program variable and no file key.
    SettingDefinition d;
    d.name = name;
    d.type = type;
    // Most callers pass a member of kSeriesCalculatorStart or kSinglePeakCalculatorStart, so the
    // panel opens with the same numbers as the calculator's own start record. A flag arrives as
    // 0.0 or 1.0 and is cast back to int for the control.
    d.defaultValue = start;
    // Only a switch gets an upper bound, and its lower bound stays at the default of the struct.
    // Int and Double values such as the valences or the score constants receive no bound from this
    // helper, so a setting that needs one has to be written out as a full entry or given a helper
    // like countLimit.
    if (type == SettingType::Switch)
        d.maxValue = 1;
    d.meaning = meaning;
    // The text tells a reader where the value lives. The functions at the end do not act on it, so
    // changing the words changes no behaviour; it only has to stay true.
    d.storage = "the panel, read at each calculation";
    // Note the order of the arguments: here the meaning stands before the resource and there is no
    // storage argument, while countLimit takes meaning, storage and resource. A call copied from
    // one helper to the other needs its arguments rearranged.
    d.control = {resource, panel, control};
    return d;
}

// Builds the entries for the symbols of the user elements. The start value goes into defaultText,
// and defaultValue is left at the default of the struct, so settingStartValue has nothing useful
// to say about such an entry. applySettingDefinitions has a case of its own that writes the text.
constexpr SettingDefinition calculatorText(std::string_view name, std::string_view start,
                                           std::string_view meaning, std::string_view resource, int panel,
                                           int control) {
    SettingDefinition d;
    d.name = name;
    // Text settings carry no range and no choices here; whatever the user types is for the
    // calculation to interpret. The type also decides which of the two start fields is the valid
    // one.
    d.type = SettingType::Text;
    // The symbol comes from the calculator's start record, like the mass and the limits of the
    // same row, so that the parts of a user element agree. Changing only the symbol here would
    // show a name beside the mass of another element.
    d.defaultText = start;
    d.meaning = meaning;
    d.storage = "the panel, read at each calculation";
    d.control = {resource, panel, control};
    return d;
}

// The texts are named constants because each is repeated for every element row of both
// calculators. Changing one here changes the description of all those rows together.
constexpr std::string_view kMinMeaning = "least number of atoms of the row's element in a formula";
// The -1 described here is the same one that countLimit admits as its floor. If the convention
// changes, the text and the lower bound have to change together.
constexpr std::string_view kMaxMeaning =
    "largest number of atoms of the row's element; -1: derived from the mass (hydrogen: no limit)";
// Used for the six fixed elements, whose start valences are 4, 1, 3, 2, 2 and 3 for C, H, N, O, S
// and P. Editing such a value in the panel does not alter a result, in contrast to the valence of
// a user element, which has the text below.
constexpr std::string_view kValenceShown = "valence shown beside the row; the search does not read it";
// Kept apart from the text above because this valence does have an effect: it goes into the double
// bond equivalents. It does not limit how many atoms are tried; the Min# and Max# fields of the
// row do that.
constexpr std::string_view kUserValence = "valence of the user element, used only in the DBE";
// The mass is free input and gets no limits from calculatorValue. It belongs with the symbol and
// the counts of the same row, which are separate entries of the table.
constexpr std::string_view kUserMass = "exact mass of the user element";
constexpr std::string_view kUserSymbol =
    "symbol of the user element; an empty symbol is shown as two question marks";
// The Isotope box of a row does a different job in each calculator, hence two texts. In the series
// calculator it decides whether the element is searched at all: with the box off, its count is 0
// whatever Min# and Max# say.
constexpr std::string_view kCalcIsotope =
    "the user element takes part in the search; off forces its count to 0";
// In the single-peak calculator the box does not take the element out of the search. It only marks
// it, and the mark counts for the score and for the limit of one isotope per structure. Using the
// text of the other calculator here would promise an exclusion that does not happen.
constexpr std::string_view kSingleIsotope = "marks the user element as an isotope: it counts in the isotope "
                                            "score and for 'Only 1 isotope per structure'";
// Passed to countLimit for minimum counts. The words are the same as those calculatorValue and
// calculatorText set themselves, so the rows of a panel read alike.
constexpr std::string_view kPanelOnly = "the panel, read at each calculation";
// For the maximum counts of the series calculator. The set number matches the digit that replaces
// n in keys such as CARBONMAXn: 1 for this calculator, 2 for the single-peak one.
constexpr std::string_view kLimits1 = "the panel; Save panel settings keeps it in the preference set (set 1)";
// For the maximum counts of the single-peak calculator. Pairing a row of MOLECALUNO with the text
// above, or the reverse, would still compile and would point a reader at the wrong set of limits.
constexpr std::string_view kLimits2 = "the panel; Save panel settings keeps it in the preference set (set 2)";

// ---------------------------------------------------------------- phasing panels

constexpr std::string_view kPhase = "phase.uir";

// An option of the phasing panels, which each phasing run reads from the panel.
constexpr SettingDefinition phaseOption(std::string_view name, SettingType type, double start,
                                        std::string_view meaning, int panel, int control) {
    // The base of the phasing helpers: manualPhase, phaseParameter, phaseSearchOption,
    // phaseSeekerOption, phaseSeekOption and phaseFixOption all call it and then replace what
    // differs. A change here, for instance a new field or another bound for switches, reaches the
    // entries of all those panels.
    SettingDefinition d;
    d.name = name;
    d.type = type;
    // Many callers pass a member of a freshly made PipelineOptions or AbsorptionPhasingOptions.
    // The panel thus starts with the values the options struct has on its own, and a new default
    // in the struct needs no second edit in the table.
    d.defaultValue = start;
    // As with the calculators, only a switch gets its upper bound here. A phasing value that needs
    // limits is written as a full entry, as the truncations of Absorption Mode are, or goes
    // through phaseSeekerOption, which takes limits as arguments.
    if (type == SettingType::Switch)
        d.maxValue = 1;
    d.meaning = meaning;
    // Right for the PHASE and PHASE2 panels, which call the helper directly. The helpers for other
    // panels overwrite it, since their values are read at another moment, such as a recalculation,
    // a search or a Go.
    d.storage = "the panel, read by each phasing run";
    // The resource is fixed to phase.uir. Helpers for panels that live in another resource must
    // replace the whole control afterwards; if they did not, the entry would be filed under
    // phase.uir and neither the lookup nor the panel set-up would find it under its real resource.
    d.control = {kPhase, panel, control};
    return d;
}

// Built like kChainApodizationChoices but from the ring of half-windows. The two must not be mixed
// up: the phasing panels and the batch phase seekers use this one with kHalfHann as the start,
// while Processing Options, the batch panel and the segmentation use the chain's ring.
constexpr std::array<double, kHalfApodizationRing.size()> kHalfApodizationChoices = [] {
    // Sized by the ring, so a half-window added there is listed here at the next build.
    std::array<double, kHalfApodizationRing.size()> values{};
    // The names or other parts of a ring item are left behind; the table needs the values alone.
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = kHalfApodizationRing[i].value;
    return values;
}();
// "Process Control": both "Complex Division" items give the same pipeline.
constexpr double kPipelineChoices[] = {kPipelineNoTransform, kPipelineMagnitude, kPipelineAbsorption,
                                       kPipelineComplexDivision, kPipelineComplexDivision};
// The start value is the method member of a fresh AbsorptionPhasingOptions. The first value finds
// the constant term by iteration; the other two take it analytically, each for its own cell
// geometry.
constexpr double kPhaseMethodChoices[] = {kPhaseByConstantSearch, kPhaseAnalytical120, kPhaseAnalytical90};

// A value of the manual phasing panel, which each recalculation (or calculation of A, B and C)
// reads from the panel.
constexpr SettingDefinition manualPhase(std::string_view name, SettingType type, double start,
                                        std::string_view meaning, int control) {
    // Fixes the panel to MPHASE, so callers give only the control. The terms A, B and C and their
    // exponents do not come through here: they need limits, -10 to 10 for a mantissa or C and -20
    // to 20 for an exponent, and are written out in the table.
    SettingDefinition d = phaseOption(name, type, start, meaning, MPHASE, control);
    // Replaces only the moment of reading. The control set by phaseOption stays as it is, because
    // the manual panel lives in phase.uir too.
    d.storage = "the panel, read by each recalculation";
    return d;
}

// A value of the phase-parameter panel, which each calculation of A, B and C reads.
constexpr SettingDefinition phaseParameter(std::string_view name, SettingType type, double start,
                                           std::string_view meaning, int control) {
    // Fixes the panel to PHASEMAN, which also belongs to phase.uir. The switch between time and
    // sweep rate is written out in the table instead, because its two states are named constants
    // and its bounds are these constants, not a plain 0 and 1.
    SettingDefinition d = phaseOption(name, type, start, meaning, PHASEMAN, control);
    // Excitation time and sweep rate are both listed as settings, but in each calculation one of
    // the two is derived from the other, depending on the mode switch.
    d.storage = "the panel, read by each calculation";
    return d;
}

// ---------------------------------------------------------------- phase constant search

constexpr std::string_view kPhaseOptimize = "phase_optimize.uir";

// A value of the phase-optimisation or the manual-excitation panel, which the searches and the
// excitation reader read from the panel each time.
constexpr SettingDefinition phaseSearchOption(std::string_view name, SettingType type, double start,
                                              std::string_view meaning, int panel, int control) {
    // Serves two panels, PHASEOPT and MANEXC, so the panel remains an argument. 'Number of
    // Constants' is written out in the table because it has limits: its step is the span divided
    // by the count, so the count must be at least 1.
    SettingDefinition d = phaseOption(name, type, start, meaning, panel, control);
    // The panel decides which description applies. The values of the Manual Excitation panel count
    // only while that switch of the optimisation panel is on; those of PHASEOPT are read by each
    // search. Any panel other than MANEXC gets the second text, so a third panel would need a case
    // here.
    d.storage = panel == MANEXC ? "the panel, read while Manual Excitation is set"
                                : "the panel, read by each search of the panel";
    // Replaces the phase.uir address that phaseOption has put in. Both panels of this helper are
    // in phase_optimize.uir.
    d.control = {kPhaseOptimize, panel, control};
    return d;
}
// "Number of Constants": at least one constant; the resource's limit of the grid.
constexpr int kMaxPhaseConstants = 100000;

// ---------------------------------------------------------------- batch phase seekers

constexpr std::string_view kBatchPhaseSeek = "batchphaseseek.uir";
// Grid points of one axis of a batch phase seeker.
constexpr int kMaxGridPoints = 100000;
// Rows of an m/z range table of a batch phase seeker.
constexpr int kMaxRangeRows = 1000;
// "Score Mode" of the first seeker: positive sum, net sum, sum ratio.
constexpr double kScoreModeChoices[] = {PS_POS_SUM, PS_NET_SUM, PS_SUM_RATIO};

// A value of a batch phase seeker (or of its m/z range panels), which each search reads from
// the panel. A non-empty range is the control's limits.
constexpr SettingDefinition phaseSeekerOption(std::string_view name, SettingType type, double start,
                                              std::string_view meaning, int panel, int control,
                                              double low = 0, double high = 0) {
    // The last two arguments are optional limits. Most values of the seekers leave them out; the
    // grid steps, truncations, zero fills and table rows pass them, for instance 0 and
    // kMaxGridPoints for 'Sweep Pts'.
    SettingDefinition d = phaseOption(name, type, start, meaning, panel, control);
    // The test keeps the bounds that phaseOption set when no limits are given. It matters for
    // switches: with the default limits 0 and 0 written without the test, the upper bound 1 of a
    // switch would become 0 and its 'on' state would lie outside the range. It also means that a
    // range of a single value cannot be asked for here.
    if (low < high) {
        // Only the two ends are set. What happens to a value outside them is left at the default
        // of the struct, unlike in countLimit, which asks for clamping.
        d.minValue = low;
        d.maxValue = high;
    }
    // Applies to the seekers and to their m/z range panels alike, since a search reads both.
    d.storage = "the panel, read by each search";
    // The seekers and the three range panels share batchphaseseek.uir, so the resource can be
    // fixed while the panel stays an argument.
    d.control = {kBatchPhaseSeek, panel, control};
    return d;
}

// ---------------------------------------------------------------- phase seeker

constexpr std::string_view kPhaseSeek = "phaseseek.uir";

// A value of the Phase Seeker, which each Go reads from the panel.
constexpr SettingDefinition phaseSeekOption(std::string_view name, SettingType type, double start,
                                            std::string_view meaning, int control) {
    // Fixes the panel to PHASESEEK. This is the seeker with a Go command, not one of the batch
    // seekers; those have similar settings in another resource and go through phaseSeekerOption.
    SettingDefinition d = phaseOption(name, type, start, meaning, PHASESEEK, control);
    // As the values are taken from the panel at each Go, a change made while the panel is open
    // counts from the next Go on.
    d.storage = "the panel, read by each Go";
    // Needed because the base helper files everything under phase.uir. The panel number is
    // repeated here since the control is replaced as a whole.
    d.control = {kPhaseSeek, PHASESEEK, control};
    return d;
}

// ---------------------------------------------------------------- phase fix

constexpr std::string_view kPhaseFix = "phasefix.uir";

// A value of the phase-fix panel, which each section run reads from the panel.
constexpr SettingDefinition phaseFixOption(std::string_view name, SettingType type, double start,
                                           std::string_view meaning, int control) {
    // Fixes the panel to PHASEFIX. Its settings come in pairs where the panel offers two standard
    // phasings: 'Use D' and 'Window Layout' belong to the first, the ones with a 2 to the second.
    SettingDefinition d = phaseOption(name, type, start, meaning, PHASEFIX, control);
    // Replaces the text about phasing runs, as the section runs of this panel do the reading.
    d.storage = "the panel, read by each run of the panel";
    // Like the other helpers for separate resources, it must set the address again, or the panel
    // would come up without its table values.
    d.control = {kPhaseFix, PHASEFIX, control};
    return d;
}

using enum SettingType;

// Each entry names the fields it sets; the others keep their defaults.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
// clang-format off
// The second and third batch phase seekers (panel P, titled "Batch Phase Seeker N") take the
// excitation time instead of the sweep rate and hold the same values.
#define QV_EXCITE_TIME_SEEKER(P, N) \
    phaseSeekerOption("Batch Phase Seeker " N ": Upper Excite Time (ms)", Double, 1.0, "upper end of the excitation time, turned into a sweep rate axis of the grid", P, P##_UPPERSWEEP), \
    phaseSeekerOption("Batch Phase Seeker " N ": Lower Excite Time (ms)", Double, 1.0, "lower end of the excitation time, turned into a sweep rate axis of the grid", P, P##_LOWERSWEEP), \
    phaseSeekerOption("Batch Phase Seeker " N ": Sweep Pts", Int, kDefaultGridSearchSteps, "steps of the sweep-rate axis (the grid has one value more)", P, P##_SWEEPPTS, 0, kMaxGridPoints), \
    phaseSeekerOption("Batch Phase Seeker " N ": Upper Delay (ms)", Double, 0.0, "upper end of the delay axis of the grid", P, P##_UPPERDELAY), \
    phaseSeekerOption("Batch Phase Seeker " N ": Lower Delay (ms)", Double, 0.0, "lower end of the delay axis of the grid", P, P##_LOWERDELAY), \
    phaseSeekerOption("Batch Phase Seeker " N ": Delay Pts", Int, kDefaultGridSearchSteps, "steps of the delay axis (the grid has one value more)", P, P##_DELAYPTS, 0, kMaxGridPoints), \
    phaseSeekerOption("Batch Phase Seeker " N ": Final Excite Freq (kHz)", Double, 0.0, "final frequency of the excitation", P, P##_FINALFREQ), \
    phaseSeekerOption("Batch Phase Seeker " N ": Initial Excite Freq (kHz)", Double, 0.0, "initial frequency of the excitation", P, P##_INITFREQ), \
    phaseSeekerOption("Batch Phase Seeker " N ": Center Point", Int, 0, "centre point of the scored window; a window search writes it", P, P##_CENTERPOINT), \
    phaseSeekerOption("Batch Phase Seeker " N ": Lower Spread", Int, 0, "points of the window below the centre", P, P##_LOWER), \
    phaseSeekerOption("Batch Phase Seeker " N ": Upper Spread", Int, 0, "points of the window above the centre", P, P##_UPPER), \
    phaseSeekerOption("Batch Phase Seeker " N ": Fit Parameter", Double, kDefaultGridSearchFit, "threshold factor of the scoring", P, P##_FIT), \
    phaseSeekerOption("Batch Phase Seeker " N ": Initial Constant", Int, 0, "initial phase constant of each grid point", P, P##_INIT_C), \
    phaseSeekerOption("Batch Phase Seeker " N ": Truncations", Int, kDefaultTruncateCount, "halvings of the transient, handed to Phasing the Data", P, P##_TRUNC, 0, kMaxTruncations), \
    phaseSeekerOption("Batch Phase Seeker " N ": Zerofills", Int, kDefaultZeroFillCount, "doublings with zeros, handed to Phasing the Data", P, P##_FILLS, 0, kMaxZerofills), \
    phaseSeekerOption("Batch Phase Seeker " N ": Iterate Constant Term", Switch, kDefaultGridSearchIterateConstant, "iterate the constant term at each grid point", P, P##_ITERATE_C), \
    phaseSeekerOption("Batch Phase Seeker " N ": Use Delay Correction", Switch, 0, "take the delay correction of the bandwidth", P, P##_DELAYF), \
    phaseSeekerOption("Batch Phase Seeker " N ": Visualize data", Switch, 0, "draw the scores while the search runs", P, P##_VISUALIZE), \
    phaseSeekerOption("Batch Phase Seeker " N ": Rows Step the Delay", Switch, kDefaultGridSearchStepSweep, "each row of the grid steps the delay (off: the sweep)", P, P##_STEPSWEEP), \
    phaseSeekerOption("Batch Phase Seeker " N ": Swap Frequencies", Switch, 0, "the row search swaps initial and final frequency", P, P##_SWAPFREQ), \
    phaseSeekerOption("Batch Phase Seeker " N ": Roll Correct Optimum", Switch, 0, "correct the baseline roll of the optimum", P, P##_ROLLCORRECT), \
    phaseSeekerOption("Batch Phase Seeker " N ": Save Truncated Data", Switch, 0, "the saved coefficients carry the truncation shift", P, P##_SAVETRUNC), \
    phaseSeekerOption("Batch Phase Seeker " N ": Print Info", Switch, 0, "print the information of each file", P, P##_PRINTINFO), \
    phaseSeekerOption("Batch Phase Seeker " N ": Use m/z Ranges", Switch, 0, "score only inside the m/z ranges of the range panel", P, P##_USERANGES), \
    {.name = "Batch Phase Seeker " N ": Apodization", .type = Choice, .defaultValue = kHalfHann, .choices = kHalfApodizationChoices, \
     .meaning = "half-window handed to Phasing the Data (kHalfApodizationRing)", \
     .storage = "the panel, read by each search", .control = {kBatchPhaseSeek, P, P##_APOD}}, \
    {.name = "Batch Phase Seeker " N ": Process Control", .type = Choice, .defaultValue = kPipelineAbsorption, .choices = kPipelineChoices, \
     .meaning = "transform of the pipeline, handed to Phasing the Data", \
     .storage = "the panel, read by each search", .control = {kBatchPhaseSeek, P, P##_PROCESS}}, \
    phaseSeekerOption("Batch Phase Seeker " N ": Use m/z Pair Ranges", Switch, 0, "score only inside the m/z pair ranges of the pair range panel", P, P##_USEPAIRRANGES), \


// Keep each control address and each file key unique: the lookups return the first match, while
// applySettingDefinitions writes every match, so with a duplicate the last would be shown and the
// first looked up. Designated fields must follow the order of the struct's declaration, and type
// must fit the start field used, defaultText for Text. The seeker macro ends with a comma of its
// own, so its two uses take none. Entries for controls and entries for file keys live in the same
// table; each kind is reached by its own lookup.
const SettingDefinition kDefinitions[] = {
    // ------------------------------------------------------------ Processing Options (PROCESS)
    {.name = "Processing Options: Truncations", .type = Int, .defaultValue = kDefaultTruncateCount,
     .minValue = 0, .maxValue = kMaxTruncations, .outOfRange = OutOfRange::Clamp,
     .meaning = "halvings of the transient's point count, done first; suppressed while Window Between Cursors is on",
     .storage = "gTruncateCount (program/transform_state.h)", .state = &gTruncateCount,
     .control = {kRoroziri, PROCESS, PROCESS_TRUNCATE}},
    {.name = "Processing Options: Zerofills", .type = Int, .defaultValue = kDefaultZeroFillCount,
     .minValue = 0, .maxValue = kMaxZerofills, .outOfRange = OutOfRange::Clamp,
     .meaning = "doublings of the point count with zeros, done after the window",
     .storage = "gZeroFillCount (program/transform_state.h)", .state = &gZeroFillCount,
     .control = {kRoroziri, PROCESS, PROCESS_ZEROFILL}},
    {.name = "Processing Options: Apodization", .type = Choice, .defaultValue = kDefaultApodization,
     .choices = kChainApodizationChoices,
     .meaning = "window multiplied into the transient before the zero fill (kChainApodizationRing)",
     .storage = "gApodization (program/transform_state.h)", .state = &gApodization,
     .control = {kRoroziri, PROCESS, PROCESS_APODIZE}},
    {.name = "Processing Options: Window Between Cursors", .type = Switch,
     .defaultValue = kDefaultProcessWindowMode, .minValue = 0, .maxValue = 1,
     .meaning = "1: the part between the graph cursors is processed and the truncation is suppressed; 0: the whole transient",
     .storage = "gProcessWindowMode (program/transform_state.h), written as soon as the switch changes", .state = &gProcessWindowMode,
     .control = {kRoroziri, PROCESS, PROCESS_WINDOW}},
    {.name = "Processing Options: Transform", .type = Choice, .defaultValue = kDefaultTransformType,
     .choices = kTransformChoices,
     .meaning = "the transform that ends the chain: none, FFT magnitude, or the periodogram of unevenly sampled data",
     .storage = "gTransformType (program/transform_state.h)", .state = &gTransformType,
     .control = {kRoroziri, PROCESS, PROCESS_TRANSFORM}},
    {.name = "Processing Options: Baseline Correct", .type = Switch, .defaultValue = kDefaultBaselineOption,
     .minValue = 0, .maxValue = 1,
     .meaning = "kept and shown again when the panel opens; the chain removes the DC offset whatever its value",
     .storage = "gBaselineOption (program/transform_state.h)", .state = &gBaselineOption,
     .control = {kRoroziri, PROCESS, PROCESS_BASELINE}},
    {.name = "Processing Options: Auto Process", .type = Switch, .defaultValue = 0, .minValue = 0, .maxValue = 1,
     .meaning = "1: OK also processes the current spectrum with the new options",
     .storage = "the panel (read by OK, not stored)",
     .control = {kRoroziri, PROCESS, PROCESS_AUTO_PROCESS}},

    // ------------------------------------------------------------ Peak Search Options (ANALYZE)
    {.name = "Peak Search Options: Find Peak from m/z", .type = Double, .defaultValue = decimalOf(kDefaultPeakSearchStart),
     .meaning = "low m/z of the search window",
     .storage = "gPeakSearchStart (program/peaks_state.h) from the first search on; it starts at kDefaultPeakSearchStart, 'never set'", .state = &gPeakSearchStart,
     .control = {kRoroziri, ANALYZE, ANALYZE_FPSTART}},
    {.name = "Peak Search Options: Find Peak to m/z", .type = Double, .defaultValue = decimalOf(kDefaultPeakSearchEnd),
     .meaning = "high m/z of the search window",
     .storage = "gPeakSearchEnd (program/peaks_state.h) from the first search on; it starts at kDefaultPeakSearchEnd", .state = &gPeakSearchEnd,
     .control = {kRoroziri, ANALYZE, ANALYZE_FPEND}},
    {.name = "Peak Search Options: Minimum Peak Width", .type = Double, .defaultValue = decimalOf(kDefaultPeakMinWidth),
     .meaning = "data points a candidate must span to count as a peak",
     .storage = "gPeakMinWidth (program/peaks_state.h)", .state = &gPeakMinWidth,
     .control = {kRoroziri, ANALYZE, ANALYZE_FPMINWIDTH}},
    {.name = "Peak Search Options: Abundance Threshold", .type = Double, .defaultValue = decimalOf(kDefaultPeakRelThreshold),
     .meaning = "a peak's apex must exceed it (absolute abundance, or percent of the window maximum when Relative)",
     .storage = "gPeakRelThreshold (program/peaks_state.h) from the first search on; it starts at kDefaultPeakRelThreshold", .state = &gPeakRelThreshold,
     .control = {kRoroziri, ANALYZE, ANALYZE_FPRELTHRESD}},
    {.name = "Peak Search Options: Noise Threshold", .type = Double, .defaultValue = decimalOf(kDefaultPeakNoiseThreshold),
     .meaning = "a candidate's rising edge must reach it, in the units of the abundance threshold",
     .storage = "gPeakNoiseThreshold (program/peaks_state.h) from the first search on; it starts at kDefaultPeakNoiseThreshold", .state = &gPeakNoiseThreshold,
     .control = {kRoroziri, ANALYZE, ANALYZE_FPNOISETHRESD}},
    {.name = "Peak Search Options: Scale Factor", .type = Double, .defaultValue = 1.0,
     .meaning = "factor of the scaled-abundance column of the peak list",
     .storage = "the panel (the pickers read it at each search)",
     .control = {kRoroziri, ANALYZE, ANALYZE_SCALE}},
    {.name = "Peak Search Options: S/N ratio Threshold", .type = Double, .defaultValue = decimalOf(kDefaultPeakSnRatioThreshold),
     .meaning = "signal-to-noise ratio a peak must reach in a search by S/N",
     .storage = "gPeakSnRatioThreshold (program/peaks_state.h) from the first S/N search on; it starts at kDefaultPeakSnRatioThreshold", .state = &gPeakSnRatioThreshold,
     .control = {kRoroziri, ANALYZE, ANALYZE_SNRATIO}},
    {.name = "Peak Search Options: decimals of frequency", .type = Int, .defaultValue = 5,
     .minValue = 0, .maxValue = kMaxDecimals, .outOfRange = OutOfRange::Clamp,
     .meaning = "decimals of frequencies in the peak list and the calibration table",
     .storage = "the panel; a preference set's DECIMALSFREQ is copied into it when preferences are applied",
     .control = {kRoroziri, ANALYZE, ANALYZE_PRECISIONFREQ}},
    {.name = "Peak Search Options: decimals of abundance", .type = Int, .defaultValue = 5,
     .minValue = 0, .maxValue = kMaxDecimals, .outOfRange = OutOfRange::Clamp,
     .meaning = "decimals of abundances in the peak list and the calibration table",
     .storage = "the panel; a preference set's DECIMALSABUN is copied into it when preferences are applied",
     .control = {kRoroziri, ANALYZE, ANALYZE_PRECISIONABUN}},
    {.name = "Peak Search Options: decimals of error", .type = Int, .defaultValue = 5,
     .minValue = 0, .maxValue = kMaxDecimals, .outOfRange = OutOfRange::Clamp,
     .meaning = "decimals of mass errors in the calibration table and its RMS read-out",
     .storage = "the panel; a preference set's DECIMALSERR is copied into it when preferences are applied",
     .control = {kRoroziri, ANALYZE, ANALYZE_PRECISIONERR}},
    {.name = "Peak Search Options: decimals of m/z", .type = Int, .defaultValue = kDefaultRoadMzDecimals,
     .minValue = 0, .maxValue = kMaxDecimals, .outOfRange = OutOfRange::Clamp,
     .meaning = "decimals of m/z values in the peak list, the Kendrick list and the calibration table",
     .storage = "the panel; a preference set's DECIMALSMZ is copied into it when preferences are applied",
     .control = {kRoroziri, ANALYZE, ANALYZE_PRECISIONMZ}},
    {.name = "Peak Search Options: S/N Width (m/z)", .type = Double, .defaultValue = decimalOf(kDefaultPeakSnWidth),
     .meaning = "m/z width of the window in which a peak's noise is estimated",
     .storage = "gPeakSnWidth (program/peaks_state.h)", .state = &gPeakSnWidth,
     .control = {kRoroziri, ANALYZE, ANALYZE_SNWIDTH}},
    {.name = "Peak Search Options: S/N Shoulder Threshold", .type = Double, .defaultValue = decimalOf(kDefaultShoulderThreshold),
     .meaning = "S/N a shoulder beside a peak must reach to count as a peak of its own",
     .storage = "gShoulderThreshold (program/peaks_state.h) from the first search on; it starts at kDefaultShoulderThreshold", .state = &gShoulderThreshold,
     .control = {kRoroziri, ANALYZE, ANALYZE_SHOULTHRESD}},
    {.name = "Peak Search Options: Absolute / Relative", .type = Switch, .defaultValue = kDefaultPeakRelative,
     .minValue = 0, .maxValue = 1,
     .meaning = "1: both thresholds are percent of the window's maximum; 0: absolute abundances",
     .storage = "gPeakRelative (program/peaks_state.h)", .state = &gPeakRelative,
     .control = {kRoroziri, ANALYZE, ANALYZE_FPRELATIVE}},
    {.name = "Peak Search Options: Full Width", .type = Switch, .defaultValue = kDefaultPeakSnFullWidth,
     .minValue = 0, .maxValue = 1,
     .meaning = "1: the S/N window spans the whole search window",
     .storage = "gPeakSnFullWidth (program/peaks_state.h)", .state = &gPeakSnFullWidth,
     .control = {kRoroziri, ANALYZE, ANALYZE_FULLWIDTH}},
    {.name = "Peak Search Options: Number of Exclude Notches", .type = Int, .defaultValue = 0,
     .minValue = 0, .maxValue = kMaxNotches, .outOfRange = OutOfRange::Clamp,
     .meaning = "rows of the notch table that count: m/z windows a search leaves out",
     .storage = "the panel (row count of ANALYZE_TABLE)",
     .control = {kRoroziri, ANALYZE, ANALYZE_NOTCHNUM}},
    {.name = "Peak Search Options: Exclude Regions from Peak Picking", .type = Switch, .defaultValue = kDefaultPeakUseExclude,
     .minValue = 0, .maxValue = 1,
     .meaning = "1: the notches are left out and the pieces between them searched",
     .storage = "gPeakUseExclude (program/peaks_state.h)", .state = &gPeakUseExclude,
     .control = {kRoroziri, ANALYZE, ANALYZE_USEEXCLUDE}},
    {.name = "Peak Search Options: Close on Peak Processing", .type = Switch, .defaultValue = 0,
     .minValue = 0, .maxValue = 1,
     .meaning = "1: the panel hides itself when a search starts",
     .storage = "the panel",
     .control = {kRoroziri, ANALYZE, ANALYZE_ACLOSE}},

    // ------------------------------------------------------------ Calibration (CALIBRATE)
    {.name = "Calibration: Kendrick Fit", .type = Double, .defaultValue = 0.0,
     .meaning = "ppm window of one CH2 step when the Kendrick analysis runs from the calibration panel",
     .storage = "the panel (KendrickSettings::tolerancePpm of that run)",
     .control = {kRoroziri, CALIBRATE, CALIBRATE_KENFIT}},
    {.name = "Calibration: Abun Fit Lo (%)", .type = Double, .defaultValue = 0.0,
     .meaning = "percent by which a series member's abundance may fall below the previous member's",
     .storage = "the panel (KendrickSettings::lowerFraction x 100)",
     .control = {kRoroziri, CALIBRATE, CALIBRATE_ABUNLO}},
    {.name = "Calibration: Abun Fit Hi (%)", .type = Double, .defaultValue = 100.0,
     .meaning = "percent by which a series member's abundance may exceed the previous member's",
     .storage = "the panel (KendrickSettings::upperFraction x 100)",
     .control = {kRoroziri, CALIBRATE, CALIBRATE_ABUNHI}},
    {.name = "Calibration: Odd/Even", .type = Switch, .defaultValue = 0, .minValue = 0, .maxValue = 1,
     .meaning = "shown with the Kendrick settings; no calibration reads it",
     .storage = "the panel",
     .control = {kRoroziri, CALIBRATE, CALIBRATE_ODDEVEN}},
    {.name = "Calibration: Abundance 3 term Calibration", .type = Switch, .defaultValue = 0,
     .minValue = 0, .maxValue = 1,
     .meaning = "set by the Kendrick quick calibration to show that it fitted with abundance weights",
     .storage = "the panel",
     .control = {kRoroziri, CALIBRATE, CALIBRATE_ABUNDWEIGHT}},
    {.name = "Calibration: Walking Calibration", .type = Switch, .defaultValue = 0, .minValue = 0, .maxValue = 1,
     .meaning = "1: Apply fits the calibration piece by piece along the table (walking calibration)",
     .storage = "the panel",
     .control = {kRoroziri, CALIBRATE, CALIBRATE_WALKING}},
    {.name = "Calibration: walking terms", .type = Int, .defaultValue = 2, .minValue = 2, .maxValue = 1000,
     .outOfRange = OutOfRange::Clamp,
     .meaning = "calibrant rows each piece of a walking calibration is fitted to",
     .storage = "the panel",
     .control = {kRoroziri, CALIBRATE, CALIBRATE_WALKTERMS}},

    // ------------------------------------------------------------ Kendrick Peaks Found (KENDRICK)
    {.name = "Kendrick: MinNum", .type = Int, .defaultValue = kDefaultRoadMinSeries,
     .meaning = "least number of members of a series the abundance search accepts",
     .storage = "the panel (Process Macro reads the open one or a fresh one)",
     .control = {kRoroziri, KENDRICK, KENDRICK_MINSERIES}},
    {.name = "Kendrick: Low Mass", .type = Double, .defaultValue = kDefaultRoadNoMassWindow,
     .meaning = "low m/z of the window the series search keeps to; -1 with High Mass -1: no window",
     .storage = "the panel (Process Macro reads the open one or a fresh one)",
     .control = {kRoroziri, KENDRICK, KENDRICK_LOWMASS}},
    {.name = "Kendrick: High Mass", .type = Double, .defaultValue = kDefaultRoadNoMassWindow,
     .meaning = "high m/z of that window; -1: no window",
     .storage = "the panel (Process Macro reads the open one or a fresh one)",
     .control = {kRoroziri, KENDRICK, KENDRICK_HIMASS}},

    // ------------------------------------------------------------ Petroleomics (PETRO)
    {.name = "Petro: Min Number", .type = Int, .defaultValue = kDefaultSeriesMinNumber,
     .meaning = "least number of members of a homologous series that the hit assignment keeps",
     .storage = "the panel",
     .control = {kPetro, PETRO, PETRO_MINLIMIT}},

    // ------------------------------------------------------------ Batch File Processing (BATCH)
    {.name = "Batch: Start search from m/z", .type = Double, .defaultValue = kBatchSearchFrom,
     .meaning = "low m/z of each file's peak search (and outer end of the exclude windows)",
     .storage = "the panel, read at Start",
     .control = {kBatch, BATCH, BATCH_FPSTART}},
    {.name = "Batch: End search at m/z", .type = Double, .defaultValue = kBatchSearchTo,
     .meaning = "high m/z of each file's peak search",
     .storage = "the panel, read at Start",
     .control = {kBatch, BATCH, BATCH_FPEND}},
    {.name = "Batch: Minimum Peak Width", .type = Int, .defaultValue = kDefaultPeakMinWidth,
     .meaning = "data points a candidate must span",
     .storage = "the panel, read at Start (BatchPickOptions::minWidth)",
     .control = {kBatch, BATCH, BATCH_FPMINWIDTH}},
    {.name = "Batch: Threshold (%)", .type = Double, .defaultValue = kDefaultBatchPeakThreshold,
     .meaning = "peak threshold: percent of the window maximum when relative, an abundance when absolute, sigmas with Include S/N",
     .storage = "the panel, read at Start (BatchPickOptions::peakThreshold)",
     .control = {kBatch, BATCH, BATCH_FPTHRESD}},
    {.name = "Batch: Decimal places", .type = Int, .defaultValue = kDefaultBatchDecimals,
     .minValue = 0, .maxValue = kMaxBatchDecimals, .outOfRange = OutOfRange::Clamp,
     .meaning = "decimals of the peak-list files the run writes",
     .storage = "the panel, read at Start",
     .control = {kBatch, BATCH, BATCH_PRECISION}},
    {.name = "Batch: Noise Width (mz)", .type = Double, .defaultValue = 5.0,
     .meaning = "m/z width of the window of each peak's baseline",
     .storage = "the panel, read per file (BatchPickOptions::noiseWidth)",
     .control = {kBatch, BATCH, BATCH_NOISEWIDTH}},
    {.name = "Batch: Noise Threshold (%)", .type = Double, .defaultValue = kDefaultBatchNoiseThreshold,
     .meaning = "threshold a candidate's rise must reach, in the units of the peak threshold",
     .storage = "the panel, read at Start (BatchPickOptions::noiseThreshold)",
     .control = {kBatch, BATCH, BATCH_FPNOISETHRESD}},
    {.name = "Batch: Relative / Absolute", .type = Switch, .defaultValue = kDefaultBatchRelative, .minValue = 0, .maxValue = 1,
     .meaning = "1: the thresholds are relative to each window's maximum",
     .storage = "the panel, read at Start (BatchPickOptions::relative)",
     .control = {kBatch, BATCH, BATCH_FPRELATIVE}},
    {.name = "Batch: Baseline Correct", .type = Switch, .defaultValue = 0, .minValue = 0, .maxValue = 1,
     .meaning = "the batch form of Processing Options' Baseline Correct",
     .storage = "the panel, read at Start",
     .control = {kBatch, BATCH, BATCH_BASELINE}},
    {.name = "Batch: Truncations", .type = Int, .defaultValue = kDefaultTruncateCount,
     .minValue = 0, .maxValue = kMaxTruncations, .outOfRange = OutOfRange::Clamp,
     .meaning = "the batch form of Processing Options' Truncations: halvings of each transient's point count",
     .storage = "the panel, read at Start",
     .control = {kBatch, BATCH, BATCH_TRUNCATE}},
    {.name = "Batch: Number of Include Notches", .type = Int, .defaultValue = 0,
     .minValue = 0, .maxValue = kMaxNotches, .outOfRange = OutOfRange::Clamp,
     .meaning = "rows of the include table: the m/z windows searched when Use Include Regions is on",
     .storage = "the panel (row count of BATCH_INC_TABLE)",
     .control = {kBatch, BATCH, BATCH_INC_NOTCHNUM}},
    {.name = "Batch: Number of Exclude Notches", .type = Int, .defaultValue = 0,
     .minValue = 0, .maxValue = kMaxNotches, .outOfRange = OutOfRange::Clamp,
     .meaning = "rows of the exclude table: the m/z windows left out when Use Exclude Regions is on",
     .storage = "the panel (row count of BATCH_EXC_TABLE)",
     .control = {kBatch, BATCH, BATCH_EXC_NOTCHNUM}},
    {.name = "Batch: Zerofills", .type = Int, .defaultValue = kDefaultZeroFillCount,
     .minValue = 0, .maxValue = kMaxZerofills, .outOfRange = OutOfRange::Clamp,
     .meaning = "the batch form of Processing Options' Zerofills",
     .storage = "the panel, read at Start",
     .control = {kBatch, BATCH, BATCH_ZEROFILL}},
    {.name = "Batch: Apodization", .type = Choice, .defaultValue = kApodizeNone,
     .choices = kChainApodizationChoices,
     .meaning = "the batch form of Processing Options' Apodization (same ring)",
     .storage = "the panel, read at Start",
     .control = {kBatch, BATCH, BATCH_APODIZE}},
    {.name = "Batch: Include Frequency", .type = Switch, .defaultValue = 0, .minValue = 0, .maxValue = 1,
     .meaning = "the maximum-peak table gets a frequency column",
     .storage = "the panel, read at Start",
     .control = {kBatch, BATCH, BATCH_FREQ}},
    {.name = "Batch: Include Noise", .type = Switch, .defaultValue = 0, .minValue = 0, .maxValue = 1,
     .meaning = "the peak lists get a noise column",
     .storage = "the panel, read at Start",
     .control = {kBatch, BATCH, BATCH_NOISE}},
    {.name = "Batch: Include Stats", .type = Switch, .defaultValue = 0, .minValue = 0, .maxValue = 1,
     .meaning = "the maximum-peak table gets the statistics of each group of files",
     .storage = "the panel, read at Start",
     .control = {kBatch, BATCH, BATCH_STATS}},
    {.name = "Batch: Include S/N", .type = Switch, .defaultValue = 0, .minValue = 0, .maxValue = 1,
     .meaning = "thresholds from each window's noise level, and an S/N column per peak",
     .storage = "the panel, read at Start (BatchPickOptions::snOption)",
     .control = {kBatch, BATCH, BATCH_SIGNOISE}},
    {.name = "Batch: Find Max Peak", .type = Switch, .defaultValue = 0, .minValue = 0, .maxValue = 1,
     .meaning = "collect the most abundant peak of each include window per file into the maximum-peak table",
     .storage = "the panel, read at Start",
     .control = {kBatch, BATCH, BATCH_MAX}},
    {.name = "Batch: Use Include Regions", .type = Switch, .defaultValue = 0, .minValue = 0, .maxValue = 1,
     .meaning = "search only the include windows",
     .storage = "the panel, read per file",
     .control = {kBatch, BATCH, BATCH_USEINCLUDE}},
    {.name = "Batch: Use Exclude Regions", .type = Switch, .defaultValue = 0, .minValue = 0, .maxValue = 1,
     .meaning = "leave the exclude windows out of the search",
     .storage = "the panel, read per file",
     .control = {kBatch, BATCH, BATCH_USEEXCLUDE}},
    {.name = "Batch: Scale Factor", .type = Double, .defaultValue = kDefaultBatchScale,
     .meaning = "factor of the scaled-abundance column of the peak lists",
     .storage = "the panel, read per file",
     .control = {kBatch, BATCH, BATCH_SCALE}},
    {.name = "Batch: Recalibrate", .type = Switch, .defaultValue = 0, .minValue = 0, .maxValue = 1,
     .meaning = "apply the preset terms A and B to each file before picking",
     .storage = "the panel, read at Start",
     .control = {kBatch, BATCH, BATCH_RECAL}},
    {.name = "Batch: A", .type = Double, .defaultValue = 0.0,
     .meaning = "preset calibration term A for Recalibrate",
     .storage = "the panel, read at Start",
     .control = {kBatch, BATCH, BATCH_NUMERIC}},
    {.name = "Batch: B", .type = Double, .defaultValue = 0.0,
     .meaning = "preset calibration term B for Recalibrate",
     .storage = "the panel, read at Start",
     .control = {kBatch, BATCH, BATCH_NUMERIC_2}},
    {.name = "Batch: THRASH Data", .type = Switch, .defaultValue = 0, .minValue = 0, .maxValue = 1,
     .meaning = "deconvolute each file's isotope clusters instead of writing a peak list",
     .storage = "the panel, read at Start",
     .control = {kBatch, BATCH, BATCH_THRASH}},
    {.name = "Batch: Find Peaks with Baseline", .type = Switch, .defaultValue = 0, .minValue = 0, .maxValue = 1,
     .meaning = "each peak gets its baseline, the noise level of Noise Width around it",
     .storage = "the panel, read at Start (BatchPickOptions::baselineOption)",
     .control = {kBatch, BATCH, BATCH_FINDPEAKSIG}},
    {.name = "Batch: Find Peaks", .type = Switch, .defaultValue = 1, .minValue = 0, .maxValue = 1,
     .meaning = "pick each file's peaks and write its peak list",
     .storage = "the panel, read at Start",
     .control = {kBatch, BATCH, BATCH_FINDPEAKS}},
    {.name = "Batch: Silent", .type = Switch, .defaultValue = 0, .minValue = 0, .maxValue = 1,
     .meaning = "quiet mode: the main window is hidden and a small progress panel shown",
     .storage = "the panel, read at Start (gBatchQuiet while the run is quiet)",
     .control = {kBatch, BATCH, BATCH_SILENT}},
    {.name = "Batch: Auto Calibrate", .type = Switch, .defaultValue = 0, .minValue = 0, .maxValue = 1,
     .meaning = "calibrate each file against a reference-mass list and write the summary tables",
     .storage = "the panel, read at Start",
     .control = {kBatch, BATCH, BATCH_AUTOCAL}},

    // ------------------------------------------------------------ Batch QFD File Processing (BATCHQFD)
    {.name = "Batch QFD: Start search from m/z", .type = Double, .defaultValue = kBatchSearchFrom,
     .meaning = "low m/z of each file's peak search", .storage = "the panel, read at Start",
     .control = {kBatch, BATCHQFD, BATCHQFD_FPSTART}},
    {.name = "Batch QFD: End search at m/z", .type = Double, .defaultValue = kBatchSearchTo,
     .meaning = "high m/z of each file's peak search", .storage = "the panel, read at Start",
     .control = {kBatch, BATCHQFD, BATCHQFD_FPEND}},
    {.name = "Batch QFD: Minimum Peak Width", .type = Int, .defaultValue = kDefaultPeakMinWidth,
     .meaning = "data points a candidate must span", .storage = "the panel, read at Start",
     .control = {kBatch, BATCHQFD, BATCHQFD_FPMINWIDTH}},
    {.name = "Batch QFD: Threshold (%)", .type = Double, .defaultValue = kDefaultBatchPeakThreshold,
     .meaning = "peak threshold, relative or absolute as the switch says", .storage = "the panel, read per file",
     .control = {kBatch, BATCHQFD, BATCHQFD_FPTHRESD}},
    {.name = "Batch QFD: Decimal places", .type = Int, .defaultValue = 5,
     .minValue = 0, .maxValue = kMaxBatchDecimals, .outOfRange = OutOfRange::Clamp,
     .meaning = "decimals of the m/z column of the plain peak lists", .storage = "the panel, read at Start",
     .control = {kBatch, BATCHQFD, BATCHQFD_PRECISION}},
    {.name = "Batch QFD: Noise Threshold (%)", .type = Double, .defaultValue = kDefaultBatchNoiseThreshold,
     .meaning = "threshold a candidate's rise must reach", .storage = "the panel, read per file",
     .control = {kBatch, BATCHQFD, BATCHQFD_FPNOISETHRESD}},
    {.name = "Batch QFD: Relative / Absolute", .type = Switch, .defaultValue = kDefaultBatchRelative, .minValue = 0, .maxValue = 1,
     .meaning = "1: the thresholds are relative to each window's maximum", .storage = "the panel, read at Start",
     .control = {kBatch, BATCHQFD, BATCHQFD_FPRELATIVE}},
    {.name = "Batch QFD: Number of Include Notches", .type = Int, .defaultValue = 0,
     .minValue = 0, .maxValue = kMaxNotches, .outOfRange = OutOfRange::Clamp,
     .meaning = "rows of the include table", .storage = "the panel (row count of BATCHQFD_INC_TABLE)",
     .control = {kBatch, BATCHQFD, BATCHQFD_INC_NOTCHNUM}},
    {.name = "Batch QFD: Number of Exclude Notches", .type = Int, .defaultValue = 0,
     .minValue = 0, .maxValue = kMaxNotches, .outOfRange = OutOfRange::Clamp,
     .meaning = "rows of the exclude table", .storage = "the panel (row count of BATCHQFD_EXC_TABLE)",
     .control = {kBatch, BATCHQFD, BATCHQFD_EXC_NOTCHNUM}},
    {.name = "Batch QFD: Include Frequency", .type = Switch, .defaultValue = 0, .minValue = 0, .maxValue = 1,
     .meaning = "kept with the panel; the QFD run does not read it", .storage = "the panel",
     .control = {kBatch, BATCHQFD, BATCHQFD_FREQ}},
    {.name = "Batch QFD: Include Noise", .type = Switch, .defaultValue = 0, .minValue = 0, .maxValue = 1,
     .meaning = "kept with the panel; the QFD run does not read it", .storage = "the panel",
     .control = {kBatch, BATCHQFD, BATCHQFD_NOISE}},
    {.name = "Batch QFD: Include Stats", .type = Switch, .defaultValue = 0, .minValue = 0, .maxValue = 1,
     .meaning = "kept with the panel; the QFD run does not read it", .storage = "the panel",
     .control = {kBatch, BATCHQFD, BATCHQFD_STATS}},
    {.name = "Batch QFD: Include S/N", .type = Switch, .defaultValue = 0, .minValue = 0, .maxValue = 1,
     .meaning = "kept with the panel; the QFD run does not read it", .storage = "the panel",
     .control = {kBatch, BATCHQFD, BATCHQFD_SIGNOISE}},
    {.name = "Batch QFD: Find Max Peak", .type = Switch, .defaultValue = 0, .minValue = 0, .maxValue = 1,
     .meaning = "kept with the panel; the QFD run does not read it", .storage = "the panel",
     .control = {kBatch, BATCHQFD, BATCHQFD_MAX}},
    {.name = "Batch QFD: Use Include Regions", .type = Switch, .defaultValue = 0, .minValue = 0, .maxValue = 1,
     .meaning = "search only the include windows", .storage = "the panel, read per file",
     .control = {kBatch, BATCHQFD, BATCHQFD_USEINCLUDE}},
    {.name = "Batch QFD: Use Exclude Regions", .type = Switch, .defaultValue = 0, .minValue = 0, .maxValue = 1,
     .meaning = "leave the exclude windows out of the search", .storage = "the panel, read per file",
     .control = {kBatch, BATCHQFD, BATCHQFD_USEEXCLUDE}},
    {.name = "Batch QFD: Recalibrate", .type = Switch, .defaultValue = 0, .minValue = 0, .maxValue = 1,
     .meaning = "apply the terms A and B to each file before picking", .storage = "the panel, read at Start",
     .control = {kBatch, BATCHQFD, BATCHQFD_RECAL}},
    {.name = "Batch QFD: A", .type = Double, .defaultValue = 0.0,
     .meaning = "calibration term A for Recalibrate", .storage = "the panel, read at Start",
     .control = {kBatch, BATCHQFD, BATCHQFD_NUMERIC}},
    {.name = "Batch QFD: B", .type = Double, .defaultValue = 0.0,
     .meaning = "calibration term B for Recalibrate", .storage = "the panel, read at Start",
     .control = {kBatch, BATCHQFD, BATCHQFD_NUMERIC_2}},
    {.name = "Batch QFD: THRASH Data", .type = Switch, .defaultValue = 0, .minValue = 0, .maxValue = 1,
     .meaning = "kept with the panel; its callback dims the peak controls; the QFD run does not read it",
     .storage = "the panel",
     .control = {kBatch, BATCHQFD, BATCHQFD_THRASH}},
    {.name = "Batch QFD: Find Peaks", .type = Switch, .defaultValue = 1, .minValue = 0, .maxValue = 1,
     .meaning = "pick each file's peaks and write its peak list", .storage = "the panel, read at Start",
     .control = {kBatch, BATCHQFD, BATCHQFD_FINDPEAKS}},
    {.name = "Batch QFD: Silent", .type = Switch, .defaultValue = 0, .minValue = 0, .maxValue = 1,
     .meaning = "quiet mode", .storage = "the panel, read at Start (gBatchQuiet while the run is quiet)",
     .control = {kBatch, BATCHQFD, BATCHQFD_SILENT}},
    {.name = "Batch QFD: Auto Calibrate", .type = Switch, .defaultValue = 0, .minValue = 0, .maxValue = 1,
     .meaning = "calibrate each file against a reference-mass list and write the summary tables",
     .storage = "the panel, read at Start",
     .control = {kBatch, BATCHQFD, BATCHQFD_AUTOCAL}},

    // ------------------------------------------------------------ deconvolution (deconv.uir)
    {.name = "Deconvolute Options: S/N Threshold", .type = Choice, .defaultValue = kDefaultSignificanceMultiple,
     .choices = kSignificanceChoices,
     .meaning = "local standard deviations a candidate must stand above the local mean (DeconvOptions::significanceMultiple)",
     .storage = "the panel (kDefaultSignificanceMultiple until it is first shown)",
     .control = {kDeconv, OPTIONS, OPTIONS_THRESHOLD}},
    {.name = "Transform Options: Upper Mass Limit (kDa)", .type = Double, .defaultValue = kDefaultUpperMassLimitKDa,
     .minValue = 0.0, .maxValue = 1000.0, .outOfRange = OutOfRange::Clamp,
     .meaning = "Poorly Resolved scores charges up to this mass / m/z + 1 (DeconvOptions::upperMassLimitKDa)",
     .storage = "the panel",
     .control = {kDeconv, TRANSFORM, TRANSFORM_MAXMASS}},
    {.name = "Transform Options: Mass Accuracy (ppm)", .type = Double, .defaultValue = kDefaultMassAccuracyPpm,
     .minValue = 0.0, .maxValue = 1000.0, .outOfRange = OutOfRange::Clamp,
     .meaning = "width of the height look-up around an expected charge state, ppm of its m/z (DeconvOptions::massAccuracyPpm)",
     .storage = "the panel",
     .control = {kDeconv, TRANSFORM, TRANSFORM_ACCURACY}},
    {.name = "Spectrum Properties: Mixture", .type = Switch, .defaultValue = kDefaultMixtureOn,
     .minValue = 0, .maxValue = 1,
     .meaning = "1: the isotope pattern gets a second, shifted copy weighted by 1/Mixture Ratio",
     .storage = "the panel (IsotopeModelOptions::mixtureOn)",
     .control = {kDeconv, VIEWPROPS, VIEWPROPS_MIXTURE}},
    {.name = "Spectrum Properties: Molecule Type", .type = Choice, .defaultValue = kDefaultMoleculeType,
     .choices = kMoleculeChoices,
     .meaning = "isotope model: the averagine table, or the binomial RNA or DNA model",
     .storage = "the panel (IsotopeModelOptions)",
     .control = {kDeconv, VIEWPROPS, VIEWPROPS_MOLECULE}},
    {.name = "Spectrum Properties: Maximum Charge", .type = Int, .defaultValue = kDefaultMaxCharge,
     .minValue = 1, .maxValue = 100, .outOfRange = OutOfRange::Clamp,
     .meaning = "highest charge the charge estimate and the cluster fit try",
     .storage = "the panel (IsotopeModelOptions)",
     .control = {kDeconv, VIEWPROPS, VIEWPROPS_MAXCHARGE}},
    {.name = "Spectrum Properties: Mixture Shift", .type = Int, .defaultValue = kDefaultMixtureShift,
     .minValue = 0, .maxValue = 99, .outOfRange = OutOfRange::Clamp,
     .meaning = "isotope positions by which the mixture's second copy is shifted",
     .storage = "the panel (IsotopeModelOptions)",
     .control = {kDeconv, VIEWPROPS, VIEWPROPS_SHIFT}},
    {.name = "Spectrum Properties: Mixture Ratio", .type = Double, .defaultValue = kDefaultMixtureRatio,
     .minValue = 0.01, .maxValue = 1000.0, .outOfRange = OutOfRange::Clamp,
     .meaning = "the second copy is weighted by 1/ratio",
     .storage = "the panel (IsotopeModelOptions)",
     .control = {kDeconv, VIEWPROPS, VIEWPROPS_RATIO}},
    {.name = "Spectrum Properties: Mixture Offset", .type = Double, .defaultValue = kDefaultMixtureOffset,
     .minValue = 1.0, .maxValue = 100.0, .outOfRange = OutOfRange::Clamp,
     .meaning = "mass offset of the mixture's second copy",
     .storage = "the panel (IsotopeModelOptions)",
     .control = {kDeconv, VIEWPROPS, VIEWPROPS_OFFSET}},
    {.name = "Sequence: Fragmentation", .type = Choice, .defaultValue = 1, .choices = kFragmentationChoices,
     .meaning = "the ion series or digest whose fragments the THRASH list is matched against",
     .storage = "the panel",
     .control = {kDeconv, VIEWTHRASHSEQ, VIEWTHRASHSEQ_TYPE}},
    {.name = "Sequence: Tolerance", .type = Double, .defaultValue = 10.0, .minValue = 1e-6, .maxValue = 1000.0,
     .outOfRange = OutOfRange::Clamp,
     .meaning = "largest mass difference of a match, in the unit beside it",
     .storage = "the panel",
     .control = {kDeconv, VIEWTHRASHSEQ, VIEWTHRASHSEQ_TOLERANCE}},
    {.name = "Sequence: Unit", .type = Choice, .defaultValue = 1e-6, .choices = kToleranceUnitChoices,
     .meaning = "unit of the tolerance: Da, ppm or mDa (the factor to Da)",
     .storage = "the panel",
     .control = {kDeconv, VIEWTHRASHSEQ, VIEWTHRASHSEQ_UNIT}},
    {.name = "Sequence: Phosphorylation", .type = Switch, .defaultValue = 0, .minValue = 0, .maxValue = 1,
     .meaning = "fragments may carry a phosphate", .storage = "the panel",
     .control = {kDeconv, VIEWTHRASHSEQ, VIEWTHRASHSEQ_PHOSPHO}},
    {.name = "Sequence: C-terminal Amide", .type = Switch, .defaultValue = 0, .minValue = 0, .maxValue = 1,
     .meaning = "the C terminus is an amide (one of Amide and Acid)", .storage = "the panel",
     .control = {kDeconv, VIEWTHRASHSEQ, VIEWTHRASHSEQ_CAMIDE}},
    {.name = "Sequence: N-terminal Standard", .type = Switch, .defaultValue = 1, .minValue = 0, .maxValue = 1,
     .meaning = "the N terminus is the standard one (one of Standard, Acetylated and Free)", .storage = "the panel",
     .control = {kDeconv, VIEWTHRASHSEQ, VIEWTHRASHSEQ_NDEFAULT}},
    {.name = "Sequence: N-terminal Acetylated", .type = Switch, .defaultValue = 0, .minValue = 0, .maxValue = 1,
     .meaning = "the N terminus is acetylated", .storage = "the panel",
     .control = {kDeconv, VIEWTHRASHSEQ, VIEWTHRASHSEQ_NACETYL}},
    {.name = "Sequence: N-terminal Free", .type = Switch, .defaultValue = 0, .minValue = 0, .maxValue = 1,
     .meaning = "the N terminus is free", .storage = "the panel",
     .control = {kDeconv, VIEWTHRASHSEQ, VIEWTHRASHSEQ_NFREE}},
    {.name = "Sequence: C-terminal Acid", .type = Switch, .defaultValue = 1, .minValue = 0, .maxValue = 1,
     .meaning = "the C terminus is an acid", .storage = "the panel",
     .control = {kDeconv, VIEWTHRASHSEQ, VIEWTHRASHSEQ_CACID}},
    {.name = "Match Range: Lowest charge", .type = Int, .defaultValue = 1, .minValue = 1, .maxValue = 100,
     .outOfRange = OutOfRange::Clamp,
     .meaning = "lowest charge the match over the chosen range tries", .storage = "the panel",
     .control = {kDeconv, WMATCHRANGE, WMATCHRANGE_LOWCHARGE}},
    {.name = "Match Range: Highest charge", .type = Int, .defaultValue = kDefaultMaxCharge, .minValue = 1,
     .maxValue = 100, .outOfRange = OutOfRange::Clamp,
     .meaning = "highest charge the match over the chosen range tries", .storage = "the panel",
     .control = {kDeconv, WMATCHRANGE, WMATCHRANGE_HIGHCHARGE}},

    // ------------------------------------------------------------ Formula Calculator (MOLECAL)
    countLimit("Formula Calculator: C Min#", kMinMeaning, kPanelOnly, kCalculator, MOLECAL, MOLECAL_C_MIN, kSeriesCalculatorStart.carbon.min),
    countLimit("Formula Calculator: C Max#", kMaxMeaning, kLimits1, kCalculator, MOLECAL, MOLECAL_C_MAX, kSeriesCalculatorStart.carbon.max),
    calculatorValue("Formula Calculator: C Valence", Int, 4, kValenceShown, kCalculator, MOLECAL, MOLECAL_C_VALENCE),
    countLimit("Formula Calculator: H Min#", kMinMeaning, kPanelOnly, kCalculator, MOLECAL, MOLECAL_H_MIN, kSeriesCalculatorStart.hydrogen.min),
    countLimit("Formula Calculator: H Max#", kMaxMeaning, kLimits1, kCalculator, MOLECAL, MOLECAL_H_MAX, kSeriesCalculatorStart.hydrogen.max),
    calculatorValue("Formula Calculator: H Valence", Int, 1, kValenceShown, kCalculator, MOLECAL, MOLECAL_H_VALENCE),
    countLimit("Formula Calculator: N Min#", kMinMeaning, kPanelOnly, kCalculator, MOLECAL, MOLECAL_N_MIN, kSeriesCalculatorStart.nitrogen.min),
    countLimit("Formula Calculator: N Max#", kMaxMeaning, kLimits1, kCalculator, MOLECAL, MOLECAL_N_MAX, kSeriesCalculatorStart.nitrogen.max),
    calculatorValue("Formula Calculator: N Valence", Int, 3, kValenceShown, kCalculator, MOLECAL, MOLECAL_N_VALENCE),
    countLimit("Formula Calculator: O Min#", kMinMeaning, kPanelOnly, kCalculator, MOLECAL, MOLECAL_O_MIN, kSeriesCalculatorStart.oxygen.min),
    countLimit("Formula Calculator: O Max#", kMaxMeaning, kLimits1, kCalculator, MOLECAL, MOLECAL_O_MAX, kSeriesCalculatorStart.oxygen.max),
    calculatorValue("Formula Calculator: O Valence", Int, 2, kValenceShown, kCalculator, MOLECAL, MOLECAL_O_VALENCE),
    countLimit("Formula Calculator: S Min#", kMinMeaning, kPanelOnly, kCalculator, MOLECAL, MOLECAL_S_MIN, kSeriesCalculatorStart.sulfur.min),
    countLimit("Formula Calculator: S Max#", kMaxMeaning, kLimits1, kCalculator, MOLECAL, MOLECAL_S_MAX, kSeriesCalculatorStart.sulfur.max),
    calculatorValue("Formula Calculator: S Valence", Int, 2, kValenceShown, kCalculator, MOLECAL, MOLECAL_S_VALENCE),
    countLimit("Formula Calculator: P Min#", kMinMeaning, kPanelOnly, kCalculator, MOLECAL, MOLECAL_P_MIN, kSeriesCalculatorStart.phosphorus.min),
    countLimit("Formula Calculator: P Max#", kMaxMeaning, kLimits1, kCalculator, MOLECAL, MOLECAL_P_MAX, kSeriesCalculatorStart.phosphorus.max),
    calculatorValue("Formula Calculator: P Valence", Int, 3, kValenceShown, kCalculator, MOLECAL, MOLECAL_P_VALENCE),
    calculatorText("Formula Calculator: user element 1", kSeriesCalculatorStart.user[0].symbol, kUserSymbol, kCalculator, MOLECAL, MOLECAL_USER_TEXT_1),
    calculatorValue("Formula Calculator: user element 1 Exact Mass", Double, kSeriesCalculatorStart.user[0].mass, kUserMass, kCalculator, MOLECAL, MOLECAL_USER_MASS_1),
    countLimit("Formula Calculator: user element 1 Min#", kMinMeaning, kPanelOnly, kCalculator, MOLECAL, MOLECAL_USER_MIN_1, kSeriesCalculatorStart.user[0].min),
    countLimit("Formula Calculator: user element 1 Max#", kMaxMeaning, kLimits1, kCalculator, MOLECAL, MOLECAL_USER_MAX_1, kSeriesCalculatorStart.user[0].max),
    calculatorValue("Formula Calculator: user element 1 Valence", Int, kSeriesCalculatorStart.user[0].valence, kUserValence, kCalculator, MOLECAL, MOLECAL_USER1_VALENCE),
    calculatorValue("Formula Calculator: user element 1 Isotope", Switch, kSeriesCalculatorStart.user[0].isotope, kCalcIsotope, kCalculator, MOLECAL, MOLECAL_ISOTOPE_1),
    calculatorText("Formula Calculator: user element 2", kSeriesCalculatorStart.user[1].symbol, kUserSymbol, kCalculator, MOLECAL, MOLECAL_USER_TEXT_2),
    calculatorValue("Formula Calculator: user element 2 Exact Mass", Double, kSeriesCalculatorStart.user[1].mass, kUserMass, kCalculator, MOLECAL, MOLECAL_USER_MASS_2),
    countLimit("Formula Calculator: user element 2 Min#", kMinMeaning, kPanelOnly, kCalculator, MOLECAL, MOLECAL_USER_MIN_2, kSeriesCalculatorStart.user[1].min),
    countLimit("Formula Calculator: user element 2 Max#", kMaxMeaning, kLimits1, kCalculator, MOLECAL, MOLECAL_USER_MAX_2, kSeriesCalculatorStart.user[1].max),
    calculatorValue("Formula Calculator: user element 2 Valence", Int, kSeriesCalculatorStart.user[1].valence, kUserValence, kCalculator, MOLECAL, MOLECAL_USER2_VALENCE),
    calculatorValue("Formula Calculator: user element 2 Isotope", Switch, kSeriesCalculatorStart.user[1].isotope, kCalcIsotope, kCalculator, MOLECAL, MOLECAL_ISOTOPE_2),
    calculatorText("Formula Calculator: user element 3", kSeriesCalculatorStart.user[2].symbol, kUserSymbol, kCalculator, MOLECAL, MOLECAL_USER_TEXT_3),
    calculatorValue("Formula Calculator: user element 3 Exact Mass", Double, kSeriesCalculatorStart.user[2].mass, kUserMass, kCalculator, MOLECAL, MOLECAL_USER_MASS_3),
    countLimit("Formula Calculator: user element 3 Min#", kMinMeaning, kPanelOnly, kCalculator, MOLECAL, MOLECAL_USER_MIN_3, kSeriesCalculatorStart.user[2].min),
    countLimit("Formula Calculator: user element 3 Max#", kMaxMeaning, kLimits1, kCalculator, MOLECAL, MOLECAL_USER_MAX_3, kSeriesCalculatorStart.user[2].max),
    calculatorValue("Formula Calculator: user element 3 Valence", Int, kSeriesCalculatorStart.user[2].valence, kUserValence, kCalculator, MOLECAL, MOLECAL_USER3_VALENCE),
    calculatorValue("Formula Calculator: user element 3 Isotope", Switch, kSeriesCalculatorStart.user[2].isotope, kCalcIsotope, kCalculator, MOLECAL, MOLECAL_ISOTOPE_3),
    calculatorText("Formula Calculator: user element 4", kSeriesCalculatorStart.user[3].symbol, kUserSymbol, kCalculator, MOLECAL, MOLECAL_USER_TEXT_4),
    calculatorValue("Formula Calculator: user element 4 Exact Mass", Double, kSeriesCalculatorStart.user[3].mass, kUserMass, kCalculator, MOLECAL, MOLECAL_USER_MASS_4),
    countLimit("Formula Calculator: user element 4 Min#", kMinMeaning, kPanelOnly, kCalculator, MOLECAL, MOLECAL_USER_MIN_4, kSeriesCalculatorStart.user[3].min),
    countLimit("Formula Calculator: user element 4 Max#", kMaxMeaning, kLimits1, kCalculator, MOLECAL, MOLECAL_USER_MAX_4, kSeriesCalculatorStart.user[3].max),
    calculatorValue("Formula Calculator: user element 4 Valence", Int, kSeriesCalculatorStart.user[3].valence, kUserValence, kCalculator, MOLECAL, MOLECAL_USER4_VALENCE),
    calculatorValue("Formula Calculator: user element 4 Isotope", Switch, kSeriesCalculatorStart.user[3].isotope, kCalcIsotope, kCalculator, MOLECAL, MOLECAL_ISOTOPE_4),
    calculatorText("Formula Calculator: user element 5", kSeriesCalculatorStart.user[4].symbol, kUserSymbol, kCalculator, MOLECAL, MOLECAL_USER_TEXT_5),
    calculatorValue("Formula Calculator: user element 5 Exact Mass", Double, kSeriesCalculatorStart.user[4].mass, kUserMass, kCalculator, MOLECAL, MOLECAL_USER_MASS_5),
    countLimit("Formula Calculator: user element 5 Min#", kMinMeaning, kPanelOnly, kCalculator, MOLECAL, MOLECAL_USER_MIN_5, kSeriesCalculatorStart.user[4].min),
    countLimit("Formula Calculator: user element 5 Max#", kMaxMeaning, kLimits1, kCalculator, MOLECAL, MOLECAL_USER_MAX_5, kSeriesCalculatorStart.user[4].max),
    calculatorValue("Formula Calculator: user element 5 Valence", Int, kSeriesCalculatorStart.user[4].valence, kUserValence, kCalculator, MOLECAL, MOLECAL_USER5_VALENCE),
    calculatorValue("Formula Calculator: user element 5 Isotope", Switch, kSeriesCalculatorStart.user[4].isotope, kCalcIsotope, kCalculator, MOLECAL, MOLECAL_ISOTOPE_5),
    calculatorText("Formula Calculator: user element 6", kSeriesCalculatorStart.user[5].symbol, kUserSymbol, kCalculator, MOLECAL, MOLECAL_USER_TEXT_6),
    calculatorValue("Formula Calculator: user element 6 Exact Mass", Double, kSeriesCalculatorStart.user[5].mass, kUserMass, kCalculator, MOLECAL, MOLECAL_USER_MASS_6),
    countLimit("Formula Calculator: user element 6 Min#", kMinMeaning, kPanelOnly, kCalculator, MOLECAL, MOLECAL_USER_MIN_6, kSeriesCalculatorStart.user[5].min),
    countLimit("Formula Calculator: user element 6 Max#", kMaxMeaning, kLimits1, kCalculator, MOLECAL, MOLECAL_USER_MAX_6, kSeriesCalculatorStart.user[5].max),
    calculatorValue("Formula Calculator: user element 6 Valence", Int, kSeriesCalculatorStart.user[5].valence, kUserValence, kCalculator, MOLECAL, MOLECAL_USER6_VALENCE),
    calculatorValue("Formula Calculator: user element 6 Isotope", Switch, kSeriesCalculatorStart.user[5].isotope, kCalcIsotope, kCalculator, MOLECAL, MOLECAL_ISOTOPE_6),
    // ------------------------------------------------------------ Molecular Formula Calculator (MOLECALUNO)
    countLimit("Single Formula Calculator: C Min#", kMinMeaning, kPanelOnly, kSingleCalculator, MOLECALUNO, MOLECALUNO_C_MIN, kSinglePeakCalculatorStart.carbon.min),
    countLimit("Single Formula Calculator: C Max#", kMaxMeaning, kLimits2, kSingleCalculator, MOLECALUNO, MOLECALUNO_C_MAX, kSinglePeakCalculatorStart.carbon.max),
    calculatorValue("Single Formula Calculator: C Valence", Int, 4, kValenceShown, kSingleCalculator, MOLECALUNO, MOLECALUNO_C_VALENCE),
    countLimit("Single Formula Calculator: H Min#", kMinMeaning, kPanelOnly, kSingleCalculator, MOLECALUNO, MOLECALUNO_H_MIN, kSinglePeakCalculatorStart.hydrogen.min),
    countLimit("Single Formula Calculator: H Max#", kMaxMeaning, kLimits2, kSingleCalculator, MOLECALUNO, MOLECALUNO_H_MAX, kSinglePeakCalculatorStart.hydrogen.max),
    calculatorValue("Single Formula Calculator: H Valence", Int, 1, kValenceShown, kSingleCalculator, MOLECALUNO, MOLECALUNO_H_VALENCE),
    countLimit("Single Formula Calculator: N Min#", kMinMeaning, kPanelOnly, kSingleCalculator, MOLECALUNO, MOLECALUNO_N_MIN, kSinglePeakCalculatorStart.nitrogen.min),
    countLimit("Single Formula Calculator: N Max#", kMaxMeaning, kLimits2, kSingleCalculator, MOLECALUNO, MOLECALUNO_N_MAX, kSinglePeakCalculatorStart.nitrogen.max),
    calculatorValue("Single Formula Calculator: N Valence", Int, 3, kValenceShown, kSingleCalculator, MOLECALUNO, MOLECALUNO_N_VALENCE),
    countLimit("Single Formula Calculator: O Min#", kMinMeaning, kPanelOnly, kSingleCalculator, MOLECALUNO, MOLECALUNO_O_MIN, kSinglePeakCalculatorStart.oxygen.min),
    countLimit("Single Formula Calculator: O Max#", kMaxMeaning, kLimits2, kSingleCalculator, MOLECALUNO, MOLECALUNO_O_MAX, kSinglePeakCalculatorStart.oxygen.max),
    calculatorValue("Single Formula Calculator: O Valence", Int, 2, kValenceShown, kSingleCalculator, MOLECALUNO, MOLECALUNO_O_VALENCE),
    countLimit("Single Formula Calculator: S Min#", kMinMeaning, kPanelOnly, kSingleCalculator, MOLECALUNO, MOLECALUNO_S_MIN, kSinglePeakCalculatorStart.sulfur.min),
    countLimit("Single Formula Calculator: S Max#", kMaxMeaning, kLimits2, kSingleCalculator, MOLECALUNO, MOLECALUNO_S_MAX, kSinglePeakCalculatorStart.sulfur.max),
    calculatorValue("Single Formula Calculator: S Valence", Int, 2, kValenceShown, kSingleCalculator, MOLECALUNO, MOLECALUNO_S_VALENCE),
    countLimit("Single Formula Calculator: P Min#", kMinMeaning, kPanelOnly, kSingleCalculator, MOLECALUNO, MOLECALUNO_P_MIN, kSinglePeakCalculatorStart.phosphorus.min),
    countLimit("Single Formula Calculator: P Max#", kMaxMeaning, kLimits2, kSingleCalculator, MOLECALUNO, MOLECALUNO_P_MAX, kSinglePeakCalculatorStart.phosphorus.max),
    calculatorValue("Single Formula Calculator: P Valence", Int, 3, kValenceShown, kSingleCalculator, MOLECALUNO, MOLECALUNO_P_VALENCE),
    calculatorText("Single Formula Calculator: user element 1", kSinglePeakCalculatorStart.user[0].symbol, kUserSymbol, kSingleCalculator, MOLECALUNO, MOLECALUNO_USER_TEXT_1),
    calculatorValue("Single Formula Calculator: user element 1 Exact Mass", Double, kSinglePeakCalculatorStart.user[0].mass, kUserMass, kSingleCalculator, MOLECALUNO, MOLECALUNO_USER_MASS_1),
    countLimit("Single Formula Calculator: user element 1 Min#", kMinMeaning, kPanelOnly, kSingleCalculator, MOLECALUNO, MOLECALUNO_USER_MIN_1, kSinglePeakCalculatorStart.user[0].min),
    countLimit("Single Formula Calculator: user element 1 Max#", kMaxMeaning, kLimits2, kSingleCalculator, MOLECALUNO, MOLECALUNO_USER_MAX_1, kSinglePeakCalculatorStart.user[0].max),
    calculatorValue("Single Formula Calculator: user element 1 Valence", Int, kSinglePeakCalculatorStart.user[0].valence, kUserValence, kSingleCalculator, MOLECALUNO, MOLECALUNO_USER1_VALENCE),
    calculatorValue("Single Formula Calculator: user element 1 Isotope", Switch, kSinglePeakCalculatorStart.user[0].isotope, kSingleIsotope, kSingleCalculator, MOLECALUNO, MOLECALUNO_ISOTOPE_1),
    calculatorText("Single Formula Calculator: user element 2", kSinglePeakCalculatorStart.user[1].symbol, kUserSymbol, kSingleCalculator, MOLECALUNO, MOLECALUNO_USER_TEXT_2),
    calculatorValue("Single Formula Calculator: user element 2 Exact Mass", Double, kSinglePeakCalculatorStart.user[1].mass, kUserMass, kSingleCalculator, MOLECALUNO, MOLECALUNO_USER_MASS_2),
    countLimit("Single Formula Calculator: user element 2 Min#", kMinMeaning, kPanelOnly, kSingleCalculator, MOLECALUNO, MOLECALUNO_USER_MIN_2, kSinglePeakCalculatorStart.user[1].min),
    countLimit("Single Formula Calculator: user element 2 Max#", kMaxMeaning, kLimits2, kSingleCalculator, MOLECALUNO, MOLECALUNO_USER_MAX_2, kSinglePeakCalculatorStart.user[1].max),
    calculatorValue("Single Formula Calculator: user element 2 Valence", Int, kSinglePeakCalculatorStart.user[1].valence, kUserValence, kSingleCalculator, MOLECALUNO, MOLECALUNO_USER2_VALENCE),
    calculatorValue("Single Formula Calculator: user element 2 Isotope", Switch, kSinglePeakCalculatorStart.user[1].isotope, kSingleIsotope, kSingleCalculator, MOLECALUNO, MOLECALUNO_ISOTOPE_2),
    calculatorText("Single Formula Calculator: user element 3", kSinglePeakCalculatorStart.user[2].symbol, kUserSymbol, kSingleCalculator, MOLECALUNO, MOLECALUNO_USER_TEXT_3),
    calculatorValue("Single Formula Calculator: user element 3 Exact Mass", Double, kSinglePeakCalculatorStart.user[2].mass, kUserMass, kSingleCalculator, MOLECALUNO, MOLECALUNO_USER_MASS_3),
    countLimit("Single Formula Calculator: user element 3 Min#", kMinMeaning, kPanelOnly, kSingleCalculator, MOLECALUNO, MOLECALUNO_USER_MIN_3, kSinglePeakCalculatorStart.user[2].min),
    countLimit("Single Formula Calculator: user element 3 Max#", kMaxMeaning, kLimits2, kSingleCalculator, MOLECALUNO, MOLECALUNO_USER_MAX_3, kSinglePeakCalculatorStart.user[2].max),
    calculatorValue("Single Formula Calculator: user element 3 Valence", Int, kSinglePeakCalculatorStart.user[2].valence, kUserValence, kSingleCalculator, MOLECALUNO, MOLECALUNO_USER3_VALENCE),
    calculatorValue("Single Formula Calculator: user element 3 Isotope", Switch, kSinglePeakCalculatorStart.user[2].isotope, kSingleIsotope, kSingleCalculator, MOLECALUNO, MOLECALUNO_ISOTOPE_3),
    calculatorText("Single Formula Calculator: user element 4", kSinglePeakCalculatorStart.user[3].symbol, kUserSymbol, kSingleCalculator, MOLECALUNO, MOLECALUNO_USER_TEXT_4),
    calculatorValue("Single Formula Calculator: user element 4 Exact Mass", Double, kSinglePeakCalculatorStart.user[3].mass, kUserMass, kSingleCalculator, MOLECALUNO, MOLECALUNO_USER_MASS_4),
    countLimit("Single Formula Calculator: user element 4 Min#", kMinMeaning, kPanelOnly, kSingleCalculator, MOLECALUNO, MOLECALUNO_USER_MIN_4, kSinglePeakCalculatorStart.user[3].min),
    countLimit("Single Formula Calculator: user element 4 Max#", kMaxMeaning, kLimits2, kSingleCalculator, MOLECALUNO, MOLECALUNO_USER_MAX_4, kSinglePeakCalculatorStart.user[3].max),
    calculatorValue("Single Formula Calculator: user element 4 Valence", Int, kSinglePeakCalculatorStart.user[3].valence, kUserValence, kSingleCalculator, MOLECALUNO, MOLECALUNO_USER4_VALENCE),
    calculatorValue("Single Formula Calculator: user element 4 Isotope", Switch, kSinglePeakCalculatorStart.user[3].isotope, kSingleIsotope, kSingleCalculator, MOLECALUNO, MOLECALUNO_ISOTOPE_4),
    calculatorText("Single Formula Calculator: user element 5", kSinglePeakCalculatorStart.user[4].symbol, kUserSymbol, kSingleCalculator, MOLECALUNO, MOLECALUNO_USER_TEXT_5),
    calculatorValue("Single Formula Calculator: user element 5 Exact Mass", Double, kSinglePeakCalculatorStart.user[4].mass, kUserMass, kSingleCalculator, MOLECALUNO, MOLECALUNO_USER_MASS_5),
    countLimit("Single Formula Calculator: user element 5 Min#", kMinMeaning, kPanelOnly, kSingleCalculator, MOLECALUNO, MOLECALUNO_USER_MIN_5, kSinglePeakCalculatorStart.user[4].min),
    countLimit("Single Formula Calculator: user element 5 Max#", kMaxMeaning, kLimits2, kSingleCalculator, MOLECALUNO, MOLECALUNO_USER_MAX_5, kSinglePeakCalculatorStart.user[4].max),
    calculatorValue("Single Formula Calculator: user element 5 Valence", Int, kSinglePeakCalculatorStart.user[4].valence, kUserValence, kSingleCalculator, MOLECALUNO, MOLECALUNO_USER5_VALENCE),
    calculatorValue("Single Formula Calculator: user element 5 Isotope", Switch, kSinglePeakCalculatorStart.user[4].isotope, kSingleIsotope, kSingleCalculator, MOLECALUNO, MOLECALUNO_ISOTOPE_5),
    calculatorText("Single Formula Calculator: user element 6", kSinglePeakCalculatorStart.user[5].symbol, kUserSymbol, kSingleCalculator, MOLECALUNO, MOLECALUNO_USER_TEXT_6),
    calculatorValue("Single Formula Calculator: user element 6 Exact Mass", Double, kSinglePeakCalculatorStart.user[5].mass, kUserMass, kSingleCalculator, MOLECALUNO, MOLECALUNO_USER_MASS_6),
    countLimit("Single Formula Calculator: user element 6 Min#", kMinMeaning, kPanelOnly, kSingleCalculator, MOLECALUNO, MOLECALUNO_USER_MIN_6, kSinglePeakCalculatorStart.user[5].min),
    countLimit("Single Formula Calculator: user element 6 Max#", kMaxMeaning, kLimits2, kSingleCalculator, MOLECALUNO, MOLECALUNO_USER_MAX_6, kSinglePeakCalculatorStart.user[5].max),
    calculatorValue("Single Formula Calculator: user element 6 Valence", Int, kSinglePeakCalculatorStart.user[5].valence, kUserValence, kSingleCalculator, MOLECALUNO, MOLECALUNO_USER6_VALENCE),
    calculatorValue("Single Formula Calculator: user element 6 Isotope", Switch, kSinglePeakCalculatorStart.user[5].isotope, kSingleIsotope, kSingleCalculator, MOLECALUNO, MOLECALUNO_ISOTOPE_6),
    // The search settings beside the rows; the preference set keeps Allow Radicals, Mass
    // Accuracy and the polarity with the maxima ("Save panel settings").
    calculatorValue("Formula Calculator: Max DBE", Int, kSeriesCalculatorStart.maxDbe, "upper DBE limit; the series assignment also raises gMaxDbe to it", kCalculator, MOLECAL, MOLECAL_DBE),
    calculatorValue("Formula Calculator: Max Iterations", Int, kSeriesCalculatorStart.maxIterations, "in-tolerance candidates after which a search stops", kCalculator, MOLECAL, MOLECAL_MAX_ITER),
    calculatorValue("Formula Calculator: Allow Radicals", Switch, kSeriesCalculatorStart.allowRadicals, "accept formulas of half-integer DBE", kCalculator, MOLECAL, MOLECAL_RADICALS),
    calculatorValue("Formula Calculator: Show All Combos", Switch, kSeriesCalculatorStart.showAll, "accept every in-tolerance candidate without the DBE rules", kCalculator, MOLECAL, MOLECAL_SHOW_ALL),
    calculatorValue("Formula Calculator: Only 1 isotope per structure", Switch, kSeriesCalculatorStart.onlyOneIsotope, "at most one user element with a non-zero count", kCalculator, MOLECAL, MOLECAL_MULTI_USR_ELEMENTS),
    calculatorValue("Formula Calculator: Isotope assigned top down only", Switch, kSeriesCalculatorStart.topDown, "user elements 1 and 2 are not searched but assigned afterwards from the isotope partners", kCalculator, MOLECAL, MOLECAL_TOPDOWN),
    calculatorValue("Formula Calculator: positive ions", Switch, kSeriesCalculatorStart.positive, "ion polarity positive (one of +, Neu, -)", kCalculator, MOLECAL, MOLECAL_POS),
    calculatorValue("Formula Calculator: neutral", Switch, 0, "neutral molecules (one of +, Neu, -)", kCalculator, MOLECAL, MOLECAL_NEU),
    calculatorValue("Formula Calculator: negative ions", Switch, kSeriesCalculatorStart.negative, "ion polarity negative (one of +, Neu, -)", kCalculator, MOLECAL, MOLECAL_NEG),
    calculatorValue("Formula Calculator: Mass Error Constant", Double, kSeriesCalculatorStart.massErrorConstant, "score weight of the ppm error (the lowest score wins)", kCalculator, MOLECAL, MOLECAL_A),
    calculatorValue("Formula Calculator: Hetero Constant", Double, kSeriesCalculatorStart.heteroConstant, "score weight of each heteroatom", kCalculator, MOLECAL, MOLECAL_B),
    calculatorValue("Formula Calculator: Isotope Constant", Double, kSeriesCalculatorStart.isotopeConstant, "score weight of each atom of user elements 1 and 2", kCalculator, MOLECAL, MOLECAL_C),
    calculatorValue("Formula Calculator: Mass Accuracy (ppm)", Double, kDefaultFormulaTolerancePpm, "mass error a formula may have, ppm (gFormulaTolerancePpm of a pass)", kCalculator, MOLECAL, MOLECAL_MASS_ACCURACY),
    calculatorValue("Formula Calculator: Assignment SN", Double, kDefaultAssignmentSn, "S/N a peak needs for the series assignment to take it", kCalculator, MOLECAL, MOLECAL_ASSIGN_SN),
    calculatorValue("Formula Calculator: Ignore Overlimit", Switch, 1, "no diagnostic when an assigned formula is over a limit", kCalculator, MOLECAL, MOLECAL_IGNOREOVERS),
    calculatorValue("Formula Calculator: Save panel settings", Switch, 1, "copy the maxima to the preference page before a calculation and on Exit", kCalculator, MOLECAL, MOLECAL_SAVEELEMENTS),
    calculatorValue("Single Formula Calculator: Max DBE", Int, kSinglePeakCalculatorStart.maxDbe, "upper DBE limit", kSingleCalculator, MOLECALUNO, MOLECALUNO_DBE),
    calculatorValue("Single Formula Calculator: Max Iterations", Int, kSinglePeakCalculatorStart.maxIterations, "in-tolerance candidates after which a search stops", kSingleCalculator, MOLECALUNO, MOLECALUNO_MAX_ITER),
    calculatorValue("Single Formula Calculator: Allow Radicals", Switch, kSinglePeakCalculatorStart.allowRadicals, "accept formulas of half-integer DBE", kSingleCalculator, MOLECALUNO, MOLECALUNO_RADICALS),
    calculatorValue("Single Formula Calculator: Show All Combos", Switch, kSinglePeakCalculatorStart.showAll, "accept every in-tolerance candidate", kSingleCalculator, MOLECALUNO, MOLECALUNO_SHOW_ALL),
    calculatorValue("Single Formula Calculator: Only 1 isotope per structure", Switch, kSinglePeakCalculatorStart.onlyOneIsotope, "at most one isotope-marked user element with a non-zero count", kSingleCalculator, MOLECALUNO, MOLECALUNO_MULTI_USR_ELEMENTS),
    calculatorValue("Single Formula Calculator: positive ions", Switch, kSinglePeakCalculatorStart.positive, "ion polarity positive (exactly one of +, Neu, -)", kSingleCalculator, MOLECALUNO, MOLECALUNO_POS),
    calculatorValue("Single Formula Calculator: neutral", Switch, 0, "neutral molecules", kSingleCalculator, MOLECALUNO, MOLECALUNO_NEU),
    calculatorValue("Single Formula Calculator: negative ions", Switch, kSinglePeakCalculatorStart.negative, "ion polarity negative", kSingleCalculator, MOLECALUNO, MOLECALUNO_NEG),
    calculatorValue("Single Formula Calculator: Mass Error Constant", Double, kSinglePeakCalculatorStart.massErrorConstant, "score weight of the ppm error", kSingleCalculator, MOLECALUNO, MOLECALUNO_A),
    calculatorValue("Single Formula Calculator: Hetero Constant", Double, kSinglePeakCalculatorStart.heteroConstant, "score weight of each heteroatom", kSingleCalculator, MOLECALUNO, MOLECALUNO_B),
    calculatorValue("Single Formula Calculator: Isotope Constant", Double, kSinglePeakCalculatorStart.isotopeConstant, "score weight of each isotope-marked atom of user elements 1 and 2", kSingleCalculator, MOLECALUNO, MOLECALUNO_C),
    calculatorValue("Single Formula Calculator: Mass Accuracy (ppm)", Double, kDefaultFormulaTolerancePpm, "tolerance of the search, ppm", kSingleCalculator, MOLECALUNO, MOLECALUNO_MASS_ACCURACY),
    calculatorValue("Single Formula Calculator: Sort", Switch, kDefaultCalculatorSort, "sort the result list by absolute ppm error", kSingleCalculator, MOLECALUNO, MOLECALUNO_SORT),
    calculatorValue("Single Formula Calculator: Save panel settings", Switch, 1, "copy the maxima to the preference page before a calculation and on Exit", kSingleCalculator, MOLECALUNO, MOLECALUNO_SAVEELEMENTS),
    calculatorValue("Single Formula Calculator: Ignore Overlimit", Switch, 1, "no diagnostic when an assigned formula is over a limit (while the series calculator is loaded, its box decides)", kSingleCalculator, MOLECALUNO, MOLECALUNO_IGNOREOVERS),
    calculatorValue("Single Formula Calculator: Hide updates", Switch, 0, "the update commands leave the other panels hidden", kSingleCalculator, MOLECALUNO, MOLECALUNO_HIDE),
    calculatorValue("Single Formula Calculator: Processed", Switch, 0, "read by the update commands: the peak was processed", kSingleCalculator, MOLECALUNO, MOLECALUNO_PROCESSED),
    calculatorValue("Single Formula Calculator: Processed Tabs", Switch, 0, "Leave Open or Close the processed tabs after an update", kSingleCalculator, MOLECALUNO, MOLECALUNO_PROCESS),
    calculatorValue("Single Formula Calculator: Quick", Switch, 0, "quick calibration mode: a calculation offers the recalibration", kSingleCalculator, MOLECALUNO, MOLECALUNO_QUICK),
    calculatorValue("Single Formula Calculator: Upper Mass for Recal", Double, kDefaultRecalUpperMass, "highest m/z of the series the quick recalibration uses", kSingleCalculator, MOLECALUNO, MOLECALUNO_UPMASS),
    calculatorValue("Single Formula Calculator: Cls", Switch, 0, "the quick calibration clears the calibration table first", kSingleCalculator, MOLECALUNO, MOLECALUNO_CLS),
    calculatorValue("Single Formula Calculator: Next", Switch, 0, "the quick calibration goes on with the next series", kSingleCalculator, MOLECALUNO, MOLECALUNO_FINDNEXT),

    // ------------------------------------------------------------ Phasing the Data (PHASE)
    phaseOption("Phasing: Subtract Background File", Switch, PipelineOptions{}.subtractBackground, "subtract the background transient over the excitation; checking it opens the background file", PHASE, PHASE_BASEFILE),
    phaseOption("Phasing: Zero DC Offset", Switch, PipelineOptions{}.removeDc, "subtract the mean of the data transient", PHASE, PHASE_BASELINE),
    {.name = "Phasing: Apodization", .type = Choice, .defaultValue = kHalfHann, .choices = kHalfApodizationChoices,
     .meaning = "falling half-window applied before the transform (kHalfApodizationRing)",
     .storage = "the panel, read by each phasing run", .control = {kPhase, PHASE, PHASE_APOD}},
    {.name = "Phasing: Process Control", .type = Choice, .defaultValue = kPipelineAbsorption, .choices = kPipelineChoices,
     .meaning = "transform of the pipeline: none, magnitude, absorption or complex division",
     .storage = "the panel, read by each phasing run", .control = {kPhase, PHASE, PHASE_PROCESS}},
    phaseOption("Phasing: Truncations", Int, kDefaultTruncateCount, "halvings of the transient; kept with the phased record", PHASE, PHASE_TRUNC),
    phaseOption("Phasing: Zerofills", Int, kDefaultZeroFillCount, "doublings of the point count with zeros after the window", PHASE, PHASE_FILLS),
    phaseOption("Phasing: Exclude Excite from Apod", Switch, PipelineOptions{}.excludeExcite, "the half-window leaves the excitation period untouched", PHASE, PHASE_ESWITCH),
    phaseOption("Phasing: Auto Zero Data File", Switch, PipelineOptions{}.autoZeroData, "zero the data transient up to the end of the excitation", PHASE, PHASE_AUTOZERO_DET),
    phaseOption("Phasing: Auto Zero Excite File", Switch, PipelineOptions{}.autoZeroExcite, "zero the companion transient from the end of the excitation on", PHASE, PHASE_AUTOZERO_EX),
    phaseOption("Phasing: Fix Inverted Data", Switch, 0, "read with the options; changes nothing", PHASE, PHASE_FIXDATA),
    phaseOption("Phasing: Analytical Solution Only", Switch, PipelineOptions{}.analyticalOnly, "take the analytical phase constant without the constant search", PHASE, PHASE_ANALYTICAL),
    phaseOption("Phasing: Correct Baseline Roll", Switch, PipelineOptions{}.rollCorrect, "fill the gap of the roll correction", PHASE, PHASE_ROLLCORRECT),
    phaseOption("Phasing: Zoom to Excite Conditions", Switch, PipelineOptions{}.zoomToExcitation, "the result window zooms to the excited band", PHASE, PHASE_PROCESSEXCITE),
    phaseOption("Phasing: Close Panel ?", Switch, PipelineOptions{}.closePanel, "the panel is not shown again at the end of a run", PHASE, PHASE_CLOSE),
    phaseOption("Phasing: Phase 3 Omega", Switch, PipelineOptions{}.thirdHarmonic, "phase at the third harmonic", PHASE, PHASE_3OMEGA),
    phaseOption("Phasing: Apodize Before Phasing", Switch, PipelineOptions{}.apodizeFirst, "apply the half-window and the zero fills (hidden)", PHASE, PHASE_APODFIRST),
    phaseOption("Phasing: Extra Time, data (ms)", Double, PipelineOptions{}.extraDataMs, "extra time after the excitation for the data transient", PHASE, PHASE_XTRA_DATA),
    phaseOption("Phasing: Extra Time, excite (ms)", Double, PipelineOptions{}.extraExciteMs, "time taken off the end of the excitation for the companion", PHASE, PHASE_XTRA_EXCITE),
    phaseOption("Phasing: B", Switch, PipelineOptions{}.batch, "stop after the absorption transform, for batch use (hidden)", PHASE, PHASE_BATCH),
    phaseOption("Phasing: M", Switch, PipelineOptions{}.manual, "take the phase parameters from the manual panel (hidden)", PHASE, PHASE_MANUAL),
    phaseOption("Phasing: Tarsk's Polarity", Switch, PipelineOptions{}.tarsksPolarity, "reverse the polarity of the analytical constant (hidden)", PHASE, PHASE_TARSKSCTERM),
    phaseOption("Phasing: Tarsk's Algorithm", Switch, PipelineOptions{}.tarsksWay, "phase by the analytical model; passed to the simple phasing", PHASE, PHASE_TARSKSWAY),
    phaseOption("Phasing: I", Switch, PipelineOptions{}.inverse, "pre-phase and transform back to the time domain (hidden)", PHASE, PHASE_INVERSE),
    phaseOption("Phasing: Special", Switch, PipelineOptions{}.special, "add the record's stored delay correction (hidden)", PHASE, PHASE_SPECIAL),
    phaseOption("Phasing: Debug", Switch, PipelineOptions{}.debug, "trace lines of the run (hidden)", PHASE, PHASE_DEBUG),
    phaseOption("Phasing: T2", Switch, PipelineOptions{}.alwaysAsk, "always prompt for the phase parameters (hidden)", PHASE, PHASE_TEST_2),
    phaseOption("Phasing: Simple", Switch, PipelineOptions{}.simple, "run the simple phasing instead", PHASE, PHASE_SIMPLE),
    phaseOption("Phasing: T", Switch, PipelineOptions{}.test, "test form of the run (hidden)", PHASE, PHASE_TEST),
    phaseOption("Phasing: Score Freq Range, high", Double, PipelineOptions{}.scoreHigh, "copied into the search jobs, which do not use it (hidden)", PHASE, PHASE_SCORE_HI),
    phaseOption("Phasing: Score Freq Range, low", Double, PipelineOptions{}.scoreLow, "copied into the search jobs, which do not use it (hidden)", PHASE, PHASE_SCORE_LO),
    phaseOption("Phasing: Skip Data Points", Int, PipelineOptions{}.skipPoints, "points dropped at the start of the transient (hidden)", PHASE, PHASE_SKIPPOINTS),
    phaseOption("Phasing: Iterate C", Switch, PipelineOptions{}.iterateC, "passed to the simple phasing: iterate the constant term", PHASE, PHASE_ITERATEC),
    phaseOption("Phasing: Show Phase", Switch, PipelineOptions{}.showPhase, "show the phase curve of the run", PHASE, PHASE_SHOWPHASE),

    // ------------------------------------------------------------ Absorption Mode Controls (PHASE2)
    phaseOption("Absorption Mode: Zero DC Offset", Switch, AbsorptionPhasingOptions{}.removeDc, "subtract the mean of the transient first", PHASE2, PHASE2_BASELINE),
    {.name = "Absorption Mode: Apodization", .type = Choice, .defaultValue = kHalfHann, .choices = kHalfApodizationChoices,
     .meaning = "falling half-window applied before the transform (kHalfApodizationRing)",
     .storage = "the panel, read by each phasing run", .control = {kPhase, PHASE2, PHASE2_APOD}},
    {.name = "Absorption Mode: Phase Calculation Method", .type = Choice, .defaultValue = AbsorptionPhasingOptions{}.method,
     .choices = kPhaseMethodChoices,
     .meaning = "the constant term by iteration, or analytically for the 120 or 90 degree cell",
     .storage = "the panel, read by each phasing run", .control = {kPhase, PHASE2, PHASE2_ANALYTICAL}},
    {.name = "Absorption Mode: Zerofills", .type = Int, .defaultValue = kDefaultZeroFillCount, .minValue = 0,
     .maxValue = kMaxZerofills, .outOfRange = OutOfRange::Clamp,
     .meaning = "doublings of the point count with zeros", .storage = "the panel, read by each phasing run",
     .control = {kPhase, PHASE2, PHASE2_FILLS}},
    {.name = "Absorption Mode: Truncations", .type = Int, .defaultValue = kDefaultTruncateCount, .minValue = 0,
     .maxValue = kMaxTruncations, .outOfRange = OutOfRange::Clamp,
     .meaning = "halvings of the transient; only stored with the phased record", .storage = "the panel, read by each phasing run",
     .control = {kPhase, PHASE2, PHASE2_TRUNC}},
    phaseOption("Absorption Mode: Correct Baseline Roll", Switch, AbsorptionPhasingOptions{}.rollInterpolation, "interpolate the roll of the baseline", PHASE2, PHASE2_ROLLCORRECT),
    phaseOption("Absorption Mode: Zoom to Excite Conditions", Switch, 1, "the result window zooms to the excited band", PHASE2, PHASE2_PROCESSEXCITE),
    phaseOption("Absorption Mode: Phase 3 Omega", Switch, 0, "phase at the third harmonic (factor 3, reversed polarity)", PHASE2, PHASE2_3OMEGA),
    phaseOption("Absorption Mode: Rephase Dterm (ns)", Double, 0.0, "D term added to the delay; 0: none", PHASE2, PHASE2_DTERM),

    // ------------------------------------------------------------ Manual Phasing Control (MPHASE)
    {.name = "Manual Phasing: Second Order (A)", .type = Double, .defaultValue = 0.0, .minValue = -10.0, .maxValue = 10.0,
     .meaning = "mantissa of the second-order term A",
     .storage = "the panel, read by each recalculation", .control = {kPhase, MPHASE, MPHASE_SECOND}},
    {.name = "Manual Phasing: Exponent of A", .type = Int, .defaultValue = 0, .minValue = -20, .maxValue = 20,
     .meaning = "decimal exponent of A",
     .storage = "the panel, read by each recalculation", .control = {kPhase, MPHASE, MPHASE_EXP_2}},
    {.name = "Manual Phasing: First Order (B)", .type = Double, .defaultValue = 0.0, .minValue = -10.0, .maxValue = 10.0,
     .meaning = "mantissa of the first-order term B",
     .storage = "the panel, read by each recalculation", .control = {kPhase, MPHASE, MPHASE_FIRST}},
    {.name = "Manual Phasing: Exponent of B", .type = Int, .defaultValue = 0, .minValue = -20, .maxValue = 20,
     .meaning = "decimal exponent of B",
     .storage = "the panel, read by each recalculation", .control = {kPhase, MPHASE, MPHASE_EXP}},
    {.name = "Manual Phasing: Zero Order (C)", .type = Double, .defaultValue = 0.0, .minValue = -10.0, .maxValue = 10.0,
     .meaning = "zero-order term C, rad",
     .storage = "the panel, read by each recalculation", .control = {kPhase, MPHASE, MPHASE_ZERO}},
    manualPhase("Manual Phasing: Zero Term Position", Int, 0, "data point at which the first-order term changes sign; Use Cross sets it", MPHASE_ZEROVAL),
    manualPhase("Manual Phasing: Mode", Int, 0, "time-shift mode 1 to 4; any other value: the default form", MPHASE_MODE),
    manualPhase("Manual Phasing: Final Freq (KHz)", Double, 0.0, "reference frequency of the quadratic term, kHz; also an input of the calculator", MPHASE_FINALFREQ),
    manualPhase("Manual Phasing: Use Delayf", Switch, 0, "the phase function and the calculator take one point of the bandwidth off the delay", MPHASE_DELAYF),
    manualPhase("Manual Phasing: Limit", Switch, 0, "phase only the points from Process 1 to Process 2", MPHASE_LIMIT),
    manualPhase("Manual Phasing: Process 1", Int, 0, "first point phased under Limit", MPHASE_PROCESS1),
    manualPhase("Manual Phasing: Process 2", Int, 0, "end point (exclusive) phased under Limit", MPHASE_PROCESS2),
    manualPhase("Manual Phasing: Do Not Phase Data", Switch, 0, "Recalculate does not phase, it only shifts", MPHASE_NOPHASE),
    manualPhase("Manual Phasing: Shift data", Switch, 0, "add Shift Value to the current trace (with Do Not Phase Data)", MPHASE_SHIFT),
    manualPhase("Manual Phasing: Shift Value", Double, 0.0, "value added by Shift data", MPHASE_BLSHIFT),
    manualPhase("Manual Phasing: Force Data Flip", Switch, 0, "negate both traces after each recalculation", MPHASE_FLIP),
    manualPhase("Manual Phasing: Init Freq (KHz)", Double, 0.0, "initial frequency of the chirp for the calculator, kHz", MPHASE_INITFREQ),
    manualPhase("Manual Phasing: Delay (ms)", Double, 0.0, "delay for the calculator, ms", MPHASE_DELAY),
    manualPhase("Manual Phasing: ExciteTime (ms)", Double, 0.0, "excitation time for the calculator, ms", MPHASE_EXTIME),
    manualPhase("Manual Phasing: Sweep Rate (Hz / us)", Double, 0.0, "sweep rate for the calculator", MPHASE_SWEEP),

    // ------------------------------------------------------------ Phase Manual (PHASEMAN)
    phaseParameter("Phase Manual: Init Freq (KHz)", Double, 0.0, "initial frequency of the chirp excitation, kHz", PHASEMAN_INITFREQ),
    phaseParameter("Phase Manual: Final Freq (KHz)", Double, 0.0, "final frequency of the chirp excitation, kHz", PHASEMAN_FINALFREQ),
    phaseParameter("Phase Manual: Delay (ms)", Double, 0.0, "delay between the end of the excitation and the detection, ms", PHASEMAN_DELAY),
    phaseParameter("Phase Manual: ExciteTime (ms)", Double, 0.0, "duration of the excitation; derived from the sweep rate under Use Sweeprate", PHASEMAN_EXTIME),
    phaseParameter("Phase Manual: Sweep Rate (Hz / us)", Double, 0.0, "sweep rate of the chirp; derived from the excitation time under Use Time", PHASEMAN_SWEEP),
    phaseParameter("Phase Manual: Use Delayf", Switch, 0, "B takes one point of the bandwidth off the delay", PHASEMAN_DELAYF),
    {.name = "Phase Manual: Use Time / Use Sweeprate", .type = Switch, .defaultValue = kPhaseParamUseTime,
     .minValue = kPhaseParamUseTime, .maxValue = kPhaseParamUseSweepRate,
     .meaning = "which of excitation time and sweep rate is entered; the other is derived",
     .storage = "the panel, read by each calculation", .control = {kPhase, PHASEMAN, PHASEMAN_MODE}},

    // ------------------------------------------------------------ Phase Optimization (PHASEOPT)
    {.name = "Phase Optimization: Number of Constants", .type = Int, .defaultValue = 10,
     .minValue = 1, .maxValue = kMaxPhaseConstants,
     .meaning = "constants in the search grid; the step is (end - start) / this count",
     .storage = "the panel, read by each search of the panel", .control = {kPhaseOptimize, PHASEOPT, PHASEOPT_COUNT}},
    phaseSearchOption("Phase Optimization: Test Frequency (Hz)", Double, 0.0, "frequency at which the single-frequency search scores the constants", PHASEOPT, PHASEOPT_TESTFREQ),
    phaseSearchOption("Phase Optimization: Start (degrees)", Double, 0.0, "first constant of the grid; converted into Start (rad)", PHASEOPT, PHASEOPT_STARTDEG),
    phaseSearchOption("Phase Optimization: End (degrees)", Double, 0.0, "last constant of the grid; converted into End (rad)", PHASEOPT, PHASEOPT_ENDDEG),
    phaseSearchOption("Phase Optimization: Low m/z", Int, 0, "low end of the m/z window of the searches", PHASEOPT, PHASEOPT_LOWMZ),
    phaseSearchOption("Phase Optimization: High m/z", Int, 0, "high end of the m/z window of the searches", PHASEOPT, PHASEOPT_HIGHMZ),
    phaseSearchOption("Phase Optimization: Threshold", Double, 0.0, "score threshold as a fraction of the largest magnitude in the window", PHASEOPT, PHASEOPT_THRESHOLD),
    phaseSearchOption("Phase Optimization: By m/z Window", Switch, 0, "Optimise works on the m/z window (on) or on every peak of the active peak list (off)", PHASEOPT, PHASEOPT_BYMZ),
    phaseSearchOption("Phase Optimization: Unwrap", Switch, 0, "per-peak constants are unwrapped before they are plotted", PHASEOPT, PHASEOPT_UNWRAP),
    phaseSearchOption("Phase Optimization: No Plot", Switch, 0, "Optimise draws no results plot", PHASEOPT, PHASEOPT_NOPLOT),
    phaseSearchOption("Phase Optimization: Show Steps", Switch, 0, "draw every step of the window search", PHASEOPT, PHASEOPT_SHOWSTEPS),
    phaseSearchOption("Phase Optimization: Show Final", Switch, 0, "draw absorption, dispersion and phase curve of the best constant at the end", PHASEOPT, PHASEOPT_SHOWFINAL),
    phaseSearchOption("Phase Optimization: Store Bitmaps", Switch, 0, "store a bitmap of every search step", PHASEOPT, PHASEOPT_STOREBMP),
    phaseSearchOption("Phase Optimization: Coarse to Fine", Switch, 0, "coarse-to-fine search for grids of more than 50 constants", PHASEOPT, PHASEOPT_COARSEFINE),
    phaseSearchOption("Phase Optimization: Manual Excitation", Switch, 0, "the excitation values and the split point come from the Manual Excitation panel", PHASEOPT, PHASEOPT_MANUALEXC),
    phaseSearchOption("Phase Optimization: Per Point", Switch, 0, "the first-order-delay builder integrates with each point's own frequency (on) or the split point's (off)", PHASEOPT, PHASEOPT_PERPOINT),
    phaseSearchOption("Phase Optimization: Auto Apply", Switch, 0, "Optimise is followed by Apply, and Apply closes the panel", PHASEOPT, PHASEOPT_AUTOAPPLY),

    // ------------------------------------------------------------ Batch Phase Seeker (BATCHPHASESEEK)
    phaseSeekerOption("Batch Phase Seeker: Upper Sweep (Hz/us)", Double, kDefaultGridSearchSweep, "upper end of the sweep rate axis of the grid", BATCHPHASESEEK, BATCHPHASESEEK_UPPERSWEEP),
    phaseSeekerOption("Batch Phase Seeker: Lower Sweep (Hz/us)", Double, kDefaultGridSearchSweep, "lower end of the sweep rate axis of the grid", BATCHPHASESEEK, BATCHPHASESEEK_LOWERSWEEP),
    phaseSeekerOption("Batch Phase Seeker: Sweep Pts", Int, kDefaultGridSearchSteps, "steps of the sweep-rate axis (the grid has one value more)", BATCHPHASESEEK, BATCHPHASESEEK_SWEEPPTS, 0, kMaxGridPoints),
    phaseSeekerOption("Batch Phase Seeker: Upper Delay (ms)", Double, 0.0, "upper end of the delay axis of the grid", BATCHPHASESEEK, BATCHPHASESEEK_UPPERDELAY),
    phaseSeekerOption("Batch Phase Seeker: Lower Delay (ms)", Double, 0.0, "lower end of the delay axis of the grid", BATCHPHASESEEK, BATCHPHASESEEK_LOWERDELAY),
    phaseSeekerOption("Batch Phase Seeker: Delay Pts", Int, kDefaultGridSearchSteps, "steps of the delay axis (the grid has one value more)", BATCHPHASESEEK, BATCHPHASESEEK_DELAYPTS, 0, kMaxGridPoints),
    phaseSeekerOption("Batch Phase Seeker: Final Excite Freq (Hz)", Double, 0.0, "final frequency of the excitation", BATCHPHASESEEK, BATCHPHASESEEK_FINALFREQ),
    phaseSeekerOption("Batch Phase Seeker: Initial Excite Freq (Hz)", Double, 0.0, "initial frequency of the excitation", BATCHPHASESEEK, BATCHPHASESEEK_INITFREQ),
    phaseSeekerOption("Batch Phase Seeker: Center Point", Int, 0, "centre point of the scored window; a window search writes it", BATCHPHASESEEK, BATCHPHASESEEK_CENTERPOINT),
    phaseSeekerOption("Batch Phase Seeker: Lower Spread", Int, 0, "points of the window below the centre", BATCHPHASESEEK, BATCHPHASESEEK_LOWER),
    phaseSeekerOption("Batch Phase Seeker: Upper Spread", Int, 0, "points of the window above the centre", BATCHPHASESEEK, BATCHPHASESEEK_UPPER),
    phaseSeekerOption("Batch Phase Seeker: Fit Parameter", Double, kDefaultGridSearchFit, "threshold factor of the scoring", BATCHPHASESEEK, BATCHPHASESEEK_FIT),
    phaseSeekerOption("Batch Phase Seeker: Initial Constant", Int, 0, "initial phase constant of each grid point", BATCHPHASESEEK, BATCHPHASESEEK_INIT_C),
    phaseSeekerOption("Batch Phase Seeker: Truncations", Int, kDefaultTruncateCount, "halvings of the transient, handed to Phasing the Data", BATCHPHASESEEK, BATCHPHASESEEK_TRUNC, 0, kMaxTruncations),
    phaseSeekerOption("Batch Phase Seeker: Zerofills", Int, kDefaultZeroFillCount, "doublings with zeros, handed to Phasing the Data", BATCHPHASESEEK, BATCHPHASESEEK_FILLS, 0, kMaxZerofills),
    phaseSeekerOption("Batch Phase Seeker: Iterate Constant Term", Switch, kDefaultGridSearchIterateConstant, "iterate the constant term at each grid point", BATCHPHASESEEK, BATCHPHASESEEK_ITERATE_C),
    phaseSeekerOption("Batch Phase Seeker: Use Delay Correction", Switch, 0, "take the delay correction of the bandwidth", BATCHPHASESEEK, BATCHPHASESEEK_DELAYF),
    phaseSeekerOption("Batch Phase Seeker: Visualize data", Switch, 0, "draw the scores while the search runs", BATCHPHASESEEK, BATCHPHASESEEK_VISUALIZE),
    phaseSeekerOption("Batch Phase Seeker: Rows Step the Delay", Switch, kDefaultGridSearchStepSweep, "each row of the grid steps the delay (off: the sweep)", BATCHPHASESEEK, BATCHPHASESEEK_STEPSWEEP),
    phaseSeekerOption("Batch Phase Seeker: Swap Frequencies", Switch, 0, "the row search swaps initial and final frequency", BATCHPHASESEEK, BATCHPHASESEEK_SWAPFREQ),
    phaseSeekerOption("Batch Phase Seeker: Roll Correct Optimum", Switch, 0, "correct the baseline roll of the optimum", BATCHPHASESEEK, BATCHPHASESEEK_ROLLCORRECT),
    phaseSeekerOption("Batch Phase Seeker: Save Truncated Data", Switch, 0, "the saved coefficients carry the truncation shift", BATCHPHASESEEK, BATCHPHASESEEK_SAVETRUNC),
    phaseSeekerOption("Batch Phase Seeker: Print Info", Switch, 0, "print the information of each file", BATCHPHASESEEK, BATCHPHASESEEK_PRINTINFO),
    phaseSeekerOption("Batch Phase Seeker: Use m/z Ranges", Switch, 0, "score only inside the m/z ranges of the range panel", BATCHPHASESEEK, BATCHPHASESEEK_USERANGES),
    {.name = "Batch Phase Seeker: Apodization", .type = Choice, .defaultValue = kHalfHann, .choices = kHalfApodizationChoices,
     .meaning = "half-window handed to Phasing the Data (kHalfApodizationRing)",
     .storage = "the panel, read by each search", .control = {kBatchPhaseSeek, BATCHPHASESEEK, BATCHPHASESEEK_APOD}},
    {.name = "Batch Phase Seeker: Process Control", .type = Choice, .defaultValue = kPipelineAbsorption, .choices = kPipelineChoices,
     .meaning = "transform of the pipeline, handed to Phasing the Data",
     .storage = "the panel, read by each search", .control = {kBatchPhaseSeek, BATCHPHASESEEK, BATCHPHASESEEK_PROCESS}},
    {.name = "Batch Phase Seeker: Score Mode", .type = Choice, .defaultValue = PS_POS_SUM, .choices = kScoreModeChoices,
     .meaning = "score of a grid point: positive sum, net sum or sum ratio",
     .storage = "the panel, read by each search", .control = {kBatchPhaseSeek, BATCHPHASESEEK, BATCHPHASESEEK_SCOREMODE}},

    // ------------------------------------------------------------ Batch Phase Seekers 2 and 3 (BATCHPHASESEEK2, BATCHPHASESEEK3)
    QV_EXCITE_TIME_SEEKER(BATCHPHASESEEK2, "2")
    QV_EXCITE_TIME_SEEKER(BATCHPHASESEEK3, "3")
    phaseSeekerOption("m/z Ranges: m/z Half Width", Double, 1.0, "half width of each m/z range around its centre", BATCHPSSAVERANGE, BATCHPSSAVERANGE_MZHALFWIDTH),
    phaseSeekerOption("m/z Ranges: Regions", Int, 0, "rows of the m/z range table", BATCHPSSAVERANGE, BATCHPSSAVERANGE_REGIONCOUNT, 0, kMaxRangeRows),
    phaseSeekerOption("m/z Ranges 2: m/z Half Width", Double, 1.0, "half width of each m/z range around its centre", BATCHPSSAVERANGE2, BATCHPSSAVERANGE2_MZHALFWIDTH),
    phaseSeekerOption("m/z Ranges 2: Regions", Int, 0, "rows of the m/z range table", BATCHPSSAVERANGE2, BATCHPSSAVERANGE2_REGIONCOUNT, 0, kMaxRangeRows),
    phaseSeekerOption("m/z Pair Ranges: Regions", Int, 0, "rows of the m/z pair table", BATCHPSPAIRRANGE, BATCHPSPAIRRANGE_REGIONCOUNT, 0, kMaxRangeRows),

    // ------------------------------------------------------------ Phase Seeker (PHASESEEK)
    phaseSeekOption("Phase Seeker: Lower Delay (ms)", Double, 0.0, "lower end of the delay axis of the grid, ms", PHASESEEK_LOWERDELAY),
    phaseSeekOption("Phase Seeker: Upper Delay", Double, 0.0, "upper end of the delay axis of the grid, ms", PHASESEEK_UPPERDELAY),
    phaseSeekOption("Phase Seeker: Delay Pts", Int, PhaseSeekOptions{}.delayPoints, "steps of the delay axis (the grid has one value more)", PHASESEEK_DELAYPTS),
    phaseSeekOption("Phase Seeker: Lower SR (Hz/us)", Double, PhaseSeekOptions{}.lowerSweep, "lower end of the sweep-rate axis of the grid", PHASESEEK_LOWERSWEEP),
    phaseSeekOption("Phase Seeker: Upper Sweep", Double, PhaseSeekOptions{}.upperSweep, "upper end of the sweep-rate axis of the grid", PHASESEEK_UPPERSWEEP),
    phaseSeekOption("Phase Seeker: Sweep Pts", Int, PhaseSeekOptions{}.sweepPoints, "steps of the sweep-rate axis (the grid has one value more)", PHASESEEK_SWEEPPTS),
    phaseSeekOption("Phase Seeker: Center Point", Int, PhaseSeekOptions{}.centrePoint, "centre point of the scored window; a window search of a batch seeker writes it", PHASESEEK_CENTERPOINT),
    phaseSeekOption("Phase Seeker: Lower Spread", Int, PhaseSeekOptions{}.lowerSpread, "points of the window below the centre", PHASESEEK_LOWER),
    phaseSeekOption("Phase Seeker: Upper Spread", Int, PhaseSeekOptions{}.upperSpread, "points of the window above the centre", PHASESEEK_UPPER),
    phaseSeekOption("Phase Seeker: Fit Parameter", Double, PhaseSeekOptions{}.fit, "score threshold as a fraction of the largest magnitude in the window", PHASESEEK_FIT),
    phaseSeekOption("Phase Seeker: Initial Excite Frequency", Double, PhaseSeekOptions{}.initialFrequency, "initial frequency of the excitation", PHASESEEK_INITFREQ),
    phaseSeekOption("Phase Seeker: Final Excite Frequency", Double, PhaseSeekOptions{}.finalFrequency, "final frequency of the excitation", PHASESEEK_FINALFREQ),
    phaseSeekOption("Phase Seeker: Initial Constant Deg", Double, PhaseSeekOptions{}.initialConstantDeg, "initial phase constant of each grid point, degrees", PHASESEEK_INIT_C),
    phaseSeekOption("Phase Seeker: Iterate Constant Term", Switch, PhaseSeekOptions{}.iterateConstant, "iterate the constant term at each grid point", PHASESEEK_ITERATE_C),
    phaseSeekOption("Phase Seeker: Visualize data", Switch, 0, "draw the scores while the search runs", PHASESEEK_VISUALIZE),
    phaseSeekOption("Phase Seeker: Compare Phase Only", Switch, 0, "Go compares the phase models instead of searching the grid", PHASESEEK_PLOTPHASE),

    // ------------------------------------------------------------ Phase Fix (PHASEFIX)
    phaseFixOption("Phase Fix: Threshold Factor", Double, 1.0, "factor on the search threshold of each section job", PHASEFIX_THRESHOLD),
    phaseFixOption("Phase Fix: Section Width", Int, 100, "points of one section; computed from the point count while Equal Division is on", PHASEFIX_WIDTH),
    phaseFixOption("Phase Fix: Sections", Int, 10, "sections the band is split into", PHASEFIX_SECTIONS),
    phaseFixOption("Phase Fix: D (rad/Hz)", Double, 0.0, "D term of the phase function, used while Use D is on", PHASEFIX_DTERM),
    phaseFixOption("Phase Fix: Preview Before", Switch, 0, "show the spectrum before the fix", PHASEFIX_PREVIEWBEFORE),
    phaseFixOption("Phase Fix: Preview After", Switch, 0, "show the spectrum after the fix", PHASEFIX_PREVIEWAFTER),
    phaseFixOption("Phase Fix: Equal Division", Switch, 1, "the sections are of equal width, the point count divided by Sections", PHASEFIX_EQUALDIV),
    phaseFixOption("Phase Fix: Mid Third", Switch, 0, "dims Threshold Factor while on; no run reads it", PHASEFIX_MIDTHIRD),
    phaseFixOption("Phase Fix: Window Layout", Switch, 0, "the standard phasing arranges the windows first", PHASEFIX_LAYOUT),
    phaseFixOption("Phase Fix: Use D", Switch, 0, "the standard phasing takes the D term (else D is 0)", PHASEFIX_USED),
    phaseFixOption("Phase Fix: Window Layout 2", Switch, 0, "the second standard phasing arranges the windows first", PHASEFIX_LAYOUT_2),
    phaseFixOption("Phase Fix: Use D 2", Switch, 0, "the second standard phasing takes the D term (else D is 0)", PHASEFIX_USED_2),

    // ------------------------------------------------------------ Manual Excitation (MANEXC)
    phaseSearchOption("Manual Excitation: Split Point", Int, 0, "data point used in place of the test frequency", MANEXC, MANEXC_SPLITPOINT),
    phaseSearchOption("Manual Excitation: Delay (ms)", Double, 0.0, "total delay of the excitation, ms", MANEXC, MANEXC_DELAY),
    phaseSearchOption("Manual Excitation: Sweep Rate (Hz/us)", Double, 0.0, "sweep rate of the chirp excitation", MANEXC, MANEXC_SWEEPRATE),
    phaseSearchOption("Manual Excitation: High Frequency (Hz)", Double, 0.0, "final frequency of the chirp", MANEXC, MANEXC_HIGHFREQ),
    phaseSearchOption("Manual Excitation: Low Frequency (Hz)", Double, 0.0, "initial frequency of the chirp", MANEXC, MANEXC_LOWFREQ),
    phaseSearchOption("Manual Excitation: Detection Bandwidth (Hz)", Double, 0.0, "detection bandwidth of the excitation", MANEXC, MANEXC_DETBW),

    // ------------------------------------------------------------ Input calibration Coefficients (UPDATECAL)
    {.name = "Input calibration Coefficients: Trapping Voltage", .type = Double, .defaultValue = 1.0,
     .meaning = "trap-plate voltage given to the spectrum being read",
     .storage = "the panel; GO copies it into the record's trapVoltage", .control = {kRoroziri, UPDATECAL, UPDATECAL_TRAPV}},
    {.name = "Input calibration Coefficients: B Coeff", .type = Double, .defaultValue = -500000000.0,
     .meaning = "calibration term B given to the spectrum being read",
     .storage = "the panel; GO copies it into the record's calB", .control = {kRoroziri, UPDATECAL, UPDATECAL_BCOEFF}},
    {.name = "Input calibration Coefficients: A Coeff", .type = Double, .defaultValue = 144239000.0,
     .meaning = "calibration term A given to the spectrum being read",
     .storage = "the panel; GO copies it into the record's calA", .control = {kRoroziri, UPDATECAL, UPDATECAL_ACOEFF}},

    // ------------------------------------------------------------ Peaks Found (PEAKLIST2)
    {.name = "Peaks Found: Kendrick Fit (ppm)", .type = Double, .defaultValue = 0.5,
     .meaning = "ppm window of one CH2 step when the Kendrick analysis runs from the peak list",
     .storage = "the panel (KendrickSettings::tolerancePpm of that run)", .control = {kRoroziri, PEAKLIST2, PEAKLIST2_KENFIT}},
    {.name = "Peaks Found: Abun Fit Lo (%)", .type = Double, .defaultValue = 50.0,
     .meaning = "percent by which a series member's abundance may fall below the previous member's",
     .storage = "the panel (KendrickSettings::lowerFraction x 100)", .control = {kRoroziri, PEAKLIST2, PEAKLIST2_ABUNLO}},
    {.name = "Peaks Found: Abun Fit Hi (%)", .type = Double, .defaultValue = 50.0,
     .meaning = "percent by which a series member's abundance may exceed the previous member's",
     .storage = "the panel (KendrickSettings::upperFraction x 100)", .control = {kRoroziri, PEAKLIST2, PEAKLIST2_ABUNHI}},

    // ------------------------------------------------------------ calibration changes
    {.name = "Change ORVEX Calibration: A", .type = Double, .defaultValue = 0.0,
     .meaning = "new calibration term A written into the chosen data files", .storage = "the panel, read by PICK FILES",
     .control = {kRoroziri, CHANGECAL, CHANGECAL_A}},
    {.name = "Change ORVEX Calibration: B", .type = Double, .defaultValue = 0.0,
     .meaning = "new calibration term B written into the chosen data files", .storage = "the panel, read by PICK FILES",
     .control = {kRoroziri, CHANGECAL, CHANGECAL_B}},
    {.name = "Change Odyssey Calibration: A", .type = Double, .defaultValue = 0.0,
     .meaning = "new calibration term A of the Odyssey form", .storage = "the panel",
     .control = {kRoroziri, CHANGECAL2, CHANGECAL2_A}},
    {.name = "Change Odyssey Calibration: B", .type = Double, .defaultValue = 0.0,
     .meaning = "new calibration term B of the Odyssey form", .storage = "the panel",
     .control = {kRoroziri, CHANGECAL2, CHANGECAL2_B}},
    {.name = "Recalibrate Special: Source Panel", .type = Int, .defaultValue = 0, .minValue = 0,
     .maxValue = kSpectrumSlotCount - 1, .outOfRange = OutOfRange::Clamp,
     .meaning = "spectrum window whose calibration terms are copied", .storage = "the panel, read by Apply",
     .control = {kRoroziri, RECALSPEC, RECALSPEC_SOURCE}},
    {.name = "Recalibrate Special: Target Panel", .type = Int, .defaultValue = 0, .minValue = 0,
     .maxValue = kSpectrumSlotCount - 1, .outOfRange = OutOfRange::Clamp,
     .meaning = "spectrum window that takes them", .storage = "the panel, read by Apply",
     .control = {kRoroziri, RECALSPEC, RECALSPEC_TARGET}},

    // ------------------------------------------------------------ batch re-phasing (REPHASENEW, REPHASEQFD)
    {.name = "Batch Rephase as NEW: Baseline Scaler", .type = Double, .defaultValue = kDefaultRephaseBaselineScaler,
     .meaning = "multiple of the noise width in the baseline threshold of the re-phased spectrum",
     .storage = "the panel, copied into each worker's ProcessData::baselineScaler", .control = {kBatch, REPHASENEW, REPHASENEW_BLINESCALER}},
    {.name = "Batch Rephase as NEW: RePhase S/N Threshold", .type = Double, .defaultValue = kDefaultRephaseSn,
     .meaning = "multiple of the noise width in the scoring threshold of the section re-phasing",
     .storage = "the panel, copied into each worker's ProcessData::rephaseSnThreshold", .control = {kBatch, REPHASENEW, REPHASENEW_REPHASESN}},
    {.name = "Batch Rephase as NEW: Phase S/N Threshold", .type = Double, .defaultValue = kDefaultPhaseSn,
     .meaning = "copied into the workers; the re-phasing chain does not read it",
     .storage = "the panel, copied into each worker's ProcessData::phaseSnThreshold", .control = {kBatch, REPHASENEW, REPHASENEW_PHASESN}},
    {.name = "Batch Rephase as NEW: Number of Rephase Sections", .type = Int, .defaultValue = kDefaultRephaseSections, .minValue = 1,
     .maxValue = kMaxRephaseSections, .outOfRange = OutOfRange::Clamp,
     .meaning = "sections the transient is re-phased in", .storage = "the panel, copied into each worker's ProcessData::rephaseSections",
     .control = {kBatch, REPHASENEW, REPHASENEW_SECTIONS}},
    {.name = "Batch Rephase as NEW: Baseline Correct", .type = Switch, .defaultValue = kDefaultRephaseBaselineOption, .minValue = 0, .maxValue = 1,
     .meaning = "remove the baseline of the re-phased spectrum", .storage = "the panel, copied into each worker's ProcessData",
     .control = {kBatch, REPHASENEW, REPHASENEW_BASELINE}},
    {.name = "Batch Rephase as QFD: Zerofills", .type = Int, .defaultValue = kDefaultRephaseZerofills, .minValue = 0,
     .maxValue = kMaxZerofills, .outOfRange = OutOfRange::Clamp,
     .meaning = "the transient is zero-filled to 2^Zerofills times its length before the phased FFT",
     .storage = "the panel, copied into each worker's ProcessData::zerofills", .control = {kBatch, REPHASEQFD, REPHASEQFD_ZEROFILLS}},
    {.name = "Batch Rephase as QFD: Baseline Scaler", .type = Double, .defaultValue = kDefaultRephaseBaselineScaler,
     .meaning = "multiple of the noise width in the baseline threshold of the re-phased spectrum",
     .storage = "the panel, copied into each worker's ProcessData::baselineScaler", .control = {kBatch, REPHASEQFD, REPHASEQFD_BLINESCALER}},
    {.name = "Batch Rephase as QFD: RePhase S/N Threshold", .type = Double, .defaultValue = kDefaultRephaseSn,
     .meaning = "multiple of the noise width in the scoring threshold of the section re-phasing",
     .storage = "the panel, copied into each worker's ProcessData::rephaseSnThreshold", .control = {kBatch, REPHASEQFD, REPHASEQFD_REPHASESN}},
    {.name = "Batch Rephase as QFD: Phase S/N Threshold", .type = Double, .defaultValue = kDefaultPhaseSn,
     .meaning = "copied into the workers; the re-phasing chain does not read it",
     .storage = "the panel, copied into each worker's ProcessData::phaseSnThreshold", .control = {kBatch, REPHASEQFD, REPHASEQFD_PHASESN}},
    {.name = "Batch Rephase as QFD: Number of Rephase Sections", .type = Int, .defaultValue = kDefaultRephaseSections, .minValue = 1,
     .maxValue = kMaxRephaseSections, .outOfRange = OutOfRange::Clamp,
     .meaning = "sections the transient is re-phased in", .storage = "the panel, copied into each worker's ProcessData::rephaseSections",
     .control = {kBatch, REPHASEQFD, REPHASEQFD_SECTIONS}},
    {.name = "Batch Rephase as QFD: Baseline Correct", .type = Switch, .defaultValue = kDefaultRephaseBaselineOption, .minValue = 0, .maxValue = 1,
     .meaning = "remove the baseline of the re-phased spectrum", .storage = "the panel, copied into each worker's ProcessData::baselineOption",
     .control = {kBatch, REPHASEQFD, REPHASEQFD_BASELINE}},

    // ------------------------------------------------------------ Joint Time and Frequency Analysis (ZOV)
    {.name = "Segmentation: Initial Datapoints to Skip", .type = Int, .defaultValue = 0, .minValue = 0,
     .maxValue = std::numeric_limits<int>::max(), .outOfRange = OutOfRange::Clamp,
     .meaning = "points skipped before the first segment", .storage = "the panel, read by Process",
     .control = {kBatch, ZOV, ZOV_SKIP}},
    {.name = "Segmentation: Create Maximum Number of Files", .type = Switch, .defaultValue = 0, .minValue = 0, .maxValue = 1,
     .meaning = "make as many segments as fit", .storage = "the panel", .control = {kBatch, ZOV, ZOV_MAXFILES}},
    {.name = "Segmentation: Show Files In ORVEX", .type = Switch, .defaultValue = 0, .minValue = 0, .maxValue = 1,
     .meaning = "keep the segment windows open", .storage = "the panel", .control = {kBatch, ZOV, ZOV_ORVEX}},
    {.name = "Segmentation: Available panels", .type = Int, .defaultValue = 0, .minValue = 0,
     .maxValue = kSpectrumSlotCount, .outOfRange = OutOfRange::Clamp,
     .meaning = "how many segment windows to keep open", .storage = "the panel", .control = {kBatch, ZOV, ZOV_PANELS}},
    {.name = "Segmentation: Process Automatically", .type = Switch, .defaultValue = 1, .minValue = 0, .maxValue = 1,
     .meaning = "process each segment with the options below", .storage = "the panel", .control = {kBatch, ZOV, ZOV_PROCESS}},
    {.name = "Segmentation: Domain", .type = Choice, .defaultValue = 0, .choices = kSegmentDomainChoices,
     .meaning = "x axis of each processed segment: time, m/z, frequency or data point", .storage = "the panel",
     .control = {kBatch, ZOV, ZOV_DOMAIN}},
    {.name = "Segmentation: Truncations", .type = Int, .defaultValue = kDefaultTruncateCount, .minValue = 0,
     .maxValue = kMaxTruncations, .outOfRange = OutOfRange::Clamp,
     .meaning = "handed to Processing Options' Truncations for each segment", .storage = "the panel",
     .control = {kBatch, ZOV, ZOV_TRUNCATE}},
    {.name = "Segmentation: Zerofills", .type = Int, .defaultValue = 0, .minValue = 0, .maxValue = kMaxZerofills,
     .outOfRange = OutOfRange::Clamp,
     .meaning = "handed to Processing Options' Zerofills for each segment", .storage = "the panel",
     .control = {kBatch, ZOV, ZOV_ZEROFILL}},
    {.name = "Segmentation: Apodization", .type = Choice, .defaultValue = kApodizeNone, .choices = kChainApodizationChoices,
     .meaning = "handed to Processing Options' Apodization (same ring) for each segment", .storage = "the panel",
     .control = {kBatch, ZOV, ZOV_APODIZE}},
    {.name = "Segmentation: Baseline Correct", .type = Switch, .defaultValue = 0, .minValue = 0, .maxValue = 1,
     .meaning = "handed to Processing Options' Baseline Correct", .storage = "the panel", .control = {kBatch, ZOV, ZOV_BASELINE}},
    {.name = "Segmentation: Center Of Frequency", .type = Switch, .defaultValue = 0, .minValue = 0, .maxValue = 1,
     .meaning = "compute the centre of frequency of each segment", .storage = "the panel", .control = {kBatch, ZOV, ZOV_COF}},
    {.name = "Segmentation: Plot Center Of Frequency", .type = Switch, .defaultValue = 0, .minValue = 0, .maxValue = 1,
     .meaning = "plot it and the sweep rate", .storage = "the panel", .control = {kBatch, ZOV, ZOV_PLOTCOF}},
    {.name = "Segmentation: Threshold", .type = Double, .defaultValue = 0.0,
     .meaning = "lowest value that counts in the centre of frequency", .storage = "the panel", .control = {kBatch, ZOV, ZOV_COFTHRESH}},
    {.name = "Segmentation: Zoom to specific range", .type = Switch, .defaultValue = 0, .minValue = 0, .maxValue = 1,
     .meaning = "zoom each segment window to Minimum .. Maximum Value", .storage = "the panel", .control = {kBatch, ZOV, ZOV_ZOOM}},
    {.name = "Segmentation: Minimum Value", .type = Double, .defaultValue = 0.0,
     .meaning = "low end of that zoom, in the window's x units", .storage = "the panel", .control = {kBatch, ZOV, ZOV_MIN}},
    {.name = "Segmentation: Maximum Value", .type = Double, .defaultValue = 0.0,
     .meaning = "high end of that zoom", .storage = "the panel", .control = {kBatch, ZOV, ZOV_MAX}},
    {.name = "Segmentation: Plot Freq or m/z versus Fraction Number", .type = Switch, .defaultValue = 0, .minValue = 0,
     .maxValue = 1, .meaning = "plot the apex of the strongest peak of each segment", .storage = "the panel",
     .control = {kBatch, ZOV, ZOV_PLOT}},
    {.name = "Segmentation: Switch Units to Datapoints", .type = Switch, .defaultValue = 0, .minValue = 0, .maxValue = 1,
     .meaning = "read with the options and not used", .storage = "the panel", .control = {kBatch, ZOV, ZOV_SWITCH}},
    {.name = "Segmentation: Save Files to Disk", .type = Switch, .defaultValue = 0, .minValue = 0, .maxValue = 1,
     .meaning = "save each segment", .storage = "the panel", .control = {kBatch, ZOV, ZOV_SAVE}},
    {.name = "Segmentation: Filetype", .type = Choice, .defaultValue = 0, .choices = kSegmentFileChoices,
     .meaning = "a saved segment is a CSV export or a transient data file", .storage = "the panel",
     .control = {kBatch, ZOV, ZOV_TYPE}},
    {.name = "Segmentation: Filename", .type = Text, .defaultText = "",
     .meaning = "base name of the saved segments", .storage = "the panel", .control = {kBatch, ZOV, ZOV_NAME}},

    // ------------------------------------------------------------ roroziri.ini
    {.name = "External archiver", .type = Text, .defaultText = kDefaultZipToolPath,
     .meaning = "program that unpacks '.Z' containers; an empty value switches unpacking off",
     .storage = "gZipToolPath and gZipEnabled (program/spectrum_state.h)", .state = &gZipToolPath, .fileKey = "roroziri.ini: WINZIP"},
    {.name = "Temporary folder", .type = Text, .defaultText = kDefaultTempFolder,
     .meaning = "folder of the temporary copies of unpacked files; probed, and offered to be created, when read",
     .storage = "gTempFolder (program/spectrum_state.h)", .state = &gTempFolder, .fileKey = "roroziri.ini: TEMP"},
    {.name = "Highest mass", .type = Double, .defaultValue = kDefaultHighMass,
     .meaning = "when positive, a window that first switches to m/z shows no higher m/z; an empty value asks the user",
     .storage = "gHighMass (program/settings_state.h)", .state = &gHighMass, .fileKey = "roroziri.ini: HIGHMASS"},
    {.name = "Reader of dropped files", .type = Int, .defaultValue = kDefaultDragDropType, .minValue = 0,
     .maxValue = 2,
     .meaning = "ORVEX 0 (also an empty value), ODYSSEY 1, BRUKER 2; any other text changes nothing",
     .storage = "gDragDropType (program/settings_state.h)", .state = &gDragDropType, .fileKey = "roroziri.ini: DRAGNDROPFTYPE"},
    {.name = "Auto-calibration error limit", .type = Double, .defaultValue = kDefaultAutoCalMassErrorLimit,
     .meaning = "largest error at which a peak is matched to a calibrant in automatic calibration",
     .storage = "gAutoCalMassErrorLimit (program/settings_state.h)", .state = &gAutoCalMassErrorLimit,
     .fileKey = "roroziri.ini: AUTOCALMASSERRORLIMIT"},
    {.name = "Auto-calibration error unit", .type = Int, .defaultValue = kDefaultAutoCalUnits, .minValue = 0,
     .maxValue = 1,
     .meaning = "unit of that limit: 1 ppm, 0 Da", .storage = "gAutoCalUnits (program/settings_state.h)", .state = &gAutoCalUnits,
     .fileKey = "roroziri.ini: AUTOCALUNITS"},
    {.name = "Show the isotope-cluster fit (installation)", .type = Switch, .defaultValue = kDefaultThrashWindow,
     .minValue = 0, .maxValue = 1,
     .meaning = "'OFF' or 'off' gives 0, any other value 1; the preference set's THRASHWINDOW replaces it",
     .storage = "gThrashWindow (program/settings_state.h)", .state = &gThrashWindow, .fileKey = "roroziri.ini: THRASHWINDOW"},
    {.name = "Right-drag zoom", .type = Switch, .defaultValue = kDefaultQuickZoom, .minValue = 0, .maxValue = 1,
     .meaning = "'OFF' or 'off' gives 0, any other value 1: zoom by dragging with the right mouse button",
     .storage = "gQuickZoom (program/settings_state.h)", .state = &gQuickZoom, .fileKey = "roroziri.ini: QUICKZOOM"},
    {.name = "Time every FFT", .type = Switch, .defaultValue = kDefaultFftSpeed, .minValue = 0, .maxValue = 1,
     .meaning = "'OFF' or 'off' gives 0, any other value 1: the real transform's time is traced",
     .storage = "gFftSpeed (program/transform_state.h)", .state = &gFftSpeed, .fileKey = "roroziri.ini: FFTSPEED"},

    // ------------------------------------------------------------ preference.ini
    {.name = "Load the preference set in new windows", .type = Int, .defaultValue = kDefaultAutoLoad,
     .meaning = "not 0: a window re-reads the preference set when it is set up",
     .storage = "gAutoLoad (program/preference_state.h)", .state = &gAutoLoad, .fileKey = "preference.ini: AUTOLOAD"},
    {.name = "Save the preference set when applied", .type = Int, .defaultValue = kDefaultAutoSave,
     .meaning = "not 0: applying the preferences saves the set",
     .storage = "gAutoSave (program/preference_state.h)", .state = &gAutoSave, .fileKey = "preference.ini: AUTOSAVE"},
    {.name = "Reader of dropped files (user)", .type = Int, .defaultValue = kDefaultDragDropType,
     .meaning = "0 data station, 1 Odyssey, 2 Bruker; replaces roroziri.ini's DRAGNDROPFTYPE",
     .storage = "gDragDropType (program/settings_state.h)", .state = &gDragDropType, .fileKey = "preference.ini: DRAGNDROPTYPE"},
    {.name = "Preference set", .type = Text,
     .meaning = "the preference set start-up loads (default.txt in the preference folder when new)",
     .storage = "gPrefSetPath (program/preference_state.h)", .state = &gPrefSetPath, .fileKey = "preference.ini: FILE"},
    {.name = "Plot tool", .type = Text,
     .meaning = "the program File > Export to Graphyte starts",
     .storage = "gToolPath (program/preference_state.h)", .state = &gToolPath, .fileKey = "preference.ini: TOOL"},

    // ------------------------------------------------------------ preference set: display keys
    {.name = "Trace colour", .type = Int, .defaultValue = kDefaultTraceColor, .minValue = 0, .maxValue = 0xFFFFFF,
     .meaning = "colour of the spectrum trace, 0xRRGGBB", .storage = "gTraceColor (program/preference_state.h)", .state = &gTraceColor,
     .fileKey = "preference set: COLOR"},
    {.name = "Plot style", .type = Int, .defaultValue = kDefaultTraceStyle, .minValue = 0, .maxValue = 7,
     .meaning = "0 thin line, 1 connected points, 2 scatter, 3 vertical bar, 4 horizontal bar, 5 fat line, 6 thin step, 7 fat step",
     .storage = "gTraceStyle (program/preference_state.h)", .state = &gTraceStyle, .fileKey = "preference set: LINESTYLE"},
    {.name = "Trace thickness", .type = Int, .defaultValue = kDefaultTraceThickness, .minValue = 1,
     .maxValue = kMaxTraceThickness, .outOfRange = OutOfRange::ReadAsDefault,
     .meaning = "thickness of the trace in pixels; a value outside the thickness control's range is read as 1",
     .storage = "gTraceThickness (program/preference_state.h)", .state = &gTraceThickness, .fileKey = "preference set: LINETHICK"},
    {.name = "Plot background", .type = Int, .defaultValue = kDefaultPlotBgColor, .minValue = 0, .maxValue = 0xFFFFFF,
     .meaning = "colour of the plot area, 0xRRGGBB", .storage = "gPlotBgColor (program/preference_state.h)", .state = &gPlotBgColor,
     .fileKey = "preference set: BGCOLOR"},
    {.name = "Zoom and pan", .type = Int, .defaultValue = kDefaultZoomPan,
     .meaning = "not 0: the graph zooms and pans with the mouse", .storage = "gZoomPan (program/preference_state.h)", .state = &gZoomPan,
     .fileKey = "preference set: ZOOMPAN"},
    {.name = "Preview", .type = Int, .defaultValue = kDefaultPreview,
     .meaning = "not 0: graph settings are tried on the current window while the preferences are open",
     .storage = "gPreview (program/preference_state.h)", .state = &gPreview, .fileKey = "preference set: PREVIEW"},
    {.name = "Grid", .type = Int, .defaultValue = kDefaultGridOn,
     .meaning = "not 0: x and y grid lines", .storage = "gGridOn (program/preference_state.h)", .state = &gGridOn,
     .fileKey = "preference set: GRID"},
    {.name = "Horizontal cursor", .type = Int, .defaultValue = kDefaultAddCursor,
     .meaning = "not 0: a horizontal cursor with its height read-out", .storage = "gAddCursor (program/preference_state.h)", .state = &gAddCursor,
     .fileKey = "preference set: ADDCURSOR"},
    {.name = "FFT timing", .type = Int, .defaultValue = kDefaultCheckFft,
     .meaning = "copied into gFftSpeed when the preferences are applied",
     .storage = "gCheckFft (program/preference_state.h)", .state = &gCheckFft, .fileKey = "preference set: CHECKFFT"},
    {.name = "Right-drag zoom off", .type = Int, .defaultValue = kDefaultDisableRightZoom,
     .meaning = "not 0: no right-button drag zoom; gQuickZoom becomes its negation when applied",
     .storage = "gDisableRightZoom (program/preference_state.h)", .state = &gDisableRightZoom, .fileKey = "preference set: DISABLERIGHTZOOM"},
    {.name = "Process on load", .type = Int, .defaultValue = kDefaultProcessOrvexAuto,
     .meaning = "not 0: a window set up with AUTOLOAD on is processed at once",
     .storage = "gProcessOrvexAuto (program/preference_state.h)", .state = &gProcessOrvexAuto, .fileKey = "preference set: PROCESSORVEX"},
    {.name = "Show the isotope-cluster fit", .type = Int, .defaultValue = kDefaultThrashWindow,
     .meaning = "not 0: the isotope-cluster fit is shown while it runs",
     .storage = "gThrashWindow (program/settings_state.h)", .state = &gThrashWindow, .fileKey = "preference set: THRASHWINDOW"},
    {.name = "Zoom to the mass range", .type = Int, .defaultValue = kDefaultDoMassRange,
     .meaning = "not 0: new windows, and the current one when applied, zoom to LEFTRANGE .. RIGHTRANGE",
     .storage = "gDoMassRange (program/preference_state.h)", .state = &gDoMassRange, .fileKey = "preference set: DOMASSRANGE"},
    {.name = "Mass range, low end", .type = Double, .defaultValue = kDefaultMassRangeLeft,
     .meaning = "low end of that range, in the window's x units; a value that is no finite number is read as 0",
     .storage = "gMassRangeLeft (program/preference_state.h)", .state = &gMassRangeLeft, .fileKey = "preference set: LEFTRANGE"},
    {.name = "Mass range, high end", .type = Double, .defaultValue = kDefaultMassRangeRight,
     .meaning = "high end of that range", .storage = "gMassRangeRight (program/preference_state.h)", .state = &gMassRangeRight,
     .fileKey = "preference set: RIGHTRANGE"},
    {.name = "Label font", .type = Int, .defaultValue = kDefaultTextFontIndex, .minValue = 0, .maxValue = 14,
     .meaning = "font of peak labels, index in the preferences' font list",
     .storage = "gTextFontIndex (program/preference_state.h)", .state = &gTextFontIndex, .fileKey = "preference set: TEXTFONT"},
    {.name = "Label size", .type = Int, .defaultValue = kDefaultTextSizeIndex, .minValue = 0, .maxValue = 13,
     .meaning = "size of peak labels, index in the preferences' size list",
     .storage = "gTextSizeIndex (program/preference_state.h)", .state = &gTextSizeIndex, .fileKey = "preference set: TEXTSIZE"},

    // ------------------------------------------------------------ preference set: decimals keys
    {.name = "Decimals of m/z", .type = Int, .defaultValue = kDefaultDecimalsMz, .minValue = 0,
     .maxValue = kMaxDecimals, .outOfRange = OutOfRange::Refuse,
     .meaning = "decimals of m/z in peak lists, peak labels and the calibration table; a number no list can show changes nothing",
     .storage = "gDecimalsMz (program/preference_state.h)", .state = &gDecimalsMz, .fileKey = "preference set: DECIMALSMZ"},
    {.name = "Decimals of frequency", .type = Int, .defaultValue = kDefaultDecimalsFreq, .minValue = 0,
     .maxValue = kMaxDecimals, .outOfRange = OutOfRange::Refuse,
     .meaning = "decimals of frequencies", .storage = "gDecimalsFreq (program/preference_state.h)", .state = &gDecimalsFreq,
     .fileKey = "preference set: DECIMALSFREQ"},
    {.name = "Decimals of error", .type = Int, .defaultValue = kDefaultDecimalsErr, .minValue = 0,
     .maxValue = kMaxDecimals, .outOfRange = OutOfRange::Refuse,
     .meaning = "decimals of mass errors", .storage = "gDecimalsErr (program/preference_state.h)", .state = &gDecimalsErr,
     .fileKey = "preference set: DECIMALSERR"},
    {.name = "Decimals of abundance", .type = Int, .defaultValue = kDefaultDecimalsAbun, .minValue = 0,
     .maxValue = kMaxDecimals, .outOfRange = OutOfRange::Refuse,
     .meaning = "decimals of abundances", .storage = "gDecimalsAbun (program/preference_state.h)", .state = &gDecimalsAbun,
     .fileKey = "preference set: DECIMALSABUN"},

    // ------------------------------------------------------------ preference set: element limits
    // One key per set: the digit n is 1 for the formula calculator, 2 for the single-formula
    // calculator (gElementLimits1, gElementLimits2 of program/preference_state.h).
    {.name = "Most carbon atoms", .type = Int, .defaultValue = ElementLimitSet{}.carbonMax,
     .meaning = "largest number of carbon atoms in a formula; -1 no limit", .storage = "ElementLimitSet::carbonMax", .state = &gElementLimits1.carbonMax,
     .fileKey = "preference set: CARBONMAXn"},
    {.name = "Most hydrogen atoms", .type = Int, .defaultValue = ElementLimitSet{}.hydrogenMax,
     .meaning = "largest number of hydrogen atoms; -1 no limit", .storage = "ElementLimitSet::hydrogenMax", .state = &gElementLimits1.hydrogenMax,
     .fileKey = "preference set: HYDROGENMAXn"},
    {.name = "Most nitrogen atoms", .type = Int, .defaultValue = ElementLimitSet{}.nitrogenMax,
     .meaning = "largest number of nitrogen atoms", .storage = "ElementLimitSet::nitrogenMax", .state = &gElementLimits1.nitrogenMax,
     .fileKey = "preference set: NITROGENMAXn"},
    {.name = "Most oxygen atoms", .type = Int, .defaultValue = ElementLimitSet{}.oxygenMax,
     .meaning = "largest number of oxygen atoms", .storage = "ElementLimitSet::oxygenMax", .state = &gElementLimits1.oxygenMax,
     .fileKey = "preference set: OXYGENMAXn"},
    {.name = "Most sulfur atoms", .type = Int, .defaultValue = ElementLimitSet{}.sulfurMax,
     .meaning = "largest number of sulfur atoms", .storage = "ElementLimitSet::sulfurMax", .state = &gElementLimits1.sulfurMax,
     .fileKey = "preference set: SULFURMAXn"},
    {.name = "Most phosphorus atoms", .type = Int, .defaultValue = ElementLimitSet{}.phosphorousMax,
     .meaning = "largest number of phosphorus atoms", .storage = "ElementLimitSet::phosphorousMax", .state = &gElementLimits1.phosphorousMax,
     .fileKey = "preference set: PHOSPHOROUSMAXn"},
    {.name = "Most atoms of user element 1", .type = Int, .defaultValue = ElementLimitSet{}.userMax[0],
     .meaning = "largest number of atoms of the first user-defined element", .storage = "ElementLimitSet::userMax[0]", .state = &gElementLimits1.userMax[0],
     .fileKey = "preference set: USER1MAXn"},
    {.name = "Most atoms of user element 2", .type = Int, .defaultValue = ElementLimitSet{}.userMax[1],
     .meaning = "the second user-defined element", .storage = "ElementLimitSet::userMax[1]", .state = &gElementLimits1.userMax[1],
     .fileKey = "preference set: USER2MAXn"},
    {.name = "Most atoms of user element 3", .type = Int, .defaultValue = ElementLimitSet{}.userMax[2],
     .meaning = "the third user-defined element", .storage = "ElementLimitSet::userMax[2]", .state = &gElementLimits1.userMax[2],
     .fileKey = "preference set: USER3MAXn"},
    {.name = "Most atoms of user element 4", .type = Int, .defaultValue = ElementLimitSet{}.userMax[3],
     .meaning = "the fourth user-defined element", .storage = "ElementLimitSet::userMax[3]", .state = &gElementLimits1.userMax[3],
     .fileKey = "preference set: USER4MAXn"},
    {.name = "Most atoms of user element 5", .type = Int, .defaultValue = ElementLimitSet{}.userMax[4],
     .meaning = "the fifth user-defined element", .storage = "ElementLimitSet::userMax[4]", .state = &gElementLimits1.userMax[4],
     .fileKey = "preference set: USER5MAXn"},
    {.name = "Most atoms of user element 6", .type = Int, .defaultValue = ElementLimitSet{}.userMax[5],
     .meaning = "the sixth user-defined element", .storage = "ElementLimitSet::userMax[5]", .state = &gElementLimits1.userMax[5],
     .fileKey = "preference set: USER6MAXn"},
    {.name = "Allow radicals", .type = Int, .defaultValue = ElementLimitSet{}.allowRads,
     .meaning = "not 0: formulas with an odd electron count are kept", .storage = "ElementLimitSet::allowRads", .state = &gElementLimits1.allowRads,
     .fileKey = "preference set: ALLOWRADSn"},
    {.name = "Mass accuracy (ppm)", .type = Double, .defaultValue = ElementLimitSet{}.massAccuracy,
     .meaning = "mass error a formula may have, ppm; a value that is no finite number is read as 0",
     .storage = "ElementLimitSet::massAccuracy", .state = &gElementLimits1.massAccuracy, .fileKey = "preference set: MASSACCURACYn"},
    {.name = "Positive-ion mode", .type = Int, .defaultValue = ElementLimitSet{}.posMode,
     .meaning = "not 0: formulas are sought for positive ions", .storage = "ElementLimitSet::posMode", .state = &gElementLimits1.posMode,
     .fileKey = "preference set: POSMODEn"},
    {.name = "Negative-ion mode", .type = Int, .defaultValue = ElementLimitSet{}.negMode,
     .meaning = "not 0: formulas are sought for negative ions", .storage = "ElementLimitSet::negMode", .state = &gElementLimits1.negMode,
     .fileKey = "preference set: NEGMODEn"},
    {.name = "Neutral mode", .type = Int, .defaultValue = ElementLimitSet{}.neuMode,
     .meaning = "not 0: formulas are sought for neutral molecules", .storage = "ElementLimitSet::neuMode", .state = &gElementLimits1.neuMode,
     .fileKey = "preference set: NEUMODEn"},
};
#undef QV_EXCITE_TIME_SEEKER
// clang-format on
#pragma GCC diagnostic pop

bool inRange(const SettingDefinition& d, double value) {
    // Both ends belong to the range, so 0 and 20 are valid truncation counts and 21 is not. NaN
    // fails the comparisons and counts as outside. The function does not ask whether the setting
    // has a range at all; admitSettingValue does that first.
    return value >= d.minValue && value <= d.maxValue;
}

} // namespace

// Gives read-only access to the whole table in its written order, for callers that want to go
// through all settings. The view copies nothing, and the table lives as long as the program, so
// pointers and references to entries may be kept.
std::span<const SettingDefinition> settingDefinitions() {
    return kDefinitions;
}

// Finds the entry of one control, or nothing. The panel is the number from the resource's header,
// not the handle that loading the panel returns; a handle passed by mistake finds nothing or
// another panel's entry. The returned pointer leads into the constant table and may be kept.
const SettingDefinition* findSettingOfControl(std::string_view resource, int panel, int control) {
    // A plain walk through the table, which makes the first of several matches win. The cost grows
    // with the number of settings, so a caller that needs an entry often should keep the pointer.
    for (const SettingDefinition& d : kDefinitions) {
        // All three parts must agree. The numbers alone are not enough, as two resources may use
        // the same panel and control numbers for different things. The resource name has to be
        // spelled as in the constants at the top.
        if (d.control.resource == resource && d.control.panel == panel && d.control.control == control)
            return &d;
    }
    // No match is a normal answer, not an error: not every control has to have an entry. Callers
    // must test for it, as settingStartValue does before it reads the start value.
    return nullptr;
}

// Finds the entry of a key in a settings file. The key is the full text of the table, with the
// name of its source in front: 'preference set: DECIMALSMZ' is found, 'DECIMALSMZ' is not. The
// element limits are listed once for both sets with the letter n in place of the digit, so they
// are found as 'preference set: CARBONMAXn' and not with a 1 or 2 at the end.
const SettingDefinition* findSettingOfKey(std::string_view fileKey) {
    for (const SettingDefinition& d : kDefinitions) {
        // Entries that belong to a panel set no file key. The first test keeps an empty key from
        // matching one of them, which would apply the limits of an unrelated control to the value.
        // With an empty key the walk simply ends without a result. The comparison is exact, with
        // case and spaces.
        if (!fileKey.empty() && d.fileKey == fileKey)
            return &d;
    }
    // Tells the caller that the table has no rule for the key. The admitKeyValue functions then
    // pass the value on as it was read.
    return nullptr;
}

// Tells the numeric start value of a control without loading its panel: for BATCH_FPSTART on the
// BATCH panel of batch.uir it is 500. Int, Switch and Choice settings are returned as double too,
// so the caller casts where it needs an int. For a Text entry the number has no meaning, as its
// start value is in defaultText.
double settingStartValue(std::string_view resource, int panel, int control, double fallback) {
    const SettingDefinition* definition = findSettingOfControl(resource, panel, control);
    // The fallback is used only when the control has no entry. A start value of 0 is a valid
    // answer and is returned as such, so a caller that must tell the two apart should use
    // findSettingOfControl.
    return definition != nullptr ? definition->defaultValue : fallback;
}

// Applies the rule of one setting to a value from outside. The result is the value to use, which
// may differ from the one given, or nothing if the value is to be refused. The entry itself is not
// changed and nothing is stored; that is left to the caller. The choices of a setting are not
// looked at, so a Choice value without a range passes even when no item carries it.
std::optional<double> admitSettingValue(const SettingDefinition& definition, double value) {
    // Without a range there is nothing to check, so the value passes as it is. The order also
    // spares the range test for such settings, whose bounds carry no meaning. Values on the bounds
    // count as inside.
    if (!definition.hasRange() || inRange(definition, value))
        return value;
    // Only values outside a real range get here, so the rule of the setting decides alone. There
    // is no default label, which lets the compiler warn if the enumeration gets a member that has
    // no case. Such a member would fall through to the refusal at the end.
    switch (definition.outOfRange) {
    // Here the range does not restrict the value that was read. It is not without effect, however:
    // applySettingDefinitions still gives the range of an Int or Double setting to its control.
    case OutOfRange::Keep:
        return value;
    // Takes the nearer bound: for Truncations, with the range 0 to 20, a 25 becomes 20 and a -3
    // becomes 0. std::clamp requires that the lower bound is not above the upper one, so an entry
    // must never have them reversed.
    case OutOfRange::Clamp:
        return std::clamp(value, definition.minValue, definition.maxValue);
    // Drops the value and takes the start value, not the nearer bound. A trace thickness of 0,
    // below its minimum of 1, gives the default thickness. Since the start value is returned
    // without a check, the table has to hold one that lies inside the range.
    case OutOfRange::ReadAsDefault:
        return definition.defaultValue;
    // Leaves the switch for the empty result below. Unlike with ReadAsDefault, no replacement is
    // chosen here, because the right one is what the program uses at the moment, and only the
    // caller knows it.
    case OutOfRange::Refuse:
        break;
    }
    // An empty result means 'change nothing'. It must not be read as zero; admitKeyValue puts the
    // current value in its place.
    return std::nullopt;
}

// The form for whole numbers. It goes through the double form, so the rules exist only once and
// the two cannot drift apart. The refusal is passed on unchanged.
std::optional<int> admitSettingValue(const SettingDefinition& definition, int value) {
    // The cast is what selects the double form. Without it the call would choose this very
    // function again and never come to an end. Nothing is lost on the way, as a double holds every
    // 32-bit int exactly.
    const std::optional<double> admitted = admitSettingValue(definition, static_cast<double>(value));
    // Must be tested before the value is read, since reading an empty optional is not allowed.
    if (!admitted)
        return std::nullopt;
    // An admitted value that was inside the range comes back as it went in. Rounding matters when
    // a bound or a start value replaced it: these are doubles and could have a fraction, and
    // lround takes the nearest whole number where a plain cast would cut it off, so a bound of 2.9
    // gives 3 and not 2. The bounds of a whole-number setting have to fit an int, as the result is
    // narrowed to one.
    return static_cast<int>(std::lround(*admitted));
}

// The form a reader of settings files needs: it gets the value found under a key and the value in
// use, and returns the one to store. There are three outcomes: the value itself, a replacement
// from the table, or the current value. With a current m/z precision of 4, a DECIMALSMZ of -1 is
// refused and 4 is returned, while a LINETHICK of 0 gives the default thickness whatever the
// current one is.
int admitKeyValue(std::string_view fileKey, int value, int current) {
    const SettingDefinition* definition = findSettingOfKey(fileKey);
    // A key the table does not know is not a reason to drop the value, so it passes unchecked. A
    // misspelled key has the same effect: no message appears, and the limits are simply not
    // applied.
    if (definition == nullptr)
        return value;
    // With an int argument this picks the int form of admitSettingValue, which also rounds. The
    // current value comes in only after a refusal; a clamped value or a start value is a result
    // like any other and wins over it.
    return admitSettingValue(*definition, value).value_or(current);
}

// The same for values with a fraction, such as the ends of the mass range; here nothing is
// rounded. Value and current must be of the same type, as a call with one int and one double fits
// both forms equally well and does not compile. For a setting of type Int use the int form,
// because this one would let 2.7 through if it lies in the range.
double admitKeyValue(std::string_view fileKey, double value, double current) {
    const SettingDefinition* definition = findSettingOfKey(fileKey);
    // As above, an unknown key leaves the value as it was read.
    if (definition == nullptr)
        return value;
    // The double argument leads straight to the form that holds the rules. The value in use
    // survives a refusal.
    return admitSettingValue(*definition, value).value_or(current);
}

// Writes the start values and limits of the table into a panel that is already loaded. The first
// number is the handle of the loaded panel and is used to write; the last is the panel's number in
// the resource and is used to select entries. They are easy to swap, as both are int. Calling it
// on a panel in use puts the listed controls back to their start values, so it belongs directly
// after loading.
void applySettingDefinitions(int panel, std::string_view resource, int panelId) {
    // A handle of zero or below does not stand for a loaded panel, so nothing is written. That
    // allows loadSettingPanel to pass on the result of a load without looking at it first.
    if (panel <= 0)
        return;
    // Goes through the whole table, as the entries of one panel need not stand together. The two
    // formula calculators, for instance, have their element rows in one place and their search
    // settings in another. Do not leave the loop at the first entry that does not match.
    for (const SettingDefinition& d : kDefinitions) {
        // Selects by resource and panel; the control is not compared, because all controls of the
        // panel are wanted. Entries for file keys name no panel and are passed over. Controls
        // without an entry keep what the resource gave them.
        if (d.control.resource != resource || d.control.panel != panelId)
            continue;
        const int control = d.control.control;
        // The type decides how the value reaches the control: numbers with limits, switches as 0
        // or 1, choices by selecting an item, texts as text. There is no default label here
        // either, so the compiler can point to a type that has no case.
        switch (d.type) {
        case SettingType::Int:
        case SettingType::Double:
            // The limits are set before the value, so the start value meets the limits of the
            // table and not those the resource gave the control. In the reverse order a start
            // value outside the old limits could run into them. For 'Calibration: walking terms'
            // the control gets 2 to 1000 and then 2. The rule for values outside the range plays
            // no part here; the control receives the limits alone.
            if (d.hasRange())
                ui::setCtrlRange(panel, control, d.minValue, d.maxValue);
            // The cast chooses the int form of setCtrlVal, so that a whole-number control is not
            // handed a double. It cuts off a fraction, so the start value of an Int entry has to
            // be a whole number in the table. Double entries pass their value as it stands.
            if (d.type == SettingType::Int)
                ui::setCtrlVal(panel, control, static_cast<int>(d.defaultValue));
            else
                ui::setCtrlVal(panel, control, d.defaultValue);
            break;
        // A switch gets its state without limits, even where the entry has a range; the bounds 0
        // and 1 serve admitSettingValue only. The state is not always a plain 0 or 1 by name: the
        // mode switch of the Phase Manual panel uses the constants for time and sweep rate.
        case SettingType::Switch:
            ui::setCtrlVal(panel, control, static_cast<int>(d.defaultValue));
            break;
        // The items of such a control each carry a value, and the start value has to be turned
        // into the position of the item that carries it. The control's own items are asked, not
        // the choices of the entry, so an item that is missing from the resource cannot be
        // selected even if the table lists it.
        case SettingType::Choice: {
            // Items may hold ints or doubles, depending on the control. Int is the assumption that
            // remains in force should the query leave the variable untouched, as its result is not
            // tested.
            ui::DataType type = ui::DataType::Int;
            ui::getCtrlDataType(panel, control, type);
            // Starts below every valid position, so an index that was never written cannot be
            // taken for the first item.
            int index = -1;
            // The value looked for is wrapped in the type of the control, so that it can be
            // compared with the items. The double form is needed for values such as the start unit
            // 1e-6 of the sequence tolerance, which a cast to int would turn into 0. For ring
            // codes held as ints the cast loses nothing.
            const ui::Value value = type == ui::DataType::Int ? ui::Value(static_cast<int>(d.defaultValue))
                                                              : ui::Value(d.defaultValue);
            // Selects only when the search succeeded and gave a real position. If no item carries
            // the start value, the control keeps the selection of its resource and no message
            // appears; when a ring opens on the wrong item, compare its values with the start
            // value in the table.
            if (ui::getIndexFromValue(panel, control, index, value) == ui::UIE_OK && index >= 0)
                ui::setCtrlIndex(panel, control, index);
            break;
        }
        // Writes defaultText, the only field that holds the start value of such an entry. Neither
        // limits nor choices apply to a text, so there is nothing to set before it.
        case SettingType::Text:
            ui::setCtrlVal(panel, control, d.defaultText);
            break;
        }
    }
}

// The call to use for panels that have entries in the table, in place of a bare load: it makes
// sure the panel has the start values and limits before the caller can show or read it. The
// resource name does two jobs, opening the file and selecting the entries, so it must be spelled
// as in the constants at the top; with another spelling the panel may load and still keep the
// resource's own values.
int loadSettingPanel(int parentPanel, std::string_view resource, int panelId) {
    // The parent is used only here. The result is the handle under which the panel can be written
    // to from now on, a different number from panelId, which stays valid for selecting entries.
    const int panel = ui::loadPanel(parentPanel, resource, panelId);
    // Comes after the load because it needs the handle. No test is made before it, as a handle of
    // zero or below makes it return at once.
    applySettingDefinitions(panel, resource, panelId);
    // The result of the load goes back unchanged in both cases, so the caller tests it just as
    // after a plain load. The caller also takes over the panel; nothing here keeps the handle or
    // closes the panel later.
    return panel;
}
