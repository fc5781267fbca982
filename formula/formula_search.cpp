#include "formula/formula_search.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "formula/element_table.h"
#include "platform/threads/parallel_ranges.h"

namespace {

// Levels of the nested enumeration below carbon, in their nesting order.
enum Level { kN = 0, kO, kS, kP, kU1, kU2, kU3, kU4, kU5, kU6, kLevelCount };

constexpr double kPpm = 1000000.0;

// Nearest 32-bit value of a count computed in floating point; NaN gives 0.
std::int32_t clampCount(double v) {
    if (std::isnan(v))
        return 0;
    if (v >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (v <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

// Nearest integer, halves away from zero, as a clamped count.
std::int32_t roundCount(double v) {
    return clampCount(std::round(v));
}

double firstIsotopeMass(int element) {
    // A caller that runs before start-up loaded the table gets it loaded, instead of searching
    // with masses of 0 (which never ends).
    const ElementRecord& e = loadedElement(element);
    return e.isotopeCount > 0 && e.isotopes != nullptr ? e.isotopes[0].exactMass : 0.0;
}

std::string hitSymbol(const std::string& symbol) {
    if (symbol.empty())
        return kFormulaUnnamedSymbol;
    return symbol.substr(0, kFormulaSymbolLength);
}

enum class Mode { Series, Single };

// The limits, masses and weights of one search after the caps, the derived maxima and the
// switched-off elements have been applied, and the walk over the nested counts.
template <Mode M> class Enumerator {
public:
    Enumerator(const FormulaSearchSettings& s, const FormulaSearchRequest& r) : settings_(s), request_(r) {}

    // Runs the enumeration. Nothing is enumerated when m/z is not a positive number, the
    // tolerance is not a finite non-negative value, the carbon start lies below its minimum
    // or a level has no value.
    void run() {
        if (!prepare())
            return;
        walkCarbon();
    }

    // Series search.
    bool found = false;
    std::int32_t hitCount = 0;
    FormulaHit best;
    // Single-peak search.
    std::vector<FormulaCandidate> candidates;
    std::int32_t iterations = 0;

    // Limits the search used, for the hit blocks.
    std::int32_t cMin = 0, cMax = 0;
    std::int32_t lo[kLevelCount] = {}, hi[kLevelCount] = {};

private:
    const FormulaSearchSettings& settings_;
    const FormulaSearchRequest& request_;

    double mz_ = 0.0, tol_ = 0.0, electron_ = 0.0, dbeCorrection_ = 0.0;
    double mC_ = 0.0, mH_ = 0.0;
    double mass_[kLevelCount] = {};
    double dbeWeight_[kLevelCount] = {};    // change of 2 x DBE per atom (H excluded)
    double heteroWeight_[kLevelCount] = {}; // heteroatom count per atom
    double isotopeWeight_[kLevelCount] = {};
    bool oneIsotopeFlag_[kLevelCount] = {}; // elements that "Only 1 isotope" looks at
    bool topDownInForce_ = false;
    std::int32_t cStart_ = 0;
    std::int64_t hLo_ = 0, hHi_ = 0; // hydrogen counts a candidate may take
    bool hBounded_ = false;
    double hMinMass_ = 0.0; // hydrogen minimum x its mass, in the lightest completion

    // Active levels (more than one value, or looked at by "Only 1 isotope"); the others
    // keep their single value in counts_ and their mass in foldedMass_.
    int active_[kLevelCount] = {};
    int activeCount_ = 0;
    double foldedMass_ = 0.0;
    double minTail_[kLevelCount + 1] = {}; // lightest completion of active levels a.. end
    double maxTail_[kLevelCount + 1] = {}; // heaviest completion of active levels a.. end
    bool tailsPositive_[kLevelCount + 1] = {};

    std::int32_t carbon_ = 0;
    std::int32_t counts_[kLevelCount] = {};
    bool stop_ = false;

    bool prepare() {
        mz_ = request_.mz;
        if (!(mz_ > 0.0) || !std::isfinite(mz_))
            return false;
        tol_ = formulaToleranceDa(mz_, request_.ppm);
        if (!(tol_ >= 0.0) || !std::isfinite(tol_))
            return false;

        mC_ = firstIsotopeMass(kElementCarbon);
        mH_ = firstIsotopeMass(kElementHydrogen);
        mass_[kN] = firstIsotopeMass(kElementNitrogen);
        mass_[kO] = firstIsotopeMass(kElementOxygen);
        mass_[kS] = firstIsotopeMass(kElementSulfur);
        mass_[kP] = firstIsotopeMass(kElementPhosphorus);
        for (int k = 0; k < kFormulaUserElementCount; ++k)
            mass_[kU1 + k] = settings_.user[k].mass;

        if (settings_.positive != 0) {
            electron_ = -kFormulaElectronMass;
            dbeCorrection_ = 0.5;
        } else if (settings_.negative != 0) {
            electron_ = kFormulaElectronMass;
            dbeCorrection_ = -0.5;
        }

        const FormulaElementLimits* fixed[] = {&settings_.nitrogen, &settings_.oxygen, &settings_.sulfur,
                                               &settings_.phosphorus};
        for (int k = 0; k < 4; ++k) {
            lo[k] = fixed[k]->min;
            hi[k] = fixed[k]->max;
        }
        for (int k = 0; k < kFormulaUserElementCount; ++k) {
            lo[kU1 + k] = settings_.user[k].min;
            hi[kU1 + k] = settings_.user[k].max;
        }
        // Caps on user elements 1 and 2 apply before maxima are derived.
        if (hi[kU1] > request_.userCap1)
            hi[kU1] = request_.userCap1;
        if (hi[kU2] > request_.userCap2)
            hi[kU2] = request_.userCap2;
        // An element of no positive mass gives no bound to derive; it gets 0.
        for (int k = kU1; k <= kU6; ++k)
            if (hi[k] == -1 && !(mass_[k] > 0.0))
                hi[k] = 0;

        cMin = settings_.carbon.min;
        const std::int32_t hMin = settings_.hydrogen.min;

        double residual = mz_ + tol_ - cMin * mC_ - hMin * mH_;
        for (int k = kN; k <= kP; ++k)
            residual -= lo[k] * mass_[k];
        if constexpr (M == Mode::Single) {
            for (int k = kU1; k <= kU6; ++k)
                residual -= lo[k] * mass_[k];
            residual -= electron_;
        }

        cMax = settings_.carbon.max;
        if (cMax == -1)
            cMax = clampCount(cMin + std::floor(residual / mC_));
        for (int k = kN; k <= kP; ++k)
            if (hi[k] == -1)
                hi[k] = clampCount(lo[k] + std::floor(residual / mass_[k]));
        for (int k = kU1; k <= kU6; ++k)
            if (hi[k] == -1)
                hi[k] = clampCount(std::floor(residual / mass_[k]));

        if constexpr (M == Mode::Series) {
            for (int k = 0; k < kFormulaUserElementCount; ++k)
                if (!settings_.user[k].isotope)
                    lo[kU1 + k] = hi[kU1 + k] = 0;
            topDownInForce_ = settings_.topDown && request_.topDownOverride == 0;
            if (topDownInForce_)
                lo[kU1] = hi[kU1] = lo[kU2] = hi[kU2] = 0;
        }

        // Weights of the DBE, the heteroatom term and the isotope term.
        dbeWeight_[kN] = 1.0;
        dbeWeight_[kP] = 1.0;
        heteroWeight_[kN] = heteroWeight_[kS] = heteroWeight_[kP] = 1.0;
        heteroWeight_[kO] = static_cast<double>(request_.positiveFlag);
        for (int k = 0; k < kFormulaUserElementCount; ++k) {
            dbeWeight_[kU1 + k] = static_cast<double>(settings_.user[k].valence) - 2.0;
            oneIsotopeFlag_[kU1 + k] = settings_.onlyOneIsotope && settings_.user[k].isotope;
        }
        if constexpr (M == Mode::Series) {
            isotopeWeight_[kU1] = isotopeWeight_[kU2] = 1.0;
        } else {
            isotopeWeight_[kU1] = settings_.user[0].isotope ? 1.0 : 0.0;
            isotopeWeight_[kU2] = settings_.user[1].isotope ? 1.0 : 0.0;
        }

        // Carbon start.
        if constexpr (M == Mode::Series)
            cStart_ = roundCount((mz_ + tol_) / mC_);
        else
            cStart_ = clampCount(std::floor((residual + cMin * mC_) / mC_));
        if (cStart_ > cMax)
            cStart_ = cMax;
        if (cStart_ < cMin)
            return false;
        for (int k = 0; k < kLevelCount; ++k)
            if (lo[k] > hi[k])
                return false;

        // Hydrogen: counts within its limits; -1 as maximum = no upper limit.
        hLo_ = std::max<std::int64_t>(hMin, 0);
        hBounded_ = settings_.hydrogen.max != -1;
        hHi_ = hBounded_ ? settings_.hydrogen.max : std::numeric_limits<std::int32_t>::max();
        if (hHi_ < hLo_)
            return false;
        hMinMass_ = hMin * mH_;

        // Fold the levels of one value.
        for (int k = 0; k < kLevelCount; ++k) {
            if (lo[k] == hi[k] && !oneIsotopeFlag_[k]) {
                counts_[k] = lo[k];
                foldedMass_ += lo[k] * mass_[k];
            } else {
                active_[activeCount_++] = k;
            }
        }
        tailsPositive_[activeCount_] = true;
        for (int a = activeCount_ - 1; a >= 0; --a) {
            const int k = active_[a];
            const double m = mass_[k];
            minTail_[a] = minTail_[a + 1] + lo[k] * m;
            maxTail_[a] = maxTail_[a + 1] + hi[k] * m;
            tailsPositive_[a] = tailsPositive_[a + 1] && m > 0.0;
        }
        return true;
    }

    // Lowest value of a level (mass m > 0, inner levels positive) whose heaviest completion
    // can still reach m/z - tol; values below it hold no candidate.
    std::int64_t firstReachable(double fixedMass, double m, double heavierTail, std::int64_t from) const {
        if (!hBounded_)
            return from;
        const double need = mz_ - tol_ - fixedMass - heavierTail - static_cast<double>(hHi_) * mH_;
        const double v = std::floor(need / m) - 1.0;
        if (!(v > static_cast<double>(from)))
            return from;
        if (v > static_cast<double>(std::numeric_limits<std::int32_t>::max()))
            return static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1;
        return static_cast<std::int64_t>(v);
    }

    void walkCarbon() {
        for (std::int64_t c = cStart_; c >= cMin && !stop_; --c) {
            carbon_ = static_cast<std::int32_t>(c);
            const double fixedMass = c * mC_ + foldedMass_ + electron_;
            // The lightest completion of this carbon count lies above m/z + tol: try the
            // next lower one.
            if (fixedMass + minTail_[0] + hMinMass_ - mz_ > tol_)
                continue;
            // Its heaviest completion stays below m/z - tol: so does every lower count.
            if (hBounded_ && tailsPositive_[0] && mC_ > 0.0 &&
                fixedMass + maxTail_[0] + static_cast<double>(hHi_) * mH_ < mz_ - tol_)
                break;
            if (activeCount_ == 0)
                candidate(fixedMass);
            else
                walkLevel(0, fixedMass);
        }
    }

    void walkLevel(int a, double fixedMass) {
        const int k = active_[a];
        const double m = mass_[k];
        std::int64_t first = lo[k];
        std::int64_t last = hi[k];
        if (oneIsotopeFlag_[k]) {
            // A non-zero count of this element ends its loop once an earlier element that
            // "Only 1 isotope" looks at has a non-zero count.
            bool earlier = false;
            for (int j = kU1; j < k; ++j)
                earlier = earlier || (oneIsotopeFlag_[j] && counts_[j] != 0);
            if (earlier) {
                if (first != 0)
                    return;
                last = 0;
            }
        }
        if (m > 0.0 && tailsPositive_[a + 1])
            first = firstReachable(fixedMass, m, maxTail_[a + 1], first);
        const double lighter = minTail_[a + 1] + hMinMass_;
        const bool innermost = a + 1 == activeCount_;
        for (std::int64_t v = first; v <= last; ++v) {
            const double partial = fixedMass + static_cast<double>(v) * m;
            if (partial + lighter - mz_ > tol_)
                break;
            counts_[k] = static_cast<std::int32_t>(v);
            if (innermost)
                candidate(partial);
            else
                walkLevel(a + 1, partial);
            if (stop_)
                return;
        }
    }

    // One combination of every atom but hydrogen; m0 includes the electron term.
    void candidate(double m0) {
        const double hd = std::floor((mz_ - m0) / mH_);
        if (!(hd + 1.0 >= static_cast<double>(hLo_)) || hd > static_cast<double>(hHi_))
            return;
        std::int64_t h = static_cast<std::int64_t>(hd);
        double mass = m0 + static_cast<double>(h) * mH_;
        if (h < hLo_ || std::fabs(mass - mz_) > tol_) {
            ++h;
            if (h > hHi_)
                return;
            mass = m0 + static_cast<double>(h) * mH_;
            if (std::fabs(mass - mz_) > tol_)
                return;
        }
        evaluate(static_cast<std::int32_t>(h), mass);
        ++iterations;
        if (iterations == settings_.maxIterations)
            stop_ = true;
    }

    void evaluate(std::int32_t h, double mass) {
        double twiceDbe = 2.0 * carbon_ + 2.0 - h;
        double hetero = 0.0, isotope = 0.0;
        for (int k = 0; k < kLevelCount; ++k) {
            twiceDbe += dbeWeight_[k] * counts_[k];
            hetero += heteroWeight_[k] * counts_[k];
            isotope += isotopeWeight_[k] * counts_[k];
        }
        const double dbe = twiceDbe / 2.0 + dbeCorrection_;
        const double ppmError = (mz_ - mass) * kPpm / mz_;
        bool valid = !(counts_[kU1] > carbon_ || counts_[kU2] > counts_[kS]);
        double score = -1.0;
        if (valid)
            score = std::fabs(ppmError) * settings_.massErrorConstant + hetero * settings_.heteroConstant +
                    isotope * settings_.isotopeConstant;

        if constexpr (M == Mode::Series) {
            if (topDownInForce_ && (counts_[kU1] != 0 || counts_[kU2] != 0)) {
                valid = false;
                score = -1.0;
            }
            const bool accepted =
                settings_.showAll != 0 || (valid && dbe >= -0.5 && dbe <= settings_.maxDbe &&
                                           (dbe - std::floor(dbe) <= 1e-5 || settings_.allowRadicals));
            if (!accepted || !valid)
                return;
            if (!found || score < best.bestScore) {
                if (!seriesCheck(h))
                    return; // dropped: no best, no hit
                fillHit(best, h, dbe, mass, score);
                found = true;
            }
            ++hitCount;
        } else {
            const bool accepted = settings_.showAll > 0 ||
                                  (std::fabs(score + 1.0) > 1e-4 && dbe >= -0.5 && dbe <= settings_.maxDbe &&
                                   (dbe - std::floor(dbe) <= 1e-4 || settings_.allowRadicals));
            if (!accepted)
                return;
            FormulaCandidate& c = candidates.emplace_back();
            fillHit(c.hit, h, dbe, mass, score);
            c.ppmError = ppmError;
        }
    }

    // A new best in the odd block must leave C - n and H - 2n non-negative for each earlier
    // member of its series, n the CH2 units from that member to this m/z.
    bool seriesCheck(std::int32_t h) const {
        if (!topDownInForce_ || !request_.oddArray)
            return true;
        const auto& recs = request_.records;
        const std::int64_t index = request_.peakIndex;
        if (index <= 0 || index >= static_cast<std::int64_t>(recs.size()))
            return true;
        const std::int32_t series = recs[index].series;
        if (index - 1 == 0 || recs[index - 1].series < series)
            return true;
        const double ch2 = mC_ + 2.0 * mH_;
        for (std::int64_t j = index - 1; j >= 1 && recs[j].series >= series; --j) {
            const std::int64_t n = roundCount((mz_ - recs[j].mz) / ch2);
            if (carbon_ - n < 0 || h - 2 * n < 0)
                return false;
        }
        return true;
    }

public:
    // Fills the blocks of a hit with this search's limits and the given composition
    // (count and best alike).
    void fillHit(FormulaHit& hit, std::int32_t h, double dbe, double mass, double score) const {
        hit.carbon = {carbon_, cMax, carbon_, cMin};
        hit.hydrogen = {h, settings_.hydrogen.max, settings_.hydrogen.min, h};
        FormulaCountBlock* blocks[] = {&hit.nitrogen, &hit.oxygen, &hit.sulfur, &hit.phosphorus};
        for (int k = kN; k <= kP; ++k)
            *blocks[k] = {counts_[k], hi[k], lo[k], counts_[k]};
        for (int k = 0; k < kFormulaUserElementCount; ++k) {
            FormulaUserBlock& u = hit.user[k];
            u.count = u.best = counts_[kU1 + k];
            u.symbol = hitSymbol(settings_.user[k].symbol);
            u.max = hi[kU1 + k];
            u.min = lo[kU1 + k];
            u.enabled = settings_.user[k].isotope ? 1 : 0;
        }
        hit.dbe = dbe;
        hit.mass = hit.bestMass = mass;
        hit.score = hit.bestScore = score;
    }

    // The blocks of a hit without a candidate: limits and symbols, every count 0.
    void fillEmpty(FormulaHit& hit) {
        carbon_ = 0;
        std::fill(std::begin(counts_), std::end(counts_), 0);
        fillHit(hit, 0, 0.0, 0.0, -1.0);
    }
};

} // namespace

// ---------------------------------------------------------------- settings

namespace {

FormulaSearchSettings calculatorSettings(const CalculatorStart& start) {
    FormulaSearchSettings s;
    s.carbon = start.carbon;
    s.hydrogen = start.hydrogen;
    s.nitrogen = start.nitrogen;
    s.oxygen = start.oxygen;
    s.sulfur = start.sulfur;
    s.phosphorus = start.phosphorus;
    for (std::size_t i = 0; i < s.user.size(); ++i) {
        const CalculatorUserElementStart& u = start.user[i];
        s.user[i] = {std::string(u.symbol), u.mass, u.min, u.max, u.valence, u.isotope};
    }
    s.maxDbe = start.maxDbe;
    s.maxIterations = start.maxIterations;
    s.allowRadicals = start.allowRadicals;
    s.showAll = start.showAll;
    s.onlyOneIsotope = start.onlyOneIsotope;
    s.topDown = start.topDown;
    s.positive = start.positive;
    s.negative = start.negative;
    s.massErrorConstant = start.massErrorConstant;
    s.heteroConstant = start.heteroConstant;
    s.isotopeConstant = start.isotopeConstant;
    return s;
}

} // namespace

FormulaSearchSettings seriesCalculatorDefaults() {
    return calculatorSettings(kSeriesCalculatorStart);
}

FormulaSearchSettings singlePeakCalculatorDefaults() {
    return calculatorSettings(kSinglePeakCalculatorStart);
}

double formulaToleranceDa(double mz, double ppm) {
    return mz * ppm / kPpm;
}

bool formulaToleranceNeedsWarning(double mz, double ppm) {
    return formulaToleranceDa(mz, ppm) >= 1.0;
}

// ---------------------------------------------------------------- searches

FormulaSearchResult searchBestFormula(const FormulaSearchSettings& settings,
                                      const FormulaSearchRequest& request) {
    Enumerator<Mode::Series> e(settings, request);
    e.run();
    FormulaSearchResult result;
    result.found = e.found;
    result.hitCount = e.hitCount;
    result.iterations = e.iterations;
    if (e.found) {
        result.hit = e.best;
        result.isotopeCode = 100 * e.best.user[1].best + e.best.user[0].best;
    } else {
        e.fillEmpty(result.hit);
    }
    return result;
}

std::vector<FormulaSearchResult> searchBestFormulas(const FormulaSearchSettings& settings,
                                                    std::span<const FormulaSearchRequest> requests,
                                                    int maxThreads) {
    std::vector<FormulaSearchResult> results;
    const std::size_t threads =
        std::min<std::size_t>(static_cast<std::size_t>(std::max(1, std::min(maxThreads, thr::loopThreads()))),
                              std::max<std::size_t>(1, requests.size() / kFormulaSearchesPerThread));
    if (threads <= 1) {
        results.reserve(requests.size());
        for (const FormulaSearchRequest& request : requests)
            results.push_back(searchBestFormula(settings, request));
        return results;
    }
    results.resize(requests.size());
    // The element table is loaded here, before any worker reads it.
    loadedElement(kElementCarbon);
    // Each thread's batch takes the next request not yet taken until none is left, so a
    // thread whose searches happen to be long, or a worker that starts late, holds up no one.
    std::atomic<std::size_t> next{0};
    thr::forEachRange(
        threads, 1,
        [&](std::size_t, std::size_t) {
            for (std::size_t i = next.fetch_add(1, std::memory_order_relaxed); i < requests.size();
                 i = next.fetch_add(1, std::memory_order_relaxed))
                results[i] = searchBestFormula(settings, requests[i]);
        },
        static_cast<int>(threads));
    return results;
}

FormulaSearchOutcome seriesSearchOutcome(const FormulaSearchResult& result, std::int32_t userCap1,
                                         std::int32_t userCap2) {
    FormulaSearchOutcome o;
    o.hitCount = result.hitCount;
    if (result.hitCount == 0) {
        o.confidence = 0.0;
        o.labelCode = 0;
    } else if (result.hitCount == 1 && userCap1 != 0 && userCap2 != 0) {
        o.confidence = 100.0;
        o.labelCode = 1;
    } else {
        o.confidence = 50.0;
        o.labelCode = 100;
    }
    return o;
}

FormulaCandidateList searchAllFormulas(const FormulaSearchSettings& settings,
                                       const FormulaSearchRequest& request) {
    Enumerator<Mode::Single> e(settings, request);
    e.run();
    FormulaCandidateList list;
    list.candidates = std::move(e.candidates);
    list.iterations = e.iterations;
    return list;
}

std::int32_t bestScoredCandidate(const FormulaCandidateList& list) {
    if (list.candidates.empty())
        return -1;
    std::int32_t best = -1;
    for (std::size_t i = 0; i < list.candidates.size(); ++i) {
        const double score = list.candidates[i].hit.score;
        if (!(std::fabs(score + 1.0) > 1e-4))
            continue;
        if (best < 0 || score < list.candidates[static_cast<std::size_t>(best)].hit.score)
            best = static_cast<std::int32_t>(i);
    }
    return best < 0 ? 0 : best;
}

std::int32_t singleSearchLabelCode(const FormulaHit& hit, std::int32_t lineCount) {
    std::int64_t marked = 0;
    for (const FormulaUserBlock& u : hit.user)
        marked += static_cast<std::int64_t>(u.enabled != 0 ? 1 : 0) * u.count;
    if (marked == 0)
        return lineCount == 1 ? 1 : 100;
    if (marked > 0)
        return lineCount == 1 ? 200 : 400;
    return 100;
}

std::int32_t singleSearchHitCount(std::int32_t position) {
    return position == 0 ? 1 : position;
}

// ---------------------------------------------------------------- sorting by error

int ErrorCompare(const ErrorSortEntry& a, const ErrorSortEntry& b) {
    if (std::fabs(a.value - b.value) < 1e-8)
        return 0;
    return a.value < b.value ? -1 : 1;
}

std::vector<ErrorSortEntry> sortByError(std::vector<ErrorSortEntry> entries) {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const ErrorSortEntry& a, const ErrorSortEntry& b) { return a.value < b.value; });
    return entries;
}
