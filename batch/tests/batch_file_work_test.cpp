/*
 * Runs runBatchFileWork on small files made on the spot and checks what it hands back: the read
 * status, the record with its peaks, the messages with the step they came from, and the written
 * list. The fixture makes the input files in a folder of its own and fills in a basic job; each
 * test then changes the job fields it is about and calls the work directly. The presets of the
 * first test are scaled from calA and calB, so frequencyFile() has to run before they are read.
 */
#include "batch/batch_file_work.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "peaks/tests/peaks_test_support.h"
#include "platform/os/c_locale.h"
#include "spectrum/calibration_law.h"
#include "spectrum/qfd_simple_writer.h"

namespace {

// All six m/z lie inside the 400 to 1200 range that job() searches, so a full pick gives a
// peakCount of 6. Moving a line out of that range, or adding one, breaks the counts the tests
// expect.
const std::vector<double> kLines = {412.2, 533.35, 688.4, 801.55, 950.7, 1122.9};

// The process id in the folder name keeps test processes running side by side out of each other's
// files. TearDown removes the folder, so the test that counts its entries starts from an empty
// one.
class BatchFileWork : public ::testing::Test {
protected:
    void SetUp() override {
        folder = ::testing::TempDir() + "batch_file_work_" + std::to_string(::getpid());
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // A frequency file of the six lines over noise.
    std::string frequencyFile() {
        std::vector<peaks_test::Line> lines;
        for (double m : kLines)
            lines.push_back({m, 6.0, 400.0});
        const SpectrumRecord r = peaks_test::syntheticSpectrum(65536, 10.0, 1.0, lines, 5);
        const std::string path = folder + "/f.qfd";
        // EXPECT rather than ASSERT: a fatal gtest assertion returns without a value, which a
        // function that returns the path cannot do.
        EXPECT_EQ(StoreQFDFileSimple("", path, r.pointCount, r.bandwidth, r.calA, r.calB, r.trapVoltage,
                                     r.samples.data(), 0),
                  0);
        // Kept for the test that scales the terms into presets; both members are 0 until this
        // method has run.
        calA = r.calA;
        calB = r.calB;
        return path;
    }
    // A version 4 transient of one decaying line at 16384 points.
    std::string transientFile() {
        std::vector<float> y(16384);
        // The line turns 0.3 rad per point, about 9.5% of the way to the Nyquist limit of pi, and
        // has decayed to exp(-1.638), about 0.19 of its start, at the last point.
        for (std::size_t n = 0; n < y.size(); ++n)
            y[n] = static_cast<float>(std::cos(0.3 * static_cast<double>(n)) * std::exp(-1e-4 * n));
        // The header states the length of y as text, so the 16384 here and the size of y above
        // must change together.
        std::string text = "Trevalon Data File v4.00\r\nData Parameters:\r\nData Points: 16384\r\n";
        text += "Bandwidth: 1000000.0\r\nSource Coeff0: 47536770.0\r\nSource Coeff1: -3379711463.0\r\n";
        text += "Trap Voltage: 1.0\r\nDetect Mode: 0\r\nStorage Type: float\r\nData:\r\n";
        // The length is passed along because raw floats can hold zero bytes, at which a plain C
        // string would end.
        text.append(reinterpret_cast<const char*>(y.data()), y.size() * sizeof(float));
        const std::string path = folder + "/t.dat";
        // The unnamed stream is destroyed at the end of this statement, so the file is flushed and
        // closed before the work reads it.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    BatchFileJob job(BatchRunKind kind, const std::string& path) {
        BatchFileJob j;
        j.kind = kind;
        j.path = path;
        j.peakMode = 1;
        j.processing.transformType = 1;
        j.pick.searchStart = 400.0;
        j.pick.searchEnd = 1200.0;
        j.pick.relative = false;
        j.pick.peakThreshold = 100.0;
        j.pick.noiseThreshold = 40.0;
        return j;
    }

    std::string folder;
    double calA = 0.0;
    double calB = 0.0;
};

TEST_F(BatchFileWork, AFrequencyFileIsPickedWithThePresetTermsAndATransientOnlyByTheTransientRun) {
    const std::string qfd = frequencyFile();
    BatchFileJob j = job(BatchRunKind::Frequency, qfd);
    // RECAL with both terms 20 ppm high: every m/z (linear in A and B) reads 20 ppm high.
    j.recalibrate = true;
    j.presetA = calA * (1.0 + 20e-6);
    j.presetB = calB * (1.0 + 20e-6);
    const BatchFileOutcome f = runBatchFileWork(j, nullptr);
    ASSERT_EQ(f.readStatus, 0);
    EXPECT_TRUE(f.processed);
    ASSERT_TRUE(f.picked);
    ASSERT_EQ(f.record.peakCount, 6);
    // Compared exactly: the record has to carry the preset term itself, not the one stored in the
    // file.
    EXPECT_EQ(f.record.calA, j.presetA);
    // The same peaks as without RECAL, each m/z 20 ppm higher.
    const BatchFileOutcome plain = runBatchFileWork(job(BatchRunKind::Frequency, qfd), nullptr);
    ASSERT_EQ(plain.record.peakCount, 6);
    // At 412.2 the shift is 412.2 * 20e-6 = 0.0082, far less than the 12.2 between that line and
    // the start of the range, so no peak drops out and peak k is the same line in both runs. The
    // tolerance of 1e-9 is 0.001 ppm.
    for (int k = 0; k < 6; ++k)
        EXPECT_NEAR(f.record.peaks[k].position / plain.record.peaks[k].position - 1.0, 20e-6, 1e-9) << k;
    EXPECT_TRUE(f.messages.empty());

    const std::string dat = transientFile();
    // A transient met by a frequency run is no read error: the status is 0, but the record stays a
    // transient and is left unprocessed.
    const BatchFileOutcome asFrequency = runBatchFileWork(job(BatchRunKind::Frequency, dat), nullptr);
    EXPECT_EQ(asFrequency.readStatus, 0);
    EXPECT_FALSE(asFrequency.processed);
    EXPECT_EQ(asFrequency.record.domain, kDomainTransient);
    const BatchFileOutcome asTransient = runBatchFileWork(job(BatchRunKind::Transient, dat), nullptr);
    EXPECT_TRUE(asTransient.processed);
    EXPECT_EQ(asTransient.record.domain, kDomainFrequency);
    EXPECT_TRUE(asTransient.picked);
}

// The work writes a picked file's plain list whole and synced, with no name until its commit
// names it; work that is dropped leaves nothing.
TEST_F(BatchFileWork, APickedFilesListIsWrittenByTheWorkAndNamedOnlyByItsCommit) {
    const std::string dat = transientFile();
    BatchFileJob j = job(BatchRunKind::Transient, dat);
    j.list.wanted = true;
    j.list.options.decimals = 4;
    j.list.column = BatchExtraColumn::Sn;
    const std::string listPath = folder + "/t_dat.pks";
    {
        // The block ends the life of the outcome and, with it, of the writer that was never
        // committed. The check after the block relies on both being gone.
        const BatchFileOutcome dropped = runBatchFileWork(j, nullptr);
        ASSERT_TRUE(dropped.list.has_value());
    }
    EXPECT_FALSE(std::filesystem::exists(listPath));
    BatchFileOutcome w = runBatchFileWork(j, nullptr);
    ASSERT_TRUE(w.picked);
    ASSERT_TRUE(w.list.has_value());
    EXPECT_EQ(w.list->path, listPath);
    EXPECT_FALSE(std::filesystem::exists(listPath));
    ASSERT_EQ(w.list->writer->commit(), 0);
    BatchPeakListOptions o = j.list.options;
    // The maximum is known only after the pick, so the expected text takes it from the outcome,
    // narrowed to float; the job's own options do not hold it.
    o.maxAbundance = static_cast<float>(w.pick.maximum);
    std::ifstream in(listPath, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, batchPeakListText(w.record, o, BatchExtraColumn::Sn));
    // The two entries are t.dat and t_dat.pks. A temporary file left behind by the dropped run or
    // by the commit would make a third.
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 2);

    // Auto-calibration writes its list after the calibration, not here.
    j.autoCalibration = true;
    EXPECT_FALSE(runBatchFileWork(j, nullptr).list.has_value());
}

TEST_F(BatchFileWork, MessagesKeepTheirStepAndAStoppedRunReadsNothing) {
    const std::string bad = folder + "/bad.dat";
    std::ofstream(bad, std::ios::binary) << "no data file";
    const BatchFileOutcome failed = runBatchFileWork(job(BatchRunKind::Transient, bad), nullptr);
    EXPECT_NE(failed.readStatus, 0);
    EXPECT_FALSE(failed.processed);
    ASSERT_FALSE(failed.messages.empty());
    for (const BatchWorkMessage& m : failed.messages)
        EXPECT_EQ(m.step, BatchWorkStep::Read) << m.title;
    EXPECT_EQ(failed.extras.format, DataFileFormat::NotDataFile);

    // A range past the spectrum: the picker's refusal, told from the pick step.
    BatchFileJob outside = job(BatchRunKind::Frequency, frequencyFile());
    outside.pick.searchStart = 1.0e6;
    outside.pick.searchEnd = 2.0e6;
    const BatchFileOutcome refused = runBatchFileWork(outside, nullptr);
    ASSERT_EQ(refused.messages.size(), 1u);
    EXPECT_EQ(refused.messages[0].step, BatchWorkStep::Pick);
    EXPECT_EQ(refused.messages[0].title, kBatchRangeTitle);
    EXPECT_EQ(refused.messages[0].text, kBatchRangeText);
    EXPECT_EQ(refused.record.peakCount, 0);

    RecordingSink stopped;
    stopped.stopRequested = true;
    // This is the bad file from above, yet no message comes and the format stays None instead of
    // NotDataFile, which shows that the stop is honoured before the file is examined.
    const BatchFileOutcome abandoned = runBatchFileWork(job(BatchRunKind::Transient, bad), &stopped);
    EXPECT_TRUE(abandoned.abandoned);
    EXPECT_TRUE(abandoned.messages.empty());
    EXPECT_EQ(abandoned.extras.format, DataFileFormat::None);
}

} // namespace
