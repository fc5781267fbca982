/*
 * Turns sweep and delay settings into the terms of a quadratic phase, runs the constant-phase
 * search on a record, and reads such settings from text. The calculator functions keep the sign of
 * the sweep and work in Hz/s, while the band functions drop it and work in Hz/us, so their rates
 * are not interchangeable. iteratePhaseParameters ties the band functions together: rate, point
 * range and time correction go into the record and its curve before the search starts. The text
 * reader stands apart and returns kHz and ms, which must be converted before they fit
 * PhaseParameterInputs.
 */
#include "transform/phase_parameters.h"

#include "platform/os/trace.h"

#include "transform/threaded_phase.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>

namespace {

// A divisor of exactly zero gives 0 instead of infinity or NaN; a tiny one is still divided by.
double quotient(double numerator, double denominator) {
    return denominator != 0.0 ? numerator / denominator : 0.0;
}

} // namespace

double sweepTimeFromRate(double initialHz, double finalHz, double rateHzPerS) {
    return quotient(finalHz - initialHz, rateHzPerS);
}

double sweepRateFromTime(double initialHz, double finalHz, double timeS) {
    return quotient(finalHz - initialHz, timeS);
}

PhaseTerms calculatorPhaseTerms(double rateHzPerS, double delayS, int useDelayF, double bandwidthHz) {
    PhaseTerms terms;
    terms.a = quotient(std::numbers::pi, rateHzPerS);
    const double correction = useDelayF != 0 ? quotient(1.0, bandwidthHz) : 0.0;
    terms.b = 2.0 * std::numbers::pi * (delayS - correction);
    terms.c = kCalculatorConstant;
    return terms;
}

// The division by 1e6 turns Hz/s into Hz/us: 500000 to 100000 Hz in 0.004 s is 1e8 Hz/s, so 100.
double bandSweepRate(double initialHz, double finalHz, double timeS) {
    return quotient(std::fabs(initialHz - finalHz), timeS) / 1.0e6;
}

double bandSweepTime(double initialHz, double finalHz, double rateHzPerUs) {
    return quotient(std::fabs(initialHz - finalHz), rateHzPerUs * 1.0e6);
}

double phaseTimeCorrection(double relativeX, int useDelayF, double bandwidthHz) {
    // A relativeX of 1.2 is returned as it is, and so is 0.0; 0.95 and -1 fall through to the
    // default, as does NaN, which fails the first comparison.
    if (relativeX >= 0.0 && std::fabs(relativeX - 1.0) > 0.1)
        return relativeX;
    return useDelayF != 0 ? quotient(1.0, bandwidthHz) : 0.0;
}

PhaseBandIndexes excitationBandIndexes(double initialHz, double finalHz, double bandwidthHz, int pointCount) {
    PhaseBandIndexes band;
    // Written as a negated comparison so that a NaN bandwidth also gives the empty band.
    if (!(bandwidthHz > 0.0) || pointCount <= 0)
        return band;
    const double h = bandwidthHz / pointCount;
    const double n = pointCount;
    // Clamping happens while the values are still doubles, since converting one outside the range
    // of int is undefined. With 1000 Hz over 10 points, h is 100, and 250 to 420 Hz gives start 2
    // and end 5, so points 2, 3 and 4.
    const double low = std::clamp(std::floor(std::min(initialHz, finalHz) / h), 0.0, n);
    const double high = std::clamp(std::ceil(std::max(initialHz, finalHz) / h), 0.0, n);
    band.start = static_cast<int>(low);
    band.end = std::max(static_cast<int>(high), band.start);
    return band;
}

PhaseSearchResult iteratePhaseParameters(SpectrumRecord& record, const PhaseParameterInputs& inputs,
                                         int workerCount, PhaseSearchWorkspace& workspace,
                                         const PhaseScorer& scorer) {
    double rate = inputs.sweepRateHzPerUs;
    if (inputs.mode == kPhaseParamUseTime) {
        rate = bandSweepRate(inputs.initialHz, inputs.finalHz, inputs.exciteTimeS);
        os::trace("Sweeprate 345 is %f\n", rate);
    }

    record.hasPhaseParameters = 0;
    record.initialFrequency = inputs.initialHz;
    record.finalFrequency = inputs.finalHz;
    record.sweepRate = rate;
    record.usePhaseDelayF = inputs.useDelayF;
    record.phaseDelay = inputs.delayS;
    record.initialConstant = 0.0;

    const int n = std::max(record.pointCount, 0);
    const PhaseBandIndexes band =
        excitationBandIndexes(inputs.initialHz, inputs.finalHz, inputs.bandwidthHz, n);
    record.bandStartIndex = band.start;
    record.bandEndIndex = band.end;

    const double tf = phaseTimeCorrection(record.relativeX, inputs.useDelayF, inputs.bandwidthHz);
    record.phaseCurve = sig::DoubleArray::zeros(static_cast<std::size_t>(n));
    // A zero rate would make the quadratic term infinite, so the curve keeps its zeros. With no
    // points the band is empty, and the h computed below is never used.
    if (rate != 0.0) {
        const double h = inputs.bandwidthHz / n;
        // The rate is in Hz/us, hence the extra 1e6. A rate derived from the time is never
        // negative, so the curvature then does not show the sweep direction.
        const double a = std::numbers::pi / rate / 1.0e6;
        const double b = 2.0 * std::numbers::pi * (inputs.delayS - tf);
        for (int i = band.start; i < band.end; ++i) {
            const double f = i * h;
            const double d = f - inputs.finalHz;
            record.phaseCurve[static_cast<std::size_t>(i)] = a * d * d - b * f;
        }
    }

    const PhaseSearchResult result = threadedPhaseSearch(record, workerCount, workspace, scorer);

    // The curve may go only after the search has returned, because the record passed to it carries
    // the curve.
    record.phaseCurve.reset();
    record.phased = 1;
    record.phasedDatacount = n;
    return result;
}

// ---------------------------------------------------------------- the Thermo file

namespace {

// Reads the next non-empty line, without its line break, cut to kThermoLineLength characters.
bool nextThermoLine(std::istream& in, std::string& line) {
    std::string raw;
    while (std::getline(in, raw)) {
        // Lines ending in CR LF keep the CR after getline; removing it first lets a line holding
        // nothing else count as empty.
        if (!raw.empty() && raw.back() == '\r')
            raw.pop_back();
        if (raw.empty())
            continue;
        line = raw.substr(0, kThermoLineLength);
        return true;
    }
    return false;
}

// The decimal number right behind the key (blanks skipped); 0 when none is there.
double valueBehind(std::string_view line, std::size_t at) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
        ++at;
    // from_chars accepts a minus sign but not a plus, so the plus is stepped over here.
    if (at < line.size() && line[at] == '+')
        ++at;
    double value = 0.0;
    const char* first = line.data() + at;
    const char* last = line.data() + line.size();
    const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
    // Trailing text is ignored, so "12.5 ms" gives 12.5. from_chars also reads "inf" and "nan",
    // which the finite check turns into 0.
    if (error != std::errc{} || end == first || !std::isfinite(value))
        return 0.0;
    return value;
}

void examineThermoLine(std::string_view line, ThermoPhaseParameters& out) {
    struct Key {
        std::string_view text;
        std::optional<double> ThermoPhaseParameters::*field;
    };
    static constexpr Key kKeys[] = {
        {"FTDDelay = ", &ThermoPhaseParameters::delayMs},
        {"FTWFHIF = ", &ThermoPhaseParameters::initialKHz},
        {"FTWFLOF = ", &ThermoPhaseParameters::finalKHz},
        {"ftexwflength[ftcmodemsr] = ", &ThermoPhaseParameters::exciteTimeMs},
    };
    for (const Key& key : kKeys) {
        const std::size_t at = line.find(key.text);
        if (at != std::string_view::npos) {
            // A key without a readable number stores 0 rather than leaving the field empty, so it
            // still counts as present and replaces an earlier value.
            out.*key.field = valueBehind(line, at + key.text.size());
            return;
        }
    }
}

} // namespace

ThermoPhaseParameters readThermoPhaseParameters(std::istream& in) {
    ThermoPhaseParameters out;
    std::string line;
    bool have = nextThermoLine(in, line);
    std::string following;
    while (have) {
        // A short line is the wrapped end of the line before it.
        bool haveFollowing = nextThermoLine(in, following);
        // "FTDDelay = 12" followed by ".5" is examined as "FTDDelay = 12.5". Only one short line
        // is joined; a second one in a row becomes a line of its own.
        if (haveFollowing && following.size() < 4) {
            line += following;
            haveFollowing = nextThermoLine(in, following);
        }
        examineThermoLine(line, out);
        have = haveFollowing;
        line.swap(following);
    }
    return out;
}

ThermoPhaseParameters parseThermoPhaseParameters(std::string_view text) {
    std::istringstream in{std::string(text)};
    return readThermoPhaseParameters(in);
}
