// Automatic deisotoping over whole spectra: a quiet 1,048,576-point spectrum (a band of m/z 400
// to 2000 holding bounded noise at every point, so that no window reaches S/N 3; the walk runs
// from m/z 20 to 10^6 and passes the windows outside the data), a wide-band spectrum of the same
// size with Gaussian noise up to m/z 2000 and 0 above it (next to the zeros its tail reaches S/N 3
// under the walk's noise estimate in a few hundred windows, each starting fits and a charge
// scan), and LC-MS-like scans whose 524,288 points cover m/z 400 to 2000, with 50 peptide
// clusters each over Gaussian noise, on one
// thread and on all cores with one scan per worker (results in scan order). Counters: scans
// per minute and the process's peak resident memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "deconv/averagine.h"
#include "deconv/thrash.h"
#include "platform/threads/thread_pool.h"
#include "spectrum/calibration_law.h"
#include "spectrum/spectrum_record.h"

namespace {

const AveragineTable& table() {
    static const AveragineTable t = [] {
        AveragineTable a;
        readAveragineTableFile(QV_AVERAGINE_TABLE_FILE, a);
        return a;
    }();
    return t;
}

// Gaussian noise of mean 10 and deviation 1 at every point of r (whose calibration and size are
// set), then the given clusters (tops 400) at monoisotopic m/z lowMz + 20 up to highMz - 40,
// charges 1 to 4 in turn. Points above highMz hold 0.
void fillScan(SpectrumRecord& r, double lowMz, double highMz, int clusters, std::uint32_t seed) {
    const int n = r.pointCount;
    std::vector<double> mz(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        mz[static_cast<std::size_t>(i)] = One_pt_tomass(i, r);
    r.samples = sig::FloatArray::uninitialized(static_cast<std::size_t>(n));
    std::uint32_t s = seed;
    auto uniform = [&] {
        s = s * 1664525u + 1013904223u;
        return (s + 0.5) / 4294967296.0;
    };
    for (int i = 0; i < n; ++i) {
        const double g = std::sqrt(-2.0 * std::log(uniform())) * std::cos(6.283185307179586 * uniform());
        r.samples[static_cast<std::size_t>(i)] =
            mz[static_cast<std::size_t>(i)] > highMz * (1.0 + 1e-9) ? 0.0f : static_cast<float>(10.0 + g);
    }
    for (int c = 0; c < clusters; ++c) {
        const int z = 1 + c % 4;
        const double mono = lowMz + 20.0 + c * (highMz - lowMz - 60.0) / clusters;
        IsotopeDistribution d{};
        distrib_calculation(mono, z, d, 1, table(), IsotopeModelOptions{}, 1.0);
        for (int k = 0; k < kAveragineColumns && d[static_cast<std::size_t>(k)] >= 0.0; ++k) {
            const double centre = mono + k * 1.00235 / z;
            const double p0 = One_mass_topt(centre, r);
            for (long long p = std::llround(p0) - 40; p <= std::llround(p0) + 40; ++p) {
                if (p < 1 || p >= n)
                    continue;
                const double x = (mz[static_cast<std::size_t>(p)] - centre) / 0.004;
                r.samples[static_cast<std::size_t>(p)] +=
                    static_cast<float>(400.0 * d[static_cast<std::size_t>(k)] * std::exp(-0.5 * x * x));
            }
        }
    }
}

SpectrumRecord baseRecord(int n) {
    SpectrumRecord r;
    Set_Default_Parameters(r);
    r.pointCount = n;
    r.domain = kDomainFrequency;
    r.calType = kCalTwoTerm;
    r.calB = 0.0;
    r.trapVoltage = 1.0;
    r.magnitudeData = 1;
    return r;
}

// A wide-band record (detect mode 0): m/z = lowMz x n / p, so m/z lowMz at the last point and
// 5 x lowMz at point n/5; the points above highMz hold 0.
SpectrumRecord wideScan(int n, double lowMz, double highMz, int clusters, std::uint32_t seed) {
    SpectrumRecord r = baseRecord(n);
    r.bandwidth = 100.0 * n;
    r.calA = lowMz * 100.0 * n;
    fillScan(r, lowMz, highMz, clusters, seed);
    return r;
}

// A narrow-band record (detect mode 1) whose n points cover m/z highMz (point 0) down to lowMz
// (the last point).
SpectrumRecord bandRecord(int n, double lowMz, double highMz) {
    SpectrumRecord r = baseRecord(n);
    r.detectMode = 1;
    r.calA = 2.0e8;
    r.referenceFrequency = r.calA / highMz;
    r.bandwidth = (r.calA / lowMz - r.referenceFrequency) * n / (n - 1);
    return r;
}

// An LC-MS scan: n points over m/z lowMz to highMz.
SpectrumRecord bandScan(int n, double lowMz, double highMz, int clusters, std::uint32_t seed) {
    SpectrumRecord r = bandRecord(n, lowMz, highMz);
    fillScan(r, lowMz, highMz, clusters, seed);
    return r;
}

double peakMemoryMiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0;
}

ThrashOptions walkTo(double last) {
    ThrashOptions o;
    o.lastWindow = last;
    return o;
}

// n points over m/z 2000 (point 0) down to 400 (the last point) holding uniform noise in [8, 12)
// only: no window of the walk reaches S/N 3.
SpectrumRecord quietBand(int n) {
    SpectrumRecord r = bandRecord(n, 400.0, 2000.0);
    r.samples = sig::FloatArray::uninitialized(static_cast<std::size_t>(n));
    std::uint32_t s = 7u;
    for (int i = 0; i < n; ++i) {
        s = s * 1664525u + 1013904223u;
        r.samples[static_cast<std::size_t>(i)] = static_cast<float>(8.0 + 4.0 * ((s + 0.5) / 4294967296.0));
    }
    return r;
}

// The whole walk over r with the default options, its clusters and the peak memory.
void walkWhole(benchmark::State& state, const SpectrumRecord& r) {
    SilentSink sink;
    for (auto _ : state) {
        const ThrashRunResult run =
            runThrash(r, table(), IsotopeModelOptions{}, ThrashOptions{}, nullptr, AssignmentOptions{}, sink);
        benchmark::DoNotOptimize(run.clusters);
        state.counters["clusters"] = run.clusters;
    }
    state.counters["peak_MiB"] = peakMemoryMiB();
}

void BM_ThrashQuietSpectrum(benchmark::State& state) {
    walkWhole(state, quietBand(1 << 20));
}
BENCHMARK(BM_ThrashQuietSpectrum)->Unit(benchmark::kMillisecond)->Iterations(1);

// The bare library reference of the same run: sorting a copy of the quiet spectrum's samples.
void BM_ReferenceSortSamples(benchmark::State& state) {
    const SpectrumRecord r = quietBand(1 << 20);
    for (auto _ : state) {
        std::vector<float> v(r.samples.data(), r.samples.data() + r.samples.size());
        std::sort(v.begin(), v.end());
        benchmark::DoNotOptimize(v.data());
    }
}
BENCHMARK(BM_ReferenceSortSamples)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ThrashGaussianNoise(benchmark::State& state) {
    walkWhole(state, wideScan(1 << 20, 400.0, 2000.0, 0, 7u));
}
BENCHMARK(BM_ThrashGaussianNoise)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ThrashScansOneThread(benchmark::State& state) {
    const SpectrumRecord r = bandScan(1 << 19, 400.0, 2000.0, 50, 11u);
    SilentSink sink;
    int clusters = 0;
    for (auto _ : state) {
        const ThrashRunResult run =
            runThrash(r, table(), IsotopeModelOptions{}, walkTo(2000.0), nullptr, AssignmentOptions{}, sink);
        clusters = run.clusters;
    }
    state.counters["clusters"] = clusters;
    state.counters["scans_per_min"] =
        benchmark::Counter(60.0 * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["peak_MiB"] = peakMemoryMiB();
}
BENCHMARK(BM_ThrashScansOneThread)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_ThrashScansAllCores(benchmark::State& state) {
    // One scan for each processor the program was given: the deisotoping runs as many workers
    // (thr::loopThreads()).
    const int workers = thr::processorCount();
    std::vector<SpectrumRecord> scans;
    for (int i = 0; i < workers; ++i)
        scans.push_back(bandScan(1 << 19, 400.0, 2000.0, 50, 11u + static_cast<std::uint32_t>(i)));
    for (auto _ : state) {
        SilentSink sink;
        const std::vector<ThrashRunResult> results = runThrashScans(
            scans, table(), IsotopeModelOptions{}, walkTo(2000.0), nullptr, AssignmentOptions{}, sink);
        benchmark::DoNotOptimize(results.data());
    }
    state.counters["workers"] = workers;
    state.counters["scans_per_min"] =
        benchmark::Counter(60.0 * workers * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["peak_MiB"] = peakMemoryMiB();
}
BENCHMARK(BM_ThrashScansAllCores)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
