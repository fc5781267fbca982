#include "windows/data_file_reading.h"

#include <cmath>
#include <cstdio>
#include <string_view>
#include <utility>

#include "program/popup_sink.h"
#include "program/program_handles.h"

#include "platform/ui/controls.h"
#include "platform/ui/panels.h"
#include "platform/ui/popups.h"

namespace {

template <typename T> void setManualPhaseControl(std::string_view constant, T value) {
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
    setManualPhaseControl("FIRST", mantissa);
    setManualPhaseControl("EXP", exponent);
}

// The questions of the unversioned reader, asked in prompts and echoed on the console.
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

// Everything the user sees after a reader has run: the questions of an unversioned
// file, the panels, and the end of a quiet batch run when the file was no data file.
int finishRead(int rc, SpectrumRecord& record, const DataFileExtras& extras) {
    if (rc == 0 && extras.format == DataFileFormat::Unversioned)
        askDetectMode(record);
    showDataFileExtras(extras, rc == 0);
    if (extras.format == DataFileFormat::NotDataFile)
        endQuietBatch();
    return rc;
}

int readAs(hdr::FileHandle file, SpectrumRecord& record, DataFileFormat format) {
    PopupSink sink;
    DataFileExtras extras;
    const int rc = readOrvexDataAs(std::move(file), record, format, extras, sink);
    return finishRead(rc, record, extras);
}

} // namespace

void showDataFileExtras(const DataFileExtras& extras, bool readSucceeded) {
    if (extras.comment && gCommentPanel > 0)
        ui::resetTextBox(gCommentPanel, controlByConstant(gCommentPanel, "COMMENT"), *extras.comment);
    if (extras.phasedZero)
        setManualPhaseControl("ZERO", *extras.phasedZero);
    if (extras.phasedFirst)
        showFirstOrderPhase(*extras.phasedFirst);
    if (extras.phasedIntercept)
        setManualPhaseControl("ZEROVAL", static_cast<int>(*extras.phasedIntercept));
    const bool activatesMainPanel = extras.format == DataFileFormat::Version30 ||
                                    extras.format == DataFileFormat::Version40 ||
                                    extras.format == DataFileFormat::Frequency;
    if (readSucceeded && activatesMainPanel && gMainPanel > 0)
        ui::setActivePanel(gMainPanel);
}

int Get_Orvex_Data(const std::string& path, SpectrumRecord& record, int /*mode*/, int /*slot*/) {
    PopupSink sink;
    DataFileExtras extras;
    const int rc = readOrvexData(path, record, extras, sink);
    return finishRead(rc, record, extras);
}

int Get_Orvex_Data_v20(hdr::FileHandle file, SpectrumRecord& record) {
    return readAs(std::move(file), record, DataFileFormat::Version20);
}

int Get_Orvex_Data_v30(hdr::FileHandle file, SpectrumRecord& record) {
    return readAs(std::move(file), record, DataFileFormat::Version30);
}

int Get_Orvex_Data_v40(hdr::FileHandle file, SpectrumRecord& record) {
    return readAs(std::move(file), record, DataFileFormat::Version40);
}

int Get_Orvex_Data_Unversioned(hdr::FileHandle file, SpectrumRecord& record) {
    return readAs(std::move(file), record, DataFileFormat::Unversioned);
}

int Get_Orvex_Frequency_Data_v10(hdr::FileHandle file, SpectrumRecord& record) {
    return readAs(std::move(file), record, DataFileFormat::Frequency);
}
