/*
 * Checks the in-place FFT routines, Fourier_Transform and Log_2_N against reference transforms in
 * double precision and small cases worked by hand. The plan tests compare raw bins. The record
 * tests build a SpectrumRecord from a transient, let Fourier_Transform overwrite it, then check
 * its point count, scaling and bin order. A detectMode of 2 marks the samples as quadrature pairs,
 * which changes length, scale and order. The last tests cover padding, shared arrays, trace output
 * and concurrent use.
 */
#include "transform/fourier_transform.h"

#include "platform/os/trace.h"
#include "platform/signal/fft.h"
#include "platform/signal/inplace_fft.h"
#include "transform_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>

namespace {

using transform_test::naiveDft;
using transform_test::naiveRealDft;
using transform_test::testSignal;
using transform_test::transientRecord;
using transform_test::valuesOf;

// Gives the tolerances their scale: FFT rounding error follows the largest bin, so a bin near zero
// can't be held to its own relative error. An empty vector gives 0.
double largest(const std::vector<std::complex<double>>& v) {
    double m = 0.0;
    for (const auto& z : v)
        m = std::max(m, std::abs(z));
    return m;
}

std::vector<std::size_t> powersOfTwo() {
    return {8, 16, 32, 64, 128, 256, 512, 1024};
}

TEST(FftPlans, RealInPlaceMatchesDftLayoutDcAndNyquist) {
    for (std::size_t n : powersOfTwo()) {
        SCOPED_TRACE(n);
        const std::vector<float> x = testSignal(n);
        const auto ref = naiveRealDft(x);
        // The real transform needs two floats more than its input, since n reals yield n / 2 + 1
        // complex bins: 8 samples fill 5 bins, or 10 floats.
        sig::AlignedFloats buf = sig::allocateAlignedFloats(n + 2);
        std::copy(x.begin(), x.end(), buf.get());
        ASSERT_TRUE(sig::realForwardInPlace(buf.get(), n));
        const double tol = 1e-5 * largest(ref);
        for (std::size_t k = 0; k <= n / 2; ++k) {
            EXPECT_NEAR(buf[2 * k], ref[k].real(), tol) << "R" << k;
            EXPECT_NEAR(buf[2 * k + 1], ref[k].imag(), tol) << "I" << k;
        }
        // Zero frequency and Nyquist terms are real: their imaginary slots hold exact zeros.
        EXPECT_EQ(buf[1], 0.0f);
        EXPECT_EQ(buf[n + 1], 0.0f);
    }
}

TEST(FftPlans, ComplexInPlaceMatchesDft) {
    // 12 is in the list because the complex routine must also take a length that is not a power of
    // two.
    for (std::size_t count : {8u, 12u, 64u, 1024u}) {
        SCOPED_TRACE(count);
        const std::vector<float> v = testSignal(2 * count);
        std::vector<std::complex<double>> z(count);
        for (std::size_t j = 0; j < count; ++j)
            z[j] = {v[2 * j], v[2 * j + 1]};
        const auto ref = naiveDft(z);
        sig::AlignedFloats buf = sig::allocateAlignedFloats(2 * count);
        std::copy(v.begin(), v.end(), buf.get());
        ASSERT_TRUE(sig::complexForwardInPlace(buf.get(), count));
        const double tol = 1e-5 * largest(ref);
        for (std::size_t k = 0; k < count; ++k) {
            EXPECT_NEAR(buf[2 * k], ref[k].real(), tol);
            EXPECT_NEAR(buf[2 * k + 1], ref[k].imag(), tol);
        }
    }
}

TEST(FftPlans, RefusesLengthsItCannotTransform) {
    sig::AlignedFloats buf = sig::allocateAlignedFloats(16);
    EXPECT_FALSE(sig::realForwardInPlace(buf.get(), 0));
    // An odd length is refused, as are zero and a null buffer; the refusal is a false return.
    EXPECT_FALSE(sig::realForwardInPlace(buf.get(), 7));
    EXPECT_FALSE(sig::realForwardInPlace(nullptr, 8));
    EXPECT_FALSE(sig::complexForwardInPlace(buf.get(), 0));
    // The length is rounded up to a power of two, with 2 as the floor even for 0. Above 2^30 the
    // result is 0, which callers have to treat as "no length".
    EXPECT_EQ(sig::fftLengthFor(0), 2u);
    EXPECT_EQ(sig::fftLengthFor(1), 2u);
    EXPECT_EQ(sig::fftLengthFor(1024), 1024u);
    EXPECT_EQ(sig::fftLengthFor(1025), 2048u);
    EXPECT_EQ(sig::fftLengthFor(std::size_t(1) << 30), std::size_t(1) << 30);
    EXPECT_EQ(sig::fftLengthFor((std::size_t(1) << 30) + 1), 0u);
}

TEST(FourierTransform, RealTransientGivesSignedDcThenScaledMagnitudes) {
    for (std::size_t n : powersOfTwo()) {
        SCOPED_TRACE(n);
        // A negative offset makes the zero-frequency term negative: it is kept signed.
        const std::vector<float> x = testSignal(n, -3.0);
        const auto ref = naiveRealDft(x);
        SpectrumRecord r = transientRecord(x);
        Fourier_Transform(&r, false);
        // The n / 2 + 1 bins shrink to n / 2 points because the Nyquist bin is dropped.
        ASSERT_EQ(r.pointCount, static_cast<std::int32_t>(n / 2));
        ASSERT_EQ(r.samples.size(), n / 2);
        // Magnitudes are scaled by 1e6 over the transform length, so 8 samples give a factor of
        // 125000.
        const double s = 1.0e6 / static_cast<double>(n);
        const double tol = 1e-5 * largest(ref) * s;
        EXPECT_LT(r.samples[0], 0.0f);
        EXPECT_NEAR(r.samples[0], ref[0].real() * s, tol);
        for (std::size_t k = 1; k < n / 2; ++k) {
            EXPECT_NEAR(r.samples[k], std::abs(ref[k]) * s, tol) << k;
        }
    }
}

TEST(FourierTransform, QuadratureDataPutNegativeFrequenciesFirst) {
    for (std::size_t n : powersOfTwo()) {
        SCOPED_TRACE(n);
        const std::vector<float> v = testSignal(n);
        // n counts floats, so there are n / 2 complex points, and q is the half by which the
        // output is rotated.
        const std::size_t pairs = n / 2, q = pairs / 2;
        std::vector<std::complex<double>> z(pairs);
        for (std::size_t j = 0; j < pairs; ++j)
            z[j] = {v[2 * j], v[2 * j + 1]};
        const auto ref = naiveDft(z);
        SpectrumRecord r = transientRecord(v);
        r.detectMode = 2;
        Fourier_Transform(&r, false);
        ASSERT_EQ(r.pointCount, static_cast<std::int32_t>(pairs));
        ASSERT_EQ(r.samples.size(), pairs);
        const double s = 1.0e6 / static_cast<double>(pairs);
        const double tol = 1e-5 * largest(ref) * s;
        for (std::size_t i = 0; i < pairs; ++i) {
            // Maps an output position to its DFT bin. With 4 pairs q is 2, and positions 0, 1, 2,
            // 3 read bins 2, 3, 0, 1, which puts zero frequency in the middle.
            const std::size_t bin = i < q ? q + i : i - q;
            EXPECT_NEAR(r.samples[i], std::abs(ref[bin]) * s, tol) << i;
        }
    }
}

TEST(FourierTransform, SmallExamplesGiveExactLayouts) {
    // Real transient whose packed spectrum is R0 = 2, (3,4), (0,1), (6,8) and R4 = 7.
    {
        const std::complex<double> X[5] = {{2, 0}, {3, 4}, {0, 1}, {6, 8}, {7, 0}};
        std::vector<float> x(8);
        for (int j = 0; j < 8; ++j) {
            // Inverse real DFT by hand. Bins 0 and 4 have no mirror image and enter once; bins 1
            // to 3 enter twice, for themselves and their conjugates.
            double v = X[0].real() + X[4].real() * ((j % 2) ? -1.0 : 1.0);
            for (int k = 1; k < 4; ++k) {
                const double a = 2.0 * std::numbers::pi * j * k / 8.0;
                v += 2.0 * (X[k].real() * std::cos(a) - X[k].imag() * std::sin(a));
            }
            x[j] = static_cast<float>(v / 8.0);
        }
        SpectrumRecord r = transientRecord(x);
        Fourier_Transform(&r, false);
        const std::vector<float> got = valuesOf(r);
        // The magnitudes of (3,4), (0,1) and (6,8) are 5, 1 and 10. The 7 at Nyquist must not
        // appear.
        const std::vector<float> want = {2 * 125000.0f, 5 * 125000.0f, 1 * 125000.0f, 10 * 125000.0f};
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i)
            EXPECT_NEAR(got[i], want[i], 0.5f) << i;
    }
    // Quadrature: 4 pairs give |X2|, |X3|, |X0|, |X1|, each times 250000.
    {
        const std::vector<float> v = {1, 0, 0, 0, 0, 0, 0, 0}; // impulse: every |X_k| = 1
        std::vector<float> w = {1, 2, -1, 0.5f, 0, -2, 3, 1};
        std::vector<std::complex<double>> z(4);
        for (int j = 0; j < 4; ++j)
            z[j] = {w[2 * j], w[2 * j + 1]};
        const auto ref = naiveDft(z);
        SpectrumRecord r = transientRecord(w);
        r.detectMode = 2;
        Fourier_Transform(&r, false);
        const std::vector<float> got = valuesOf(r);
        ASSERT_EQ(got.size(), 4u);
        const int bins[4] = {2, 3, 0, 1};
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(got[i], std::abs(ref[bins[i]]) * 250000.0, 0.1) << i;
        SpectrumRecord impulse = transientRecord(v);
        impulse.detectMode = 2;
        Fourier_Transform(&impulse, false);
        // Exact comparison works here: each magnitude is 1 and 250000 is representable as a float.
        for (float m : valuesOf(impulse))
            EXPECT_EQ(m, 250000.0f);
    }
}

TEST(FourierTransform, LengthsThatAreNotPowersOfTwoAreZeroPadded) {
    const std::vector<float> x = testSignal(12);
    std::vector<float> padded = x;
    padded.resize(16, 0.0f);
    const auto ref = naiveRealDft(padded);
    SpectrumRecord r = transientRecord(x);
    Fourier_Transform(&r, false);
    ASSERT_EQ(r.pointCount, 8);
    // Starts at 1 because point 0 keeps its sign and can't be compared with a magnitude. The
    // divisor is the padded length 16, not the 12 samples supplied.
    for (std::size_t k = 1; k < 8; ++k)
        EXPECT_NEAR(r.samples[k], std::abs(ref[k]) * 1e6 / 16, 1e-5 * 1e6);

    // 10 quadrature values (5 pairs) become 8 pairs.
    SpectrumRecord q = transientRecord(testSignal(10));
    q.detectMode = 2;
    Fourier_Transform(&q, false);
    EXPECT_EQ(q.pointCount, 8);
    EXPECT_EQ(q.samples.size(), 8u);
}

TEST(FourierTransform, RecordsWithoutDataAreLeftAlone) {
    SpectrumRecord r;
    r.pointCount = 0;
    Fourier_Transform(&r, false);
    EXPECT_EQ(r.pointCount, 0);
    EXPECT_TRUE(r.samples.empty());
    // Passes if the call simply returns.
    Fourier_Transform(nullptr, false);

    // pointCount larger than the array: the missing samples count as zeros.
    SpectrumRecord shortArray = transientRecord({1, 1, 1, 1});
    shortArray.pointCount = 8;
    Fourier_Transform(&shortArray, false);
    ASSERT_EQ(shortArray.pointCount, 4);
    // Four ones sum to 4, while the scale comes from the padded length: 1e6 / 8 = 125000.
    EXPECT_FLOAT_EQ(shortArray.samples[0], 4.0f * 125000.0f);
}

TEST(FourierTransform, KeepsACopyOfTheRecordIntact) {
    const std::vector<float> x = testSignal(64);
    SpectrumRecord r = transientRecord(x);
    const SpectrumRecord before = r; // shares the sample array
    Fourier_Transform(&r, false);
    // The transform has to give the record an array of its own before writing, or the copy would
    // change with it.
    EXPECT_EQ(valuesOf(before), x);
    EXPECT_FALSE(r.samples.sharesWith(before.samples));
}

TEST(FourierTransform, TimingLineOnlyForRealTransformsWhenAsked) {
    SpectrumRecord real = transientRecord(testSignal(32));
    os::TraceCapture trace;
    Fourier_Transform(&real, true);
    const std::string timed = trace.text();
    // rfind with position 0 tests for a prefix.
    EXPECT_EQ(timed.rfind("The FFT took ", 0), 0u) << timed;
    EXPECT_NE(timed.find("  seconds\n"), std::string::npos) << timed;
    EXPECT_EQ(std::count(timed.begin(), timed.end(), '\n'), 1);

    // Emptied so that the checks below see only what the later calls write.
    trace.clear();
    SpectrumRecord quad = transientRecord(testSignal(32));
    quad.detectMode = 2;
    Fourier_Transform(&quad, true);
    EXPECT_EQ(trace.text(), "");

    SpectrumRecord quiet = transientRecord(testSignal(32));
    Fourier_Transform(&quiet, false);
    EXPECT_EQ(trace.text(), "");
}

TEST(FourierTransform, PlansAreMadeSafelyFromManyThreadsAlongsideThePlatformFfts) {
    // Each thread plans new lengths here and in the platform's cache at the same time.
    std::vector<std::thread> threads;
    // One slot per thread, so no lock is needed; the slots are read after the joins.
    std::vector<int> failures(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, &failures] {
            for (int e = 3; e < 12; ++e) {
                // Odd exponents add 2(t + 1), giving each thread lengths of its own that need
                // padding: e = 3, t = 0 gives 10, padded to 16. Even exponents give powers of two
                // shared by all threads.
                const std::size_t n = (std::size_t(1) << e) + 2 * static_cast<std::size_t>(t + 1) * (e % 2);
                SpectrumRecord r = transientRecord(std::vector<float>(n, 1.0f));
                Fourier_Transform(&r, false);
                const std::size_t len = sig::fftLengthFor(n);
                // All-ones input sums to n, so point 0 is 1e6 * n / len: 625000 for 10 samples
                // padded to 16.
                if (r.samples.size() != len / 2 ||
                    std::fabs(r.samples[0] - 1.0e6f * float(n) / float(len)) > 1.0f) {
                    ++failures[static_cast<std::size_t>(t)];
                }
                std::vector<float> in(2 * n + 2 * t, 0.5f), out(in.size());
                if (!sig::fftRealForward(in.data(), out.data(), in.size(), sig::RealLayout::Pack)) {
                    ++failures[static_cast<std::size_t>(t)];
                }
            }
        });
    }
    for (auto& th : threads)
        th.join();
    for (int f : failures)
        EXPECT_EQ(f, 0);
}

TEST(Log2N, CountsHalvingsAndGuardsLengthsBelowOne) {
    // The result is the floor of the base-2 logarithm: 1000 halves nine times before reaching 1.
    // Anything below 1 gives -1.
    const std::pair<int, int> cases[] = {{1, 0},        {2, 1},  {1024, 10}, {1000, 9},  {3, 1},
                                         {1 << 30, 30}, {0, -1}, {-1, -1},   {-1024, -1}};
    for (const auto& [n, order] : cases)
        EXPECT_EQ(Log_2_N(n), order) << n;
}

} // namespace
