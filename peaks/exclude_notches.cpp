#include "peaks/exclude_notches.h"

#include <algorithm>

namespace {

constexpr const char* kNotchTitle = "Exclude Notch Value Out of Range";
constexpr const char* kNotchOutOfRange = "Exclude Notch must be within the primary search range. Aborting.";

} // namespace

void orderNotches(std::vector<ExcludeNotch>& notches) {
    std::stable_sort(notches.begin(), notches.end(),
                     [](const ExcludeNotch& a, const ExcludeNotch& b) { return a.start < b.start; });
}

bool checkNotches(std::vector<ExcludeNotch>& notches, double rangeStart, double rangeEnd, ReportSink& sink) {
    orderNotches(notches);
    if (notches.size() < 2)
        return true;
    // The range may have been entered high to low; the search swaps it, so does the check.
    const double low = std::min(rangeStart, rangeEnd);
    if (notches.front().start < low) {
        sink.message(kNotchTitle, kNotchOutOfRange);
        return false;
    }
    return true;
}
