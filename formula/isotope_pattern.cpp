#include "formula/isotope_pattern.h"

#include <algorithm>

#include "formula/element_table.h"

namespace {

// While the factorials are formed the value is kept below this ceiling, so that factorials
// of several hundred atoms never overflow: above it, abundance powers are applied first.
constexpr double kProbabilityCeiling = 1e12;

IsotopeElement makeElement(const char* name, int32_t atomCount, int32_t listLength, int tableIndex) {
    const ElementRecord& record = loadedElement(tableIndex);
    IsotopeElement element;
    element.name = name;
    element.atomCount = atomCount;
    element.isotopeCount = record.isotopeCount;
    element.listLength = listLength;
    element.isotopes.reserve(static_cast<std::size_t>(std::max(record.isotopeCount, 0)));
    for (int i = 0; i < record.isotopeCount; ++i) {
        const IsotopeRecord& isotope = record.isotopes[i];
        element.isotopes.push_back({isotope.exactMass, isotope.abundance, isotope.nominalOffset});
    }
    return element;
}

// Appends a composition with its offset and mass to the element's result.
void keepComposition(IsotopeElement& element, double probability, const int32_t* isotopeCounts) {
    IsotopeCombination combination;
    combination.probability = probability;
    for (int i = 0; i < element.isotopeCount; ++i) {
        const IsotopeNode& isotope = element.isotopes[static_cast<std::size_t>(i)];
        combination.counts[static_cast<std::size_t>(i)] = isotopeCounts[i];
        combination.nominalOffset += isotopeCounts[i] * isotope.nominalOffset;
        combination.mass += isotopeCounts[i] * isotope.exactMass;
    }
    element.combinations.push_back(combination);
}

// Visits every distribution of the remaining atoms over the isotopes from `index` on, the
// first isotope's count falling from all atoms to none, every further count rising from 0,
// the last taking the remainder; keeps those strictly above the threshold.
void enumerate(IsotopeElement& element, const double* abundances, int32_t* counts, int index,
               int32_t remaining, double threshold) {
    const int last = element.isotopeCount - 1;
    if (index == last) {
        counts[index + 1] = remaining;
        const double probability = AbundanceCalc(element.isotopeCount + 1, counts, abundances, threshold);
        if (probability > threshold)
            keepComposition(element, probability, counts + 1);
        return;
    }
    if (index == 0) {
        for (int32_t k = remaining; k >= 0; --k) {
            counts[1] = k;
            enumerate(element, abundances, counts, 1, remaining - k, threshold);
        }
    } else {
        for (int32_t k = 0; k <= remaining; ++k) {
            counts[index + 1] = k;
            enumerate(element, abundances, counts, index + 1, remaining - k, threshold);
        }
    }
}

} // namespace

int32_t BuildIsotopes(int32_t listLength, int32_t carbonCount, int32_t hydrogenCount, int32_t sulfurCount,
                      std::vector<IsotopeElement>& list) {
    list.clear();
    if (listLength <= 0)
        return -1;
    list.resize(static_cast<std::size_t>(listLength));
    for (IsotopeElement& entry : list)
        entry.listLength = listLength;

    struct Wanted {
        const char* name;
        int32_t count;
        int tableIndex;
    };
    const Wanted wanted[] = {{"Carbon", carbonCount, kElementCarbon},
                             {"Hydrogen", hydrogenCount, kElementHydrogen},
                             {"Sulfur", sulfurCount, kElementSulfur}};
    std::size_t next = 0;
    for (const Wanted& w : wanted) {
        if (w.count <= 0)
            continue;
        // A list shorter than the number of elements asked for holds the first ones.
        if (next == list.size())
            break;
        list[next++] = makeElement(w.name, w.count, listLength, w.tableIndex);
    }
    return 0;
}

int32_t CalculateIsotope(std::vector<IsotopeElement>& list, int32_t elementCount, double threshold) {
    (void)elementCount;
    if (list.empty())
        return 0;
    const std::size_t length =
        std::min(list.size(), static_cast<std::size_t>(std::max(list.front().listLength, 0)));
    for (std::size_t i = 0; i < length; ++i)
        FindMax(list[i], threshold);
    return 0;
}

int32_t FindMax(IsotopeElement& element, double threshold) {
    const int32_t m = element.isotopeCount;
    if (m < 1 || m > kIsotopeCalcMaxIsotopes || element.isotopes.size() != static_cast<std::size_t>(m))
        return -1;
    element.combinations.clear();

    const int32_t atoms = element.atomCount;
    if (m == 1) {
        // A single isotope: the one composition is certain and is not held against the
        // threshold.
        keepComposition(element, 1.0, &atoms);
    } else {
        double abundances[kIsotopeCalcMaxIsotopes] = {};
        for (int i = 0; i < m; ++i)
            abundances[i] = element.isotopes[static_cast<std::size_t>(i)].abundance;
        int32_t counts[kIsotopeCalcMaxIsotopes + 1] = {};
        counts[0] = atoms;
        if (atoms >= 0)
            enumerate(element, abundances, counts, 0, atoms, threshold);
    }

    element.combinationCount = static_cast<int32_t>(element.combinations.size());
    element.maxOffset = 0;
    for (std::size_t i = 0; i < element.combinations.size(); ++i) {
        const int32_t offset = element.combinations[i].nominalOffset;
        if (i == 0 || offset > element.maxOffset)
            element.maxOffset = offset;
    }
    return 0;
}

// The value is formed factor by factor: factors of N! raise it while it is below the
// ceiling, factors of the k_i! lower it as soon as they are not larger than it, and above
// the ceiling abundance powers bring it down again. Once all of N! is in, the value can
// only shrink, so falling below the floor (a tenth of the threshold) ends the evaluation:
// the composition cannot pass.
double AbundanceCalc(int32_t n, const int32_t counts[], const double abundances[], double threshold) {
    if (n < 2 || n > kIsotopeCalcMaxIsotopes + 1)
        return -1.0;
    const int m = n - 1;
    const int32_t atoms = counts[0];
    const int32_t* k = counts + 1;
    const double floor = 0.1 * threshold;

    double p = 1.0;
    int32_t nextAtomFactor = 1;
    int32_t nextFactor[kIsotopeCalcMaxIsotopes] = {1, 1, 1, 1, 1};
    int32_t powersDone[kIsotopeCalcMaxIsotopes] = {};

    auto divisorsPending = [&] {
        for (int i = 0; i < m; ++i)
            if (nextFactor[i] <= k[i])
                return true;
        return false;
    };

    while (nextAtomFactor <= atoms || divisorsPending()) {
        bool progressed = false;
        if (nextAtomFactor <= atoms && p < kProbabilityCeiling) {
            p *= nextAtomFactor++;
            progressed = true;
        }
        if (nextAtomFactor > atoms && p < floor)
            return -1.0;
        for (int i = 0; i < m; ++i) {
            if (nextFactor[i] <= k[i] && nextFactor[i] <= p) {
                p /= nextFactor[i]++;
                progressed = true;
            }
        }
        if (p >= kProbabilityCeiling) {
            for (int i = 0; i < m; ++i) {
                if (powersDone[i] < k[i] && p >= kProbabilityCeiling) {
                    p *= abundances[i];
                    ++powersDone[i];
                    progressed = true;
                }
            }
        }
        if (!progressed) {
            // Nothing could be applied: every pending divisor is larger than the value and
            // all of N! is already in, so the value can no longer grow. Divide by them now rather
            // than wait forever; the value only shrinks, so no comparison with the floor
            // changes. A guard for termination: no atom count of the formula search gets here.
            if (divisorsPending()) {
                for (int i = 0; i < m; ++i)
                    if (nextFactor[i] <= k[i])
                        p /= nextFactor[i]++;
            } else {
                p *= nextAtomFactor++;
            }
        }
    }

    for (;;) {
        bool pending = false;
        for (int i = 0; i < m; ++i) {
            if (powersDone[i] >= k[i])
                continue;
            if (p < floor)
                return -1.0;
            p *= abundances[i];
            ++powersDone[i];
            pending = pending || powersDone[i] < k[i];
        }
        if (!pending)
            return p;
    }
}

int32_t KillIsoArray(std::vector<IsotopeElement>& list, int32_t listLength) {
    (void)listLength;
    list.clear();
    list.shrink_to_fit();
    return 0;
}
