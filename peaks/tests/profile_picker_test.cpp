// The run-and-parabola picker of spectra with their own x axis: Gaussian lines of known
// centre, height and width, the window in whole m/z, the runs and apexes that give no peak,
// relative thresholds, and windows and arrays that hold nothing to pick.
#include "peaks/profile_picker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct Line {
    double centre;
    double height;
    double sigma;
};

struct Profile {
    std::vector<double> x;
    std::vector<float> y;
    std::vector<float> sn;
};

// x from `from` in steps of `step`, n points; Gaussian lines on a baseline of 0; the S/N
// array is the height / 4.
Profile profile(double from, double step, std::size_t n, const std::vector<Line>& lines) {
    Profile p;
    for (std::size_t i = 0; i < n; ++i) {
        const double x = from + step * static_cast<double>(i);
        double y = 0.0;
        for (const Line& l : lines)
            y += l.height * std::exp(-0.5 * (x - l.centre) * (x - l.centre) / (l.sigma * l.sigma));
        p.x.push_back(x);
        p.y.push_back(static_cast<float>(y));
        p.sn.push_back(static_cast<float>(y / 4.0));
    }
    return p;
}

ProfilePickOptions window(double start, double end) {
    ProfilePickOptions o;
    o.searchStart = start;
    o.searchEnd = end;
    o.apexThreshold = 10.0f;
    o.riseThreshold = 5.0f;
    o.minWidth = 3.0;
    return o;
}

std::vector<ProfilePeak> pick(const Profile& p, const ProfilePickOptions& o) {
    return pickProfilePeaks(p.y, p.x, p.sn, o);
}

TEST(ProfilePicker, GaussianLinesGiveTheirCentreHeightAndWidth) {
    const std::vector<Line> lines = {
        {300.0123, 1000.0, 0.004}, {450.5071, 400.0, 0.006}, {700.25, 2500.0, 0.003}};
    const Profile p = profile(200.0, 0.001, 600001, lines);
    const std::vector<ProfilePeak> peaks = pick(p, window(200.0, 800.0));
    ASSERT_EQ(peaks.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
        const ProfilePeak& peak = peaks[k];
        const Line& line = lines[k];
        const std::size_t a = peak.apex;
        // The parabola through the apex and its neighbours.
        const double c1 = (p.y[a + 1] - p.y[a - 1]) / 2.0;
        const double c2 = (p.y[a + 1] + p.y[a - 1]) / 2.0 - p.y[a];
        const double t = -c1 / (2.0 * c2);
        EXPECT_NEAR(peak.mz, p.x[a] + t * (p.x[a + 1] - p.x[a - 1]) / 2.0, 1e-9);
        EXPECT_NEAR(peak.mz, line.centre, 2e-5 * line.sigma / 0.003);
        EXPECT_NEAR(peak.height, line.height, 0.01 * line.height);
        // The width at half the apex sample, on the samples: within one step of 2.3548 sigma.
        EXPECT_NEAR(peak.fwhm, 2.35482 * line.sigma, 0.0011);
        EXPECT_DOUBLE_EQ(peak.sn, p.sn[a] * peak.height / p.y[a]);
        EXPECT_NEAR(peakResolvingPower(peak.mz, peak.fwhm), line.centre / (2.35482 * line.sigma),
                    0.2 * line.centre / (2.35482 * line.sigma));
    }
    // Without an S/N array the S/N is -1.
    EXPECT_EQ(pickProfilePeaks(p.y, p.x, {}, window(200.0, 800.0))[0].sn, -1.0);
}

TEST(ProfilePicker, TheWindowRunsFromTheRoundedStartToBeforeTheCutEnd) {
    // 200.4 to 899.9 searches from 200 up to, not including, 899.
    const Profile p =
        profile(190.0, 0.01, 72001,
                {{199.8, 500.0, 0.03}, {200.3, 500.0, 0.03}, {898.8, 500.0, 0.03}, {899.3, 500.0, 0.03}});
    const std::vector<ProfilePeak> peaks = pick(p, window(200.4, 899.9));
    ASSERT_EQ(peaks.size(), 2u);
    EXPECT_NEAR(peaks[0].mz, 200.3, 0.001);
    EXPECT_NEAR(peaks[1].mz, 898.8, 0.001);
}

TEST(ProfilePicker, RunsAndApexesThatGiveNoPeak) {
    struct Case {
        const char* name;
        std::vector<float> y;
        ProfilePickOptions options;
    };
    ProfilePickOptions plain = window(0.0, 1000.0);
    ProfilePickOptions wide = plain;
    wide.minWidth = 12.0;
    ProfilePickOptions highRise = plain;
    highRise.riseThreshold = 150.0f; // the rise tops out at 100; the apex is far above 10
    const std::vector<float> line = {0, 0, 0, 10, 40, 80, 100, 80, 40, 10, 0, 0, 0, 0, 0, 0};
    const Case cases[] = {
        {"flat stretch", std::vector<float>(16, 50.0f), plain},
        {"narrower than the minimum width", line, wide},
        {"rise below the rise threshold", line, highRise},
        {"plateau apex", {100, 100, 100, 100, 40, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, plain},
        {"apex on the window's first point", {100, 60, 20, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, plain},
    };
    for (const Case& c : cases) {
        std::vector<double> x;
        for (std::size_t i = 0; i < c.y.size(); ++i)
            x.push_back(100.0 + static_cast<double>(i));
        EXPECT_TRUE(pickProfilePeaks(c.y, x, {}, c.options).empty()) << c.name;
    }
    // The same line with the plain options is a peak.
    std::vector<double> x;
    for (std::size_t i = 0; i < line.size(); ++i)
        x.push_back(100.0 + static_cast<double>(i));
    EXPECT_EQ(pickProfilePeaks(line, x, {}, plain).size(), 1u);
}

TEST(ProfilePicker, RelativeThresholdsArePercentOfTheMaximum) {
    const Profile p = profile(100.0, 0.01, 2001, {{105.0, 50.0, 0.05}});
    ProfilePickOptions o = window(100.0, 120.0);
    o.relative = true;
    o.maxAbundance = 100.0f;
    o.riseThreshold = 1.0f;
    o.apexThreshold = 60.0f; // 60 % of 100: above the line
    EXPECT_TRUE(pick(p, o).empty());
    o.apexThreshold = 40.0f;
    EXPECT_EQ(pick(p, o).size(), 1u);
    o.maxAbundance = 200.0f; // 40 % of 200 = 80
    EXPECT_TRUE(pick(p, o).empty());
}

TEST(ProfilePicker, NothingToPickReadsNothingOutOfRange) {
    const Profile p = profile(100.0, 0.01, 2001, {{105.0, 500.0, 0.05}});
    EXPECT_TRUE(pick(p, window(10.0, 50.0)).empty());   // every x below the window
    EXPECT_TRUE(pick(p, window(200.0, 300.0)).empty()); // the first x at or above its end
    EXPECT_TRUE(pick(p, window(104.6, 104.9)).empty()); // 105 up to before 104: no point
    // An x array shorter than the samples.
    const std::vector<double> shortX(p.x.begin(), p.x.begin() + 1000);
    EXPECT_TRUE(pickProfilePeaks(p.y, shortX, p.sn, window(100.0, 120.0)).empty());
    // Fewer than three samples.
    const std::vector<float> two = {1.0f, 2.0f};
    const std::vector<double> twoX = {100.0, 101.0};
    EXPECT_TRUE(pickProfilePeaks(two, twoX, {}, window(0.0, 1000.0)).empty());
}

TEST(ProfilePicker, AWidthOfZeroGivesNoResolvingPower) {
    EXPECT_EQ(peakResolvingPower(500.0, 0.0), -1.0);
    EXPECT_DOUBLE_EQ(peakResolvingPower(500.0, 0.001), 500000.0);
}

} // namespace
