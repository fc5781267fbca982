// qv_element_values_gen <nist-isotopes.txt> <element_values.inc>
//
// Writes the element table's fixed data (data/element_values.inc, committed, compiled into
// the program by formula/element_table.cpp) from the NIST isotope table. The build does not
// run it; the target qv_element_values does, after the NIST file has changed.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "formula/tools/nist_isotopes.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: qv_element_values_gen <nist-isotopes.txt> <element_values.inc>\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "cannot read " << argv[1] << "\n";
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::vector<DerivedElement> elements;
    std::string error;
    if (!deriveElementValues(text.str(), elements, error)) {
        std::cerr << argv[1] << ": " << error << "\n";
        return 1;
    }
    // Written beside the target and renamed over it, so a failed write leaves the old file.
    const std::string target = argv[2];
    const std::string temporary = target + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << elementValuesSource(elements);
        out.close();
        if (!out) {
            std::cerr << "cannot write " << temporary << "\n";
            std::remove(temporary.c_str());
            return 1;
        }
    }
    if (std::rename(temporary.c_str(), target.c_str()) != 0) {
        std::cerr << "cannot replace " << target << "\n";
        std::remove(temporary.c_str());
        return 1;
    }
    return 0;
}
