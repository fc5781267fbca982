/*
 * Holds the global phasing defaults and derives a worker count from the processors.
 */
#include "transform/phase_defaults.h"

#include <algorithm>

int gWorkerCount = 4;
int gPhaseOptFreqLow = 300000;
int gPhaseOptFreqHigh = 1800000;

int phaseWorkerCountFor(int processors)
{
    // One processor gives 2, two or more give 4.
    return std::min(2 * std::max(processors, 1), 4);
}
