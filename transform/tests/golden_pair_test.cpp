// Golden pairs: a small transient file and the spectrum and peak list the program makes of it,
// checked in under tests/data/golden/. The test reads the transient with the DAT reader, runs
// the engines on it and compares with the stored results within single-precision rounding, so
// a change anywhere on the road (reader, window, zero fill, FFT, phasing, peak picking) shows.
//
// The files are made once with QV_WRITE_GOLDEN=1 (the test then writes them instead of
// comparing). Reviewed by hand when they were made: the transient holds the lines of kLines
// (frequency, amplitude) at 500 kHz bandwidth; each set's peak list has exactly one peak per
// line, each within one point (61 Hz) of the line's frequency, and the heights rank as the
// amplitudes do. expectPeaksAtTheLines checks the line positions again on every run.
#include "peaks/peak_picker.h"
#include "spectrum/dat_reader.h"
#include "spectrum/report_sink.h"
#include "spectrum/spectrum_options.h"
#include "spectrum/spectrum_record.h"
#include "transform/absorption_pipeline.h"
#include "transform/processing_chain.h"
#include "transform/transform_options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kPoints = 8192;
constexpr double kBandwidth = 500000.0; // Hz: the transient is sampled at twice this rate

struct Line {
    double frequency; // Hz
    double amplitude;
};
constexpr Line kLines[] = {
    {61000.0, 1.0}, {122500.0, 0.5}, {187000.0, 0.8}, {250000.0, 0.3}, {333000.0, 0.6}};

const std::filesystem::path kGolden = std::filesystem::path(QV_TEST_DATA) / "golden";

bool writing() {
    const char* v = std::getenv("QV_WRITE_GOLDEN");
    return v != nullptr && std::string(v) == "1";
}

// The transient: damped cosines starting at phase 0 plus a small deterministic noise.
std::vector<float> transientSamples() {
    std::vector<float> x(kPoints);
    std::uint32_t seed = 12345;
    for (std::size_t j = 0; j < kPoints; ++j) {
        const double t = static_cast<double>(j) / (2.0 * kBandwidth);
        double v = 0.0;
        for (const Line& line : kLines)
            v +=
                line.amplitude * std::cos(2.0 * std::numbers::pi * line.frequency * t) * std::exp(-t / 0.004);
        seed = seed * 1664525u + 1013904223u;
        v += 0.002 * (static_cast<double>(seed >> 8) / 16777216.0 - 0.5);
        x[j] = static_cast<float>(v);
    }
    return x;
}

// A version 4 DAT file of the transient. The absorption set's file also holds the stored
// phase parameters of a flat phase curve (constant 0, delay one sample, sweep rate so large
// that the quadratic term vanishes), as a record phased before carries them.
std::string datFile(bool phased) {
    std::string text = "Trevalon Data File v4.00\n";
    if (phased) {
        text += "Phase Parameters:\n"
                "Initial Frequency: 50000\n"
                "Final Frequency: 400000\n"
                "Optimized Sweep Rate: 1e12\n"
                "Optimized Delay: 2e-06\n"
                "Optimized Constant: 0\n\n";
    }
    text += "Data Parameters:\n"
            "Bandwidth: 500000\n"
            "Data Points: 8192\n"
            "Storage Type: float\n"
            "Data:\n";
    const std::vector<float> x = transientSamples();
    std::string block(x.size() * sizeof(float), '\0');
    std::memcpy(block.data(), x.data(), block.size());
    return text + block;
}

std::string readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Stored spectra are float32 little-endian (the build machines are little-endian).
std::string floatBytes(const SpectrumRecord& r) {
    std::string bytes(r.samples.size() * sizeof(float), '\0');
    std::memcpy(bytes.data(), r.samples.data(), bytes.size());
    return bytes;
}

std::vector<float> floatsOf(const std::string& bytes) {
    std::vector<float> v(bytes.size() / sizeof(float));
    std::memcpy(v.data(), bytes.data(), v.size() * sizeof(float));
    return v;
}

// One peak a line: position, frequency, m/z, abundance, S/N, width, relative abundance.
std::string peakListText(const SpectrumRecord& r) {
    std::ostringstream out;
    out.precision(9);
    for (std::int32_t i = 0; i < r.peakCount; ++i) {
        const PeakRecord& p = r.peaks[static_cast<std::size_t>(i)];
        out << p.position << ' ' << p.frequency << ' ' << p.mz << ' ' << p.abundance << ' ' << p.sn << ' '
            << p.fwhm << ' ' << p.relAbundance << '\n';
    }
    return out.str();
}

std::vector<std::vector<double>> rowsOf(const std::string& text) {
    std::vector<std::vector<double>> rows;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::vector<double> row;
        for (double v; fields >> v;)
            row.push_back(v);
        rows.push_back(row);
    }
    return rows;
}

// Reads the set's transient, written first in generator mode.
SpectrumRecord readTransient(const std::string& name, bool phased) {
    const std::filesystem::path path = kGolden / (name + ".dat");
    if (writing())
        writeBytes(path, datFile(phased));
    SpectrumRecord r;
    DataFileExtras extras;
    RecordingSink sink;
    EXPECT_EQ(readOrvexData(path.string(), r, ReaderSettings{}, extras, sink), 0);
    EXPECT_TRUE(sink.messages.empty());
    EXPECT_EQ(r.pointCount, static_cast<std::int32_t>(kPoints));
    return r;
}

// The peaks of the spectrum: m/z through a two-term law, every apex above 2% of the largest.
void pick(SpectrumRecord& r) {
    r.calA = 1.0e8;
    r.calB = 0.0;
    float top = 0.0f;
    for (const float v : r.samples)
        top = std::max(top, v);
    PeakPickOptions o;
    o.startMz = 100.0;
    o.endMz = 1.0e4;
    o.peakThreshold = 0.02 * top;
    o.noiseThreshold = 0.01 * top;
    pickPeaks(r, o);
}

// Compares (or, generating, writes) the spectrum and the peak list of a set.
void checkAgainstGolden(const std::string& name, const SpectrumRecord& r) {
    const std::filesystem::path spectrumPath = kGolden / (name + ".spectrum.f32");
    const std::filesystem::path peaksPath = kGolden / (name + ".peaks.txt");
    if (writing()) {
        writeBytes(spectrumPath, floatBytes(r));
        writeBytes(peaksPath, peakListText(r));
        return;
    }
    const std::vector<float> expected = floatsOf(readBytes(spectrumPath));
    ASSERT_EQ(expected.size(), r.samples.size()) << spectrumPath;
    float top = 0.0f;
    for (const float v : expected)
        top = std::max(top, std::fabs(v));
    // Single-precision rounding: a few ulps of each value, or of the largest value for values
    // near zero (the sums behind them cancel).
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const float tolerance =
            4.0f * std::numeric_limits<float>::epsilon() * std::max(std::fabs(expected[i]), top * 1e-3f);
        ASSERT_NEAR(r.samples[i], expected[i], tolerance) << name << " point " << i;
    }
    const auto want = rowsOf(readBytes(peaksPath));
    const auto got = rowsOf(peakListText(r));
    ASSERT_EQ(got.size(), want.size()) << name;
    for (std::size_t i = 0; i < want.size(); ++i) {
        ASSERT_EQ(got[i].size(), want[i].size());
        for (std::size_t k = 0; k < want[i].size(); ++k)
            EXPECT_NEAR(got[i][k], want[i][k], 1e-6 * std::max(1.0, std::fabs(want[i][k])))
                << name << " peak " << i << " column " << k;
    }
}

// Each line of the transient is one peak of the list, within a point of its frequency, and the
// stronger of two lines gives the higher peak.
void expectPeaksAtTheLines(const SpectrumRecord& r) {
    ASSERT_EQ(r.peakCount, static_cast<std::int32_t>(std::size(kLines)));
    const double hzPerPoint = r.bandwidth / r.pointCount;
    std::vector<double> height;
    for (const Line& line : kLines) {
        double found = -1.0;
        for (std::int32_t i = 0; i < r.peakCount; ++i) {
            const PeakRecord& p = r.peaks[static_cast<std::size_t>(i)];
            if (std::fabs(p.frequency - line.frequency) <= hzPerPoint)
                found = p.abundance;
        }
        EXPECT_GT(found, 0.0) << line.frequency;
        height.push_back(found);
    }
    for (std::size_t a = 0; a < height.size(); ++a) {
        for (std::size_t b = 0; b < height.size(); ++b) {
            if (kLines[a].amplitude > kLines[b].amplitude) {
                EXPECT_GT(height[a], height[b]) << kLines[a].frequency << " " << kLines[b].frequency;
            }
        }
    }
}

TEST(GoldenPair, MagnitudeSpectrumAndPeaks) {
    SpectrumRecord r = readTransient("magnitude", false);
    ProcessingOptions o; // Hanning window, one zero fill, FFT magnitude
    o.timeFft = false;
    RecordingSink sink;
    processTransient(r, o, sink);
    EXPECT_TRUE(sink.messages.empty());
    ASSERT_EQ(r.domain, kDomainFrequency);
    pick(r);
    expectPeaksAtTheLines(r);
    checkAgainstGolden("magnitude", r);
}

TEST(GoldenPair, AbsorptionSpectrumAndPeaks) {
    SpectrumRecord r = readTransient("absorption", true);
    ASSERT_EQ(r.hasPhaseParameters, 1);
    PipelineOptions o; // the phasing panel's defaults: half window, one zero fill
    // The transient carries no experiment script, so the half window has no excitation.
    preparePipelineTransients(r, nullptr, o, HalfWindowExcitation{});
    PhaseParameters params;
    ASSERT_TRUE(phaseParametersFromRecord(r, o, params));
    ASSERT_EQ(params.kind, PhaseRunKind::StoredPhase);
    phasedTransformPair(r, nullptr, 0, false, false);
    PhaseSearchWorkspace workspace;
    const AbsorptionOutcome out = phaseAbsorption(r, nullptr, params, o, 2, workspace);
    ASSERT_TRUE(out.formed);
    pick(r);
    expectPeaksAtTheLines(r);
    checkAgainstGolden("absorption", r);
}

} // namespace
