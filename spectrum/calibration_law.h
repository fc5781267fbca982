#pragma once
// The calibration law: conversions between data point, frequency and m/z for every
// detect mode and calibration type, on arrays and on single values.
//
// Every operation is a pure function of its arguments: the record is only read, and the
// result depends on nothing else. Array arguments hold `count` values; input and output
// may be the same array. A count of 0 or less converts nothing.
#include "spectrum/spectrum_record.h"

// Magnetic field in tesla per unit of the calibration term A.
inline constexpr double kTeslaPerCalA = 6.512114795548e-08;

// Value returned in place of a negative m/z by the point-to-m/z conversions that clamp.
inline constexpr double kNegativeMzSentinel = 100000.0;

// The two-term law on one value with the record's A, B and |V|: m/z = A/f + |V|·B/f²
// (twoTermMass), and its inverse, the positive root of that quadratic in f
// (twoTermFrequency; not a number where no frequency gives the m/z). Neither looks at the
// calibration type, and neither clamps.
double twoTermMass(const SpectrumRecord& record, double frequency);
double twoTermFrequency(const SpectrumRecord& record, double mz);
// The two-term law with terms of the caller's own (new terms not yet stored in a record, the
// terms of one walking region read as a two-term law): m/z = A/f + |V|·B/f².
double twoTermMass(double calA, double calB, double trapVoltage, double frequency);
// The law of one walking region, as the walking conversions evaluate it inside the region's
// span: m/z = (B_k·|V|/f + A_k)/f, with |V| of the record.
double walkingRegionMass(const SpectrumRecord& record, const WalkingCalRegion& region, double frequency);

// Data point -> frequency (Hz) by the detect mode.
void Pt_tofreq(const double* points, double* frequencies, int count, const SpectrumRecord& record);
// Frequency (Hz) -> data point by the detect mode.
void Freq_topt(const double* frequencies, double* points, int count, const SpectrumRecord& record);
// Frequency of one point in detect mode 0 (point x Hz per point); -1.0 in every other mode.
double SPt_tofreq(int point, const SpectrumRecord& record);

// Data point -> m/z. Walking type (4) goes through Pt_tomass_walking.
void Pt_tomass(const double* points, double* mz, int count, const SpectrumRecord& record);
// m/z -> fractional data point. The walking type inverts the record's global two-term law.
void Mass_topt(const double* mz, double* points, int count, const SpectrumRecord& record);
// m/z of one point; walking types use the global two-term law; a negative m/z gives 100000.0.
double SPt_tomass(double point, const SpectrumRecord& record);
// Point of one m/z; a not-a-number m/z gives 1.0, a negative or not-a-number point 0. A
// record without a second term (B, or C for three terms, of 0) inverts as f = A/m.
double SMass_toPt(double mz, const SpectrumRecord& record);
// m/z of one point (second single-value entry).
double One_pt_tomass(double point, const SpectrumRecord& record);
// Fractional point of one m/z (second single-value entry); the result is not clamped.
double One_mass_topt(double mz, const SpectrumRecord& record);
// One_mass_topt of each of count m/z values, the law read from the record once.
void One_mass_topt_array(const double* mz, double* points, int count, const SpectrumRecord& record);
// One_pt_tomass of each of count points, the law read from the record once.
void One_pt_tomass_array(const double* points, double* mz, int count, const SpectrumRecord& record);
// Data point -> m/z by the walking calibration regions of the record.
void Pt_tomass_walking(const double* points, double* mz, int count, const SpectrumRecord& record);

// Index of the last xData element <= mz (also stored through `index`); -1 when mz lies
// below the first element or the record has no x array.
int GetIndexFromMassXcal(double mz, int* index, const SpectrumRecord& record);

// m/z of point 1 in detect mode 0 (point 0 in other modes), capped at 25000.0.
double High_Mass(const SpectrumRecord& record);
// m/z of point pointCount.
double Low_Mass(const SpectrumRecord& record);
// Largest and smallest sample between the point positions a and b (either order,
// truncated to integers, both ends included; m/z values for a domain-2 record).
// Returns 0, or -1 (outputs untouched) when no sample of the record lies in the range.
int Min_max(float* maxOut, float* minOut, double a, double b, const SpectrumRecord& record);
// Square root of each element, in place.
void Array_root(double* values, int count);
// Comparisons of two doubles for sorting: -1, 0 or 1 for less, equal, greater.
// mycompar2 gives 1 when either value is not a number; mycompar gives 0 then.
int mycompar2(const void* a, const void* b);
int mycompar(const void* a, const void* b);
