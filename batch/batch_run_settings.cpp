/*
 * Writes one batch run's settings as plain text, a title and then one labelled line per value in a
 * fixed order. The line overloads for numbers format their value and pass it to the string
 * overload, which adds the separator and line end, so the layout is decided in one place.
 * Frequency runs leave out the processing, S/N and table settings. Calibration details, region
 * rows and the output folder appear only when they are set.
 */
#include "batch/batch_run_settings.h"

#include "platform/os/c_locale.h"

namespace {

constexpr const char* kEol = "\r\n";

void line(std::string& text, const char* label, const std::string& value) {
    text += label;
    text += ": ";
    text += value;
    text += kEol;
}

void line(std::string& text, const char* label, int value) {
    line(text, label, std::to_string(value));
}

// "%f" gives six decimals, so 0.5 becomes "0.500000" and a value below 0.0000005 reads as zero.
void line(std::string& text, const char* label, double value) {
    line(text, label, os::formatC("%f", value));
}

// Has its own name because a bool overload of line would capture string literals: pointer to bool
// is preferred over the conversion to std::string.
void lineFlag(std::string& text, const char* label, bool value) {
    line(text, label, value ? 1 : 0);
}

const char* windowModeLabel(BatchWindowMode mode) {
    switch (mode) {
    case BatchWindowMode::Include:
        return "Include Regions";
    case BatchWindowMode::Exclude:
        return "Exclude Regions";
    case BatchWindowMode::SearchRange:
        break;
    }
    // Reached by SearchRange and by a value outside the enumerators, so the result is never null.
    return "Search Range";
}

// Repeats the label for each row, in table order, and writes nothing for an empty table. A row
// from 400 to 500 gives "400.000000 - 500.000000" after the label.
void notchLines(std::string& text, const char* label, const std::vector<BatchNotch>& rows) {
    for (const BatchNotch& n : rows)
        line(text, label, os::formatC("%f - %f", n.start, n.end));
}

} // namespace

std::string batchApodizationLabel(int value) {
    for (const ApodizationRingItem& item : kChainApodizationRing)
        if (item.value == value)
            return std::string(item.label);
    // A number in place of the label keeps an unlisted value readable in the file.
    return std::to_string(value);
}

std::string batchRunSettingsText(const BatchRunSettings& s) {
    std::string text = s.frequencyRun ? "Batch QFD File Processing" : "Batch File Processing";
    text += kEol;
    line(text, "Number Of Files", s.fileCount);
    if (!s.frequencyRun) {
        line(text, "File Type", s.fileType);
        line(text, "Truncations", s.processing.truncateCount);
        line(text, "Zerofills", s.processing.zeroFillCount);
        // The stored apodization is mapped first, because the ring is searched by chain value.
        line(text, "Apodization", batchApodizationLabel(chainApodizationValue(s.processing.apodization)));
        lineFlag(text, "Baseline Correct", s.processing.baselineCorrect);
        line(text, "Transform Type", s.processing.transformType);
        line(text, "Window Mode", s.processing.windowMode);
    }
    line(text, "Find Peaks", s.peakMode);
    line(text, "Start search from m/z", s.pick.searchStart);
    line(text, "End search at m/z", s.pick.searchEnd);
    line(text, "Minimum Peak Width", s.pick.minWidth);
    line(text, "Threshold", s.pick.peakThreshold);
    line(text, "Noise Threshold", s.pick.noiseThreshold);
    line(text, "Thresholds", std::string(s.pick.relative ? "Relative" : "Absolute"));
    line(text, "Search Windows", std::string(windowModeLabel(s.pick.mode)));
    // Both tables are written whatever the window mode, so rows of a table that the mode does not
    // name still show.
    notchLines(text, "Include Region", s.pick.includeRows);
    notchLines(text, "Exclude Region", s.pick.excludeRows);
    if (!s.frequencyRun) {
        line(text, "Noise WIdth (mz)", s.pick.noiseWidth);
        lineFlag(text, "Include S/N", s.pick.snOption);
        lineFlag(text, "Find Peaks with Baseline", s.pick.baselineOption);
        line(text, "Scale Factor", s.scale);
    }
    line(text, "Decimal places", s.decimals);
    lineFlag(text, "Recalibrate", s.recalibrate);
    if (s.recalibrate) {
        line(text, "A", os::formatC("%.6f", s.presetA));
        line(text, "B", os::formatC("%.6f", s.presetB));
    }
    lineFlag(text, "Auto Calibrate", s.autoCalibration);
    // A limit of 5 with units 1 reads "5.000000 ppm". Units of 0 give "m/z" and other values
    // "ppm".
    if (s.autoCalibration)
        line(text, "Calibration Tolerance",
             os::formatC("%f %s", s.autoCalLimit, s.autoCalUnits != 0 ? "ppm" : "m/z"));
    if (!s.frequencyRun) {
        lineFlag(text, "Find Max Peak", s.maxTable);
        line(text, "Number of Include Notches", s.includeWindows);
        lineFlag(text, "Include Stats", s.stats);
        lineFlag(text, "Include Noise", s.includeNoise);
        lineFlag(text, "Include Frequency", s.includeFrequency);
    }
    lineFlag(text, "Silent", s.quiet);
    if (!s.outputFolder.empty())
        line(text, "Output Folder", s.outputFolder);
    return text;
}
