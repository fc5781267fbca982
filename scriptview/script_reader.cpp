/*
 * Parses the text form of an experiment into nested records of loops, tables and events. The text
 * is strictly sequential: the count line, the sequence, the loop blocks, the table blocks, the
 * event blocks and, for newer versions, the label sections. Each stage creates the entries that
 * the next stage walks, so blocks are matched by position and the stages cannot be reordered. All
 * stages pull from one line source and share one set of flags, which earlier lines change and
 * later lines depend on. A probe of a data file takes a separate short path that builds no record.
 */
#include "scriptview/script_reader.h"

#include "spectrum/data_file_common.h"
#include "spectrum/header_text.h"
#include "spectrum/zip_container.h"

#include "platform/os/temp_file.h"

#include <cmath>
#include <cstdio>
#include <optional>
#include <string_view>

namespace {

constexpr std::string_view kScriptMarker = "ORVEX Experiment Sequence";
// readExperimentInto tests these two by index while scriptVersionOf loops over the array, so a
// further marker has to be added to that test as well.
constexpr std::string_view kDataMarkers[] = {"ORVEX Data File", "Trevalon Data File"};

// Lines of the open script, with one line that can be given back.
class ScriptLines {
public:
    // The file is borrowed: this class moves its read position but does not close it, so the
    // handle must outlive the object.
    explicit ScriptLines(std::FILE* file) : file_(file) {}

    // The next line that is not empty; false at the end of the file or on a read error.
    bool next(std::string& line) {
        if (pending_) {
            line = std::move(*pending_);
            // A moved-from optional still counts as holding a value; without the reset the next
            // call would hand out a leftover string instead of reading the file.
            pending_.reset();
            return true;
        }
        return Get_Next_Line(file_, line) > 0;
    }
    void giveBack(std::string line) { pending_ = std::move(line); }
    void rewind() {
        // A line given back belongs to the old position and must not appear before the first line
        // of the file.
        pending_.reset();
        std::rewind(file_);
    }

private:
    std::FILE* file_;
    std::optional<std::string> pending_;
};

// Matches the key anywhere in the line, so a longer key that ends in a shorter one matches both,
// as "endloop:" does for "loop:". Callers must test for such overlaps.
bool has(std::string_view line, std::string_view key) {
    return hdr::contains(line, key);
}

std::string field(std::string_view text) {
    return hdr::cutToField(text, kScriptTextLength + 1);
}

// The value written behind a key at the start of its line: from the column of the key's length.
double realAt(std::string_view line, std::string_view key) {
    return hdr::parseReal(hdr::fromColumn(line, key));
}
std::int32_t intAt(std::string_view line, std::string_view key) {
    return hdr::parseInt(hdr::fromColumn(line, key));
}

// "name:count" of the sequence and loop blocks.
void nameAndCount(std::string_view line, std::string& name, std::int32_t& count) {
    // "scan:3" gives the name "scan" and the count 3. Without a colon the whole line becomes the
    // name and the count is 0.
    const std::size_t colon = line.find(':');
    name = field(line.substr(0, colon));
    count = colon == std::string_view::npos ? 0 : hdr::parseInt(line.substr(colon + 1));
}

// "key" n, one separator character, value: the index n and the text of the value.
bool indexAndValue(std::string_view line, std::string_view key, int& index, std::string_view& value) {
    std::string_view text = hdr::fromColumn(line, key);
    std::size_t pos = 0;
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t'))
        ++pos;
    const std::size_t start = pos;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+'))
        ++pos;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9')
        ++pos;
    if (pos == start)
        return false;
    index = hdr::parseInt(text.substr(start, pos - start));
    // A line that ends right after the index gives an empty value; the length test keeps substr
    // from being asked for a position beyond the end, which would throw.
    value = pos + 1 <= text.size() ? text.substr(pos + 1) : std::string_view{};
    return true;
}

// Divides the base frequency by 2^(code + 1): code 0 gives half of it, code 1 a quarter, and each
// further step halves it again.
double hpBandwidth(int code) {
    return std::ldexp(kHpBaseFrequency, -(code + 1));
}

// The event's time of its detection: point count / (2 x bandwidth).
double detectionTime(const DetectRecord& d) {
    return static_cast<double>(d.pointCount) / (2.0 * d.bandwidth);
}

// A label: the text between the first and the last double quote of the line's first 256
// characters; empty when there are not two.
std::string labelOf(std::string_view line) {
    const std::string_view head = line.substr(0, 256);
    const std::size_t first = head.find('"');
    const std::size_t last = head.rfind('"');
    // With a single quote both searches find the same position, which counts as no label.
    if (first == std::string_view::npos || last == first)
        return {};
    return field(head.substr(first + 1, last - first - 1));
}

// A new detection record with its defaults (5 120 000 Hz with the HP digitizer, else the
// record's 500 000 Hz); the event's time becomes its point count / (2 x bandwidth).
void New_Detect(ScriptEvent& e, const ScriptReaderFlags& flags) {
    DetectRecord d;
    if (flags.digitizerHp)
        d.bandwidth = hpBandwidth(1);
    e.detection = d;
    e.time = detectionTime(*e.detection);
}

// The excitation's length from its sweep, |high - low| / sweep rate / 10^6 s, and the event's
// time, loops x length.
void Reset_Excite_Time(ScriptEvent& e) {
    ExciteRecord& x = *e.excitation;
    x.length = std::fabs(x.highFrequency - x.lowFrequency) / x.sweepRate / 1.0e6;
    e.time = x.loops * x.length;
}

// Applies every key found in the line to the working event e; version is the script's, flags
// the digitizer flags of the read (the "dbandwidth:" rule clears one of them). False for the
// "endevent:" line.
bool Evaluate_Event_Line(std::string_view line, ScriptEvent& e, const ScriptReadContext& context,
                         double version, ScriptReaderFlags& flags) {
    if (has(line, "endevent:"))
        return false;
    if (const std::size_t at = hdr::find(line, "label:"); at != std::string_view::npos)
        e.label = field(hdr::behind(line, at, "label:"));
    if (has(line, "time:"))
        e.time = realAt(line, "time:");
    if (has(line, "disabled event"))
        e.disabled = 1;
    if (has(line, "detect:"))
        New_Detect(e, flags);
    // Detection keys count only once a "detect:" has been seen in this event. The pointer is taken
    // after New_Detect, so keys on the same line reach the new record.
    if (DetectRecord* d = e.detection ? &*e.detection : nullptr) {
        if (has(line, "dmode:")) {
            if (has(line, "direct"))
                d->mode = kDetectDirect;
            if (has(line, "aheterodyne"))
                d->mode = kDetectAHeterodyne;
            if (has(line, "dheterodyne"))
                d->mode = kDetectDHeterodyne;
        }
        if (has(line, "dreferencefreq:"))
            d->referenceFrequency = realAt(line, "dreferencefreq:");
        if (has(line, "damplitude:"))
            d->amplitude = static_cast<float>(realAt(line, "damplitude:"));
        if (has(line, "dhpamplitude:"))
            d->hpAmplitudeCode = static_cast<std::int16_t>(intAt(line, "dhpamplitude:"));
        if (has(line, "dfilter:"))
            d->filterFrequency = intAt(line, "dfilter:"); // the whole number: 500 000 fits
        if (has(line, "dbandwidth:")) {
            d->bandwidth = realAt(line, "dbandwidth:");
            // In scripts up to version 3.0, a bandwidth that agrees with the current spectrum
            // rules out the HP digitizer; in the other cases the Tek flag is cleared. The flags
            // outlive the event, so this also steers how the bandwidths of later events are worked
            // out.
            if (context.current && std::fabs(d->bandwidth - context.current->bandwidth) < 0.0002 &&
                version <= 3.0)
                flags.digitizerHp = 0;
            else
                flags.digitizerTek = 0;
        }
        if (has(line, "dhpbandwidth:")) {
            d->hpBandwidthCode = static_cast<std::int16_t>(intAt(line, "dhpbandwidth:"));
            // Uses the mode known so far, so "dmode:" has to come before this key for the doubling
            // to take effect.
            if (flags.digitizerHp)
                d->bandwidth = hpBandwidth(d->hpBandwidthCode) * (d->mode == kDetectDHeterodyne ? 2.0 : 1.0);
        }
        // "msms_datacount:" holds "datacount:" too; it is the excitation's key alone.
        if (has(line, "datacount:") && !has(line, "msms_datacount:")) {
            d->pointCount = intAt(line, "datacount:");
            if (flags.digitizerHp)
                d->bandwidth = hpBandwidth(d->hpBandwidthCode);
            // Computed from the bandwidth as it stands now; a bandwidth key further down does not
            // update the time.
            e.time = detectionTime(*d);
        }
        if (has(line, "datafile:"))
            d->dataFile = field(hdr::fromColumn(line, "datafile:"));
    }
    if (has(line, "excite:")) {
        ExciteRecord x;
        // The swift part is attached before the mode is known, so that "eswiftfile_name:" can be
        // stored even ahead of "emode:". Read_Events removes it again for the other modes.
        x.swift = SwiftRecord{};
        e.excitation = x;
        Reset_Excite_Time(e);
    }
    if (ExciteRecord* x = e.excitation ? &*e.excitation : nullptr) {
        if (has(line, "emode:")) {
            if (has(line, "chirp"))
                x->mode = kExciteChirp;
            if (has(line, "swift"))
                x->mode = kExciteSwift;
            if (has(line, "single_freq"))
                x->mode = kExciteSingleFrequency;
            if (has(line, "msms"))
                x->mode = kExciteMsms;
        }
        if (has(line, "elength:"))
            x->length = realAt(line, "elength:");
        if (has(line, "eswiftfile_name:") && x->swift)
            x->swift->fileName = field(hdr::fromColumn(line, "eswiftfile_name:"));
        if (has(line, "eamplitude:"))
            x->amplitude = static_cast<float>(realAt(line, "eamplitude:"));
        if (has(line, "efilter:"))
            x->filter = realAt(line, "efilter:");
        if (has(line, "lowfreq:"))
            x->lowFrequency = realAt(line, "lowfreq:");
        if (has(line, "highfreq:"))
            x->highFrequency = realAt(line, "highfreq:");
        if (has(line, "hifreq:"))
            x->highFrequency = realAt(line, "hifreq:");
        if (has(line, "sweeprate:"))
            x->sweepRate = static_cast<float>(realAt(line, "sweeprate:"));
        if (has(line, "clockrate:"))
            x->clockRate = realAt(line, "clockrate:");
        if (has(line, "loops:")) {
            const std::int32_t loops = intAt(line, "loops:");
            // Counts outside 1 to 255 fall back to a single loop: both 0 and 300 become 1.
            x->loops = static_cast<std::int16_t>(loops >= 1 && loops <= 255 ? loops : 1);
        }
        if (has(line, "msms_datacount:"))
            x->msms.dataCount = intAt(line, "msms_datacount:");
        if (has(line, "msms_bandwidth:"))
            x->msms.bandwidth = realAt(line, "msms_bandwidth:");
        if (has(line, "msms_cutoff:"))
            x->msms.frequencyCutoff = realAt(line, "msms_cutoff:");
    }
    int index = 0;
    std::string_view value;
    // Indexes are 1-based in the script and 0-based in the arrays. An index out of range is
    // ignored, and the line still counts as handled.
    if (has(line, "trig:") && indexAndValue(line, "trig:", index, value) && index >= 1 &&
        index <= kScriptTriggerCount)
        e.triggers[static_cast<std::size_t>(index - 1)] = static_cast<std::uint8_t>(hdr::parseInt(value));
    if (has(line, "volt:") && indexAndValue(line, "volt:", index, value) && index >= 1 &&
        index <= kScriptVoltageCount) {
        e.voltages[static_cast<std::size_t>(index - 1)] = static_cast<float>(hdr::parseReal(value));
        // Marks the voltage as written by this event, as opposed to one inherited from the event
        // before it.
        e.voltageSet[static_cast<std::size_t>(index - 1)] = 1;
    }
    return true;
}

int failRead(ReportSink& sink, const char* text) {
    sink.message(kScriptReadErrorTitle, text);
    return -1;
}

// Builds one loop entry per line up to "endexperiment:", in the order in which Read_Loops later
// expects the loop blocks. A wrong opening line is reported here, and the caller then adds its own
// general message; a premature end of the file gets only the caller's.
bool Read_Sequence(ScriptLines& lines, ScriptRecord& script, ReportSink& sink) {
    std::string line;
    if (!lines.next(line) || !has(line, "experiment:")) {
        sink.message(kScriptFileErrorTitle, "Invalid Experiment Loops");
        return false;
    }
    script.experimentName = field(hdr::fromColumn(line, "experiment:"));
    for (;;) {
        if (!lines.next(line))
            return false;
        if (has(line, "endexperiment:"))
            return true;
        MajorLoop loop;
        nameAndCount(line, loop.name, loop.count);
        script.loops.push_back(std::move(loop));
    }
}

// The nth "loop:" block fills the nth loop of the sequence. The name on the block's opening line
// is not compared, so the order in the script alone ties them together.
bool Read_Loops(ScriptLines& lines, ScriptRecord& script) {
    std::string line;
    for (MajorLoop& loop : script.loops) {
        if (!lines.next(line) || !has(line, "loop:"))
            return false;
        for (;;) {
            if (!lines.next(line))
                return false;
            if (has(line, "endloop:"))
                break;
            EventTable table;
            nameAndCount(line, table.name, table.count);
            loop.tables.push_back(std::move(table));
        }
    }
    return true;
}

// Walks the tables in loop order and expects one "table:" block for each. Inside a block each line
// is the name of an event, whose contents stay at their defaults until Read_Events.
bool Read_Tables(ScriptLines& lines, ScriptRecord& script) {
    std::string line;
    for (MajorLoop& loop : script.loops)
        for (EventTable& table : loop.tables) {
            if (!lines.next(line) || !has(line, "table:"))
                return false;
            for (;;) {
                if (!lines.next(line))
                    return false;
                if (has(line, "endtable:"))
                    break;
                ScriptEvent event;
                event.name = field(line);
                table.events.push_back(std::move(event));
            }
        }
    return true;
}

// Reads one block per event named by the tables, in the same order, each closed by "endevent:".
// Every block is evaluated into one working event, which is then copied out, so whatever is not
// reset between blocks is inherited by the next event.
bool Read_Events(ScriptLines& lines, ScriptRecord& script, const ScriptReadContext& context, double version,
                 ScriptReaderFlags& flags, std::optional<int>& acquiredPoints) {
    ScriptEvent working; // label and time carry over from event to event
    std::string line;
    for (MajorLoop& loop : script.loops)
        for (EventTable& table : loop.tables) {
            // Each table starts with all voltages at 0 and marked as set, so its first event
            // carries a complete state. Later events inherit the values but mark only their own:
            // if the first sets voltage 2 to 5 and the second sets nothing, the second still holds
            // 5 with its mark at 0.
            working.voltageSet.fill(1);
            working.voltages.fill(0.0f);
            for (ScriptEvent& event : table.events) {
                // Detection, excitation, triggers and the disabled mark belong to a single event
                // and must not leak into the next one.
                working.detection.reset();
                working.excitation.reset();
                working.triggers.fill(0);
                working.disabled = 0;
                for (;;) {
                    if (!lines.next(line)) {
                        context.sink.message(kScriptReadErrorTitle, "Found end of file");
                        return false;
                    }
                    if (!Evaluate_Event_Line(line, working, context, version, flags))
                        break;
                }
                // The name came from the table block and the working event has none, so it is
                // saved across the assignment that overwrites the whole event.
                std::string name = std::move(event.name);
                event = working;
                event.name = std::move(name);
                if (event.detection) {
                    // Each detection overwrites these values, so the last one in script order
                    // remains.
                    acquiredPoints = event.detection->pointCount;
                    script.detectionRead = true;
                    script.lastDataCount = event.detection->pointCount;
                }
                if (event.excitation && event.excitation->mode != kExciteSwift)
                    event.excitation->swift.reset();
                script.lastEventTime = event.time;
                // Cleared only after the copy, so that the first event of the table keeps its full
                // set of marks.
                working.voltageSet.fill(0);
            }
        }
    return true;
}

// Reads label lines into labels[first..first+count-1]; false at the end of the file.
template <std::size_t N>
bool readLabels(ScriptLines& lines, std::array<std::string, N>& labels, std::size_t first,
                std::size_t count) {
    std::string line;
    for (std::size_t i = first; i < first + count; ++i) {
        if (!lines.next(line))
            return false;
        labels[i] = labelOf(line);
    }
    return true;
}

// Looks for the voltage labels, an optional trap line and the trigger labels, in that order.
// Reaching "Data:" before any voltage section means the script has no labels, which counts as
// success.
bool Read_Ini_Data(ScriptLines& lines, ScriptRecord& script, ReportSink& sink, ScriptReaderFlags& flags) {
    std::string line;
    for (;;) {
        if (!lines.next(line)) {
            sink.message(kBadIniTitle, "Read failed: voltage labels.");
            return false;
        }
        if (has(line, "[Voltage Labels]"))
            break;
        if (has(line, "Data:"))
            return true;
    }
    // Filled as a copy and stored only when complete, so a failure leaves the labels of the record
    // as they were. Voltage labels already stored stay even if the trigger section fails later.
    auto voltages = script.voltageLabels;
    if (!readLabels(lines, voltages, 0, 8)) {
        sink.message(kBadIniTitle, "Read failed: voltage labels.");
        return false;
    }
    bool more = lines.next(line);
    if (more && has(line, "Voltage 9:")) {
        // The ninth line had to be read to see whether it is a label; giving it back lets
        // readLabels take it as the first of the six that fill slots 8 to 13.
        lines.giveBack(line);
        if (!readLabels(lines, voltages, 8, 6)) {
            sink.message(kBadIniTitle, "Read failed: voltage labels.");
            return false;
        }
        more = lines.next(line);
    } else {
        for (int i = 9; i <= kScriptVoltageCount; ++i)
            voltages[static_cast<std::size_t>(i - 1)] = "Voltage " + std::to_string(i);
    }
    script.voltageLabels = voltages;
    script.voltageLabelsRead = true;
    if (more && has(line, "Trap DAC:")) {
        // A trap index already taken from the count line's older form wins over this one. The
        // number is 1-based in the text, so 3 is stored as 2.
        if (!flags.trapIndexSet) {
            script.trapIndex =
                hdr::parseInt(hdr::behind(line, hdr::find(line, "Trap DAC:"), "Trap DAC:")) - 1;
            flags.trapIndexSet = 1;
        }
        more = lines.next(line);
    }
    // Tests the line in hand before reading on, because the section heading may already have been
    // fetched by the steps above.
    while (more && !has(line, "[Trigger Labels]"))
        more = lines.next(line);
    if (!more) {
        sink.message(kBadIniTitle, "Read failed: trigger labels.");
        return false;
    }
    auto triggers = script.triggerLabels;
    if (!readLabels(lines, triggers, 0, 16)) {
        sink.message(kBadIniTitle, "Read failed: trigger labels.");
        return false;
    }
    // The end of the file is acceptable here: with only 16 labels present, the rest get generated
    // names such as "Trigger 17".
    if (lines.next(line) && has(line, "Trigger 17:")) {
        lines.giveBack(line);
        if (!readLabels(lines, triggers, 16, 8)) {
            sink.message(kBadIniTitle, "Read failed: trigger labels.");
            return false;
        }
    } else {
        for (int i = 17; i <= kScriptTriggerCount; ++i)
            triggers[static_cast<std::size_t>(i - 1)] = "Trigger " + std::to_string(i);
    }
    script.triggerLabels = triggers;
    script.triggerLabelsRead = true;
    return true;
}

// Sets exactly one of the three kinds and clears the others. An unknown kind, or reaching "Data:"
// first, leaves the flags as they were.
void probeDigitizer(ScriptLines& lines, ScriptReaderFlags& flags) {
    std::string line;
    while (lines.next(line)) {
        if (has(line, "Digitizer:")) {
            if (has(line, "HP_DIGITIZER")) {
                flags.digitizerHp = 1;
                flags.digitizerTek = flags.digitizerNi = 0;
            } else if (has(line, "TEK_DIGITIZER")) {
                flags.digitizerTek = 1;
                flags.digitizerHp = flags.digitizerNi = 0;
            } else if (has(line, "NI_DIGITIZER")) {
                flags.digitizerNi = 1;
                flags.digitizerHp = flags.digitizerTek = 0;
            }
            return;
        }
        if (has(line, "Data:"))
            return;
    }
}

void probeBits(ScriptLines& lines, ScriptReaderFlags& flags) {
    std::string line;
    while (lines.next(line)) {
        if (has(line, "Number of Bits:")) {
            const int bits = hdr::parseInt(std::string_view(line).substr(line.find(':') + 1));
            // Other bit counts are ignored, so the flags the read started with remain in force.
            if (bits == 160 || bits == 96 || bits == 32) {
                flags.bits160 = bits == 160;
                flags.bits96 = bits == 96;
                flags.bits32 = bits == 32;
            }
            return;
        }
        if (has(line, "Data:"))
            return;
    }
}

// The count line: "expcount:", or the older "Trap DAC =" form before it. False when neither.
bool readCountLine(ScriptLines& lines, ScriptRecord& script, ScriptReaderFlags& flags) {
    std::string line;
    if (!lines.next(line))
        return false;
    if (!has(line, "expcount:")) {
        if (!has(line, "Trap DAC ="))
            return false;
        script.trapIndex = intAt(line, "Trap DAC =") - 1;
        // Keeps a later "Trap DAC:" line among the labels from replacing this value.
        flags.trapIndexSet = 1;
        // The result can be ignored: at the end of the file the loop below fails on its own read.
        lines.next(line); // "Process Count =", not used
        do {
            if (!lines.next(line))
                return false;
        } while (!has(line, "expcount:"));
    }
    script.experimentCount = intAt(line, "expcount:");
    return true;
}

} // namespace

// "ORVEX Data File v3.1" gives 3.1. The search for the "v" starts behind the marker because one of
// the data markers contains a lowercase "v" itself.
double scriptVersionOf(const std::string& firstLine) {
    std::size_t after = std::string::npos;
    for (std::string_view marker : kDataMarkers)
        if (const std::size_t at = firstLine.find(marker); at != std::string::npos) {
            after = at + marker.size();
            break;
        }
    if (after == std::string::npos)
        if (const std::size_t at = firstLine.find(kScriptMarker); at != std::string::npos)
            after = at + kScriptMarker.size();
    if (after == std::string::npos)
        return 0.0;
    const std::size_t v = firstLine.find('v', after);
    return v == std::string::npos ? 0.0 : hdr::parseReal(std::string_view(firstLine).substr(v + 1));
}

namespace {

// The read of Open_Experiment into result (status, version, flags already set).
void readExperimentInto(const std::string& path, int probe, const ScriptReadContext& context,
                        ScriptReadResult& result) {
    ReportSink& sink = context.sink;
    double& version = result.version;
    ScriptReaderFlags& flags = result.flags;
    // Failure is assumed up front, so every early return reports it; only a finished probe or full
    // read sets 0.
    result.status = -1;
    hdr::FileHandle file = hdr::openForReading(path);
    std::string readPath = path;
    if (!file) {
        // The caller is asked once. An empty answer, or a second file that cannot be opened
        // either, ends the read without a message.
        readPath = context.browse ? context.browse() : std::string();
        if (readPath.empty())
            return;
        file = hdr::openForReading(readPath);
        if (!file)
            return;
    }
    ScriptLines lines(file.get());
    std::string line;
    const bool read = lines.next(line);
    const bool scriptFile = read && has(line, kScriptMarker);
    if (!scriptFile) {
        if (!read || (!has(line, kDataMarkers[0]) && !has(line, kDataMarkers[1]))) {
            sink.message(kScriptFileErrorTitle, kNotValidExperiment);
            version = -1.0;
            return;
        }
        if (probe) {
            version = scriptVersionOf(line);
            if (version > 3.0)
                probeDigitizer(lines, flags);
            // probeDigitizer may have read as far as "Data:", so the search for the bit count
            // starts again from the top. The probe succeeds even when neither line is found.
            lines.rewind();
            probeBits(lines, flags);
            result.status = 0;
            return;
        }
        // In a data file a heading must come before the count line; in a script file the count
        // line follows the marker directly.
        if (!lines.next(line) ||
            (!has(line, "Begin Experiment Sequence") && !has(line, "Global Parameters"))) {
            sink.message(kScriptFileErrorTitle, kNotValidExperiment);
            return;
        }
    }
    // Created only once the header has been accepted. From here on a failure still returns the
    // record, holding what was read so far.
    result.script = std::make_unique<ScriptRecord>();
    ScriptRecord& script = *result.script;
    // Cleared whatever the caller passed in, so that only this file's own lines decide where the
    // trap index comes from.
    flags.trapIndexSet = 0;
    if (!readCountLine(lines, script, flags)) {
        sink.message(kScriptFileErrorTitle, "Invalid TRAP DAC");
        return;
    }
    if (!Read_Sequence(lines, script, sink)) {
        failRead(sink, "Error reading sequence");
        return;
    }
    if (!Read_Loops(lines, script)) {
        failRead(sink, "Error reading loops");
        return;
    }
    if (!Read_Tables(lines, script)) {
        failRead(sink, "Error reading tables");
        return;
    }
    if (!Read_Events(lines, script, context, version, flags, result.acquiredPoints)) {
        failRead(sink, "Error reading events");
        return;
    }
    // A full read does not take the version from the first line, so the caller must supply it, for
    // instance from an earlier probe. The result is ignored on purpose of control flow: bad labels
    // produce a message, but the read still succeeds.
    if (version > 3.0)
        Read_Ini_Data(lines, script, sink, flags);
    script.currentTable = 0;
    script.path = field(readPath);
    result.status = 0;
}

ScriptReadResult startResult(double version, const ScriptReadContext& context) {
    // The status keeps its default of -1, so this result can also be returned directly as a
    // failure, as readScript does when unpacking fails.
    ScriptReadResult result;
    result.version = version;
    result.flags = context.flags;
    return result;
}

} // namespace

ScriptReadResult readExperiment(const std::string& path, double version, int probe,
                                const ScriptReadContext& context) {
    ScriptReadResult result = startResult(version, context);
    readExperimentInto(path, probe, context, result);
    return result;
}

ScriptReadResult readScript(const std::string& path, double version, int probe,
                            const ScriptReadContext& context) {
    if (context.reader.zipEnabled && isContainerName(path)) {
        // Must stay in scope until readExperiment has returned, since that call opens the unpacked
        // copy by its path.
        os::TempFile unpacked; // removed on every path out
        if (unpackToTemporary(path, context.reader, unpacked) != 0) {
            context.sink.message("Error", "Cannot unzip file!");
            return startResult(version, context);
        }
        ScriptReadResult result = readExperiment(unpacked.path(), version, probe, context);
        if (result.status == 0 && result.script && !probe)
            result.script->path = field(path); // the container, not its copy that goes now
        return result;
    }
    return readExperiment(path, version, probe, context);
}
