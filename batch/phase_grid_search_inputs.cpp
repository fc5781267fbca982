/*
 * Turns typed region cells and two kinds of text file into plain values, and picks the next item
 * of a file queue. Nothing is kept between calls. Input that fails its test is dropped without a
 * report, and a key that is absent leaves its optional empty. Both file readers strip CR and LF
 * before measuring a line and read numbers in the "C" locale.
 */
#include "batch/phase_grid_search_inputs.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/os/c_locale.h"

std::vector<float> centreRegionsFromCells(const std::vector<double>& cells) {
    std::vector<float> centres;
    for (double c : cells)
        if (c > 1.0)
            centres.push_back(static_cast<float>(c));
    return centres;
}

std::vector<std::pair<float, float>> pairRegionsFromRows(const std::vector<std::pair<double, double>>& rows) {
    std::vector<std::pair<float, float>> pairs;
    // The ends are compared as doubles and narrowed afterwards. A NaN cell fails the comparisons,
    // so its row is dropped; (500.2, 499.8) gives (499.8, 500.2).
    for (const auto& [a, b] : rows)
        if (a > 1.0 && b > 1.0 && std::fabs(a - b) > 0.0001)
            pairs.emplace_back(static_cast<float>(std::min(a, b)), static_cast<float>(std::max(a, b)));
    return pairs;
}

namespace {

void stripLineEnd(std::string& line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
}

// The number at the start of text (after blanks), read in the "C" locale.
std::optional<double> leadingNumber(const std::string& text, std::size_t from) {
    const char* start = text.c_str() + from;
    char* end = nullptr;
    const double value = os::strtodC(start, &end);
    // An end still at start means no number was read, which sets such text apart from a true 0.
    if (end == start)
        return std::nullopt;
    return value;
}

} // namespace

std::vector<double> readReferenceMasses(std::istream& in) {
    std::vector<double> masses;
    std::string line;
    while (std::getline(in, line)) {
        // Pieces of at most 255 characters, as a line buffer of that size reads them.
        for (std::size_t at = 0; at < line.size() || at == 0; at += 255) {
            // A line of 600 characters gives pieces at 0, 255 and 510; each is tested like a line
            // of its own and can add a mass.
            std::string piece = line.substr(at, 255);
            stripLineEnd(piece);
            if (piece.size() >= 3 && piece[0] != ';' && piece[0] != '[') {
                const std::optional<double> v = leadingNumber(piece, 0);
                if (v && *v >= 0.0)
                    masses.push_back(*v);
            }
            if (line.size() <= 255)
                break;
        }
    }
    return masses;
}

ThermoPhaseLimits readThermoPhaseLimits(std::istream& in) {
    ThermoPhaseLimits limits;
    static const std::pair<const char*, std::optional<double> ThermoPhaseLimits::*> keys[] = {
        {"FTDDelay = ", &ThermoPhaseLimits::delay},
        {"FTWFHIF = ", &ThermoPhaseLimits::initialFreq},
        {"FTWFLOF = ", &ThermoPhaseLimits::finalFreq},
        {"ftexwflength[ftcmodemsr] = ", &ThermoPhaseLimits::exciteLength},
    };
    std::string current;
    bool haveCurrent = static_cast<bool>(std::getline(in, current));
    stripLineEnd(current);
    // The loop reads one line ahead, since the current line is complete only when a line of 4 or
    // more characters, or the end of input, follows it.
    while (haveCurrent) {
        std::string next;
        bool haveNext = static_cast<bool>(std::getline(in, next));
        stripLineEnd(next);
        // A short next line continues the current one.
        while (haveNext && next.size() < 4) {
            current += "\n" + next;
            haveNext = static_cast<bool>(std::getline(in, next));
            stripLineEnd(next);
        }
        for (const auto& [key, field] : keys) {
            const std::size_t at = current.find(key);
            if (at == std::string::npos)
                continue;
            if (const std::optional<double> v =
                    leadingNumber(current, at + std::char_traits<char>::length(key)))
                limits.*field = v;
            // The first key found ends the search of this line even when no number follows it; the
            // field then keeps its earlier value.
            break;
        }
        current = next;
        haveCurrent = haveNext;
    }
    return limits;
}

QueuePass nextQueuePass(const std::vector<bool>& ticked) {
    QueuePass pass;
    // For {true, true, false, true} the positions are 1, 2, 3 and process is 2.
    for (std::size_t i = 0; i < ticked.size(); ++i) {
        pass.positions.push_back(static_cast<int>(i) + 1);
        if (!ticked[i]) {
            pass.process = static_cast<int>(i);
            return pass;
        }
    }
    pass.runEnds = !ticked.empty();
    return pass;
}
