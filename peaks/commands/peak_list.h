#pragma once
// The peak-list panels, and the peak-list file with the settings of those panels: what the
// peak pickers, the calibration panels and the HD helper share of them. The panel's
// commands are peak_list_panel.h.
//
// PEAKLIST2 ("Peaks Found") shows the current spectrum's peaks in the check list
// PEAKLIST2_NUMBER; its buttons save the list as a ".pks" file. PEAKLIST is its hidden
// companion: seven list controls that hold the peak columns (label text and exact double
// value per item), row i of each standing for peak record i. The refreshes rebuild the
// visible list after a calibration or after peaks were deleted.
#include <optional>
#include <string>

#include "peaks/peak_list_file.h"
#include "spectrum/spectrum_record.h"

// Text of one row of PEAKLIST2_NUMBER: the peak number and six values, each centred at its
// pixel column (30, 100, 200, 300, 410, 520, 600) by the list's column codes and written
// with the decimals given; the resolving power has no decimals and the S/N four.
std::string peakRowText(int number, double mz, int mzDecimals, double frequency, int frequencyDecimals,
                        double relAbundance, int relAbundanceDecimals, double scaledAbundance,
                        int scaledAbundanceDecimals, double resolvingPower, double sn);

// The row of a peak list read back from a file, shown without picking: the number, m/z (4
// decimals), frequency (2), the abundance in both abundance columns (4) and the resolving
// power; no S/N column.
std::string peakDisplayRowText(int number, double mz, double frequency, double abundance,
                               double resolvingPower);

// The 100 % reference of relative abundances: the current window's y maximum, or
// gNoWindowMaxAbundance when no slot is current.
float referenceMaximum();

// Shows in the list panel's "Tallest Peak" (PEAKLIST2_TALLPEAK) the greatest abundance among
// the first count peaks of the record that the list shows (0 when it shows none).
void showTallestPeak(int list2Panel, const SpectrumRecord& record, int count);

// The record of the current slot, or null when none is current.
SpectrumRecord* currentSpectrumRecord();

// A list read back from a peak-list file holds in its PEAKLIST_MZ column the m/z rounded
// down, not a data point: the m/z of its peak row is that peak's own. The m/z of peak row of
// such a list of record; nothing for any other list (whose column the calibration converts).
std::optional<double> readListPeakMz(const SpectrumRecord& record, int row);

// Notes the current window as the one whose peaks the PEAKLIST2 panel now loaded lists.
void notePeakListWindow();
// Loads fresh PEAKLIST and PEAKLIST2 panels into gPeakListPanel and gPeakList2Panel for the
// current window's peaks (notePeakListWindow); the list's close box acts as its Exit. A list
// still on screen stays there as a kept list with its own peaks (program/peak_list_state.h).
void loadPeakListPanelPair();
// Makes the window whose peaks the current list shows the current one, so that the list's
// buttons act on it and not on another window made current since. True, also for a list
// loaded without a note (the current window's); false, after "Operator Error" / "No
// Spectrum Chosen", when that window has been closed.
bool makePeakListWindowCurrent();

// Each "Peaks Found" list acts on its own rows. Makes the list whose PEAKLIST2 is list2Panel
// the current peak list before one of its commands: a kept list becomes gPeakList2Panel and
// gPeakListPanel again, its peaks and the fields of their pick back in its window's record,
// while the list that was current is kept in its place with its own; the list's window
// becomes the current one (makePeakListWindowCurrent). False, after "Operator Error" / "No
// Spectrum Chosen", when that window has been closed. A list that no search loaded acts on
// the current spectrum.
bool makePeakListCurrent(int list2Panel);
// The Exit of a kept list: its two panels discarded, the list forgotten (any other panel is
// just discarded).
void closeKeptPeakList(int list2Panel);
// Panels whose rows name peaks of one list (the Kendrick panel, the HD helper, the
// calibration table): notes that panel now shows rows of the current list, and makes that
// list current before a command of panel (makePeakListCurrent; true when panel notes no list
// or its list has been closed).
void notePeakListOfPanel(int panel);
bool makePeakListOfPanelCurrent(int panel);
// Panel shows rows of no list on screen.
void forgetPeakListOfPanel(int panel);

// Decimals of the peak lists: the options panel's (ANALYZE_PRECISIONMZ, ...), the
// preferences' when the panel is not loaded.
int peakListMzDecimals();
int peakListFrequencyDecimals();
int peakListAbundanceDecimals();
// The options panel's "Scale Factor" of the abundances; 1.0 when it cannot be read.
double peakListScaleFactor();

// What the peak-list file of record shows besides the record: the search range of the
// record's last pick (the settings' when it keeps none), the decimals of the options panel (the preferences'
// when it is not loaded), and for a vendor RAW spectrum the m/z of the PEAKLIST column, the 100 % reference
// and the options panel's "Scale Factor".
PeakListFileFormat peakListFormatFromPanels(const SpectrumRecord& record);

// The peak-list file of record with that format (peaks/peak_list_file.h).
std::string peakListFileText(const SpectrumRecord& record, bool withSn);
int writePeakListFile(const std::string& path, const SpectrumRecord& record, bool withSn);

// Title of the message of a peak-list save that wrote nothing.
inline constexpr const char* kPeakListSaveErrorTitle = "File Error";

// Discards both peak-list panels (PEAKLIST2's Exit); their handles become 0.
void closePeakListPanels();
// What "SR2" of PEAKLIST2 does: the current record's peak list saved next to its data file
// (peakListPathBesideData), without the S/N column, replacing an earlier one. Nothing
// without a current record; a save that wrote nothing says so.
void savePeakListBesideData();
// What the "Save" buttons of PEAKLIST2 do (and the HD helper's Save): asks for a ".pks" file
// and writes the current record's peak list there, with the S/N column when withSn. Nothing
// without a current record or a chosen file; a save that wrote nothing says so.
void saveCurrentPeakListAs(bool withSn);

// The Kendrick analysis and the Kendrick panel belong to the formula commands, above these
// ones, which reach them by name through the callback registry. The formula commands
// register under kPeakListKendrickCallback a control callback that runs the analysis of the
// record given as callbackData (a SpectrumRecord*) for the peak-list panel given as panel,
// and under kCloseKendrickCallback one that closes the Kendrick panel. While the analysis is
// not registered the Kendrick button stays dimmed and does nothing.
inline constexpr const char* kPeakListKendrickCallback = "PeakListKendrick_callback";
inline constexpr const char* kCloseKendrickCallback = "CloseKendrick_callback";
bool kendrickAnalysisAvailable();
// The Kendrick button: the registered analysis on the current record for the peak list
// PEAKLIST2. Returns 0 (also when there is no current record or no analysis).
int runPeakListKendrick();
// The Kendrick analysis again on new m/z values: a Kendrick panel that is open is closed
// first (kCloseKendrickCallback), then runPeakListKendrick.
void rerunKendrickAnalysis();
// Undims PEAKLIST2_KENDRICK of a freshly loaded peak list while an analysis is registered.
void enableKendrickButton(int panel);

// Recomputes the m/z of every peak of the slot's record after a calibration: by the
// two-term law with A and B, or by the walking-calibration regions of the record.
void Update_PeaklistNew(double calA, double calB, int regionCount, int walkTerms, int slot);
// The earlier refresh after a calibration, which no command runs: instead of the records it
// rewrites the PEAKLIST_MZ column. Row i takes the frequency of row i of PEAKLIST_FREQUENCY
// and its new m/z as Update_PeaklistNew computes it, except that a walking calibrant's own
// m/z is taken within 1e-4 Hz of its first frequency and 1e-6 Hz of its second; the row's
// label becomes that m/z ("%f") and its value the m/z's point (SMass_toPt). A row that no
// walking region takes is left as it is.
void Update_Peaklist(double calA, double calB, int regionCount, int walkTerms, int slot);
// Rebuilds PEAKLIST2_NUMBER from the slot's records and clears every calibrant mark;
// panel is hidden while the list is rebuilt.
void Update_Peaklist2New(int panel, int slot);
// Rebuilds PEAKLIST2_NUMBER from the peak columns of PEAKLIST, writing abundance, position
// and width back into the slot's records; panel is hidden while the list is rebuilt.
void Update_Peaklist2(int panel, int slot);
