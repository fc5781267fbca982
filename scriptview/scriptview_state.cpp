/*
 * Holds the viewer's shared acquired-point count and resets it to zero.
 */
#include "scriptview/scriptview_state.h"

int gAcquiredPoints = kDefaultAcquiredPoints;

void applyScriptviewDefaults() {
    gAcquiredPoints = kDefaultAcquiredPoints;
}
