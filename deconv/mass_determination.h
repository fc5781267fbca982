#pragma once
// Mass determination of one isotope cluster: the noise width of the range, its charge, the
// best position of the isotope pattern, and the monoisotopic and most-abundant m/z and
// masses with their reliability.
#include <vector>

#include "deconv/averagine.h"
#include "deconv/cluster_fit.h"
#include "deconv/deconv_options.h"
#include "spectrum/spectrum_record.h"

// Noise width of samples: a 500-entry histogram of the samples below 0.05 (j + 1), smoothed
// five times by a five-entry moving mean (entries 2 to 494; the others keep their values),
// differentiated, and 0.025 x the sum of the derivative's entries above half its largest.
double clusterNoiseWidth(const float* samples, int count);

enum class MassStatus {
    Done,
    NoCharge,        // the charge estimate found no charge (0 or below)
    EmptyRange,      // the search range holds no data point (n < 1)
    NoCluster,       // no point of the range stands above its noise (kMassMinSignalToNoise)
    ChargeAtMaximum, // the charge estimate's best lies within half a charge of Maximum
                     // Charge, the top of its grid: the true charge may lie above it
    Unreliable,      // the best fit's reliability is below kMassMinReliability
};

// A cluster stands above the noise of the cursor range when its tallest point lies at least
// this many times twice the noise width above the range's noise level: the window trigger
// of the automatic deisotoping. Level and width are the median of the range's samples and
// 1.4826 x their median absolute deviation (the standard deviation of normal noise), so a
// cluster whose peaks fill less than half of the range leaves them to the noise.
inline constexpr double kMassMinSignalToNoise = kThrashMinSignalToNoise;
// A fit is answered with a charge and mass only at this reliability (0 to 1) or above: the
// level at which the automatic deisotoping reports a cluster.
inline constexpr double kMassMinReliability = kThrashMinReliability;

// Noise level and width of samples as above; both 0 without samples.
struct RangeNoise {
    double level = 0.0;
    double width = 0.0;
};
RangeNoise rangeNoise(const float* samples, int count);

// (tallest - level) / (2 width) of samples with their rangeNoise; 0 when no sample stands
// above the level, infinity when the width is 0 and one does.
double rangeSignalToNoise(const float* samples, int count, const RangeNoise& noise);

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
    double reliability = 0.0;   // 100 x convert_FOM_to_RL
    RangeNoise rangeNoise;      // noise level and width of the samples between the cursors
    double signalToNoise = 0.0; // rangeSignalToNoise of the same samples
    int maxCharge = 0;          // the Maximum Charge the run used
    double gridCharge = 0.0;    // the charge estimate's best grid charge (steps of 1/6)
    FittedPattern fit;          // the pattern scaled to the cluster, peaks 1.00235/z apart
};

// The whole determination between lowMz and highMz (lowMz < highMz) of the record, with the
// caller's averagine table and options; trapVoltage the polarity of the current window's
// record. The record's samples are read; its thrashRunning is taken as 0. A determination
// that runs to its end has every value filled; its status then tells whether they answer:
// NoCluster before ChargeAtMaximum before Unreliable, Done when none applies.
MassDeterminationResult determineMass(double lowMz, double highMz, const SpectrumRecord& record,
                                      const AveragineTable& table, const IsotopeModelOptions& options,
                                      double trapVoltage);
