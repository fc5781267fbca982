// Writes the averagine table, data/averagine_lookup2.txt, from the element table.
//
// The averagine is the average residue of the proteins: per 111.1254 Da it holds C 4.9384,
// H 7.7583, N 1.3577, O 1.4773 and S 0.0417 atoms. Row r of the table is a molecule of
// 500 x (r + 1) Da: its atom counts are the composition x mass / 111.1254, rounded, and its
// isotope peak k is the summed abundance of every isotopic composition k mass units above the
// monoisotopic one (the elements' isotope abundances convolved by nominal offset). A record
// is the count c, then c percentages of the largest peak, from the monoisotopic peak to the
// last one of at least 0.001 %.
//
//   qv_averagine_table_gen OUTPUT
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "deconv/tools/averagine_composition.h"
#include "formula/element_table.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
        return 2;
    }
    LoadElementValues();
    const std::string text = averagineTableText();
    std::FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr || std::fwrite(text.data(), 1, text.size(), out) != text.size() ||
        std::fclose(out) != 0) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
