#pragma once
// Hand-made Kendrick records for the petroleomics tests: both blocks with the classes of a
// typical assignment.
#include <cstdint>
#include <vector>

#include "spectrum/kendrick_record.h"
#include "spectrum/spectrum_record.h"

namespace petro_test {

struct Rec {
    const char* formula;
    int series;
    double mz;
    double abundance;
    double dbe;
    std::vector<int> hits; // C H N O S P U1 U2 (U3..U6 0); empty: no element-count list
    int hitCount = 1;
    double ppmError = 0.0;
    double sn = 0.0;
};

// Relative abundance half the abundance, resolving power 500000, Z* -10, KMD 250.
inline KendrickRecord make(const Rec& r) {
    KendrickRecord k;
    k.formula = r.formula;
    k.series = r.series;
    k.mz = r.mz;
    k.abundance = r.abundance;
    k.relAbundance = r.abundance / 2.0;
    k.resolvingPower = 500000.0;
    k.dbe = r.dbe;
    k.hitCount = r.hitCount;
    k.ppmError = r.ppmError;
    k.sn = r.sn;
    k.zStar = -10;
    k.kmdMilli = 250;
    if (!r.hits.empty()) {
        k.hits = sig::IntArray::zeros(KendrickRecord::kHitElementCount);
        for (std::size_t i = 0; i < r.hits.size(); ++i)
            k.hits[i] = r.hits[i];
    }
    return k;
}

inline SpectrumRecord recordOf(const std::vector<Rec>& odd, const std::vector<Rec>& even) {
    SpectrumRecord record;
    record.kendrickOdd = sig::Array<KendrickRecord>::zeros(odd.size());
    record.kendrickEven = sig::Array<KendrickRecord>::zeros(even.size());
    for (std::size_t i = 0; i < odd.size(); ++i)
        record.kendrickOdd[i] = make(odd[i]);
    for (std::size_t i = 0; i < even.size(); ++i)
        record.kendrickEven[i] = make(even[i]);
    record.kendrickOddCount = static_cast<std::int32_t>(odd.size());
    record.kendrickEvenCount = static_cast<std::int32_t>(even.size());
    return record;
}

// Abundances of the fixture add up to this.
inline constexpr double kFixtureTotal = 307.0;

// A class in both blocks (O2), its 13C isotopologue class, a hydrocarbon class and its 13C
// class, N1 O2, O2 S1 and its 34S class named by user element 2 ("34S"), a record without a
// hit and one "No Hit". The 13C class of O2 stands at DBE 2 beside the O2 series there. S/N
// is three times the abundance.
inline SpectrumRecord fixture() {
    return recordOf(
        {
            {",O2 ", 0, 256.24, 100, 1, {16, 32, 0, 2, 0, 0, 0, 0}, 1, 0.25, 300},
            {",O2 ", 0, 270.26, 50, 1, {17, 34, 0, 2, 0, 0, 0, 0}, 1, -0.5, 150},
            {",HC", 1, 282.33, 40, 0, {20, 42, 0, 0, 0, 0, 0, 0}, 1, 0.75, 120},
            {",", 2, 300.10, 10, 0, {}, 0, 1000.0, 30},
            {"No Hit", 3, 310.10, 5, 0, {0, 0, 0, 0, 0, 0, 0, 0}, 0, 1000.0, 15},
        },
        {
            {",O2 13C1 ", 0, 257.24, 17, 2, {15, 32, 0, 2, 0, 0, 1, 0}, -1, 1.0, 51},
            {",HC13C1 ", 1, 283.33, 8, 0, {19, 42, 0, 0, 0, 0, 1, 0}, -1, 0.1, 24},
            {",N1 O2 ", 2, 271.25, 30, 1.5, {16, 33, 1, 2, 0, 0, 0, 0}, 1, -0.2, 90},
            {",O2 S1 ", 3, 288.20, 20, 1, {16, 32, 0, 2, 1, 0, 0, 0}, 1, 0.3, 60},
            {",O2 34S1 ", 4, 290.20, 2, 1, {16, 32, 0, 2, 0, 0, 0, 1}, -1, 0.4, 6},
            {",O2 ", 5, 284.27, 25, 2, {18, 36, 0, 2, 0, 0, 0, 0}, 2, 0.05, 75},
        });
}

} // namespace petro_test
