// The automatic deisotoping walk on synthetic spectra drawn from the shipped averagine table:
// clusters at charges 1 to 4 are found at their monoisotopic m/z, subtracted and listed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "deconv/averagine.h"
#include "deconv/tests/cluster_record.h"
#include "deconv/tests/model_pattern.h"
#include "deconv/thrash.h"
#include "platform/threads/parallel_ranges.h"
#include "spectrum/calibration_law.h"

using cluster_test::clusterPeaks;
using cluster_test::clusterRecord;
using cluster_test::modelPattern;
using cluster_test::Peak;
using cluster_test::shippedTable;

namespace {

// A cluster to draw: its monoisotopic m/z and its charge. The height is not kept here, since
// spectrumOf gives one tallest-peak height to all the clusters of a spectrum.
struct Cluster {
    double mono;
    int z;
};

// Gathers the peaks of all clusters before the one call of clusterRecord, so that they lie in the
// same record over the same noise. An empty list drawn by clusterRecord directly gives noise
// alone.
SpectrumRecord spectrumOf(const std::vector<Cluster>& clusters, double top = 1000.0) {
    std::vector<Peak> peaks;
    for (const Cluster& c : clusters) {
        const auto p = clusterPeaks(c.mono, c.z, modelPattern(c.mono, c.z), top);
        peaks.insert(peaks.end(), p.begin(), p.end());
    }
    return clusterRecord(peaks);
}

// Sets just the end of the walk; the start and the thresholds keep their defaults. The window that
// starts exactly at last is still examined, because runThrash goes on while m <= lastWindow.
ThrashOptions walkTo(double last) {
    ThrashOptions o;
    o.lastWindow = last;
    return o;
}

// One cluster per charge, at least 78 m/z apart, so that no pattern overlaps another and each can
// be looked up by its m/z alone.
const std::vector<Cluster> kFour = {{620.31, 1}, {745.40, 2}, {833.47, 3}, {912.12, 4}};

} // namespace

TEST(Thrash, ClustersOfChargesOneToFourAreFoundSubtractedAndListed) {
    const SpectrumRecord record = spectrumOf(kFour);
    RecordingSink sink;
    const ThrashRunResult run = runThrash(record, shippedTable(), IsotopeModelOptions{}, walkTo(1000.0),
                                          nullptr, AssignmentOptions{}, sink);
    EXPECT_FALSE(run.stopped);
    EXPECT_FALSE(run.limitReached);
    for (const Cluster& c : kFour) {
        // Isotopes of a 4+ cluster lie about 0.25 m/z apart, so a tolerance of 0.02 cannot accept
        // a pattern placed one isotope off.
        const auto hit = std::find_if(run.rows.begin(), run.rows.end(), [&](const ThrashRow& r) {
            return std::fabs(r.result.monoMz - c.mono) < 0.02;
        });
        ASSERT_NE(hit, run.rows.end()) << c.mono;
        EXPECT_EQ(hit->result.charge, c.z) << c.mono;
        EXPECT_GT(hit->result.reliability, kThrashMinReliability);
        // The mass is recomputed from the reported m/z, not the drawn one, which allows the tight
        // bound. For a 2+ cluster at 745.40 it is 1490.80 - 2.01454 = 1488.78546.
        EXPECT_NEAR(hit->monoMass, c.z * hit->result.monoMz - c.z * 1.00727, 1e-9);
        // Without a loaded sequence the result's own assignment stays empty, while the report text
        // says N/A. The cell is that text from its 13th character on, past "Assignment: ".
        EXPECT_EQ(hit->result.assignment, "");
        EXPECT_EQ(hit->texts.assignment, "Assignment: N/A");
        EXPECT_EQ(hit->assignmentCell, "N/A");
        EXPECT_EQ(hit->theoreticalCell, "N/A");
        EXPECT_GT(hit->result.patternSize, 0);
        EXPECT_GT(hit->result.pattern[0].first, 0.0);
        // The residual at the cluster's most abundant peak is down near the noise.
        const double peakMz = c.mono + 0.0;
        const long long p = std::llround(One_mass_topt(peakMz, record));
        float top = 0.0f;
        for (long long q = p - 3; q <= p + 3; ++q)
            top = std::max(top, run.residualRecord.thrashResidual[static_cast<std::size_t>(q)]);
        // The clusters are drawn with a tallest peak of 1000, so this bound asks for a clear drop,
        // not for a residual at the noise level.
        EXPECT_LT(top, 300.0f) << c.mono;
    }
    // Rows and clusters agree in number because ReportThrashPeak adds one row per assignment, and
    // without a sequence it makes a single N/A entry. A sequence with several matches would give
    // more rows than clusters, sharing a cluster number.
    EXPECT_EQ(run.rows.size(), static_cast<std::size_t>(run.clusters));
    for (std::size_t i = 0; i < run.rows.size(); ++i)
        EXPECT_EQ(run.rows[i].clusterNumber, static_cast<int>(i) + 1);
    EXPECT_EQ(run.residualRecord.thrashRunning, 0);
    EXPECT_GT(sink.progressReports, 0);
}

TEST(Thrash, TheClusterLimitEndsTheWalk) {
    const SpectrumRecord record = spectrumOf(kFour);
    ThrashOptions o = walkTo(1000.0);
    // The limit is tested before each window, so the walk breaks off at the window after the
    // second report and the two clusters at higher m/z are never reached.
    o.maxClusters = 2;
    RecordingSink sink;
    const ThrashRunResult run =
        runThrash(record, shippedTable(), IsotopeModelOptions{}, o, nullptr, AssignmentOptions{}, sink);
    EXPECT_TRUE(run.limitReached);
    EXPECT_EQ(run.clusters, 2);
}

TEST(Thrash, AStopRequestEndsTheWalk) {
    const SpectrumRecord record = spectrumOf(kFour);
    RecordingSink sink;
    // The walk asks for a stop at every 64th window, not at its start, so up to 63 windows are
    // examined first. The count of 0 below therefore also relies on those windows lying below the
    // first cluster at 620.31.
    sink.stopRequested = true;
    const ThrashRunResult run = runThrash(record, shippedTable(), IsotopeModelOptions{}, walkTo(1000.0),
                                          nullptr, AssignmentOptions{}, sink);
    EXPECT_TRUE(run.stopped);
    EXPECT_EQ(run.clusters, 0);
}

TEST(Thrash, AnEmptyTableOrAFlatSpectrumReportsNothing) {
    const SpectrumRecord record = spectrumOf(kFour);
    RecordingSink sink;
    const AveragineTable empty{};
    EXPECT_EQ(
        runThrash(record, empty, IsotopeModelOptions{}, walkTo(700.0), nullptr, AssignmentOptions{}, sink)
            .clusters,
        0);
    const SpectrumRecord flat = clusterRecord({});
    EXPECT_EQ(runThrash(flat, shippedTable(), IsotopeModelOptions{}, walkTo(1000.0), nullptr,
                        AssignmentOptions{}, sink)
                  .clusters,
              0);
}

TEST(Thrash, ALoadedSequenceAssignsTheMolecularIon) {
    FragmentTables t;
    ASSERT_TRUE(seqOK("PEPTIDE", 0.0, kCtermAcid, t));
    // The 1+ ion of the intact peptide: the walk takes the same proton mass off again and so
    // arrives at parentMass. It lies near m/z 800, inside the walk to 900.
    const double mono = t.parentMass + 1.00727;
    const SpectrumRecord record = spectrumOf({{mono, 1}});
    AssignmentOptions a;
    a.tolerance = 0.05;
    RecordingSink sink;
    const ThrashRunResult run =
        runThrash(record, shippedTable(), IsotopeModelOptions{}, walkTo(900.0), &t, a, sink);
    const auto hit = std::find_if(run.rows.begin(), run.rows.end(), [&](const ThrashRow& r) {
        return std::fabs(r.result.monoMz - mono) < 0.02;
    });
    ASSERT_NE(hit, run.rows.end());
    // The exact text also shows that there was a single match: with several, each text would end
    // in " *".
    EXPECT_EQ(hit->result.assignment, "Assignment: Mol. Ion ");
    EXPECT_EQ(hit->assignmentCell, "Mol. Ion ");
    EXPECT_NEAR(hit->result.theoreticalMass, t.parentMass, 1e-9);
    // The number depends on the fit, so just the unit is compared. It appears where an error was
    // computed, as the other outcome is N/A.
    EXPECT_EQ(hit->massErrorCell.substr(hit->massErrorCell.size() - 4), " ppm");
}

// One window examined on its own, as the walk examines it: below the minimum S/N nothing
// happens; at the cluster's tallest point the cluster is reported with its charge and
// monoisotopic m/z, and the window start steps back 3 m/z.
TEST(ThrashPeakFind, ExaminesOneWindowAndMovesItsStart) {
    SpectrumRecord record = spectrumOf({{745.40, 2}});
    const std::size_t count = static_cast<std::size_t>(record.pointCount);
    // ThrashPeakFind reads and subtracts from the residual, which runThrash normally fills before
    // the first window; here the test must do it. The pointer r taken below stays good as long as
    // this array is not replaced.
    record.thrashResidual = sig::FloatArray::copyOf(record.samples.data(), count);
    const ThrashOptions options;
    // The walk refers to the record instead of copying it, so the record must outlive it and shows
    // the subtraction afterwards.
    ThrashWalk walk(record, shippedTable(), IsotopeModelOptions{}, options, nullptr, AssignmentOptions{});
    const float* r = record.thrashResidual.data();
    const long long top = std::max_element(r, r + count) - r;
    // The window start is put on a whole m/z at or below the tallest point: the tallest peaks lie
    // at 745.40 and 745.90, so m is 745.
    const double m = std::floor(One_pt_tomass(static_cast<double>(top), record));
    bool recomputed = false;
    // The noise goes into the walk's own estimate, because ThrashPeakFind uses that and does not
    // compute one. It has to come before the first call.
    CalculateThrashNoise(m, record, true, walk.noise(), recomputed);
    ASSERT_TRUE(recomputed);
    // Points run against m/z: the window's lower m/z has the higher index, so m gives high and m +
    // 1 gives low.
    const long long high = std::llround(One_mass_topt(m, record));
    const long long low = std::llround(One_mass_topt(m + 1.0, record));
    const double height = r[top];
    // The same ratio runThrash forms: a height of 1000 over level 2 and width 3 would give 998 /
    // 6, about 166.
    const double sn = (height - walk.noise().level) / (2.0 * walk.noise().width);
    ASSERT_GE(sn, options.minSignalToNoise);

    int clusters = 0;
    std::vector<ThrashRow> rows;
    double start = m;
    // This call must come first, while the residual is untouched; it returns at the S/N test, so
    // the second call starts from the same state.
    ThrashPeakFind(options.minSignalToNoise - 0.5, top, start, height, clusters, high, low, walk, rows);
    EXPECT_EQ(start, m);
    EXPECT_EQ(clusters, 0);
    EXPECT_TRUE(rows.empty());

    ThrashPeakFind(sn, top, start, height, clusters, high, low, walk, rows);
    EXPECT_EQ(clusters, 1);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].result.charge, 2);
    EXPECT_NEAR(rows[0].result.monoMz, 745.40, 0.02);
    EXPECT_EQ(rows[0].assignmentCell, "N/A");
    // From 745 the start goes back to 742, so that clusters uncovered by the subtraction are met
    // again. The step back is limited by firstWindow.
    EXPECT_EQ(start, m - 3.0);
    EXPECT_LT(record.thrashResidual[static_cast<std::size_t>(top)], height) << "the cluster is subtracted";
}

TEST(Thrash, ClustersAtTheDataEdgesReadNothingOutside) {
    // Peaks at the last points of the record (m/z 500) and a walk starting below the data.
    const SpectrumRecord record = spectrumOf({{500.001, 1}});
    RecordingSink sink;
    const ThrashRunResult run = runThrash(record, shippedTable(), IsotopeModelOptions{}, walkTo(520.0),
                                          nullptr, AssignmentOptions{}, sink);
    EXPECT_FALSE(run.stopped);
    SpectrumRecord copy = record;
    copy.thrashResidual = sig::FloatArray::copyOf(record.samples.data(), record.samples.size());
    // The first peak falls at the record's last points and the two huge m/z convert towards its
    // first ones. With level 2 and width 1 the heights give ratios of 499 and 249, far above the
    // threshold of 1.5, so the S/N test turns none of them away.
    const std::vector<std::pair<double, double>> pattern = {{500.0, 1000.0}, {2.0e8, 1000.0}, {1.0e9, 500.0}};
    SubtractMatchedPeaks(copy, 500.0, 1, pattern, shippedTable(), IsotopeModelOptions{}, 2.0, 3.0, 1.0);
    // Nothing is compared here: getting this far without a fault is the result.
    SUCCEED();
}

TEST(Thrash, ACalibrationThatGivesNoMzReportsNothingAndReadsNothingOutside) {
    // A second calibration term that is not a number: every point's m/z is not a number while
    // an m/z still converts to a point (that of twice the m/z without the term), so the windows
    // of m/z 300 to 480 find the four clusters and the fits start on positions that are no
    // numbers, for the averagine and the binomial models.
    SpectrumRecord record = spectrumOf(kFour);
    record.calB = std::nan("");
    // The two models take different paths: 0 screens the charges before fitting them, while 1
    // skips the screen and fits each charge of the scan.
    for (int model : {0, 1}) {
        IsotopeModelOptions iso;
        iso.moleculeType = model;
        // At half their m/z the four clusters appear from about 310.2 to 456.1, inside this range.
        ThrashOptions options = walkTo(480.0);
        options.firstWindow = 300.0;
        options.highestCharge = 40;
        RecordingSink sink;
        const ThrashRunResult run =
            runThrash(record, shippedTable(), iso, options, nullptr, AssignmentOptions{}, sink);
        EXPECT_EQ(run.clusters, 0) << model;
        EXPECT_TRUE(run.rows.empty()) << model;
    }
}

TEST(ThrashNoise, IsRecomputedEveryTwentyMzAndFindsTheNoiseBand) {
    const SpectrumRecord record = clusterRecord({});
    ThrashNoise noise;
    bool recomputed = false;
    CalculateThrashNoise(600.0, record, false, noise, recomputed);
    EXPECT_TRUE(recomputed);
    EXPECT_EQ(noise.nextMz, 620.0);
    // Uniform noise in [0, 4): the level lies inside the band and the width is positive.
    EXPECT_GT(noise.level, 0.0);
    EXPECT_LT(noise.level, 4.0);
    EXPECT_GT(noise.width, 0.0);
    const ThrashNoise kept = noise;
    // 619.9 lies below nextMz, so the call returns at once and leaves the estimate as it was.
    CalculateThrashNoise(619.9, record, false, noise, recomputed);
    EXPECT_FALSE(recomputed);
    EXPECT_EQ(noise.level, kept.level);
    // The estimate holds for m < nextMz, so 620.0 itself already calls for a new one.
    CalculateThrashNoise(620.0, record, false, noise, recomputed);
    EXPECT_TRUE(recomputed);
}

// Without samples in the range (beyond the data) or with samples all 0 the histogram is empty:
// level and width 0, and the estimate still moves on by 20 m/z.
TEST(ThrashNoise, IsZeroWhereTheRangeHoldsNoSampleOrOnlyZeros) {
    SpectrumRecord zeros = clusterRecord({});
    std::fill(zeros.samples.begin(), zeros.samples.end(), 0.0f);
    const struct {
        const char* what;
        const SpectrumRecord record;
        double mz;
    } cases[] = {{"beyond the data", clusterRecord({}), 100.0}, {"zeros", zeros, 600.0}};
    for (const auto& c : cases) {
        ThrashNoise noise;
        bool recomputed = false;
        CalculateThrashNoise(c.mz, c.record, false, noise, recomputed);
        EXPECT_TRUE(recomputed) << c.what;
        EXPECT_EQ(noise.level, 0.0) << c.what;
        EXPECT_EQ(noise.width, 0.0) << c.what;
        EXPECT_EQ(noise.nextMz, c.mz + 20.0) << c.what;
    }
}

TEST(ThrashHelpers, SmoothProfileAndReliabilityText) {
    std::vector<double> d = {1, 2, 3, 4, 5, 6, 7, 8};
    smooth(d.data(), 8, 3);
    // half = 1; entries 1 .. 4 become the means of three.
    const std::vector<double> want = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(d, want);
    std::vector<double> e = {0, 3, 0, 3, 0, 3, 0, 3};
    smooth(e.data(), 8, 3);
    EXPECT_DOUBLE_EQ(e[1], 1.0);
    // (3 + 0 + 3) / 3 = 2 holds because the sums read the unsmoothed values; smoothing in place
    // would feed earlier means into this one.
    EXPECT_DOUBLE_EQ(e[4], 2.0);
    EXPECT_DOUBLE_EQ(e[5], 3.0); // i = 5 is not below n - width
    std::vector<float> f = {1.0f, 5.0f, 2.9f, 3.0f};
    // The level is 1.5 x 2 = 3 and the test is strict: 2.9 is cleared and 3.0 stays.
    ProfileThrashData(1.5f, 2.0f, f.data(), 4);
    EXPECT_EQ(f, (std::vector<float>{0.0f, 5.0f, 0.0f, 3.0f}));
    EXPECT_EQ(reliabilityValueText(99.5), "RL value: 99%+");
    EXPECT_EQ(reliabilityValueText(95.0), "RL value: 95.000000%");
}

TEST(ThrashScans, EachScanIsWalkedAsAloneAndTheResultsKeepScanOrder) {
    const std::vector<SpectrumRecord> scans = {spectrumOf({{620.31, 1}}),
                                               spectrumOf({{745.40, 2}, {912.12, 4}}), clusterRecord({}),
                                               spectrumOf({{833.47, 3}})};
    const ThrashOptions options = walkTo(1000.0);
    // The reference for the parallel runs: each scan walked by runThrash on its own.
    std::vector<ThrashRunResult> alone;
    for (const SpectrumRecord& scan : scans) {
        SilentSink quiet;
        alone.push_back(runThrash(scan, shippedTable(), IsotopeModelOptions{}, options, nullptr,
                                  AssignmentOptions{}, quiet));
    }
    // Four scans: from four workers on, each takes one scan; 64 oversubscribes.
    for (const int workers : {1, 2, 3, 4, 64}) {
        SCOPED_TRACE(testing::Message() << workers << " workers");
        const thr::ScopedProcessorCount processors(workers);
        RecordingSink sink;
        const std::vector<ThrashRunResult> all = runThrashScans(scans, shippedTable(), IsotopeModelOptions{},
                                                                options, nullptr, AssignmentOptions{}, sink);
        ASSERT_EQ(all.size(), scans.size());
        for (std::size_t i = 0; i < scans.size(); ++i) {
            const ThrashRunResult& want = alone[i];
            // Results start out marked as stopped and are replaced when their scan has been
            // walked, so this shows that no scan was left out.
            EXPECT_FALSE(all[i].stopped) << i;
            EXPECT_EQ(all[i].clusters, want.clusters) << i;
            ASSERT_EQ(all[i].rows.size(), want.rows.size()) << i;
            for (std::size_t r = 0; r < want.rows.size(); ++r) {
                EXPECT_EQ(all[i].rows[r].result.charge, want.rows[r].result.charge);
                // Exact equality is meant: each walk has its own record copy, noise and work
                // arrays, so the worker that takes a scan cannot change its numbers.
                EXPECT_EQ(all[i].rows[r].result.monoMz, want.rows[r].result.monoMz);
                EXPECT_EQ(all[i].rows[r].result.reliability, want.rows[r].result.reliability);
                EXPECT_EQ(all[i].rows[r].clusterNumber, want.rows[r].clusterNumber);
            }
            // The run over many scans drops each residual once its scan is done, so callers that
            // need it must use runThrash.
            EXPECT_TRUE(all[i].residualRecord.thrashResidual.empty()) << i;
        }
        EXPECT_EQ(all[0].clusters, 1);
        EXPECT_EQ(all[1].clusters, 2);
        EXPECT_EQ(all[2].clusters, 0);
        // A last progress report follows the parallel loop, so this holds even when workers took
        // all the scans.
        EXPECT_GT(sink.progressReports, 0);
    }

    // A stop asked before the run walks nothing.
    RecordingSink stopping;
    // Unlike in runThrash, the stop is read before a scan is taken, so the results keep their
    // initial stopped mark and have no rows.
    stopping.stopRequested = true;
    for (const ThrashRunResult& r : runThrashScans(scans, shippedTable(), IsotopeModelOptions{}, options,
                                                   nullptr, AssignmentOptions{}, stopping)) {
        EXPECT_TRUE(r.stopped);
        EXPECT_TRUE(r.rows.empty());
    }
}
