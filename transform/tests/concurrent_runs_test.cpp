// Two runs of the processing road at the same time in one process: each thread reads the same
// transient file into records of its own, makes the magnitude spectrum and searches its peaks,
// and phases a copy to absorption mode with a phase-search workspace of its own. Neither may
// see the other: both give, bit for bit, what one run alone gives.
#include "transform/absorption_pipeline.h"
#include "transform/phase_search.h"
#include "transform/processing_chain.h"

#include "peaks/threshold_search.h"

#include "spectrum/calibration_law.h"
#include "spectrum/dat_reader.h"
#include "spectrum/spectrum_options.h"
#include "spectrum/tests/data_file_fixture.h"

#include "platform/os/trace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kSamples = std::size_t{1} << 15;
constexpr double kBandwidth = 1.0e6;

// A version 4 transient of a few damped tones inside a 100 kHz .. 400 kHz chirp, calibrated.
std::string writeTransient(const fixture::ScratchFolder& folder) {
    std::vector<float> x(kSamples);
    for (std::size_t i = 0; i < kSamples; ++i) {
        const double t = static_cast<double>(i) / (2.0 * kBandwidth);
        const double decay = std::exp(-t / 0.01);
        x[i] = static_cast<float>(decay * (std::sin(2.0 * std::numbers::pi * 150000.0 * t + 0.3) +
                                           0.6 * std::sin(2.0 * std::numbers::pi * 231000.0 * t + 1.1) +
                                           0.3 * std::sin(2.0 * std::numbers::pi * 347500.0 * t - 0.7)) +
                                  0.01);
    }
    const std::vector<std::string> header = {
        "Data Points: " + std::to_string(kSamples),
        "Bandwidth: 1000000",
        "Calibration Type: 3",
        "Source Coeff0: 107374182.25",
        "Source Coeff1: -3379711463.5",
        "lowfreq: 100000",
        "highfreq: 400000",
        "sweeprate: 150",
    };
    const std::string path = folder / "transient.dat";
    fixture::writeBytes(
        path, fixture::datFile("Trevalon Data File v4.00", header, fixture::bytesOf(x), "Data:", "\r\n"));
    return path;
}

// What one run gives.
struct RunResult {
    int readStatus = -1;
    std::vector<float> magnitude;
    std::vector<double> peakMz;
    std::vector<double> peakHeight;
    std::vector<float> absorption;
    std::vector<float> dispersion;
    int degrees = 0;
    double score = 0.0;
    double negScore = 0.0;
};

std::vector<float> valuesOf(const SpectrumRecord& r) {
    return std::vector<float>(r.samples.begin(), r.samples.end());
}

RunResult runRoad(const std::string& path) {
    // The trace lines of the phasing are not what this test looks at.
    const os::TraceSilence quiet;
    SilentSink sink;
    RunResult out;
    SpectrumRecord transient;
    Set_Default_Parameters(transient);
    DataFileExtras extras;
    out.readStatus = readOrvexData(path, transient, ReaderSettings{}, extras, sink);
    if (out.readStatus != 0)
        return out;

    // The processing chain (FFT magnitude) and the threshold peak search.
    SpectrumRecord spectrum = transient;
    spectrum.samples = transient.samples.clone();
    processTransient(spectrum, ProcessingOptions{}, sink);
    out.magnitude = valuesOf(spectrum);
    ThresholdSearchOptions search;
    search.startMz = SPt_tomass(20.0, spectrum);
    search.endMz = SPt_tomass(static_cast<double>(spectrum.pointCount - 20), spectrum);
    for (const ThresholdPeak& peak : searchPeaksByThresholds(spectrum, search, sink).peaks) {
        out.peakMz.push_back(peak.mz);
        out.peakHeight.push_back(peak.height);
    }

    // The absorption mode, with a companion that receives the dispersion.
    SpectrumRecord data = transient;
    data.samples = transient.samples.clone();
    SpectrumRecord companion = transient;
    companion.samples = transient.samples.clone();
    const PipelineOptions options;
    preparePipelineTransients(data, nullptr, options, HalfWindowExcitation{});
    phasedTransformPair(data, &companion, 0, false, false);
    PhaseParameters params;
    params.initialFrequency = transient.initialFrequency;
    params.finalFrequency = transient.finalFrequency;
    params.sweepRate = transient.sweepRate;
    params.delay = 0.0021;
    params.exciteTime = 0.002;
    PhaseSearchWorkspace workspace;
    const AbsorptionOutcome phased = phaseAbsorption(data, &companion, params, options, 4, workspace);
    out.absorption = valuesOf(data);
    out.dispersion = valuesOf(companion);
    out.degrees = phased.degrees;
    out.score = phased.score;
    out.negScore = phased.negScore;
    return out;
}

// Bit for bit, so that -0.0 against 0.0 or a changed rounding counts as a difference.
template <class T> bool sameBits(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

bool sameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

void expectSameRun(const RunResult& run, const RunResult& alone) {
    EXPECT_EQ(run.readStatus, 0);
    EXPECT_TRUE(sameBits(run.magnitude, alone.magnitude));
    EXPECT_TRUE(sameBits(run.peakMz, alone.peakMz));
    EXPECT_TRUE(sameBits(run.peakHeight, alone.peakHeight));
    EXPECT_TRUE(sameBits(run.absorption, alone.absorption));
    EXPECT_TRUE(sameBits(run.dispersion, alone.dispersion));
    EXPECT_EQ(run.degrees, alone.degrees);
    EXPECT_TRUE(sameBits(run.score, alone.score));
    EXPECT_TRUE(sameBits(run.negScore, alone.negScore));
}

TEST(ConcurrentRuns, TwoThreadsGiveWhatOneRunAloneGives) {
    const fixture::ScratchFolder folder;
    const std::string path = writeTransient(folder);

    const RunResult alone = runRoad(path);
    ASSERT_EQ(alone.readStatus, 0);
    ASSERT_EQ(alone.magnitude.size(), kSamples);
    ASSERT_FALSE(alone.peakMz.empty());
    ASSERT_GT(alone.score, 0.0);

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        RunResult first;
        RunResult second;
        std::thread a([&] { first = runRoad(path); });
        std::thread b([&] { second = runRoad(path); });
        a.join();
        b.join();
        expectSameRun(first, alone);
        expectSameRun(second, alone);
    }
}

} // namespace
