#pragma once
// The shipped averagine table and the isotope pattern it gives a cluster, for the tests that
// draw model clusters (built with QV_AVERAGINE_TABLE_FILE naming the shipped table).
#include <gtest/gtest.h>

#include <vector>

#include "deconv/averagine.h"

namespace cluster_test {

inline const AveragineTable& shippedTable() {
    static const AveragineTable table = [] {
        AveragineTable t;
        EXPECT_EQ(readAveragineTableFile(QV_AVERAGINE_TABLE_FILE, t).status, AveragineReadStatus::Read);
        return t;
    }();
    return table;
}

// The shipped model's pattern of a cluster whose monoisotopic peak is at mono.
inline std::vector<double> modelPattern(double mono, int z) {
    IsotopeDistribution d{};
    distrib_calculation(mono, z, d, 1, shippedTable(), IsotopeModelOptions{}, 1.0);
    std::vector<double> pattern;
    for (double v : d) {
        if (v < 0.0)
            break;
        pattern.push_back(v);
    }
    return pattern;
}

} // namespace cluster_test
