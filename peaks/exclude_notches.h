#pragma once
// Exclude notches: m/z windows left out of a peak search, and the one rule a set of them
// must follow before the Peak Search Options panel starts a search with them.
#include <vector>

#include "spectrum/report_sink.h"

// One m/z window left out of a search.
struct ExcludeNotch {
    double start = 0.0; // low m/z
    double end = 0.0;   // high m/z
};

// Orders the notches by start m/z, whole notches, keeping the order of equal starts.
void orderNotches(std::vector<ExcludeNotch>& notches);

// Orders the notches, then checks the one rule that holds for two or more of them: the
// lowest start may not lie below the search range (whose low end is the lower of rangeStart
// and rangeEnd). A single notch, the ends of the notches and their overlaps are accepted as
// they are. A refusal is reported to sink with the title and text of the popup the options
// panel shows; returns true when the notches may be used.
bool checkNotches(std::vector<ExcludeNotch>& notches, double rangeStart, double rangeEnd, ReportSink& sink);
