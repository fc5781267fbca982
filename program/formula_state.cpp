/*
 * Holds the formula subsystem's state and puts it back to its start-up values. The full definition
 * of KendrickGroupRank is included here because the header only declares it, and a vector's clear
 * needs the complete type.
 */
#include "program/formula_state.h"

#include "formula/hit_assignment.h"

int gFormulaSinglePanelTop = kDefaultFormulaSinglePanelTop;
int gFormulaSinglePanelLeft = kDefaultFormulaSinglePanelLeft;
// The -1 is the last record's index in an empty block, so it goes with a count of 0.
std::vector<std::int32_t> gKendrickEvenSeriesStart{0, -1};
std::vector<std::int32_t> gKendrickOddSeriesStart{0, -1};
std::int32_t gKendrickEvenSeriesCount = 0;
std::int32_t gKendrickOddSeriesCount = 0;
int gMaxDbe = kDefaultMaxDbe;
std::vector<KendrickGroupRank> gKendrickRanking;
double gFormulaTolerancePpm = kDefaultFormulaTolerancePpm;
BodyFilterLimits gBodyFilter{};

void dropKendrickRanking() {
    gKendrickRanking.clear();
}

// Keep these values the same as the initialisers above.
void applyFormulaDefaults() {
    gFormulaSinglePanelTop = kDefaultFormulaSinglePanelTop;
    gFormulaSinglePanelLeft = kDefaultFormulaSinglePanelLeft;
    gKendrickEvenSeriesStart = {0, -1};
    gKendrickOddSeriesStart = {0, -1};
    gKendrickEvenSeriesCount = 0;
    gKendrickOddSeriesCount = 0;
    gMaxDbe = kDefaultMaxDbe;
    gKendrickRanking.clear();
    gFormulaTolerancePpm = kDefaultFormulaTolerancePpm;
    gBodyFilter = BodyFilterLimits{};
}
