#include "spectrum/phase_block.h"

#include <numbers>

#include "spectrum/header_text.h"

bool isPhaseBlockStart(std::string_view line) {
    return hdr::containsNoCase(line, "Phase Parameters:");
}

void setZeroOrderPhase(SpectrumRecord& record, double radians) {
    record.zeroOrderPhase = radians;
    record.zeroOrderDegrees = hdr::roundToInt(radians * 180.0 / std::numbers::pi);
}

bool readPhaseBlockLine(std::string_view line, SpectrumRecord& record, PhaseBlockReader reader) {
    const bool v4 = reader == PhaseBlockReader::Version4;
    std::size_t pos = std::string_view::npos;
    auto has = [&](std::string_view key) {
        pos = hdr::findNoCase(line, key);
        return pos != std::string_view::npos;
    };
    auto real = [&](std::string_view key) { return hdr::parseReal(hdr::behind(line, pos, key)); };
    auto integer = [&](std::string_view key) { return hdr::parseInt(hdr::behind(line, pos, key)); };

    if (has("Optimized Sweep Rate:")) {
        record.sweepRate = real("Optimized Sweep Rate:");
        record.secondOrderPhase = record.sweepRate;
    } else if (has("Optimized Delay:")) {
        record.phaseDelay = real("Optimized Delay:");
        record.firstOrderPhase = record.phaseDelay;
    } else if (v4 && has("Excite Duration:")) {
        record.exciteDuration = real("Excite Duration:");
    } else if (has("Final Frequency:")) {
        record.finalFrequency = real("Final Frequency:");
    } else if (has("Initial Frequency:")) {
        record.initialFrequency = real("Initial Frequency:");
    } else if (has("Initial Constant:")) {
        record.initialConstant = real("Initial Constant:");
        if (v4)
            setZeroOrderPhase(record, record.zeroOrderPhase + record.initialConstant);
    } else if (has("Optimized Constant:")) {
        record.optimizedConstant = real("Optimized Constant:");
        setZeroOrderPhase(record,
                          v4 ? record.zeroOrderPhase + record.optimizedConstant : record.optimizedConstant);
    } else if (has("Detection BW:")) {
        record.detectionBw = integer("Detection BW:");
    } else if (has("Use Phase Delay F:")) {
        record.usePhaseDelayF = integer("Use Phase Delay F:");
    } else {
        return false;
    }
    return true;
}
