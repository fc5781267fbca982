#pragma once
// Charge states of isotope clusters on a displayed trace.
//
// The trace is the displayed range of a spectrum window in m/z, largest m/z first: index 0
// holds the highest m/z and m/z falls as the index grows ("left" is the lower index, the
// higher m/z). A claim mask beside it marks the points that a cluster already took in (0
// free, else that cluster's charge); tools that take nothing in pass no mask.
#include <cstdint>
#include <string>

#include "deconv/range_noise.h"

// The spacing of neighbouring isotope peaks at charge 1 (m/z).
inline constexpr double kIsotopeSpacing = 1.00335;
// The proton mass (Da).
inline constexpr double kProtonMass = 1.00727647;
// Points searched on either side of a peak for its boundaries, and the smoothing width.
inline constexpr int kPeakSearchRange = 16;
inline constexpr int kPeakSearchWidth = 2;
// Highest charge scored for resolved isotopes.
inline constexpr int kMaxResolvedCharge = 32;

// A displayed trace: n points of m/z (x) and abundance (y), with the claim mask (used; null
// when every point is free). The arrays belong to the caller.
struct ClusterTrace {
    int n = 0;
    const double* x = nullptr;
    const float* y = nullptr;
    std::uint16_t* used = nullptr;

    bool claimed(int i) const { return used != nullptr && used[i] != 0; }
};

// Apex of the peak whose first point above a level is q: it starts at q with reference value
// y[q], climbs right over at most `right` points (not past the end) and left over at most 16
// points from `leftFrom` down (not past index 0) while the values exceed the reference; a
// strictly larger value moves it.
int peakApex(const ClusterTrace& trace, int q, int right, int leftFrom);

// Whether n m/z values can serve as a displayed trace: all finite and strictly falling. (The
// m/z of a transient's time points, or of point 0 of a frequency axis, can be neither.)
bool isMzTrace(int n, const double* x);

// First index of the longest tail x[s..n-1] that is an m/z trace (isMzTrace); n when even
// the last point is not finite. A displayed range that starts at point 0 of a frequency axis
// has an infinite m/z there: the tools work on the tail behind it.
int mzTraceStart(int n, const double* x);

// Boundaries of the peak at index c: the first sufficiently deep valley on each side within
// range points, y smoothed over w points; a valley below the level h ends its side. L and R
// default to c - range and c + range; the ends of the trace (0, n - 1) stop the search.
void find_peak(int n, const float* y, int c, int range, int w, int& L, int& R, float h);

// The local threshold of the window lo..hi (inclusive): the tallest peaks are taken away one
// by one until the tallest remaining point lies within three standard deviations of the
// remaining mean. Returns the larger of that point and the base level of the tallest peak;
// mean and sd (divisor count) of the remaining points go to the out-parameters.
double auto_find_threshold(int n, const float* y, int lo, int hi, double& mean, double& sd);

// Score of charge z for the resolved isotopes of the peak at index c above threshold T: the
// sum of ln(v / T) over the isotope positions on both sides until one falls to T or below.
// mode 0 counts a claimed isotope position as T / 2; any other mode ignores the mask.
double score_low_charge(const ClusterTrace& trace, int c, int z, double T, int mode);

// Charge of the peak at c from its resolved isotopes: -1 when the peak is below T or has no
// isotope neighbour within 1.1 m/z, 0 when no charge up to the neighbours' bound (at most
// 32) scores above 0, else the first charge of the best score.
int determine_low_charge(const ClusterTrace& trace, int c, double T, int mode);

// Largest free abundance within ppm of the m/z at point i (T as a float when point i itself
// is claimed).
double get_max_height(const ClusterTrace& trace, int i, float Tf, double ppm);

// Score of charge z for an unresolved envelope: the same neutral mass looked up at the
// neighbouring charge states j (m/z (z x[c] - (z - j) H) / j) on both sides; a missing state
// costs ln(h / T), two missing in a row end that side.
double score_high_charge(const ClusterTrace& trace, int c, int z, double T, double ppm);

// The charge decision of determine_low_charge with each charge scored by the resolved and
// the unresolved score added (claimed points honoured).
int determine_mixed_charge(const ClusterTrace& trace, int c, double T, double ppm);

// Charge from unresolved envelopes alone: scored up to trunc(upper limit (kDa) x 1000 / m/z
// + 1); -1 below T, 0 when nothing scores above 0.
int determine_high_charge(const ClusterTrace& trace, int c, double T, double upperMassLimitKDa, double ppm);

// Index window of +/- 4.0 m/z around point p: lo the nearest index before p whose m/z is at
// least x[p] + 4.0 (0 when none), hi one less than the first index after p whose m/z is at
// most x[p] - 4.0 (n - 1 when none).
void chargeWindow(const ClusterTrace& trace, int p, int& lo, int& hi);

// The noise (rangeNoise) of the window lo..hi around the peak L..R, the peak's own points left
// out: a window that the peak fills for the most part would otherwise take the peak for its
// noise. Level and width 0 when nothing is left.
RangeNoise noiseAround(const float* y, int lo, int hi, int L, int R);

// The trace at m/z `target`, interpolated linearly between the two points around it (as the
// charge score reads its isotope positions); not a number outside the trace.
double traceAt(const ClusterTrace& trace, double target);

// Whether the peak at p with charge z has an isotope peak beside it that stands above the
// noise: the trace at the first isotope position on either side (x[p] -/+ 1.00335 / z) reaches
// kIsotopeMinSignalToNoise over `noise`. A charge read off noise has none.
bool hasIsotopeAboveNoise(const ClusterTrace& trace, int p, int z, const RangeNoise& noise);

// Whether Charge & Mass answers: a cluster must stand above the local noise (its tallest point
// at least significanceMultiple local standard deviations above the local mean, and reaching
// kClusterMinSignalToNoise over the noise of the window around its peak), have a charge (1 or more),
// and have an isotope peak at that charge that stands above the noise.
enum class ChargeMassStatus {
    Answered,
    NoCluster, // the tallest point, or every isotope peak beside it, does not stand above the noise
    NoCharge,  // no charge could be bounded (-1) or none scored above 0 (0)
};

// What Charge & Mass finds on a trace: the tallest point, its local background and
// threshold, its charge and the label written at (x[p], top).
struct ChargeMassResult {
    ChargeMassStatus status = ChargeMassStatus::NoCluster;
    int peak = 0;     // index of the tallest point (first of equal maxima)
    double top = 0.0; // 0.95 of its abundance: where the label stands
    double threshold = 0.0;
    double mean = 0.0; // local mean: the background line
    double sd = 0.0;
    RangeNoise noise;  // noise of the window around the tallest peak (noiseAround)
    int charge = -1;   // -1 no neighbour, 0 nothing scored, else 1..32
    double mass = 0.0; // (x[p] - 1.0) x charge
    std::string label; // "%10.4f (%d+)"
};

// Charge & Mass over a trace of at least one point (claimed points are not consulted);
// significanceMultiple as DeconvOptions::significanceMultiple ("S/N Threshold").
ChargeMassResult chargeAndMass(int n, const double* x, const float* y, double significanceMultiple);

// The cluster label "%10.4f (%d+)" of (m/z - 1.0) x z and z.
std::string clusterLabel(double mz, int z);
