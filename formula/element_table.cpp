/*
 * Copies the compiled-in rows into gElementTable and answers the lookups made on it. Compile-time
 * checks first tie the rows to the header's counts and fixed positions, so a mismatch stops the
 * build. The table's null isotope pointers mark the unloaded state: loadedElement reacts by
 * filling the whole table, ExactCh2Mass by reading the rows directly.
 */
#include "formula/element_table.h"

#include <cstring>
#include <iterator>
#include <string_view>

namespace {

// The rows of the compiled-in data, as data/element_values.inc writes them.
struct IsotopeValueRow {
    const char* label;
    double exactMass;
    double abundance;
    int32_t nominalOffset;
};
struct ElementValueRow {
    const char* symbol;
    // How many leading entries of isotopes the loader copies; the array has room for ten whatever
    // the element.
    int32_t isotopeCount;
    IsotopeValueRow isotopes[kMaxIsotopesPerElement];
};

#include "data/element_values.inc"

// LoadElementValues indexes the rows up to kElementCount, so both lengths must agree.
static_assert(std::size(kElementValueRows) == kElementCount);

constexpr int isotopeTotal() {
    int total = 0;
    for (const ElementValueRow& row : kElementValueRows)
        total += row.isotopeCount;
    return total;
}
static_assert(isotopeTotal() == kIsotopeCount);

// Inserting or reordering rows shifts the fixed positions; this catches it for the six elements
// addressed by constant.
constexpr bool positionsHold() {
    auto is = [](int index, const char* symbol) {
        return std::string_view(kElementValueRows[index].symbol) == symbol;
    };
    return is(kElementCarbon, "C") && is(kElementHydrogen, "H") && is(kElementNitrogen, "N") &&
           is(kElementOxygen, "O") && is(kElementPhosphorus, "P") && is(kElementSulfur, "S");
}
static_assert(positionsHold());

// Copies text into a fixed field, always NUL-terminated.
template <std::size_t N> void copyText(char (&field)[N], const char* text) {
    // Longer text is cut: a 96-byte label keeps at most 95 characters. strncpy zero-fills what a
    // shorter text leaves.
    std::strncpy(field, text, N - 1);
    field[N - 1] = '\0';
}

} // namespace

// Static storage starts zeroed, so every isotopes pointer is null before the first load.
ElementRecord gElementTable[kElementCount];

int32_t LoadElementValues() {
    for (int e = 0; e < kElementCount; ++e) {
        const ElementValueRow& row = kElementValueRows[e];
        ElementRecord& element = gElementTable[e];
        copyText(element.symbol, row.symbol);
        // The arrays live until the program ends; a second fill reuses them, so nothing
        // that holds an isotope pointer is left dangling.
        if (element.isotopes == nullptr)
            element.isotopes = new IsotopeRecord[row.isotopeCount]();
        else
            std::memset(element.isotopes, 0,
                        sizeof(IsotopeRecord) * static_cast<std::size_t>(row.isotopeCount));
        element.isotopeCount = row.isotopeCount;
        for (int i = 0; i < row.isotopeCount; ++i) {
            IsotopeRecord& isotope = element.isotopes[i];
            copyText(isotope.label, row.isotopes[i].label);
            isotope.exactMass = row.isotopes[i].exactMass;
            isotope.abundance = row.isotopes[i].abundance;
            isotope.nominalOffset = row.isotopes[i].nominalOffset;
        }
    }
    return 0;
}

double ExactCh2Mass() {
    const IsotopeRecord* carbon = gElementTable[kElementCarbon].isotopes;
    const IsotopeRecord* hydrogen = gElementTable[kElementHydrogen].isotopes;
    // Index 0 is the lightest isotope: 12 + 2 x 1.00782503223 = 14.01565006446.
    if (carbon != nullptr && hydrogen != nullptr)
        return carbon[0].exactMass + 2.0 * hydrogen[0].exactMass;
    return kElementValueRows[kElementCarbon].isotopes[0].exactMass +
           2.0 * kElementValueRows[kElementHydrogen].isotopes[0].exactMass;
}

// position must be 0 to kElementCount - 1; it is used as an index unchecked.
const ElementRecord& loadedElement(int position) {
    if (gElementTable[position].isotopes == nullptr)
        LoadElementValues();
    return gElementTable[position];
}
