#pragma once
// The processing chain as the menu commands run it: the options come from the processing
// globals (program/transform_state.h), and what the engine reports (the gain ratio of quadrature
// data, the periodogram's refusals) becomes popups. The work itself is the engine's
// (processing_chain.h, periodogram.h). User-interface thread only.
#include "spectrum/spectrum_record.h"
#include "transform/periodogram.h"

// Runs the chain on the record with the current options (processTransient). For the
// periodogram transform it keeps the program busy while it runs, since the windows stay
// responsive meanwhile and none may be closed under it, and shows the periodogram as
// Uneven_Analysis does. A null record is ignored.
void Process_Data(SpectrumRecord* record);

// The gain balance of quadrature data on its own (no mean removal): sums the absolute values
// of each channel in single precision, shows the ratio g = A0/A1 in a "Message" popup and
// multiplies channel 1 by g. A ratio that is not finite (channel 1 all zero) is shown but
// not applied.
void Balance_Channels(SpectrumRecord* record);

// Replaces the record's transient by its periodogram (computePeriodogram), keeping the
// program busy meanwhile so that no window can be closed under it, then shows the
// periodogram (showPeriodogram). Refusals are shown as "USD Error" popups, the record
// unchanged. A null record is ignored.
void Uneven_Analysis(SpectrumRecord* record);

// lombPeriodogram with its refusal ("USD Error" / "Period array too small") shown as a popup
// and user-interface events processed while it runs.
void period(const double x[], const double y[], int n, double ofac, double hifac, double px[], double py[],
            int np, int* nout, int* jmax, double* prob);

// What a periodogram run shows, in this order: the measured points (graph popup "Total
// points:  %f" with their count), "USD Complete" / "Total Time:  %f" with the seconds it
// took, and the amplitudes over the frequencies (graph popup without a title).
void showPeriodogram(const Periodogram& periodogram);
