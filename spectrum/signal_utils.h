#pragma once
// In-place edits of a record's sample array: DC-offset removal, truncation, zero-fill and
// clearing a range. They change `samples`, `pointCount` and `acquiredCount` only, and must
// not run while another thread reads the record.
#include "spectrum/spectrum_record.h"

#include <cstdint>

// Subtracts the mean of the acquired samples (the first acquiredCount, or all pointCount
// when acquiredCount is 0) from those samples; the rest are untouched.
void Baseline_Correct(SpectrumRecord& record);

// Halves pointCount n times and replaces samples by a new array holding the first
// pointCount samples; acquiredCount becomes 0 (also for n <= 0, where the count stays).
// Returns 0, or -1 when the new array cannot be made (the record is then unchanged).
int Truncate(SpectrumRecord& record, int n);
// The point count after n truncations of a record of pointCount points, as Truncate makes it.
std::int32_t truncatedCount(std::int32_t pointCount, int n);

// Doubles pointCount n times and replaces samples by a new zero-filled array with the old
// samples at its start; acquiredCount is left alone. Returns 0, or -1 when the new count
// does not fit a point count or the array cannot be made (the record is then unchanged).
int Zerofill(SpectrumRecord& record, int n);
// The point count after n zero fills of a record of pointCount points, as Zerofill makes it;
// -1 when it does not fit a point count (Zerofill then leaves the record unchanged).
std::int64_t zeroFilledCount(std::int32_t pointCount, int n);

// Sets to 0 the samples with index i from trunc(min(a, b)) while i < max(a, b), limited
// to the samples that exist.
void Zeroout(SpectrumRecord& record, double a, double b);
