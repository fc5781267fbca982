/*
 * Checks the table of the highest peak in each m/z window, from finding the maxima to the text of
 * the header, the rows and the closing statistics. batchWindowMaxima gives one entry per window;
 * maxTableHeader and maxTableRow take the same options, so that their columns line up.
 * batchFileGroups gathers paths by name, and maxTableStatistics averages the values collected for
 * each group. The expected texts are written out in full, so a moved blank column or a lost
 * decimal fails a test.
 */
#include "batch/batch_max_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The position is not set here, because batchWindowMaxima takes the m/z values as a separate
// vector that runs parallel to the peaks.
PeakRecord peak(double abundance, double sn = 0.0, double frequency = 0.0) {
    PeakRecord p;
    p.abundance = abundance;
    p.sn = sn;
    p.frequency = frequency;
    return p;
}

TEST(BatchMaxTable, WindowMaximaTakeTheFirstOfEqualPeaksAndMarkEmptyWindows) {
    const std::vector<PeakRecord> peaks = {peak(5.0, 1.0, 10.0), peak(9.0, 2.0, 20.0), peak(9.0, 3.0, 30.0),
                                           peak(4.0, 4.0, 40.0)};
    const std::vector<double> mz = {100.0, 200.0, 200.5, 300.0};
    // The first window holds two peaks of abundance 9, the second is a single point that lies
    // exactly on a peak, and the third holds no peak.
    const auto maxima = batchWindowMaxima(peaks, mz, {{150.0, 250.0}, {100.0, 100.0}, {400.0, 500.0}});
    ASSERT_EQ(maxima.size(), 3u);
    EXPECT_EQ(maxima[0].mz, 200.0); // equal abundances: the earlier peak
    EXPECT_EQ(maxima[0].sn, 2.0);
    EXPECT_EQ(maxima[0].frequency, 20.0);
    EXPECT_EQ(maxima[1].mz, 100.0); // both window ends belong to it
    // An abundance of -1 marks a window without peaks.
    EXPECT_EQ(maxima[2].abundance, -1.0);
    EXPECT_EQ(maxima[2].mz, 0.0);
    // The empty window still fills its columns in the row, so the windows after it would keep
    // their places under the header.
    EXPECT_EQ(maxTableRow("/x/f.dat", {maxima[2]}, {1, false, false}), "/x/f.dat, , 0.000000, -1.000000\n");
}

TEST(BatchMaxTable, HeadersAndRowsOfTheThreeForms) {
    // The braces give the number of windows, then S/N, then frequency.
    EXPECT_EQ(maxTableHeader({1, false, false}), "Filename, , Max Mass 1, Max Amp 1\n");
    EXPECT_EQ(maxTableHeader({2, false, false}),
              "Filename, , Max Mass 1, Max Amp 1, Max Mass 2, Max Amp 2\n");
    // One blank column parts the windows once S/N is on, and two do when frequency is on as well;
    // the plain form has none.
    EXPECT_EQ(maxTableHeader({2, true, false}),
              "Filename, , Max Mass 1, Max Amp 1, S/N 1, , Max Mass 2, Max Amp 2, S/N 2\n");
    EXPECT_EQ(maxTableHeader({2, true, true}),
              "Filename, , Max Mass 1, Max Frequency 1, Max Amp 1, S/N 1, , , "
              "Max Mass 2, Max Frequency 2, Max Amp 2, S/N 2\n");
    // The values are abundance, m/z, two that no row prints, S/N and frequency. The rows put m/z
    // before abundance, so the first window reads 100.5 and then 7.
    const std::vector<MaxPeakWindow> m = {{7.0, 100.5, 0, 0, 3.5, 2000.0}, {8.0, 200.25, 0, 0, 4.0, 1000.0}};
    EXPECT_EQ(maxTableRow("p", m, {2, false, false}), "p, , 100.500000, 7.000000, 200.250000, 8.000000\n");
    EXPECT_EQ(maxTableRow("p", m, {2, true, false}),
              "p, , 100.500000, 7.000000, 3.500000, , 200.250000, 8.000000, 4.000000\n");
    EXPECT_EQ(maxTableRow("p", m, {2, true, true}), "p, , 100.500000, 2000.000000, 7.000000, 3.500000, , , "
                                                    "200.250000, 1000.000000, 8.000000, 4.000000\n");
}

// "Include Noise": each window's noise level right after its S/N, in both S/N forms; the
// noise level is that of the window's maximum peak (none given: 0).
TEST(BatchMaxTable, NoiseColumnsFollowEachSnColumn) {
    const std::vector<PeakRecord> peaks = {peak(5.0, 1.0), peak(9.0, 2.0), peak(4.0, 4.0)};
    const std::vector<double> mz = {100.0, 200.0, 300.0};
    // The first window holds the peaks of abundance 5 and 9; the 9 is at index 1, so its noise is
    // 1.25. The second holds only the peak at 300, with noise 2.5.
    const auto maxima = batchWindowMaxima(peaks, mz, {{50.0, 250.0}, {250.0, 350.0}}, {0.5, 1.25, 2.5});
    ASSERT_EQ(maxima.size(), 2u);
    EXPECT_EQ(maxima[0].noise, 1.25);
    EXPECT_EQ(maxima[1].noise, 2.5);
    EXPECT_EQ(batchWindowMaxima(peaks, mz, {{50.0, 250.0}})[0].noise, 0.0);

    BatchMaxTableOptions noise{2, true, false};
    noise.noise = true;
    EXPECT_EQ(maxTableHeader(noise),
              "Filename, , Max Mass 1, Max Amp 1, S/N 1, Noise 1, , Max Mass 2, Max Amp 2, S/N 2, Noise 2\n");
    EXPECT_EQ(maxTableRow("p", maxima, noise),
              "p, , 200.000000, 9.000000, 2.000000, 1.250000, , 300.000000, 4.000000, 4.000000, 2.500000\n");
    noise.frequency = true;
    EXPECT_EQ(maxTableHeader(noise),
              "Filename, , Max Mass 1, Max Frequency 1, Max Amp 1, S/N 1, Noise 1, , , "
              "Max Mass 2, Max Frequency 2, Max Amp 2, S/N 2, Noise 2\n");
    // The row is as long as the maxima passed in: one entry gives one window and no trailing blank
    // columns, although the options say two. The frequency is 0 because peak() was given none.
    EXPECT_EQ(maxTableRow("p", {maxima[0]}, noise),
              "p, , 200.000000, 0.000000, 9.000000, 2.000000, 1.250000\n");
    // Without S/N there is no noise column either (the form without S/N stays as it is).
    noise.sn = false;
    // The frequency flag is still on here, so this also shows that the frequency column appears
    // only together with S/N.
    EXPECT_EQ(maxTableHeader(noise), maxTableHeader({2, false, false}));
    EXPECT_EQ(maxTableRow("p", maxima, noise), maxTableRow("p", maxima, {2, false, false}));
}

TEST(BatchMaxTable, GroupsByNameUpToTheLastUnderscore) {
    const std::vector<std::string> paths = {"/d/x_y/a_1.dat", "/d/x_y/a_2.dat", "/d/x_y/b_1.dat",
                                            "/d/x_y/run.dat"};
    const auto groups = batchFileGroups(paths);
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].name, "/d/x_y/a");
    EXPECT_EQ(groups[0].members, 2);
    EXPECT_EQ(groups[1].name, "/d/x_y/b");
    EXPECT_EQ(groups[1].members, 1);
    // With no underscore in the file name the whole path, extension included, is the group name,
    // while a_1.dat loses everything from its underscore on.
    EXPECT_EQ(groups[2].name, "/d/x_y/run.dat"); // an "_" of the folder does not count
    EXPECT_EQ(batchFileGroupIndex(groups, "/d/x_y/b_1.dat"), 1);
}

TEST(BatchMaxTable, StatisticsOverTheMembersWithValues) {
    // Each entry of values is one member file and holds one maximum per window. The third file of
    // group a adds no entry.
    std::vector<FileGroupStats> groups =
        batchFileGroups({"/d/a_1.dat", "/d/a_2.dat", "/d/a_3.dat", "/d/b_1.dat"});
    // a: two members with values (the third failed), b: one.
    groups[0].values.push_back({{5.0, 100.0, 0, 0, 10.0, 0.0}});
    groups[0].values.push_back({{6.0, 102.0, 0, 0, 14.0, 0.0}});
    groups[1].values.push_back({{6.0, 300.0, 0, 0, 7.0, 0.0}});
    // mean 101, sample sd sqrt(2) = 1.414214; S/N mean 12, sd 2.828427; one member: sd 0.
    EXPECT_EQ(maxTableStatistics(groups, {1, true, false}),
              "\nFilegroup, Number of members, Average mz 1, Sdev mz1, Average sn 1, Sdev sn 1\n"
              "/d/a, 3, 101.000000, 1.414214, 12.000000, 2.828427\n"
              "/d/b, 1, 300.000000, 0.000000, 7.000000, 0.000000\n");
}

} // namespace
