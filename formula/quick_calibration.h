#pragma once
// The quick calibration from a CH2 series: once one member of a Kendrick series has a
// formula, every member has a known theoretical m/z one or more CH2 units away.
//
// ch2Ladder gives the theoretical masses of the series upwards from the chosen formula;
// ch2HomologueNear reaches the homologue of one measured member; mergeCalibrants turns the
// calibration table's entries followed by a series' entries into the calibrant list of the
// rebuilt table.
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
