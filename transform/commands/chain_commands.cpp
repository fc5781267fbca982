/*
 * Runs the engine's signal processing for the menu commands: each puts a PopupSink on the stack
 * for the engine's messages and calls one engine function. Process_Data and Uneven_Analysis pass a
 * periodogram, if one comes back, to showPeriodogram; an empty result shows nothing. The commands
 * that take a record dereference it, so they return on null before anything else.
 */
#include "transform/commands/chain_commands.h"

#include "program/transform_state.h"
#include "transform/apodization.h"
#include "transform/processing_chain.h"

#include "program/popup_sink.h"

#include "platform/ui/event_loop.h"
#include "platform/ui/popups.h"

#include <cstdio>
#include <optional>
#include <string>

namespace {

// Numbers in popup texts, printf style.
std::string formatted(const char* format, double value) {
    // The format must take exactly one double, which is why counts are cast first. Text beyond 127
    // characters is cut off and still terminated.
    char text[128];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

} // namespace

void showPeriodogram(const Periodogram& periodogram) {
    ui::xyGraphPopup(formatted("Total points:  %f", static_cast<double>(periodogram.measuredX.size())),
                     periodogram.measuredX, periodogram.measuredY);
    ui::messagePopup("USD Complete", formatted("Total Time:  %f", periodogram.seconds));
    ui::xyGraphPopup("", periodogram.frequencies, periodogram.amplitudes);
}

void Process_Data(SpectrumRecord* record) {
    if (!record) {
        return;
    }
    // The options are read once, so the transform type that decides on the guard is the one
    // processTransient receives, even if events change the globals during the run.
    const ProcessingOptions options = currentProcessingOptions();
    // The periodogram lets events run: nothing may close the window whose record this is.
    std::optional<ui::BusyGuard> busy;
    if (options.transformType == kTransformLomb) {
        busy.emplace();
    }
    PopupSink sink;
    if (const std::optional<Periodogram> periodogram = processTransient(*record, options, sink)) {
        showPeriodogram(*periodogram);
    }
}

void Balance_Channels(SpectrumRecord* record) {
    if (!record) {
        return;
    }
    PopupSink sink;
    balanceChannelGains(record->samples.data(), heldSampleCount(*record), sink);
}

void Uneven_Analysis(SpectrumRecord* record) {
    if (!record) {
        return;
    }
    // Events are processed below: nothing may close the window whose record this is.
    ui::BusyGuard busy;
    PopupSink sink;
    if (const std::optional<Periodogram> periodogram = computePeriodogram(*record, sink)) {
        showPeriodogram(*periodogram);
    }
}

void period(const double x[], const double y[], int n, double ofac, double hifac, double px[], double py[],
            int np, int* nout, int* jmax, double* prob) {
    PopupSink sink;
    lombPeriodogram(x, y, n, ofac, hifac, px, py, np, nout, jmax, prob, sink);
}
