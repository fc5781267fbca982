#pragma once
// Builders of phase curves from the parameters of a linear frequency-sweep excitation, and the
// estimates of group delay and constant phase at one frequency that the phase tools use.
//
// Two models of the phase of a spectrum excited by a sweep:
// - the closed-form quadratic phase (CalculateFirstOrderDelayAlt5, ...Alt6):
//     phi(q) = pi (f_q - F_final)^2 / (SR' 1e6) - 2 pi f_q (t - c/BW) + C,
//   SR' the sweep rate with the sign of F_final - F_initial;
// - the integrated group delay tau(f) = s (F_ref - f) 1e-6 / SR + t, summed outward from a
//   split point k in steps of h (CalculateFirstOrderDelayAlt3 and the cores of the builders of
//   transform/commands/phase_builder_commands.h).
// Frequencies in Hz, h = bandwidth / pointCount Hz per data point, f_q = q h, sweep rates in
// Hz/us, delays in s, phases in rad. A window [a, b) of data points fills phase[q - a].
#include <cstddef>
#include <string>
#include <vector>

#include "spectrum/spectrum_record.h"

// SR' := -SR when initialFrequency > finalFrequency and SR > 0, or finalFrequency >
// initialFrequency and SR < 0; SR otherwise (equal frequencies keep the given sign).
double sweepRateForDirection(double sweepRate, double initialFrequency, double finalFrequency);

// The quadratic phase over [a, b) with the given bandwidth and h; constant C in whole radians,
// correction c (the delay becomes t - c/BW). With traceFlag one trace line of the terms is
// written. Writes nothing for an empty window or a null array. Returns 0.
int CalculateFirstOrderDelayAlt6(double bandwidth, double hzPerPoint, int a, int b, double* phase,
                                 double sweepRate, double delay, double finalFrequency,
                                 double initialFrequency, int constant, int correction, int traceFlag);

// The same with the bandwidth and h of the record being phased. Returns 0.
int CalculateFirstOrderDelayAlt5(const SpectrumRecord& phased, int a, int b, double* phase, double sweepRate,
                                 double delay, double finalFrequency, double initialFrequency, int constant,
                                 int correction);

// ---------------------------------------------------------------- integrated group delay

// The group delay of the integrated model: tau(f) = direction (referenceFrequency - f) 1e-6 /
// sweepRate + delay.
struct GroupDelayModel {
    double hzPerPoint = 1.0;         // h, Hz per data point (> 0)
    double referenceFrequency = 0.0; // F_hi of the script, or F_final of given parameters, Hz
    double sweepRate = 1.0;          // SR, Hz/us (0 makes the delays infinite)
    double delay = 0.0;              // t, s
    double direction = 1.0;          // s: +1, or -1 for a downward sweep
};

double groupDelayAt(const GroupDelayModel& model, double frequency);

// How the running sums of the integrated phase step (p a point being written, k the split):
// SplitSide sums q = p+1 .. k below and q = k .. p-1 above; OwnPoint sums q = p .. k-1 below
// and q = k+1 .. p above. With perPoint every step uses its own f_q, otherwise every step the
// split point's frequency k h.
enum class DelayStepRule { SplitSide, OwnPoint };

// Fills the points of [a, b) below the split point k with 2 pi h times the sum of tau and
// those above it with -2 pi h times the sum; the split point itself is left for the caller.
// With belowCsv, one line "%.15f, %i" (the phase, its element index p - a) is appended for each
// of the first 6399 points below the split. False (nothing written) when k lies outside
// [a, b) or phase is null.
bool fillIntegratedDelayPhase(const GroupDelayModel& model, int a, int b, int k, bool perPoint,
                              DelayStepRule rule, double* phase, std::string* belowCsv = nullptr);

// The split point's own value: 2 pi h ((referenceFrequency - frequency) 1e-6 / SR - t).
double splitPointPhase(const GroupDelayModel& model, double frequency);

// The closed form P(j) of the integrated phase without per-point steps, for element j of a
// window starting at a with the split point k: m = k - a - j, sigma = +1 below the split and
// -1 from it on, P(j) = 2 pi h (m ((sigma h/2 + F_ref - k h) 1e-6/SR + t) + m^2 (h/2) 1e-6/SR).
// Compares every element of phase (b - a values) with it and traces each that differs by more
// than 1e-15; returns the last P(j) (0.0 for an empty window).
double checkIntegratedDelayPhase(const GroupDelayModel& model, int a, int b, int k, const double* phase);

// The integrated-delay phase from given parameters over [a, b) around the split point k:
// tau(f) = s (F_final - f) 1e-6 / SR + t with s = -1 when F_init > F_final, per-point steps,
// and the split point's value 2 pi h ((F_final - f_c) 1e-6 / SR - t). Only the record's
// bandwidth and pointCount are read. Writes nothing when k lies outside [a, b).
void CalculateFirstOrderDelayAlt3(const SpectrumRecord& record, double centreFrequency, int a, int b,
                                  double* phase, double sweepRate, double delay, double finalFrequency,
                                  double initialFrequency, int splitPoint);

// The negated group delay at frequency f, in s, of a sweep from the script: -((F_hi - f)
// 1e-6 / SR + t_total), with no direction sign and no 1/BW correction.
double CalculateFirstOrderDelay(double frequency, double highFrequency, double sweepRate, double totalDelay);

// ---------------------------------------------------------------- constant at one frequency

// The candidates C_j = start + j step (j = 0 .. count-1) scored at one spectrum point p: the
// absorption A_x = Re_x cos C - Im_x sin C at p-1, p, p+1, the parabola through the three
// values, and its vertex value when it opens downwards with the vertex in [-1, 1] (else 0).
struct FrequencyConstantScores {
    std::vector<double> constants;
    std::vector<double> scores;
    double bestConstant = 0.0; // first of the highest scores above 0; 0.0 when none is
    double bestScore = 0.0;
};

// re and im hold the three points p-1, p, p+1. A count below 1 scores nothing.
FrequencyConstantScores scoreConstantsAtPoint(const float re[3], const float im[3], double start, double step,
                                              int count);
