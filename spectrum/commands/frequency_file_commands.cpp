#include "spectrum/commands/frequency_file_commands.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

#include "program/spectrum_state.h"
#include "spectrum/freq_files.h"

#include "platform/os/atomic_file.h"
#include "platform/os/paths.h"
#include "platform/os/trace.h"
#include "platform/ui/callbacks.h"
#include "platform/ui/popups.h"
#include "program/file_dialogs.h"

namespace {

// The recall panel's filler the peak commands gave (null: none).
WalkingCalibrationRecallFn gWalkingCalibrationRecall = nullptr;

bool currentSlotInUse() {
    return gCurrentSlot >= 0 && gCurrentSlot < kSpectrumSlotCount &&
           gSpectrumSlots[static_cast<std::size_t>(gCurrentSlot)].inUse != 0;
}

void makeFolder(const std::string& path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
}

// Tells the user when a save of the File menu wrote nothing: a record that is no
// frequency-domain spectrum, or an output that could not be written.
void reportUnsaved(int result, const std::string& path) {
    if (result == -2)
        ui::messagePopup(kSaveErrorTitle, "Only a processed Frequency domain file can be processed.");
    else if (result != 0)
        showFileWriteError(path, os::lastWriteFailureCause());
}

// Saves the current window's record as a QFD file at output; a subfolder of the source's
// folder that output names is made first.
void saveCurrentWindow(const std::string& output, int withWalking, bool inSubfolder) {
    const SpectrumRecord& record = gSpectrumSlots[static_cast<std::size_t>(gCurrentSlot)].spectrum;
    if (inSubfolder)
        makeFolder(os::folderPart(output));
    reportUnsaved(StoreQFDFile(record, output, record.path, withWalking), output);
}

} // namespace

int StoreQFDFile(SpectrumRecord record, const std::string& outputPath, const std::string& sourcePath,
                 int withWalking) {
    return writeQfdFile(std::move(record), outputPath, sourcePath, withWalking, currentReaderSettings(),
                        gPhasingMode, showWalkingCalibrationRecallPanel);
}

int StoreQFDFileRephase(const SpectrumRecord& record, const std::string& outputPath) {
    return writeVersion10QfdFile(record, outputPath, gPhasingMode);
}

void setWalkingCalibrationRecallPanel(WalkingCalibrationRecallFn fn) {
    gWalkingCalibrationRecall = fn;
}

void showWalkingCalibrationRecallPanel(const SpectrumRecord& record) {
    if (gWalkingCalibrationRecall != nullptr)
        gWalkingCalibrationRecall(record, 0);
}

int StoreWalkingCalibration(const SpectrumRecord& record, const std::string& path) {
    showWalkingCalibrationRecallPanel(record);
    return appendWalkingCalibration(record, path);
}

void PrephaseFrequency_callback(int /*menuBar*/, int /*menuItem*/, void* /*callbackData*/, int /*panel*/) {
    if (!currentSlotInUse())
        return;
    const std::string& source = gSpectrumSlots[static_cast<std::size_t>(gCurrentSlot)].spectrum.path;
    saveCurrentWindow(qfdFileName(source), 0, false);
}

void PrephaseFrequency_callback2(int /*menuBar*/, int /*menuItem*/, void* /*callbackData*/, int /*panel*/) {
    if (!currentSlotInUse())
        return;
    const std::string& source = gSpectrumSlots[static_cast<std::size_t>(gCurrentSlot)].spectrum.path;
    const std::string output = phasedQfdFileName(source);
    os::trace("Storing Phased Data Results in file location %s\n", output.c_str());
    saveCurrentWindow(output, 0, true);
}

void PrephaseFrequency2_callback(int /*menuBar*/, int /*menuItem*/, void* /*callbackData*/, int /*panel*/) {
    if (!currentSlotInUse())
        return;
    const SpectrumRecord& record = gSpectrumSlots[static_cast<std::size_t>(gCurrentSlot)].spectrum;
    if (record.walkRegionCount < 2) {
        ui::messagePopup("Walking Calibration Table is not present.",
                         "Walking Calibration File Save was Aborted");
        return;
    }
    saveCurrentWindow(wcdFileName(record.path), 1, true);
}

int PrephaseFrequency_callback3() {
    if (!currentSlotInUse())
        return -1;
    const SpectrumRecord& record = gSpectrumSlots[static_cast<std::size_t>(gCurrentSlot)].spectrum;
    const std::string folder = os::folderPart(record.path);
    const std::string completed = os::joinPath(folder, "Completed");
    makeFolder(os::joinPath(folder, "Rephased"));
    makeFolder(completed);
    // The source leaves its folder only once its output is safely written.
    const std::string output = rephasedQfdFileName(record.path);
    const int written = StoreQFDFile(record, output, record.path, 0);
    if (written != 0) {
        reportUnsaved(written, output);
        return -1;
    }
    // Moved as a save replaces: never over what is no regular file.
    const std::string moved = os::joinPath(completed, os::fileNamePart(record.path));
    return os::moveFileInto(record.path, moved) == 0 ? 0 : -1;
}

void registerFrequencyFileCallbacks() {
    ui::registerMenuCallback("PrephaseFrequency_callback", PrephaseFrequency_callback);
    ui::registerMenuCallback("PrephaseFrequency2_callback", PrephaseFrequency2_callback);
    ui::registerMenuCallback("PrephaseFrequency_callback2", PrephaseFrequency_callback2);
}
