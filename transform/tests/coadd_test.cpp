// Co-adding records: the scan-weighted mean against values computed independently (numpy,
// pinned below), what may be added to a sum, and the comment of a sum.
#include "transform/coadd.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

SpectrumRecord transient(int n, int scans, double (*value)(int)) {
    SpectrumRecord r;
    Set_Default_Parameters(r);
    r.pointCount = n;
    r.expcount = scans;
    r.samples = sig::FloatArray::zeros(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        r.samples[static_cast<std::size_t>(i)] = static_cast<float>(value(i));
    return r;
}

double x1(int i) {
    return 0.25 * i - 1.0;
}
double x2(int i) {
    return 2.0 * i + 0.5;
}
double x3(int i) {
    return 100.0 * std::sin(i);
}

// The steps of the co-add command: the first file weighted by its scans, each further one
// added weighted, the sum divided by the total weight. Golden values from numpy:
// (10 x1 + 30 x2) / 40 and (10 x1 + 30 x2 + 5 x3) / 45 at points 0, 3 and 15.
TEST(CoAdd, ScanWeightedMeanMatchesIndependentValues) {
    struct Case {
        std::vector<std::pair<int, double (*)(int)>> files;
        double golden[3];
    };
    const Case cases[] = {
        {{{10, x1}, {30, x2}}, {0.125, 4.8125, 23.5625}},
        {{{10, x1}, {30, x2}, {5, x3}}, {0.11111111, 5.84577787, 28.16986489}},
    };
    for (const Case& c : cases) {
        SpectrumRecord sum = transient(16, c.files[0].first, c.files[0].second);
        double weight = scanWeight(sum);
        scaleSamples(sum, static_cast<float>(weight));
        for (std::size_t k = 1; k < c.files.size(); ++k) {
            const SpectrumRecord file = transient(16, c.files[k].first, c.files[k].second);
            ASSERT_TRUE(canAddToSum(sum, file));
            weight += scanWeight(file);
            addScaledSamples(sum, file, static_cast<float>(scanWeight(file)));
        }
        scaleSamples(sum, static_cast<float>(1.0 / weight));
        const int points[3] = {0, 3, 15};
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(sum.samples[static_cast<std::size_t>(points[j])], c.golden[j], 1e-5) << j;
    }
}

// A file of another length or another kind of data is not added; a record without a scan
// count weighs 1.
TEST(CoAdd, OnlyFilesOfTheSameLengthAndKindAreAdded) {
    const SpectrumRecord sum = transient(16, 1, x1);
    SpectrumRecord shorter = transient(8, 1, x2);
    EXPECT_FALSE(canAddToSum(sum, shorter));
    SpectrumRecord lying = transient(8, 1, x2);
    lying.pointCount = 16; // states more points than it holds
    EXPECT_FALSE(canAddToSum(sum, lying));
    SpectrumRecord other = transient(16, 1, x2);
    other.domain = kDomainFrequency;
    EXPECT_FALSE(canAddToSum(sum, other));
    other = transient(16, 1, x2);
    other.phased = 1;
    EXPECT_FALSE(canAddToSum(sum, other));
    EXPECT_TRUE(canAddToSum(sum, transient(16, 3, x2)));

    SpectrumRecord untouched = sum;
    addScaledSamples(untouched, shorter, 1.0f);
    EXPECT_EQ(untouched.samples[3], sum.samples[3]);

    SpectrumRecord none = transient(4, 0, x1);
    EXPECT_EQ(scanWeight(none), 1.0);
    EXPECT_EQ(coAddComment(2), "Sum of 2 Files");
}

} // namespace
