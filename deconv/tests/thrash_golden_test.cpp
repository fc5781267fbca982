// The deisotoping walk pinned on a model spectrum: clusters of charges 1 to 4 (two of them
// overlapping, one weak) over uniform noise with isolated single-point spikes, which reach
// S/N 3 and start fits and charge scans that report nothing. Every reported row, the noise
// estimates and the residual the run leaves are pinned bit for bit, so that any change to the
// walk, the fit, the charge scan or the subtraction that moves a result shows here.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "deconv/averagine.h"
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

// FNV-1a over the bytes of the values.
template <typename T> std::uint64_t hashOf(const T* v, std::size_t n) {
    std::uint64_t h = 1469598103934665603ull;
    const auto* b = reinterpret_cast<const unsigned char*>(v);
    for (std::size_t i = 0; i < n * sizeof(T); ++i) {
        h ^= b[i];
        h *= 1099511628211ull;
    }
    return h;
}

// The model spectrum: five clusters (745.40/2 and 746.05/3 overlap, 700.20/2 is weak) and
// single-point spikes of 40 over the noise of 0 to 4.
SpectrumRecord modelSpectrum() {
    struct Cluster {
        double mono;
        int z;
        double top;
    };
    const std::vector<Cluster> clusters = {{620.31, 1, 1000.0}, {700.20, 2, 60.0},  {745.40, 2, 800.0},
                                           {746.05, 3, 500.0},  {833.47, 3, 900.0}, {912.12, 4, 700.0}};
    std::vector<Peak> peaks;
    for (const Cluster& c : clusters) {
        const auto p = clusterPeaks(c.mono, c.z, modelPattern(c.mono, c.z), c.top);
        peaks.insert(peaks.end(), p.begin(), p.end());
    }
    SpectrumRecord r = clusterRecord(peaks);
    for (double mz : {650.5, 801.3, 880.7, 931.9}) {
        const auto p = static_cast<std::size_t>(std::llround(One_mass_topt(mz, r)));
        r.samples[p] += 40.0f;
    }
    return r;
}

std::string rowText(const ThrashRow& row) {
    const ThrashResult& r = row.result;
    std::vector<double> pattern;
    for (int i = 0; i < kThrashPatternPairs; ++i) {
        pattern.push_back(r.pattern[static_cast<std::size_t>(i)].first);
        pattern.push_back(r.pattern[static_cast<std::size_t>(i)].second);
    }
    char text[512];
    std::snprintf(text, sizeof text,
                  "%d%c z=%d mono=%.17g k=%d rl=%.17g ma=%.17g M=%.17g Mma=%.17g L=%d pattern=%016" PRIx64,
                  row.clusterNumber, row.firstOfCluster ? '*' : ' ', r.charge, r.monoMz, r.mostAbundant,
                  r.reliability, row.mostAbundantMz, row.monoMass, row.mostAbundantMass, r.patternSize,
                  hashOf(pattern.data(), pattern.size()));
    return text;
}

// The walk over record from m/z first to last: its run and its rows as text.
ThrashRunResult walk(const SpectrumRecord& record, double first, double last,
                     std::vector<std::string>& rows) {
    ThrashOptions options;
    options.firstWindow = first;
    options.lastWindow = last;
    RecordingSink sink;
    ThrashRunResult run =
        runThrash(record, shippedTable(), IsotopeModelOptions{}, options, nullptr, AssignmentOptions{}, sink);
    for (const ThrashRow& row : run.rows)
        rows.push_back(rowText(row));
    return run;
}

} // namespace

TEST(ThrashGolden, TheWalkOverAModelSpectrumGivesThePinnedRowsAndResidual) {
    std::vector<std::string> rows;
    const ThrashRunResult run = walk(modelSpectrum(), 600.0, 950.0, rows);
    const std::vector<std::string> want = {
        "1* z=1 mono=620.31083776080197 k=0 rl=0.999997829082936 ma=620.31083776080197 M=619.30356776080203 "
        "Mma=619.30356776080203 L=4 pattern=f1435e61b8509f81",
        "2* z=2 mono=700.2016580775263 k=0 rl=1 ma=700.2016580775263 M=1398.3887761550527 "
        "Mma=1398.3887761550527 L=6 pattern=f5866ef91edda6f7",
        "3* z=2 mono=745.40087659143092 k=0 rl=0.99999997222403514 ma=745.40087659143092 "
        "M=1488.7872131828619 Mma=1488.7872131828619 L=6 pattern=61856b4922629825",
        "4* z=3 mono=745.71298269747604 k=1 rl=0.91487212121644423 ma=746.04873936414265 "
        "M=2234.1171380924279 Mma=2235.124408092428 L=7 pattern=a63499f0adf0d594",
        "5* z=1 mono=746.72282022274737 k=0 rl=0.90220812917530147 ma=746.72282022274737 "
        "M=745.71555022274742 Mma=745.71555022274742 L=4 pattern=d79104d9ef97c0c8",
        "6* z=1 mono=746.04595643091614 k=0 rl=0.99764617958770352 ma=746.04595643091614 "
        "M=745.03868643091619 Mma=745.03868643091619 L=4 pattern=29850b738203f7e3",
        "7* z=3 mono=746.71339916778732 k=1 rl=0.92609223634645021 ma=747.04915583445393 "
        "M=2237.1183875033616 Mma=2238.1256575033617 L=7 pattern=1bd549d3fd57fc75",
        "8* z=3 mono=833.47006663320326 k=1 rl=0.99999999112601645 ma=833.80582329986987 "
        "M=2497.3883898996096 Mma=2498.3956598996092 L=7 pattern=8a8edad6d4b45137",
        "9* z=4 mono=912.117458411332 k=2 rl=0.99999999927296923 ma=912.62109341133203 M=3644.4407536453282 "
        "Mma=3646.4552936453283 L=9 pattern=5e1fc4e5f7e2c9ab",
    };
    EXPECT_EQ(rows, want);
    EXPECT_EQ(run.clusters, 9);
    EXPECT_FALSE(run.limitReached);
    EXPECT_EQ(hashOf(run.residualRecord.thrashResidual.data(), run.residualRecord.thrashResidual.size()),
              0x706990f7b5839ca5ull);
}

TEST(ThrashGolden, TheWalkOfANegativeIonSpectrumGivesThePinnedRows) {
    SpectrumRecord record = modelSpectrum();
    record.trapVoltage = -1.0;
    std::vector<std::string> rows;
    const ThrashRunResult run = walk(record, 690.0, 760.0, rows);
    const std::vector<std::string> want = {
        "1* z=2 mono=700.2016580775263 k=0 rl=1 ma=700.2016580775263 M=1402.4178561550525 "
        "Mma=1402.4178561550525 L=6 pattern=7b1ae7e4d76e8f70",
        "2* z=2 mono=745.40087659143092 k=0 rl=0.99999997399971585 ma=745.40087659143092 "
        "M=1492.8162931828617 Mma=1492.8162931828617 L=6 pattern=5eaba1aea1fdc562",
        "3* z=3 mono=745.71298269747604 k=1 rl=0.91789320773722416 ma=746.04873936414265 "
        "M=2240.1607580924283 Mma=2241.1680280924284 L=7 pattern=671dd6fa5674c39b",
        "4* z=1 mono=746.72282022274737 k=0 rl=0.90310698938821932 ma=746.72282022274737 "
        "M=747.73009022274732 Mma=747.73009022274732 L=4 pattern=52a1a20c586af48d",
        "5* z=1 mono=746.04595643091614 k=0 rl=0.99752271341910426 ma=746.04595643091614 "
        "M=747.05322643091608 Mma=747.05322643091608 L=4 pattern=797a00f8e1b42ea2",
    };
    EXPECT_EQ(rows, want);
    EXPECT_EQ(hashOf(run.residualRecord.thrashResidual.data(), run.residualRecord.thrashResidual.size()),
              0x273fb5f292e789a5ull);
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
