/*
 * Works out how many points an excitation's waveform takes and fits the waveforms of a script into
 * the arb's pages. One Placement is carried through the whole walk over loops, tables and events,
 * so the outcome depends on script order. Single-page waveforms fill the pages from 16 downward,
 * while a multi-page waveform takes a block at the other end. A waveform that does not fit is
 * reported and passed over, and the walk goes on with the next.
 */
#include "scriptview/wave_memory.h"

#include "spectrum/header_text.h"

#include <cmath>

int Check_Wave_Size(const ScriptEvent& event) {
    if (!event.excitation)
        return -1;
    const ExciteRecord& x = *event.excitation;
    switch (x.mode) {
    case kExciteChirp:
        return hdr::roundToInt(std::fabs(x.highFrequency - x.lowFrequency) * x.clockRate /
                               (static_cast<double>(x.sweepRate) * 1.0e6));
    case kExciteSwift:
        return x.swift ? x.swift->pointCount : 0;
    case kExciteSingleFrequency:
        return hdr::truncateToInt(x.clockRate * x.length);
    case kExciteMsms:
        return x.msms.dataCount;
    default:
        return 0;
    }
}

namespace {

constexpr const char* kOverrun =
    "Current waveform config overruns waveform memory. Some waveforms not created.";

// lowestFree is the last page the countdown in nextSingle may hand out: 1 at first, 3 once a block
// of two is placed.
struct Placement {
    int used = 0;
    int nextSingle = kArbPages;
    int lowestFree = 1;
    bool large = false;
    bool failed = false;
};

void place(ExciteRecord& x, int size, Placement& p, ReportSink& sink) {
    // 65536 points give 1 page and 65537 give 2. Size 0 also gives 1, since -1 / 65536 is 0, so an
    // empty waveform still takes a page.
    const int pages = (size - 1) / kArbPagePoints + 1; // truncated toward zero
    // Tested before the page limit, so a 17-page waveform after a placed block gets this message.
    // The large flag is set only on success, so a refused waveform does not bar a later one.
    if (pages >= 2 && p.large) {
        sink.message(
            kArbMemoryErrorTitle,
            "Sequence can not contain two or more waveforms with greater than 64K data points each.");
        p.failed = true;
        return;
    }
    if (pages > kArbPages) {
        sink.message(kArbMemoryErrorTitle,
                     "Current waveform exceeds the 1MB limit of the arb and can not be created.");
        p.failed = true;
        return;
    }
    if (pages == 1) {
        if (p.nextSingle < p.lowestFree) {
            sink.message(kArbMemoryErrorTitle, kOverrun);
            p.failed = true;
            return;
        }
        x.arbPage = static_cast<std::int16_t>(p.nextSingle);
        ++p.used;
        --p.nextSingle;
        return;
    }
    if (pages < 1)
        return;
    // Multi-page waveforms take a block at page 0 rounded up to a power of two.
    const int block = pages == 2 ? 2 : pages <= 4 ? 4 : pages <= 8 ? 8 : 16;
    const bool overrun = block == kArbPages ? p.used > 0 : p.used + block > kArbPages;
    if (overrun) {
        sink.message(kArbMemoryErrorTitle, kOverrun);
        p.failed = true;
        return;
    }
    p.used += block;
    x.arbPage = 0;
    p.lowestFree = block + 1;
    p.large = true;
}

} // namespace

ArbMemoryCheck Check_Total_Mem_Use(ScriptRecord& script, ReportSink& sink) {
    ArbMemoryCheck result;
    Placement p;
    for (MajorLoop& loop : script.loops)
        for (EventTable& table : loop.tables) {
            for (std::size_t i = 0; i < table.events.size(); ++i) {
                ScriptEvent& event = table.events[i];
                if (!event.excitation)
                    continue;
                if (i + 1 < table.events.size() && table.events[i + 1].excitation)
                    sink.message("Warning!",
                                 "You have two adjacent excite events. Unless there is a delay of at "
                                 "least 50 ms between them, the second will not transmit.");
                place(*event.excitation, Check_Wave_Size(event), p, sink);
                if (p.used > kArbPages)
                    p.failed = true;
            }
            result.pageZero = p.large;
            result.memoryError = p.failed;
        }
    result.available = p.failed ? -1 : kArbPages - p.used;
    return result;
}
