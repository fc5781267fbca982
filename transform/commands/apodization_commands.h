#pragma once
// HalfApod as the phasing commands call it: the half window of a transient, with the excitation
// of the window being phased (gPhaseSlot) read from its script. The window itself is the
// engine's (HalfApodFrom, transform/apodization.h). Runs on the user-interface thread.
#include "spectrum/report_sink.h"
#include "spectrum/spectrum_record.h"
#include "transform/transform_options.h"

// The excitation that HalfApod leaves alone for half window `kind` with `flag`: with flag set
// and kind kHalfHamming or kHalfBlackmanHarris, the excitation event's time that GetExciteTime
// reads (without trace lines of the file) from the script of the window being phased and that
// window's bandwidth; nothing (both 0) when the flag is clear, for other kinds, or when no
// phasing set is open. A script without a duration gives -1.0 (its message goes to sink), which
// windows from the first sample.
HalfWindowExcitation halfApodExcitation(int kind, int flag, ReportSink& sink);

// Applies half window `kind` to the record's transient as HalfApodFrom does, leaving the
// excitation of halfApodExcitation(kind, flag, sink) alone. Kind kHalfHann does not use the
// flag. Returns 0, or -1 for a kind other than kHalfHann, kHalfHamming and kHalfBlackmanHarris
// (nothing read, samples untouched).
int HalfApod(SpectrumRecord* record, int kind, int flag, ReportSink& sink);
