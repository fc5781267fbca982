#pragma once
// One peak of the Kendrick analysis.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/signal/array.h"

struct KendrickRecord {
    // Length of the element-count list in `hits`: C, H, N, O, S, P and user elements 1 to 6.
    static constexpr std::size_t kHitElementCount = 12;
    // Field lengths of the two texts (kept where they are cut for display).
    static constexpr std::size_t kLabelLength = 160;
    static constexpr std::size_t kFormulaLength = 56;

    std::int32_t hitCount = 0;     // formula hits: 0 none, 1 single, >1 several, negative for an isotope peak
    std::int32_t kmdMilli = 0;     // Kendrick mass defect in milli-units
    std::int32_t peakIndex = 0;    // index of the peak in the record's peak list, from 0
    std::int32_t zStar = 0;        // Z* from -14 to -1
    std::int32_t series = 0;       // CH2 series number within the block; -1 before the growth
    std::int32_t isotopeCode = 0;  // 100 x user element 2 + user element 1 of the assigned formula
    double dbe = 0.0;              // DBE of the assigned formula
    double theoreticalMz = 0.0;    // m/z of the assigned formula; -1.0 when none
    double confidence = 0.0;       // 100 single hit, 50 several hits, 0 no hit
    double mz = 0.0;               // measured m/z
    double relAbundance = 0.0;     // relative abundance, %
    double resolvingPower = 0.0;   // resolving power
    std::string label;             // assignment text shown in lists and labels
    std::string formula;           // assigned formula text
    sig::IntArray hits;            // kHitElementCount element counts of the assigned formula; empty for none
    double sn = 0.0;               // signal to noise
    double abundance = 0.0;        // absolute abundance
    std::int32_t annotationId = 0; // graph annotation drawn for this peak by the Label command
    double ppmError = 0.0;         // assignment error in ppm; 1000.0 when none
    double frequency = 0.0;        // frequency, Hz
    std::int32_t c13Mark = 0;      // isotope-partner marks; -99 in c13Mark marks an isotope peak itself
    std::int32_t c13x2Mark = 0;
    std::int32_t s34Mark = 0;
    std::int32_t s34c13Mark = 0;
};
