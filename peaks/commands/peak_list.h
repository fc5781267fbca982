#pragma once
// The peak-list panels and the peak-list file.
//
// PEAKLIST2 ("Peaks Found") shows the current spectrum's peaks in the check list
// PEAKLIST2_NUMBER; its buttons save the list as a ".pks" file. PEAKLIST is its hidden
// companion: seven list controls that hold the peak columns (label text and exact double
// value per item), row i of each standing for peak record i. The refreshes rebuild the
// visible list after a calibration or after peaks were deleted.
#include <string>

#include "spectrum/spectrum_record.h"

// Text of one row of PEAKLIST2_NUMBER: the peak number and six values, each centred at its
// pixel column (30, 100, 200, 300, 410, 520, 600) and written with the decimals given; the
// resolving power has no decimals and the S/N four.
std::string peakRowText(int number, double mz, int mzDecimals, double frequency, int frequencyDecimals,
                        double relAbundance, int relAbundanceDecimals, double scaledAbundance,
                        int scaledAbundanceDecimals, double resolvingPower, double sn);

// The 100 % reference of relative abundances: the current window's y maximum, or
// gNoWindowMaxAbundance when no slot is current.
float referenceMaximum();

// The record of the current slot, or null when none is current.
SpectrumRecord* currentSpectrumRecord();

// Writes the peak list of record as a peak-list file to path (replacing an existing file);
// withSn selects the form with the S/N column. Returns 0, or -1 when the file cannot be
// written (nothing is changed then).
int writePeakListFile(const std::string& path, const SpectrumRecord& record, bool withSn);

// The bytes of that file.
std::string peakListFileText(const SpectrumRecord& record, bool withSn);

// The name of the peak list saved next to a data file: the data file's name with its
// extension replaced by ".pks" (".pks" appended when it has none); empty for an empty path.
std::string peakListPathBesideData(const std::string& dataPath);

// Commands of PEAKLIST2: exit and the three saves; the calibration, label, HD helper and
// Kendrick buttons do nothing here. Returns 0.
int PeakList2Callback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

// Recomputes the m/z of every peak of the slot's record after a calibration: by the
// two-term law with A and B, or by the walking-calibration regions of the record.
void Update_PeaklistNew(double calA, double calB, int regionCount, int walkTerms, int slot);
// Rebuilds PEAKLIST2_NUMBER from the slot's records and clears every calibrant mark;
// panel is hidden while the list is rebuilt.
void Update_Peaklist2New(int panel, int slot);
// Rebuilds PEAKLIST2_NUMBER from the peak columns of PEAKLIST, writing abundance, position
// and width back into the slot's records; panel is hidden while the list is rebuilt.
void Update_Peaklist2(int panel, int slot);
