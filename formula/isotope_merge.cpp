/*
 * Combines the isotope compositions of single elements into the isotope peaks of a whole molecule.
 * MergeMultElements appends one result for each way of choosing one composition per element,
 * SumResults and CalculateResults fill in mass and probability, and CullResults and SortResults
 * thin and order the results. CreateFinalList then merges those of equal nominal offset into
 * peaks, which PlotFinal turns into a drawable outline. A result stores only places, that is,
 * indexes into each element's combinations, so the list must not be reordered or changed between
 * merging and the two calculations.
 */
#include "formula/isotope_merge.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace {

// The entries of a list that a calculation covers: the first entry's listLength, at most
// the list's size.
std::size_t coveredElements(const std::vector<IsotopeElement>& list) {
    // The first entry carries the length for the whole list. Testing it for 0 or less before the
    // cast keeps a negative length from turning into a huge one.
    if (list.empty() || list.front().listLength <= 0)
        return 0;
    return std::min(list.size(), static_cast<std::size_t>(list.front().listLength));
}

// The chosen composition of element e of a result, or null when the place is out of range.
const IsotopeCombination* chosen(const std::vector<IsotopeElement>& list, const IsotopeResult& result,
                                 std::size_t e) {
    // Callers treat null differently: SumResults skips the element, whereas CalculateResults sets
    // the whole probability to 0.
    if (e >= list.size() || e >= result.places.size())
        return nullptr;
    const std::int32_t place = result.places[e];
    const auto& combinations = list[e].combinations;
    if (place < 0 || static_cast<std::size_t>(place) >= combinations.size())
        return nullptr;
    return &combinations[static_cast<std::size_t>(place)];
}

} // namespace

// Counts through the places like an odometer, the last element turning fastest. Elements with 2
// and 3 compositions give 6 results: 0 0, 0 1, 0 2, 1 0, 1 1, 1 2. The number of results is the
// product of all counts and so grows quickly. New results go behind those already in the vector.
std::int32_t MergeMultElements(const std::vector<IsotopeElement>& list, std::vector<IsotopeResult>& results) {
    const std::size_t n = coveredElements(list);
    if (n == 0)
        return 0;
    std::vector<std::int32_t> counts(n);
    for (std::size_t e = 0; e < n; ++e) {
        counts[e] = static_cast<std::int32_t>(list[e].combinations.size());
        // An element without compositions leaves no complete choice, so nothing is appended.
        if (counts[e] == 0)
            return 0;
    }
    std::vector<std::int32_t> places(n);
    std::int32_t appended = 0;
    RecurseFill(places, 0);
    for (;;) {
        FillEndList(places, results);
        ++appended;
        const std::int32_t level = BackTrackPlaces(places, counts);
        if (level < 0)
            break;
        // Every place behind the advanced one starts again at 0. If the last place was advanced,
        // the level lies past the end and nothing is reset.
        RecurseFill(places, level + 1);
    }
    return appended;
}

void RecurseFill(std::vector<std::int32_t>& places, std::int32_t level) {
    for (std::size_t e = static_cast<std::size_t>(std::max(level, 0)); e < places.size(); ++e)
        places[e] = 0;
}

// Only the places are set here; mass, nominal offset and probability wait for SumResults and
// CalculateResults.
void FillEndList(const std::vector<std::int32_t>& places, std::vector<IsotopeResult>& results) {
    IsotopeResult result;
    result.places = places;
    results.push_back(std::move(result));
}

// Advances the rightmost place that still has a next composition and returns its index, or -1 when
// all are at their last. With counts 2 and 3, places 0 2 become 1 2 and 0 is returned; the caller
// then resets the second place, giving 1 0.
std::int32_t BackTrackPlaces(std::vector<std::int32_t>& places, const std::vector<std::int32_t>& counts) {
    const std::size_t n = std::min(places.size(), counts.size());
    for (std::size_t e = n; e-- > 0;) {
        if (places[e] + 1 < counts[e]) {
            ++places[e];
            return static_cast<std::int32_t>(e);
        }
    }
    return -1;
}

void SumResults(const std::vector<IsotopeElement>& list, std::vector<IsotopeResult>& results) {
    for (IsotopeResult& result : results) {
        // Starting from zero lets the sums be run again on the same results.
        result.mass = 0.0;
        result.nominalOffset = 0;
        for (std::size_t e = 0; e < result.places.size(); ++e) {
            if (const IsotopeCombination* c = chosen(list, result, e)) {
                result.mass += c->mass;
                result.nominalOffset += c->nominalOffset;
            }
        }
    }
}

// Multiplies the probabilities of the chosen compositions, so 0.9 and 0.8 give 0.72. CullResults
// reads this value and has to run afterwards.
void CalculateResults(const std::vector<IsotopeElement>& list, std::vector<IsotopeResult>& results) {
    for (IsotopeResult& result : results) {
        // A place that names no composition contributes no probability at all.
        result.probability = result.places.empty() ? 0.0 : 1.0;
        for (std::size_t e = 0; e < result.places.size(); ++e) {
            const IsotopeCombination* c = chosen(list, result, e);
            result.probability *= c ? c->probability : 0.0;
        }
    }
}

// The remaining probabilities are not rescaled, so later peak sums lack the share of the dropped
// results.
std::int32_t CullResults(std::vector<IsotopeResult>& results, double threshold) {
    // Written as "not above" so that a NaN probability is dropped as well.
    std::erase_if(results, [threshold](const IsotopeResult& r) { return !(r.probability > threshold); });
    return static_cast<std::int32_t>(results.size());
}

// CreateFinalList lists peaks in order of first appearance, so sorting first makes its peaks
// ascend by nominal offset. The merging itself does not need sorted input.
void SortResults(std::vector<IsotopeResult>& results) {
    std::stable_sort(results.begin(), results.end(), [](const IsotopeResult& a, const IsotopeResult& b) {
        return a.nominalOffset < b.nominalOffset;
    });
}

// Moves the compositions that places refer to, so it belongs before MergeMultElements; afterwards,
// existing results would point at different compositions.
void SortCombinations(IsotopeElement& element) {
    std::stable_sort(element.combinations.begin(), element.combinations.end(),
                     [](const IsotopeCombination& a, const IsotopeCombination& b) {
                         return a.nominalOffset < b.nominalOffset;
                     });
}

void KillResults(std::vector<IsotopeResult>& results) {
    // Swapping with an empty temporary also gives back the memory, which clear() would keep.
    std::vector<IsotopeResult>().swap(results);
}

// Each peak's mass is the probability-weighted mean of its results. Masses 101.0 and 101.2 with
// probabilities 0.3 and 0.1 give (30.3 + 10.12) / 0.4 = 101.05, with a range of 101.0 to 101.2.
std::int32_t CreateFinalList(const std::vector<IsotopeResult>& results,
                             std::vector<IsotopeFinalPeak>& final) {
    final.clear();
    // The weighted mass is kept as a sum of probability x mass until every result is in.
    std::vector<double> weighted;
    for (const IsotopeResult& r : results) {
        std::int32_t at = LookupPosition(final, r.nominalOffset);
        if (at < 0) {
            IsotopeFinalPeak peak;
            peak.nominalOffset = r.nominalOffset;
            peak.minMass = r.mass;
            peak.maxMass = r.mass;
            // final and weighted must grow together, because one index addresses both.
            final.push_back(peak);
            weighted.push_back(0.0);
            at = static_cast<std::int32_t>(final.size()) - 1;
        }
        // The reference is taken only after a possible push_back, which may move the elements.
        IsotopeFinalPeak& peak = final[static_cast<std::size_t>(at)];
        peak.probability += r.probability;
        weighted[static_cast<std::size_t>(at)] += r.probability * r.mass;
        ++peak.merged;
        peak.minMass = std::min(peak.minMass, r.mass);
        peak.maxMass = std::max(peak.maxMass, r.mass);
    }
    for (std::size_t i = 0; i < final.size(); ++i) {
        // A peak whose probabilities add up to 0 keeps the mean of its range.
        final[i].mass = final[i].probability > 0.0 ? weighted[i] / final[i].probability
                                                   : 0.5 * (final[i].minMass + final[i].maxMass);
    }
    return static_cast<std::int32_t>(final.size());
}

std::int32_t LookupPosition(const std::vector<IsotopeFinalPeak>& final, std::int32_t nominalOffset) {
    for (std::size_t i = 0; i < final.size(); ++i)
        if (final[i].nominalOffset == nominalOffset)
            return static_cast<std::int32_t>(i);
    return -1;
}

void KillFinal(std::vector<IsotopeFinalPeak>& final) {
    std::vector<IsotopeFinalPeak>().swap(final);
}

// Draws each peak as a narrow triangle on the baseline, two points to either side of the tip. The
// peaks are joined into one line in the order given, so they should arrive sorted by mass.
IsotopeStickOutline PlotFinal(const std::vector<IsotopeFinalPeak>& final) {
    IsotopeStickOutline out;
    if (final.empty())
        return out;
    out.x.reserve(final.size() * kIsotopeStickPoints);
    out.y.reserve(final.size() * kIsotopeStickPoints);
    double lo = 0.0, hi = 0.0, top = 0.0;
    bool first = true;
    for (const IsotopeFinalPeak& peak : final) {
        // A peak merged from a single result has a range of 0 and gets the minimum width instead.
        const double w = std::max(peak.maxMass - peak.minMass, kIsotopeStickMinWidth);
        const double xs[kIsotopeStickPoints] = {peak.mass - w, peak.mass - 0.5 * w, peak.mass,
                                                peak.mass + 0.5 * w, peak.mass + w};
        const double ys[kIsotopeStickPoints] = {0.0, 0.0, peak.probability, 0.0, 0.0};
        for (int i = 0; i < kIsotopeStickPoints; ++i) {
            out.x.push_back(xs[i]);
            out.y.push_back(ys[i]);
        }
        // The first peak sets the limits outright; comparing with the initial 0 would stretch the
        // x range down to zero mass.
        lo = first ? xs[0] : std::min(lo, xs[0]);
        hi = first ? xs[4] : std::max(hi, xs[4]);
        top = first ? peak.probability : std::max(top, peak.probability);
        first = false;
    }
    const double xMargin = kIsotopeStickMargin * (hi - lo);
    out.xMin = lo - xMargin;
    out.xMax = hi + xMargin;
    out.yMin = 0.0;
    // The margin is added only at the top, so the baseline stays at the lower edge.
    out.yMax = std::max(top, 0.0) * (1.0 + kIsotopeStickMargin);
    return out;
}
