// Speed of the phase optimiser's window search over the fixed window of 1,500,000 points
// (300000 .. 1800000): one step (absorption and dispersion of one constant with the phase order,
// and its score), and Apply's roll correction over the same window.
#include "transform/baseline_roll.h"
#include "transform/phase_constant_search.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

namespace {

// Times one scoring step of the constant search and one roll correction, each on synthetic data
// built before its loop. The search step reads a noisy spectrum with a known quadratic phase and
// reuses the same two output buffers; the correction gets a new copy of its trace each time.
constexpr int kWindow = 1500000;

struct Window {
    std::vector<double> re, im, theta, absorption, dispersion;
    Window() : re(kWindow), im(kWindow), theta(kWindow), absorption(kWindow), dispersion(kWindow) {
        // The fixed seed gives the same noise in every run.
        std::mt19937 rng(7);
        std::normal_distribution<double> noise(0.0, 1.0);
        for (int i = 0; i < kWindow; ++i) {
            const auto k = static_cast<std::size_t>(i);
            const double phase = 1.0e-11 * i * static_cast<double>(i) + 0.3;
            // A line stands on every 997th point, 1,505 in the window; the rest is noise alone.
            const double height = i % 997 == 0 ? 1000.0 : 0.0;
            re[k] = height * std::cos(phase) + noise(rng);
            im[k] = -height * std::sin(phase) + noise(rng);
            // Theta cancels the quadratic part of the phase, about 22.5 rad at the window's end,
            // and leaves the constant 0.3.
            theta[k] = -1.0e-11 * i * static_cast<double>(i);
        }
    }
};

void BM_WindowSearchStep(benchmark::State& state) {
    Window w;
    double c = 0.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(scorePhaseConstant(w.re.data(), w.im.data(), w.theta.data(), kWindow, c,
                                                    50.0, w.absorption.data(), w.dispersion.data()));
        // Each pass scores a different constant.
        c += 0.01;
    }
    state.SetItemsProcessed(state.iterations() * kWindow);
}
BENCHMARK(BM_WindowSearchStep)->Unit(benchmark::kMillisecond);

void BM_ApplyRollCorrection(benchmark::State& state) {
    const int count = 2097152;
    std::vector<float> trace(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        trace[static_cast<std::size_t>(i)] = static_cast<float>(0.02 * std::sin(i * 0.9) + 1.0e-7 * i);
    // Both ends count: 300000 to 1799999 is 1,500,000 points, inside the longer trace.
    const auto options = phaseConstantSearchRollOptions(0.25, 300000, 1800000 - 1, count);
    for (auto _ : state) {
        state.PauseTiming();
        // The correction works in place, so each pass needs the uncorrected trace again; the copy
        // is untimed.
        std::vector<float> x = trace;
        state.ResumeTiming();
        correctBaselineRoll(x.data(), count, *options);
        benchmark::DoNotOptimize(x.data());
    }
}
BENCHMARK(BM_ApplyRollCorrection)->Unit(benchmark::kMillisecond);

} // namespace
