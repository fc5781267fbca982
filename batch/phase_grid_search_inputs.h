#pragma once
// What the grid search's front end reads besides its panels: the m/z region lists typed into
// the region tables or read from a reference-mass file, the grid limits of a Thermo
// phase-parameter file, and the walk of the file queue.
#include <istream>
#include <optional>
#include <utility>
#include <vector>

// The centre list of a region table: every cell above 1.0, in row order.
std::vector<float> centreRegionsFromCells(const std::vector<double>& cells);

// The pair list of a pair table: a row whose two cells are both above 1.0 and differ by more
// than 0.0001 becomes (smaller, larger), in row order.
std::vector<std::pair<float, float>> pairRegionsFromRows(const std::vector<std::pair<double, double>>& rows);

// The masses of a reference-mass file: a line (without its line end) of at least 3 characters
// that starts with neither ';' nor '[' and begins, after blanks, with a number >= 0 gives that
// number. Lines longer than 255 characters are read in pieces of 255, as they come.
std::vector<double> readReferenceMasses(std::istream& in);

// The grid limits a Thermo phase-parameter file gives (each only when its key was found).
struct ThermoPhaseLimits {
    std::optional<double> delay;        // "FTDDelay = "
    std::optional<double> initialFreq;  // "FTWFHIF = "
    std::optional<double> finalFreq;    // "FTWFLOF = "
    std::optional<double> exciteLength; // "ftexwflength[ftcmodemsr] = "
};

// Reads the file line by line, each line whole; a following line shorter than 4 characters
// (without its line end) is appended to the current one and not examined by itself. In each
// line the first of the four keys found (in the order above) is used with the number right
// behind it; a later occurrence of a key replaces the earlier value.
ThermoPhaseLimits readThermoPhaseLimits(std::istream& in);

// One pass over the file queue: the positions visited (1-based), the index of the item to
// process (-1 when none) and whether the run ends after the pass (every item ticked).
struct QueuePass {
    std::vector<int> positions;
    int process = -1;
    bool runEnds = false;
};
// An empty queue visits nothing and does not end the run (it waits for files).
QueuePass nextQueuePass(const std::vector<bool>& ticked);
