#pragma once
// Mass determination of one isotope cluster: the noise width of the range, its charge, the
// best position of the isotope pattern, and the monoisotopic and most-abundant m/z and
// masses with their reliability.
#include <vector>

#include "deconv/averagine.h"
#include "deconv/cluster_fit.h"
#include "spectrum/spectrum_record.h"

// Noise width of samples: a 500-entry histogram of the samples below 0.05 (j + 1), smoothed
// five times by a five-entry moving mean (entries 2 to 494; the others keep their values),
// differentiated, and 0.025 x the sum of the derivative's entries above half its largest.
double clusterNoiseWidth(const float* samples, int count);

enum class MassStatus {
    Done,
    NoCharge,   // the charge estimate found no charge (0 or below)
    EmptyRange, // the search range holds no data point (n < 1)
};

struct MassDeterminationResult {
    MassStatus status = MassStatus::Done;
    double noise = 0.0;
    int charge = 0;
    double startMz = 0.0; // search range of the monoisotopic m/z
    double endMz = 0.0;
    std::vector<double> distribution; // pattern of startMz (the peaks before the terminator)
    int bestIndex = 0;                // index of the best figure of merit
    double bestFom = 0.0;
    int mostAbundant = 0; // k: the most abundant peak's isotope index
    double monoMz = 0.0;
    double mostAbundantMz = 0.0;
    double monoMass = 0.0;
    double mostAbundantMass = 0.0;
    double reliability = 0.0; // 100 x convert_FOM_to_RL
    FittedPattern fit;        // the pattern scaled to the cluster, peaks 1.00235/z apart
};

// The whole determination between lowMz and highMz (lowMz < highMz) of the record, with the
// caller's averagine table and options; trapVoltage the polarity of the current window's
// record. The record's samples are read; its thrashRunning is taken as 0.
MassDeterminationResult determineMass(double lowMz, double highMz, const SpectrumRecord& record,
                                      const AveragineTable& table, const IsotopeModelOptions& options,
                                      double trapVoltage);
