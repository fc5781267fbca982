#pragma once
// The element and isotope table: every chemical element with a natural isotopic
// composition, its naturally occurring isotopes with exact mass, natural abundance and
// nominal-mass offset. It is the one source of atomic masses of the formula assignment.
//
// The values are fixed data compiled into the program (data/element_values.inc, written by
// formula/tools/element_values_gen.cpp from data/nist-isotopes.txt); LoadElementValues
// copies them into gElementTable once at start-up, and nothing changes the table after
// that. Consumers address an element by its fixed position (kElementCarbon, ...); nothing
// looks an element up by its symbol. "The mass" of an element is the exact mass of its
// first isotope.
#include <cstdint>

// One isotope, fields in this order.
struct IsotopeRecord {
    char label[96];        // mass number and symbol, no blank: "12C", "2H", "107Ag"
    double exactMass;      // relative atomic mass (u)
    double abundance;      // representative natural abundance as a fraction (0.9893 for 12C)
    int32_t nominalOffset; // mass number minus that of the element's lightest listed isotope
};

// One chemical element, fields in this order.
struct ElementRecord {
    char symbol[88];         // element symbol: "C", "Ag"
    int32_t isotopeCount;    // number of records in isotopes (1 to 10)
    IsotopeRecord* isotopes; // the isotopes in ascending mass number; owned by the table
};

inline constexpr int kElementCount = 84;
inline constexpr int kIsotopeCount = 288;
inline constexpr int kMaxIsotopesPerElement = 10;

// Fixed positions of the elements the formula assignment reads, counted from 0; the
// elements stand in ascending byte order of their symbols.
inline constexpr int kElementCarbon = 10;
inline constexpr int kElementHydrogen = 27;
inline constexpr int kElementNitrogen = 43;
inline constexpr int kElementOxygen = 49;
inline constexpr int kElementPhosphorus = 51;
inline constexpr int kElementSulfur = 61;

// All zero until LoadElementValues has run; read-only afterwards.
extern ElementRecord gElementTable[kElementCount];

// Fills all 84 records from the compiled-in data: symbol, isotope count, a zero-filled
// isotope array of exactly that length, and each isotope's label, exact mass, abundance
// and offset. Returns 0. Called once at start-up; a later call (test fixtures) writes the
// same values again into the arrays it allocated the first time.
int32_t LoadElementValues();

// Record `position` of the table, loading the table first when start-up has not (callers
// that run before it, such as tests of a single engine).
const ElementRecord& loadedElement(int position);

// The exact mass of CH2 (carbon-12 plus twice hydrogen-1, 14.01565006446): the step of a
// Kendrick CH2 series. Read from gElementTable; before LoadElementValues has run, from the
// compiled-in data the table is filled from (the same values).
double ExactCh2Mass();
