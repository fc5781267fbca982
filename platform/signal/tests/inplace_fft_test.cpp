#include "platform/signal/inplace_fft.h"

#include "platform/os/launch.h"
#include "platform/os/testing.h"

#include "platform/signal/fft.h"
#include "platform/signal/fft_planner.h"
#include "platform/signal/vector_math.h"
#include "platform/threads/parallel_ranges.h"

#include <fftw3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::vector<float> signalOf(std::size_t n) {
    std::vector<float> x(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i);
        x[i] = static_cast<float>(0.25 + std::sin(0.0123 * t) * std::exp(-t / static_cast<double>(n)) +
                                  0.5 * std::cos(0.377 * t + 1.0) + (i % 7 == 3 ? 0.125 : 0.0));
    }
    return x;
}

// The real spectrum of x as pairs (R_k, I_k), k = 0 .. n/2, from the double-precision
// transform.
std::vector<double> referenceOf(const std::vector<float>& x) {
    const std::size_t n = x.size();
    std::vector<double> in(x.begin(), x.end()), packed(n);
    EXPECT_TRUE(sig::fftRealForward(in.data(), packed.data(), n, sig::RealLayout::Pack));
    std::vector<double> pairs(n + 2, 0.0);
    pairs[0] = packed[0];
    for (std::size_t k = 1; k < n / 2; ++k) {
        pairs[2 * k] = packed[2 * k - 1];
        pairs[2 * k + 1] = packed[2 * k];
    }
    pairs[n] = packed[n - 1];
    return pairs;
}

// The in-place real transform of x with the given threads, as n + 2 floats.
std::vector<float> transformed(const std::vector<float>& x, int threads) {
    sig::AlignedFloats buf = sig::allocateAlignedFloats(x.size() + 2);
    std::copy(x.begin(), x.end(), buf.get());
    EXPECT_TRUE(sig::realForwardInPlace(buf.get(), x.size(), threads));
    return std::vector<float>(buf.get(), buf.get() + x.size() + 2);
}

// Every term within single-precision rounding of the largest one.
void expectClose(const std::vector<float>& got, const std::vector<double>& want) {
    ASSERT_EQ(got.size(), want.size());
    double largest = 0.0;
    for (const double v : want)
        largest = std::max(largest, std::abs(v));
    const double tol = 4e-6 * largest;
    for (std::size_t i = 0; i < got.size(); ++i)
        ASSERT_NEAR(got[i], want[i], tol) << "value " << i;
}

TEST(InPlaceRealFft, MatchesTheDoublePrecisionTransformAtAnyEvenLengthAndThreadCount) {
    struct Case {
        std::size_t n;
        int threads;
    };
    // Short and odd half lengths; lengths whose separating pass spans many twiddle restarts
    // and, with threads, several parts.
    for (const Case c : {Case{2, 1}, Case{4, 1}, Case{6, 1}, Case{10, 3}, Case{8192, 1}, Case{1 << 19, 1},
                         Case{1 << 19, 4}, Case{(1 << 19) + 6, 4}}) {
        SCOPED_TRACE(testing::Message() << c.n << " values, " << c.threads << " threads");
        const std::vector<float> x = signalOf(c.n);
        const std::vector<float> got = transformed(x, c.threads);
        expectClose(got, referenceOf(x));
        EXPECT_EQ(got[1], 0.0f);
        EXPECT_EQ(got[c.n + 1], 0.0f);
    }
}

TEST(InPlaceRealFft, ThreadedTransformAgreesWithOneThreadTo8192Points) {
    const std::vector<float> x = signalOf(8192);
    const std::vector<float> one = transformed(x, 1);
    const std::vector<float> four = transformed(x, 4);
    std::vector<double> oneAsDouble(one.begin(), one.end());
    expectClose(four, oneAsDouble);
}

// The one-pass magnitude of the packed transform is, bit for bit, the separated spectrum's
// magnitude (R0 signed, the Nyquist term dropped), and the same on any number of threads; the
// lengths span the vector pairs' odd ends, many twiddle restarts and, with threads, several
// parts (the pass splits from 2 x 65536 pairs), odd half lengths included.
TEST(InPlaceRealFft, MagnitudePassIsTheSeparatedSpectrumsMagnitudeOnAnyThreadCount) {
    const float scale = 0.37f;
    for (const std::size_t n :
         {std::size_t{2}, std::size_t{4}, std::size_t{6}, std::size_t{10}, std::size_t{1030},
          std::size_t{8192}, std::size_t{1} << 19, (std::size_t{1} << 19) + 6, (std::size_t{1} << 20) + 2}) {
        SCOPED_TRACE(testing::Message() << n << " values");
        const std::vector<float> x = signalOf(n);
        sig::AlignedFloats packed = sig::allocateAlignedFloats(n + 2);
        std::copy(x.begin(), x.end(), packed.get());
        ASSERT_TRUE(sig::realForwardPacked(packed.get(), n, 1));
        std::vector<float> one(n / 2, -1.0f), four(n / 2, -1.0f);
        sig::packedRealMagnitude(packed.get(), n, one.data(), scale, 1);
        sig::packedRealMagnitude(packed.get(), n, four.data(), scale, 4);
        EXPECT_EQ(one, four);

        const std::vector<float> spectrum = transformed(x, 1);
        std::vector<float> expected(n / 2);
        expected[0] = spectrum[0] * scale;
        sig::magnitudeScaled(spectrum.data() + 2, expected.data() + 1, n / 2 - 1, scale);
        EXPECT_EQ(one, expected);
    }
    float untouched = 5.0f;
    sig::packedRealMagnitude(nullptr, 8, &untouched, 1.0f, 1);
    EXPECT_EQ(untouched, 5.0f);
}

// The separating pass gives the same spectrum whichever parts the threads take: the threaded
// transform's terms differ from one thread's only by the complex transform's own order.
TEST(InPlaceRealFft, SeparatedSpectrumIsThatOfTheMagnitudePassAtEveryThreadCount) {
    const std::size_t n = (std::size_t{1} << 20) + 6;
    const std::vector<float> x = signalOf(n);
    for (const int threads : {2, 3, 8}) {
        SCOPED_TRACE(threads);
        sig::AlignedFloats packed = sig::allocateAlignedFloats(n + 2);
        std::copy(x.begin(), x.end(), packed.get());
        ASSERT_TRUE(sig::realForwardPacked(packed.get(), n, threads));
        std::vector<float> fused(n / 2);
        sig::packedRealMagnitude(packed.get(), n, fused.data(), 1.0f, 1);
        const std::vector<float> spectrum = transformed(x, threads);
        std::vector<float> expected(n / 2);
        expected[0] = spectrum[0];
        sig::magnitudeScaled(spectrum.data() + 2, expected.data() + 1, n / 2 - 1, 1.0f);
        EXPECT_EQ(fused, expected);
    }
}

// One thread below a complex length of 2^18, then one for every 2^16 complex values as far as
// the processors and the cap allow, rounded down to a power of two; one for a length that is
// not a power of two. As the processors grow, no length gets fewer threads.
TEST(InPlaceRealFft, ThreadCountFollowsLengthProcessorsAndCap) {
    struct Case {
        std::size_t n; // real length
        int processors;
        int threads;
    };
    for (const Case c : {Case{8192, 64, 1}, Case{std::size_t{1} << 18, 64, 1},
                         Case{std::size_t{1} << 19, 64, 4}, Case{std::size_t{1} << 19, 3, 2},
                         Case{std::size_t{1} << 20, 64, 8}, Case{std::size_t{1} << 21, 15, 8},
                         Case{std::size_t{1} << 22, 15, 8}, Case{std::size_t{1} << 22, 16, 16},
                         Case{std::size_t{1} << 24, 64, 64}, Case{std::size_t{1} << 24, 2, 2},
                         Case{std::size_t{1} << 24, 1, 1}, Case{3 * (std::size_t{1} << 20), 64, 1}}) {
        SCOPED_TRACE(testing::Message() << c.n << " values, " << c.processors << " processors");
        const thr::ScopedProcessorCount processors(c.processors);
        EXPECT_EQ(sig::fftThreadsFor(c.n), c.threads);
        const sig::ScopedFftThreads single(1);
        EXPECT_EQ(sig::fftThreadsFor(c.n), 1);
    }
    for (std::size_t n = std::size_t{1} << 10; n <= std::size_t{1} << 26; n *= 2) {
        int last = 0;
        for (int processors = 1; processors <= 64; ++processors) {
            const thr::ScopedProcessorCount scoped(processors);
            const int threads = sig::fftThreadsFor(n);
            EXPECT_GE(threads, last) << n << " values, " << processors << " processors";
            EXPECT_LE(threads, processors);
            last = threads;
        }
    }
}

// A transform gives the same values, bit for bit, on every worker count and for every thread
// count asked: powers of two of threads do the one-thread plan's arithmetic, other counts are
// rounded down to one, and a length that is not a power of two runs on one thread.
TEST(InPlaceRealFft, TheSameTransformOnEveryWorkerCount) {
    for (const std::size_t n : {std::size_t{1} << 18, std::size_t{1} << 19, std::size_t{1} << 20,
                                std::size_t{1} << 22, 3 * (std::size_t{1} << 18)}) {
        const std::vector<float> x = signalOf(n);
        const std::vector<float> one = transformed(x, 1);
        for (const int workers : thr::kTestedWorkerCounts) {
            SCOPED_TRACE(testing::Message() << n << " values, " << workers << " workers");
            const thr::ScopedProcessorCount processors(workers);
            EXPECT_EQ(transformed(x, sig::fftThreadsFor(n)), one);
            EXPECT_EQ(transformed(x, workers), one);
        }
    }
}

// A plan made ahead on a thread of its own is the plan the transform would have made: the
// values are the same bit for bit whether the transform asks for it while it is being made (and
// waits) or after.
TEST(InPlaceRealFft, APlanMadeAheadGivesTheSameTransform) {
    constexpr std::size_t kCount = std::size_t{1} << 18; // complex values: the least planned ahead
    const std::vector<float> x = signalOf(2 * kCount);
    sig::releaseFftPlans(kCount);
    const std::vector<float> expected = transformed(x, 2);
    for (const bool during : {true, false}) {
        SCOPED_TRACE(during ? "transform during the planning" : "transform after it");
        sig::releaseFftPlans(kCount);
        std::vector<float> got;
        {
            const sig::FftPlanAhead ahead(kCount, 2);
            if (during)
                got = transformed(x, 2);
        }
        if (!during)
            got = transformed(x, 2);
        EXPECT_EQ(got, expected);
    }
    // Too short a length, or none, starts nothing and leaves the transforms as they are.
    { const sig::FftPlanAhead none(0, 2), small(1024, 1); }
    EXPECT_EQ(transformed(x, 2), expected);
}

class FftWisdomTest : public testing::Test {
protected:
    // Each test starts as a fresh session would. FFTW's wisdom is process-wide: a plan that an
    // earlier test in this process measured would otherwise be planned as measured at once here,
    // and nothing would be measured or saved.
    void SetUp() override {
        sig::waitForBackgroundFftPlans();
        sig::releaseFftPlans(0);
        {
            const std::lock_guard<std::mutex> lock(sig::detail::plannerMutex());
            fftwf_forget_wisdom();
        }
        folder_ = std::filesystem::temp_directory_path() / ("qv-wisdom-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override {
        sig::waitForBackgroundFftPlans();
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    // Waits for the background measuring of x's plan, and tells whether the plan is measured. A
    // measurement that runs out of the planner's time limit gives no plan, and the estimated one
    // stays; on a machine loaded by the rest of the suite (under the sanitizers) that can happen,
    // so the measuring is started again a few times before concluding.
    static bool measuredInTheBackground(const std::vector<float>& x, const std::vector<double>& want) {
        sig::waitForBackgroundFftPlans();
        for (int again = 0; again < 3 && !sig::hasMeasuredFftPlan(false, x.size(), 1); ++again) {
            sig::releaseFftPlans(0);
            expectClose(transformed(x, 1), want);
            sig::waitForBackgroundFftPlans();
        }
        return sig::hasMeasuredFftPlan(false, x.size(), 1);
    }
    std::string write(const std::string& name, const std::string& text) {
        const std::string path = (folder_ / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    std::filesystem::path folder_;
};

TEST_F(FftWisdomTest, ABrokenOrForeignFileIsIgnoredAndChangesNothing) {
    const std::vector<float> x = signalOf(4096);
    const std::vector<float> before = transformed(x, 1);
    const std::string files[] = {
        write("garbage", "this is not wisdom \x01\x02 ((("),
        write("truncated", "(fftw-3.3.10 fftwf_wisdom #x3c273a6a #x24236b2c #x7"),
        write("double", "(fftw-3.3.10 fftw_wisdom #x3c273a6a #xa1c5e4a7 #x1a6e6a6b #xd8a3cd54\n)\n"),
        write("empty", ""),
        (folder_ / "missing").string(),
    };
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(sig::useFftWisdomFile(path));
        sig::releaseFftPlans(0);
        EXPECT_EQ(transformed(x, 1), before);
    }
}

TEST_F(FftWisdomTest, AMeasuredPlanIsSavedAndThenUsedWithoutTouchingTheData) {
    const std::string path = (folder_ / "fftw-wisdom").string();
    EXPECT_FALSE(sig::useFftWisdomFile(path)); // nothing saved yet
    const std::size_t n = std::size_t{1} << 17;
    const std::vector<float> x = signalOf(n);
    const std::vector<double> want = referenceOf(x);

    // A measurement cut short by the time limit on a loaded machine can also save wisdom of less
    // than measured rigour, which gives no measured plan when taken in again: the whole round is
    // made again a few times before concluding.
    bool measured = false;
    bool taken = false;
    bool fromWisdom = false;
    std::vector<float> estimated, fromMeasured;
    for (int attempt = 0; attempt < 3 && !(measured && taken && fromWisdom); ++attempt) {
        sig::releaseFftPlans(0);
        estimated = transformed(x, 1); // the measured plan follows in the background
        expectClose(estimated, want);
        measured = measuredInTheBackground(x, want);
        EXPECT_GT(std::filesystem::file_size(path), 0u);
        expectClose(transformed(x, 1), want);

        // A fresh plan of that length now comes from the saved wisdom at once, on the buffer
        // that already holds the input.
        sig::releaseFftPlans(0);
        taken = sig::useFftWisdomFile(path);
        fromMeasured = transformed(x, 1);
        expectClose(fromMeasured, want);
        fromWisdom = sig::hasMeasuredFftPlan(false, n, 1);
    }
    EXPECT_TRUE(measured);
    EXPECT_TRUE(taken);
    EXPECT_TRUE(fromWisdom);
    // The measured plan's other arithmetic keeps within the stated bound of the estimated
    // plans that the threaded transforms use: four single-precision units of the tallest term.
    ASSERT_EQ(fromMeasured.size(), estimated.size());
    float tallest = 0.0f, furthest = 0.0f;
    for (std::size_t i = 0; i < estimated.size(); ++i) {
        tallest = std::max(tallest, std::fabs(estimated[i]));
        furthest = std::max(furthest, std::fabs(fromMeasured[i] - estimated[i]));
    }
    EXPECT_LE(furthest, 4.0f * std::numeric_limits<float>::epsilon() * tallest);
}

// The wisdom file is saved only as a regular file: a FIFO there, or a link to one (standing for
// a device), is neither read nor replaced; a link to a regular file is written through, the
// link and the file's permissions kept.
TEST_F(FftWisdomTest, MeasuredPlansAreSavedOnlyIntoARegularFile) {
    const std::size_t n = std::size_t{1} << 17;
    const std::vector<float> x = signalOf(n);
    const std::vector<double> want = referenceOf(x);
    const std::string path = (folder_ / "fftw-wisdom").string();
    const auto freshSession = [] {
        sig::releaseFftPlans(0);
        const std::lock_guard<std::mutex> lock(sig::detail::plannerMutex());
        fftwf_forget_wisdom();
    };
    for (const auto kind : {os::testing::WriteTargetKind::Fifo, os::testing::WriteTargetKind::LinkToFifo}) {
        SCOPED_TRACE(kind == os::testing::WriteTargetKind::Fifo ? "a FIFO" : "a link to a FIFO");
        ASSERT_TRUE(os::testing::makeWriteTarget(kind, path));
        EXPECT_FALSE(sig::useFftWisdomFile(path));
        freshSession();
        expectClose(transformed(x, 1), want);
        EXPECT_TRUE(measuredInTheBackground(x, want));
        EXPECT_TRUE(os::testing::writeTargetKept(kind, path));
        os::testing::removeWriteTarget(path);
    }
    ASSERT_TRUE(os::testing::makeLinkToRegularFile(path, ""));
    EXPECT_FALSE(sig::useFftWisdomFile(path)); // empty: no wisdom yet
    freshSession();
    expectClose(transformed(x, 1), want);
    EXPECT_TRUE(measuredInTheBackground(x, want));
    EXPECT_TRUE(os::testing::linkAndModeKept(path));
    EXPECT_GT(std::filesystem::file_size(os::testing::besideTarget(path)), 0u);
    sig::useFftWisdomFile("");
}

// The planner program measures a plan in a process of its own; its wisdom, taken into a
// fresh plan cache as a later session's would be, gives the measured plan at once.
TEST_F(FftWisdomTest, ThePlannerProgramsWisdomGivesTheMeasuredPlanAtOnce) {
    const std::size_t n = std::size_t{1} << 17; // real length; the plan is of n / 2 values
    const std::string path = (folder_ / "from-planner").string();
    const std::vector<float> x = signalOf(n);
    const std::vector<double> want = referenceOf(x);
    // As in the background, a measurement that runs out of the time limit is made again a few
    // times.
    bool taken = false;
    for (int attempt = 0; attempt < 3; ++attempt) {
        sig::releaseFftPlans(0);
        int status = -1;
        ASSERT_EQ(os::runProgram({QV_FFT_PLAN_HELPER, std::to_string(n / 2), "1", path}, status), 0);
        ASSERT_EQ(status, 0);
        taken = sig::useFftWisdomFile(path);
        expectClose(transformed(x, 1), want);
        if (taken && sig::hasMeasuredFftPlan(false, n, 1))
            break;
    }
    EXPECT_TRUE(taken);
    EXPECT_TRUE(sig::hasMeasuredFftPlan(false, n, 1)); // no waiting: from the wisdom
}

// With the planner program set, the background measuring goes through it and saves the
// plan; a planner that fails or is missing leaves the measuring to this process.
TEST_F(FftWisdomTest, TheBackgroundMeasuringUsesThePlannerProgramOrFallsBack) {
    const struct {
        const char* helper;
        std::size_t n;
    } cases[] = {{QV_FFT_PLAN_HELPER, std::size_t{1} << 18},
                 {"/bin/false", std::size_t{1} << 17},
                 {"/nonexistent/qv-fft-plan", std::size_t{1} << 19}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.helper);
        const std::string path = (folder_ / ("wisdom-" + std::to_string(c.n))).string();
        sig::useFftMeasureHelper(c.helper);
        sig::useFftWisdomFile(path);
        const std::vector<float> x = signalOf(c.n);
        const std::vector<double> want = referenceOf(x);
        expectClose(transformed(x, 1), want);
        EXPECT_TRUE(measuredInTheBackground(x, want));
        EXPECT_GT(std::filesystem::file_size(path), 0u);
        expectClose(transformed(x, 1), want);
    }
    sig::useFftMeasureHelper("");
}

// The planner program refuses what is not a length, a thread count and a file.
TEST(FftPlannerProgram, RefusesBadArguments) {
    const std::vector<std::vector<std::string>> bad = {
        {},
        {"1024", "1"},
        {"0", "1", "/tmp/x"},
        {"-8", "1", "/tmp/x"},
        {"12x", "1", "/tmp/x"},
        {"8", "0", "/tmp/x"},
        {"8", "1", ""},
        {"999999999999", "1", "/tmp/x"},
    };
    for (std::vector<std::string> args : bad) {
        args.insert(args.begin(), QV_FFT_PLAN_HELPER);
        int status = -1;
        ASSERT_EQ(os::runProgram(args, status), 0);
        EXPECT_EQ(status, 2) << args.size();
    }
}

// The planner program writes its wisdom only into a regular file: what is no regular file at
// its output (a FIFO, a link to one: standing for devices) is refused (status 5) and stays.
TEST(FftPlannerProgram, WritesItsWisdomOnlyIntoARegularFile) {
    os::testing::ScratchFolder folder("qv-fft-plan-output");
    ASSERT_FALSE(folder.path().empty());
    const std::string output = folder / "wisdom";
    for (const auto kind : {os::testing::WriteTargetKind::Fifo, os::testing::WriteTargetKind::LinkToFifo}) {
        ASSERT_TRUE(os::testing::makeWriteTarget(kind, output));
        int status = -1;
        ASSERT_EQ(os::runProgram({QV_FFT_PLAN_HELPER, "64", "1", output}, status), 0);
        EXPECT_EQ(status, 5);
        EXPECT_TRUE(os::testing::writeTargetKept(kind, output));
        os::testing::removeWriteTarget(output);
    }
    int status = -1;
    ASSERT_EQ(os::runProgram({QV_FFT_PLAN_HELPER, "64", "1", output}, status), 0);
    EXPECT_EQ(status, 0);
    EXPECT_GT(std::filesystem::file_size(output), 0u);
}

} // namespace
