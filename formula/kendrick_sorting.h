#pragma once
// An earlier Kendrick grouping, kept beside the CH2 growth of formula/kendrick.h: the blocks
// sorted by KMD, Z* and m/z (SortKendrick with compar), then cut into series between
// neighbouring records that cannot be members of one CH2 series, and series merged whose
// first members fit together and share no nominal mass (KMD_Series_Sorting).
//
// Everything works on the blocks handed in; nothing reads or writes a global.
#include <cstdint>
#include <span>

#include "spectrum/kendrick_record.h"
#include "spectrum/spectrum_record.h"

// The tolerance used when the one given is not between 0 and 2 ppm (both excluded).
inline constexpr double kKmdSortingDefaultPpm = 0.5;
// The CH2 step of this grouping.
inline constexpr double kKmdSortingCh2 = 14.015650064;

// Order of SortKendrick: KMD ascending, KMDs less than 1 milli-unit apart counting as equal
// (so, for the integral kmdMilli, equal values); then Z* descending; then m/z ascending
// (finite before not finite). Three-way: negative, 0 or positive. On integral KMDs this is a
// strict weak order, so the sort uses it as it stands.
int compar(const KendrickRecord& a, const KendrickRecord& b);

// Sorts a block in compar order; records that compare equal keep their order.
void SortKendrick(std::span<KendrickRecord> block);
// Sorts both blocks of the record (as far as their counts and arrays reach).
void SortKendrick(SpectrumRecord& record);

// The tolerance actually used for a given one: itself when 0 < ppm < 2, else 0.5.
double kmdSortingTolerance(double tolerancePpm);

// True when b may follow a in one series: KMDs less than 1 milli-unit apart, equal Z*, and
// |b.mz - a.mz| within kmdSortingTolerance(tolerancePpm) ppm (of the larger m/z) of a whole
// number of CH2 steps. Records whose m/z is not finite never fit.
bool Check_KMD_flags(const KendrickRecord& a, const KendrickRecord& b, double tolerancePpm);

// True when some record of series s1 and some record of series s2 of the block have the same
// nominal Kendrick mass.
bool Check_series_for_same_nominal_mass(std::span<const KendrickRecord> block, std::int32_t s1,
                                        std::int32_t s2);

// The grouping of a block that is in SortKendrick order: a new series starts at every
// neighbour that does not fit its predecessor (Check_KMD_flags); then, in order, each later
// series whose first member fits the first member of an earlier series and which shares no
// nominal mass with it joins that series. Series are numbered from 0 without gaps in order of
// their first records and written into `series`. Returns the number of series (0 for an
// empty block).
std::int32_t KMD_Series_Sorting(std::span<KendrickRecord> block, double tolerancePpm);
