#include "transform/periodogram.h"

#include "platform/ui/event_loop.h"
#include "platform/ui/popups.h"
#include "spectrum/calibration_law.h"
#include "transform/apodization.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr const char* kUsdError = "USD Error";

// Numbers in popup texts, printf style.
std::string formatted(const char* format, double value) {
    char text[128];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

} // namespace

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
            variance = (sum2 - sum * sum / n) / (n - 1);
        }
    }
    if (ave) *ave = mean;
    if (var) *var = variance;
}

void period(const double x[], const double y[], int n, double ofac, double hifac, double px[], double py[], int np,
            int* nout, int* jmax, double* prob) {
    int count = static_cast<int>(std::lround(ofac * 0.5 * hifac * n));
    int best = 0;
    double probability = 1.0;
    auto finish = [&] {
        if (nout) *nout = count;
        if (jmax) *jmax = best;
        if (prob) *prob = probability;
    };
    if (np < count) {
        ui::messagePopup(kUsdError, "Period array too small");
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
    if (n < 2 || !(var > 0.0) || !std::isfinite(var) || !(xmax > xmin) || count <= 0 || !px || !py) {
        count = 0;
        finish();
        return;
    }

    std::vector<double> wr(static_cast<std::size_t>(n)), wi(wr.size()), wpr(wr.size()), wpi(wr.size());
    const double xave = 0.5 * (xmax + xmin);
    const double df = 1.0 / ((xmax - xmin) * ofac);
    double pnow = df;

    ui::processSystemEvents();
    for (int j = 0; j < n; ++j) {
        const double arg = 2.0 * std::numbers::pi * ((x[j] - xave) * pnow);
        const float half = static_cast<float>(std::sin(0.5 * arg));
        wpr[j] = half == 0.0f ? 0.0 : -2.0 * static_cast<double>(half * half);
        wpi[j] = static_cast<double>(static_cast<float>(std::sin(arg)));
        wr[j] = std::cos(arg);
        wi[j] = wpi[j];
    }
    ui::processSystemEvents();

    double pymax = 0.0;
    for (int i = 0; i < count; ++i) {
        px[i] = pnow;
        double sumsh = 0.0, sumc = 0.0;
        for (int j = 0; j < n; ++j) {
            const double c = wr[j], s = wi[j];
            sumsh += s * c;
            sumc += (c - s) * (c + s);
        }
        ui::processSystemEvents();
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
            const double wtemp = wr[j];
            wr[j] = (wtemp * wpr[j] - wi[j] * wpi[j]) + wr[j];
            wi[j] = (wi[j] * wpr[j] + wtemp * wpi[j]) + wi[j];
        }
        ui::processSystemEvents();
        py[i] = 0.5 * (sumcy * sumcy / sumcc + sumsy * sumsy / sums) / var;
        if (py[i] >= pymax) {
            pymax = py[i];
            best = i;
        }
        pnow += df;
    }
    const double expy = std::exp(-pymax);
    const double effm = 2.0 * count / ofac;
    probability = effm * expy;
    if (probability > 0.01) {
        probability = 1.0 - std::pow(1.0 - expy, effm);
    }
    finish();
}

void Uneven_Analysis(SpectrumRecord* record) {
    if (!record) {
        return;
    }
    // Events are processed below: nothing may close the window whose record this is.
    ui::BusyGuard busy;
    SpectrumRecord& r = *record;
    const std::size_t held = heldSampleCount(r);
    const float* samples = r.samples.data();

    std::int64_t cnt = 0, last = 0;
    for (std::size_t i = 0; i < held; ++i) {
        if (std::fabs(static_cast<double>(samples[i])) > kMeasuredThreshold) {
            ++cnt;
            last = static_cast<std::int64_t>(i);
        }
    }
    if (cnt < 2) {
        ui::messagePopup(kUsdError, "Too few measured points for the periodogram.");
        return;
    }
    const std::int64_t hifacWhole = last / cnt;
    const std::int64_t np = 4 * hifacWhole * cnt;
    if (np > std::numeric_limits<std::int32_t>::max()) {
        ui::messagePopup(kUsdError, "Not enough memory for the periodogram.");
        return;
    }
    const int n = static_cast<int>(cnt);
    const int npoints = static_cast<int>(np);
    const double hifac = static_cast<double>(hifacWhole);

    std::vector<double> x, y, px, py;
    sig::FloatArray spectrum;
    sig::DoubleArray masses;
    try {
        x.resize(static_cast<std::size_t>(n));
        y.resize(x.size());
        px.resize(static_cast<std::size_t>(npoints));
        py.resize(px.size());
        spectrum = sig::FloatArray::uninitialized(px.size());
        masses = sig::DoubleArray::uninitialized(px.size());
    } catch (const std::exception&) {
        ui::messagePopup(kUsdError, "Not enough memory for the periodogram.");
        return;
    }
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
        ui::messagePopup(kUsdError, "The measured points do not vary: no periodogram.");
        return;
    }

    ui::xyGraphPopup(formatted("Total points:  %f", static_cast<double>(cnt)), x, y);

    const double start = ui::timer();
    int nout = 0, jmax = 0;
    double prob = 0.0;
    period(x.data(), y.data(), n, kLombOversampling, hifac, px.data(), py.data(), npoints, &nout, &jmax, &prob);
    for (double& value : py) {
        value = std::sqrt(value);
    }
    ui::messagePopup("USD Complete", formatted("Total Time:  %f", ui::timer() - start));
    ui::xyGraphPopup("", px, py);

    for (int i = 0; i < npoints; ++i) {
        spectrum[static_cast<std::size_t>(i)] = static_cast<float>(py[static_cast<std::size_t>(npoints - 1 - i)]);
        masses[static_cast<std::size_t>(i)] = static_cast<double>(i);
    }
    r.samples = spectrum;
    r.pointCount = npoints;
    Pt_tomass(masses.data(), masses.data(), npoints, r);
    r.xData = masses;
    r.domain = kDomainFrequencyFile;
}
