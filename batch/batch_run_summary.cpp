/*
 * Builds the texts that close a batch run or explain a missed calibration, and sorts write errors
 * into those that end the run and those that do not. The functions share no state and work from
 * their arguments alone.
 */
#include "batch/batch_run_summary.h"

#include <algorithm>
#include <cerrno>
#include <cmath>

#include "platform/os/c_locale.h"

namespace {

std::string oneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r')
            c = ' ';
    // A line break of the system's texts stands between spaces ("2 \n peaks"): one is enough.
    std::string out;
    // Drops a space that follows a space already kept, so "2 \n peaks", three spaces after the
    // first loop, becomes "2 peaks".
    for (char c : text)
        if (!(c == ' ' && !out.empty() && out.back() == ' '))
            out.push_back(c);
    return out;
}

} // namespace

std::string batchRunSummaryText(const std::string& firstLine, int processed, int notReached,
                                const std::vector<BatchFileFailure>& failures,
                                const std::string& stopReason) {
    std::string text = firstLine;
    text += "\n\nFiles processed: " + std::to_string(processed);
    text += "\nFiles failed: " + std::to_string(failures.size());
    text += "\nFiles not reached: " + std::to_string(notReached);
    if (!stopReason.empty())
        text += "\n\n" + stopReason;
    // Each failure starts with its own line break, so this one leaves a blank line above the list.
    if (!failures.empty())
        text += "\n";
    // With 23 failures, 20 are listed and the last line counts the other 3. The cast gives
    // std::min two arguments of one type.
    const std::size_t listed = std::min(failures.size(), static_cast<std::size_t>(kBatchListedFailures));
    for (std::size_t k = 0; k < listed; ++k)
        text += "\n" + failures[k].fileName + ": " + oneLine(failures[k].cause);
    if (failures.size() > listed)
        text += "\n... and " + std::to_string(failures.size() - listed) + " more failed files";
    return text;
}

std::string batchCalibrationMissText(int referencesWithinTolerance, int referenceCount,
                                     double nearestErrorPpm) {
    // Infinity takes this branch as well as NaN, so the "%.1f ppm" text gets finite numbers only.
    if (!std::isfinite(nearestErrorPpm))
        return os::formatC("%d of %d reference masses within the tolerance, no peaks to match",
                           referencesWithinTolerance, referenceCount);
    return os::formatC("%d of %d reference masses within the tolerance, the nearest %.1f ppm off",
                       referencesWithinTolerance, referenceCount, nearestErrorPpm);
}

bool batchWriteStopsRun(int error) {
    return error == ENOSPC || error == EDQUOT || error == EACCES || error == EROFS || error == EPERM;
}
