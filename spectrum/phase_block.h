#pragma once
// The phase-parameter block of a data-file header: a "Phase Parameters:" line followed by
// the stored result of a phase optimisation (sweep rate, delay, constants, excitation
// band, detection bandwidth, delay-correction flag). This is the reading side: what the
// transient readers take from the block into a record.
#include <cstdint>
#include <string_view>

#include "spectrum/spectrum_record.h"

// The two readers of the block differ in how the constants add up and in one key.
enum class PhaseBlockReader {
    Version3, // the zero-order phase is the optimised constant alone
    Version4, // the zero-order phase is the sum of the initial and optimised constants;
              // also takes "Excite Duration:"
};

// True when the line opens the block (it holds "Phase Parameters:", any case).
bool isPhaseBlockStart(std::string_view line);

// Takes a block key from a header line read while the block is in force. Keys are
// matched anywhere in the line, in any case, in the block's order; the first that
// occurs decides. Returns true when the line held a block key this reader takes.
bool readPhaseBlockLine(std::string_view line, SpectrumRecord& record, PhaseBlockReader reader);

// Sets the zero-order phase and its whole degrees (rounded to the nearest integer).
void setZeroOrderPhase(SpectrumRecord& record, double radians);
