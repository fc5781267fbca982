#pragma once
// Exclude notches: m/z windows left out of a peak search, and the rules they must follow
// before a search may use them.
#include <vector>

#include "spectrum/report_sink.h"

// One m/z window left out of a search.
struct ExcludeNotch {
    double start = 0.0; // low m/z
    double end = 0.0;   // high m/z
};

// What is wrong with a set of notches, in the order they are checked.
enum class NotchProblem {
    None,
    Malformed,  // a notch does not start below its end, or starts before the previous one ends
    OutOfRange, // a notch reaches outside the search range
};

// Orders the notches by start m/z, whole notches, keeping the order of equal starts.
void orderNotches(std::vector<ExcludeNotch>& notches);

// The first problem of notches ordered by orderNotches against the search range between
// rangeStart and rangeEnd (either order). Each notch is checked in turn, its own shape and
// its overlap with the one before first, then its range.
NotchProblem notchProblem(const std::vector<ExcludeNotch>& ordered, double rangeStart, double rangeEnd);

// Orders the notches and checks them. A refusal is reported to sink with the title and
// text of the message popup the Peak Search Options panel shows; returns true when the
// notches may be used.
bool checkNotches(std::vector<ExcludeNotch>& notches, double rangeStart, double rangeEnd, ReportSink& sink);
