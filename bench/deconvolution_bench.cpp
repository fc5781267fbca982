// Spectrum > Deconvolute over a displayed range of 200,000 points (m/z 2500 down to 500, 0.01
// apart) holding 300 isotope clusters of charge 1 to 5 in noise, on one thread, with each of
// the three charge decisions (Mixed, Well Resolved, Poorly Resolved with the default 50 kDa
// and 100 ppm). The counter scans_per_minute is how many such displayed ranges one minute
// deconvolutes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

#include "deconv/deconvolution.h"
#include "spectrum/report_sink.h"

namespace {

// Point i lies at kHigh - i * kStep, so the last one, 199,999, is at 500.01. makeTrace inverts
// this formula to place peaks, so both uses must change together.
constexpr int kPoints = 200000;
constexpr int kClusters = 300;
constexpr double kHigh = 2500.0;
constexpr double kStep = 0.01;
// Below one step: a peak is only about two points wide at half height (2.355 x 0.008 = 0.019).
constexpr double kSigma = 0.008;

// Parallel arrays: y[i] belongs to x[i], and x falls as i grows.
struct Trace {
    std::vector<double> x;
    std::vector<float> y;
};

// The fixed seed gives the same trace on every call. Noise takes the first kPoints draws and the
// clusters the following ones, so changing kPoints or the order of draws changes the clusters too.
Trace makeTrace() {
    std::uint64_t state = 0x9e3779b97f4a7c15ULL;
    const auto next = [&state]() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        // The top 53 bits over 2^53 give a value from 0 to just under 1, so the charge below
        // cannot reach 6.
        return static_cast<double>(state >> 11) / static_cast<double>(1ULL << 53);
    };
    Trace t;
    t.x.resize(kPoints);
    t.y.resize(kPoints);
    for (int i = 0; i < kPoints; ++i) {
        t.x[static_cast<std::size_t>(i)] = kHigh - i * kStep;
        t.y[static_cast<std::size_t>(i)] = static_cast<float>(20.0 * next());
    }
    for (int c = 0; c < kClusters; ++c) {
        const double mono = 520.0 + 1950.0 * next();
        const int z = 1 + static_cast<int>(5.0 * next());
        const double height = 2000.0 + 20000.0 * next();
        const double lambda = mono * z / 1800.0;
        // Isotope heights follow a Poisson distribution, built term by term: mono 900 at charge 2
        // gives lambda 1 and terms 0.368, 0.368, 0.184.
        double term = std::exp(-lambda);
        for (int k = 0; k < 10; ++k) {
            const double centre = mono + k * kIsotopeSpacing / z;
            const int ic = static_cast<int>((kHigh - centre) / kStep);
            // Twelve points each side is 0.12, or 15 sigma, beyond which the Gaussian adds
            // practically nothing.
            for (int i = ic - 12; i <= ic + 12; ++i) {
                if (i < 0 || i >= kPoints)
                    continue;
                const double d = (t.x[static_cast<std::size_t>(i)] - centre) / kSigma;
                t.y[static_cast<std::size_t>(i)] +=
                    static_cast<float>(height * term * std::exp(-0.5 * d * d));
            }
            term *= lambda / (k + 1);
        }
    }
    return t;
}

void BM_Deconvolute(benchmark::State& state, ChargeMethod method) {
    const Trace t = makeTrace();
    DeconvOptions options;
    options.method = method;
    SilentSink sink;
    std::size_t entries = 0;
    std::size_t labels = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const DeconvResult r = deconvoluteTrace(kPoints, t.x.data(), t.y.data(), options, sink);
        entries = r.masses.size();
        labels = r.labels.size();
        benchmark::DoNotOptimize(entries);
        // Read before r is destroyed, so freeing the result is left out of this sum, though the
        // library's own time includes it.
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["entries"] = static_cast<double>(entries);
    state.counters["clusters"] = static_cast<double>(labels);
    // Ten iterations in 2 s give 60 * 10 / 2 = 300.
    if (seconds > 0.0)
        state.counters["scans_per_minute"] = 60.0 * static_cast<double>(state.iterations()) / seconds;
}
BENCHMARK_CAPTURE(BM_Deconvolute, Mixed, ChargeMethod::Mixed)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Deconvolute, WellResolved, ChargeMethod::WellResolved)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Deconvolute, PoorlyResolved, ChargeMethod::PoorlyResolved)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
