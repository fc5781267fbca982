#pragma once
// The isotope pattern an averagine table gives a cluster, and the shipped table, for the tests
// that draw model clusters (the shipped table where QV_AVERAGINE_TABLE_FILE names it).
#include <gtest/gtest.h>

#include <vector>

#include "deconv/averagine.h"

namespace cluster_test {

// The pattern table gives a cluster whose monoisotopic peak is at mono.
inline std::vector<double> tablePattern(const AveragineTable& table, double mono, int z) {
    IsotopeDistribution d{};
    distrib_calculation(mono, z, d, 1, table, IsotopeModelOptions{}, 1.0);
    std::vector<double> pattern;
    for (double v : d) {
        if (v < 0.0)
            break;
        pattern.push_back(v);
    }
    return pattern;
}

#ifdef QV_AVERAGINE_TABLE_FILE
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
    return tablePattern(shippedTable(), mono, z);
}
#endif

} // namespace cluster_test
