#pragma once
// Peptide fragment tables of a loaded sequence (the a, b, c, y and z series, the parent mass
// and the digest peptides of an enzyme) and the matching of a cluster's neutral mass against
// them (fragment-ion assignment).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Monoisotopic residue mass of a one-letter code, or a negative value for a letter outside
// the table (upper case, and "q" for pyroglutamic acid; "X" is carbamidomethyl cysteine).
double residueMass(char letter);

// Terminal additions chosen by the sequence panel's switches.
inline constexpr double kNtermAcetyl = 42.01057;
inline constexpr double kNtermDefault = 27.99492;
inline constexpr double kCtermAcid = 18.0102;
inline constexpr double kCtermAmide = 16.01872;
inline constexpr double kWaterLoss = 18.0106;
inline constexpr double kAmmoniaLoss = 17.0265;
inline constexpr double kPhosphateMass = 79.96633;

// One digest peptide: its mass and its first and last residue index.
struct DigestPeptide {
    double mass = 0.0;
    std::int32_t first = 0;
    std::int32_t last = 0;
};

struct FragmentTables {
    std::string sequence;
    // Series indexed by cleavage position i = 0 .. length - 2.
    std::vector<double> a, b, c, y, z;
    double parentMass = 0.0;
    std::vector<DigestPeptide> digest; // ascending by mass
    bool loaded = false;               // false after a letter outside the table
};

// N-terminal addition: 0 with the free switch (control 13), the acetyl mass with control 12,
// else the default.
double nTermAddition(bool acetyl, bool free);
// C-terminal addition: the acid with control 14, else the amide.
double cTermAddition(bool acid);

// Builds the series and the parent mass (seqOK). Annotation characters ("-", "." and digits)
// are skipped and add no mass. Returns false, with loaded false, at a letter outside the table.
bool seqOK(std::string_view sequence, double nTerm, double cTerm, FragmentTables& tables);

// Most digest entries a sequence may give (a run for every pair of pieces grows with the
// square of the sequence length).
inline constexpr long long kMaxDigestEntries = 2000000;

// The digest list of the enzyme types 3 to 8 (choose_seq); other types leave it empty.
// Returns false, with the list empty, when it would exceed kMaxDigestEntries.
bool choose_seq(std::string_view sequence, int type, FragmentTables& tables);

// One entry of the assignment table.
struct FragmentAssignment {
    std::int32_t ionType = 8; // 0 b, 1 c, 2 y, 3 z, 4/5 i, 6 internal, 7 molecular ion, 8 none, 9 a
    double theoreticalMass = 0.0;
    double massError = 0.0; // measured - theoretical
    double measuredMass = 0.0;
    std::int32_t ionNumber[2] = {0, 0};
    char headLetter = ' ';
    char footLetter = ' ';
    std::int32_t minusWater = 0;
    std::int32_t minusAmmonia = 0;
    std::int32_t phosphateCount = 0;
    std::int32_t hitCount = 0;
};

// Sequence panel options of the matching.
struct AssignmentOptions {
    double tolerance = 0.01;   // mass tolerance ("Tolerance", > 0), in the unit below
    int fragmentationType = 1; // 1 b/y, 2 a/c/y/z, 9 b/y/a with water losses, 3..8 digests
    double unitFactor = 1.0;   // factor of the unit ring's value
    bool relative = false;     // unit ring at index 1: tolerance x factor x measured mass
};

// Matches the cluster (monoMz, charge) against the tables (assign_thrash): the neutral mass
// is z x monoMz -/+ z x 1.00727 by polarity; every test is strict (|theoretical - M| < tol).
std::vector<FragmentAssignment> assign_thrash(double monoMz, int charge, double trapVoltage,
                                              const FragmentTables& tables, const AssignmentOptions& options);

// Molecular-ion test with 0 .. n-1 phosphate groups (n the S, T, Y residues from start to
// length - 2), only for start 0. Mode 0 counts hits in entry.hitCount; other modes record the
// best match in entry and bestError. Returns 0.
int CheckPhosphorylation(const FragmentTables& tables, int start, double& bestError, double tolerance,
                         int mode, double measuredMass, FragmentAssignment& entry);

// The assignment text of an entry as mass determination shows it.
std::string assignmentText(const FragmentAssignment& entry);

// The assignment text of an entry in the deisotoping report ("Assignment: b3 - H2O", ...),
// without the " *" that marks a cluster of several entries.
std::string thrashAssignmentText(const FragmentAssignment& entry);
