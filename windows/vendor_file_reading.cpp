/*
 * Runs the Bruker, Odyssey and Thermo RAW readers and the XMASS writer with a PopupSink made for
 * the one call, so that their messages appear as popups. The RAW reader has two forms: the popup
 * form hands its sink to the other, which also supplies the question for the scan.
 */
#include "windows/vendor_file_reading.h"

#include "program/popup_sink.h"

#include "program/spectrum_state.h"
#include "spectrum/bruker_folder.h"
#include "spectrum/odyssey_file.h"
#include "spectrum/xcalibur_reader.h"

#include "platform/os/c_locale.h"
#include "platform/ui/popups.h"

int Get_Bruker_Data(const std::string& folder, SpectrumRecord& record) {
    PopupSink sink;
    return readBrukerData(folder, record, sink);
}

int Get_Odyssey_Data(const std::string& path, SpectrumRecord& record) {
    PopupSink sink;
    return readOdysseyData(path, record, currentReaderSettings(), sink);
}

int Get_Xcalibur_Data(const std::string& path, SpectrumRecord& record, int scan) {
    PopupSink sink;
    return Get_Xcalibur_Data(path, record, scan, sink);
}

int Get_Xcalibur_Data(const std::string& path, SpectrumRecord& record, int scan, ReportSink& sink) {
    // Runs only if the reader calls it. An empty optional means the popup ended with a non-zero
    // status, which stays distinct from an empty answer.
    const ScanPrompt prompt = [](int lastScan) -> std::optional<std::string> {
        std::string answer;
        const int status = ui::promptPopup(kScanPromptTitle, os::formatC(kScanPromptText, lastScan), answer,
                                           kScanPromptLength);
        if (status != 0)
            return std::nullopt;
        return answer;
    };
    return readXcaliburData(path, record, scan, prompt, sink);
}

void Store_Data_XMASS(const std::string& dataFilePath) {
    if (gCurrentRecord == nullptr)
        return;
    PopupSink sink;
    storeDataXmass(dataFilePath, *gCurrentRecord, sink);
}
