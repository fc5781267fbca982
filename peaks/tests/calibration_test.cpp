#include "peaks/calibration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "peaks/tests/peaks_test_support.h"
#include "platform/analysis/sorting.h"
#include "platform/os/regular_file.h"
#include "platform/os/testing.h"
#include "spectrum/calibration_law.h"

namespace {

// A two-term law and three calibrants that lie exactly on it (|V| = 1).
constexpr double kA = peaks_test::kFitLawA;
constexpr double kB = peaks_test::kFitLawB;
constexpr double kMz[3] = {200.0, 400.0, 800.0};
constexpr double kFreq[3] = {peaks_test::kFitLawF200, peaks_test::kFitLawF400, peaks_test::kFitLawF800};

void expectRelative(double actual, double expected, double tolerance) {
    EXPECT_LE(std::fabs(actual - expected), std::fabs(expected) * tolerance) << actual << " vs " << expected;
}

std::vector<CalibrationRow> lawRows() {
    std::vector<CalibrationRow> rows;
    for (int i = 0; i < 3; ++i) {
        CalibrationRow row;
        row.number = i + 1;
        row.frequency = kFreq[i];
        row.theoretical = kMz[i];
        rows.push_back(row);
    }
    return rows;
}

std::vector<CalibrantRecord> lawCalibrants() {
    std::vector<CalibrantRecord> calibrants;
    for (int i = 0; i < 3; ++i)
        calibrants.push_back(CalibrantRecord{kFreq[i], kMz[i], 0.0, i + 1});
    return calibrants;
}

std::string writeFile(const os::testing::ScratchFolder& folder, const std::string& name,
                      const std::string& bytes) {
    const std::string path = folder / name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    if (f) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    return path;
}

// ---------------------------------------------------------------- reference-mass files

TEST(ReferenceMasses, ReadsOnlyLinesThatBeginWithAPositiveNumber) {
    const std::string text = "; comment\r\n[Header]\n12\r  200.5 sodium adduct\r\n-3.5\n0.0\nabc\n1000";
    const ReferenceMasses read = parseReferenceMasses(text, 100);
    EXPECT_EQ(read.masses, (std::vector<double>{200.5, 1000.0}));
    EXPECT_EQ(read.leftOut, 0);
}

TEST(ReferenceMasses, ALongLineIsOneLineReadToItsLimit) {
    // The number after character 255 belongs to the same comment line and is not read; a
    // long line that begins with a number gives that number once.
    const std::string comment = ";" + std::string(260, ' ') + "777.0";
    const std::string numbered = "123.5" + std::string(295, 'x');
    const ReferenceMasses read = parseReferenceMasses(comment + "\n" + numbered + "\r\n456.25\n", 100);
    EXPECT_EQ(read.masses, (std::vector<double>{123.5, 456.25}));
}

TEST(ReferenceMasses, KeepsTheCallersRoomAndCountsTheRest) {
    std::string text;
    for (int i = 1; i <= 101; ++i) {
        text += std::to_string(100 + i);
        text += ".5\r\n";
    }
    const ReferenceMasses read = parseReferenceMasses(text, 100);
    ASSERT_EQ(read.masses.size(), 100u);
    EXPECT_EQ(read.masses.front(), 101.5);
    EXPECT_EQ(read.masses.back(), 200.5);
    EXPECT_EQ(read.leftOut, 1);
}

TEST(ReferenceMasses, FilesOfAnyContentReadWithoutHarm) {
    os::testing::ScratchFolder folder("qv-calibration");
    ASSERT_FALSE(folder.path().empty());

    std::string binary;
    for (int i = 0; i < 200000; ++i)
        binary.push_back(static_cast<char>((i * 37) & 0xff));
    ReferenceMasses read;
    EXPECT_EQ(readReferenceMassFile(writeFile(folder, "binary.ref", binary), 260, read), 0);
    const ReferenceMasses parsedBinary = parseReferenceMasses(binary, 260);
    EXPECT_EQ(read.masses, parsedBinary.masses);
    EXPECT_EQ(read.leftOut, parsedBinary.leftOut);

    EXPECT_EQ(readReferenceMassFile(writeFile(folder, "empty.ref", ""), 100, read), 0);
    EXPECT_TRUE(read.masses.empty());

    // A file larger than one read, with its lines split across reads, reads as its text does.
    std::string large = "; Calibration file\r\n";
    for (int i = 0; i < 20000; ++i) {
        large += std::to_string(20000 + i);
        large += ".125\r\n";
    }
    EXPECT_EQ(readReferenceMassFile(writeFile(folder, "large.ref", large), 256, read), 0);
    const ReferenceMasses parsed = parseReferenceMasses(large, 256);
    EXPECT_EQ(read.masses, parsed.masses);
    EXPECT_EQ(read.leftOut, 20000 - 256);

    read.masses = {1.0};
    EXPECT_EQ(readReferenceMassFile(folder / "missing.ref", 100, read), -1);
    EXPECT_TRUE(read.masses.empty());
    EXPECT_EQ(readReferenceMassFile(folder.path(), 100, read), -1);
}

// What is no reference-mass file to read (a FIFO, a link to /dev/zero, a folder, a sparse file
// over the cap, a line over the line cap) is refused before it is read through, with the
// reader's words; a file at the caps is read.
TEST(ReferenceMasses, WhatIsNoFileToReadIsRefusedAtOnceWithTheCause) {
    os::testing::HostileFiles files("qv-reference-masses");
    ASSERT_TRUE(files.ok());
    auto cases = files.refusedUnderCap("The file is larger than 16 MiB");
    const std::string longLine = files / "long.ref";
    std::ofstream(longLine, std::ios::binary) << "200.5\n" + std::string(os::kTextLineLimit + 1, '1') + "\n";
    cases.push_back({"a line over 64 KiB", longLine, "A line is longer than 64 KiB"});
    for (const auto& file : cases) {
        SCOPED_TRACE(file.name);
        ReferenceMasses read;
        read.masses = {1.0};
        EXPECT_EQ(readReferenceMassFile(file.path, 100, read), -1);
        EXPECT_TRUE(read.masses.empty());
        EXPECT_EQ(read.refusal, file.cause);
    }
    const std::string atCap = files / "at-cap.ref";
    std::string text = "200.5\n" + std::string(os::kTextLineLimit, '1') + "\n";
    const std::size_t filled = text.size();
    text.resize(kReferenceFileLimit, 'x');
    for (std::size_t end = filled + 1023; end < text.size(); end += 1024)
        text[end] = '\n';
    std::ofstream(atCap, std::ios::binary) << text;
    ReferenceMasses read;
    ASSERT_EQ(readReferenceMassFile(atCap, 100, read), 0);
    EXPECT_EQ(read.masses.front(), 200.5);
    EXPECT_EQ(referenceFileRefusalText("/data/a.ref", "Not a regular file"),
              "Could not open calibration data file\n/data/a.ref: Not a regular file");
    EXPECT_EQ(noReferenceMassesText("/data/a.ref"), "No reference masses in /data/a.ref");
}

TEST(ReferenceMasses, SavedTextReadsBackRoundedToSixDecimals) {
    const std::vector<double> theoreticals = {200.1234567, 0.0, -1.0, 1000.00000049};
    EXPECT_EQ(referenceFileText(theoreticals), "; Calibration file for ORVEX analysis\r\n"
                                               "200.123457\r\n0.000000\r\n-1.000000\r\n1000.000000\r\n");

    os::testing::ScratchFolder folder("qv-calibration");
    ASSERT_FALSE(folder.path().empty());
    const std::string path = folder / "masses.ref";
    ASSERT_EQ(writeReferenceMassFile(path, theoreticals), 0);
    ReferenceMasses read;
    ASSERT_EQ(readReferenceMassFile(path, 100, read), 0);
    EXPECT_EQ(read.masses, (std::vector<double>{200.123457, 1000.0}));

    EXPECT_EQ(writeReferenceMassFile(folder / "no-such-folder/masses.ref", theoreticals), -1);
}

// ---------------------------------------------------------------- matching

TEST(Matching, NearestCandidateStrictlyWithinTolerance) {
    struct Case {
        std::vector<double> candidates;
        double limit;
        int units;
        int expected;
    };
    const Case cases[] = {
        {{500.0006, 500.0004}, 1.0, 1, 1}, // 1 ppm of 500 is 0.0005 m/z
        {{500.0006}, 1.0, 1, -1},
        {{500.9}, 1.0, 0, 0}, // m/z units
        {{501.0}, 1.0, 0, -1},
        {{499.75, 500.25}, 1.0, 0, 0}, // equal distances: the first
        {{500.5, 499.75, 500.25}, 1.0, 0, 1},
        {{}, 1.0, 0, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(matchReferenceMasses({500.0}, c.candidates, c.limit, c.units), std::vector<int>{c.expected})
            << c.candidates.size() << " candidates, limit " << c.limit << ", units " << c.units;
    }
    EXPECT_DOUBLE_EQ(matchTolerance(500.0, 1.0, 1), 0.0005);
    EXPECT_DOUBLE_EQ(matchTolerance(500.0, 0.25, 0), 0.25);
    // Two masses may take the same candidate.
    EXPECT_EQ(matchReferenceMasses({500.0, 500.5}, {500.25}, 1.0, 0), (std::vector<int>{0, 0}));
}

TEST(Matching, RowTakesTheNearestMassOrKeepsItsOwn) {
    struct Case {
        double current;
        std::vector<double> masses;
        int expected;
    };
    const Case cases[] = {
        {0.0, {500.3, 500.1}, 1},     // the nearer one, wherever it stands
        {-1.0, {500.25, 499.75}, 0},  // equal distances: the first in the file
        {0.0, {501.0, 499.0}, -1},    // none within tolerance
        {500.05, {500.1, 500.3}, -1}, // the current value is already nearer
    };
    for (const Case& c : cases)
        EXPECT_EQ(nearestReferenceMass(500.0, c.current, c.masses, 1.0, 0), c.expected) << c.current;
}

// ---------------------------------------------------------------- two-term fit

TEST(TwoTermFit, ReturnsTheLawOfRowsThatLieOnIt) {
    for (const double voltage : {1.0, -1.0}) {
        std::vector<CalibrationRow> rows = lawRows();
        RecordingSink sink;
        double a = 0.0;
        double b = 0.0;
        ASSERT_EQ(fitTwoTermCalibration(rows, voltage, sink, a, b), 0);
        EXPECT_TRUE(sink.messages.empty());
        expectRelative(a, kA, 1e-9);
        expectRelative(b, kB, 1e-9);
        EXPECT_NEAR(a * kTeslaPerCalA, 3.095649089, 5e-10);

        const double rms = applyTwoTermToRows(rows, a, b, voltage);
        EXPECT_LT(rms, 1e-6);
        for (int i = 0; i < 3; ++i) {
            expectRelative(rows[static_cast<std::size_t>(i)].measured, kMz[i], 1e-12);
            EXPECT_LT(std::fabs(rows[static_cast<std::size_t>(i)].errorPpm), 1e-6);
        }
    }
}

TEST(TwoTermFit, ErrorsAndRmsOfAnOffLaw) {
    std::vector<CalibrationRow> rows = lawRows();
    rows[0].theoretical = 200.0 * (1.0 - 3e-6); // measured lies 3 ppm above it
    rows[1].theoretical = 400.0 * (1.0 + 4e-6);
    const double rms = applyTwoTermToRows(rows, kA, kB, 1.0);
    EXPECT_NEAR(rows[0].errorPpm, 3.0, 1e-4);
    EXPECT_NEAR(rows[1].errorPpm, -4.0, 1e-4);
    EXPECT_NEAR(rows[2].errorPpm, 0.0, 1e-6);
    EXPECT_NEAR(rms, std::sqrt(25.0 / 3.0), 1e-4);
    std::vector<CalibrationRow> none;
    EXPECT_EQ(applyTwoTermToRows(none, kA, kB, 1.0), 0.0);
}

TEST(TwoTermFit, RefusesWhatCannotBeFitted) {
    const std::string voltageText = "Trap plate voltage at the time of detection was set to 0 "
                                    "volts./nCalibration not possible because of "
                                    "divide by zero error";
    std::vector<CalibrationRow> equal = lawRows();
    equal[1].frequency = equal[0].frequency;
    equal.pop_back();
    struct Case {
        std::vector<CalibrationRow> rows;
        double voltage;
        std::string title;
        std::string text;
    };
    const Case cases[] = {
        {{lawRows().front()}, 1.0, "Calibration Error", "Linear Fit Failed"},
        {{}, 1.0, "Calibration Error", "Linear Fit Failed"},
        {equal, 1.0, "Calibration Error", "Linear Fit Failed"},
        {lawRows(), 0.0, "Trap Plate Voltage Error", voltageText},
        {lawRows(), -5e-9, "Trap Plate Voltage Error", voltageText},
    };
    for (const Case& c : cases) {
        RecordingSink sink;
        double a = 7.0;
        double b = 8.0;
        EXPECT_EQ(fitTwoTermCalibration(c.rows, c.voltage, sink, a, b), -1);
        ASSERT_EQ(sink.messages.size(), 1u);
        EXPECT_EQ(sink.messages[0].title, c.title);
        EXPECT_EQ(sink.messages[0].text, c.text);
        EXPECT_EQ(a, 7.0);
        EXPECT_EQ(b, 8.0);
    }
}

// ---------------------------------------------------------------- calibrants

TEST(Calibrants, SortByTheoreticalMz) {
    SpectrumRecord record;
    record.calibrants = sig::Array<CalibrantRecord>::zeros(4);
    const double theoreticals[4] = {800.0, 200.0, 400.0, 100.0};
    for (int i = 0; i < 4; ++i)
        record.calibrants[static_cast<std::size_t>(i)] =
            CalibrantRecord{1000.0 - i, theoreticals[i], 0.0, i + 1};
    record.calibrantCount = 3; // the fourth entry is not a calibrant of the record
    SortCalibrants(record);
    EXPECT_EQ(record.calibrants[0].peakIndex, 2);
    EXPECT_EQ(record.calibrants[1].peakIndex, 3);
    EXPECT_EQ(record.calibrants[2].peakIndex, 1);
    EXPECT_EQ(record.calibrants[3].peakIndex, 4);

    std::vector<MassIndexPair> pairs = {{700.0, 1}, {300.0, 2}, {500.0, 3}};
    ana::HeapSort(pairs.data(), 3, MassIndexSort);
    EXPECT_EQ(pairs[0].row, 2);
    EXPECT_EQ(pairs[1].row, 3);
    EXPECT_EQ(pairs[2].row, 1);
}

TEST(Calibrants, FromTheFirstRowsOfTheTable) {
    std::vector<CalibrationRow> rows = lawRows();
    rows[0].measured = 123.0;
    const std::vector<CalibrantRecord> calibrants = calibrantsFromRows(rows, 2);
    ASSERT_EQ(calibrants.size(), 2u);
    EXPECT_EQ(calibrants[1].peakIndex, 2);
    EXPECT_EQ(calibrants[1].frequency, kFreq[1]);
    EXPECT_EQ(calibrants[1].theoreticalMz, 400.0);
    EXPECT_EQ(calibrants[0].measuredMz, 0.0);
    EXPECT_EQ(calibrantsFromRows(rows, 10).size(), 3u);
    EXPECT_TRUE(calibrantsFromRows(rows, -1).empty());
}

// ---------------------------------------------------------------- walking calibration

TEST(WalkingTerms, PassThroughBothPointsOrRefuse) {
    double a = 0.0;
    double b = 0.0;
    ASSERT_TRUE(walkingPairTerms(kFreq[0], 200.0, kFreq[1], 400.0, -1.0, a, b));
    expectRelative(a, kA, 1e-9);
    expectRelative(b, kB, 1e-9);

    struct Case {
        double f1, f2, voltage;
    };
    const Case refused[] = {
        {kFreq[0], kFreq[0], 1.0}, {0.0, kFreq[1], 1.0}, {kFreq[0], 0.0, 1.0}, {kFreq[0], kFreq[1], 0.0}};
    for (const Case& c : refused) {
        a = 7.0;
        b = 8.0;
        EXPECT_FALSE(walkingPairTerms(c.f1, 200.0, c.f2, 400.0, c.voltage, a, b)) << c.f1 << " " << c.f2;
        EXPECT_EQ(a, 7.0);
        EXPECT_EQ(b, 8.0);
    }
}

TEST(WalkingRegions, OneExactLawPerNeighbouringPair) {
    std::vector<CalibrantRecord> calibrants = lawCalibrants();
    for (const double shift : {0.0, 2e-6}) {
        calibrants[1].theoreticalMz = 400.0 * (1.0 + shift);
        std::vector<WalkingCalRegion> regions;
        ASSERT_EQ(buildWalkingRegions(calibrants, 2, -1.0, regions), 0);
        ASSERT_EQ(regions.size(), 2u);
        EXPECT_EQ(regions[0].upperFreq, 1e99);
        EXPECT_EQ(regions[0].lowerFreq, kFreq[1]);
        EXPECT_EQ(regions[1].upperFreq, kFreq[1]);
        EXPECT_EQ(regions[1].lowerFreq, 0.1);
        for (std::size_t i = 0; i < 2; ++i) {
            const WalkingCalRegion& r = regions[i];
            EXPECT_EQ(r.freq1, calibrants[i].frequency);
            EXPECT_EQ(r.freq2, calibrants[i + 1].frequency);
            EXPECT_EQ(r.mz1, calibrants[i].theoreticalMz);
            EXPECT_EQ(r.mz2, calibrants[i + 1].theoreticalMz);
            EXPECT_EQ(r.calIndex1, static_cast<int>(i) + 1);
            EXPECT_EQ(r.calIndex2, static_cast<int>(i) + 2);
            EXPECT_EQ(r.terms, 2);
            EXPECT_EQ(r.trapVoltage, -1.0);
            expectRelative(twoTermMass(r.termA, r.termB, -1.0, r.freq1), r.mz1, 1e-13);
            expectRelative(twoTermMass(r.termA, r.termB, -1.0, r.freq2), r.mz2, 1e-13);
        }
        if (shift == 0.0) {
            for (const WalkingCalRegion& r : regions) {
                expectRelative(r.termA, kA, 1e-9);
                expectRelative(r.termB, kB, 1e-9);
            }
        } else {
            // Moving the shared calibrant bends the two laws apart.
            EXPECT_GT(std::fabs(regions[0].termA - regions[1].termA), 1.0);
        }
    }
}

TEST(WalkingRegions, RefusesWhatHasNoRegionsAndLeavesOutAlone) {
    std::vector<WalkingCalRegion> out(1);
    out[0].termA = 5.0;
    std::vector<CalibrantRecord> shared = lawCalibrants();
    shared[2].frequency = shared[1].frequency;
    EXPECT_EQ(buildWalkingRegions(shared, 2, 1.0, out), -1);
    EXPECT_EQ(buildWalkingRegions(lawCalibrants(), 3, 1.0, out), -1); // needs four calibrants
    EXPECT_EQ(buildWalkingRegions(lawCalibrants(), 0, 1.0, out), -1);
    EXPECT_EQ(buildWalkingRegions(lawCalibrants(), 2, 0.0, out), -1);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].termA, 5.0);
}

TEST(WalkingRegions, ThreeTermsLeaveTheLastCalibrantInNoRegion) {
    SpectrumRecord record;
    record.trapVoltage = 1.0;
    std::vector<CalibrantRecord> calibrants = lawCalibrants();
    calibrants.push_back(CalibrantRecord{40000.0, 1190.0, 0.0, 4});
    // Stored out of order, as the table may hold them.
    record.calibrants = sig::Array<CalibrantRecord>::zeros(4);
    const int order[4] = {3, 1, 0, 2};
    for (int i = 0; i < 4; ++i)
        record.calibrants[static_cast<std::size_t>(i)] = calibrants[static_cast<std::size_t>(order[i])];
    record.calibrantCount = 4;
    SortCalibrants(record);

    const int points = 4;
    const int terms = 3;
    const int regions = points + 1 - terms;
    record.walkRegions = sig::Array<WalkingCalRegion>::zeros(static_cast<std::size_t>(regions));
    ASSERT_EQ(BuildWalkingCalibrationTable(record, regions), 0);
    EXPECT_EQ(record.walkRegions[0].mz1, 200.0);
    EXPECT_EQ(record.walkRegions[1].mz1, 400.0);
    EXPECT_EQ(record.walkRegions[1].mz2, 800.0);
    EXPECT_EQ(record.walkRegions[1].lowerFreq, 0.1);

    // The caller's array must hold the regions.
    record.walkRegions = sig::Array<WalkingCalRegion>::zeros(1);
    EXPECT_EQ(BuildWalkingCalibrationTable(record, 2), -1);
    EXPECT_EQ(record.walkRegions[0].termA, 0.0);
}

TEST(WalkingPreview, PairsNeighbouringRowsInTableOrder) {
    for (const double shift : {0.0, 2e-6}) {
        std::vector<CalibrationRow> rows = lawRows();
        rows[1].theoretical = 400.0 * (1.0 + shift);
        for (CalibrationRow& row : rows) {
            row.measured = 1.0;
            row.errorPpm = 9.0;
            row.ppqDifference = 9.0;
        }
        walkingPreview(rows, 2, 1.0);
        for (const CalibrationRow& row : rows) {
            EXPECT_EQ(row.measured, row.theoretical);
            EXPECT_EQ(row.errorPpm, 0.0);
        }
        EXPECT_EQ(rows[0].calibratedMz1, 0.0);
        EXPECT_EQ(rows[0].pairA, 0.0);
        EXPECT_EQ(rows[1].ppqDifference, 0.0);
        for (std::size_t r = 1; r < 3; ++r) {
            expectRelative(rows[r].calibratedMz1, rows[r - 1].theoretical, 1e-13);
            expectRelative(rows[r].calibratedMz2, rows[r].theoretical, 1e-13);
            EXPECT_NE(rows[r].pairA, 0.0);
        }
        // The step between the two laws at the shared calibrant, in parts per 10^15.
        EXPECT_DOUBLE_EQ(rows[2].ppqDifference, std::fabs(rows[2].calibratedMz1 - rows[1].calibratedMz2) /
                                                    rows[1].calibratedMz2 * 1e15);
        EXPECT_LT(rows[2].ppqDifference, 10.0);
    }
}

TEST(WalkingPreview, OtherTermCountsAndFailedPairsLeaveZeros) {
    std::vector<CalibrationRow> rows = lawRows();
    rows[2].measured = 5.0;
    rows[2].calibratedMz1 = 6.0;
    walkingPreview(rows, 3, 1.0);
    EXPECT_EQ(rows[2].measured, 5.0);
    EXPECT_EQ(rows[2].calibratedMz1, 0.0);

    rows = lawRows();
    rows[2].frequency = rows[1].frequency;
    walkingPreview(rows, 2, 1.0);
    EXPECT_NE(rows[1].pairA, 0.0);
    EXPECT_EQ(rows[2].calibratedMz1, 0.0);
    EXPECT_EQ(rows[2].calibratedMz2, 0.0);
    EXPECT_EQ(rows[2].ppqDifference, 0.0);
    EXPECT_EQ(rows[2].pairA, 0.0);
    EXPECT_EQ(rows[2].pairB, 0.0);
}

// A record with two regions built from the three calibrants; peaks 1 to 5, the calibrants
// being peaks 1, 3 and 5.
SpectrumRecord walkingRecord() {
    SpectrumRecord record;
    record.trapVoltage = 1.0;
    std::vector<CalibrantRecord> calibrants = lawCalibrants();
    calibrants[1].peakIndex = 3;
    calibrants[2].peakIndex = 5;
    std::vector<WalkingCalRegion> regions;
    EXPECT_EQ(buildWalkingRegions(calibrants, 2, 1.0, regions), 0);
    record.walkRegions = sig::Array<WalkingCalRegion>::copyOf(regions.data(), regions.size());
    record.walkRegionCount = 2;
    record.walkRegionCountCopy = 2;
    record.walkTerms = 2;
    const double frequencies[5] = {kFreq[0], 150000.0, kFreq[1], 90000.0, kFreq[2]};
    record.peaks = sig::Array<PeakRecord>::zeros(5);
    for (std::size_t j = 0; j < 5; ++j) {
        PeakRecord& peak = record.peaks[j];
        peak.frequency = frequencies[j];
        peak.mz = twoTermMass(kA, kB, 1.0, frequencies[j]) + 0.001;
        peak.abundance = 100.0 * static_cast<double>(j + 1);
        peak.relAbundance = 10.0 * static_cast<double>(j + 1);
        peak.sn = static_cast<double>(j + 1);
    }
    record.peakCount = 5;
    return record;
}

TEST(WalkingTable, RowsFromTheRegions) {
    const SpectrumRecord record = walkingRecord();
    const std::vector<CalibrationRow> rows = walkingTableRows(record, 2, 4);
    ASSERT_EQ(rows.size(), 4u);
    const int numbers[3] = {1, 3, 5};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(rows[i].number, numbers[i]);
        EXPECT_EQ(rows[i].frequency, kFreq[i]);
        EXPECT_EQ(rows[i].theoretical, kMz[i]);
        EXPECT_EQ(rows[i].measured, kMz[i]);
        EXPECT_EQ(rows[i].errorPpm, 0.0);
        EXPECT_EQ(rows[i].scaledAbundance, 100.0 * numbers[i]);
        EXPECT_EQ(rows[i].relativeAbundance, 10.0 * numbers[i]);
        EXPECT_EQ(rows[i].sn, numbers[i]);
    }
    EXPECT_EQ(rows[0].calibratedMz1, 0.0);
    expectRelative(rows[0].calibratedMz2, 200.0, 1e-13);
    expectRelative(rows[1].calibratedMz1, 400.0, 1e-13); // region 0 at the shared calibrant
    expectRelative(rows[1].calibratedMz2, 400.0, 1e-13); // region 1 at the same frequency
    EXPECT_DOUBLE_EQ(rows[1].ppqDifference,
                     std::fabs(rows[1].calibratedMz2 - rows[1].calibratedMz1) / rows[1].calibratedMz1 * 1e15);
    expectRelative(rows[2].calibratedMz1, 800.0, 1e-13);
    EXPECT_EQ(rows[2].calibratedMz2, 0.0);
    EXPECT_EQ(rows[2].ppqDifference, 0.0);
    EXPECT_EQ(rows[0].pairA, 0.0);
    EXPECT_EQ(rows[1].pairA, record.walkRegions[0].termA);
    EXPECT_EQ(rows[2].pairB, record.walkRegions[1].termB);
    EXPECT_EQ(rows[3].number, 0); // points beyond the regions stay empty
    EXPECT_EQ(rows[3].frequency, 0.0);

    // A Number that names no peak of the record leaves the peak columns at 0.
    SpectrumRecord fewer = record;
    fewer.peakCount = 3;
    const std::vector<CalibrationRow> partial = walkingTableRows(fewer, 2, 3);
    EXPECT_EQ(partial[1].scaledAbundance, 300.0);
    EXPECT_EQ(partial[2].number, 5);
    EXPECT_EQ(partial[2].scaledAbundance, 0.0);
}

TEST(WalkingMatch, FindsTheCalibrantPeaksOfANewPeakList) {
    SpectrumRecord record = walkingRecord();
    const WalkingMatch match = matchWalkingCalibrants(record);
    ASSERT_EQ(match.rows.size(), 3u);
    EXPECT_EQ(match.pointPeaks, (std::vector<int>{0, 2, 4}));
    EXPECT_EQ(match.lastPointNumber, 5);
    const CalibrationRow& row = match.rows[1];
    EXPECT_EQ(row.number, 3);
    EXPECT_EQ(row.frequency, kFreq[1]);
    expectRelative(row.theoretical, 400.0, 1e-13);
    EXPECT_EQ(row.measured, record.peaks[2].mz);
    EXPECT_DOUBLE_EQ(row.errorPpm, (row.theoretical - row.measured) / row.theoretical * 1e6);
    EXPECT_EQ(row.scaledAbundance, 300.0);
    EXPECT_EQ(row.relativeAbundance, 30.0);
    EXPECT_EQ(row.sn, 3.0);
    EXPECT_EQ(match.lastMz, match.rows[2].theoretical);

    for (WalkingCalRegion& region : record.walkRegions)
        region.calIndex1 = region.calIndex2 = 9;
    renumberWalkingRegions(record, match);
    EXPECT_EQ(record.walkRegions[0].calIndex1, 1);
    EXPECT_EQ(record.walkRegions[0].calIndex2, 3);
    EXPECT_EQ(record.walkRegions[1].calIndex1, 3);
    EXPECT_EQ(record.walkRegions[1].calIndex2, 5);
}

TEST(WalkingMatch, APointWithoutItsPeakMovesNoOtherRegion) {
    SpectrumRecord record = walkingRecord();
    record.peaks[2].frequency = kFreq[1] * (1.0 + 2e-7); // 0.2 ppm away: not the calibrant any more
    record.peaks[0].frequency = kFreq[0] * (1.0 - 5e-8); // 0.05 ppm away: still found
    const WalkingMatch match = matchWalkingCalibrants(record);
    ASSERT_EQ(match.rows.size(), 2u);
    EXPECT_EQ(match.pointPeaks, (std::vector<int>{0, -1, 4}));
    EXPECT_EQ(match.rows[0].number, 1);
    EXPECT_EQ(match.rows[1].number, 5);
    renumberWalkingRegions(record, match);
    EXPECT_EQ(record.walkRegions[0].calIndex1, 1);
    EXPECT_EQ(record.walkRegions[0].calIndex2, 0);
    EXPECT_EQ(record.walkRegions[1].calIndex1, 0);
    EXPECT_EQ(record.walkRegions[1].calIndex2, 5);
}

TEST(WalkingMatch, EdgesOfThePeakList) {
    // Two peaks equally near a point: the first. A peak count beyond the array reads no further.
    SpectrumRecord record = walkingRecord();
    record.peaks[1].frequency = kFreq[2] + 0.001;
    record.peaks[3].frequency = kFreq[2] - 0.001;
    record.peaks[4].frequency = 1.0;
    record.peakCount = 50;
    WalkingMatch match = matchWalkingCalibrants(record);
    EXPECT_EQ(match.pointPeaks, (std::vector<int>{0, 2, 1}));

    // The last point without a peak.
    record.peaks[1].frequency = record.peaks[3].frequency = 1.0;
    match = matchWalkingCalibrants(record);
    EXPECT_EQ(match.lastPointNumber, -1);
    EXPECT_EQ(match.lastMz, match.rows.back().theoretical);

    SpectrumRecord none = walkingRecord();
    none.peakCount = 0;
    match = matchWalkingCalibrants(none);
    EXPECT_TRUE(match.rows.empty());
    EXPECT_EQ(match.pointPeaks, (std::vector<int>{-1, -1, -1}));
    EXPECT_EQ(match.lastMz, -1.0);

    SpectrumRecord noRegions = walkingRecord();
    noRegions.walkRegionCount = 0;
    match = matchWalkingCalibrants(noRegions);
    EXPECT_TRUE(match.rows.empty());
    EXPECT_TRUE(match.pointPeaks.empty());
    EXPECT_EQ(match.lastPointNumber, -1);
}

// ---------------------------------------------------------------- texts

SpectrumRecord regionsForText(int count) {
    SpectrumRecord record;
    record.walkTerms = 2;
    record.walkRegionCount = count;
    record.walkRegions = sig::Array<WalkingCalRegion>::zeros(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        WalkingCalRegion& region = record.walkRegions[static_cast<std::size_t>(i)];
        region.freq1 = 300000.5 - i;
        region.termA = 1.5 + i;
        region.freq2 = 150000.25 - i;
        region.termB = -2.25 - i;
    }
    return record;
}

std::vector<CalibrationRow> csvRows() {
    CalibrationRow a{1, 237612.5, 200.0, 200.0001, 0.5, 1000.0, 50.0, 12.5, 200.25, 200.5, 0.75, 4.5, -6.25};
    CalibrationRow b{3, 118770.75, 400.0, 399.9998, -0.5, 250.0, 12.5, 3.0, 400.125, 0.0, 0.0, 0.0, 0.0};
    return {a, b};
}

TEST(CalibrationCsv, WalkingOff) {
    EXPECT_EQ(
        calibrationTableCsv(csvRows(), false, regionsForText(1)),
        "Calibration results from ORVEX analysis\r\n"
        "Number, Frequency, Theoretical, Measured, Error(ppm), Scaled Abun, Relative Abun, S/N\r\n"
        "1, 237612.5000000, 200.0000000, 200.0001000, 0.5000000, 1000.0000000, 50.0000000, 12.5000000\r\n"
        "3, 118770.7500000, 400.0000000, 399.9998000, -0.5000000, 250.0000000, 12.5000000, 3.0000000\r\n");
}

TEST(CalibrationCsv, WalkingOnWithRegionLines) {
    const std::string head =
        "Calibration results from ORVEX analysis\r\n"
        "Number, Frequency, Theoretical, Measured, Error(ppm), Scaled Abun, Relative Abun, S/N, Calibrated "
        "mz1, "
        "Calibrated mz2, ppq Difference, recalculated Aterm, recalculated BTerm\r\n"
        "1, 237612.5000000, 200.0000000, 200.0001000, 0.5000000, 1000.0000000, 50.0000000, 12.5000000, "
        "200.2500000000000000,200.5000000000000000, 0.7500000, 4.5000000000000000, -6.2500000000000000,\r\n";
    const std::string second =
        "3, 118770.7500000, 400.0000000, 399.9998000, -0.5000000, 250.0000000, 12.5000000, 3.0000000, "
        "400.1250000000000000,0.0000000000000000, 0.0000000, 0.0000000000000000, 0.0000000000000000,\r\n";
    const std::string regionLine =
        "0. StartFreq = 300000.500000000000. Walking A = 1.500000000000, EndFreq = "
        "150000.250000000000. Walking B -2.250000000000\r\n";
    // Two rows: one region line, however many regions the record holds.
    EXPECT_EQ(calibrationTableCsv(csvRows(), true, regionsForText(3)), head + second + regionLine);

    // One row: no region lines; nor without terms; nor more than the record holds.
    const std::vector<CalibrationRow> one = {csvRows().front()};
    EXPECT_EQ(calibrationTableCsv(one, true, regionsForText(3)), head);
    SpectrumRecord noTerms = regionsForText(3);
    noTerms.walkTerms = 0;
    EXPECT_EQ(calibrationTableCsv(csvRows(), true, noTerms), head + second);
    std::vector<CalibrationRow> four = csvRows();
    four.push_back(csvRows().back());
    four.push_back(csvRows().back());
    const std::string text = calibrationTableCsv(four, true, regionsForText(1));
    EXPECT_EQ(text.substr(text.size() - regionLine.size()), regionLine);
    EXPECT_EQ(text.find("1. StartFreq"), std::string::npos);
}

TEST(WalkingCsv, OneLinePerRegion) {
    EXPECT_EQ(
        walkingCalibrationCsv(regionsForText(2)),
        "Start Frequency, Calibration A, End Frequency, Calibration B\r\n"
        "300000.5000000000000000, 1.5000000000000000, 150000.2500000000000000, -2.2500000000000000\r\n"
        "299999.5000000000000000, 2.5000000000000000, 149999.2500000000000000, -3.2500000000000000\r\n");
    SpectrumRecord none;
    EXPECT_EQ(walkingCalibrationCsv(none),
              "Start Frequency, Calibration A, End Frequency, Calibration B\r\n");
}

TEST(WalkingCsv, PathBesideTheDataFile) {
    const std::pair<std::string, std::string> cases[] = {
        {"/data/sample.dat", "/data/sample.csv"},
        {"sample.dat", "sample.csv"},
        {"/data/sample", "/data/sample.csv"},
        {"/data.v2/sample", "/data.v2/sample.csv"},
        {"/data/a.b.qfd", "/data/a.b.csv"},
        {"/data/.hidden", "/data/.hidden.csv"},
        {"", ""},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(walkingCsvPath(path), expected) << path;
}

TEST(WalkingCsv, WritesOrSaysItCannot) {
    os::testing::ScratchFolder folder("qv-calibration");
    ASSERT_FALSE(folder.path().empty());
    const std::string path = walkingCsvPath(folder / "sample.dat");
    ASSERT_EQ(writeCalibrationText(path, "old"), 0);
    ASSERT_EQ(writeCalibrationText(path, walkingCalibrationCsv(regionsForText(1))), 0);
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char buffer[512] = {};
    const std::size_t got = std::fread(buffer, 1, sizeof buffer, f);
    std::fclose(f);
    EXPECT_EQ(std::string(buffer, got), walkingCalibrationCsv(regionsForText(1)));
    EXPECT_EQ(writeCalibrationText(folder / "missing/sample.csv", "text"), -1);
    EXPECT_EQ(writeCalibrationText("", "text"), -1);
}

TEST(AbRecalculate, TermsOfNeighbouringPeaks) {
    SpectrumRecord record = walkingRecord();
    record.calA = kA;
    record.calB = kB;
    for (std::size_t j = 0; j < 5; ++j)
        record.peaks[j].mz = twoTermMass(kA, kB, 1.0, record.peaks[j].frequency);
    const std::string trace = abRecalculateTrace(record);
    EXPECT_EQ(
        trace.rfind("divisor = 87612.736277, traps = 1.000000, mz1 = 200.000000, freq1 = 237612.736277, ", 0),
        0u)
        << trace;
    EXPECT_NE(
        trace.find("\nLine 0 File Aterm = 47536770.867829. File Bterm = -3379711463.376564. Local Aterm = "
                   "47536770.8678"),
        std::string::npos)
        << trace;
    EXPECT_NE(trace.find("\nLine 3 "), std::string::npos);
    EXPECT_EQ(trace.find("\nLine 4 "), std::string::npos);

    record.peakCount = 1;
    EXPECT_EQ(abRecalculateTrace(record), "Largest Aterm delta = 0.000000, relative = 0.000000e+00. Largest "
                                          "Bterm delta = 0.000000, relative = 0.000000e+00\n");
}

} // namespace
