/*
 * Clears the record's phase result, clips its band to the data present and lends
 * searchConstantPhase pointers into the record's own arrays, not copies.
 */
#include "transform/threaded_phase.h"

#include <algorithm>
#include <cstddef>

PhaseSearchResult threadedPhaseSearch(SpectrumRecord& record, int workerCount,
                                      PhaseSearchWorkspace& workspace, const PhaseScorer& scorer) {
    record.hasPhaseParameters = 0;
    record.initialConstant = 0.0;

    // A negative pointCount is raised to 0 before the cast, which would otherwise turn it into a
    // huge size.
    const std::size_t held =
        std::min({record.phasedRe.size(), record.phasedIm.size(), record.phaseCurve.size(),
                  static_cast<std::size_t>(std::max(record.pointCount, 0))});
    const int start = std::max(record.bandStartIndex, 0);
    const int end = std::min(record.bandEndIndex, static_cast<int>(held));

    PhaseSearchBand band;
    // Offsets are applied only to a non-empty band, so no pointer is formed beyond an array.
    if (end > start) {
        const auto offset = static_cast<std::size_t>(start);
        band.re = record.phasedRe.data() + offset;
        band.im = record.phasedIm.data() + offset;
        band.phase = record.phaseCurve.data() + offset;
        band.count = end - start;
    }
    band.threshold = record.phaseScoreThreshold;
    band.sweepRate = record.sweepRate;
    band.delay = record.phaseDelay;
    return searchConstantPhase(band, workerCount, workspace, scorer);
}
