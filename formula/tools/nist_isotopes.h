#pragma once
// Derivation of the element table's fixed data from the NIST table "Atomic Weights and
// Isotopic Compositions with Relative Atomic Masses" in its linearized ASCII form
// (data/nist-isotopes.txt; data/README.md describes the format and the rules):
//   - an isotope is kept when its isotopic composition is present and non-zero;
//   - its exact mass and abundance are the relative atomic mass and the isotopic
//     composition without the uncertainty in parentheses, kept as their decimal text;
//   - hydrogen's rows D and T belong to hydrogen ("2H", "3H");
//   - the nominal offset counts from the element's lightest isotope of the NIST table's
//     "Most common isotopes" view: the lightest kept isotope, except thorium (230) and
//     uranium (233), whose lightest listed isotopes have no composition;
//   - the elements stand in ascending byte order of their symbols, each element's
//     isotopes in ascending mass number.
// Used by the generator of data/element_values.inc and by the test that compares the
// compiled-in table with the file.
#include <string>
#include <string_view>
#include <vector>

struct DerivedIsotope {
    std::string label; // "12C"
    int massNumber = 0;
    std::string exactMass; // decimal text as the file writes it: "12.0000000"
    std::string abundance; // decimal text: "0.9893", "1"
    int nominalOffset = 0;
};

struct DerivedElement {
    std::string symbol;
    int atomicNumber = 0;
    std::vector<DerivedIsotope> isotopes;
};

// Reads the whole file text (CR LF or LF line ends) into the kept elements. Returns false
// and describes the first fault in error when a block lacks a field or holds a value that
// is not a number where one is needed.
bool deriveElementValues(std::string_view text, std::vector<DerivedElement>& elements, std::string& error);

// The C++ text of data/element_values.inc for the derived elements.
std::string elementValuesSource(const std::vector<DerivedElement>& elements);
