/*
 * Checks the real and complex transforms in float and double, mostly against a direct sum over the
 * definition. For real input that reference goes from dftOfReal through packedFromDft, which
 * orders its terms as the layout under test does, so results compare element by element. Where the
 * direct sum is not used, the transform is its own reference: aligned data for unaligned, double
 * precision for the threaded float runs. The threaded test needs lengths that no earlier float
 * call has used, so the other tests stay at 32 values or fewer.
 */
#include "platform/signal/fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <thread>
#include <vector>

namespace {

using Cx = std::complex<double>;

// Direct DFT in double: sign -1 forward, +1 inverse, never normalised.
std::vector<Cx> dft(const std::vector<Cx>& x, int sign) {
    const std::size_t n = x.size();
    std::vector<Cx> out(n);
    for (std::size_t k = 0; k < n; ++k) {
        Cx s = 0.0;
        for (std::size_t j = 0; j < n; ++j) {
            // The product is reduced modulo n before it becomes an angle. A whole turn changes
            // nothing, and a small angle keeps cos and sin accurate: for n = 8 and j = k = 7, 49 %
            // 8 = 1 gives an eighth of a turn instead of 49 eighths.
            const double ang = sign * 2.0 * std::numbers::pi * double(j * k % n) / double(n);
            s += x[j] * Cx(std::cos(ang), std::sin(ang));
        }
        out[k] = s;
    }
    return out;
}

// Widening to complex with zero imaginary parts gives all n terms, including the mirrored upper
// half that packedFromDft leaves out.
std::vector<Cx> dftOfReal(const std::vector<double>& x) {
    return dft(std::vector<Cx>(x.begin(), x.end()), -1);
}

// The same real spectrum written out in either layout, from the reference DFT.
std::vector<double> packedFromDft(const std::vector<Cx>& X, sig::RealLayout layout) {
    // n must be even and at least 2. For n = 8, Pack is R0 R1 I1 R2 I2 R3 I3 R4 and Perm is R0 R4
    // R1 I1 R2 I2 R3 I3. Both fill exactly n values, because the first and the middle term of a
    // real signal have no imaginary part to store.
    const std::size_t n = X.size();
    std::vector<double> p;
    p.push_back(X[0].real());
    if (layout == sig::RealLayout::Perm) {
        p.push_back(X[n / 2].real());
    }
    for (std::size_t k = 1; k < n / 2; ++k) {
        p.push_back(X[k].real());
        p.push_back(X[k].imag());
    }
    if (layout == sig::RealLayout::Pack) {
        p.push_back(X[n / 2].real());
    }
    return p;
}

const std::vector<double> kEight = {1.0, 2.0, 0.0, -1.0, 3.5, 0.25, -2.0, 4.0};

TEST(Fft, RealForwardLayoutsMatchDirectDftOfEightPoints) {
    const auto X = dftOfReal(kEight);
    // X0 = 7.75 and X4 = 1 - 2 + 0 + 1 + 3.5 - 0.25 - 2 - 4 = -2.75 (hand check of the reference).
    EXPECT_NEAR(X[0].real(), 7.75, 1e-12);
    EXPECT_NEAR(X[4].real(), -2.75, 1e-12);
    for (auto layout : {sig::RealLayout::Pack, sig::RealLayout::Perm}) {
        const auto want = packedFromDft(X, layout);
        std::vector<double> outD(8);
        ASSERT_TRUE(sig::fftRealForward(kEight.data(), outD.data(), 8, layout));
        // The float pass has its own rounded copy of the input and a tolerance a million times
        // wider, as single precision carries only about seven digits.
        std::vector<float> inF(kEight.begin(), kEight.end()), outF(8);
        ASSERT_TRUE(sig::fftRealForward(inF.data(), outF.data(), 8, layout));
        for (std::size_t i = 0; i < 8; ++i) {
            EXPECT_NEAR(outD[i], want[i], 1e-12) << "double, element " << i;
            EXPECT_NEAR(outF[i], want[i], 1e-5) << "float, element " << i;
        }
    }
}

TEST(Fft, PackAndPermElementOrder) {
    // x_n = (-1)^n puts n into the Nyquist term only; a constant puts n into R0 only.
    const std::vector<float> alternating = {1, -1, 1, -1, 1, -1, 1, -1};
    std::vector<float> pack(8), perm(8);
    ASSERT_TRUE(sig::fftRealForward(alternating.data(), pack.data(), 8, sig::RealLayout::Pack));
    ASSERT_TRUE(sig::fftRealForward(alternating.data(), perm.data(), 8, sig::RealLayout::Perm));
    const std::vector<float> wantPack = {0, 0, 0, 0, 0, 0, 0, 8};
    const std::vector<float> wantPerm = {0, 8, 0, 0, 0, 0, 0, 0};
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_NEAR(pack[i], wantPack[i], 1e-6) << i;
        EXPECT_NEAR(perm[i], wantPerm[i], 1e-6) << i;
    }
    // cos(2*pi*n/8): X1 = X7 = 4, real; sin: X1 = -4i.
    std::vector<float> c(8), s(8);
    for (int j = 0; j < 8; ++j) {
        c[j] = float(std::cos(2 * std::numbers::pi * j / 8));
        s[j] = float(std::sin(2 * std::numbers::pi * j / 8));
    }
    ASSERT_TRUE(sig::fftRealForward(c.data(), c.data(), 8, sig::RealLayout::Pack)); // in place
    // Perm puts R4 in element 1, so R1 and I1 sit one place later than in Pack: elements 2 and 3
    // here, 1 and 2 for the cosine above.
    ASSERT_TRUE(sig::fftRealForward(s.data(), s.data(), 8, sig::RealLayout::Perm));
    EXPECT_NEAR(c[1], 4.0f, 1e-5);  // R1 in Pack
    EXPECT_NEAR(c[2], 0.0f, 1e-5);  // I1
    EXPECT_NEAR(s[2], 0.0f, 1e-5);  // R1 in Perm
    EXPECT_NEAR(s[3], -4.0f, 1e-5); // I1
}

TEST(Fft, RealInverseIsUnnormalisedInBothLayouts) {
    for (auto layout : {sig::RealLayout::Pack, sig::RealLayout::Perm}) {
        std::vector<double> spec(8), back(8);
        ASSERT_TRUE(sig::fftRealForward(kEight.data(), spec.data(), 8, layout));
        // Neither direction divides by n, so a round trip multiplies by the length: the first
        // value, 1.0, comes back as 8.0. The spectrum must be read in the layout it was written
        // in.
        ASSERT_TRUE(sig::fftRealInverse(spec.data(), back.data(), 8, layout));
        for (std::size_t i = 0; i < 8; ++i) {
            EXPECT_NEAR(back[i], 8.0 * kEight[i], 1e-12);
        }
        // The same round trip within one array, so input and output may be the same memory in both
        // directions.
        std::vector<float> f(kEight.begin(), kEight.end());
        ASSERT_TRUE(sig::fftRealForward(f.data(), f.data(), 8, layout));
        ASSERT_TRUE(sig::fftRealInverse(f.data(), f.data(), 8, layout));
        for (std::size_t i = 0; i < 8; ++i) {
            EXPECT_NEAR(f[i], 8.0 * kEight[i], 1e-4);
        }
    }
}

TEST(Fft, ComplexForwardAndInverseMatchDirectDft) {
    // The complex transform takes odd lengths too: the counts cover a single value, a power of
    // two, an even composite and an odd prime.
    for (std::size_t count : {1u, 4u, 6u, 7u}) {
        std::vector<Cx> x(count);
        std::vector<double> inD(2 * count);
        for (std::size_t j = 0; j < count; ++j) {
            x[j] = Cx(0.5 * double(j) - 1.0, std::sin(double(j)));
            inD[2 * j] = x[j].real();
            inD[2 * j + 1] = x[j].imag();
        }
        for (int sign : {-1, +1}) {
            const auto want = dft(x, sign);
            std::vector<double> outD(2 * count);
            // Made anew for each sign, since the float transform overwrites it in place. The
            // double one writes to outD and leaves inD intact for the second sign.
            std::vector<float> f(inD.begin(), inD.end());
            if (sign < 0) {
                ASSERT_TRUE(sig::fftComplexForward(inD.data(), outD.data(), count));
                ASSERT_TRUE(sig::fftComplexForward(f.data(), f.data(), count));
            } else {
                ASSERT_TRUE(sig::fftComplexInverse(inD.data(), outD.data(), count));
                ASSERT_TRUE(sig::fftComplexInverse(f.data(), f.data(), count));
            }
            for (std::size_t k = 0; k < count; ++k) {
                EXPECT_NEAR(outD[2 * k], want[k].real(), 1e-12);
                EXPECT_NEAR(outD[2 * k + 1], want[k].imag(), 1e-12);
                EXPECT_NEAR(f[2 * k], want[k].real(), 1e-5);
                EXPECT_NEAR(f[2 * k + 1], want[k].imag(), 1e-5);
            }
        }
    }
}

TEST(Fft, RealMagnitudeKeepsSignedDcAndDropsNyquist) {
    const std::vector<float> in(kEight.begin(), kEight.end());
    const auto X = dftOfReal(kEight);
    const float s = 1e6f / 8.0f;
    // Eight real values give n/2 = 4 magnitudes, for terms 0 to 3; there is no room for the
    // Nyquist term.
    std::vector<float> out(4);
    ASSERT_TRUE(sig::fftRealMagnitude(in.data(), 8, out.data(), s));
    // The expected value is 7.75 * 125000 = 968750. Floats of that size are 0.0625 apart, so 0.5
    // allows eight steps of rounding.
    EXPECT_NEAR(out[0], float(X[0].real()) * s, 0.5f);
    for (std::size_t k = 1; k < 4; ++k) {
        EXPECT_NEAR(out[k], float(std::abs(X[k])) * s, 0.5f) << k;
    }
    // A negative mean gives a negative first value.
    const std::vector<float> negative = {-1, -1, -1, -1};
    ASSERT_TRUE(sig::fftRealMagnitude(negative.data(), 4, out.data(), 1.0f));
    EXPECT_FLOAT_EQ(out[0], -4.0f);
    EXPECT_FLOAT_EQ(out[1], 0.0f);
}

TEST(Fft, RejectsLengthsItCannotLayOut) {
    // The 7.0 in y is a marker: the loop at the end shows that a refused call wrote nothing to its
    // output.
    std::vector<float> x(8, 1.0f), y(8, 7.0f);
    EXPECT_FALSE(sig::fftRealForward(x.data(), y.data(), 7, sig::RealLayout::Pack));
    EXPECT_FALSE(sig::fftRealForward(x.data(), y.data(), 0, sig::RealLayout::Perm));
    EXPECT_FALSE(sig::fftRealInverse(x.data(), y.data(), 1, sig::RealLayout::Pack));
    EXPECT_FALSE(sig::fftRealMagnitude(x.data(), 3, y.data(), 1.0f));
    EXPECT_FALSE(sig::fftComplexForward(x.data(), y.data(), 0));
    EXPECT_FALSE(sig::fftComplexForward(static_cast<const float*>(nullptr), y.data(), 4));
    for (float v : y) {
        EXPECT_EQ(v, 7.0f);
    }
}

TEST(Fft, UnalignedArraysGiveTheSameResult) {
    // One float past an aligned start is never SIMD-aligned, so this takes the unaligned plans.
    std::vector<float> storage(2 * 16 + 1), ref(2 * 16);
    for (std::size_t i = 0; i < ref.size(); ++i) {
        ref[i] = float(std::cos(0.3 * double(i)) + 0.1 * double(i % 3));
    }
    float* shifted = storage.data() + 1;
    std::copy(ref.begin(), ref.end(), shifted);
    std::vector<float> want(ref.size());
    ASSERT_TRUE(sig::fftComplexForward(ref.data(), want.data(), 16));
    ASSERT_TRUE(sig::fftComplexForward(shifted, shifted, 16));
    for (std::size_t i = 0; i < ref.size(); ++i) {
        EXPECT_NEAR(shifted[i], want[i], 1e-5);
    }
    // The complex transform has overwritten the shifted copy, so it is filled again. The same 32
    // floats now count as 32 real values instead of 16 pairs.
    std::copy(ref.begin(), ref.end(), shifted);
    std::vector<float> wantReal(32);
    ASSERT_TRUE(sig::fftRealForward(ref.data(), wantReal.data(), 32, sig::RealLayout::Perm));
    ASSERT_TRUE(sig::fftRealForward(shifted, shifted, 32, sig::RealLayout::Perm));
    for (std::size_t i = 0; i < 32; ++i) {
        EXPECT_NEAR(shifted[i], wantReal[i], 1e-5);
    }
}

TEST(Fft, ThreadsTransformingDifferentSizesAtOnce) {
    // Eight threads run single-precision transforms of sizes that nothing has planned yet, so
    // planning and execution overlap; every result is checked against the double-precision
    // transform of the same input, made beforehand.
    const std::vector<std::size_t> sizes = {48, 200, 640, 1536, 4000, 2050};
    struct Job {
        std::vector<float> input;
        std::vector<double> wantPack;
        std::vector<double> wantComplex;
    };
    std::vector<Job> jobs;
    for (std::size_t n : sizes) {
        Job j;
        j.input.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            j.input[i] = float(std::sin(0.01 * double(i * n % 977)) + double(i % 5));
        }
        // The reference starts from the floats already rounded, which widen exactly, so both
        // precisions transform the same values and differ only by the arithmetic.
        std::vector<double> d(j.input.begin(), j.input.end());
        j.wantPack.resize(n);
        j.wantComplex.resize(n);
        ASSERT_TRUE(sig::fftRealForward(d.data(), j.wantPack.data(), n, sig::RealLayout::Pack));
        // The n values are read here as n/2 interleaved pairs, so both results hold n numbers and
        // one loop can compare them.
        ASSERT_TRUE(sig::fftComplexForward(d.data(), j.wantComplex.data(), n / 2));
        jobs.push_back(std::move(j));
    }
    // One slot for each thread, written by that thread alone, so counting needs no lock; the slots
    // are read only after the joins.
    std::vector<int> failures(8, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 12; ++round) {
                // With six jobs, threads 0 and 6 both begin with length 48 and threads 1 and 7
                // with 200, so equal and different lengths meet at the start. Twelve rounds take
                // each thread through every job twice.
                const Job& j = jobs[std::size_t(t + round) % jobs.size()];
                const std::size_t n = j.input.size();
                // The jobs are shared by all the threads and must stay unchanged, so the in-place
                // transform works on a private copy.
                std::vector<float> real(n), cplx(j.input);
                if (!sig::fftRealForward(j.input.data(), real.data(), n, sig::RealLayout::Pack) ||
                    !sig::fftComplexForward(cplx.data(), cplx.data(), n / 2)) {
                    ++failures[std::size_t(t)];
                    continue;
                }
                // The sums grow with the length, and their rounding error with them, so the
                // tolerance does too: 0.00048 for 48 values, 0.04 for 4000.
                const double tol = 1e-5 * double(n);
                for (std::size_t i = 0; i < n; ++i) {
                    if (std::fabs(real[i] - j.wantPack[i]) > tol ||
                        std::fabs(cplx[i] - j.wantComplex[i]) > tol) {
                        // The first mismatch ends the comparison, so a round adds at most one
                        // failure however many elements are off.
                        ++failures[std::size_t(t)];
                        break;
                    }
                }
            }
        });
    }
    for (auto& th : threads) {
        th.join();
    }
    for (std::size_t t = 0; t < 8; ++t) {
        EXPECT_EQ(failures[t], 0) << "thread " << t;
    }
}

} // namespace
