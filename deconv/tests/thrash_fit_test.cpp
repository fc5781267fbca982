// The walk's fit (thrashMatch) against the cluster fit it stands for (match in mode 0): on
// clusters, on isolated spikes and on plain noise, at low and high charges, on the samples and
// on a residual, for both polarities, the figures of merit agree bit for bit, and so do the
// scales wherever a figure of merit is above 0.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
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

// Clusters of charges 1, 3 and 12 over the noise of 0 to 4, and spikes of 15 to 60 on single
// points every 0.37 m/z or so between m/z 700 and 760.
SpectrumRecord fixture() {
    std::vector<Peak> peaks;
    for (const auto& [mono, z] : std::vector<std::pair<double, int>>{{701.3, 1}, {720.4, 3}, {740.25, 12}}) {
        const auto p = clusterPeaks(mono, z, modelPattern(mono, z), 500.0);
        peaks.insert(peaks.end(), p.begin(), p.end());
    }
    SpectrumRecord r = clusterRecord(peaks);
    std::uint32_t s = 99u;
    for (double mz = 700.0; mz < 760.0; mz += 0.3 + 0.15 * (s / 4294967296.0)) {
        s = s * 1664525u + 1013904223u;
        const auto p = static_cast<std::size_t>(std::llround(One_mass_topt(mz, r)));
        r.samples[p] += static_cast<float>(15.0 + 45.0 * (s / 4294967296.0));
    }
    return r;
}

} // namespace

TEST(ThrashFit, GivesTheFiguresOfMeritOfTheClusterFit) {
    const SpectrumRecord base = fixture();
    int positive = 0;
    for (bool residual : {false, true}) {
        for (double trap : {1.0, -1.0}) {
            SpectrumRecord record = base;
            record.trapVoltage = trap;
            if (residual) {
                // A residual as a subtraction leaves it: lowered in places, some points at 0.
                record.thrashResidual = sig::FloatArray::copyOf(base.samples.data(), base.samples.size());
                for (std::size_t i = 0; i < record.thrashResidual.size(); i += 7)
                    record.thrashResidual[i] *= (i % 3 == 0) ? 0.0f : 0.3f;
            }
            for (double m0 : {701.3, 720.7357, 741.0862, 745.55, 752.0}) {
                for (int z : {1, 2, 3, 5, 12, 40, 150, 900}) {
                    IsotopeDistribution d{};
                    const double k = std::trunc(
                        distrib_calculation(m0, z, d, 2, shippedTable(), IsotopeModelOptions{}, trap));
                    const double step = kFitIsotopeStep / z;
                    const double start = k > 0 ? m0 - 2.0 * k * step : m0 - step;
                    const double end = k > 0 ? m0 : m0 + step;
                    const double lo = k > 0 ? m0 - k * step : start;
                    const double hi = k > 0 ? m0 + k * step : end;
                    const int n = static_cast<int>(std::llabs(std::llround(One_mass_topt(lo, record)) -
                                                              std::llround(One_mass_topt(hi, record))) +
                                                   1);
                    distrib_calculation(start, z, d, 1, shippedTable(), IsotopeModelOptions{}, trap);
                    std::vector<double> want(2 * static_cast<std::size_t>(n), -1.0);
                    std::vector<double> got(2 * static_cast<std::size_t>(n), -1.0);
                    match(2.0, 1.0, 3.0, z, start, end, n, 0, d, record, want.data(), IsotopeModelOptions{},
                          trap);
                    thrashMatch(2.0, 1.0, 3.0, z, start, end, n, d, record, got.data(), trap);
                    for (int i = 0; i < n; ++i) {
                        const std::size_t f = static_cast<std::size_t>(i);
                        const std::size_t sc = static_cast<std::size_t>(n + i);
                        ASSERT_EQ(got[f], want[f])
                            << m0 << " z " << z << " i " << i << " residual " << residual << " trap " << trap;
                        if (want[f] > 0.0) {
                            ++positive;
                            ASSERT_EQ(got[sc], want[sc]) << m0 << " z " << z << " i " << i;
                        }
                    }
                }
            }
        }
    }
    // The cases hold fits that score, not only empty arrays.
    EXPECT_GT(positive, 100);
}
