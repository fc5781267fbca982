/*
 * Computes an amplitude spectrum from the samples above a threshold, leaving the gaps out.
 * computePeriodogram collects those samples with their indexes, sizes the frequency grid, lets
 * lombPeriodogram fill frequencies and power, then takes roots and writes them reversed into the
 * record. Its refusals come before the first write to the record, and that order has to stay.
 * lombPeriodogram takes mean and variance from avevar and reports through the caller's sink.
 */
#include "transform/periodogram.h"

#include "spectrum/calibration_law.h"
#include "transform/apodization.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <numbers>
#include <vector>

void avevar(const double data[], int n, double* ave, double* var) {
    double mean = 0.0;
    double variance = 0.0;
    if (data && n > 0) {
        for (int j = 0; j < n; ++j) {
            mean += data[j];
        }
        mean /= n;
        if (n > 1) {
            double sum = 0.0, sum2 = 0.0;
            for (int j = 0; j < n; ++j) {
                const double d = data[j] - mean;
                sum += d;
                sum2 += d * d;
            }
            // The deviations would sum to 0 in exact arithmetic; subtracting sum * sum / n
            // corrects for the rounding error left in the mean. For 1, 2, 3, 4 the mean is 2.5,
            // sum2 is 5 and the variance 5 / 3.
            variance = (sum2 - sum * sum / n) / (n - 1);
        }
    }
    if (ave)
        *ave = mean;
    if (var)
        *var = variance;
}

void lombPeriodogram(const double x[], const double y[], int n, double ofac, double hifac, double px[],
                     double py[], int np, int* nout, int* jmax, double* prob, ReportSink& sink) {
    int count = static_cast<int>(std::lround(ofac * 0.5 * hifac * n));
    int best = 0;
    double probability = 1.0;
    // Each return path goes through finish, which reads count, best and probability as they stand
    // at that moment, so they must be set before the call.
    auto finish = [&] {
        if (nout)
            *nout = count;
        if (jmax)
            *jmax = best;
        if (prob)
            *prob = probability;
    };
    if (np < count) {
        sink.message(kPeriodogramErrorTitle, "Period array too small");
        count = 0;
        finish();
        return;
    }
    double ave = 0.0, var = 0.0;
    avevar(y, n, &ave, &var);
    double xmin = 0.0, xmax = 0.0;
    if (x && n > 0) {
        xmin = xmax = x[0];
        for (int j = 1; j < n; ++j) {
            xmin = std::min(xmin, x[j]);
            xmax = std::max(xmax, x[j]);
        }
    }
    // The negated comparisons also reject NaN. Equal xmin and xmax would make df divide by zero.
    if (n < 2 || !(var > 0.0) || !std::isfinite(var) || !(xmax > xmin) || count <= 0 || !px || !py) {
        count = 0;
        finish();
        return;
    }

    std::vector<double> wr(static_cast<std::size_t>(n)), wi(wr.size()), wpr(wr.size()), wpi(wr.size());
    const double xave = 0.5 * (xmax + xmin);
    const double df = 1.0 / ((xmax - xmin) * ofac);
    double pnow = df;

    for (int j = 0; j < n; ++j) {
        // wr and wi hold the cosine and sine of each point's current angle; wpr is cos(arg) - 1
        // and wpi is sin(arg) for one step of df. One arg serves as both start and step because
        // the first frequency is df itself. The sines are rounded to float, so widening them would
        // change the results slightly.
        const double arg = 2.0 * std::numbers::pi * ((x[j] - xave) * pnow);
        const float half = static_cast<float>(std::sin(0.5 * arg));
        wpr[j] = half == 0.0f ? 0.0 : -2.0 * static_cast<double>(half * half);
        wpi[j] = static_cast<double>(static_cast<float>(std::sin(arg)));
        wr[j] = std::cos(arg);
        wi[j] = wpi[j];
    }
    sink.progress(0, count);

    double pymax = 0.0;
    for (int i = 0; i < count; ++i) {
        px[i] = pnow;
        double sumsh = 0.0, sumc = 0.0;
        for (int j = 0; j < n; ++j) {
            const double c = wr[j], s = wi[j];
            sumsh += s * c;
            sumc += (c - s) * (c + s);
        }
        // wtau is the angle that makes the sine and cosine terms orthogonal over the points, which
        // makes the power independent of the origin of x.
        const double wtau = 0.5 * std::atan2(2.0 * sumsh, sumc);
        const double swtau = std::sin(wtau), cwtau = std::cos(wtau);
        double sums = 0.0, sumcc = 0.0, sumsy = 0.0, sumcy = 0.0;
        for (int j = 0; j < n; ++j) {
            const double s = wi[j], c = wr[j];
            const double ss = s * cwtau - c * swtau;
            const double cc = c * cwtau + s * swtau;
            sums += ss * ss;
            sumcc += cc * cc;
            const double yy = y[j] - ave;
            sumsy += yy * ss;
            sumcy += yy * cc;
            // The old wr is kept because the next line overwrites it and the sine update still
            // needs it.
            const double wtemp = wr[j];
            wr[j] = (wtemp * wpr[j] - wi[j] * wpi[j]) + wr[j];
            wi[j] = (wi[j] * wpr[j] + wtemp * wpi[j]) + wi[j];
        }
        py[i] = 0.5 * (sumcy * sumcy / sumcc + sumsy * sumsy / sums) / var;
        if (py[i] >= pymax) {
            pymax = py[i];
            best = i;
        }
        pnow += df;
        sink.progress(i + 1, count);
    }
    const double expy = std::exp(-pymax);
    // With 12000 frequencies and ofac 8, effm is 3000. A peak of 20 gives about 6.2e-6, and the
    // product is kept. A peak of 10 gives 0.136, too large for that approximation, and the full
    // formula gives 0.127.
    const double effm = 2.0 * count / ofac;
    probability = effm * expy;
    if (probability > 0.01) {
        probability = 1.0 - std::pow(1.0 - expy, effm);
    }
    finish();
}

std::optional<Periodogram> computePeriodogram(SpectrumRecord& record, ReportSink& sink) {
    const std::size_t held = heldSampleCount(record);
    const float* samples = record.samples.data();

    std::int64_t cnt = 0, last = 0;
    for (std::size_t i = 0; i < held; ++i) {
        if (std::fabs(static_cast<double>(samples[i])) > kMeasuredThreshold) {
            ++cnt;
            last = static_cast<std::int64_t>(i);
        }
    }
    if (cnt < 2) {
        sink.message(kPeriodogramErrorTitle, "Too few measured points for the periodogram.");
        return std::nullopt;
    }
    // With 1000 measured samples, the last at index 3999, hifac is 3 and np 12000. The 4 is half
    // of kLombOversampling, which makes np equal the count lombPeriodogram derives; changing one
    // alone would trip its size check or leave entries unfilled.
    const std::int64_t hifacWhole = last / cnt;
    const std::int64_t np = 4 * hifacWhole * cnt;
    if (np > std::numeric_limits<std::int32_t>::max()) {
        sink.message(kPeriodogramErrorTitle, "Not enough memory for the periodogram.");
        return std::nullopt;
    }
    const int n = static_cast<int>(cnt);
    const int npoints = static_cast<int>(np);
    const double hifac = static_cast<double>(hifacWhole);

    Periodogram result;
    std::vector<double> power;
    sig::FloatArray spectrum;
    sig::DoubleArray masses;
    try {
        result.measuredX.resize(static_cast<std::size_t>(n));
        result.measuredY.resize(result.measuredX.size());
        result.frequencies.resize(static_cast<std::size_t>(npoints));
        power.resize(result.frequencies.size());
        spectrum = sig::FloatArray::uninitialized(power.size());
        masses = sig::DoubleArray::uninitialized(power.size());
    } catch (const std::exception&) {
        sink.message(kPeriodogramErrorTitle, "Not enough memory for the periodogram.");
        return std::nullopt;
    }
    std::vector<double>& x = result.measuredX;
    std::vector<double>& y = result.measuredY;
    for (std::size_t i = 0, k = 0; i < held; ++i) {
        const double value = samples[i];
        if (std::fabs(value) > kMeasuredThreshold) {
            x[k] = static_cast<double>(i);
            y[k] = value;
            ++k;
        }
    }
    double ave = 0.0, var = 0.0;
    avevar(y.data(), n, &ave, &var);
    if (!(var > 0.0) || !std::isfinite(var)) {
        sink.message(kPeriodogramErrorTitle, "The measured points do not vary: no periodogram.");
        return std::nullopt;
    }

    const auto start = std::chrono::steady_clock::now();
    int nout = 0, jmax = 0;
    double prob = 0.0;
    lombPeriodogram(x.data(), y.data(), n, kLombOversampling, hifac, result.frequencies.data(), power.data(),
                    npoints, &nout, &jmax, &prob, sink);
    for (double& value : power) {
        value = std::sqrt(value);
    }
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    // The result keeps ascending frequency while the record runs descending: with 12000 points,
    // record point 0 takes power[11999]. This has to precede the move of power below.
    for (int i = 0; i < npoints; ++i) {
        spectrum[static_cast<std::size_t>(i)] =
            static_cast<float>(power[static_cast<std::size_t>(npoints - 1 - i)]);
        masses[static_cast<std::size_t>(i)] = static_cast<double>(i);
    }
    result.amplitudes = std::move(power);
    record.samples = spectrum;
    record.pointCount = npoints;
    // masses goes in as point numbers and receives the converted values in the same array.
    Pt_tomass(masses.data(), masses.data(), npoints, record);
    record.xData = masses;
    record.domain = kDomainFrequencyFile;
    return result;
}
