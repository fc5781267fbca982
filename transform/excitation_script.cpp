#include "transform/excitation_script.h"

#include "platform/os/regular_file.h"
#include "platform/os/trace.h"

#include "scriptview/frequency_mass.h"

#include "spectrum/dat_reader.h"
#include "spectrum/header_text.h"

#include "transform/phase_constant_search.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

namespace {

// How a reader walks the script.
enum class Scan {
    // Stops at the detection line: "excite:" also takes the last event time as the duration.
    ToDetection,
    // Goes on to "Data:": after the detection line the delay no longer changes.
    ToDataMarker,
};

// What a scan collects. The frequencies and sweep rate keep 0 when the script has no line.
struct ScriptValues {
    double high = 0.0;
    double low = 0.0;
    double sweepRate = 0.0;
    double delay = 0.0;
    double detectionBandwidth = 0.0;
    double loops = 1.0;
    double eventTime = 0.0; // time of the excitation event (ToDetection)
    std::string mode;

    // A chirp: the mode contains "chirp" and not "SWIFT", in any case.
    bool chirp() const { return hdr::containsNoCase(mode, "chirp") && !hdr::containsNoCase(mode, "swift"); }

    // loops x |high - low| / sweep rate / 1e6; 0 for a sweep rate of 0, which gives no duration.
    double sweepDuration() const {
        if (sweepRate == 0.0)
            return 0.0;
        return loops * std::fabs(high - low) / sweepRate / 1.0e6;
    }
};

// Reads the value behind key into out; false when the line does not hold the key.
bool valueOf(std::string_view line, std::string_view key, double& out) {
    const std::size_t pos = hdr::findNoCase(line, key);
    if (pos == std::string_view::npos)
        return false;
    out = hdr::parseReal(hdr::behind(line, pos, key));
    return true;
}

// "highfreq:" or "hifreq:"; when a line holds both, the key written later in it wins.
bool highFrequencyOf(std::string_view line, double& out) {
    const std::size_t high = hdr::findNoCase(line, "highfreq:");
    const std::size_t hi = hdr::findNoCase(line, "hifreq:");
    if (high == std::string_view::npos && hi == std::string_view::npos)
        return false;
    if (hi == std::string_view::npos || (high != std::string_view::npos && high > hi))
        out = hdr::parseReal(hdr::behind(line, high, "highfreq:"));
    else
        out = hdr::parseReal(hdr::behind(line, hi, "hifreq:"));
    return true;
}

std::string pathOf(const SpectrumRecord* record) {
    return record ? record->path : std::string();
}

// Reads the script of the file at path. False when the file ends (or cannot be opened: openError
// is then its errno, otherwise 0) before the scan stopped. printBandwidth traces each detection
// bandwidth read.
bool scanScript(const std::string& path, Scan scan, bool printBandwidth, ScriptValues& v, int& openError) {
    hdr::FileHandle file = hdr::openForReading(path);
    openError = file ? 0 : errno;
    if (!file)
        return false;
    const bool toDetection = scan == Scan::ToDetection;
    double t = 0.0;
    bool detected = false;
    std::string line;
    for (;;) {
        if (Get_Next_Line(file.get(), line) < 0)
            return false;

        // A disabled event did not run: its time comes off the delay, and its lines up to
        // "endevent:" are skipped (after detection the delay no longer changes).
        if (hdr::containsNoCase(line, "disabled event")) {
            if (!detected)
                v.delay -= t;
            while (!hdr::containsNoCase(line, "endevent:")) {
                if (Get_Next_Line(file.get(), line) < 0)
                    return false;
                if (!detected && hdr::containsNoCase(line, "disabled event") &&
                    !hdr::containsNoCase(line, "endevent:"))
                    v.delay -= t;
            }
        }

        double value = 0.0;
        if (hdr::containsNoCase(line, "excite:")) {
            v.delay = 0.0;
            if (toDetection)
                v.eventTime = t;
        } else if (valueOf(line, "time:", value)) {
            if (!detected) {
                t = value;
                v.delay += t;
            }
        } else if (const std::size_t pos = hdr::findNoCase(line, "emode:"); pos != std::string::npos) {
            v.mode = std::string(hdr::behind(line, pos, "emode:"));
        } else if (hdr::containsNoCase(line, "elength:")) {
            // Read and ignored.
        } else if (valueOf(line, "lowfreq:", value)) {
            v.low = value;
        } else if (highFrequencyOf(line, value)) {
            v.high = value;
        } else if (valueOf(line, "sweeprate:", value)) {
            v.sweepRate = value;
        } else if (valueOf(line, "loops:", value)) {
            v.loops = value;
        } else if (hdr::containsNoCase(line, "detect:")) {
            // The detection event's own time is not part of the delay.
            v.delay -= t;
            if (toDetection)
                return true;
            detected = true;
        } else if (valueOf(line, "dbandwidth:", value)) {
            v.detectionBandwidth = value;
            if (printBandwidth)
                os::trace("dband_width = %f\n", value);
        } else if (hdr::containsNoCase(line, "Data:")) {
            return true;
        }
    }
}

// The typed values of the manual excitation, as a scan of a chirp script would give them.
ScriptValues manualValues(const ManualExcitationValues& typed) {
    ScriptValues v;
    v.mode = "chirp";
    v.low = typed.lowFrequency;
    v.high = typed.highFrequency;
    v.sweepRate = typed.sweepRate;
    v.delay = typed.delayMs * 0.001;
    v.detectionBandwidth = typed.detectionBandwidth;
    v.loops = 1.0;
    return v;
}

// A script without its marker: "No Data Marker Found", also for a missing file; a file that is
// there but could not be opened, or is no file to read (a FIFO, a device, a folder), is named
// with the cause instead.
void reportNoDataMarker(ReportSink& sink, const std::string& path, int openError) {
    sink.message(kFileInputErrorTitle, openError != 0
                                           ? os::openRefusalText(path, openError, kNoDataMarkerText)
                                           : kNoDataMarkerText);
}

struct Outputs {
    double* finalFrequency;
    double* initialFrequency;
    double* sweepRate;
    double* delay;
    double* detectionBandwidth;

    void write(const ScriptValues& v) const {
        if (finalFrequency)
            *finalFrequency = v.high;
        if (initialFrequency)
            *initialFrequency = v.low;
        if (sweepRate)
            *sweepRate = v.sweepRate;
        if (delay)
            *delay = v.delay;
        if (detectionBandwidth)
            *detectionBandwidth = v.detectionBandwidth;
    }
};

// GetExciteTime and GetExciteTime4: manual, when given, is the excitation source that may
// replace the script; trace whether the file's opening and closing are traced.
double exciteTimeToDetection(const SpectrumRecord* record, const Outputs& out, int durationFromSweep,
                             const ExcitationSource* manual, bool trace, ReportSink& sink) {
    ScriptValues v;
    if (manual && manual->useManual) {
        v = manualValues(manual->manual);
    } else {
        if (trace)
            os::trace("OpenFile in GetExciteTime\n");
        int openError = 0;
        const bool read = scanScript(pathOf(record), Scan::ToDetection, true, v, openError);
        if (!read)
            reportNoDataMarker(sink, pathOf(record), openError);
        if (trace)
            os::trace("CloseFile in GetExciteTime\n");
        if (!read)
            return kNoScriptDuration;
    }
    double duration = v.eventTime;
    if (v.chirp()) {
        // A sweep rate of 0 gives no sweep duration: the event's own time stays.
        if (durationFromSweep && v.sweepRate != 0.0)
            duration = v.sweepDuration();
        out.write(v);
    }
    return duration;
}

// The scan of GetExciteTime2 and GetExciteTime3. False (after the message) without "Data:".
bool readToDataMarker(const std::string& path, const ExcitationSource& source, ScriptValues& v,
                      ReportSink& sink) {
    if (source.useManual) {
        v = manualValues(source.manual);
        return true;
    }
    int openError = 0;
    if (!scanScript(path, Scan::ToDataMarker, false, v, openError)) {
        reportNoDataMarker(sink, path, openError);
        return false;
    }
    return true;
}

} // namespace

double GetExciteTimeFrom(const SpectrumRecord* record, double* finalFrequency, double* initialFrequency,
                         double* sweepRate, double* delay, double* detectionBandwidth, int durationFromSweep,
                         int quiet, const ExcitationSource& source, ReportSink& sink) {
    const Outputs out{finalFrequency, initialFrequency, sweepRate, delay, detectionBandwidth};
    return exciteTimeToDetection(record, out, durationFromSweep, &source, quiet == 0, sink);
}

double GetExciteTime4From(const SpectrumRecord* record, double* finalFrequency, double* initialFrequency,
                          double* sweepRate, double* delay, double* detectionBandwidth, int durationFromSweep,
                          ReportSink& sink) {
    const Outputs out{finalFrequency, initialFrequency, sweepRate, delay, detectionBandwidth};
    return exciteTimeToDetection(record, out, durationFromSweep, nullptr, false, sink);
}

double GetExciteTime2From(const SpectrumRecord* record, double* finalFrequency, double* initialFrequency,
                          double* sweepRate, double* delay, double* detectionBandwidth,
                          const ExcitationSource& source, ReportSink& sink) {
    ScriptValues v;
    if (!readToDataMarker(pathOf(record), source, v, sink))
        return kNoScriptDuration;
    if (!v.chirp())
        return 0.0;
    if (finalFrequency)
        Outputs{finalFrequency, initialFrequency, sweepRate, delay, detectionBandwidth}.write(v);
    return v.sweepDuration();
}

double GetExciteTime3From(SpectrumRecord& record, const ExcitationSource& source, ReportSink& sink) {
    ScriptValues v;
    if (!readToDataMarker(record.path, source, v, sink))
        return kNoScriptDuration;
    if (!v.chirp())
        return 0.0;
    const double duration = v.sweepDuration();
    record.exciteDuration = duration;
    record.finalFrequency = v.high;
    record.initialFrequency = v.low;
    record.sweepRate = v.sweepRate;
    record.phaseDelay = v.delay;
    return duration;
}

int GetExciteMaxMinfromScriptFrom(double* largerMz, double* smallerMz, const SpectrumRecord* record,
                                  int useGiven, double lowFrequency, double highFrequency, ReportSink& sink) {
    double band[2] = {1.0, 1.0}; // low, high
    if (useGiven) {
        band[0] = lowFrequency;
        band[1] = highFrequency;
    } else {
        hdr::FileHandle file = hdr::openForReading(pathOf(record));
        const int openError = file ? 0 : errno;
        bool marker = false;
        std::string line;
        while (file && Get_Next_Line(file.get(), line) >= 0) {
            if (hdr::containsNoCase(line, "Data:")) {
                marker = true;
                break;
            }
            double value = 0.0;
            if (valueOf(line, "lowfreq:", value))
                band[0] = value;
            if (highFrequencyOf(line, value))
                band[1] = value;
        }
        if (!marker) {
            reportNoDataMarker(sink, pathOf(record), openError);
            return -1;
        }
    }
    if (!record)
        return -1;
    double mz[2] = {0.0, 0.0};
    Freq_tomass(band, mz, 2, *record);
    if (largerMz)
        *largerMz = std::max(mz[0], mz[1]);
    if (smallerMz)
        *smallerMz = std::min(mz[0], mz[1]);
    return 0;
}

ExciteBand scanExciteBand(std::FILE* file) {
    ExciteBand band;
    std::string line;
    while (Get_Next_Line(file, line) > 0) {
        if (readExciteBandLine(line, band.low, band.high)) {
            band.marker = true;
            break;
        }
    }
    return band;
}

ExciteBand readExciteBand(const std::string& path, int& openError) {
    hdr::FileHandle file = hdr::openForReading(path);
    openError = file ? 0 : errno;
    return file ? scanExciteBand(file.get()) : ExciteBand{};
}
