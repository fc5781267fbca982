#pragma once
// Deconvolution of a displayed trace into a neutral-mass spectrum.
//
// The candidates are the trace's points from the most intense downward; each one not yet
// claimed by an earlier cluster gets a charge, its isotope peaks are followed on both sides,
// and every claimed peak region is converted to neutral mass and accumulated on one common
// mass grid (xLast x step^k, step = 1 + 1 / ratio), so that equal masses from different
// clusters add up in one entry.
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "deconv/charge_decision.h"
#include "deconv/deconv_options.h"

class ReportSink;

// The result entries of a run: (mass, abundance) pairs on the common grid, at most
// `capacity` of them, and the grid index of each entry so that a grid point finds the entry
// it belongs to without a search over all entries.
struct MassAccumulator {
    explicit MassAccumulator(std::size_t capacity = 0) : capacity(capacity) {}

    std::vector<double> masses;
    std::vector<float> abundances;
    std::size_t capacity = 0;

    int count() const { return static_cast<int>(masses.size()); }
    // Drops the entries from index `count` on (those a dropped cluster appended).
    void truncate(int count);

    // Internal: grid index -> entry, and the grid index of each entry.
    std::unordered_map<long long, int> entryOfGrid;
    std::vector<long long> gridOfEntry;
};

// Takes the peak region L..R of charge z into the result: each free point's abundance above
// `mean` at neutral mass (m/z - proton) x z, interpolated onto the grid points that the
// region spans, each added to the entry of its grid point or appended as a new one (new
// entries beyond the capacity are dropped); the free points become claimed with z. A region
// of one point adds nothing. Returns the new entry count.
int incorporate(int L, int R, const ClusterTrace& trace, int z, MassAccumulator& result, double xLast,
                double ratio, float mean);

// Sorts the first count masses ascending and carries the abundances along.
void sort2(int count, double* masses, float* abundances);

// A cluster label to write on the spectrum window's graph.
struct ClusterLabel {
    double x = 0.0; // m/z of the cluster's main peak
    double y = 0.0; // its abundance
    std::string text;
};

struct DeconvResult {
    std::vector<double> masses; // ascending
    std::vector<float> abundances;
    std::vector<ClusterLabel> labels;
};

// Deconvolutes the trace of n points (x m/z, largest first; y abundances). Fewer than two
// points, or a spacing of the last two points that gives no grid, run nothing. The sink
// hears of each candidate (progress) and may stop the run between candidates (cancelled).
DeconvResult deconvoluteTrace(int n, const double* x, const float* y, const DeconvOptions& options,
                              ReportSink& sink);
