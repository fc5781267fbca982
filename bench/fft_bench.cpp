// Speed of the numeric kernels on a transient of 8,388,608 points: the real FFT with its
// magnitude spectrum, the packed real FFT, the complex FFT of the same data as quadrature
// pairs, and the apodisation windows.
#include "platform/signal/fft.h"
#include "platform/signal/vector_math.h"
#include "platform/signal/windows.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <vector>

namespace {

// Counts floats. The complex benchmark passes half of it, because two floats make one pair.
constexpr std::size_t kPoints = std::size_t(1) << 23; // 8,388,608

// A sine that decays to about 12% by the last point, plus a steady one at 0.3, which puts peaks
// near bins 16,422 and 503,328 of the real transform.
std::vector<float> transient() {
    std::vector<float> x(kPoints);
    for (std::size_t i = 0; i < kPoints; ++i) {
        // The phase needs double: 0.377 * t reaches about 3.16 million, where neighbouring floats
        // are 0.25 rad apart.
        const double t = double(i);
        x[i] = float(std::sin(0.0123 * t) * std::exp(-t / 4e6) + 0.3 * std::sin(0.377 * t));
    }
    return x;
}

void BM_RealFftMagnitude(benchmark::State& state) {
    const std::vector<float> in = transient();
    std::vector<float> out(kPoints / 2);
    const float scale = 1e6f / float(kPoints);
    for (auto _ : state) {
        sig::fftRealMagnitude(in.data(), kPoints, out.data(), scale);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(kPoints));
}
BENCHMARK(BM_RealFftMagnitude)->Unit(benchmark::kMillisecond);

// Same input, length and scale as BM_RealFftMagnitude, but through an intermediate packed buffer,
// so the two times compare the one-call and two-call routes. The layout given to the forward
// transform must be the one packMagnitude reads.
void BM_RealFftPackThenMagnitude(benchmark::State& state) {
    const std::vector<float> in = transient();
    std::vector<float> packed(kPoints), out(kPoints / 2);
    const float scale = 1e6f / float(kPoints);
    for (auto _ : state) {
        sig::fftRealForward(in.data(), packed.data(), kPoints, sig::RealLayout::Pack);
        sig::packMagnitude(packed.data(), kPoints, out.data(), scale);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_RealFftPackThenMagnitude)->Unit(benchmark::kMillisecond);

void BM_RealFftPerm(benchmark::State& state) {
    const std::vector<float> in = transient();
    std::vector<float> out(kPoints);
    for (auto _ : state) {
        sig::fftRealForward(in.data(), out.data(), kPoints, sig::RealLayout::Perm);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_RealFftPerm)->Unit(benchmark::kMillisecond);

void BM_RealInversePerm(benchmark::State& state) {
    std::vector<float> spec(kPoints), out(kPoints);
    // Done once, outside the timing. The temporary transient lives until this call returns, so its
    // pointer stays valid. The layout must match the one passed to the inverse below.
    sig::fftRealForward(transient().data(), spec.data(), kPoints, sig::RealLayout::Perm);
    for (auto _ : state) {
        sig::fftRealInverse(spec.data(), out.data(), kPoints, sig::RealLayout::Perm);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_RealInversePerm)->Unit(benchmark::kMillisecond);

void BM_ComplexFftCentredMagnitude(benchmark::State& state) {
    // The same 8,388,608 values read as 4,194,304 quadrature pairs, transformed in place.
    const std::vector<float> in = transient();
    std::vector<float> work(kPoints), out(kPoints / 2);
    for (auto _ : state) {
        state.PauseTiming();
        // The transform overwrites work, so each iteration needs the input again. The 32 MiB copy
        // is kept out of the timing, and as the sizes match it reuses work's storage.
        work = in;
        state.ResumeTiming();
        sig::fftComplexForward(work.data(), work.data(), kPoints / 2);
        // Lengths here count pairs, so the scale divides by 4,194,304, giving about 0.238 against
        // 0.119 in the real benchmarks.
        sig::centredMagnitude(work.data(), kPoints / 2, out.data(), 1e6f / float(kPoints / 2));
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_ComplexFftCentredMagnitude)->Unit(benchmark::kMillisecond);

// Accepts a plain function or a lambda callable with a float pointer and a length; whatever it
// returns is ignored. The window works in place on work.
template <typename Window> void runWindow(benchmark::State& state, Window window) {
    const std::vector<float> in = transient();
    std::vector<float> work(kPoints);
    for (auto _ : state) {
        state.PauseTiming();
        work = in; // a fresh transient each time, so repeated windows do not decay into denormals
        state.ResumeTiming();
        window(work.data(), kPoints);
        benchmark::DoNotOptimize(work.data());
    }
}

void BM_WinHann(benchmark::State& state) {
    runWindow(state, sig::winHann);
}
BENCHMARK(BM_WinHann)->Unit(benchmark::kMillisecond);

void BM_WinHamming(benchmark::State& state) {
    runWindow(state, sig::winHamming);
}
BENCHMARK(BM_WinHamming)->Unit(benchmark::kMillisecond);

void BM_WinKaiser(benchmark::State& state) {
    // The lambda fixes the third argument, since runWindow passes only the data and the length.
    runWindow(state, [](float* x, std::size_t n) { return sig::winKaiser(x, n, 6.0f); });
}
BENCHMARK(BM_WinKaiser)->Unit(benchmark::kMillisecond);

void BM_WinKaiserWide(benchmark::State& state) {
    // A small alpha keeps every coefficient above zero, so every point needs its Bessel value.
    runWindow(state, [](float* x, std::size_t n) { return sig::winKaiser(x, n, 1e-6f); });
}
BENCHMARK(BM_WinKaiserWide)->Unit(benchmark::kMillisecond);

} // namespace
