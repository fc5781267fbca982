// The phase of the manual phasing panel, the absorption and phase-difference traces of one
// recalculation, and the digit split of the panel's knobs.
#include "transform/manual_phasing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <vector>

namespace {

// The two closed-form tests divide this by n to get Hz per point, for example 1000 Hz at n = 1000.
constexpr double kBandwidth = 1.0e6;

struct Halves {
    std::vector<float> re;
    std::vector<float> im;
};

// Repeatable data without a random source: re holds whole numbers from -50 to 50 and im from -48
// to 48, all exact in float, so the comparisons see only the rounding of the phase arithmetic.
Halves halves(std::size_t n) {
    Halves h{std::vector<float>(n), std::vector<float>(n)};
    for (std::size_t i = 0; i < n; ++i) {
        h.re[i] = static_cast<float>((i * 37) % 101) - 50.0f;
        h.im[i] = static_cast<float>((i * 53) % 97) - 48.0f;
    }
    return h;
}

// Expected real part after a turn by phase, computed in double and narrowed to float once at the
// end. The tests compare it with ASSERT_EQ, so rounding the cosine or sine to float first could
// make them fail in the last bit.
float absorptionAt(const Halves& h, std::size_t i, double phase) {
    return static_cast<float>(static_cast<double>(h.re[i]) * std::cos(phase) -
                              static_cast<double>(h.im[i]) * std::sin(phase));
}

TEST(ManualPhasing, ModeThreeFromPointZeroIsTheQuadraticModel) {
    struct Case {
        double a, b, c, f0;
    };
    const std::size_t n = 4096;
    const double h = kBandwidth / static_cast<double>(n);
    const Halves data = halves(n);
    for (const Case& c : {Case{1.5e-9, 2.0e-3, 0.7, 250.0e3}, Case{-3.0e-10, -1.0e-4, -2.1, 0.0},
                          Case{0.0, 5.0e-5, 0.0, 900.0e3}}) {
        ManualPhaseSettings s;
        s.secondOrder = c.a;
        s.firstOrder = c.b;
        s.constant = c.c;
        s.mode = 3;
        s.finalFrequency = c.f0;
        std::vector<float> absorption(n);
        // A null difference pointer with length 0 asks for the absorption alone.
        manualPhaseTraces(s, kBandwidth, data.re.data(), data.im.data(), n, absorption.data(), nullptr, 0);
        for (std::size_t i = 0; i < n; ++i) {
            const double f = static_cast<double>(i) * h;
            const double model = c.a * (f - c.f0) * (f - c.f0) - c.b * f + c.c;
            // The tolerance grows with the phase, which passes 1000 rad in the first case.
            ASSERT_NEAR(manualPhaseAt(s, kBandwidth, n, i), model, 1e-9 * (1.0 + std::fabs(model))) << i;
            ASSERT_EQ(absorption[i], absorptionAt(data, i, manualPhaseAt(s, kBandwidth, n, i))) << i;
        }
    }
}

TEST(ManualPhasing, FirstOrderTermChangesSignAtTheIntercept) {
    // With A = C = 0 the phase is -s(i) B v: +B v left of i0, -B v at and right of it.
    const std::size_t n = 1000;
    const double h = kBandwidth / static_cast<double>(n);
    const double b = 3.0e-4;
    const int i0 = 400;
    struct Case {
        int mode;
        double (*v)(double i, double i0);
    };
    // v is in points and is scaled by h below. Modes 1 and 3 measure from point 0, so the phase
    // jumps at the intercept, from +119.7 at 399 to -120 at 400. Modes 2 and 4 measure from the
    // intercept, which gives a crease instead: -0.3 at both 399 and 401. Modes 0 and 7 mirror that
    // distance and give +0.3 at both.
    const Case cases[] = {
        {1, [](double i, double) { return i; }},       {2, [](double i, double z) { return i - z; }},
        {3, [](double i, double) { return i; }},       {4, [](double i, double z) { return i - z; }},
        {0, [](double i, double z) { return z - i; }}, {7, [](double i, double z) { return z - i; }},
    };
    for (const Case& c : cases) {
        ManualPhaseSettings s;
        s.firstOrder = b;
        s.intercept = i0;
        s.mode = c.mode;
        s.delayFlag = 1;
        // Both ends and the three points around the intercept. At 400 itself v is 0 in four of the
        // modes, so only modes 1 and 3 show which side that point belongs to.
        for (const std::size_t i :
             {std::size_t{0}, std::size_t{399}, std::size_t{400}, std::size_t{401}, std::size_t{999}}) {
            const double v = c.v(static_cast<double>(i), i0) * h;
            const double expected = static_cast<int>(i) < i0 ? b * v : -b * v;
            EXPECT_NEAR(manualPhaseAt(s, kBandwidth, n, i), expected, 1e-12) << c.mode << " " << i;
        }
    }
}

TEST(ManualPhasing, LimitPhasesOnlyItsWindow) {
    const std::size_t n = 1024;
    const Halves data = halves(n);
    ManualPhaseSettings s;
    s.secondOrder = 2.0e-9;
    s.firstOrder = 1.0e-3;
    s.constant = 0.3;
    s.mode = 3;
    s.limit = true;
    s.processStart = 100;
    s.processEnd = 200;
    // Both traces start at 9 so that a zero outside the window proves it was written, not left
    // over.
    std::vector<float> absorption(n, 9.0f);
    std::vector<float> difference(n, 9.0f);
    manualPhaseTraces(s, kBandwidth, data.re.data(), data.im.data(), n, absorption.data(), difference.data(),
                      n);
    const auto phase = [&](std::size_t i) { return manualPhaseAt(s, kBandwidth, n, i); };
    for (std::size_t i = 0; i < n; ++i) {
        // The window is half open: point 100 is phased, point 200 is not.
        if (i < 100 || i >= 200) {
            ASSERT_EQ(absorption[i], 0.0f) << i;
            ASSERT_EQ(difference[i], 0.0f) << i;
            continue;
        }
        ASSERT_EQ(absorption[i], absorptionAt(data, i, phase(i))) << i;
        // Point 199 has no successor inside the window, so its difference is its own phase. Point
        // 198 still gets a true difference, unlike the next-to-last point in the unlimited case
        // tested below.
        const double expected = i == 199 ? phase(199) : phase(i) - phase(i + 1);
        ASSERT_EQ(difference[i], static_cast<float>(expected)) << i;
    }
}

TEST(ManualPhasing, LastTwoDifferencesAreThePhaseItselfOverAllParts) {
    // Long enough to be split over threads: the differences across part boundaries match.
    const std::size_t n = std::size_t{1} << 19;
    const Halves data = halves(n);
    ManualPhaseSettings s;
    s.secondOrder = 4.0e-11;
    s.firstOrder = 2.0e-5;
    s.constant = -0.4;
    s.intercept = 1000;
    s.mode = 1;
    s.finalFrequency = 300.0e3;
    std::vector<float> absorption(n);
    std::vector<float> difference(n);
    manualPhaseTraces(s, kBandwidth, data.re.data(), data.im.data(), n, absorption.data(), difference.data(),
                      n);
    const auto phase = [&](std::size_t i) { return manualPhaseAt(s, kBandwidth, n, i); };
    // The loop stops two points early because the last two elements follow another rule, checked
    // after it.
    for (std::size_t i = 0; i + 2 < n; ++i)
        ASSERT_EQ(difference[i], static_cast<float>(phase(i) - phase(i + 1))) << i;
    EXPECT_EQ(difference[n - 2], static_cast<float>(phase(n - 2)));
    EXPECT_EQ(difference[n - 1], static_cast<float>(phase(n - 1)));
    // A stride of 4099 samples 128 of the 524288 points, and being no power of two it drifts
    // across evenly sized parts.
    for (std::size_t i = 0; i < n; i += 4099)
        ASSERT_EQ(absorption[i], absorptionAt(data, i, phase(i))) << i;
}

TEST(ManualPhasing, WindowIsHeldToTheData) {
    struct Case {
        bool limit;
        int first, end;
        std::size_t start, stop;
    };
    // In order: without the limit the panel's range is ignored, a range wider than the data is cut
    // to 0 .. 1024, an empty range stays empty, an end before the start gives an empty window at
    // the start, and a start past the data gives an empty window at 1024.
    for (const Case& c :
         {Case{false, 100, 200, 0, 1024}, Case{true, -5, 2000, 0, 1024}, Case{true, 300, 300, 300, 300},
          Case{true, 500, 200, 500, 500}, Case{true, 1500, 2000, 1024, 1024}}) {
        ManualPhaseSettings s;
        s.limit = c.limit;
        s.processStart = c.first;
        s.processEnd = c.end;
        const ManualPhaseWindow w = manualPhaseWindow(s, 1024);
        EXPECT_EQ(w.start, c.start) << c.first << " " << c.end;
        EXPECT_EQ(w.end, c.stop) << c.first << " " << c.end;
    }
}

TEST(ManualPhasing, DigitsSplitAndJoin) {
    struct Case {
        double value;
        PhaseDigits digits;
        double joined;
    };
    // The value is rounded to thousandths before it is split, and each digit carries the sign:
    // -1.2346 becomes -1.235, then -1, -2, -3, -5. Rounding can carry into the integer, as 0.9996
    // does, and the integer may exceed one digit. Joining therefore returns the rounded value, not
    // the input.
    for (const Case& c :
         {Case{-1.2346, {-1, -2, -3, -5}, -1.235}, Case{1.2346, {1, 2, 3, 5}, 1.235},
          Case{0.3, {0, 3, 0, 0}, 0.3}, Case{0.9996, {1, 0, 0, 0}, 1.0}, Case{-10.0, {-10, 0, 0, 0}, -10.0},
          Case{0.0, {0, 0, 0, 0}, 0.0}, Case{7.0004, {7, 0, 0, 0}, 7.0}}) {
        const PhaseDigits d = splitPhaseDigits(c.value);
        EXPECT_EQ(d.integer, c.digits.integer) << c.value;
        EXPECT_EQ(d.tenths, c.digits.tenths) << c.value;
        EXPECT_EQ(d.hundredths, c.digits.hundredths) << c.value;
        EXPECT_EQ(d.thousandths, c.digits.thousandths) << c.value;
        EXPECT_NEAR(joinPhaseDigits(d), c.joined, 1e-12) << c.value;
    }
}

TEST(ManualPhasing, NegateAndShift) {
    std::vector<float> v{1.5f, -2.0f, 0.0f};
    negateTrace(v.data(), v.size());
    EXPECT_EQ(v, (std::vector<float>{-1.5f, 2.0f, -0.0f}));
    // The comparison above treats 0.0 and -0.0 as equal, so the sign bit needs its own check.
    EXPECT_TRUE(std::signbit(v[2]));
    // A count of 2 shifts only the first two values and leaves the third as it was.
    shiftTrace(v.data(), 2, 5.0);
    EXPECT_EQ(v, (std::vector<float>{3.5f, 7.0f, -0.0f}));
}

} // namespace
