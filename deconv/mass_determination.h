#pragma once
// Mass determination of one isotope cluster: the noise width of the range, its charge, the
// best position of the isotope pattern, and the monoisotopic and most-abundant m/z and
// masses with their reliability.
#include <vector>

#include "deconv/averagine.h"
#include "deconv/cluster_fit.h"
#include "deconv/deconv_options.h"
#include "deconv/range_noise.h"
#include "spectrum/spectrum_record.h"

// Noise width of samples: a 500-entry histogram of the samples below 0.05 (j + 1), smoothed
// five times by a five-entry moving mean (entries 2 to 494; the others keep their values),
// differentiated, and 0.025 x the sum of the derivative's entries above half its largest.
double clusterNoiseWidth(const float* samples, int count);

// Whether a determination answers. It answers with every fit it can make; it gives no charge
// and mass only where there is none.
enum class MassStatus {
    Done,
    NoCharge,   // the charge estimate found no charge (0 or below)
    EmptyRange, // the search range holds no data point (n < 1)
    NoCluster,  // no point of the range stands above its noise (kMassMinSignalToNoise)
};

// A cluster stands above the noise of the cursor range when its tallest point reaches this S/N
// over the range's noise (rangeNoise).
inline constexpr double kMassMinSignalToNoise = kClusterMinSignalToNoise;
// A fit below this reliability (0 to 1) is answered with a caution that it is not reliable:
// the level at which the automatic deisotoping reports a cluster.
inline constexpr double kMassMinReliability = kThrashMinReliability;
// Peaks between the fitted isotope peaks mark a charge above the fitted one: isotope peaks
// 1/z' apart with z' above the fitted charge z fall between those 1/z apart. A peak of the
// cluster counts when it reaches a third of the cluster's tallest point and at least this many
// times twice the noise width above the noise level (two thirds of the height a cluster must
// reach, which noise seldom reaches over a cluster's width).
inline constexpr double kMassBetweenSignalToNoise = 2.0 * kMassMinSignalToNoise / 3.0;

// The most isotope steps the most abundant peak moves from the fit's best point (isotopePlacing).
inline constexpr int kMassPlacingSteps = 8;

struct MassDeterminationResult {
    MassStatus status = MassStatus::Done;
    double noise = 0.0;
    int charge = 0;
    double startMz = 0.0; // search range of the monoisotopic m/z
    double endMz = 0.0;
    std::vector<double> distribution; // pattern of startMz (the peaks before the terminator)
    int bestIndex = 0;                // index of the best figure of merit whose most abundant
                                      // peak stands above the noise (0 when none does)
    double bestFom = 0.0;
    int mostAbundant = 0; // k: the most abundant peak's isotope index
    double monoMz = 0.0;
    double mostAbundantMz = 0.0;
    double monoMass = 0.0;
    double mostAbundantMass = 0.0;
    double mostAbundantPoint = 0.0; // fractional data point of the most abundant peak's apex
    double reliability = 0.0;       // 100 x convert_FOM_to_RL
    RangeNoise rangeNoise;          // noise level and width of the samples between the cursors
    double signalToNoise = 0.0;     // rangeSignalToNoise of the same samples
    int maxCharge = 0;              // the Maximum Charge the run used
    double gridCharge = 0.0;        // the charge estimate's best grid charge (steps of 1/6)
    FittedPattern fit;              // the pattern scaled to the cluster, peaks 1.00235/z apart

    // Cautions of an answer (status Done).
    bool chargeAtMaximum = false;    // the charge estimate's best lies within half a charge of
                                     // Maximum Charge, the top of its grid
    bool peaksBetween = false;       // peaks stand above the noise between the fitted isotope peaks
    bool fittedWithoutPeaks = false; // fitted isotope peaks stand where the spectrum has none
    bool unreliable = false;         // the reliability is below kMassMinReliability
    // Whether the cluster's charge may lie above Maximum Charge (the estimate cannot see it).
    bool chargeMayExceedMaximum() const { return chargeAtMaximum || peaksBetween; }
    // Whether the charge may be too high (a multiple of the cluster's, whose isotope peaks fill
    // only some of the fitted positions).
    bool chargeMayBeTooHigh() const { return fittedWithoutPeaks; }
};

// The apex of the peak at or beside data point q as the peak picker takes it: the first largest
// sample within reach points of q, at the vertex of the peak picker's three-point parabola
// through it and its neighbours. q itself when that sample is not above both its neighbours
// (a flat top, or the slope of a peak whose top lies beyond reach).
double peakApexPoint(const sig::FloatArray& samples, long long q, long long reach);

// The placing of the averagine pattern of a cluster whose monoisotopic peak is at monoMz that
// fits the record's peaks best by least squares: 0 as placed, -1 or +1 one isotope step
// (kMassIsotopeStep / z) lower or higher. Each placing is compared over the same positions (one
// step below the pattern's first peak to one above its last), the observed value at each the
// largest sample within a quarter step above the noise level, at its least-squares scale; a
// neighbouring placing wins only with a smaller residual.
int isotopePlacing(double monoMz, int z, const SpectrumRecord& record, const AveragineTable& table,
                   const IsotopeModelOptions& options, double trapVoltage, const RangeNoise& noise);

// Whether fitted isotope peaks stand where the spectrum has none: of the fitted peaks that stand
// above the noise (kMassMinSignalToNoise), two or more, and a third or more, have no sample
// within a quarter step that reaches kIsotopeMinSignalToNoise. A charge twice the cluster's or
// more fits every other position, or more of them, to the noise between its isotope peaks.
bool fittedPeaksWithoutPeaks(const FittedPattern& fit, int charge, double peakStep,
                             const SpectrumRecord& record, const RangeNoise& noise);

// Whether peaks stand between the fitted isotope peaks: over the fitted peaks that reach the
// kMassBetweenSignalToNoise level and half an isotope step beyond, the peaks the peak picker
// finds down to a third of the tallest point (that level at least), less the one nearest each
// fitted peak within a quarter step and the other tops of that peak, leave one or more. The
// fit's pattern has its peaks peakStep/charge apart; noise is the range's.
bool peaksBetweenFittedPeaks(const FittedPattern& fit, int charge, double peakStep,
                             const SpectrumRecord& record, const RangeNoise& noise);

// The whole determination between lowMz and highMz (lowMz < highMz) of the record, with the
// caller's averagine table and options; trapVoltage the polarity of the current window's
// record. The record's samples are read; its thrashRunning is taken as 0. A determination
// that runs to its end has every value filled; its status is then NoCluster or Done, and an
// answer (Done) carries its cautions.
MassDeterminationResult determineMass(double lowMz, double highMz, const SpectrumRecord& record,
                                      const AveragineTable& table, const IsotopeModelOptions& options,
                                      double trapVoltage);
