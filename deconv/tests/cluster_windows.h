#pragma once
// Windows of known content for the tools a user points at one cluster or one displayed range:
// a single isotope cluster of the truth generator (exact_clusters.h: averagine molecules whose
// isotope peaks come from exact isotope masses and abundances, Gaussian peaks of a constant
// width in frequency over Gaussian noise of mean 10 and deviation 1) with the cursors a user
// would set around it, and stretches of that noise alone seen as a displayed trace.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "deconv/tests/exact_clusters.h"
#include "spectrum/calibration_law.h"

namespace cluster_windows {

using exact_clusters::TrueCluster;

// One cluster of a given mass, charge and S/N (most abundant peak over the noise deviation).
struct ClusterCase {
    double mass = 0.0; // neutral mass of the molecule (its averagine composition)
    int charge = 1;
    double snr = 100.0;
    std::uint64_t seed = 1;
};

struct ClusterWindow {
    SpectrumRecord record;
    TrueCluster truth;
    double lowMz = 0.0;  // the cursors: half an m/z outside the peaks that stand 2 noise
    double highMz = 0.0; // deviations or 2 % of the top above the noise, whichever is higher
};

inline ClusterWindow clusterWindow(const ClusterCase& c) {
    exact_clusters::SpectrumPlan plan;
    plan.seed = c.seed;
    const double mz = c.mass / c.charge + exact_clusters::kProton;
    plan.lowMz = mz - 20.0;
    plan.highMz = mz + 60.0 / c.charge + 20.0;
    plan.given = {{c.mass, c.charge, c.snr}};
    exact_clusters::Spectrum s = exact_clusters::makeSpectrum(plan);
    ClusterWindow w;
    w.record = std::move(s.record);
    w.truth = s.truth.front();
    double top = 0.0;
    for (const auto& peak : w.truth.peaks)
        top = std::max(top, peak.second);
    const double visible = std::max(2.0, 0.02 * top);
    w.lowMz = 1e300;
    w.highMz = -1e300;
    for (const auto& [peakMz, height] : w.truth.peaks)
        if (height >= visible) {
            w.lowMz = std::min(w.lowMz, peakMz - 0.5);
            w.highMz = std::max(w.highMz, peakMz + 0.5);
        }
    return w;
}

// Adds a Gaussian peak of height at mz to the record, of the generator's width (sigmaPoints
// data points): an isotope peak made taller or a peak of something else.
inline void addPeak(SpectrumRecord& r, double mz, double height, double sigmaPoints = 2.0) {
    const double p0 = One_mass_topt(mz, r);
    const double sigmaMz = std::fabs(One_pt_tomass(p0 - sigmaPoints, r) - mz);
    for (long long p = static_cast<long long>(p0 - 8.0 * sigmaPoints);
         p <= static_cast<long long>(p0 + 8.0 * sigmaPoints) + 1; ++p) {
        if (p < 1 || p >= static_cast<long long>(r.samples.size()))
            continue;
        const double x = (One_pt_tomass(static_cast<double>(p), r) - mz) / sigmaMz;
        r.samples[static_cast<std::size_t>(p)] += static_cast<float>(height * std::exp(-0.5 * x * x));
    }
}

// A record of the generator's noise alone between lowMz and highMz.
inline SpectrumRecord noiseRecord(std::uint64_t seed, double lowMz, double highMz,
                                  exact_clusters::NoiseForm form = exact_clusters::NoiseForm::Gaussian) {
    exact_clusters::SpectrumPlan plan;
    plan.seed = seed;
    plan.noise = form;
    plan.lowMz = lowMz;
    plan.highMz = highMz;
    plan.clusters = 0;
    return exact_clusters::makeSpectrum(plan).record;
}

// The displayed trace of a record between two m/z: m/z of each point, largest first, and its
// sample.
struct DisplayedTrace {
    std::vector<double> x;
    std::vector<float> y;
    int n() const { return static_cast<int>(x.size()); }
};

inline DisplayedTrace displayedTrace(const SpectrumRecord& r, double lowMz, double highMz) {
    DisplayedTrace t;
    const long long first = static_cast<long long>(std::ceil(One_mass_topt(highMz, r)));
    const long long last = static_cast<long long>(std::floor(One_mass_topt(lowMz, r)));
    for (long long p = std::max(first, 1LL); p <= last && p < static_cast<long long>(r.samples.size()); ++p) {
        t.x.push_back(One_pt_tomass(static_cast<double>(p), r));
        t.y.push_back(r.samples[static_cast<std::size_t>(p)]);
    }
    return t;
}

} // namespace cluster_windows
