#include "spectrum/dat_reader.h"

#include <cmath>
#include <cstdio>
#include <new>
#include <string_view>
#include <utility>

#include "platform/os/temp_file.h"
#include "platform/ui/controls.h"
#include "platform/ui/panels.h"
#include "platform/ui/popups.h"
#include "spectrum/freq_files.h"
#include "spectrum/phase_block.h"
#include "spectrum/program_globals.h"
#include "spectrum/sed_set.h"
#include "spectrum/zip_container.h"

namespace {

enum class DatVersion { V20, V30, V40, Unversioned };

// Longest comment text the comment panel receives.
constexpr std::size_t kMaxCommentLength = 1023;

// What the header declared about the blocks that follow it.
struct BlockLayout {
    int storageType = kStorageFloat32;
    float voltageScale = 1.0f;
    int sedMode = 0; // 0 ordinary, 1 two signals ("SED"), 2 three signals ("SED2")
};

int fail(const char* text) {
    ui::messagePopup(kFileInputErrorTitle, text);
    return -1;
}

void showInManualPhasePanel(std::string_view constant, double value) {
    if (gManualPhasePanel <= 0)
        return;
    ui::setCtrlVal(gManualPhasePanel, controlByConstant(gManualPhasePanel, constant), value);
}

void showInManualPhasePanel(std::string_view constant, int value) {
    if (gManualPhasePanel <= 0)
        return;
    ui::setCtrlVal(gManualPhasePanel, controlByConstant(gManualPhasePanel, constant), value);
}

// "Phased_First=" is shown as mantissa and decimal exponent.
void showFirstOrderPhase(double value) {
    int exponent = 0;
    double mantissa = 0.0;
    if (value != 0.0) {
        exponent = hdr::truncateToInt(std::floor(std::log10(std::fabs(value))));
        mantissa = value / std::pow(10.0, exponent);
    }
    showInManualPhasePanel("FIRST", mantissa);
    showInManualPhasePanel("EXP", exponent);
}

void showComment(const std::string& text) {
    if (gCommentPanel <= 0)
        return;
    ui::resetTextBox(gCommentPanel, controlByConstant(gCommentPanel, "COMMENT"), text);
}

// Reads the comment block after its "Comment :" line: the following lines up to the one
// holding "End of Comment", joined. False at the end of the file.
bool readCommentBlock(std::FILE* file) {
    std::string text;
    std::string line;
    for (;;) {
        if (Get_Next_Line(file, line) < 0)
            return false;
        if (hdr::containsNoCase(line, "End of Comment"))
            break;
        if (text.size() < kMaxCommentLength)
            text += line.substr(0, kMaxCommentLength - text.size());
    }
    showComment(text);
    return true;
}

// The header keys of the transient readers. A line is tested against the keys of its
// reader's version in this order and the first key found takes it. Returns nullptr, or
// the text of the message that ends the read.
const char* readHeaderLine(std::FILE* file, std::string_view line, SpectrumRecord& record, DatVersion version,
                           BlockLayout& layout) {
    const bool v2 = version == DatVersion::V20;
    const bool v3 = version == DatVersion::V30;
    const bool v4 = version == DatVersion::V40;
    const bool versioned = !(version == DatVersion::Unversioned);
    const bool v34 = v3 || v4;

    std::size_t pos = std::string_view::npos;
    std::string_view key;
    auto has = [&](std::string_view k, bool exact = false) {
        pos = exact ? hdr::find(line, k) : hdr::findNoCase(line, k);
        key = k;
        return pos != std::string_view::npos;
    };
    auto value = [&] { return hdr::behind(line, pos, key); };
    auto real = [&] { return hdr::parseReal(value()); };
    auto integer = [&] { return hdr::parseInt(value()); };

    if (v4 && has("Data Collected on ")) {
        record.collectedOn = hdr::cutToField(value(), kCollectedOnSize);
    } else if (v4 && has("Project Code = ")) {
        record.projectCode = hdr::cutToField(value(), kProjectCodeSize);
    } else if (v4 && has("Data Collected by ")) {
        record.collectedBy = hdr::cutToField(value(), kCollectedBySize);
    } else if (v4 && has("Date: ")) {
        record.date = integer();
    } else if (versioned && has("expcount:")) {
        record.expcount = integer();
    } else if (versioned && has("Data Detected at (seconds):")) {
        record.detectTime = real();
        if (v34)
            record.expcount = 1;
    } else if (v34 && isPhaseBlockStart(line)) {
        record.hasPhaseParameters = 1;
    } else if (versioned && has("Data Storage Mode:")) {
        record.dataStorageMode = integer();
    } else if (v34 && record.hasPhaseParameters != 0 &&
               readPhaseBlockLine(line, record,
                                  v4 ? PhaseBlockReader::Version4 : PhaseBlockReader::Version3)) {
        // taken by the phase block
    } else if (has("Data Points:")) {
        if (v34) {
            setPointCountWithLargeRule(record, integer());
        } else {
            record.pointCount = integer();
        }
    } else if (v34 && has("Storage Type:")) {
        const std::string_view rest = value();
        layout.storageType = hdr::contains(rest, "int")      ? kStorageInt16
                             : hdr::contains(rest, "double") ? kStorageFloat64
                                                             : kStorageFloat32;
    } else if (v34 && has("Collection Mode:")) {
        const std::string_view rest = value();
        if (v4 && hdr::contains(rest, "SED2")) {
            layout.sedMode = 2;
            gPhasingMode = 0;
            record.phased = 0;
        } else if (hdr::contains(rest, "SED")) {
            layout.sedMode = 1;
            gPhasingMode = 1;
            record.phased = 1;
        } else {
            layout.sedMode = 0;
            gPhasingMode = 0;
            record.phased = 0;
        }
    } else if (v34 && has("Voltage Scale:")) {
        const double scale = real();
        if (scale == 0.0) {
            ui::messagePopup(kVoltageScaleTitle, kVoltageScaleText);
            layout.voltageScale = 1.0f;
        } else {
            layout.voltageScale = static_cast<float>(scale);
        }
    } else if (has("dbandwidth:")) {
        if (const double v = real(); v > 1.0)
            record.bandwidth = v;
    } else if (has("Bandwidth:", v4)) {
        if (const double v = real(); v > 1.0)
            record.bandwidth = v;
    } else if (v4 && has("RelativeX:", true)) {
        if (const double v = real(); v > 0.0)
            record.relativeX = v;
    } else if (v4 && (has("lowfreq:", true) || has("Initial Frequency:", true))) {
        if (const double v = real(); v > 0.0) {
            record.initialFrequency = v;
            record.lowFreq = v;
        }
    } else if (v4 && (has("highfreq:", true) || has("hifreq:", true))) {
        if (const double v = real(); v > 0.0) {
            record.finalFrequency = v;
            record.highFreq = v;
        }
    } else if (v4 && has("Final Frequency:", true)) {
        if (const double v = real(); v > 0.0)
            record.finalFrequency = v;
    } else if (v4 && (has("sweeprate:", true) || has("Optimized Sweep Rate:", true))) {
        if (const double v = real(); v > 0.0)
            record.sweepRate = v;
    } else if (has("Calibration Type:")) {
        record.calType = kCalTwoTerm;
    } else if (has("Source Coeff0:")) {
        record.calA = real();
    } else if (has("Source Coeff1:")) {
        record.calB = real();
    } else if (!v2 && has("Phased_Zero=")) {
        setZeroOrderPhase(record, real());
        showInManualPhasePanel("ZERO", record.zeroOrderPhase);
    } else if (!v2 && has("Phased_First=")) {
        record.firstOrderPhase = real();
        showFirstOrderPhase(record.firstOrderPhase);
    } else if (!v2 && has("Phased_Intercept=")) {
        record.phasedIntercept = integer();
        showInManualPhasePanel("ZEROVAL", record.phasedIntercept);
    } else if (!v2 && has("DOMAIN=")) {
        record.domain = integer();
    } else if (!v2 && has("Phased_Datacount=")) {
        record.phasedDatacount = integer();
        record.pointCount = record.phasedDatacount;
    } else if (versioned && has("Detect Mode:")) {
        const std::int32_t mode = integer();
        record.detectMode = (v3 || mode == 1 || mode == 2) ? mode : 0;
    } else if (v34 && has("Number of Bits:")) {
        // not used
    } else if (versioned && has("Trap Voltage:")) {
        record.trapVoltage = real();
    } else if (versioned && has("Reference Frequency:")) {
        record.referenceFrequency = real();
    } else if (v34 && has("Parent Mass:")) {
        record.parentMass = real();
    } else if (v4 && has("Walking Calibration Number of Terms =")) {
        record.walkTerms = integer();
    } else if (v4 && has("Walking Calibration Regions =")) {
        return readWalkingRegions(file, record, integer());
    } else if (v34 && has("Comment :")) {
        if (!readCommentBlock(file))
            return kNoDataMarkerText;
    }
    return nullptr;
}

bool isDataMarker(std::string_view line, DatVersion version) {
    return version == DatVersion::V40 ? hdr::startsWithNoCase(line, "Data:")
                                      : hdr::containsNoCase(line, "Data:");
}

// The header loop of every transient reader: resets the record, reads key lines up to the
// data marker and checks the point count. 0 with the file at the sample block, or -1
// after the message.
int readHeader(std::FILE* file, SpectrumRecord& record, DatVersion version, BlockLayout& layout) {
    Set_Default_Parameters(record);
    record.magnitudeData = 1;
    const bool v34 = version == DatVersion::V30 || version == DatVersion::V40;
    layout = BlockLayout{};
    layout.storageType = v34 ? kStorageInt16 : kStorageFloat32;
    std::string line;
    for (;;) {
        if (Get_Next_Line(file, line) < 0)
            return fail(kNoDataMarkerText);
        if (const char* error = readHeaderLine(file, line, record, version, layout))
            return fail(error);
        if (isDataMarker(line, version))
            break;
    }
    if (record.pointCount <= 0)
        return fail(kNoDataCountText);
    if (version == DatVersion::V40)
        setCalibrantMassesFromRegionLaw(record);
    return 0;
}

void makeMainPanelActive() {
    if (gMainPanel > 0)
        ui::setActivePanel(gMainPanel);
}

// Versions 3 and 4 share everything after the header.
int readVersion3or4(hdr::FileHandle file, SpectrumRecord& record, DatVersion version) {
    BlockLayout layout;
    // A header that declared a set may have started the phasing state; a failed read
    // leaves none.
    if (readHeader(file.get(), record, version, layout) != 0) {
        gPhasingMode = 0;
        return -1;
    }
    const bool v4 = version == DatVersion::V40;
    if (const char* error = readSampleBlock(file.get(), record, layout.storageType, layout.voltageScale,
                                            record.acquiredCount)) {
        gPhasingMode = 0;
        return fail(error);
    }
    if (layout.sedMode != 0) {
        SedSetHeader set;
        set.version = v4 ? 4 : 3;
        set.storageType = layout.storageType;
        set.voltageScale = layout.voltageScale;
        set.triple = layout.sedMode == 2;
        return readSedSet(std::move(file), record, set);
    }
    if (layout.storageType == kStorageInt16 || v4)
        record.dataLoaded = 1;
    makeMainPanelActive();
    return 0;
}

// The console questions of the unversioned reader, asked in prompts.
void askDetectMode(SpectrumRecord& record) {
    static constexpr const char* kQuestion =
        "Is this a\n"
        "\t+) heterodyne experiment with reference frequence LOWER then signal frequency\n"
        "\t-) heterodyne experiment with reference frequence HIGER then signal frequency\n"
        "\tD) Direct mode experiment?\n"
        "+/-/D? <D>";
    std::fputs(kQuestion, stdout);
    std::string answer;
    if (ui::promptPopup("", kQuestion, answer, 32) != 0)
        answer.clear();
    const char first = answer.empty() ? 'D' : answer.front();
    if (first == '-' || first == '+') {
        record.detectMode = first == '-' ? 3 : 1;
        std::fputs(first == '-' ? "\nNegative Heterodyne Mode\n" : "\nPositive Heterodyne Mode\n", stdout);
        std::fputs("\nWhat is the reference frequency?", stdout);
        std::string frequency;
        if (ui::promptPopup("", "What is the reference frequency?", frequency, 32) != 0)
            frequency.clear();
        record.referenceFrequency = static_cast<double>(static_cast<float>(hdr::parseReal(frequency)));
    } else {
        std::fputs("\nDirect Mode\n", stdout);
    }
    std::fputs("\n", stdout);
    std::fflush(stdout);
}

} // namespace

int Get_Next_Line(std::FILE* file, std::string& line) {
    int skipped = 0;
    return Get_Next_LineExt(file, line, skipped);
}

int Get_Next_LineExt(std::FILE* file, std::string& line, int& skipped) {
    skipped = 0;
    for (;;) {
        const int n = hdr::readRawLine(file, line);
        if (n != 0)
            return n;
        ++skipped;
    }
}

void setPointCountWithLargeRule(SpectrumRecord& record, std::int32_t value) {
    if (value == 32000000) {
        record.pointCount = 33554432;
        record.acquiredCount = 32000000;
    } else if (value == 16000000) {
        record.pointCount = 16777216;
        record.acquiredCount = 16000000;
    } else {
        record.pointCount = value;
        record.acquiredCount = 0;
    }
}

const char* readSampleBlock(std::FILE* file, SpectrumRecord& record, int storageType, float voltageScale,
                            std::int32_t acquiredCount) try {
    const std::int32_t count = record.pointCount;
    if (count <= 0)
        return kNoDataCountText;
    if (count > kMaxPointCount)
        return kCountTooLargeText;
    if (storageType == kStorageFloat64) {
        if (!hdr::holds(file, count, 8))
            return kTruncatedBlockText;
        sig::DoubleArray values = sig::DoubleArray::uninitialized(static_cast<std::size_t>(count));
        if (!hdr::readFloat64(file, values.data(), count))
            return kTruncatedBlockText;
        sig::FloatArray samples = sig::FloatArray::uninitialized(static_cast<std::size_t>(count));
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<float>(values[i]);
        record.data64 = std::move(values);
        record.samples = std::move(samples);
        return nullptr;
    }
    // Only the acquired values are stored when fewer than the point count.
    const std::int32_t stored = (acquiredCount > 0 && acquiredCount < count) ? acquiredCount : count;
    const std::int64_t size = storageType == kStorageInt16 ? 2 : 4;
    if (!hdr::holds(file, stored, size))
        return kTruncatedBlockText;
    sig::FloatArray samples = stored < count
                                  ? sig::FloatArray::tryZeros(static_cast<std::size_t>(count))
                                  : sig::FloatArray::uninitialized(static_cast<std::size_t>(count));
    if (samples.empty())
        return kCountTooLargeText;
    const bool read = storageType == kStorageInt16
                          ? hdr::readInt16Scaled(file, samples.data(), stored, voltageScale)
                          : hdr::readFloat32(file, samples.data(), stored);
    if (!read)
        return kTruncatedBlockText;
    record.samples = std::move(samples);
    return nullptr;
} catch (const std::bad_alloc&) {
    return kCountTooLargeText;
}

int Get_Orvex_Data_v20(hdr::FileHandle file, SpectrumRecord& record) {
    BlockLayout layout;
    if (readHeader(file.get(), record, DatVersion::V20, layout) != 0)
        return -1;
    if (const char* error = readSampleBlock(file.get(), record, kStorageFloat32, 1.0f, 0))
        return fail(error);
    return 0;
}

int Get_Orvex_Data_v30(hdr::FileHandle file, SpectrumRecord& record) {
    return readVersion3or4(std::move(file), record, DatVersion::V30);
}

int Get_Orvex_Data_v40(hdr::FileHandle file, SpectrumRecord& record) {
    return readVersion3or4(std::move(file), record, DatVersion::V40);
}

int Get_Orvex_Data_Unversioned(hdr::FileHandle file, SpectrumRecord& record) {
    BlockLayout layout;
    if (readHeader(file.get(), record, DatVersion::Unversioned, layout) != 0)
        return -1;
    if (const char* error = readSampleBlock(file.get(), record, kStorageFloat32, 1.0f, 0))
        return fail(error);
    record.dataLoaded = 1;
    file.reset();
    askDetectMode(record);
    return 0;
}

int Get_Orvex_Data(const std::string& path, SpectrumRecord& record, int /*mode*/, int /*slot*/) {
    record.path = path;
    gPhasingMode = 0;
    InitializeRephase(record);

    // A container is unpacked into a temporary file that goes when this read ends.
    os::TempFile unpacked;
    std::string readPath = path;
    if (gZipEnabled != 0 && isContainerName(path)) {
        if (unpackToTemporary(path, unpacked) != 0) {
            ui::messagePopup(kUnzipErrorTitle, kUnzipErrorText);
            return -1;
        }
        readPath = unpacked.path();
    }

    hdr::FileHandle file = hdr::openForReading(readPath);
    std::string first;
    const bool haveLine = file && Get_Next_Line(file.get(), first) > 0;
    const bool dataMagic = haveLine && (hdr::containsNoCase(first, "ORVEX Data File") ||
                                        hdr::containsNoCase(first, "Trevalon Data File") ||
                                        hdr::containsNoCase(first, "Trevalon Frequency Datafile"));
    if (haveLine && !dataMagic && hdr::containsNoCase(first, "ORVEX SWIFT File")) {
        return Get_Orvex_Data_v30(std::move(file), record);
    }
    if (!dataMagic) {
        file.reset();
        ui::messagePopup(kFileInputErrorTitle, kNotValidFormatText);
        endQuietBatch();
        return -1;
    }
    if (hdr::contains(first, "ORVEX Data File v2.0"))
        return Get_Orvex_Data_v20(std::move(file), record);
    if (hdr::contains(first, "ORVEX Data File v3"))
        return Get_Orvex_Data_v30(std::move(file), record);
    if (hdr::contains(first, "ORVEX Data File v4") || hdr::contains(first, "Trevalon Data File v4")) {
        return Get_Orvex_Data_v40(std::move(file), record);
    }
    if (hdr::contains(first, "Trevalon Frequency Datafile v1")) {
        return Get_Orvex_Frequency_Data_v10(std::move(file), record);
    }
    return Get_Orvex_Data_Unversioned(std::move(file), record);
}
