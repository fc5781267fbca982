// The deisotoping walk on a model spectrum whose clusters are known: six clusters of charges 1
// to 4 (two of them overlapping, one weak) over uniform noise with isolated single-point spikes,
// which reach S/N 3 and start fits and charge scans that report nothing. Every cluster must be
// reported once, with its charge, its most abundant isotope and its mass, and be gone from the
// residual, while the spikes stay; the noise estimates of the spectrum are pinned.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "deconv/averagine.h"
#include "deconv/cluster_fit.h"
#include "deconv/tests/cluster_record.h"
#include "deconv/tests/model_pattern.h"
#include "deconv/thrash.h"
#include "spectrum/calibration_law.h"

using cluster_test::clusterPeaks;
using cluster_test::clusterRecord;
using cluster_test::modelPattern;
using cluster_test::Peak;
using cluster_test::shippedTable;

namespace {

// The clusters of the model spectrum: monoisotopic m/z, charge and the height of the tallest
// peak (745.40/2 and 746.05/3 overlap, 700.20/2 is weak).
struct Cluster {
    double mono;
    int z;
    double top;
};
const std::vector<Cluster> kClusters = {{620.31, 1, 1000.0}, {700.20, 2, 60.0},  {745.40, 2, 800.0},
                                        {746.05, 3, 500.0},  {833.47, 3, 900.0}, {912.12, 4, 700.0}};
// Single-point spikes of 40 over the noise of 0 to 4.
const std::vector<double> kSpikes = {650.5, 801.3, 880.7, 931.9};

SpectrumRecord modelSpectrum() {
    std::vector<Peak> peaks;
    for (const Cluster& c : kClusters) {
        const auto p = clusterPeaks(c.mono, c.z, modelPattern(c.mono, c.z), c.top);
        peaks.insert(peaks.end(), p.begin(), p.end());
    }
    SpectrumRecord r = clusterRecord(peaks);
    for (double mz : kSpikes) {
        const auto p = static_cast<std::size_t>(std::llround(One_mass_topt(mz, r)));
        r.samples[p] += 40.0f;
    }
    return r;
}

ThrashRunResult walk(const SpectrumRecord& record, double first, double last) {
    ThrashOptions options;
    options.firstWindow = first;
    options.lastWindow = last;
    RecordingSink sink;
    return runThrash(record, shippedTable(), IsotopeModelOptions{}, options, nullptr, AssignmentOptions{},
                     sink);
}

// The index of the first tallest peak of a pattern.
int tallestOf(const std::vector<double>& pattern) {
    return static_cast<int>(std::max_element(pattern.begin(), pattern.end()) - pattern.begin());
}

// Every row of the run is the report of one of the clusters, each cluster reported once: its
// charge, its most abundant isotope and its position, and its neutral mass (the proton mass
// taken off for a positive trap voltage, added for a negative one) within 10 ppm.
void expectEachClusterOnce(const ThrashRunResult& run, const std::vector<Cluster>& clusters, double sign) {
    ASSERT_EQ(run.rows.size(), clusters.size());
    EXPECT_EQ(run.clusters, static_cast<int>(clusters.size()));
    std::vector<int> reports(clusters.size(), 0);
    for (const ThrashRow& row : run.rows) {
        const ThrashResult& r = row.result;
        SCOPED_TRACE("row " + std::to_string(row.clusterNumber) + " z=" + std::to_string(r.charge) +
                     " mono=" + std::to_string(r.monoMz));
        EXPECT_TRUE(row.firstOfCluster);
        std::size_t best = clusters.size();
        for (std::size_t i = 0; i < clusters.size(); ++i)
            if (std::fabs(clusters[i].mono - r.monoMz) < 0.1 &&
                (best == clusters.size() ||
                 std::fabs(clusters[i].mono - r.monoMz) < std::fabs(clusters[best].mono - r.monoMz)))
                best = i;
        ASSERT_LT(best, clusters.size());
        const Cluster& c = clusters[best];
        ++reports[best];
        const double z = c.z;
        const double mass = z * c.mono + sign * z * kClusterProtonMass;
        const int k = tallestOf(modelPattern(c.mono, c.z));
        EXPECT_EQ(r.charge, c.z);
        EXPECT_NEAR(row.monoMass, mass, 10e-6 * mass);
        EXPECT_EQ(r.mostAbundant, k);
        const double maMz = c.mono + k * kFitIsotopeStep / z;
        EXPECT_NEAR(row.mostAbundantMz, maMz, 10e-6 * maMz);
        EXPECT_NEAR(row.mostAbundantMass, z * maMz + sign * z * kClusterProtonMass, 10e-6 * mass);
        EXPECT_GT(r.reliability, 0.9);
        EXPECT_EQ(r.patternSize, static_cast<int>(modelPattern(c.mono, c.z).size()));
    }
    for (std::size_t i = 0; i < clusters.size(); ++i)
        EXPECT_EQ(reports[i], 1) << clusters[i].mono << "/" << clusters[i].z;
}

// The residual keeps at most a fifth of each cluster's tallest peak over its span (a peak two
// overlapping clusters share keeps a little of it) and the spikes in the walked range.
void expectClustersSubtracted(const ThrashRunResult& run, const std::vector<Cluster>& clusters, double first,
                              double last) {
    const SpectrumRecord& r = run.residualRecord;
    for (const Cluster& c : clusters) {
        const auto pattern = modelPattern(c.mono, c.z);
        const long long hi = std::llround(One_mass_topt(c.mono - 0.05, r));
        const long long lo =
            std::llround(One_mass_topt(c.mono + (pattern.size() - 1) * kFitIsotopeStep / c.z + 0.05, r));
        float left = 0.0f;
        for (long long p = lo; p <= hi; ++p)
            left = std::max(left, r.thrashResidual[static_cast<std::size_t>(p)]);
        EXPECT_LT(left, 0.2 * c.top + 4.0) << c.mono << "/" << c.z;
    }
    for (double mz : kSpikes) {
        if (mz > first && mz < last) {
            const auto p = static_cast<std::size_t>(std::llround(One_mass_topt(mz, r)));
            EXPECT_GT(r.thrashResidual[p], 30.0f) << mz;
        }
    }
}

} // namespace

TEST(ThrashGolden, TheWalkOverAModelSpectrumReportsEachClusterOnceAtItsMass) {
    const ThrashRunResult run = walk(modelSpectrum(), 600.0, 950.0);
    expectEachClusterOnce(run, kClusters, -1.0);
    EXPECT_FALSE(run.limitReached);
    expectClustersSubtracted(run, kClusters, 600.0, 950.0);
}

TEST(ThrashGolden, TheWalkOfANegativeIonSpectrumReportsItsClustersWithTheProtonMassAdded) {
    SpectrumRecord record = modelSpectrum();
    record.trapVoltage = -1.0;
    const ThrashRunResult run = walk(record, 690.0, 760.0);
    const std::vector<Cluster> inRange = {kClusters[1], kClusters[2], kClusters[3]};
    expectEachClusterOnce(run, inRange, 1.0);
    expectClustersSubtracted(run, inRange, 690.0, 760.0);
}

TEST(ThrashGolden, NoiseEstimatesOfTheModelSpectrumArePinned) {
    SpectrumRecord record = modelSpectrum();
    record.thrashResidual = sig::FloatArray::copyOf(record.samples.data(), record.samples.size());
    for (std::size_t i = 0; i < record.thrashResidual.size(); i += 3)
        record.thrashResidual[i] *= 0.5f;
    struct Pin {
        double mz;
        bool residual;
        double level;
        double width;
    };
    const Pin pins[] = {{600.0, false, 0x1.fd8f36p+0, 0x1.601c5d367a7f9p+1},
                        {600.0, true, 0x1.02e7cfc07d17fp+1, 0x1.311c336232ebcp+1},
                        {745.0, false, 0x1.010ea8p+1, 0x1.cb6a40b35358ep+1},
                        {745.0, true, 0x1.18acedea76a42p+1, 0x1.8f00959f15e2bp+1},
                        {901.5, false, 0x1.01b82ap+1, 0x1.95f4f9729b203p+1},
                        {901.5, true, 0x1.0fb85505c8cddp+1, 0x1.6545d09a079e2p+1}};
    for (const Pin& pin : pins) {
        ThrashNoise noise;
        bool recomputed = false;
        CalculateThrashNoise(pin.mz, record, pin.residual, noise, recomputed);
        EXPECT_EQ(noise.level, pin.level) << pin.mz << " " << pin.residual;
        EXPECT_EQ(noise.width, pin.width) << pin.mz << " " << pin.residual;
        EXPECT_EQ(noise.nextMz, pin.mz + 20.0);
    }
}

// Samples that put the lower noise levels at 0 (a third of them 0, some negative, a few far above
// the rest): every sample is counted at the first level above it, as the ordered search does.
TEST(ThrashGolden, NoiseEstimatesWithLevelsClampedAtZeroArePinned) {
    SpectrumRecord record = modelSpectrum();
    for (std::size_t i = 0; i < record.samples.size(); ++i) {
        if (i % 3 == 0)
            record.samples[i] = 0.0f;
        else if (i % 7 == 0)
            record.samples[i] = -record.samples[i];
        else if (i % 101 == 0)
            record.samples[i] *= 50.0f;
    }
    struct Pin {
        double mz;
        double level;
        double width;
    };
    const Pin pins[] = {{600.0, 0x1.952b82ba05578p+0, 0x1.139b59ba05578p+2},
                        {745.0, 0x1.3b9f2fb26420cp+0, 0x1.acaec4716149ap+1},
                        {901.5, 0x1.024282p-1, 0x1.12447b336639fp+4}};
    for (const Pin& pin : pins) {
        ThrashNoise noise;
        bool recomputed = false;
        CalculateThrashNoise(pin.mz, record, false, noise, recomputed);
        EXPECT_EQ(noise.level, pin.level) << pin.mz;
        EXPECT_EQ(noise.width, pin.width) << pin.mz;
    }
}
