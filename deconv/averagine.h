#pragma once
// The isotope model of the cluster fit: the averagine table (abundances of the isotope peaks
// of an average peptide by nominal mass), the theoretical distribution of one (m/z, charge)
// pair, and the binomial models of nucleic acids over an equivalent carbon count.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "deconv/deconv_options.h"

inline constexpr int kAveragineRows = 150;
inline constexpr int kAveragineColumns = 100;
// Nominal mass step of the rows: row r is a molecule of 500 x (r + 1) Da.
inline constexpr double kAveragineRowMass = 500.0;
// The proton mass the look-up adds or subtracts per charge.
inline constexpr double kClusterProtonMass = 1.00727;
// Value ending the peaks of a distribution array.
inline constexpr double kDistributionEnd = -1.0;
// The file of the averagine table, as it is shipped and named in the messages.
inline constexpr const char* kAveragineFileName = "averagine_lookup2.txt";

// Row r: the abundances of isotope peaks 0..99 of a molecule of 500 x (r + 1) Da, as
// fractions of the largest peak; entries beyond the row's count are 0.0.
struct AveragineTable {
    std::array<std::array<double, kAveragineColumns>, kAveragineRows> rows{};
};

// Distribution array: entry k the abundance of isotope peak k; the entry after the last kept
// peak is kDistributionEnd and every later one 0.0.
using IsotopeDistribution = std::array<double, kAveragineColumns>;

// Why a table text was refused.
enum class AveragineReadStatus { Read, CannotOpen, Malformed };

struct AveragineReadResult {
    AveragineReadStatus status = AveragineReadStatus::Read;
    std::string reason; // for a refusal: what is wrong and where
};

// Reads 150 records from text: a record is a whole count c (0 to 100) followed by c
// abundances in percent; numbers are separated by blanks, tabs or line ends, and records
// need not end with a line. Text after the 150th record is ignored. On success every row is
// set (value / 100 for k < c, 0.0 behind); a short, malformed or over-long record refuses
// the whole text and leaves table as it was.
AveragineReadResult parseAveragineTable(std::string_view text, AveragineTable& table);

// Reads the table file at path (a regular file of at most 4 MiB) with parseAveragineTable.
// CannotOpen when the file is missing or no regular file; table is left as it was on any
// refusal.
AveragineReadResult readAveragineTableFile(const std::string& path, AveragineTable& table);

// The neutral mass the look-up takes for an m/z and charge: z x mz + z x 1.00727 when the
// trap voltage is positive, else z x mz - z x 1.00727.
double averagineLookupMass(double mz, int charge, double trapVoltage);

// The fractional row of the averagine table that the look-up of (mz, charge) interpolates at:
// the neutral mass / 500 - 1, within 0 .. 149; not a number when the mass is none. The
// averagine distribution depends on nothing else but the table and the options.
double averagineRowPosition(double mz, int charge, double trapVoltage);

// Theoretical distribution of (mz, charge) under the options' model. Averagine (type 0):
// rows interpolated linearly by mass, the mixture applied, the peaks kept while each is above
// 1 % of the largest so far, the terminator behind them. The binomial types (1 DNA, 2 RNA
// here) leave distribution alone. Returns, with mode 1, the number of peaks before the
// terminator; with mode 2, the index of the most abundant peak (the first on ties); else 0.
double distrib_calculation(double mz, int charge, IsotopeDistribution& distribution, int mode,
                           const AveragineTable& table, const IsotopeModelOptions& options,
                           double trapVoltage);

// The abundances of the binomial model that distrib_calculation uses for the molecule types
// 1 (DNA) and 2 (RNA), kept peaks only (the mixture combined as in cdistrib).
std::vector<double> binomialDistribution(double mz, int charge, const IsotopeModelOptions& options,
                                         double trapVoltage);

// One isotope peak of a binomial pattern.
struct BinomialTerm {
    double abundance = 0.0;
    int index = 0; // 0 for the monoisotopic peak
};

// The binomial pattern of a molecule of the given mass (cdistrib's numbering: 0 protein,
// 1 RNA, 2 DNA, any other an equivalent carbon count of 1), with the mixture when on. The
// list runs from the monoisotopic peak to the first peak below 1 % of the largest, that
// peak included.
std::vector<BinomialTerm> cdistrib(double mass, int moleculeType, int mixtureOn, double mixtureRatio,
                                   double mixtureOffset);
