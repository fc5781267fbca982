#pragma once
// Co-adding transients: the sums, weights and means of several files read into records of
// one length. The co-add commands read the files and place the records; these functions
// only add, scale and check what may be added.
#include <cstdint>
#include <string>

#include "spectrum/spectrum_record.h"

// The comment stored with a co-added set (m, the number of files added).
std::string coAddComment(int filesAdded);

// True when file may be added to sum: the same point count, both holding that many
// samples, and the same kind of data (domain and two-trace flag). A shorter or longer
// file, or another kind, goes to the failed list instead of being read past its end.
bool canAddToSum(const SpectrumRecord& sum, const SpectrumRecord& file);

// The scan count of a record as a weight: its expcount, 1 when it states none.
double scanWeight(const SpectrumRecord& record);

// Multiplies the first pointCount samples of the record by factor (single precision).
void scaleSamples(SpectrumRecord& record, float factor);

// Adds factor times the samples of file to those of sum, point by point over sum's point
// count (canAddToSum must hold). Single precision, as the sum is held.
void addScaledSamples(SpectrumRecord& sum, const SpectrumRecord& file, float factor);
