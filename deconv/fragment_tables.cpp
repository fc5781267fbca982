#include "deconv/fragment_tables.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "deconv/averagine.h"

namespace {

constexpr double kProlineMass = 97.05276;
constexpr double kAIonOffsetFirst = 26.98709;
constexpr double kAIonOffset = 27.99491;
constexpr double kCIonOffset = 17.02655;
constexpr double kHydrogenAtom = 1.007825;
constexpr double kOxygenAtom = 15.99491;

// Annotation characters written after a residue: skipped, they carry no mass.
bool isAnnotation(char c) {
    return c == '-' || c == '.' || std::isdigit(static_cast<unsigned char>(c)) != 0;
}

bool isCleavage(char c, int type) {
    switch (type) {
    case 3:
        return c == 'K';
    case 4:
        return c == 'D';
    case 5:
        return c == 'F' || c == 'L' || c == 'W' || c == 'Y';
    case 6:
        return c == 'K' || c == 'R';
    case 7:
        return c == 'E';
    case 8:
        return residueMass(c) > 0.0;
    default:
        return false;
    }
}

} // namespace

double residueMass(char letter) {
    switch (letter) {
    case 'A':
        return 71.03711;
    case 'C':
        return 103.00919;
    case 'D':
        return 115.02694;
    case 'E':
        return 129.04259;
    case 'F':
        return 147.06841;
    case 'G':
        return 57.02146;
    case 'H':
        return 137.05891;
    case 'I':
        return 113.08406;
    case 'L':
        return 113.08406;
    case 'K':
        return 128.09496;
    case 'M':
        return 131.04049;
    case 'N':
        return 114.04293;
    case 'P':
        return 97.05276;
    case 'Q':
        return 128.05858;
    case 'R':
        return 156.10111;
    case 'S':
        return 87.03203;
    case 'T':
        return 101.04768;
    case 'V':
        return 99.06841;
    case 'W':
        return 186.07931;
    case 'Y':
        return 163.06333;
    case 'X':
        return 160.03065;
    case 'q':
        return 111.03203;
    default:
        return -1.0;
    }
}

double nTermAddition(bool acetyl, bool free) {
    if (free)
        return 0.0;
    return acetyl ? kNtermAcetyl : kNtermDefault;
}

double cTermAddition(bool acid) {
    return acid ? kCtermAcid : kCtermAmide;
}

bool seqOK(std::string_view text, double nTerm, double cTerm, FragmentTables& tables) {
    tables = FragmentTables{};
    std::string residues;
    for (char c : text)
        if (!isAnnotation(c))
            residues.push_back(c);
    tables.sequence = residues;
    const int length = static_cast<int>(residues.size());
    if (length == 0)
        return false;
    const std::size_t series = static_cast<std::size_t>(std::max(length - 1, 0));
    tables.a.assign(series, 0.0);
    tables.b.assign(series, 0.0);
    tables.c.assign(series, 0.0);
    tables.y.assign(series, 0.0);
    tables.z.assign(series, 0.0);
    auto& a = tables.a;
    auto& b = tables.b;
    auto& c = tables.c;
    for (int i = 0; i < length; ++i) {
        const double m = residueMass(residues[static_cast<std::size_t>(i)]);
        if (m < 0.0) {
            tables.loaded = false;
            return false;
        }
        const std::size_t u = static_cast<std::size_t>(i);
        const bool proline = std::fabs(m - kProlineMass) < 1e-10;
        if (i == length - 1) {
            tables.parentMass = (length >= 2 ? b[u - 1] : nTerm) + m + cTerm;
        } else if (i == 0) {
            b[0] = nTerm + m;
            a[0] = b[0] - kAIonOffsetFirst + nTerm;
            c[0] = proline ? b[0] + kCIonOffset + nTerm : 0.0;
        } else {
            b[u] = b[u - 1] + m;
            a[u] = b[u] - kAIonOffset;
            c[u] = b[u] + kCIonOffset;
            if (!proline)
                c[u - 1] = 0.0;
        }
    }
    const int n = length - 1;
    for (int k = 0; k < n; ++k) {
        const std::size_t u = static_cast<std::size_t>(k);
        tables.y[u] = tables.parentMass - b[static_cast<std::size_t>(n - 1 - k)];
        tables.z[u] = tables.y[u] - kCtermAmide;
        if (k > 0 && c[static_cast<std::size_t>(length - 1 - k)] > 1e-10)
            tables.z[u - 1] = 0.0;
    }
    tables.loaded = true;
    return true;
}

bool choose_seq(std::string_view text, int type, FragmentTables& tables) {
    tables.digest.clear();
    if (type < 3 || type > 8)
        return true;
    std::string residues;
    for (char c : text)
        if (!isAnnotation(c))
            residues.push_back(c);
    const int length = static_cast<int>(residues.size());
    const bool before = type == 4 || type == 8;
    int cleavages = 0;
    for (char c : residues)
        if (isCleavage(c, type))
            ++cleavages;

    struct Piece {
        double mass;
        int first;
        int last;
    };
    std::vector<Piece> pieces;
    double mass = 0.0;
    double previous = 0.0;
    int first = 0;
    for (int i = 0; i < length; ++i) {
        const char c = residues[static_cast<std::size_t>(i)];
        const bool cut = isCleavage(c, type);
        if (before && cut && i > 0 && i > first) {
            pieces.push_back({mass, first, i - 1});
            mass = 0.0;
            first = i;
        }
        double m = residueMass(c);
        if (m < 0.0)
            m = previous;
        previous = m;
        mass += m;
        const bool lone = before && cut && i == 0;
        if ((!before && cut) || lone || i == length - 1) {
            pieces.push_back({mass, first, i});
            mass = 0.0;
            first = i + 1;
        }
    }
    const int used = std::min(cleavages, static_cast<int>(pieces.size()));
    if (static_cast<long long>(used) * (used + 1) / 2 > kMaxDigestEntries)
        return false;
    for (int i = 0; i < used; ++i) {
        double sum = 0.0;
        for (int j = i; j < used; ++j) {
            sum += pieces[static_cast<std::size_t>(j)].mass;
            tables.digest.push_back({sum + kHydrogenAtom + kHydrogenAtom + kOxygenAtom,
                                     pieces[static_cast<std::size_t>(i)].first,
                                     pieces[static_cast<std::size_t>(j)].last});
        }
    }
    std::stable_sort(tables.digest.begin(), tables.digest.end(),
                     [](const DigestPeptide& x, const DigestPeptide& y) { return x.mass < y.mass; });
    return true;
}

std::vector<FragmentAssignment> assign_thrash(double monoMz, int charge, double trapVoltage,
                                              const FragmentTables& tables,
                                              const AssignmentOptions& options) {
    std::vector<FragmentAssignment> out;
    if (!tables.loaded)
        return out;
    const double z = charge;
    const double measured =
        trapVoltage >= 0.0 ? z * monoMz - z * kClusterProtonMass : z * monoMz + z * kClusterProtonMass;
    double tol = options.tolerance * options.unitFactor;
    if (options.relative)
        tol *= measured;
    auto test = [&](double theoretical, int ionType, int number, int water, int ammonia) {
        if (!(std::fabs(theoretical - measured) < tol))
            return;
        FragmentAssignment e;
        e.ionType = ionType;
        e.theoreticalMass = theoretical;
        e.massError = measured - theoretical;
        e.measuredMass = measured;
        e.ionNumber[0] = number;
        e.minusWater = water;
        e.minusAmmonia = ammonia;
        out.push_back(e);
    };
    test(tables.parentMass, 7, 0, 0, 0);
    test(tables.parentMass - kWaterLoss, 7, 0, 1, 0);
    test(tables.parentMass - kAmmoniaLoss, 7, 0, 0, 1);
    const int type = options.fragmentationType;
    for (std::size_t i = 0; i < tables.b.size(); ++i) {
        const int n = static_cast<int>(i) + 1;
        if (type == 1) {
            test(tables.b[i], 0, n, 0, 0);
            test(tables.b[i] - kWaterLoss, 0, n, 1, 0);
            test(tables.b[i] - kAmmoniaLoss, 0, n, 0, 1);
            test(tables.y[i], 2, n, 0, 0);
            test(tables.y[i] - kWaterLoss, 2, n, 1, 0);
            test(tables.y[i] - kAmmoniaLoss, 2, n, 0, 1);
        } else if (type == 2) {
            test(tables.a[i], 9, n, 0, 0);
            test(tables.c[i], 1, n, 0, 0);
            test(tables.y[i], 2, n, 0, 0);
            test(tables.z[i], 3, n, 0, 0);
        } else if (type == 9) {
            test(tables.b[i], 0, n, 0, 0);
            test(tables.b[i] - kWaterLoss, 0, n, 1, 0);
            test(tables.y[i], 2, n, 0, 0);
            test(tables.y[i] - kWaterLoss, 2, n, 1, 0);
            test(tables.a[i], 9, n, 0, 0);
            test(tables.a[i] - kWaterLoss, 9, n, 1, 0);
        }
    }
    if (type >= 3 && type <= 8) {
        const int length = static_cast<int>(tables.sequence.size());
        for (const DigestPeptide& d : tables.digest) {
            if (!(std::fabs(d.mass - measured) < tol))
                continue;
            FragmentAssignment e;
            e.ionType = 6;
            e.theoreticalMass = d.mass;
            e.massError = measured - d.mass;
            e.measuredMass = measured;
            e.ionNumber[0] = d.first + 1;
            e.ionNumber[1] = d.last + 1;
            if (d.first >= 0 && d.first < length)
                e.headLetter = tables.sequence[static_cast<std::size_t>(d.first)];
            if (d.last >= 0 && d.last < length)
                e.footLetter = tables.sequence[static_cast<std::size_t>(d.last)];
            out.push_back(e);
        }
    }
    return out;
}

int CheckPhosphorylation(const FragmentTables& tables, int start, double& bestError, double tolerance,
                         int mode, double measuredMass, FragmentAssignment& entry) {
    const int length = static_cast<int>(tables.sequence.size());
    int n = 0;
    for (int i = std::max(start, 0); i <= length - 2; ++i) {
        const char c = tables.sequence[static_cast<std::size_t>(i)];
        if (c == 'S' || c == 'T' || c == 'Y')
            ++n;
    }
    if (start != 0 || n == 0)
        return 0;
    for (int k = 0; k < n; ++k) {
        const double theoretical = tables.parentMass + k * kPhosphateMass;
        const double error = std::fabs(measuredMass - theoretical);
        if (!(error < tolerance))
            continue;
        if (mode == 0) {
            ++entry.hitCount;
        } else if (bestError < 0.0 || error < bestError) {
            entry.ionType = 7;
            entry.theoreticalMass = tables.parentMass;
            entry.massError = (measuredMass - k * kPhosphateMass) - tables.parentMass;
            entry.measuredMass = measuredMass;
            entry.minusWater = 0;
            entry.minusAmmonia = 0;
            entry.phosphateCount = k;
            bestError = error;
        }
    }
    return 0;
}

namespace {

std::string losses(const FragmentAssignment& e, bool both) {
    std::string s;
    if (e.minusWater != 0)
        s += " - H2O";
    if (e.minusAmmonia != 0 && (both || e.minusWater == 0))
        s += " - NH3";
    return s;
}

std::string num(int v) {
    return std::to_string(v);
}

} // namespace

std::string assignmentText(const FragmentAssignment& e) {
    const std::string n = num(e.ionNumber[0]);
    switch (e.ionType) {
    case 0:
        return "Assignment: b - " + n + losses(e, true);
    case 1:
        return "Assignment: c - " + n;
    case 2:
        return "Assignment: y - " + n + losses(e, true);
    case 3:
        return "Assignment: z - " + n;
    case 4:
    case 5:
        return "Assignment: i - " + n + " - " + num(e.ionNumber[1]);
    case 6:
        return std::string("Assignment: ") + e.headLetter + " " + n + " - " + e.footLetter + " " +
               num(e.ionNumber[1]);
    case 7:
        if (e.minusWater != 0)
            return "Assignment: Molecular Ion - H20";
        if (e.minusAmmonia != 0)
            return "Assignment: Molecular Ion - NH3";
        return "Assignment: Molecular Ion";
    case 8:
        return "";
    case 9:
        return "Assignment: a- " + n;
    default:
        return "Assignment: no assignment";
    }
}

std::string thrashAssignmentText(const FragmentAssignment& e) {
    const std::string n = num(e.ionNumber[0]);
    switch (e.ionType) {
    case 0:
        return "Assignment: b" + n + losses(e, false);
    case 1:
        return "Assignment: c" + n;
    case 2:
        return "Assignment: y" + n + losses(e, false);
    case 3:
        return "Assignment: z" + n;
    case 4:
    case 5:
        return "Assignment: i - " + n + " - " + num(e.ionNumber[1]);
    case 6:
        return std::string("Assignment: ") + e.headLetter + " " + n + " - " + e.footLetter + " " +
               num(e.ionNumber[1]);
    case 7:
        return "Assignment: Mol. Ion " + losses(e, false);
    case 9:
        return "Assignment: a" + n + losses(e, false);
    default:
        return "Assignment: No Assignment";
    }
}
