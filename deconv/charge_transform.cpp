#include "deconv/charge_transform.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "deconv/point_index.h"
#include "platform/analysis/spline.h"
#include "platform/signal/fft.h"
#include "spectrum/calibration_law.h"

namespace {

// The data the two scores read: the residual while the cluster fit runs, else the samples.
const sig::FloatArray& sourceOf(const SpectrumRecord& record) {
    return record.thrashRunning != 0 && !record.thrashResidual.empty() ? record.thrashResidual
                                                                       : record.samples;
}

float sampleAt(const sig::FloatArray& data, long long point) {
    if (point < 0 || point >= static_cast<long long>(data.size()))
        return 0.0f;
    return data[static_cast<std::size_t>(point)];
}

// The range resampled on a uniform m/z grid and transformed (common preparation).
struct Prepared {
    bool ok = false;
    double dm = 0.0;              // m/z step of the grid
    std::size_t nf = 0;           // 2^K
    std::vector<double> spectrum; // M = 2 nf interleaved complex values
};

Prepared prepare(double mzLow, double mzHigh, const SpectrumRecord& record, bool transformScore) {
    Prepared out;
    const long long p1 = deconv_points::nearest(One_mass_topt(mzLow, record));
    const long long p2 = deconv_points::nearest(One_mass_topt(mzHigh, record));
    const long long count = p1 - p2 + 1;
    // Fewer than two points, or a range of more points than any isotope cluster spans (a
    // calibration that crowds the data into a sliver of m/z gives millions of points to a range
    // of a few m/z, whose transforms would take gigabytes): nothing to score.
    if (count < 2 || count > kMostChargeRangePoints || !(mzHigh > mzLow))
        return out;
    const int n = static_cast<int>(count);
    const int k = static_cast<int>(std::trunc(std::log(static_cast<double>(n)) / std::log(2.0) + 1.0));
    const sig::FloatArray& data = sourceOf(record);
    const bool clamp = transformScore && record.thrashRunning != 0 && !record.thrashResidual.empty();

    // Points p2 .. p1 read from the top of the range down, reversed so that m/z ascends.
    std::vector<double> mz(static_cast<std::size_t>(n));
    std::vector<double> value(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        mz[static_cast<std::size_t>(n - 1 - i)] = static_cast<double>(p2 + i);
    One_pt_tomass_array(mz.data(), mz.data(), n, record);
    for (int i = 0; i < n; ++i) {
        const std::size_t r = static_cast<std::size_t>(n - 1 - i);
        double v = sampleAt(data, p2 + i);
        if (clamp && v < 0.0)
            v = 0.0;
        value[r] = v;
    }
    std::vector<double> second(static_cast<std::size_t>(n));
    if (ana::Spline(mz.data(), value.data(), n, 0.0, 0.0, second.data()) != ana::kNoError)
        return out;
    out.dm = (mzHigh - mzLow) / (n - 1);
    const double start = transformScore ? One_pt_tomass(static_cast<double>(p1), record) : mzLow;
    std::vector<double> grid(static_cast<std::size_t>(n));
    double mean = 0.0;
    for (int i = 0; i < n; ++i) {
        double y = 0.0;
        ana::SpInterp(mz.data(), value.data(), second.data(), n, start + i * out.dm, &y);
        grid[static_cast<std::size_t>(i)] = y;
        mean += y;
    }
    mean /= n;
    if (transformScore)
        for (double& y : grid)
            y -= mean;

    const std::size_t m = std::size_t{1} << (k + 1);
    out.nf = std::size_t{1} << k;
    out.spectrum.assign(2 * m, 0.0);
    for (int i = 0; i < n; ++i)
        out.spectrum[2 * static_cast<std::size_t>(i)] = grid[static_cast<std::size_t>(i)];
    if (!sig::fftComplexForward(out.spectrum.data(), out.spectrum.data(), m))
        return out;
    out.ok = true;
    return out;
}

// Spline through the kept (axis, value) pairs (axis ascending) evaluated on the charge grid:
// 0 outside the kept axis range. False when fewer than two pairs are kept.
bool scoreGrid(const std::vector<double>& axis, const std::vector<double>& value, double* scores,
               int maxCharge) {
    const int kept = static_cast<int>(axis.size());
    const int entries = kChargeGridSteps * maxCharge;
    std::fill(scores, scores + entries, 0.0);
    if (kept < 2)
        return false;
    std::vector<double> second(static_cast<std::size_t>(kept));
    if (ana::Spline(axis.data(), value.data(), kept, 0.0, 0.0, second.data()) != ana::kNoError)
        return false;
    for (int j = 0; j < entries; ++j) {
        const double z = (j + 1) / 6.0;
        if (z < axis.front() || z > axis.back())
            continue;
        ana::SpInterp(axis.data(), value.data(), second.data(), kept, z, &scores[j]);
    }
    return true;
}

} // namespace

int fcharge(double mzLow, double mzHigh, double* scores, const SpectrumRecord& record, int maxCharge) {
    std::fill(scores, scores + kChargeGridSteps * std::max(maxCharge, 0), 0.0);
    if (maxCharge < 1)
        return 0;
    const Prepared p = prepare(mzLow, mzHigh, record, true);
    if (!p.ok)
        return 0;
    const double lower = std::trunc(1.0034 / (mzHigh - mzLow)) + 1.0;
    std::vector<double> axis;
    std::vector<double> magnitude;
    double bestMagnitude = -1.0;
    double bestAxis = 0.0;
    for (std::size_t i = 0; i < p.nf; ++i) {
        const double f = static_cast<double>(i + 1) / (2.0 * p.dm * static_cast<double>(p.nf));
        if (!(f > lower && f < maxCharge))
            continue;
        const double mag = std::hypot(p.spectrum[2 * i], p.spectrum[2 * i + 1]);
        axis.push_back(f);
        magnitude.push_back(mag);
        if (mag > bestMagnitude) {
            bestMagnitude = mag;
            bestAxis = f;
        }
    }
    if (!scoreGrid(axis, magnitude, scores, maxCharge))
        return 0;
    return static_cast<int>(std::lround(bestAxis));
}

int acharge(double mzLow, double mzHigh, double* scores, const SpectrumRecord& record, int maxCharge) {
    std::fill(scores, scores + kChargeGridSteps * std::max(maxCharge, 0), 0.0);
    if (maxCharge < 1)
        return 0;
    const Prepared p = prepare(mzLow, mzHigh, record, false);
    if (!p.ok)
        return 0;
    // Power spectrum (each bin times its conjugate), transformed forward again in single
    // precision.
    const std::size_t m = 2 * p.nf;
    std::vector<float> power(2 * m, 0.0f);
    for (std::size_t i = 0; i < m; ++i) {
        const double re = p.spectrum[2 * i];
        const double im = p.spectrum[2 * i + 1];
        power[2 * i] = static_cast<float>(re * re + im * im);
    }
    if (!sig::fftComplexForward(power.data(), power.data(), m))
        return 0;
    const double lower = std::trunc(1.0 / (mzHigh - mzLow)) + 1.0;
    std::vector<double> axis;
    std::vector<double> value;
    double best = -1.0;
    double bestAxis = 0.0;
    // Lags from the longest down, so that the charge axis ascends.
    for (std::size_t j = p.nf - 1; j-- > 0;) {
        const double c = 1.0 / (static_cast<double>(j + 1) * p.dm);
        if (!(c > lower && c < maxCharge))
            continue;
        const double ac =
            std::hypot(static_cast<double>(power[2 * (j + 1)]), static_cast<double>(power[2 * (j + 1) + 1]));
        axis.push_back(c);
        value.push_back(ac);
        if (ac > best || (ac == best && c < bestAxis)) {
            best = ac;
            bestAxis = c;
        }
    }
    if (!scoreGrid(axis, value, scores, maxCharge))
        return 0;
    return static_cast<int>(std::lround(bestAxis));
}

int combo_cd(double mzLow, double mzHigh, double* transformScores, double* autocorrelationScores,
             double* combinedScores, const SpectrumRecord& record, int maxCharge) {
    if (maxCharge < 1)
        return 0;
    const int entries = kChargeGridSteps * maxCharge;
    std::fill(combinedScores, combinedScores + entries, 0.0);
    // Each score keeps its charge axis above 1, so a kept score returns a charge of 1 or more.
    const bool transformKept = fcharge(mzLow, mzHigh, transformScores, record, maxCharge) != 0;
    const bool lagKept = acharge(mzLow, mzHigh, autocorrelationScores, record, maxCharge) != 0;
    if (!transformKept || !lagKept) {
        std::fill(transformScores, transformScores + entries, 0.0);
        std::fill(autocorrelationScores, autocorrelationScores + entries, 0.0);
        return 0;
    }
    int best = 0;
    for (int j = 0; j < entries; ++j) {
        combinedScores[j] = transformScores[j] * autocorrelationScores[j];
        if (combinedScores[j] > combinedScores[best])
            best = j;
    }
    return (best + 1) / kChargeGridSteps;
}
