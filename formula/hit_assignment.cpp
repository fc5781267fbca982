/*
 * Turns an element composition found for one Kendrick record into labels, class text, theoretical
 * m/z and ppm error for its whole CH2 series. assign_single_hit is the centre: it shifts the
 * composition by whole CH2 units to each member, has BuildFormula write the texts and
 * CalculateTheorMass the masses, and stores the results in the record's even or odd block.
 * assignIsotopologue derives a composition from an already assigned parent, sends it down the same
 * path and then marks the series in the ranking. The rest fills mass tables from the loaded
 * element table, which must therefore be loaded first, and maps rows of the Kendrick list to the
 * two blocks.
 */
#include "formula/hit_assignment.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string_view>

#include "formula/element_table.h"
#include "formula/kendrick.h"

namespace {

// ---------------------------------------------------------------- masses

const ElementRecord& element(int position) {
    return loadedElement(position);
}

double isotopeMass(int position, int isotope) {
    return element(position).isotopes[isotope].exactMass;
}

double firstIsotopeMass(int position) {
    return isotopeMass(position, 0);
}

// C, H, N, O, S, P masses in the order of a hits list.
std::array<double, 6> elementMasses() {
    // CalculateTheorMass multiplies these by position with hits[0] to hits[5], so a change of
    // order here must be made in currentCounts and isotopologueHit too.
    return {firstIsotopeMass(kElementCarbon),   firstIsotopeMass(kElementHydrogen),
            firstIsotopeMass(kElementNitrogen), firstIsotopeMass(kElementOxygen),
            firstIsotopeMass(kElementSulfur),   firstIsotopeMass(kElementPhosphorus)};
}

void fillElementMasses(FormulaMassTable& table) {
    table[kMassH1] = firstIsotopeMass(kElementHydrogen);
    table[kMassC12] = firstIsotopeMass(kElementCarbon);
    // Isotopes are picked by their position in the element table: entry 1 of carbon for 13C here
    // and entry 2 of sulfur for 34S below. Reordering the table's isotopes would silently change
    // these masses.
    table[kMassC13] = isotopeMass(kElementCarbon, 1);
    table[kMassN14] = firstIsotopeMass(kElementNitrogen);
    table[kMassO16] = firstIsotopeMass(kElementOxygen);
    table[kMassS32] = firstIsotopeMass(kElementSulfur);
    table[kMassS34] = isotopeMass(kElementSulfur, 2);
    table[kMassP31] = firstIsotopeMass(kElementPhosphorus);
    table[kMassElectron] = kFormulaElectronMass;
}

// ---------------------------------------------------------------- blocks

std::span<KendrickRecord> block(SpectrumRecord& record, std::int32_t arraySelector) {
    // Selector 0 takes the even block, any other value the odd one. The span is a view into the
    // record's own array, so writes through it change the record, and it must not be kept once
    // that array is replaced.
    sig::Array<KendrickRecord>& array = arraySelector == 0 ? record.kendrickEven : record.kendrickOdd;
    const std::int32_t count = arraySelector == 0 ? record.kendrickEvenCount : record.kendrickOddCount;
    // The stored count is bounded on both sides: a negative count gives an empty block, and a
    // count of 10 over an array of 8 gives 8 records.
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(std::max(count, 0)), array.size());
    return {array.data(), n};
}

// Nearest integer, halves away from zero; values beyond int32 clamp.
std::int32_t nearest(double value) {
    if (std::isnan(value))
        return 0;
    // The range is tested on the rounded double before the cast, because converting a double that
    // does not fit int32 is undefined behaviour.
    const double r = std::round(value);
    if (r >= 2147483647.0)
        return 2147483647;
    if (r <= -2147483648.0)
        return -2147483647 - 1;
    // Halves go away from zero, so 2.5 gives 3 and -2.5 gives -3.
    return static_cast<std::int32_t>(r);
}

// The twelve current counts of a hit in hits-list order.
std::array<std::int32_t, KendrickRecord::kHitElementCount> currentCounts(const FormulaHit& hit) {
    std::array<std::int32_t, KendrickRecord::kHitElementCount> counts{};
    counts[0] = hit.carbon.count;
    counts[1] = hit.hydrogen.count;
    counts[2] = hit.nitrogen.count;
    counts[3] = hit.oxygen.count;
    counts[4] = hit.sulfur.count;
    counts[5] = hit.phosphorus.count;
    // The user elements follow the six fixed ones, so user element k sits in slot 6 + k.
    // CalculateTheorMass and isotopologueHit use the same offset.
    for (int k = 0; k < kFormulaUserElementCount; ++k)
        counts[static_cast<std::size_t>(6 + k)] = hit.user[static_cast<std::size_t>(k)].count;
    return counts;
}

sig::IntArray newHitsList(const std::array<std::int32_t, KendrickRecord::kHitElementCount>& counts) {
    return sig::IntArray::copyOf(counts.data(), counts.size());
}

std::string formatLine(const char* format, int index, double error, double mz, double theoretical) {
    char buffer[512];
    // The format must take one int and then three doubles, in the order index, error, mz,
    // theoretical. snprintf cuts a line that is longer than the buffer.
    std::snprintf(buffer, sizeof buffer, format, index, error, mz, theoretical);
    return buffer;
}

void trace(ReportSink& sink, const std::string& line) {
    sink.message({}, line);
}

} // namespace

// ---------------------------------------------------------------- formula texts

FormulaTexts BuildFormula(const FormulaHit& hit) {
    FormulaTexts texts;
    std::string& list = texts.elements;
    std::string& klass = texts.klass;

    // 1 carbon or hydrogen alone; 2 both; 0 once a heteroatom other than user elements 1
    // and 2 is present.
    int marker = 0;
    // An element that is absent still writes its two commas, so the symbol and count columns of
    // the list stay in place.
    auto carbonHydrogen = [&](const char* symbol, std::int32_t count) {
        if (count < 1) {
            list += ",,";
            return;
        }
        list += symbol;
        list += ',';
        list += std::to_string(count);
        list += ',';
        ++marker;
    };
    carbonHydrogen("C", hit.carbon.count);
    carbonHydrogen("H", hit.hydrogen.count);

    auto hetero = [&](const char* symbol, std::int32_t count) {
        if (count < 1) {
            list += ",,";
            return;
        }
        std::string piece = std::string(symbol) + ',' + std::to_string(count) + ',';
        // Six characters hold a one-letter symbol, its two commas and a count of up to three
        // digits, as in "O,123,".
        list += piece.substr(0, 6);
        // The class text collects only the elements beyond carbon and hydrogen: one nitrogen and
        // two oxygens give "N1 O2 " with a trailing blank. Setting the marker to 0 then keeps "HC"
        // out of the class.
        klass += symbol + std::to_string(count) + ' ';
        marker = 0;
    };
    hetero("N", hit.nitrogen.count);
    hetero("O", hit.oxygen.count);
    hetero("S", hit.sulfur.count);
    hetero("P", hit.phosphorus.count);

    for (int k = 0; k < kFormulaUserElementCount; ++k) {
        const FormulaUserBlock& user = hit.user[static_cast<std::size_t>(k)];
        if (user.count < 1) {
            list += ",,";
            continue;
        }
        if (user.symbol != kFormulaUnnamedSymbol) {
            std::string piece = user.symbol + ',' + std::to_string(user.count) + ", ";
            // Named user elements get a fixed width: a shorter piece is padded with blanks, a
            // longer one is cut.
            piece.resize(kUserElementPieceWidth, ' ');
            list += piece;
            klass += user.symbol + std::to_string(user.count) + ' ';
        }
        // The first two user elements carry 13C and 34S in the isotopologue path, so they do not
        // end the hydrocarbon class but only lower the marker from 2 to 1. A later user element
        // counts as a heteroatom and sets it to 0.
        if (k < 2) {
            if (marker == 2)
                marker = 1;
        } else {
            marker = 0;
        }
    }

    // Carbon, hydrogen and one atom of a first user element named X leave marker 1 and class "X1
    // ", which becomes "HCX1 ". Carbon and hydrogen with nothing else leave marker 2 and give
    // plain "HC".
    if (marker == 1)
        klass.insert(0, "HC");
    else if (marker == 2)
        klass = "HC";
    return texts;
}

void BuildFormula(std::string& elements, const FormulaHit& hit, std::string& klass) {
    FormulaTexts texts = BuildFormula(hit);
    elements = std::move(texts.elements);
    klass = std::move(texts.klass);
}

// ---------------------------------------------------------------- assignment

double CalculateTheorMass(KendrickRecord& record, std::int32_t positive,
                          const std::array<double, kFormulaUserElementCount>& userMasses) {
    // Without a usable composition the result is -1.0 and the record is left untouched. Only a hit
    // count of exactly 0 means no hit; the -1 that assignIsotopologue passes is still calculated.
    if (record.hitCount == 0 || record.hits.size() < KendrickRecord::kHitElementCount)
        return -1.0;
    const std::array<double, 6> masses = elementMasses();
    double mass = 0.0;
    for (std::size_t k = 0; k < masses.size(); ++k)
        mass += record.hits[k] * masses[k];
    for (std::size_t k = 0; k < userMasses.size(); ++k)
        mass += record.hits[6 + k] * userMasses[k];
    // A positive ion has lost an electron and a negative one has gained one. The sum is used
    // directly as m/z, which holds for a single charge.
    mass += positive != 0 ? -kFormulaElectronMass : kFormulaElectronMass;
    record.theoreticalMz = mass;
    // The error is relative to the theoretical value and positive when the measured peak lies
    // above it: 200.0002 against 200.0 gives +1 ppm.
    record.ppmError = (record.mz - mass) / mass * 1000000.0;
    return mass;
}

// Labels of the even block have a blank after the comma where those of the odd block have none,
// except for the single hit. An unknown code gives an empty prefix.
std::string hitLabelPrefix(std::int32_t labelCode, bool odd) {
    switch (labelCode) {
    case kHitLabelSingle:
        return ",";
    case kHitLabelChosen:
        return odd ? "*," : "*, ";
    case kHitLabelIsotope:
        return odd ? "#," : "#, ";
    case kHitLabelIsotopeChosen:
        return odd ? "#*," : "#*, ";
    default:
        return {};
    }
}

bool compositionCanExist(std::span<const std::int32_t> counts) {
    // Zero counts are allowed, since most elements are absent from a typical formula; one negative
    // count is enough to reject. An empty list passes.
    return std::none_of(counts.begin(), counts.end(), [](std::int32_t c) { return c < 0; });
}

std::array<std::int32_t, KendrickRecord::kHitElementCount> shiftedByCh2(std::span<const std::int32_t> counts,
                                                                        std::int32_t n) {
    // Slots that the input does not supply stay 0, and counts beyond the twelfth are ignored.
    std::array<std::int32_t, KendrickRecord::kHitElementCount> shifted{};
    std::copy_n(counts.begin(), std::min(counts.size(), shifted.size()), shifted.begin());
    // The sums are made in 64 bits so that 2 * n cannot overflow. C10H22 shifted by -2 gives
    // C8H18; shifted by -11 it gives carbon -1 and hydrogen 0, which compositionCanExist rejects.
    const std::int64_t carbon = static_cast<std::int64_t>(shifted[0]) + n;
    const std::int64_t hydrogen = static_cast<std::int64_t>(shifted[1]) + 2 * static_cast<std::int64_t>(n);
    // Far outside int32 a shift is no composition either way: clamp so the sign stays.
    auto clamp = [](std::int64_t v) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                                  std::numeric_limits<std::int32_t>::max()));
    };
    shifted[0] = clamp(carbon);
    shifted[1] = clamp(hydrogen);
    return shifted;
}

namespace {

// A member whose composition cannot exist keeps no formula: the state the Kendrick analysis
// leaves a record in, with the no-hit label.
void leaveUnassigned(KendrickRecord& member) {
    member.label = "No Hit";
    // A full-length list of zeros, not an empty one, keeps the twelve slots readable. The hit
    // count of 0 set below is what makes CalculateTheorMass refuse the record.
    member.hits = sig::IntArray::zeros(KendrickRecord::kHitElementCount);
    member.isotopeCode = 0;
    member.dbe = 0.0;
    member.hitCount = 0;
    member.confidence = 0.0;
    member.formula.assign(1, ',');
    member.theoreticalMz = -1.0;
    member.ppmError = kKendrickUnassignedPpmError;
}

} // namespace

// Writes the result to every member of the searched record's series, not just to the record at
// index. The caller's hit is working storage: its carbon and hydrogen counts are overwritten for
// each member, while the best counts stay as the base. A confidence of 0 marks the series as
// having no hit. An index outside the block changes nothing.
void assign_single_hit(std::int32_t index, FormulaHit& hit, std::int32_t arraySelector, double confidence,
                       std::int32_t labelCode, double ppmLimit, std::int32_t positive, std::int32_t hitCount,
                       SpectrumRecord& record, const HitAssignmentOptions& options, ReportSink& sink) {
    const std::span<KendrickRecord> records = block(record, arraySelector);
    if (index < 0 || static_cast<std::size_t>(index) >= records.size())
        return;
    const bool odd = arraySelector != 0;
    const KendrickRecord& searched = records[static_cast<std::size_t>(index)];
    const std::int32_t series = searched.series;
    const double searchedMz = searched.mz;

    // The series' first member: just after the nearest earlier record of a smaller series.
    std::int32_t first = 0;
    // This relies on the block being sorted by ascending series. With series 4 4 5 5 5 and index
    // 4, the walk back stops at position 1 and first becomes 2; if no smaller series is met, the
    // series starts at 0.
    for (std::int32_t j = index - 1; j >= 0; --j) {
        if (records[static_cast<std::size_t>(j)].series < series) {
            first = j + 1;
            break;
        }
    }

    const bool knownCode = labelCode == kHitLabelSingle || labelCode == kHitLabelChosen ||
                           labelCode == kHitLabelIsotope || labelCode == kHitLabelIsotopeChosen;
    const std::string prefix = hitLabelPrefix(labelCode, odd);
    // The walk runs from the first member through the searched record itself and ends at the first
    // larger series or at the end of the block.
    for (std::int32_t j = first; static_cast<std::size_t>(j) < records.size(); ++j) {
        KendrickRecord& member = records[static_cast<std::size_t>(j)];
        if (member.series > series)
            break;
        std::string klass;
        if (confidence != 0.0) {
            // The distance to the searched peak is rounded to whole CH2 units: a member about
            // 28.03 above it gets n = 2, one below it a negative n, and the searched record itself
            // 0.
            const std::int32_t n = nearest((member.mz - searchedMz) / kHitAssignmentCh2Step);
            // Each member starts again from the best counts, so shifts do not add up along the
            // series. With best C10H20 and n = 2 the member becomes C12H24.
            hit.carbon.count = hit.carbon.best + n;
            hit.hydrogen.count = hit.hydrogen.best + 2 * n;
            const auto counts = currentCounts(hit);
            // Going down a series can use up the carbon or hydrogen. Such a member is cleared and
            // skipped, while the heavier members after it can still get a formula.
            if (!compositionCanExist(counts)) {
                leaveUnassigned(member);
                continue;
            }
            member.hits = newHitsList(counts);
            // Packs the first two user counts into one number: two atoms of the first and one of
            // the second give 102. The digits stay separable while the first count is below 100.
            member.isotopeCode = 100 * hit.user[1].count + hit.user[0].count;
            // The same DBE fits the whole series, because one more carbon and two more hydrogens
            // cancel out in it.
            member.dbe = hit.dbe;
            // An unusual carbon count is only reported; the member still gets its formula.
            if (hit.carbon.count < kHitCarbonTraceMin || hit.carbon.count > kHitCarbonTraceMax) {
                char line[160];
                std::snprintf(line, sizeof line,
                              odd ? "Error : Oddarray %i has a carbon count of %i\n"
                                  : "Error : Evenarray %i has a carbon count of %i\n",
                              static_cast<int>(j), static_cast<int>(hit.carbon.count));
                trace(sink, line);
                trace(sink, odd ? "Location3354\n" : "Location 34423\n");
            }
            FormulaTexts texts = BuildFormula(hit);
            klass = std::move(texts.klass);
            // With a label code outside the four known ones, the first member keeps the label it
            // had and the others get a lone comma.
            if (knownCode) {
                member.label = prefix;
                member.label.append(texts.elements);
            } else if (j != first) {
                member.label.assign(1, ',');
            }
            // The hit count and the hits list must be stored before the next call, since
            // CalculateTheorMass reads both from the record.
            member.hitCount = hitCount;
            const double theoretical = CalculateTheorMass(member, positive, options.userMasses);
            member.theoreticalMz = theoretical;
            member.ppmError = (member.mz - theoretical) / theoretical * 1000000.0;
            // The limit applies in both directions and only produces a message; a member outside
            // it keeps its assignment.
            if (options.reportOverlimit && (member.ppmError > ppmLimit || member.ppmError < -ppmLimit))
                trace(sink,
                      formatLine(odd ? "Overlimit error : Odd_array %i ppm error equals %f as calculated "
                                       "from experimental mz = %f and theor_mz = %f.\n"
                                     : "Overlimit error : Even_array %i ppm error equals %f as calculated "
                                       "from experimental mz = %f and theor_mz = %f.\n",
                                 static_cast<int>(j), member.ppmError, member.mz, member.theoreticalMz));
        } else {
            member.label = "No Hit";
            member.hits = sig::IntArray::zeros(KendrickRecord::kHitElementCount);
            // This also clears the DBE in the caller's hit, not just in the member.
            hit.dbe = 0.0;
            member.dbe = 0.0;
            member.hitCount = hitCount;
        }
        member.confidence = confidence;
        member.formula.assign(1, ',');
        // The text is a comma followed by the class, cut so that both together stay within
        // kHitFormulaTextLength. Without a hit the class is empty and only the comma remains.
        member.formula.append(klass, 0, kHitFormulaTextLength - 1);
    }
}

// ---------------------------------------------------------------- isotopologues

int SetKenrankAssigned(std::span<KendrickGroupRank> ranking, std::int32_t arraySelector, std::int32_t index) {
    const bool odd = arraySelector != 0;
    // Looks for the first entry of the same block whose range, both ends included, contains the
    // record, and marks it with hit count -1. The result is 0 when an entry was marked and -1 when
    // none contains the index.
    for (KendrickGroupRank& entry : ranking) {
        if ((entry.odd != 0) == odd && entry.first <= index && index <= entry.last) {
            entry.hitCount = -1;
            return 0;
        }
    }
    return -1;
}

FormulaHit isotopologueHit(const std::array<std::int32_t, KendrickRecord::kHitElementCount>& counts,
                           const std::array<std::string, kFormulaUserElementCount>& userSymbols, double dbe,
                           double mz) {
    FormulaHit hit;
    // Current, minimum, maximum and best count are all made equal, so the hit stands for one fixed
    // composition. The best value matters most, because assign_single_hit shifts from it.
    auto fill = [](FormulaCountBlock& b, std::int32_t c) { b.count = b.max = b.min = b.best = c; };
    hit.carbon.count = hit.carbon.max = hit.carbon.best = hit.carbon.min = counts[0];
    fill(hit.hydrogen, counts[1]);
    fill(hit.nitrogen, counts[2]);
    fill(hit.oxygen, counts[3]);
    fill(hit.sulfur, counts[4]);
    fill(hit.phosphorus, counts[5]);
    for (std::size_t k = 0; k < hit.user.size(); ++k) {
        FormulaUserBlock& user = hit.user[k];
        user.count = user.max = user.min = user.best = counts[6 + k];
        // A missing symbol becomes the unnamed marker, which BuildFormula tests for, and a longer
        // one is cut to the symbol length.
        user.symbol = userSymbols[k].empty() ? std::string(kFormulaUnnamedSymbol)
                                             : userSymbols[k].substr(0, kFormulaSymbolLength);
        user.enabled = k < 2 ? 1 : 0;
    }
    hit.dbe = dbe;
    hit.mass = hit.bestMass = mz;
    hit.score = hit.bestScore = 100.0;
    return hit;
}

int assign_xxx_isotope(std::int32_t arraySelector, std::int32_t parent, std::int32_t isotopologue,
                       double theoreticalMz, double ppmLimit, std::int32_t positive,
                       std::span<KendrickGroupRank> ranking, std::int32_t x13, std::int32_t x34,
                       std::int32_t level, SpectrumRecord& record,
                       const std::array<std::string, kFormulaUserElementCount>& userSymbols,
                       const HitAssignmentOptions& options, ReportSink& sink) {
    // The case where parent and isotopologue lie in the same block, so one selector serves for
    // both.
    return assignIsotopologue(arraySelector, arraySelector, parent, isotopologue, theoreticalMz, ppmLimit,
                              positive, ranking, x13, x34, level, record, userSymbols, options, sink);
}

// The parent must already carry a hits list, and both indexes must lie within their blocks;
// otherwise the result is -1 and nothing is written. The m/z passed in goes only into the
// temporary hit. The stored theoretical value is recalculated from options.userMasses, whose first
// two entries must therefore be the 13C and 34S masses.
int assignIsotopologue(std::int32_t isotopologueSelector, std::int32_t parentSelector, std::int32_t parent,
                       std::int32_t isotopologue, double theoreticalMz, double ppmLimit,
                       std::int32_t positive, std::span<KendrickGroupRank> ranking, std::int32_t x13,
                       std::int32_t x34, std::int32_t level, SpectrumRecord& record,
                       const std::array<std::string, kFormulaUserElementCount>& userSymbols,
                       const HitAssignmentOptions& options, ReportSink& sink) {
    const std::int32_t arraySelector = isotopologueSelector;
    const std::span<KendrickRecord> records = block(record, arraySelector);
    const std::span<const KendrickRecord> parents = block(record, parentSelector);
    if (parent < 0 || static_cast<std::size_t>(parent) >= parents.size() || isotopologue < 0 ||
        static_cast<std::size_t>(isotopologue) >= records.size())
        return -1;
    const KendrickRecord& source = parents[static_cast<std::size_t>(parent)];
    if (source.hits.size() < KendrickRecord::kHitElementCount)
        return -1;

    std::array<std::int32_t, KendrickRecord::kHitElementCount> counts{};
    std::copy_n(source.hits.data(), counts.size(), counts.begin());
    // Heavy atoms replace light ones, so the total number of atoms stays the same. A parent with
    // 20 carbons and x13 = 1 becomes 19 in slot 0 and one more in slot 6; sulfur moves from slot 4
    // to slot 7 in the same way.
    counts[0] -= x13;
    counts[4] -= x34;
    counts[6] += x13;
    counts[7] += x34;
    records[static_cast<std::size_t>(isotopologue)].hits = newHitsList(counts);

    FormulaHit hit = isotopologueHit(counts, userSymbols, source.dbe, theoreticalMz);

    // The whole series of the isotopologue is assigned, not only this record. The level merely
    // selects the label: above 1 it is the isotope label with the asterisk.
    assign_single_hit(isotopologue, hit, arraySelector, kIsotopePartnerConfidence,
                      level > 1 ? kHitLabelIsotopeChosen : kHitLabelIsotope, ppmLimit, positive, -1, record,
                      options, sink);
    // The return value is dropped on purpose: a series without an entry in the ranking is still
    // assigned, and the function reports success.
    SetKenrankAssigned(ranking, arraySelector, isotopologue);
    return 0;
}

// ---------------------------------------------------------------- masses

int FillInMasslist3(FormulaMassTable& table) {
    // The shared masses must be filled first, because the next two lines copy 13C and 34S from the
    // table into the user slots. Their order matches slots 6 and 7 of a hits list.
    fillElementMasses(table);
    table[kMassUser1] = table[kMassC13];
    table[kMassUser1 + 1] = table[kMassS34];
    // The remaining user slots are zeroed so that no mass from an earlier use of the table
    // survives.
    for (int k = 2; k < kFormulaUserElementCount; ++k)
        table[static_cast<std::size_t>(kMassUser1 + k)] = 0.0;
    return 0;
}

int FillInMasslist2(FormulaMassTable& table, const std::array<double, kFormulaUserElementCount>& userMasses) {
    fillElementMasses(table);
    // Here all user slots come from the caller, so 13C and 34S occupy the first two only if the
    // caller put them there.
    for (int k = 0; k < kFormulaUserElementCount; ++k)
        table[static_cast<std::size_t>(kMassUser1 + k)] = userMasses[static_cast<std::size_t>(k)];
    return 0;
}

double CalculateMassCH2() {
    // With 12 for carbon and about 1.007825 for hydrogen this gives about 14.01565. It follows the
    // loaded element table, whereas assign_single_hit divides by the constant
    // kHitAssignmentCh2Step.
    return firstIsotopeMass(kElementCarbon) + 2.0 * firstIsotopeMass(kElementHydrogen);
}

// ---------------------------------------------------------------- the Kendrick list

KendrickListRecordRows kendrickListRecordRows(const SpectrumRecord& record) {
    // The list shows the odd block first, then the asterisk line, then the even block. The rows
    // returned are positions among all lines, so blank and asterisk lines count too: record,
    // record, asterisks, record gives odd {0, 1} and even {3}.
    KendrickListRecordRows rows;
    bool pastAsterisks = false;
    const std::vector<KendrickListLine> lines = kendrickListLines(record, 0);
    // Without an asterisk line every record line belongs to the even block.
    const bool hasAsterisks = std::any_of(lines.begin(), lines.end(), [](const KendrickListLine& line) {
        return line.kind == KendrickListLine::Kind::Asterisks;
    });
    for (std::size_t i = 0; i < lines.size(); ++i) {
        switch (lines[i].kind) {
        case KendrickListLine::Kind::Asterisks:
            pastAsterisks = true;
            break;
        case KendrickListLine::Kind::Record:
            (hasAsterisks && !pastAsterisks ? rows.odd : rows.even).push_back(static_cast<std::int32_t>(i));
            break;
        case KendrickListLine::Kind::Blank:
            break;
        }
    }
    return rows;
}

std::string kendrickRowWithoutFormula(const std::string& text) {
    // The hexadecimal escape ends after 1b because p is not a hexadecimal digit, so the code
    // searched for is one escape character followed by p500l.
    static constexpr std::string_view code = "\x1bp500l";
    const std::size_t at = text.find(code);
    // Everything from the first such code onwards is dropped, including the code itself; a row
    // without it comes back unchanged.
    return at == std::string::npos ? text : text.substr(0, at);
}
