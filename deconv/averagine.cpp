#include "deconv/averagine.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/os/regular_file.h"

namespace {

// Residue masses of the binomial models: monoisotopic and average, and their difference.
struct ResidueModel {
    double mono;
    double average;
};
constexpr ResidueModel kProtein{111.0543, 111.1254};
constexpr ResidueModel kDna{308.8006, 308.95};
constexpr ResidueModel kRna{321.2916, 321.4425};
constexpr double kHeavy = 0.011;  // heavy-isotope probability
constexpr double kLight = 0.9889; // light-isotope probability
// A binomial list longer than this ends there (the terms have long fallen to zero).
constexpr int kMaxBinomialTerms = 1000;

// Equivalent carbon count of a mass under a residue model.
double carbonCount(double mass, const ResidueModel& model) {
    const double carbonDifference = 12.011 - 12.0;
    const double residues = std::trunc(mass / model.mono);
    return std::trunc(residues * (model.average - model.mono) / carbonDifference);
}

// cdistrib's numbering: 0 protein, 1 RNA, 2 DNA; any other type counts one carbon.
double carbonCountOfType(double mass, int type) {
    switch (type) {
    case 0:
        return carbonCount(mass, kProtein);
    case 1:
        return carbonCount(mass, kRna);
    case 2:
        return carbonCount(mass, kDna);
    default:
        return 1.0;
    }
}

// Splits text into numbers separated by blanks, tabs and line ends.
class Tokens {
public:
    explicit Tokens(std::string_view text) : text_(text) {}
    bool next(std::string_view& token) {
        while (pos_ < text_.size() && isSpace(text_[pos_]))
            ++pos_;
        if (pos_ >= text_.size())
            return false;
        const std::size_t start = pos_;
        while (pos_ < text_.size() && !isSpace(text_[pos_]))
            ++pos_;
        token = text_.substr(start, pos_ - start);
        return true;
    }

private:
    static bool isSpace(char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
    }
    std::string_view text_;
    std::size_t pos_ = 0;
};

bool parseCount(std::string_view token, int& value) {
    const char* end = token.data() + token.size();
    const auto [ptr, ec] = std::from_chars(token.data(), end, value);
    return ec == std::errc() && ptr == end;
}

bool parseValue(std::string_view token, double& value) {
    const char* end = token.data() + token.size();
    const auto [ptr, ec] = std::from_chars(token.data(), end, value);
    return ec == std::errc() && ptr == end && std::isfinite(value);
}

AveragineReadResult refused(int record, const std::string& what) {
    return {AveragineReadStatus::Malformed, "record " + std::to_string(record + 1) + ": " + what};
}

} // namespace

AveragineReadResult parseAveragineTable(std::string_view text, AveragineTable& table) {
    auto fresh = std::make_unique<AveragineTable>();
    Tokens tokens(text);
    std::string_view token;
    for (int r = 0; r < kAveragineRows; ++r) {
        if (!tokens.next(token))
            return refused(r, "missing (the table needs 150 records)");
        int count = 0;
        if (!parseCount(token, count))
            return refused(r, "the count is no whole number");
        if (count < 0 || count > kAveragineColumns)
            return refused(r, "the count is outside 0 to 100");
        for (int k = 0; k < count; ++k) {
            double value = 0.0;
            if (!tokens.next(token))
                return refused(r, "fewer values than its count");
            if (!parseValue(token, value))
                return refused(r, "a value is no number");
            fresh->rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(k)] = value / 100.0;
        }
    }
    table = *fresh;
    return {};
}

AveragineReadResult readAveragineTableFile(const std::string& path, AveragineTable& table) {
    std::string text;
    constexpr std::size_t kLimit = std::size_t{4} << 20;
    const os::TextFileStatus status = os::readCappedTextFile(path, text, kLimit, kLimit);
    switch (status) {
    case os::TextFileStatus::Read:
        return parseAveragineTable(text, table);
    case os::TextFileStatus::CannotOpen:
    case os::TextFileStatus::NotRegular:
        return {AveragineReadStatus::CannotOpen, os::textFileRefusal(status, errno)};
    default:
        return {AveragineReadStatus::Malformed, "the file is larger than 4 MiB"};
    }
}

double averagineLookupMass(double mz, int charge, double trapVoltage) {
    const double z = charge;
    return trapVoltage > 0.0 ? z * mz + z * kClusterProtonMass : z * mz - z * kClusterProtonMass;
}

double averagineRowPosition(double mz, int charge, double trapVoltage) {
    const double mass = averagineLookupMass(mz, charge, trapVoltage);
    if (std::isnan(mass))
        return mass;
    return std::clamp(mass / kAveragineRowMass - 1.0, 0.0, static_cast<double>(kAveragineRows - 1));
}

double distrib_calculation(double mz, int charge, IsotopeDistribution& distribution, int mode,
                           const AveragineTable& table, const IsotopeModelOptions& options,
                           double trapVoltage) {
    // Every model computation starts with the mixture shift at 0.
    const int shift = 0;
    if (options.moleculeType != 0) {
        const std::vector<double> terms = binomialDistribution(mz, charge, options, trapVoltage);
        if (mode == 1)
            return static_cast<double>(terms.size());
        if (mode == 2) {
            std::size_t best = 0;
            for (std::size_t k = 1; k < terms.size(); ++k)
                if (terms[k] > terms[best])
                    best = k;
            return static_cast<double>(best);
        }
        return 0.0;
    }

    const double x = averagineRowPosition(mz, charge, trapVoltage);
    if (std::isnan(x)) {
        // No mass to look up (an m/z that is not a number): a pattern without peaks, where a
        // row index taken from it would lie anywhere.
        distribution.fill(0.0);
        distribution[0] = kDistributionEnd;
        return 0.0;
    }
    const int i = static_cast<int>(std::floor(x));
    const auto& lower = table.rows[static_cast<std::size_t>(i)];
    for (int k = 0; k < kAveragineColumns; ++k) {
        double v = lower[static_cast<std::size_t>(k)] * (i + 1 - x);
        if (i + 1 < kAveragineRows)
            v += table.rows[static_cast<std::size_t>(i + 1)][static_cast<std::size_t>(k)] * (x - i);
        distribution[static_cast<std::size_t>(k)] = v;
    }
    if (options.mixtureOn == 1) {
        // Entry k / ratio onto entry k + shift; from the top down, so each adds its own value.
        for (int k = kAveragineColumns - 1 - shift; k >= 0; --k)
            distribution[static_cast<std::size_t>(k + shift)] +=
                distribution[static_cast<std::size_t>(k)] / options.mixtureRatio;
    }

    // Leading entries below 1e-5 are passed over and stay as they are.
    int k = 0;
    if (std::fabs(distribution[0]) < 1e-5) {
        while (k + 1 < kAveragineColumns && std::fabs(distribution[static_cast<std::size_t>(k + 1)]) < 1e-5)
            ++k;
        ++k;
    }
    int largest = 0;
    int end = 0;
    if (k < kAveragineColumns) {
        // Walk on while each entry is above 1 % of the largest met so far.
        largest = k;
        double top = distribution[static_cast<std::size_t>(k)];
        while (k < kAveragineColumns && distribution[static_cast<std::size_t>(k)] > 0.01 * top) {
            if (distribution[static_cast<std::size_t>(k)] > top) {
                top = distribution[static_cast<std::size_t>(k)];
                largest = k;
            }
            ++k;
        }
        // A walk through all 100 entries ends on the last one, inside the array.
        end = std::min(k, kAveragineColumns - 1);
    } else {
        // No entry of at least 1e-5: a pattern without peaks.
        end = 0;
    }
    distribution[static_cast<std::size_t>(end)] = kDistributionEnd;
    for (int j = end + 1; j < kAveragineColumns; ++j)
        distribution[static_cast<std::size_t>(j)] = 0.0;
    if (mode == 1)
        return static_cast<double>(end);
    if (mode == 2)
        return static_cast<double>(std::min(largest, end));
    return 0.0;
}

std::vector<double> binomialDistribution(double mz, int charge, const IsotopeModelOptions& options,
                                         double trapVoltage) {
    const double mass = averagineLookupMass(mz, charge, trapVoltage);
    // This look-up numbers the models 1 DNA, 2 RNA; cdistrib the other way round.
    int type = options.moleculeType;
    if (type == 1)
        type = 2;
    else if (type == 2)
        type = 1;
    else
        type = 3;
    const std::vector<BinomialTerm> list =
        cdistrib(mass, type, options.mixtureOn, options.mixtureRatio, options.mixtureOffset);
    // The list ends on the first term that failed the 1 % test: the kept ones are before it.
    std::vector<double> kept;
    for (std::size_t k = 0; k + 1 < list.size(); ++k)
        kept.push_back(list[k].abundance);
    if (kept.empty() && !list.empty())
        kept.push_back(list.front().abundance);
    return kept;
}

std::vector<BinomialTerm> cdistrib(double mass, int moleculeType, int mixtureOn, double mixtureRatio,
                                   double mixtureOffset) {
    const double n = carbonCountOfType(mass, moleculeType);
    std::vector<BinomialTerm> list;
    double pure = std::pow(kLight, n);
    list.push_back({pure, 0});
    const bool mixture = mixtureOn == 1;
    const double base = mixture ? pure : 0.0;
    const int offset = static_cast<int>(std::trunc(mixtureOffset));
    double top = pure;
    double mixed = 0.0;
    for (int k = 1; k < kMaxBinomialTerms; ++k) {
        pure = pure * (n - k + 1) * kHeavy / (k * kLight);
        double stored = pure;
        if (mixture && offset >= 1 && k >= offset) {
            if (k == offset) {
                mixed = base;
            } else {
                const int j = k - offset;
                mixed = mixed * (n + 1 - j) * kHeavy / (j * kLight);
            }
            stored = pure + mixed / mixtureRatio;
        }
        list.push_back({stored, k});
        top = std::max(top, stored);
        if (!(stored >= 0.01 * top || k < offset))
            break;
    }
    return list;
}
