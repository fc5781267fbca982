/*
 * Drives the transient readers, the output writers and the re-phasing workers on synthetic files
 * in scratch folders, first one at a time and then on several threads. A worker test writes a
 * source file, points a ProcessData record at it, runs the worker with a RephaseWorkerLinks, then
 * looks at the counter, busy flag, failure list and folders. A good source moves to Completed and
 * leaves spectra in Phased and Rephased, or in Rephased alone for ProcessFile2Threaded; a refused
 * one stays in place and adds one failure. Records, flags, counter and sink belong to the test and
 * must outlive the threads using them.
 */
#include "batch/rephase_batch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "batch/prephase_chain.h"
#include "batch/tests/rephase_test_support.h"
#include "platform/os/testing.h"
#include "platform/threads/thread_pool.h"
#include "spectrum/data_file_common.h"
#include "spectrum/freq_files.h"
#include "spectrum/header_text.h"
#include "spectrum/rephase_output.h"
#include "spectrum/trevalon_reader.h"

namespace {

namespace fs = std::filesystem;
using rephase_test::Transient;

// Four zero bytes per point match "Storage Type: float", so floatBlock(4) is a complete 16-byte
// data block for a header that declares 4 points.
std::string floatBlock(int n) {
    return std::string(static_cast<std::size_t>(n) * 4, '\0');
}

TEST(TrevalonReader, ReadsHeaderKeysWithoutMagic) {
    os::testing::ScratchFolder dir("trev");
    const std::string path = dir / "k.dat";
    // The "SED Data:" line holds the marker text in mid-line. A reader that stopped there would
    // miss the count and the keys below it.
    rephase_test::writeBytes(path,
                             "no magic here\nSED Data: not the marker\nData Points: 4\nStorage Type: float\n"
                             "Initial Frequency: 150000.0\nFinal Frequency: 50000.0\nsweeprate: 0.1\n"
                             "Bandwidth: 1000000.0\nTrap Voltage: 0.5\nData:\n" +
                                 floatBlock(4));
    ProcessData r;
    RecordingSink sink;
    ASSERT_EQ(OpenTrevalonFile(path, r, 1, sink), 0);
    EXPECT_TRUE(sink.messages.empty());
    EXPECT_EQ(r.pointCount, 4);
    EXPECT_EQ(r.rawTransient.size(), 4u);
    // The initial frequency goes to lowFreq even though it is the larger one here: the pair
    // follows the sweep's direction, not its size.
    EXPECT_DOUBLE_EQ(r.lowFreq, 150000.0);
    EXPECT_DOUBLE_EQ(r.highFreq, 50000.0);
    // The sweep covers 100,000 Hz at 0.1 Hz/us, which takes 1,000,000 us, that is 1 s.
    EXPECT_DOUBLE_EQ(r.exciteDuration, 1.0);
    EXPECT_DOUBLE_EQ(r.trapVoltage, 0.5);
    EXPECT_EQ(r.path, path);
}

TEST(TrevalonReader, RefusesBadFilesWithTheirMessages) {
    os::testing::ScratchFolder dir("trev");
    struct Case {
        // Serves as the file name and as the trace label; "missing" and "large" also select
        // special handling in the loop.
        const char* name;
        std::string bytes;
        const char* text;
    };
    // Each file has one thing wrong, so the text tells which check refused it. "short" holds 40 of
    // the 4096 bytes it declares, while "double" holds its full 32 bytes and fails on the storage
    // type alone. "huge" is refused by its count; "large" passes that limit and fails only on the
    // missing data.
    const Case cases[] = {
        {"missing", "", kNoDataMarkerText},
        {"nomarker", "Data Points: 4\nBandwidth: 5.0\n", kNoDataMarkerText},
        {"nocount", "Bandwidth: 5.0\nData:\n" + floatBlock(4), kNoDataCountText},
        {"short", "Data Points: 1024\nStorage Type: float\nData:\n" + floatBlock(10), kTruncatedBlockText},
        {"huge", "Data Points: 2000000000\nStorage Type: float\nData:\n" + floatBlock(10),
         kCountTooLargeText},
        {"large", "Data Points: 32000000\nStorage Type: float\nData:\n" + floatBlock(10),
         kTruncatedBlockText},
        {"double", "Data Points: 4\nStorage Type: double\nData:\n" + std::string(32, '\0'),
         kStorageNotSupportedText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / c.name;
        // The file is left unwritten here, and the reader reports it with the same text as a file
        // without a marker.
        if (std::string(c.name) != "missing")
            rephase_test::writeBytes(path, c.bytes);
        ProcessData r;
        RecordingSink sink;
        EXPECT_EQ(OpenTrevalonFile(path, r, 1, sink), -1);
        // Has to stop the test on failure, since the next lines index messages[0].
        ASSERT_EQ(sink.messages.size(), 1u);
        EXPECT_EQ(sink.messages[0].title, "File Input Error");
        EXPECT_EQ(sink.messages[0].text, c.text);
        EXPECT_TRUE(r.rawTransient.empty());
        // The count is rounded up to a power of two, 32,000,000 to 2^25 = 33,554,432, while
        // acquiredCount keeps the declared number. Both are already set when the block is found
        // too short.
        if (std::string(c.name) == "large") {
            EXPECT_EQ(r.pointCount, 33554432);
            EXPECT_EQ(r.acquiredCount, 32000000);
        }
    }
    // A folder is not a regular file.
    ProcessData r;
    RecordingSink sink;
    EXPECT_EQ(OpenTrevalonFile(dir.path(), r, 1, sink), -1);
}

TEST(TrevalonReader, SkinnyTakesHifreqAndQfdTakesPhaseTerms) {
    os::testing::ScratchFolder dir("trev");
    const std::string path = dir / "s.dat";
    rephase_test::writeBytes(path,
                             "Data Points: 2\nStorage Type: float\nhifreq: 90000\nInitialExciteFrequency: 7\n"
                             "OptimizedSecondorder: 0.25\nZeroorder: 1.5\nData:\n" +
                                 floatBlock(2));
    // One record per reader, so that a value set by one cannot pass for the work of the next.
    ProcessData a, b, c;
    SilentSink sink;
    ASSERT_EQ(OpenTrevalonFileSkinny(path, a, sink), 0);
    EXPECT_DOUBLE_EQ(a.highFreq, 90000.0);
    ASSERT_EQ(OpenTrevalonFile(path, b, 1, sink), 0);
    // The full reader does not take hifreq: the same file that gave 90000 above leaves highFreq at
    // 0.
    EXPECT_DOUBLE_EQ(b.highFreq, 0.0);
    ASSERT_EQ(OpenTrevalonQFD(path, c, 1, sink), 0);
    EXPECT_DOUBLE_EQ(c.lowFreq, 7.0);
    EXPECT_DOUBLE_EQ(c.secondOrderPhase, 0.25);
    EXPECT_DOUBLE_EQ(c.zeroOrderPhase, 1.5);
}

TEST(RephaseOutput, NamesDropDatThenNew) {
    // The suffixes go in either order and in either case: "a.new.dat" becomes "a.new", then "a". A
    // bare ".dat" stays whole, as dropping it would leave an empty name.
    const std::pair<const char*, const char*> cases[] = {
        {"a1.dat", "a1"}, {"a1.dat.new", "a1"}, {"run7.DAT", "run7"},
        {"x", "x"},       {".dat", ".dat"},     {"a.new.dat", "a"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(rephaseOutputBaseName(in), out) << in;
    // The result lists indexes of later files whose folder and base name repeat an earlier one.
    // Index 0 claims /f/a1, so 1 and 3 clash with it; index 2 has the same name but lies in /g.
    EXPECT_EQ(rephaseOutputClashes({"/f/a1.dat", "/f/a1.new", "/g/a1.dat", "/f/a1.dat.new"}),
              (std::vector<int>{1, 3}));
}

// One worker run over a good transient with its links.
struct WorkerRun {
    RephaseDoneCounter done;
    // Starts at 1, as for a slot in use, so that reading 0 afterwards shows that the worker
    // cleared it.
    std::atomic<int> busy{1};
    thr::ThreadSafe<std::vector<RephaseFailure>> failures;
    RecordingSink sink;
    // Hands out addresses of this object's own members, so the WorkerRun must stay in place until
    // the worker has returned.
    RephaseWorkerLinks links() { return {&done, &busy, &failures, &sink}; }
};

ProcessData optionsRecord() {
    ProcessData r;
    RephaseOptions o;
    setRephaseRecordOptions(r, o, 1, 0);
    return r;
}

TEST(RephaseWorker, WritesPhasedAndRephasedFilesAndMovesTheSource) {
    os::testing::ScratchFolder dir("rephase");
    // With the default values a bin is 500000 / 8192 = 61.04 Hz wide, so the lines at bins 1500 to
    // 3300 lie at about 91.6 to 201.4 kHz, inside the 80 to 220 kHz sweep.
    Transient t;
    const std::string src = dir / "a1.dat";
    rephase_test::writeFile(src, t);
    ProcessData record = optionsRecord();
    record.path = src;
    WorkerRun run;
    ProcessFile4Threaded(&record, run.links());
    EXPECT_EQ(run.done.get(), 1);
    EXPECT_EQ(run.busy.load(), 0);
    EXPECT_TRUE(run.failures.get().empty());
    // The worker empties the record, path included, which is why the test keeps src apart.
    EXPECT_TRUE(record.rawTransient.empty() && record.absorption.empty() && record.path.empty());
    EXPECT_FALSE(fs::exists(src));
    EXPECT_TRUE(fs::exists(dir / "Completed/a1.dat"));
    const std::string phased = rephase_test::readAll(dir / "Phased/a1.qfd");
    const std::string rephased = rephase_test::readAll(dir / "Rephased/a1.qfd");
    // readAll gives an empty string for a file it cannot open, so this also checks that the file
    // exists.
    ASSERT_FALSE(phased.empty());
    ASSERT_FALSE(rephased.empty());
    EXPECT_EQ(
        phased.rfind("Trevalon Frequency Datafile v1.1\r\n\r\nBegin Original DAT Header Information", 0), 0u);
    // The source header ends its lines with a bare line feed; the copied lines come out with CR
    // LF.
    EXPECT_NE(phased.find("Project Code = TEST\r\n"), std::string::npos);
    EXPECT_NE(phased.find("Zoomcount: "), std::string::npos);
    EXPECT_NE(rephased.find("Rephased: 1\r\nRephase Sections: 20\r\n"), std::string::npos);
    // The lines' phase of -40 degrees is found back as a constant of 40 degrees.
    const std::size_t at = phased.find("ZeroDegrees: ");
    // Without this stop, npos + 13 would wrap round to 12 and the parse would read an unrelated
    // part of the header. 13 is the length of "ZeroDegrees: ".
    ASSERT_NE(at, std::string::npos);
    EXPECT_NEAR(hdr::parseInt(std::string_view(phased).substr(at + 13)), 40, 1);
}

TEST(RephaseWorker, RefusedFilesCountAndStayInPlace) {
    os::testing::ScratchFolder dir("rephase");
    Transient shortOne;
    shortOne.points = 1000;
    // The default bins start at 1500, which at 1000 points would mean 750 kHz, beyond the 500 kHz
    // bandwidth. Bin 100 is 50 kHz.
    shortOne.bins = {100};
    Transient odd;
    odd.points = 3000;
    odd.bins = {500};
    Transient noRate;
    noRate.sweepRate = 0.0;
    rephase_test::writeFile(dir / "short.dat", shortOne);
    rephase_test::writeFile(dir / "odd.dat", odd);
    rephase_test::writeFile(dir / "norate.dat", noRate);
    rephase_test::writeBytes(dir / "junk.dat", std::string(5000, '\x17'));
    for (const char* name : {"short.dat", "odd.dat", "norate.dat", "junk.dat"}) {
        SCOPED_TRACE(name);
        ProcessData record = optionsRecord();
        record.path = dir / name;
        WorkerRun run;
        ProcessFile4Threaded(&record, run.links());
        // A refused file still counts as done and frees its slot; a hand-out that waits on the
        // counter would otherwise wait for it in vain.
        EXPECT_EQ(run.done.get(), 1);
        EXPECT_EQ(run.busy.load(), 0);
        ASSERT_EQ(run.failures.get().size(), 1u);
        EXPECT_EQ(run.failures.get()[0].path, dir / name);
        EXPECT_TRUE(fs::exists(dir / name));
    }
    EXPECT_FALSE(fs::exists(dir / "Phased/short.qfd"));
}

TEST(RephaseWorker, FailedWriteLeavesTheSource) {
    os::testing::ScratchFolder dir("rephase");
    Transient t;
    const std::string src = dir / "b.dat";
    rephase_test::writeFile(src, t);
    // A file where the Rephased folder should be: the folder cannot be made.
    rephase_test::writeBytes(dir / "Rephased", "x");
    ProcessData record = optionsRecord();
    record.path = src;
    WorkerRun run;
    ProcessFile4Threaded(&record, run.links());
    EXPECT_EQ(run.failures.get().size(), 1u);
    EXPECT_TRUE(fs::exists(src));
    // The move to Completed depends on the outputs being stored, so a failed store leaves the
    // source where it can be run again.
    EXPECT_FALSE(fs::exists(dir / "Completed/b.dat"));
    ASSERT_FALSE(run.sink.messages.empty());
    EXPECT_EQ(run.sink.messages[0].title, "File Error");
}

// Six workers at once, each on its own record and file, sharing the counter, the failure list
// and the output folders (the sanitizer pass runs this on real threads).
TEST(RephaseWorker, SixWorkersAtOnceShareOnlyTheCounterAndTheFolders) {
    os::testing::ScratchFolder dir("rephase");
    // Sized once before the threads start: they hold pointers into both vectors, which growth
    // would invalidate. Atomics can be neither copied nor moved, so the flags have to be built in
    // place anyway.
    std::vector<ProcessData> records(6);
    std::vector<std::atomic<int>> busy(6);
    RephaseDoneCounter done;
    thr::ThreadSafe<std::vector<RephaseFailure>> failures;
    SilentSink sink;
    for (int k = 0; k < 6; ++k) {
        Transient t;
        t.seed = 50u + static_cast<unsigned>(k);
        records[static_cast<std::size_t>(k)] = optionsRecord();
        records[static_cast<std::size_t>(k)].path = dir / rephase_test::numbered("w", k, ".dat");
        // The last file has the marker but no point count, so one worker takes the failure path
        // while the others write.
        if (k == 5)
            rephase_test::writeBytes(records[5].path, "Data:\n");
        else
            rephase_test::writeFile(records[static_cast<std::size_t>(k)].path, t);
        busy[static_cast<std::size_t>(k)].store(1);
    }
    std::vector<std::thread> threads;
    for (int k = 0; k < 6; ++k) {
        const RephaseWorkerLinks links{&done, &busy[static_cast<std::size_t>(k)], &failures, &sink};
        // k and links are captured by value because they end with each turn of the loop, possibly
        // before the thread has read them.
        threads.emplace_back(
            [&records, k, links] { ProcessFile4Threaded(&records[static_cast<std::size_t>(k)], links); });
    }
    // Joining comes before the checks: the results are final only then, and an ASSERT that
    // returned with a joinable thread would end the program.
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(done.get(), 6);
    for (const std::atomic<int>& b : busy)
        EXPECT_EQ(b.load(), 0);
    ASSERT_EQ(failures.get().size(), 1u);
    EXPECT_EQ(failures.get()[0].path, dir / "w5.dat");
    for (int k = 0; k < 5; ++k)
        EXPECT_TRUE(fs::exists(dir / rephase_test::numbered("Rephased/w", k, ".qfd")));
}

TEST(RephaseOutput, ZoomFileReadsBackWithTheCopiedDatacount) {
    os::testing::ScratchFolder dir("rephase");
    const std::string src = dir / "z.dat";
    rephase_test::writeBytes(src, "Datacount: 64\nBandwidth: 1000.0\nData:\n" + floatBlock(64));
    ProcessData r;
    r.path = src;
    r.pointCount = 64;
    r.bandwidth = 1000.0;
    r.zoomStart = 10;
    r.zoomCount = 5;
    r.phased = 1;
    r.absorption = sig::FloatArray::zeros(64);
    // Each point holds its own index, so the first stored value shows where the zoom began.
    for (int i = 0; i < 64; ++i)
        r.absorption[static_cast<std::size_t>(i)] = static_cast<float>(i);
    const std::string out = dir / "z.qfd";
    ASSERT_EQ(StoreQFDZoomFile(r, out, src, 0), 0);
    const std::string bytes = rephase_test::readAll(out);
    EXPECT_NE(bytes.find("Datacount: 64\r\n"), std::string::npos);
    EXPECT_NE(bytes.find("Zoomcount: 5\r\nStart Index: 10\r\n"), std::string::npos);
    const std::size_t data = bytes.find("Data:\r\n");
    ASSERT_NE(data, std::string::npos);
    // 7 is the length of "Data:" with its CR LF. Only the 5 zoomed floats may follow, 20 bytes,
    // not the 64 points.
    ASSERT_EQ(bytes.size() - (data + 7), 5u * 4);
    float first = 0.0F;
    // Copied out because the data starts at an arbitrary offset in the text, which need not be
    // aligned for a float.
    std::memcpy(&first, bytes.data() + data + 7, 4);
    EXPECT_EQ(first, 10.0F);
    // Section arrays shorter than rephaseSections: only what they hold is written.
    r.rephased = 1;
    r.rephaseSections = 20;
    r.rephasedFull = r.absorption;
    r.rephaseStarts = sig::IntArray::zeros(2);
    r.rephaseEnds = sig::IntArray::zeros(2);
    r.rephaseDTerms = sig::DoubleArray::zeros(2);
    ASSERT_EQ(StoreQFDFile_RP(r, out, src, 1), 0);
    EXPECT_NE(rephase_test::readAll(out).find("Rephase Sections: 2\r\n"), std::string::npos);
}

TEST(PrephaseChain, ConstantSearchEvaluates26AnglesAroundAStationaryBest) {
    int best = 0;
    double score = 0.0;
    std::vector<int> tried;
    // The score has a single peak at 45 and falls off on both sides, 0.5 at 44 and 46 and 1/226 at
    // -180, so the search has a slope to follow from any angle.
    const int n = prephaseConstantSearch(
        [&](int d) {
            tried.push_back(d);
            return d == 45 ? 10.0 : 1.0 / (1 + std::abs(d - 45));
        },
        best, score);
    EXPECT_EQ(n, 26);
    EXPECT_EQ(best, 45);
    EXPECT_EQ(tried.front(), -180);
    int none = 0;
    prephaseConstantSearch([](int) { return 0.0; }, none, score);
    // With a score of 0 everywhere there is no best angle. The result is then 400, outside -180 to
    // 180, and callers must not take it for a phase.
    EXPECT_EQ(none, 400);
}

TEST(PrephaseWorker, WritesTheRephasedFileOnly) {
    os::testing::ScratchFolder dir("prephase");
    Transient t;
    const std::string src = dir / "run7.DAT";
    rephase_test::writeFile(src, t);
    ProcessData record = optionsRecord();
    record.path = src;
    WorkerRun run;
    ProcessFile2Threaded(&record, run.links());
    EXPECT_TRUE(run.failures.get().empty());
    const std::string rephased = rephase_test::readAll(dir / "Rephased/run7.qfd");
    const std::size_t at = rephased.find("ZeroDegrees: ");
    ASSERT_NE(at, std::string::npos);
    // The score of this search counts every point above a noise-based threshold, so it is flat
    // near the best constant: the constant lands near, not at, the lines' 40 degrees.
    EXPECT_NEAR(hdr::parseInt(std::string_view(rephased).substr(at + 13)), 40, 10);
    // Not even the folder is made. The upper-case suffix is dropped from the output name but kept
    // on the moved source.
    EXPECT_FALSE(fs::exists(dir / "Phased"));
    EXPECT_TRUE(fs::exists(dir / "Completed/run7.DAT"));
}

// The hand-out on a real pool of six threads, waiting by polling the counter.
class PoolRun final : public RephaseWorkerPool, public RephaseRunHost {
public:
    // As many threads as there are worker slots, so work given to a free slot need not queue
    // behind another.
    thr::ThreadPool pool{kRephaseWorkerSlots};
    // The slot number is not needed: whichever thread is free takes the work, and the work carries
    // its own record and flag.
    void schedule(int, std::function<void()> work) override { pool.schedule(std::move(work)); }
    // Returns as soon as the counter passes seen, or after 200 waits of 5 ms, about one second. It
    // can therefore return with nothing finished, and the caller has to look at the counter again.
    void waitForWorkers(RephaseDoneCounter& done, int seen) override {
        for (int i = 0; i < 200 && done.get() <= seen; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
};

// A sink the workers share: messages from any thread, behind a lock.
class LockedSink final : public ReportSink {
public:
    void message(std::string_view title, std::string_view text) override {
        std::lock_guard lock(mutex);
        // The views are copied into strings because the text behind them may end with the call.
        messages.push_back({std::string(title), std::string(text)});
    }
    std::mutex mutex;
    // Read without the lock in the test below, which is in order only once the hand-out has
    // returned.
    std::vector<RecordingSink::Message> messages;
};

TEST(RephaseHandOut, ThirtyFilesOnSixThreadsFinishTheGoodOnesAndReportEachFailureOnce) {
    os::testing::ScratchFolder dir("rephase");
    std::vector<std::string> list;
    for (int i = 0; i < 26; ++i) {
        Transient t;
        t.seed = 700u + static_cast<unsigned>(i);
        list.push_back(dir / rephase_test::numbered("f", i, ".dat"));
        rephase_test::writeFile(list.back(), t);
    }
    Transient t;
    rephase_test::writeFile(dir / "trunc.dat", t, 16384); // declares twice what it holds
    std::string junk(3000, '\0');
    // A fixed start value gives the same bytes on each run. The unsigned product wraps modulo
    // 2^32, and the top byte is used because the low bits of such a generator repeat quickly.
    std::uint32_t state = 99;
    for (char& c : junk) {
        state = state * 1664525U + 1013904223U;
        c = static_cast<char>(state >> 24);
    }
    rephase_test::writeBytes(dir / "junk.dat", junk);
    Transient shortOne;
    shortOne.points = 1000;
    shortOne.bins = {100};
    rephase_test::writeFile(dir / "short.dat", shortOne);
    rephase_test::writeFile(dir / "f3.new", t); // the outputs of f3.dat
    // Inserted in rising order, so no insertion shifts an earlier one: the bad files end up at 4,
    // 12 and 20, among good ones.
    list.insert(list.begin() + 4, dir / "trunc.dat");
    list.insert(list.begin() + 12, dir / "junk.dat");
    list.insert(list.begin() + 20, dir / "short.dat");
    // A good transient that comes after f3.dat in the list, so f3.dat keeps the output name and
    // this one is refused.
    list.push_back(dir / "f3.new");
    ASSERT_EQ(list.size(), 30u);

    // One record per slot, used again for file after file, so 30 files pass through these few
    // records.
    std::vector<ProcessData> records(kRephaseWorkerSlots);
    for (int k = 0; k < kRephaseWorkerSlots; ++k)
        setRephaseRecordOptions(records[static_cast<std::size_t>(k)], RephaseOptions{}, k + 1, 0);
    std::vector<std::atomic<int>> flags(kRephaseBusyFlagCount);
    RephaseDoneCounter done;
    LockedSink sink;
    RephaseRun run;
    // The run holds plain pointers into the vectors above, which must not be resized while it is
    // in use.
    run.records = records.data();
    run.busyFlags = flags.data();
    run.filesDone = &done;
    run.sink = &sink;
    // Declared after the records, flags, counter and sink, so it is destroyed before them and its
    // threads cannot outlast what they point to.
    PoolRun pool;
    // The same object is passed twice, once as the pool that runs the work and once as the host
    // that waits for it.
    const std::vector<RephaseFailure> failed = handOutRephaseFiles(list, run, pool, pool);

    // 26 good files and 4 failures: the refused name clash is counted too.
    EXPECT_EQ(done.get(), 30);
    std::vector<std::string> failedPaths;
    for (const RephaseFailure& f : failed)
        failedPaths.push_back(f.path);
    // Failures arrive in the order the threads meet them, so they are sorted before the comparison
    // with a list in name order.
    std::sort(failedPaths.begin(), failedPaths.end());
    EXPECT_EQ(failedPaths, (std::vector<std::string>{dir / "f3.new", dir / "junk.dat", dir / "short.dat",
                                                     dir / "trunc.dat"}));
    for (const std::string& path : failedPaths)
        EXPECT_TRUE(fs::exists(path)) << path;
    for (int i = 0; i < 26; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(fs::exists(dir / rephase_test::numbered("Phased/f", i, ".qfd")));
        EXPECT_TRUE(fs::exists(dir / rephase_test::numbered("Rephased/f", i, ".qfd")));
        EXPECT_TRUE(fs::exists(dir / rephase_test::numbered("Completed/f", i, ".dat")));
    }
    // The reader told the two unreadable files; nothing else was told.
    ASSERT_EQ(sink.messages.size(), 2u);
    for (const RecordingSink::Message& m : sink.messages)
        EXPECT_EQ(m.title, "File Input Error");
    for (const std::atomic<int>& flag : flags)
        EXPECT_EQ(flag.load(), 0);
    // Whether its last file succeeded or failed, a slot's record is left empty.
    for (const ProcessData& r : records)
        EXPECT_TRUE(r.rawTransient.empty() && r.path.empty());
}

} // namespace
