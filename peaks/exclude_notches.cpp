#include "peaks/exclude_notches.h"

#include <algorithm>

namespace {

constexpr const char* kNotchTitle = "Exclude Notch Value Out of Range";
constexpr const char* kNotchOutOfRange = "Exclude Notch must be within the primary search range. Aborting.";
constexpr const char* kNotchMalformed =
    "Exclude Notch must start below its end and must not overlap another notch. Aborting.";

} // namespace

void orderNotches(std::vector<ExcludeNotch>& notches) {
    std::stable_sort(notches.begin(), notches.end(),
                     [](const ExcludeNotch& a, const ExcludeNotch& b) { return a.start < b.start; });
}

NotchProblem notchProblem(const std::vector<ExcludeNotch>& ordered, double rangeStart, double rangeEnd) {
    const double low = std::min(rangeStart, rangeEnd);
    const double high = std::max(rangeStart, rangeEnd);
    for (std::size_t k = 0; k < ordered.size(); ++k) {
        const ExcludeNotch& notch = ordered[k];
        if (!(notch.start < notch.end) || (k > 0 && notch.start < ordered[k - 1].end))
            return NotchProblem::Malformed;
        if (notch.start < low || notch.end > high)
            return NotchProblem::OutOfRange;
    }
    return NotchProblem::None;
}

bool checkNotches(std::vector<ExcludeNotch>& notches, double rangeStart, double rangeEnd, ReportSink& sink) {
    orderNotches(notches);
    switch (notchProblem(notches, rangeStart, rangeEnd)) {
    case NotchProblem::None:
        return true;
    case NotchProblem::Malformed:
        sink.message(kNotchTitle, kNotchMalformed);
        return false;
    case NotchProblem::OutOfRange:
        sink.message(kNotchTitle, kNotchOutOfRange);
        return false;
    }
    return false;
}
