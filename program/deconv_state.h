#pragma once
// The deconvolution subsystem's state: what the charge, deconvolution and statistics tools
// of the spectrum windows keep between runs, the mass-domain window, and what the automatic
// isotope-cluster search keeps. Each global starts at the default written beside it;
// applyDeconvDefaults() puts every one back (start-up, test fixtures). All of it belongs to
// the user-interface thread.
#include <cstdint>
#include <utility>
#include <vector>

#include "deconv/averagine.h"
#include "deconv/fragment_tables.h"
#include "deconv/thrash.h"

// ---------------------------------------------------------------- start-up values

inline constexpr int kDefaultThrashResultCount = 0;
inline constexpr int kDefaultThrashStop = 0;
inline constexpr double kDefaultBackgroundLevel = 0.0;

// ---------------------------------------------------------------- automatic search

// Number of rows in the deisotoping result list: the index of the next row. Written by the
// automatic deisotoping (THRASH) as it reports and by the table's row deletion; read by the
// result viewer and the table's commands. Not reset between runs.
extern int gThrashResultCount;
// 1 asks a running deisotoping walk to stop. Set by the Stop button of the cluster result
// panel (and by a missing averagine table); read by the walk between windows; cleared when
// the run ends.
extern int gThrashStop;
// Every reported row of every run, in order (gThrashResultCount of them). Appended by the
// deisotoping run, shortened by the table's row deletion; read by the result viewer.
extern std::vector<ThrashResult> gThrashResults;
// The result texts of the cluster the run reported last (one row per assignment). Made anew
// for each cluster by the run, emptied at its end.
extern std::vector<ThrashReportText> gThrashReportTexts;
// The deisotoping table panel (VIEWTHRASH of "deconv.uir") and the progress panel
// (VIEWTHRASHPROG), 0 while not loaded. The table panel is loaded by the first run and kept;
// the progress panel lives for one run with gThrashWindow 0.
extern int gThrashTablePanel;
extern int gThrashProgressPanel;
// 1 while a deisotoping run is going on; written by the run only.
extern int gThrashRunning;

// ---------------------------------------------------------------- loaded sequence

// The peptide sequence and its fragment tables (series, parent mass, digest list), and the
// loaded flag. Written by the sequence panel's OK (ChooseSeqCallback); read by the fragment
// assignment of mass determination and of the deisotoping run.
extern FragmentTables gFragmentTables;
extern int gSequenceLoaded;
// The sequence panel (VIEWTHRASHSEQ of "deconv.uir"), 0 while not loaded; its options are read
// by the assignment (the defaults of AssignmentOptions while it is not loaded).
extern int gSequencePanel;

// ---------------------------------------------------------------- cluster stepping and matching

// The deisotoping table row the cluster result panel shows (1-based, 0 before any row is
// chosen). Set by selecting a table row, stepped by the panel's Previous and Next buttons.
extern int gThrashViewRow;
// The molecular-match panel (WMATCH of "deconv.uir") and its range dialog (WMATCHRANGE), 0
// while not loaded. The dialog's OK fills the match panel's charge list and shows it; the
// match tools read the range (points and m/z limits) from the dialog and the charge from the
// match panel.
extern int gMatchPanel;
extern int gMatchRangePanel;

// ---------------------------------------------------------------- statistics tools

// The background level under the cursors' peak, shared by all windows until the program
// ends. Written by Spectrum > Set Background Level (0.0 when the user rejects it); read by
// Spectrum > Centroid/Area Report, which subtracts it.
extern double gBackgroundLevel;

// ---------------------------------------------------------------- option panels

// Handles of the Deconvolute Options panel (OPTIONS) and the Transform Options panel
// (TRANSFORM) of "deconv.uir", 0 until first shown; loaded by Spectrum > Deconvolute Options
// and by the first Poorly Resolved run, kept until the program ends. The runs read their
// settings from them (the defaults of deconv/deconv_options.h while a panel was never shown).
extern int gDeconvThresholdPanel;
extern int gTransformOptionsPanel;

// ---------------------------------------------------------------- mass-domain window

// The mass-domain window (MAIN of "deconv.uir"), 0 while it is not open. Opened by the hand-
// over of a deconvolution run, discarded by its close box and File > Exit.
extern int gMassDomainPanel;
// The spectrum it shows: masses ascending, raw abundances as the run accumulated them, and
// their count. Replaced by each hand-over, emptied when the window closes; read by the
// window's drawing, zoom and saving.
extern std::vector<double> gMassDomainMass;
extern std::vector<float> gMassDomainAbundance;
extern int gMassDomainCount;
// The mass range drawn, and the largest abundance within it (the 100 % mark). Written by the
// hand-over, the zoom and the drawing; read by the drawing and by saving.
extern double gMassDomainLow;
extern double gMassDomainHigh;
extern float gMassDomainMaxAbundance;
// The window's zoom: armed (1) by the first cursor move after a redraw at that cursor's
// mass; a right-click zooms to the range between start and the cursor, or shows everything
// when none is armed. Written and read by the window's graph callback and its drawing.
extern std::int16_t gMassDomainZoomArmed;
extern double gMassDomainZoomStart;
extern double gMassDomainZoomEnd;

// ---------------------------------------------------------------- mass determination

// The Spectrum Properties panel (VIEWPROPS of "deconv.uir"), loaded hidden at start-up and
// kept until the program ends: its controls are the isotope-model options that Mass
// Determination reads (the defaults of deconv/deconv_options.h while it is not loaded).
// Shown by Analyze > Spectrum Properties..., hidden by its OK button.
extern int gSpecPropsPanel;
// The cluster result panel (VIEWCLUSTER of "deconv.uir"), loaded hidden at start-up; written and
// shown by Mass Determination, hidden by its Close button.
extern int gClusterResultPanel;
// The averagine table of Mass Determination, filled again from the table file at the start
// of every run and kept between runs; starts zeroed.
extern AveragineTable gAveragineTable;
// The fitted pattern of the last cluster fit: (m/z, abundance) of each fitted peak, up to
// 100. Refilled by every fit (calc_distrib); read by the automatic isotope-cluster search.
extern std::vector<std::pair<double, double>> gFittedPattern;

// ---------------------------------------------------------------- defaults

// Puts every global of this header to its start-up value (the panels themselves are left to
// whoever discards them), except the handles of the panels start-up loads.
void applyDeconvDefaults();

// Forgets the handles of the panels start-up loads (gSpecPropsPanel, gClusterResultPanel),
// with the other panel handles of the program (resetProgramState).
void resetDeconvStartupPanels();
