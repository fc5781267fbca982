#pragma once
// The quadratic phase model of absorption-mode spectra and the transforms that phasing works on.
//
// Phase of spectrum point i at frequency f_i = i * (bandwidth / N):
//   phi_i = pi*h*(f_i/h - f_ref)^2 / (R*1e6) - 2*pi*f_i*tau + C
//         = A*(f_i/h - f_ref)^2 - B*f_i + C,   A = pi*h/(R*1e6), B = 2*pi*tau
// R is the sweep rate in Hz/us, negative for a downward sweep (final frequency not above the
// initial one), h the harmonic (1, or 3 at the third harmonic), tau the delay in s, C the
// constant in rad. Two references are in use: start-referenced (f_ref = the initial frequency,
// tau = detection delay + excitation duration) and end-referenced (f_ref = the final
// frequency, tau = detection delay - extra-point offset); each phasing route says which.
//
// The phased transform leaves the complex spectrum in the record's two float halves:
// phasedRe[k], phasedIm[k] for k = 0 .. N-1, phasedRe[0] the zero-frequency term and
// phasedIm[0] the Nyquist term. Absorption a = Re cos phi - Im sin phi and dispersion
// d = Im cos phi + Re sin phi are formed in double and stored as float.
#include <cstddef>

#include "spectrum/spectrum_record.h"

enum class PhaseReference {
    Start, // f_ref = initial frequency
    End,   // f_ref = final frequency
};

// The terms of one phase model. sweepRate carries the sign of the sweep (signedSweepRate).
struct PhaseModel {
    double initialFrequency = 0.0; // chirp start frequency f_s, Hz
    double finalFrequency = 0.0;   // chirp end frequency f_e, Hz
    double sweepRate = 1.0;        // R, Hz/us, signed
    double delay = 0.0;            // tau, s
    int harmonic = 1;              // h
    double constant = 0.0;         // C, rad
    PhaseReference reference = PhaseReference::Start;
};

// The sweep rate with its direction: the magnitude negated when finalFrequency <=
// initialFrequency (a downward sweep, equal frequencies included), kept otherwise.
double signedSweepRate(double rateMagnitude, double initialFrequency, double finalFrequency);

// A = pi*h/(R*1e6) (secondOrderPhase) and B = 2*pi*tau (firstOrderPhase).
double secondOrderTerm(double signedRate, int harmonic);
double firstOrderTerm(double delay);

// The reference frequency of the model's convention.
double referenceFrequency(const PhaseModel& model);

// phi at frequency f (Hz), constant included.
double phaseAt(const PhaseModel& model, double frequency);

// curve[i] = phi at i * hzPerPoint for i = 0 .. count-1, without the constant (the form the
// records keep in phaseCurve and the constant search takes).
void fillPhaseCurve(const PhaseModel& model, double hzPerPoint, double* curve, std::size_t count);

// For i = 0 .. count-1 with phi_i = phase[i] + constant: absorption[i] = Re cos phi_i -
// Im sin phi_i and dispersion[i] = Im cos phi_i + Re sin phi_i, in double, stored as float.
// Either output may be null.
void absorptionAndDispersion(const float* re, const float* im, const double* phase, double constant,
                             std::size_t count, float* absorption, float* dispersion);

// The record's absorption at its phaseCurve plus constant replaces its samples (a new array of
// pointCount floats; domain becomes frequency); with a target, the dispersion replaces the
// target's samples the same way. Returns 0; -1 (nothing changed) when the record's phased
// halves or phase curve hold fewer than pointCount values.
int formAbsorption(SpectrumRecord& record, double constant, SpectrumRecord* dispersionTarget);

// Points of the phased transform of count samples: half the transform length, which is count
// zero-padded to the next power of two.
std::size_t phasedPointCount(std::size_t count);

// Phased forward transform: the unnormalised real FFT of the record's samples (pointCount of
// them, zero-padded to the next power of two M) into phasedRe and phasedIm, N = M/2 values
// each, scaled by s = 500000/N (single precision), or 1 when unscaled is not 0; pointCount
// becomes N. samples are left untouched. With timeFft (the FFTSPEED setting) the transform's
// time is traced as "The FFT took %f  seconds\n". A record without samples is left alone.
void Fourier_Transform_Phased(SpectrumRecord* record, int unscaled, bool timeFft);

// Fourier_Transform_Phased on a record, telling whether the transform ran: false (the record
// as it was) without samples, for a transform length the buffers cannot hold, or without
// memory for the work buffer. The copy into the work buffer and the split run over the
// threads of this thread's loops; each value is that of one pass.
bool phasedTransformRecord(SpectrumRecord& record, bool unscaled, bool timeFft);

// The same, always scaled, without the timing line.
void Fourier_Transform_Phased2(SpectrumRecord* record);

// The phased transform of count values of input into the caller's arrays, which receive
// phasedPointCount(count) values each; changes no record. timeFft as for
// Fourier_Transform_Phased.
void Fourier_Transform_Phased_Alternate(const float* input, float* re, float* im, int count, int unscaled,
                                        bool timeFft);

// Inverse of the phased transform: from the N pairs of phasedRe/phasedIm, samples become the
// 2N values of the unnormalised inverse real FFT and pointCount 2N (forward with scale s then
// inverse gives the transient times s*2N). Traces "Performing Intel Real InvFFT with data count
// = %i\n" before and "Finished ReFFT\n" after, and the timing line with timeFft. A record
// whose halves hold fewer than pointCount values is left alone.
void InvFourier_Transform_Phased(SpectrumRecord* record, bool timeFft);

// x := x / y element by element over n complex values (re and im arrays). Returns 1.
int DoDivision(double* xRe, double* xIm, const double* yRe, const double* yIm, int n);

// The engines of TryNIAA, FlipPhasedData and Time_topt, which take window slots and keep their
// names and arguments in transform/commands/phase_model_commands.h.
//
// Transfer function of the data (response) against the excitation (stimulus), n samples dt
// apart: the data record's samples become the n/2 magnitudes, the excitation record's the n/2
// phases (rad), both records' pointCount n/2. Returns 0; -1 (nothing changed) for fewer than 2
// samples or dt not positive.
int TryNIAAFrom(const float* data, SpectrumRecord& dataRecord, const float* excitation,
                SpectrumRecord& excitationRecord, int n, double dt);

// Negates the samples of both records over the first record's pointCount (each record only as
// far as its samples reach). Returns 0.
int FlipPhasedDataFrom(SpectrumRecord& a, SpectrumRecord& b);

// The sample index of time t (s) in a record: round(ceil(2*t*bandwidth)).
int Time_toptFrom(const SpectrumRecord& record, double t);

// Does nothing. Returns 0.
int CheckforFlip();
