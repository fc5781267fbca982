#pragma once
// The heteroatom class filter: the nitrogen, oxygen, sulfur, vanadium and nickel counts of a
// class text ("N1 O2 S1 V1 Ni1 ", "HC") and the test of a class against the limits of the
// body filter. The limits come in as a value (BodyFilterLimits, formula/formula_options.h);
// the body-filter callbacks (formula/commands/body_filter_commands.h) keep the program's.
#include <cstdint>
#include <string_view>

#include "formula/formula_options.h"

// The heteroatom counts of a class.
struct ClassCounts {
    std::int32_t nitrogen = 0;
    std::int32_t oxygen = 0;
    std::int32_t sulfur = 0;
    std::int32_t vanadium = 0;
    std::int32_t nickel = 0;
};

// Reads the counts that follow "N", "O", "S", "V" and "Ni" in a class text: each symbol
// (capital, "Ni" before "N") takes the decimal digits right after it as its count; a symbol
// with no digits after it counts 0, as does a count too large for 32 bits (taken as the
// largest 32-bit value). Other characters are passed over; the text is never read past its
// end. A symbol that appears twice keeps the last count.
ClassCounts ParseClass(std::string_view text);

// True when a class passes the body filter: nitrogen, oxygen and sulfur counts at or below
// their limits, no vanadium unless the vanadium switch is on and no nickel unless the nickel
// switch is on.
bool UseBodyFilter(const ClassCounts& counts, const BodyFilterLimits& limits);
// The same for a class text (ParseClass, then the test).
bool UseBodyFilter(std::string_view classText, const BodyFilterLimits& limits);

// A three-term placeholder of the filter module that does nothing; returns 0.
int ThreeTerm();
