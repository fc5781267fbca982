#pragma once
// The quick calibration from a CH2 series: once one member of a Kendrick series has a
// formula, every member has a known theoretical m/z one or more CH2 units away.
//
// ch2Ladder gives the theoretical masses of the series upwards from the chosen formula;
// ch2HomologueNear reaches the homologue of one measured member; mergeCalibrants turns the
// calibration table's entries followed by a series' entries into the calibrant list of the
// rebuilt table.
#include <string>
#include <vector>

#include "spectrum/calibrant_record.h"

// base, base + CH2, base + 2 CH2, ... while the rung does not exceed top (a top that equals
// a rung up to the rounding of the repeated sums keeps that rung). Each rung is the one
// before plus ExactCh2Mass(). Empty when base exceeds top.
std::vector<double> ch2Ladder(double base, double top);

// From theoreticalMz, whole CH2 steps up while measuredMz lies more than 14.0 above it,
// then down while it lies more than 14.0 below it.
double ch2HomologueNear(double measuredMz, double theoreticalMz);

// The entries with a theoretical m/z above 0, sorted by peakIndex with the order of equal
// keys kept; of several entries of one peak only the first stays (put the calibration
// table's entries first to keep those).
std::vector<CalibrantRecord> mergeCalibrants(const std::vector<CalibrantRecord>& entries);

// ---------------------------------------------------------------- single steps on the record

struct SpectrumRecord; // spectrum/spectrum_record.h

// Sorts the first k entries (all when k is beyond the list) by peakIndex, ascending, keeping
// the order of equal keys.
void SortCalibrantArrayIndex(std::vector<CalibrantRecord>& entries, int k);
// Drops the entries whose theoretical m/z is not above 0; returns how many are left.
int RemoveEmptyCalibrants(std::vector<CalibrantRecord>& entries);
// Drops every entry whose peakIndex equals that of the entry before it, so that of several
// neighbouring entries of one peak the first stays; returns how many are left.
int RemoveDuplicateCalibrants(std::vector<CalibrantRecord>& entries);
// Clears every peak's calibrant mark, then marks the peak of entry i (0 .. size - 1):
// calibrantFlag 1, calibrantNumber i, the entry's theoretical m/z. Entries naming no peak of
// the record are passed over. Returns the number of peaks marked.
int AssignPeaklistAsCalibrantsFromCalibrantArray(SpectrumRecord& record,
                                                 const std::vector<CalibrantRecord>& entries);

// The calibrant mark of a peak cleared: calibrantFlag 0, calibrantNumber -1, theoretical
// m/z -1.0.
// EraseAllCalibrants: every peak's mark cleared and calibrantCount 0.
void EraseAllCalibrants(SpectrumRecord& record);
// ClearCalibrantsFromSpectrum: the marks of the flagged peaks cleared; the count stays.
void ClearCalibrantsFromSpectrum(SpectrumRecord& record);
// UnMarkandResetCalibrantsInPeaklist: every peak's mark cleared, calibrantCount and
// calibrantPeakIndexCount 0.
void UnMarkandResetCalibrantsInPeaklist(SpectrumRecord& record);
// Numbers the flagged peaks 0, 1, 2 ... in peak order and stores their count in
// calibrantCount; returns it.
int RenumberAndCountCalibrantList(SpectrumRecord& record);
// Releases the calibrant array (calibrants empty; the counts stay).
void ReleaseCalibrantArray(SpectrumRecord& record);
// The calibrant peak indexes as trace text: each index followed by a blank, a line end after
// every twentieth and after the last.
std::string calibrantIndexesText(const SpectrumRecord& record);

// The theoretical masses of the older quick calibration: the calibration table's
// theoretical masses (those above 0) together with the ladder, ascending; a table mass that
// equals a rung within 1e-9 is taken once.
std::vector<double> mergeLadderWithTable(const std::vector<double>& ladder,
                                         const std::vector<double>& tableMasses);
