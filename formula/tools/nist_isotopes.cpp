#include "formula/tools/nist_isotopes.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>

namespace {

// Elements whose lightest isotope in the NIST table's "Most common isotopes" view has no
// composition, so the nominal offsets count from a mass number below every kept isotope.
struct OffsetReference {
    std::string_view symbol;
    int massNumber;
};
constexpr OffsetReference kOffsetReferences[] = {{"Th", 230}, {"U", 233}};

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// A value without its uncertainty: "13.00335483507(23)" -> "13.00335483507".
std::string_view withoutUncertainty(std::string_view value) {
    const std::size_t open = value.find('(');
    return trim(open == std::string_view::npos ? value : value.substr(0, open));
}

// Digits with at most one decimal point and at least one digit.
bool isDecimal(std::string_view s) {
    bool digit = false;
    bool point = false;
    for (char c : s) {
        if (c >= '0' && c <= '9')
            digit = true;
        else if (c == '.' && !point)
            point = true;
        else
            return false;
    }
    return digit;
}

std::optional<int> parseInteger(std::string_view s) {
    if (s.empty() || s.size() > 4 ||
        !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return std::atoi(std::string(s).c_str());
}

struct Block {
    std::map<std::string, std::string, std::less<>> fields;
    int firstLine = 0;
};

bool keepBlock(const Block& block, std::map<int, DerivedElement>& byNumber, std::string& error) {
    auto field = [&](std::string_view key) -> std::optional<std::string_view> {
        const auto it = block.fields.find(key);
        if (it == block.fields.end())
            return std::nullopt;
        return std::string_view(it->second);
    };
    const auto where = "block at line " + std::to_string(block.firstLine);
    const auto number = field("Atomic Number");
    const auto symbol = field("Atomic Symbol");
    const auto mass = field("Mass Number");
    const auto exact = field("Relative Atomic Mass");
    const auto composition = field("Isotopic Composition");
    if (!number || !symbol || !mass || !exact || !composition) {
        error = where + ": a field is missing";
        return false;
    }
    const auto atomicNumber = parseInteger(*number);
    const auto massNumber = parseInteger(*mass);
    if (!atomicNumber || !massNumber || symbol->empty()) {
        error = where + ": atomic number, symbol or mass number unreadable";
        return false;
    }
    const std::string_view abundance = withoutUncertainty(*composition);
    if (abundance.empty())
        return true;
    const std::string_view exactMass = withoutUncertainty(*exact);
    if (!isDecimal(abundance) || !isDecimal(exactMass)) {
        error = where + ": mass or composition is not a number";
        return false;
    }
    if (std::strtod(std::string(abundance).c_str(), nullptr) == 0.0)
        return true;
    // Deuterium and tritium are hydrogen.
    const std::string elementSymbol = *atomicNumber == 1 ? std::string("H") : std::string(*symbol);
    DerivedElement& element = byNumber[*atomicNumber];
    if (element.isotopes.empty()) {
        element.symbol = elementSymbol;
        element.atomicNumber = *atomicNumber;
    } else if (element.symbol != elementSymbol) {
        error = where + ": symbol differs from the element's other rows";
        return false;
    }
    DerivedIsotope isotope;
    isotope.massNumber = *massNumber;
    isotope.label = std::to_string(*massNumber) + elementSymbol;
    isotope.exactMass = std::string(exactMass);
    isotope.abundance = std::string(abundance);
    element.isotopes.push_back(isotope);
    return true;
}

void writeNumber(std::string& out, const std::string& decimal) {
    out += decimal;
    if (decimal.find('.') == std::string::npos)
        out += ".0";
}

} // namespace

bool deriveElementValues(std::string_view text, std::vector<DerivedElement>& elements, std::string& error) {
    elements.clear();
    std::map<int, DerivedElement> byNumber;
    Block block;
    int lineNumber = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view raw = text.substr(start, end - start);
        ++lineNumber;
        start = end + 1;
        const std::string_view line = trim(raw);
        if (line.empty()) {
            if (!block.fields.empty() && !keepBlock(block, byNumber, error))
                return false;
            block = Block{};
            continue;
        }
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            error = "line " + std::to_string(lineNumber) + ": no '='";
            return false;
        }
        if (block.fields.empty())
            block.firstLine = lineNumber;
        block.fields[std::string(trim(line.substr(0, equals)))] = std::string(trim(line.substr(equals + 1)));
    }
    if (!block.fields.empty() && !keepBlock(block, byNumber, error))
        return false;

    for (auto& [number, element] : byNumber) {
        std::stable_sort(
            element.isotopes.begin(), element.isotopes.end(),
            [](const DerivedIsotope& a, const DerivedIsotope& b) { return a.massNumber < b.massNumber; });
        int reference = element.isotopes.front().massNumber;
        for (const OffsetReference& r : kOffsetReferences)
            if (r.symbol == element.symbol)
                reference = std::min(reference, r.massNumber);
        for (DerivedIsotope& isotope : element.isotopes)
            isotope.nominalOffset = isotope.massNumber - reference;
        elements.push_back(element);
    }
    std::sort(elements.begin(), elements.end(),
              [](const DerivedElement& a, const DerivedElement& b) { return a.symbol < b.symbol; });
    return true;
}

std::string elementValuesSource(const std::vector<DerivedElement>& elements) {
    std::size_t isotopeTotal = 0;
    for (const DerivedElement& element : elements)
        isotopeTotal += element.isotopes.size();
    std::string out;
    out += "// The element and isotope table's fixed data: written by qv_element_values_gen\n"
           "// (formula/tools/element_values_gen.cpp) from data/nist-isotopes.txt by the rules of\n"
           "// data/README.md. Do not edit; regenerate with\n"
           "//   cmake --build <build folder> --target qv_element_values\n"
           "//\n"
           "// " +
           std::to_string(elements.size()) + " elements in byte order of their symbols, " +
           std::to_string(isotopeTotal) +
           " isotopes in ascending mass number:\n"
           "// symbol, isotope count, then per isotope label, exact mass, abundance, nominal offset.\n"
           "// Included once, by formula/element_table.cpp, which defines ElementValueRow.\n\n"
           "inline constexpr ElementValueRow kElementValueRows[] = {\n";
    for (const DerivedElement& element : elements) {
        out += "    {\"" + element.symbol + "\", " + std::to_string(element.isotopes.size()) + ", {\n";
        for (const DerivedIsotope& isotope : element.isotopes) {
            out += "        {\"" + isotope.label + "\", ";
            writeNumber(out, isotope.exactMass);
            out += ", ";
            writeNumber(out, isotope.abundance);
            out += ", " + std::to_string(isotope.nominalOffset) + "},\n";
        }
        out += "    }},\n";
    }
    out += "};\n";
    return out;
}
