/*
 * Stores the kept peak lists and the panel links, emptied together.
 */
#include "program/peak_list_state.h"

std::vector<KeptPeakList> gKeptPeakLists;
std::vector<PanelPeakList> gPanelPeakLists;

void resetPeakListState() {
    gKeptPeakLists.clear();
    gPanelPeakLists.clear();
}
