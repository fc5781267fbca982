/*
 * Defines the deconvolution globals and resets them in two separate groups. applyDeconvDefaults
 * covers results, tables, the mass-domain data and most panel handles, while
 * resetDeconvStartupPanels covers the two panels loaded once at start-up. A new global needs its
 * start value both at its definition and in one of these routines.
 */
#include "program/deconv_state.h"

int gThrashResultCount = kDefaultThrashResultCount;
int gThrashStop = kDefaultThrashStop;
std::vector<ThrashResult> gThrashResults;
std::vector<ThrashReportText> gThrashReportTexts;
int gThrashTablePanel = 0;
int gThrashProgressPanel = 0;
int gThrashRunning = 0;
FragmentTables gFragmentTables;
int gSequenceLoaded = 0;
int gSequencePanel = 0;
int gThrashViewRow = 0;
int gMatchPanel = 0;
int gMatchRangePanel = 0;
double gBackgroundLevel = kDefaultBackgroundLevel;
int gDeconvThresholdPanel = 0;
int gTransformOptionsPanel = 0;
int gMassDomainPanel = 0;
std::vector<double> gMassDomainMass;
std::vector<float> gMassDomainAbundance;
int gMassDomainCount = 0;
double gMassDomainLow = 0.0;
double gMassDomainHigh = 0.0;
float gMassDomainMaxAbundance = 0.0f;
std::int16_t gMassDomainZoomArmed = 0;
double gMassDomainZoomStart = 0.0;
double gMassDomainZoomEnd = 0.0;
int gSpecPropsPanel = 0;
int gClusterResultPanel = 0;
AveragineTable gAveragineTable{};
std::vector<std::pair<double, double>> gFittedPattern;

void applyDeconvDefaults() {
    // Goes back together with gThrashResults, since it serves as the index of the next row.
    gThrashResultCount = kDefaultThrashResultCount;
    gThrashStop = kDefaultThrashStop;
    gThrashResults.clear();
    gThrashReportTexts.clear();
    gThrashTablePanel = 0;
    gThrashProgressPanel = 0;
    gThrashRunning = 0;
    gFragmentTables = FragmentTables{};
    gSequenceLoaded = 0;
    gSequencePanel = 0;
    gThrashViewRow = 0;
    gMatchPanel = 0;
    gMatchRangePanel = 0;
    gBackgroundLevel = kDefaultBackgroundLevel;
    gDeconvThresholdPanel = 0;
    gTransformOptionsPanel = 0;
    gMassDomainPanel = 0;
    gMassDomainMass.clear();
    gMassDomainAbundance.clear();
    // Must fall to 0 with the two vectors above; a leftover count would send readers past their
    // end.
    gMassDomainCount = 0;
    gMassDomainLow = 0.0;
    gMassDomainHigh = 0.0;
    gMassDomainMaxAbundance = 0.0f;
    gMassDomainZoomArmed = 0;
    gMassDomainZoomStart = 0.0;
    gMassDomainZoomEnd = 0.0;
    gAveragineTable = AveragineTable{};
    gFittedPattern.clear();
}

void resetDeconvStartupPanels() {
    // Kept out of applyDeconvDefaults because zeroing the handle there would make a panel that is
    // still loaded look absent, and its options would give way to the defaults.
    gSpecPropsPanel = 0;
    gClusterResultPanel = 0;
}
