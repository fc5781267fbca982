// Background, centroid and area between the cursors, sample statistics, and the numbers
// of the mass-domain window.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "deconv/mass_domain.h"
#include "deconv/spectrum_statistics.h"
#include "spectrum/calibration_law.h"
#include "synthetic_trace.h"

using namespace deconv_test;

namespace {

// By hand, the four unit-wide trapezoids are 0.5 + 1.5 + 1.5 + 0.5 = 4 with the baseline at 0, and
// the symmetry of the peak puts its centroid on the middle point. The x values fall, as in a
// displayed trace, so the area must come out positive for descending m/z.
TEST(SpectrumStatistics, CentroidAndAreaOfATriangle) {
    const double x[] = {1004.0, 1003.0, 1002.0, 1001.0, 1000.0};
    const float y[] = {0.0f, 1.0f, 2.0f, 1.0f, 0.0f};
    for (const auto& [lo, hi] : {std::pair{1000.0, 1004.0}, std::pair{1000.0, 1004.0}}) {
        const CentroidArea r = centroidArea(5, x, y, lo, hi, 0.0);
        EXPECT_EQ(centroidText(r.centroid), " centroid =  1002.0000");
        EXPECT_DOUBLE_EQ(r.area, 4.0);
        EXPECT_EQ(areaText(r.area), " area =    4.000");
        EXPECT_FLOAT_EQ(r.yMax, 2.0f);
    }
}

TEST(SpectrumStatistics, CentroidAndAreaOfANoisyPeakMatchTheReference) {
    // 201 points with one Gaussian over uniform noise between 0 and 4. The generator's seed is
    // fixed, so the expected figures hold only for these exact arguments.
    const Trace t = makeTrace(1000.1, 999.9, 0.001, {{1000.0123, 500.0}}, 0.004, 4.0);
    // The cursors lie about 7 and 8 sigma from the peak, and the baseline of 2 is the middle of
    // the noise. The area is therefore close to that of the bare Gaussian, 500 x 0.004 x sqrt(2
    // pi) = 5.013.
    const CentroidArea r = centroidArea(t.n(), t.x.data(), t.y.data(), 999.98, 1000.04, 2.0);
    // Reference (numpy): trapezoids over the points between the cursors, each segment's two
    // abundances added in single precision as the tool does (in double throughout the
    // centroid would be 1000.0123101541, the area 5.0234642173).
    EXPECT_NEAR(r.centroid, 1000.0123027857, 1e-8);
    EXPECT_NEAR(r.area, 5.0234642543, 1e-7);
    EXPECT_EQ(centroidText(r.centroid), " centroid =  1000.0123");
    EXPECT_EQ(areaText(r.area), " area =    5.023");
    // This stretch ends more than 10 sigma below the peak, so the level comes from the noise
    // alone.
    const std::optional<double> level = backgroundLevel(t.n(), t.x.data(), t.y.data(), 999.9, 999.97);
    ASSERT_TRUE(level.has_value());
    EXPECT_NEAR(*level, 1.7541453301, 1e-8);
}

// Fixed notation covers 0.001 to 10000 with both ends included; anything outside, negative areas
// too, switches to an exponent. The cases sit on and just past each limit.
TEST(SpectrumStatistics, AreaFormats) {
    const struct {
        double area;
        const char* text;
    } cases[] = {
        {4.0, " area =    4.000"},      {10000.0, " area =10000.000"}, {10000.5, " area =1.000e+04"},
        {0.001, " area =    0.001"},    {0.0009, " area =9.000e-04"},  {-2.5, " area =-2.500e+00"},
        {123456.0, " area =1.235e+05"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(areaText(c.area), c.text) << c.area;
}

TEST(SpectrumStatistics, NothingBetweenTheCursors) {
    const double x[] = {1004.0, 1003.0, 1002.0};
    const float y[] = {1.0f, 1.0f, 1.0f};
    // The point at 1003.0 lies on the lower cursor and so does not count, which leaves no point at
    // all.
    EXPECT_FALSE(backgroundLevel(3, x, y, 1003.0, 1003.5).has_value()); // strict on both sides
    EXPECT_FALSE(backgroundLevel(3, x, y, 990.0, 995.0).has_value());
    // No segment inside: nothing summed. A segment whose ends add up to 2b adds nothing.
    EXPECT_DOUBLE_EQ(centroidArea(3, x, y, 1003.2, 1003.8, 0.0).sum, 0.0);
    EXPECT_DOUBLE_EQ(centroidArea(3, x, y, 1000.0, 1005.0, 1.0).sum, 0.0);
    // With a sum of 0 the centroid is reported as 0 rather than as the NaN of a division by zero.
    EXPECT_DOUBLE_EQ(centroidArea(3, x, y, 1000.0, 1005.0, 1.0).centroid, 0.0);
}

// A record whose samples run through every whole value from -50 to 50 once in 101 points, since 37
// and 101 share no factor. Statistics over it can be checked by hand: one full cycle adds up to 0.
SpectrumRecord sawtooth() {
    SpectrumRecord r;
    Set_Default_Parameters(r);
    r.pointCount = 400;
    r.bandwidth = 1.0e6;
    r.calType = kCalTwoTerm;
    r.calA = 1.0e8;
    r.calB = -1.0e9;
    r.trapVoltage = 1.0;
    // The array starts uninitialized, so the loop below has to write all 400 samples.
    r.samples = sig::FloatArray::uninitialized(400);
    for (int i = 0; i < 400; ++i)
        r.samples[static_cast<std::size_t>(i)] = static_cast<float>((i * 37) % 101 - 50);
    return r;
}

TEST(SpectrumStatistics, SampleStatisticsMatchTheReference) {
    const SpectrumRecord r = sawtooth();
    // Either order, fractional indexes cut.
    for (const auto& [a, b] : {std::pair{10.7, 150.2}, std::pair{150.9, 10.0}}) {
        const auto s = sampleStatistics(r, a, b);
        ASSERT_TRUE(s.has_value());
        EXPECT_EQ(s->first, 10);
        EXPECT_EQ(s->last, 150);
        // 141 samples, both ends included: the full cycle cancels and the other 40 add up to 48,
        // so the mean is 48 / 141.
        EXPECT_NEAR(s->mean, 0.3404255319, 1e-9);
        // The divisor is n - 1 = 140, not 141.
        EXPECT_NEAR(s->sd, 29.3254715678, 1e-9);
    }
}

TEST(SpectrumStatistics, SampleRangesAreKeptInsideTheData) {
    const SpectrumRecord r = sawtooth();
    const auto clamped = sampleStatistics(r, -50.0, 1.0e9);
    ASSERT_TRUE(clamped.has_value());
    EXPECT_EQ(clamped->first, 0);
    EXPECT_EQ(clamped->last, 399);
    // Both indexes are cut to 5, and a spread needs at least two samples.
    EXPECT_FALSE(sampleStatistics(r, 5.2, 5.9).has_value());     // one sample
    EXPECT_FALSE(sampleStatistics(r, 500.0, 900.0).has_value()); // both past the end: one sample
    EXPECT_FALSE(sampleStatistics(r, std::numeric_limits<double>::quiet_NaN(), 5.0).has_value());
    EXPECT_FALSE(sampleStatistics(SpectrumRecord{}, 0.0, 10.0).has_value());
}

TEST(SpectrumStatistics, CursorPositionsBecomeSampleIndexes) {
    SpectrumRecord r = sawtooth();
    EXPECT_DOUBLE_EQ(*cursorSampleIndex(r, kAxisPoint, 123.4), 123.4);
    // Sampling runs at twice the bandwidth and the cursor is in milliseconds: 0.05 ms at 2,000,000
    // samples a second is index 100.
    EXPECT_DOUBLE_EQ(*cursorSampleIndex(r, kAxisTime, 0.05), 0.05 * 2.0 * 1.0e6 / 1000.0);
    double mz = 0.0;
    const double point = 200.0;
    Pt_tomass(&point, &mz, 1, r);
    // Round trip: point 200 is converted by the calibration and must come back to itself. The
    // frequency check below does the same, with the cursor in kHz.
    EXPECT_NEAR(*cursorSampleIndex(r, kAxisMz, mz), 200.0, 1e-6);
    double hz = 0.0;
    Pt_tofreq(&point, &hz, 1, r);
    EXPECT_NEAR(*cursorSampleIndex(r, kAxisFrequency, hz / 1000.0), 200.0, 1e-6);
    for (int mode : {kAxisChromatogram, kAxisPeakList, kAxisXArray})
        EXPECT_FALSE(cursorSampleIndex(r, mode, 10.0).has_value()) << mode;
    // A Thermo mass list: the index in its x array, -1 below the first value.
    r.fileType = kFileTypeThermoRaw;
    // The count is brought down from 400 to match the four x values set next.
    r.pointCount = 4;
    r.xData = sig::DoubleArray::copyOf(std::vector<double>{100.0, 200.0, 300.0, 400.0});
    // 250 lies between 200 and 300 and gives the lower neighbour's index, with no interpolation;
    // past the last value the index stays at 3.
    EXPECT_DOUBLE_EQ(*cursorSampleIndex(r, kAxisMz, 250.0), 1.0);
    EXPECT_DOUBLE_EQ(*cursorSampleIndex(r, kAxisMz, 50.0), -1.0);
    EXPECT_DOUBLE_EQ(*cursorSampleIndex(r, kAxisMz, 900.0), 3.0);
}

TEST(MassDomain, SavedTextListsMassesStrictlyInsideTheRange) {
    const std::vector<double> m = {1099.0, 1100.0, 1150.25, 1199.5, 1200.0, 1300.0};
    const std::vector<float> a = {1.0f, 2.0f, 3.5f, 4.25f, 5.0f, 6.0f};
    // The peaks at exactly 1100 and 1200 are left out, though both bounds appear in the heading.
    EXPECT_EQ(massDomainText(m, a, 1100.0, 1200.0, "/tmp/x.txt", "Save File"),
              "From  1100.00 to  1200.00.\n/tmp/x.txt\nSave File\n Peak Location    Peak Height\n\n"
              " 1150.25000          3.5000\n 1199.50000          4.2500\n");
}

TEST(MassDomain, RelativeValuesAndTheHundredPercentMark) {
    const std::vector<double> m = {10.0, 20.0, 30.0};
    const std::vector<float> a = {5.0f, 50.0f, 25.0f};
    EXPECT_FLOAT_EQ(massDomainMaxAbundance(m, a, 0.0, 100.0), 50.0f);
    EXPECT_FLOAT_EQ(massDomainMaxAbundance(m, a, 25.0, 100.0), 25.0f);
    EXPECT_FLOAT_EQ(massDomainMaxAbundance(m, a, 40.0, 100.0), 0.0f);
    // Scaled to the maximum found from 25 up, the peak of 50 outside that range becomes 200:
    // values over 100 are not clipped.
    EXPECT_EQ(massDomainRelative(a, 25.0f), (std::vector<float>{20.0f, 200.0f, 100.0f}));
    // Nothing above 0 in range: the trace lies at 0.
    EXPECT_EQ(massDomainRelative(a, 0.0f), (std::vector<float>{0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(massDomainCoordinate(1234.5678, 49.6), "m/z  1234.568,  50%");
}

TEST(MassDomain, SmallUtilities) {
    EXPECT_EQ(roundNearest(2.5), 3);
    EXPECT_EQ(roundNearest(2.49), 2);
    // Halves go up, not away from zero; std::round would give -3 here.
    EXPECT_EQ(roundNearest(-2.5), -2);
    // Only the fractional part of the position counts: 10 + 0.25 x (20 - 10).
    EXPECT_DOUBLE_EQ(interpolateFraction(10.0, 20.0, 7.25), 12.5);
    const float v[] = {3.0f, -1.0f, 8.0f, 2.0f};
    EXPECT_FLOAT_EQ(stretchMax(v, 1, 2), 8.0f);
    EXPECT_FLOAT_EQ(stretchMin(v, 0, 2), -1.0f);
    // The arguments are not put in ascending order: a search over indexes 1 to 3 would have found
    // the 8.
    EXPECT_FLOAT_EQ(stretchMax(v, 3, 1), 2.0f);
}

} // namespace
