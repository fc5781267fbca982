/*
 * Computes the isotope patterns of average protein-like molecules and prints them as the averagine
 * table. A mass becomes five rounded atom counts, the counts become a pattern by convolving one
 * atom at a time, and each pattern is scaled to its largest peak and written as a line. The
 * element order of averagineElements() ties the steps together, so the counts and the convolution
 * must index it alike.
 */
#include "deconv/tools/averagine_composition.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "formula/element_table.h"

std::array<AveragineElement, 5> averagineElements() {
    return {{{kElementCarbon, 4.9384},
             {kElementHydrogen, 7.7583},
             {kElementNitrogen, 1.3577},
             {kElementOxygen, 1.4773},
             {kElementSulfur, 0.0417}}};
}

std::array<int, 5> averagineAtomCounts(double mass) {
    std::array<int, 5> counts{};
    const auto elements = averagineElements();
    // For 500 Da carbon gives 4.9384 x 500 / 111.1254 = 22.22, so 22 atoms; sulfur gives 0.19, so
    // none.
    for (std::size_t e = 0; e < elements.size(); ++e)
        counts[e] = static_cast<int>(std::lround(elements[e].perResidue * mass / kAveragineResidueMass));
    return counts;
}

std::vector<double> isotopePeaks(const std::array<int, 5>& atoms, int maxPeaks) {
    // Convolution atom by atom, kept to a working length well past the peaks asked for (the
    // terms beyond it are far below any kept abundance).
    const std::size_t width = static_cast<std::size_t>(maxPeaks) + 64;
    std::vector<double> pattern(width, 0.0);
    pattern[0] = 1.0;
    std::vector<double> next(width);
    const auto elements = averagineElements();
    for (std::size_t e = 0; e < elements.size(); ++e) {
        const ElementRecord& element = loadedElement(elements[e].element);
        for (int a = 0; a < atoms[e]; ++a) {
            // The isotopes of one atom add into the same array, so it must start from zero for
            // that atom.
            std::fill(next.begin(), next.end(), 0.0);
            for (int i = 0; i < element.isotopeCount; ++i) {
                const IsotopeRecord& iso = element.isotopes[i];
                const std::size_t shift = static_cast<std::size_t>(iso.nominalOffset);
                for (std::size_t k = 0; k + shift < width; ++k)
                    next[k + shift] += pattern[k] * iso.abundance;
            }
            pattern.swap(next);
        }
    }
    pattern.resize(static_cast<std::size_t>(maxPeaks));
    return pattern;
}

std::string averagineTableText() {
    std::string text;
    for (int r = 0; r < 150; ++r) {
        const std::vector<double> peaks = isotopePeaks(averagineAtomCounts(500.0 * (r + 1)), 100);
        // The count ends at the last peak reaching 0.001 %, so weaker peaks before it stay in the
        // record and positions keep matching the isotope index.
        const double top = *std::max_element(peaks.begin(), peaks.end());
        int count = 0;
        for (int k = 0; k < 100; ++k)
            if (100.0 * peaks[static_cast<std::size_t>(k)] / top >= 0.001)
                count = k + 1;
        text += std::to_string(count);
        for (int k = 0; k < count; ++k) {
            char value[32];
            std::snprintf(value, sizeof value, " %.6f", 100.0 * peaks[static_cast<std::size_t>(k)] / top);
            text += value;
        }
        text += '\n';
    }
    return text;
}
