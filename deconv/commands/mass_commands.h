#pragma once
// Mass Determination and Spectrum Properties of the main menu's Analyze menu: the cluster
// between the current window's cursors is charged, fitted with the isotope model and
// reported on the cluster result panel.
#include <string>

#include "deconv/averagine.h"
#include "deconv/deconv_options.h"
#include "deconv/mass_determination.h"
#include "spectrum/spectrum_record.h"

// Where the program reads the averagine table: in a build tree the repository's data/
// folder, in an installation <prefix>/share/quorvane/ (never the working folder).
std::string averagineTablePath();

// The reliability text of the cluster result panel: "RL value: 99%+" above 99 %, else the
// number and "%".
std::string reliabilityText(double reliability);

// The cautions of an answer, on lines of their own, empty when there is none: the charge may
// exceed Maximum Charge (the estimate's best at its top, or peaks between the fitted isotope
// peaks), with where to raise it; another charge fits the cluster better, with the monoisotopic
// mass at that charge; the fit is not reliable (RL below kMassMinReliability).
std::string massCautionText(const MassDeterminationResult& r);

// Writes an answer on the cluster result panel and shows it: its charge, monoisotopic and most
// abundant m/z and masses (the most abundant peak's isotope index beside its mass), its
// reliability and its cautions (massCautionText). The assignment texts are left as they are.
void showClusterAnswer(const MassDeterminationResult& r);

// Fills table from the averagine table file. Returns 0, or -1 after "Can't find file" (a
// missing file) or "Can't read file" (a malformed one); then gThrashStop is 1 and the
// table is left as it was.
int ReadAveragineTable(AveragineTable& table);

// The isotope-model options of the Spectrum Properties panel (the defaults while it is not
// loaded). The mixture shift is put back to 0 on the panel and in the options.
IsotopeModelOptions currentIsotopeModelOptions();

// Fits the pattern of (monoMz, charge) to the current window's record (source 1: its
// residual) above baseline, keeps the fitted peaks in gFittedPattern and, with plot 1, draws
// the observed cluster and the fitted peaks on the cluster result panel and shows it.
// Returns the pattern's peak count.
int calc_distrib(double monoMz, int charge, double baseline, int source, const AveragineTable& table,
                 int plot);

// Determines the cluster between lowMz and highMz of record and reports it on the cluster
// result panel. With the record's thrashPlotMode 1 (the match panel's Mass button) lowMz is
// instead the index that cursor 1 marks on the match curve and highMz the charge: the
// cluster is the one whose most abundant peak lies there (the mode returns to 0). Returns 0.
int Mass(double lowMz, double highMz, const SpectrumRecord& record);

// Analyze > Mass Determination: the current window's cursors 1 and 2 as m/z, the smaller
// first; without a current window "Operator Error" / "No Spectrum Chosen".
void massDeterminationCommand();

// Loads the Spectrum Properties and cluster result panels, hidden (start-up).
void loadMassDeterminationPanels();

// Analyze > Spectrum Properties...: shows the options panel as a modal popup.
void spectrumPropertiesCommand();

// OK of the Spectrum Properties panel: hides it on a commit.
int SpecPropsCallback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

// Hides the cluster result panel with its step buttons.
void closeClusterResultPanel();

// Close of the cluster result panel: hides it on a commit.
int ClusterResultCallback(int panel, int control, int event, void* callbackData, int eventData1,
                          int eventData2);
