#include "batch/batch_autocal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "batch/batch_peaks.h"
#include "peaks/tests/peaks_test_support.h"
#include "spectrum/calibration_law.h"

namespace {

// numpy's least squares of m f against 1/f over the rows of the 2 ppm test.
constexpr double kOracleA = 47536806.700854056;
constexpr double kOracleB = -3381806295.269847;
constexpr double kOracleRms = 1.350167073;

class CollectSink : public ReportSink {
public:
    void message(std::string_view title, std::string_view text) override {
        messages.emplace_back(std::string(title) + "|" + std::string(text));
    }
    std::vector<std::string> messages;
};

// A spectrum whose lines lie at the given m/z under the true terms, with noise, read under a
// calibration 2 ppm off (A scaled by 1 + 2e-6, so every m/z reads 2 ppm high).
SpectrumRecord offsetSpectrum(const std::vector<double>& mz, double trueA, double trueB) {
    std::vector<peaks_test::Line> lines;
    for (double m : mz)
        lines.push_back({m, 6.0, 400.0});
    SpectrumRecord r = peaks_test::syntheticSpectrum(262144, 10.0, 1.0, lines, 5);
    r.calA = trueA * (1.0 + 2e-6);
    r.calB = trueB;
    return r;
}

BatchAutoCalInput inputFor(const SpectrumRecord& r, const std::vector<double>& masses, double limitPpm) {
    BatchPickOptions o;
    o.searchStart = 300.0;
    o.searchEnd = 1500.0;
    o.peakThreshold = 60.0;
    o.noiseThreshold = 20.0;
    o.minWidth = 3.0;
    CollectSink sink;
    const BatchPickResult picked = batchPickPeaks(r, o, sink);
    BatchAutoCalInput in;
    // The peak list holds the last peak first.
    for (auto it = picked.peaks.rbegin(); it != picked.peaks.rend(); ++it) {
        in.apexPositions.push_back(it->position);
        in.frequencies.push_back(it->listFrequency);
    }
    in.masses = masses;
    in.limit = limitPpm;
    in.units = 1;
    return in;
}

TEST(BatchAutoCal, TwoPpmOffsetIsTakenOutByTheFit) {
    const std::vector<double> mz = {400.1, 523.7, 650.25, 777.3, 901.9, 1033.4, 1250.05};
    SpectrumRecord r = offsetSpectrum(mz, kDefaultCalA, kDefaultCalB);
    const BatchAutoCalInput in = inputFor(r, mz, 5.0);
    CollectSink sink;
    const BatchAutoCalResult cal = batchAutoCalibrate(r, in, sink);
    ASSERT_EQ(cal.status, BatchAutoCalStatus::Calibrated);
    ASSERT_EQ(cal.rows.size(), mz.size());
    EXPECT_TRUE(sink.messages.empty());
    if (std::getenv("QV_DUMP_AUTOCAL_ROWS") != nullptr)
        for (const CalibrationRow& row : cal.rows)
            std::fprintf(stderr, "%.17g %.17g\n", row.frequency, row.theoretical);
    // Before the fit the rows read about 2 ppm high on average; after it, the mean error is
    // near 0 and the spread is that of the vertex estimates alone.
    double before = 0.0, after = 0.0;
    for (const CalibrationRow& row : cal.rows) {
        before += ppmError(twoTermMass(r, row.frequency), row.theoretical);
        after += row.errorPpm;
    }
    EXPECT_NEAR(before / 7.0, 2.0, 0.5);
    EXPECT_NEAR(after / 7.0, 0.0, 0.3);
    // The terms and RMS of numpy's least squares over the same rows
    // (batch/tests/data/autocal_fit_oracle.py).
    EXPECT_NEAR(cal.a, kOracleA, 1e-6 * std::fabs(kOracleA));
    EXPECT_NEAR(cal.b, kOracleB, 1e-6 * std::fabs(kOracleB));
    EXPECT_NEAR(cal.rms, kOracleRms, 1e-6);
    // The record keeps its own calibration; the engine only reports.
    EXPECT_EQ(r.calA, kDefaultCalA * (1.0 + 2e-6));
}

TEST(BatchAutoCal, OnePpmToleranceAroundTheVertexMz) {
    SpectrumRecord r = offsetSpectrum({500.0, 700.0}, kDefaultCalA, kDefaultCalB);
    BatchAutoCalInput in = inputFor(r, {}, 1.0);
    ASSERT_EQ(in.apexPositions.size(), 2u);
    double v500 = 0.0, v700 = 0.0;
    ASSERT_TRUE(batchVertexMz(r, in.apexPositions[1], v500));
    ASSERT_TRUE(batchVertexMz(r, in.apexPositions[0], v700));
    CollectSink sink;
    // A peak 0.8 ppm above the reference matches, one 1.2 ppm above does not.
    in.masses = {v500 / (1.0 + 0.8e-6), v700};
    EXPECT_EQ(batchAutoCalibrate(r, in, sink).checked, (std::vector<int>{0, 1}));
    in.masses = {v500 / (1.0 + 1.2e-6), v700};
    const BatchAutoCalResult cal = batchAutoCalibrate(r, in, sink);
    EXPECT_EQ(cal.checked, (std::vector<int>{0}));
    // One match is too few: nothing fitted, nothing told by the engine.
    EXPECT_EQ(cal.status, BatchAutoCalStatus::TooFewPeaks);
    EXPECT_TRUE(sink.messages.empty());
}

TEST(BatchAutoCal, VertexOfAParabolaThatDoesNotOpenDownwardIsNoCandidate) {
    SpectrumRecord r = peaks_test::smallSpectrum({1.0f, 2.0f, 5.0f, 2.0f, 1.0f, 3.0f, 1.0f, 4.0f});
    double mz = 0.0;
    EXPECT_TRUE(batchVertexMz(r, 2.0, mz));
    EXPECT_DOUBLE_EQ(mz, SPt_tomass(2.0, r));
    EXPECT_FALSE(batchVertexMz(r, 4.0, mz)); // 2, 1, 3: opens upward
    EXPECT_FALSE(batchVertexMz(r, 0.0, mz)); // no left neighbour
    EXPECT_FALSE(batchVertexMz(r, 7.0, mz)); // no right neighbour
}

TEST(BatchAutoCal, SummaryTexts) {
    EXPECT_EQ(batchSummaryKey("/d/x.y/run_3.dat"), "/d/x.y/run_3_dat");
    EXPECT_EQ(batchSummaryKey("/d/x.y/run"), "/d/x.y/run");
    EXPECT_EQ(batchSummaryLine("k", 12.5), "k, 12.500000\n");
    EXPECT_EQ(batchMassAccuracyText("/d/a_dat", {"500.000100", "600.000000", "700.100000"}, {0.2, -0.1, 0.0}),
              "/d/a_dat, m/z, Error (ppm)\n, 500.000100, 0.200000\n, 600.000000, -0.100000\n"
              ", 700.100000, 0.000000\n");
}

TEST(BatchAutoCal, FieldOfTheDefaultTerm) {
    EXPECT_NEAR(kDefaultCalA * kTeslaPerCalA, 3.095649089, 5e-10);
}

} // namespace
