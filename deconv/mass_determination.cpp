#include "deconv/mass_determination.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "deconv/charge_transform.h"
#include "deconv/point_index.h"
#include "spectrum/calibration_law.h"

namespace {

constexpr int kHistogram = 500;

} // namespace

double clusterNoiseWidth(const float* samples, int count) {
    std::array<double, kHistogram> h{};
    for (int j = 0; j < kHistogram; ++j) {
        const double below = 0.05 * (j + 1);
        double sum = 0.0;
        for (int i = 0; i < count; ++i)
            if (samples[i] < below)
                sum += std::nearbyint(static_cast<double>(samples[i]));
        h[static_cast<std::size_t>(j)] = sum;
    }
    for (int pass = 0; pass < 5; ++pass) {
        const std::array<double, kHistogram> previous = h;
        for (int i = 2; i <= 494; ++i) {
            double sum = 0.0;
            for (int k = i - 2; k <= i + 2; ++k)
                sum += previous[static_cast<std::size_t>(k)];
            h[static_cast<std::size_t>(i)] = sum / 5.0;
        }
    }
    std::array<double, kHistogram> g{};
    g[0] = (-3.0 * h[0] + 4.0 * h[1] - h[2]) / 2.0;
    g[kHistogram - 1] = (3.0 * h[kHistogram - 1] - 4.0 * h[kHistogram - 2] + h[kHistogram - 3]) / 2.0;
    for (int i = 1; i < kHistogram - 1; ++i)
        g[static_cast<std::size_t>(i)] =
            (h[static_cast<std::size_t>(i + 1)] - h[static_cast<std::size_t>(i - 1)]) / 2.0;
    const double top = *std::max_element(g.begin(), g.end());
    double sum = 0.0;
    for (double v : g)
        if (v > 0.5 * top)
            sum += v;
    return 0.025 * sum;
}

MassDeterminationResult determineMass(double lowMz, double highMz, const SpectrumRecord& input,
                                      const AveragineTable& table, const IsotopeModelOptions& options,
                                      double trapVoltage) {
    MassDeterminationResult r;
    SpectrumRecord record = input;
    record.thrashRunning = 0;
    auto point = [&](double mz) { return One_mass_topt(mz, record); };
    const int maxCharge = std::max(options.maxCharge, 1);

    // Noise width of the samples between the cursors.
    const long long held = static_cast<long long>(record.samples.size());
    const long long pLow = std::min<long long>(deconv_points::nearest(point(lowMz)), held - 1);
    const long long pHigh = std::max<long long>(deconv_points::nearest(point(highMz)), 0);
    if (pHigh <= pLow)
        r.noise = clusterNoiseWidth(record.samples.data() + pHigh, static_cast<int>(pLow - pHigh + 1));
    else
        r.noise = clusterNoiseWidth(nullptr, 0);

    // Charge from the range with its limits rounded to whole m/z.
    std::vector<double> ft(static_cast<std::size_t>(kChargeGridSteps * maxCharge));
    std::vector<double> ac(ft.size());
    std::vector<double> combined(ft.size());
    r.charge = combo_cd(std::nearbyint(lowMz), std::nearbyint(highMz), ft.data(), ac.data(), combined.data(),
                        record, maxCharge);
    if (r.charge <= 0) {
        r.status = MassStatus::NoCharge;
        return r;
    }
    const int z = r.charge;

    // Search range of the monoisotopic m/z.
    IsotopeDistribution d{};
    const double kHigh = distrib_calculation(highMz, z, d, 2, table, options, trapVoltage);
    const double kLow = distrib_calculation(lowMz, z, d, 2, table, options, trapVoltage);
    r.endMz = highMz - kHigh / z;
    r.startMz = lowMz - kLow / z;
    const double nPoints = std::trunc(point(lowMz)) + 1.0 - std::trunc(point(highMz));
    if (!(nPoints >= 1.0) || nPoints > static_cast<double>(held) + 1.0) {
        r.status = MassStatus::EmptyRange;
        return r;
    }
    const int n = static_cast<int>(nPoints);
    std::vector<double> fom(2 * static_cast<std::size_t>(n), 0.0);

    distrib_calculation(r.startMz, z, d, 2, table, options, trapVoltage);
    for (double v : d) {
        if (std::fabs(v - kDistributionEnd) < 1e-5)
            break;
        r.distribution.push_back(v);
    }
    match(0.0, r.noise, 0.0, z, r.startMz, r.endMz, n, 1, d, record, fom.data(), options, trapVoltage);

    r.bestIndex = 0;
    for (int i = 1; i < n; ++i)
        if (fom[static_cast<std::size_t>(i)] > fom[static_cast<std::size_t>(r.bestIndex)])
            r.bestIndex = i;
    r.bestFom = fom[static_cast<std::size_t>(r.bestIndex)];

    // The most abundant peak at the best point, and the monoisotopic peak below it.
    const double q = std::trunc(r.bestIndex + point(r.endMz));
    r.mostAbundantMz = One_pt_tomass(q, record);
    r.mostAbundant = static_cast<int>(
        std::trunc(distrib_calculation(r.mostAbundantMz, z, d, 2, table, options, trapVoltage)));
    r.monoMz = r.mostAbundantMz - r.mostAbundant * kMassIsotopeStep / z;

    r.fit = fitClusterPattern(r.monoMz, z, 0.0, 0, table, options, trapVoltage, record, kFitIsotopeStep);

    r.monoMass = z * r.monoMz - z * kClusterProtonMass;
    r.mostAbundantMass = r.monoMass + r.mostAbundant * kMassIsotopeStep;
    r.reliability = 100.0 * convert_FOM_to_RL(r.bestFom, z);
    return r;
}
