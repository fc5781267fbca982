/*
 * Checks program state, asks for an output name where needed, runs one of the writers of spectrum/
 * under a wait cursor and passes its FileWriteResult to show. Refusals about the open record come
 * before the file dialog, and a cancelled dialog ends the command silently. SaveRawSpectrum and
 * SaveWaveFileFormat write a copy of the current record, while SaveasORVEX reads the record of the
 * slot it is given. SaveasORVEX_SEDFT depends on two records: it checks the current one but writes
 * the one in gPhaseSlot.
 */
#include "spectrum/commands/save_commands.h"

#include <cctype>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "spectrum/commands/frequency_file_commands.h"

#include "program/file_dialogs.h"
#include "program/spectrum_slots.h"

#include "program/spectrum_state.h"
#include "spectrum/dat_writer.h"
#include "spectrum/ftd_file.h"
#include "spectrum/raw_export.h"

#include "platform/os/c_locale.h"
#include "platform/ui/popups.h"

namespace {

// A success is not announced, even when it carries text, and a failure without a message stays
// silent.
void show(const FileWriteResult& result) {
    if (!result.ok() && result.hasMessage())
        ui::messagePopup(result.title, result.text);
}

// The current record (gCurrentRecord) while a window is current, or nullptr after telling the user there is
// none.
const SpectrumRecord* currentRecordOrRefuse() {
    // The result points at live program state, not at a copy, so a caller that needs the values
    // unchanged must copy the record itself.
    SpectrumSlot* slot = currentSpectrumSlot();
    if (!slot || slot->inUse == 0) {
        ui::messagePopup(kWriteErrorTitle, kNoFileOpenText);
        return nullptr;
    }
    return &commandRecord(*slot);
}

// Asks for an output file; false when none was chosen.
bool askForFile(std::string& path, const char* title, const char* spec) {
    return FileSelectPopupinThread(path, title, spec, spec, ui::VAL_SAVE_BUTTON) > 0 && !path.empty();
}

// The error_code form does not throw: a path that cannot be examined counts as not existing.
bool fileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

} // namespace

// The checks run from slot to domain to file type and stop at the first refusal, so the user sees
// one message at most before the dialog.
void SaveasORVEX(int askFlag, const std::string& path, const SpectrumRecord& /*recordCopy*/, int slotIndex,
                 int mode) {
    if (slotIndex < 0 || slotIndex >= kSpectrumSlotCount ||
        gSpectrumSlots[static_cast<std::size_t>(slotIndex)].inUse == 0) {
        ui::messagePopup(kWriteErrorTitle, kNoFileOpenText);
        return;
    }
    const SpectrumRecord& record = gSpectrumSlots[static_cast<std::size_t>(slotIndex)].spectrum;
    if (record.domain != kDomainTransient) {
        ui::messagePopup(kWriteErrorTitle, kNotTimeDomainText);
        return;
    }
    if (record.fileType != kFileTypeNative) {
        ui::messagePopup(kWriteErrorTitle, kNotOrvexTypeText);
        return;
    }
    // A copy, because askForFile puts the chosen name into it; with a nonzero askFlag it stays the
    // caller's path.
    std::string output = path;
    if (askFlag == 0 && !askForFile(output, kSaveDatDialogTitle, "*.dat"))
        return;
    // Declared outside the block so that the wait cursor's scope has ended before show can open a
    // popup.
    FileWriteResult result;
    {
        const WaitCursorScope wait;
        result = saveTransientAsDat(record, output, mode, currentReaderSettings(),
                                    showWalkingCalibrationRecallPanel);
    }
    show(result);
}

void SaveasORVEX_SEDFT() {
    const SpectrumRecord* current = currentRecordOrRefuse();
    if (!current)
        return;
    if (current->domain != kDomainFrequency && current->domain != kDomainFrequencyFile) {
        ui::messagePopup(kWriteErrorTitle, kNotFrequencyDomainText);
        return;
    }
    if (current->fileType != kFileTypeNative) {
        ui::messagePopup(kWriteErrorTitle, kNotOrvexTypeText);
        return;
    }
    if (current->phased != 1) {
        ui::messagePopup(kWriteErrorTitle, kNotSedDataText);
        return;
    }
    // Taken by value before the dialog; the header count comes from the current record, not from
    // the phase window's.
    const int headerCount = current->pointCount;
    // The blocks come from the set's phase window, which must still be open with both
    // float64 halves (a set read from float32 or int16 storage has none).
    const bool phaseOpen = gPhaseSlot >= 0 && gPhaseSlot < kSpectrumSlotCount &&
                           gSpectrumSlots[static_cast<std::size_t>(gPhaseSlot)].inUse > 0;
    // The order matters: gPhaseSlot may be out of range, and the short circuit keeps it from being
    // used as an index then.
    if (!phaseOpen || !holdsFloat64Halves(gSpectrumSlots[static_cast<std::size_t>(gPhaseSlot)].spectrum)) {
        ui::messagePopup(kWriteErrorTitle, kNoFloat64SetText);
        return;
    }
    std::string output;
    if (!askForFile(output, kSaveDatDialogTitle, "*.ftd"))
        return;
    FileWriteResult result;
    {
        const WaitCursorScope wait;
        result = writeFtdFile(gSpectrumSlots[static_cast<std::size_t>(gPhaseSlot)].spectrum, headerCount,
                              output, currentReaderSettings());
    }
    show(result);
}

// Hands the result back without showing it, so telling the user is left to the caller.
FileWriteResult CopyHeader(const std::string& sourcePath, const std::string& outputPath, int twoTrace,
                           const SpectrumRecord& record, int pointCount, int markerFlag) {
    return writeHeaderCopy(sourcePath, outputPath, twoTrace, record, pointCount, markerFlag,
                           currentReaderSettings());
}

// Accepts " 2.5 " as 2.5 but refuses "2.5x", since what follows the number may only be white
// space.
bool readScaleFactor(const std::string& answer, double& scale) {
    const char* begin = answer.c_str();
    char* end = nullptr;
    const double value = os::strtodC(begin, &end);
    // No number at all leaves end at begin; the finite test also turns away an overflow such as
    // "1e999" and the words "inf" and "nan".
    if (end == begin || !std::isfinite(value))
        return false;
    for (const char* rest = end; *rest; ++rest)
        if (!std::isspace(static_cast<unsigned char>(*rest)))
            return false;
    scale = value;
    return true;
}

void SaveRawSpectrum(int pathGiven, const std::string& path, int format) {
    const SpectrumRecord* current = currentRecordOrRefuse();
    if (!current)
        return;
    // The record's values as they are when the command starts.
    const SpectrumRecord record = *current;
    // Only format 0 honours a given path; an empty one, even with pathGiven 1, still leads to the
    // dialog.
    std::string output = pathGiven == 1 && format == 0 ? path : std::string();

    FileWriteResult result;
    switch (format) {
    case 0: {
        if (output.empty() && !askForFile(output, kSaveAsciiDialogTitle, "*.csv"))
            return;
        const WaitCursorScope wait;
        result = writeCsvSpectrum(record, output);
        break;
    }
    case 1: {
        if (!askForFile(output, kSaveBinaryDialogTitle, "*.bin"))
            return;
        std::string answer;
        if (ui::promptPopup(kScaleFactorTitle, kScaleFactorText, answer, 20, kScaleFactorStart) != 0)
            return;
        double scale = 1.0;
        if (!readScaleFactor(answer, scale)) {
            ui::messagePopup(kScaleFactorTitle, os::formatC(kNotANumberText, answer.c_str()));
            return;
        }
        // Starts after the last prompt, so the wait cursor covers the writing alone.
        const WaitCursorScope wait;
        result = writeRawSpectrum(record, output, scale);
        break;
    }
    case 2: {
        if (!askForFile(output, kSaveBinaryDialogTitle, "*.bin"))
            return;
        output = binaryXYFileName(output);
        // Tested after binaryXYFileName, because the name to be written can differ from the one
        // chosen in the dialog.
        if (fileExists(output) &&
            ui::confirmPopup(kFileExistsTitle,
                             os::formatC("The file %s exists. Overwrite this file?", output.c_str())) != 1)
            return;
        const WaitCursorScope wait;
        result = writeBinaryXY(record, output);
        break;
    }
    // An unknown format ends without a message.
    default:
        return;
    }
    show(result);
}

// The -1 does not tell the cases apart: no open window, a cancelled dialog and a failed write all
// give it.
int SaveWaveFileFormat() {
    const SpectrumRecord* current = currentRecordOrRefuse();
    if (!current)
        return -1;
    const SpectrumRecord record = *current;
    std::string output;
    if (!askForFile(output, "Save Wave File", "*.wav"))
        return -1;
    FileWriteResult result;
    {
        const WaitCursorScope wait;
        result = writeWaveFile(record, output);
    }
    show(result);
    return result.ok() ? 0 : -1;
}
