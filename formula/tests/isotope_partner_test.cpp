// Isotope partners found top down on peak lists built from exact masses: [M-H]- series of
// CHO, CHNO and CHOS ions with their 13C, 13C2, 34S and 34S+13C peaks at the height the
// isotope pattern gives them (times a scatter factor), and monoisotopic series that sit at
// a partner's distance from a neighbour series without being its partner.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "formula/element_table.h"
#include "formula/kendrick.h"
#include "formula/petro_tables.h"
#include "formula/series_assignment.h"

namespace {

using Counts = std::array<int, KendrickRecord::kHitElementCount>; // C H N O S P 13C 34S ...

struct Masses {
    double h, n, o, s32, s34, c13, electron;
    double a12, a13, a32, a34; // natural abundances
};

Masses masses() {
    LoadElementValues();
    const auto& c = gElementTable[kElementCarbon];
    const auto& s = gElementTable[kElementSulfur];
    return {gElementTable[kElementHydrogen].isotopes[0].exactMass,
            gElementTable[kElementNitrogen].isotopes[0].exactMass,
            gElementTable[kElementOxygen].isotopes[0].exactMass,
            s.isotopes[0].exactMass,
            s.isotopes[2].exactMass,
            c.isotopes[1].exactMass,
            kFormulaElectronMass,
            c.isotopes[0].abundance,
            c.isotopes[1].abundance,
            s.isotopes[0].abundance,
            s.isotopes[2].abundance};
}

// m/z of an anion of the given composition (13C and 34S as user elements 1 and 2).
double anionMz(const Masses& m, const Counts& k) {
    return 12.0 * k[0] + k[1] * m.h + k[2] * m.n + k[3] * m.o + k[4] * m.s32 + k[6] * m.c13 + k[7] * m.s34 +
           m.electron;
}

// Abundance ratio of the isotopologue with x13 13C and x34 34S to the all-light ion, from the
// binomial terms written out (an independent check of the engine's pattern calculator).
double naturalRatio(const Masses& m, const Counts& mono, int x13, int x34) {
    const double r13 = m.a13 / m.a12, r34 = m.a34 / m.a32;
    const double carbon = x13 == 0   ? 1.0
                          : x13 == 1 ? mono[0] * r13
                                     : mono[0] * (mono[0] - 1) / 2.0 * r13 * r13;
    const double sulfur = x34 == 0 ? 1.0 : mono[4] * r34;
    return carbon * sulfur;
}

Counts partnerOf(Counts k, int x13, int x34) {
    k[0] -= x13;
    k[4] -= x34;
    k[6] += x13;
    k[7] += x34;
    return k;
}

enum class Kind { Mono, C13, C13x2, S34, S34C13, Neighbour };

// A synthetic peak list and what each peak is.
struct PeakList {
    Masses m = masses();
    std::vector<PeakRecord> peaks;
    std::map<double, std::pair<Kind, Counts>> truth; // by m/z as written into the peak
    std::set<std::string> classes;                   // heteroatom classes built in
    std::uint64_t state = 0x2545f4914f6cdd1dULL;
    // m/z scatter: uniform within +-(0.3 ppm + scatterAtSn1 / S/N), as the mass precision of a
    // peak falls with its S/N.
    double scatterAtSn1 = 0.0;
    // Peaks below this S/N are not in the list, as the peak search leaves them out.
    double pickSn = 0.0;
    KendrickSettings kendrick;

    double uniform() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state >> 11) / static_cast<double>(1ULL << 53);
    }
    void add(Kind kind, const Counts& k, double abundance, double noise) {
        PeakRecord p;
        p.abundance = abundance;
        p.sn = abundance / noise;
        if (p.sn < pickSn)
            return;
        p.mz = anionMz(m, k) * (1.0 + (uniform() - 0.5) * 2.0 * (0.3e-6 + scatterAtSn1 * 1e-6 / p.sn));
        peaks.push_back(p);
        truth[p.mz] = {kind, k};
    }
    // A CH2 series from `first` with `members` members; partners scaled by `scale` (or by a
    // random factor in 0.7..1.3 when scale is 0).
    void series(Counts first, int members, double height, double noise, double scale, bool c13x2 = true,
                bool s34c13 = false) {
        std::string klass;
        for (auto [index, symbol] : {std::pair{2, "N"}, {3, "O"}, {4, "S"}})
            if (first[static_cast<std::size_t>(index)] > 0)
                klass += symbol + std::to_string(first[static_cast<std::size_t>(index)]) + " ";
        classes.insert(klass);
        for (int j = 0; j < members; ++j) {
            Counts k = first;
            k[0] += j;
            k[1] += 2 * j;
            const double d = (j - (members - 1) / 2.0) / members;
            const double a = height * (1.0 - 1.5 * d * d);
            add(Kind::Mono, k, a, noise);
            const auto partner = [&](Kind kind, int x13, int x34) {
                const double f = scale > 0.0 ? scale : 0.7 + 0.6 * uniform();
                add(kind, partnerOf(k, x13, x34), a * naturalRatio(m, k, x13, x34) * f, noise);
            };
            partner(Kind::C13, 1, 0);
            if (c13x2)
                partner(Kind::C13x2, 2, 0);
            if (k[4] > 0) {
                partner(Kind::S34, 0, 1);
                if (s34c13)
                    partner(Kind::S34C13, 1, 1);
            }
        }
    }
    // A monoisotopic series whose members lie `offset` above those of `first`'s series, at
    // `fraction` of their height.
    void neighbour(Counts first, int members, double height, double noise, double offset, double fraction) {
        for (int j = 0; j < members; ++j) {
            Counts k = first;
            k[0] += j;
            k[1] += 2 * j;
            const double d = (j - (members - 1) / 2.0) / members;
            PeakRecord p;
            p.mz = anionMz(m, k) + offset;
            p.abundance = fraction * height * (1.0 - 1.5 * d * d);
            p.sn = p.abundance / noise;
            peaks.push_back(p);
            truth[p.mz] = {Kind::Neighbour, k};
        }
    }

    // Kendrick analysis and one ordinary pass with the series calculator's defaults.
    SpectrumRecord assign() const {
        SpectrumRecord record;
        std::vector<PeakRecord> sorted = peaks;
        std::sort(sorted.begin(), sorted.end(),
                  [](const PeakRecord& a, const PeakRecord& b) { return a.mz < b.mz; });
        record.peaks = sig::Array<PeakRecord>::copyOf(sorted.data(), sorted.size());
        record.peakCount = static_cast<std::int32_t>(sorted.size());
        KendrickSeries series;
        EXPECT_EQ(runKendrickAnalysis(record, kendrick, series), 0);
        const FormulaSearchSettings formula = seriesCalculatorDefaults();
        HitAssignmentOptions options;
        for (std::size_t k = 0; k < options.userMasses.size(); ++k)
            options.userMasses[k] = formula.user[k].mass;
        SilentSink sink;
        std::vector<KendrickGroupRank> ranking;
        runSeriesAssignment(
            record, seriesAssignmentDefaults(), ranking,
            [&](const SeriesMemberSearch& q, SpectrumRecord& r) {
                return searchAndAssignMember(formula, options, q, r, sink);
            },
            sink);
        return record;
    }
};

Counts ion(int c, int h, int n, int o, int s) {
    return {c, h, n, o, s, 0, 0, 0, 0, 0, 0, 0};
}

// An [M-H]- ion of C c, DBE dbe, with n, o, s atoms: H = 2c + 2 + n - 2 dbe - 1.
Counts anion(int c, int dbe, int n, int o, int s) {
    return ion(c, 2 * c + 1 + n - 2 * dbe, n, o, s);
}

bool sameCounts(const KendrickRecord& r, const Counts& k) {
    if (r.hits.size() < k.size())
        return false;
    for (std::size_t i = 0; i < k.size(); ++i)
        if (r.hits[i] != k[i])
            return false;
    return true;
}

struct Tally {
    int partners = 0, partnersRight = 0, c13Marks = 0, monos = 0, monosRight = 0, c13 = 0, c13Right = 0;
    int neighbours = 0, neighboursTaken = 0;
    std::map<Kind, int> kindRight;
};

// Walks both blocks and checks every record against what it was built as.
Tally check(const PeakList& list, const SpectrumRecord& record) {
    Tally t;
    for (const auto* block : {&record.kendrickOdd, &record.kendrickEven}) {
        const std::int32_t n =
            block == &record.kendrickOdd ? record.kendrickOddCount : record.kendrickEvenCount;
        for (std::int32_t i = 0; i < n; ++i) {
            const KendrickRecord& r = (*block)[static_cast<std::size_t>(i)];
            const auto it = list.truth.find(r.mz);
            if (it == list.truth.end()) {
                ADD_FAILURE() << "record at " << r.mz << " not built";
                continue;
            }
            const auto& [kind, counts] = it->second;
            t.c13Marks += r.c13Mark == kC13PartnerMark ? 1 : 0;
            const bool right = sameCounts(r, counts);
            if (kind == Kind::Mono) {
                ++t.monos;
                t.monosRight += right ? 1 : 0;
            } else if (kind == Kind::Neighbour) {
                ++t.neighbours;
                t.neighboursTaken +=
                    (r.hitCount == -1 || r.confidence > 100.5 || r.c13Mark == kC13PartnerMark);
            } else {
                ++t.partners;
                const double confidence = kind == Kind::C13 ? 101.0 : 102.0;
                const bool partner = right && r.hitCount == -1 && r.confidence == confidence;
                t.partnersRight += partner ? 1 : 0;
                t.kindRight[kind] += partner ? 1 : 0;
                if (kind == Kind::C13) {
                    ++t.c13;
                    t.c13Right += right ? 1 : 0;
                }
            }
        }
    }
    return t;
}

// ---------------------------------------------------------------- the bound

TEST(IsotopePartnerBound, ExpectedRatiosFollowTheBinomialTerms) {
    const Masses m = masses();
    for (const auto& [k, x13, x34] : {std::tuple{ion(30, 50, 0, 4, 0), 1, 0},
                                      {ion(31, 50, 0, 4, 0), 2, 0},
                                      {ion(20, 30, 0, 4, 1), 0, 1},
                                      {ion(20, 30, 0, 4, 2), 1, 1}}) {
        EXPECT_NEAR(expectedPartnerRatio(k[0], k[4], x13, x34), naturalRatio(m, k, x13, x34), 1e-9);
    }
    EXPECT_NEAR(expectedPartnerRatio(31, 0, 2, 0), 0.056, 0.002); // the 61 % neighbour is far above
    EXPECT_LT(expectedPartnerRatio(0, 0, 1, 0), 0.0);
    EXPECT_LT(expectedPartnerRatio(10, 0, 0, 1), 0.0);
}

// A candidate just under kPartnerAbundanceFactor x the expected ratio (plus the noise share)
// is taken, one just over it is not; without a hit list only the monoisotopic abundance limits.
TEST(IsotopePartnerBound, BothSidesOfTheBound) {
    const Masses m = masses();
    const IsotopeConfirmationSettings settings = seriesAssignmentDefaults().isotope;
    struct Case {
        Counts mono;
        int x13, x34;
        double sn;
    };
    for (const Case& c : {Case{anion(10, 5, 0, 8, 0), 1, 0, 1e9}, Case{anion(31, 6, 0, 6, 0), 2, 0, 1e9},
                          Case{anion(18, 4, 0, 4, 1), 0, 1, 1e9}, Case{anion(31, 6, 0, 6, 0), 2, 0, 100.0}}) {
        KendrickRecord mono;
        mono.mz = anionMz(m, c.mono);
        mono.abundance = 1.0e6;
        mono.sn = c.sn;
        std::vector<int> hits(c.mono.begin(), c.mono.end());
        mono.hits = sig::IntArray::copyOf(hits.data(), hits.size());
        const double share = 3.0 * naturalRatio(m, c.mono, c.x13, c.x34) + 3.0 / c.sn;
        for (const auto& [factor, taken] : {std::pair{0.99, true}, {1.01, false}}) {
            KendrickRecord candidate;
            candidate.mz = anionMz(m, partnerOf(c.mono, c.x13, c.x34));
            candidate.abundance = mono.abundance * share * factor;
            std::int32_t index = -1;
            double mz = 0.0;
            SilentSink sink;
            const std::int32_t found =
                c.x34 ? find_s34_isotope(mono, {&candidate, 1}, settings, 1, index, mz)
                      : (c.x13 == 1 ? find_c13_isotope(mono, {&candidate, 1}, settings, 1, index, mz, sink)
                                    : find_2c13_isotope(mono, {&candidate, 1}, settings, 1, index, mz));
            EXPECT_EQ(found, taken ? 1 : 0) << "C" << c.mono[0] << " x13 " << c.x13 << " factor " << factor;
        }
        // No hit list: the monoisotopic abundance is the only limit.
        mono.hits = {};
        KendrickRecord tall;
        tall.mz = mono.mz + c13Offset(settings);
        tall.abundance = 0.9e6;
        std::int32_t index = -1;
        double mz = 0.0;
        SilentSink sink;
        EXPECT_EQ(find_c13_isotope(mono, {&tall, 1}, settings, 1, index, mz, sink), 1);
    }
}

// ---------------------------------------------------------------- cases

TEST(IsotopePartners, TableOfCases) {
    struct Case {
        const char* name;
        Counts first;
        int members;
        double noise;
        double scale;             // partner heights over the natural ratio
        bool s34c13;              // build the 34S+13C peaks
        double neighbourOffset;   // 0: none; else a real series this far above
        double neighbourFraction; // its height over the neighbour's
        std::map<Kind, int> wantRight;
    };
    const Case cases[] = {
        {"CHO even block",
         anion(14, 6, 0, 5, 0),
         9,
         1000.0,
         1.0,
         false,
         0.0,
         0.0,
         {{Kind::C13, 9}, {Kind::C13x2, 9}}},
        {"CHNO odd block",
         anion(14, 7, 1, 3, 0),
         9,
         1000.0,
         1.0,
         false,
         0.0,
         0.0,
         {{Kind::C13, 9}, {Kind::C13x2, 9}}},
        {"CHOS with 34S and 34S+13C",
         anion(16, 4, 0, 4, 1),
         9,
         50.0,
         1.0,
         true,
         0.0,
         0.0,
         {{Kind::C13, 9}, {Kind::C13x2, 9}, {Kind::S34, 9}, {Kind::S34C13, 9}}},
        {"13C at 1.3 x",
         anion(14, 6, 0, 5, 0),
         9,
         1000.0,
         1.3,
         false,
         0.0,
         0.0,
         {{Kind::C13, 9}, {Kind::C13x2, 9}}},
        {"13C at 0.7 x",
         anion(14, 6, 0, 5, 0),
         9,
         1000.0,
         0.7,
         false,
         0.0,
         0.0,
         {{Kind::C13, 9}, {Kind::C13x2, 9}}},
        {"real series 2.0067 above at 20 %",
         anion(20, 6, 0, 6, 0),
         8,
         1000.0,
         1.0,
         false,
         2.0067,
         0.2,
         {{Kind::C13, 8}}},
        {"real series 2.0067 above at 50 %",
         anion(20, 6, 0, 6, 0),
         8,
         1000.0,
         1.0,
         false,
         2.0067,
         0.5,
         {{Kind::C13, 8}}},
        {"real series 2.0067 above at 80 %",
         anion(20, 6, 0, 6, 0),
         8,
         1000.0,
         1.0,
         false,
         2.0067,
         0.8,
         {{Kind::C13, 8}}},
        {"real series 1.0034 above at 50 %",
         anion(8, 4, 0, 8, 0),
         5,
         100.0,
         1.0,
         false,
         1.0034,
         0.5,
         {{Kind::C13x2, 5}}},
        {"real series 1.0034 above at 80 %",
         anion(9, 3, 0, 8, 0),
         5,
         100.0,
         1.0,
         false,
         1.0034,
         0.8,
         {{Kind::C13x2, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PeakList list;
        if (c.neighbourOffset == 0.0) {
            list.series(c.first, c.members, 1.0e6, c.noise, c.scale, true, c.s34c13);
        } else {
            // The neighbour has no partner of its own where the real series sits: at 2.0067
            // it is built without 13C2 peaks, at 1.0034 its 13C peaks are taken out.
            const bool atC13 = c.neighbourOffset < 1.5;
            list.series(c.first, c.members, 1.0e6, c.noise, c.scale, atC13, false);
            if (atC13) {
                std::erase_if(list.peaks,
                              [&list](const PeakRecord& p) { return list.truth[p.mz].first == Kind::C13; });
                std::erase_if(list.truth, [](const auto& e) { return e.second.first == Kind::C13; });
            }
            list.neighbour(c.first, c.members, 1.0e6, c.noise, c.neighbourOffset, c.neighbourFraction);
        }
        const SpectrumRecord record = list.assign();
        const Tally t = check(list, record);
        EXPECT_EQ(t.monosRight, t.monos);
        EXPECT_EQ(t.partnersRight, t.partners);
        for (const auto& [kind, want] : c.wantRight)
            EXPECT_EQ(t.kindRight.count(kind) ? t.kindRight.at(kind) : 0, want) << static_cast<int>(kind);
        EXPECT_EQ(t.c13Marks, c.wantRight.count(Kind::C13) ? 1 : 0); // the 13C partner found marks -99
        EXPECT_EQ(t.neighboursTaken, 0);
        EXPECT_EQ(t.neighbours, c.neighbourOffset == 0.0 ? 0 : c.members);
    }
}

// ---------------------------------------------------------------- a full list

// About 3,000 ions: CHO and CHOS series over m/z 200-700 with their partners at the natural
// ratio +-30 %; once with m/z within +-0.3 ppm and a Kendrick window of 1 ppm, once as a
// measured spectrum gives them (the weaker the peak, the farther off: +-1 ppm at S/N 10,
// +-3.8 ppm at S/N 2) with the calculator's Kendrick window of 0.5 ppm, where a series' weak
// members and partners fall into several Kendrick groups.
struct ListCase {
    const char* name;
    double scatterAtSn1; // ppm at S/N 1 on top of 0.3 ppm
    double kendrickPpm;  // Kendrick window
    double noiseScale;   // noise level relative to the exact list's
    double pickSn;       // S/N of the weakest peak in the list
    double foreignShare; // share of the class table's abundance that classes not built in may hold
};

class ThreeThousandIons : public ::testing::TestWithParam<ListCase> {};

TEST_P(ThreeThousandIons, GetTheirFormulas) {
    const ListCase& c = GetParam();
    PeakList list;
    list.scatterAtSn1 = c.scatterAtSn1;
    list.kendrick.tolerancePpm = c.kendrickPpm;
    list.pickSn = c.pickSn;
    std::set<std::array<int, 4>> used;
    int built = 0;
    while (list.peaks.size() < 3000) {
        const int s = list.uniform() < 0.3 ? 1 : 0;
        const int o = 2 + static_cast<int>(list.uniform() * (s ? 6 : 9));
        const int dbe = 1 + static_cast<int>(list.uniform() * 10);
        const int c0 = 10 + static_cast<int>(list.uniform() * 14);
        const Counts first = anion(c0, dbe, 0, o, s);
        const double low = anionMz(list.m, first);
        if (low < 200.0 || low + 8 * 14.016 > 700.0 || c0 < dbe + 2)
            continue;
        // One series per class and DBE, so no two series share a member.
        if (!used.insert({dbe, o, s, 0}).second)
            continue;
        // Sulfur series stand high enough above the noise for their 34S+13C peaks to be expected
        // (the expectation takes the natural abundances of 13C and 34S alone, so S/N above 6,600).
        list.series(first, 8, 1.5e5 + 1.0e6 * list.uniform(), s ? 20.0 : 200.0 * c.noiseScale, 0.0, true,
                    s != 0);
        ++built;
    }
    const SpectrumRecord record = list.assign();
    const Tally t = check(list, record);
    const std::string counts = std::to_string(t.monosRight) + " of " + std::to_string(t.monos) +
                               " monoisotopic, " + std::to_string(t.c13Right) + " of " +
                               std::to_string(t.c13) + " 13C, " + std::to_string(t.partnersRight) + " of " +
                               std::to_string(t.partners) + " partners";
    RecordProperty("counts", counts);
    for (const auto& [kind, right] : t.kindRight)
        RecordProperty("kind" + std::to_string(static_cast<int>(kind)), right);
    EXPECT_GE(t.monosRight, 0.98 * t.monos) << counts;
    EXPECT_GE(t.c13Right, 0.95 * t.c13) << counts;

    EXPECT_GE(t.partnersRight, 0.98 * t.partners) << counts;

    // The classes of the table are those built in: a row's class is its text after the comma,
    // with the 13C pieces left out and a 34S piece counted as sulfur (an isotopologue's class
    // is its parent's). A class not built in may hold at most foreignShare of the table.
    const PetroTables tables = buildPetroTables(record);
    std::set<std::string> shown;
    double total = 0.0, foreign = 0.0;
    for (const ClassTableRow& row : tables.classes) {
        std::map<std::string, int> pieces;
        std::string piece;
        for (char ch : row.text + " ") {
            if (ch != ' ' && ch != ',') {
                piece += ch;
                continue;
            }
            if (piece.rfind("13C", 0) == 0 || piece.empty()) {
            } else if (piece.rfind("34S", 0) == 0) {
                pieces["S"] += std::stoi(piece.substr(3));
            } else {
                const std::size_t digits = piece.find_first_of("0123456789");
                pieces[piece.substr(0, digits)] += std::stoi(piece.substr(digits));
            }
            piece.clear();
        }
        std::string klass;
        for (const char* symbol : {"N", "O", "S"})
            if (pieces.count(symbol))
                klass += symbol + std::to_string(pieces[symbol]) + " ";
        if (row.text.empty())
            continue;
        shown.insert(klass);
        total += row.groupSum;
        if (list.classes.count(klass) == 0) {
            foreign += row.groupSum;
            RecordProperty("foreign " + klass, std::to_string(row.groupSum));
        }
    }
    EXPECT_LE(foreign, c.foreignShare * total) << counts;
    EXPECT_FALSE(shown.empty());
    EXPECT_GT(built, 0);
}

INSTANTIATE_TEST_SUITE_P(IsotopePartners, ThreeThousandIons,
                         ::testing::Values(ListCase{"ExactMasses", 0.0, 1.0, 1.0, 0.0, 0.0},
                                           ListCase{"MeasuredMasses", 7.0, 0.5, 5.0, 5.0, 1e-3}),
                         [](const ::testing::TestParamInfo<ListCase>& info) { return info.param.name; });

} // namespace
